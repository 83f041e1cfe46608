/*
 * Checks where iconUrl looks for an installed icon and how fileUrl turns a path into a URL. Each
 * fixture test gets a fresh temporary root, in which icon() builds a data folder and hands back
 * its path for the lookup, while url() spells out the address expected for the same folder and
 * size. The lookup is given its folders as arguments, so the tests leave the environment alone.
 */
#include "desktop/IconLocation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Folders of icons, made for one test and gone after it.
class IconLocationTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/prismoth-icons-XXXXXX";
        // mkdtemp replaces the six X's in place, which is why the pattern is a writable array and
        // not a pointer to a literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    // Puts an icon of the given size under the folder and gives the folder.
    std::string icon(const std::string& folder, const std::string& size)
    {
        const fs::path dir = root_ / folder / "icons/hicolor" / size / "apps";
        fs::create_directories(dir);
        std::ofstream(dir / "prismoth.png") << "png";
        return (root_ / folder).string();
    }
    std::string url(const std::string& folder, const std::string& size)
    {
        return "file://" + (root_ / folder / "icons/hicolor" / size / "apps/prismoth.png").string();
    }

    fs::path root_;
};

TEST_F(IconLocationTest, FindsTheInstalledIconInTheDataFoldersInTheirOrder)
{
    const std::string home = (root_ / "home").string();
    const std::string system = icon("system", "48x48");
    // The return value is dropped because this adds a second size to the folder already held in
    // system.
    icon("system", "256x256");
    const std::string local = icon("local", "128x128");

    EXPECT_EQ(iconUrl("prismoth", nullptr, system.c_str(), home.c_str()), url("system", "256x256"))
        << "the largest in a folder";
    const std::string both = local + ":" + system;
    EXPECT_EQ(iconUrl("prismoth", nullptr, both.c_str(), home.c_str()), url("local", "128x128"))
        << "an earlier folder before a larger icon later";
    const std::string relative = "relative/share:" + system;
    // The relative entry is passed over and the search goes on to the next one.
    EXPECT_EQ(iconUrl("prismoth", nullptr, relative.c_str(), home.c_str()), url("system", "256x256"));

    // This has to come after the checks above: once the home folder holds an icon, it wins over
    // every folder in the list, even with a smaller size.
    icon("home/.local/share", "48x48");
    EXPECT_EQ(iconUrl("prismoth", "", both.c_str(), home.c_str()), url("home/.local/share", "48x48"))
        << "the person's own folder first, under home when XDG_DATA_HOME is empty";
    const std::string dataHome = icon("data-home", "48x48");
    EXPECT_EQ(iconUrl("prismoth", dataHome.c_str(), both.c_str(), home.c_str()), url("data-home", "48x48"));
    EXPECT_EQ(iconUrl("prismoth", "relative/data-home", both.c_str(), home.c_str()), url("home/.local/share", "48x48"))
        << "a relative XDG_DATA_HOME is ignored, as if unset";

    EXPECT_EQ(iconUrl("other", dataHome.c_str(), both.c_str(), home.c_str()), "") << "no such icon";
}

TEST(FileUrlTest, EscapesWhatAUrlPathCannotHold)
{
    EXPECT_EQ(fileUrl("/usr/share/icons/a-b_c.png"), "file:///usr/share/icons/a-b_c.png");
    // Each escape is the byte's value in hex: space is 0x20, # is 0x23 and % is 0x25, while the
    // slashes stay as separators.
    EXPECT_EQ(fileUrl("/home/Ana Li/x#1%.png"), "file:///home/Ana%20Li/x%231%25.png");
    // Escaping goes byte by byte, so the one letter held in the two bytes C3 BC becomes two
    // escapes.
    EXPECT_EQ(fileUrl("/home/j\xC3\xBCrgen"), "file:///home/j%C3%BCrgen");
}

}  // namespace
