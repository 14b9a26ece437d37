#pragma once
// The mirror's source classification and branch check, open to its tests and its fuzzer.

#include <string>
#include <string_view>

namespace tarvik_spring {

struct GitRemoteSource
{
    bool bRemote = false;
    std::string CloneUrl;
    std::string Branch;   // from a GitHub tree address; empty otherwise
    std::string CacheKey; // the clone folder's name below <cache>/.source
};

// Source is taken as already stripped of matching quotes.
GitRemoteSource ClassifyTechASource(std::string_view Source);
// git's branch-name rules: no leading "-", "..", control byte, space, any of ~^:?*[\, "@{",
// trailing "/" or ".lock". A name breaking them could reach git as an option.
bool IsValidTechABranch(std::string_view Branch);

} // namespace tarvik_spring
