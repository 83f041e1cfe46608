/*
 * Scans the table in order up to its null name, so the first entry that matches wins.
 */
#include "common/Resources.h"

#include <cctype>

#include "common/ResourceTable.h"

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // The casts matter because toupper is undefined for negative char values other than EOF.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::optional<ResourceBytes> findResource(std::string_view name)
{
    for (const EmbeddedResource* r = kEmbeddedResources; r->name; ++r)
        if (sameIgnoringCase(name, r->name))
            return ResourceBytes{r->data, r->size};
    return std::nullopt;
}
