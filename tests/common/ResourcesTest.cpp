/*
 * Checks that embedded resources are found by name whatever the letter case, that near misses find
 * nothing, and that the program's own resources are present and not empty.
 */
#include "common/Resources.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Resources, LookupIgnoresLetterCase)
{
    for (const char* name : {"MIXED_CASE", "mixed_case", "Mixed_Case", "mIxEd_cAsE"}) {
        auto r = findResource(name);
        ASSERT_TRUE(r) << name;
        ASSERT_EQ(r->size, 3u);
        EXPECT_EQ(std::memcmp(r->data, "abc", 3), 0);
    }
}

TEST(Resources, UnknownNamesFindNothing)
{
    // A prefix, an extra trailing underscore and a space for the underscore must each miss.
    for (const char* name : {"", "MIXED", "MIXED_CASE_", "MIXED CASE", "NO_SUCH_RESOURCE"})
        EXPECT_FALSE(findResource(name)) << '"' << name << '"';
}

TEST(Resources, TheProgramsResourcesAreEmbedded)
{
    for (const char* name : {"JPEG_BUTTONS_RGB", "JPEG_BUTTONS_MASK", "LOGO_MASK", "TABLA_Drdak2",
                             "TABLA_DrTak2"}) {
        auto r = findResource(name);
        ASSERT_TRUE(r) << name;
        EXPECT_GT(r->size, 0u) << name;
    }
}

}  // namespace
