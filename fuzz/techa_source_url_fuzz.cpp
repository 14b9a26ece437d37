// Outside text as a TechA source: the classification, the branch check and the token
// sanitiser. An accepted branch never starts with "-" (git would take it for an option), and a
// cache key names one plain folder: non-empty, only letters, digits, "-", "." and "_", never
// "." or "..".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "spring/s3oviewerwindow_sync.h"
#include "spring/s3oviewerwindow_sync_internal.h"

namespace {

void TechAFuzzRequire(bool Condition)
{
    if (!Condition)
        std::abort();
}

bool TechAFuzzTokenBytes(const std::string& Token)
{
    for (char C : Token) {
        const bool bLetter = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
        if (!bLetter && C != '-' && C != '.' && C != '_')
            return false;
    }
    return !Token.empty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    const std::string Source = tarvik_spring::StripMatchingQuotes(Text);
    const tarvik_spring::GitRemoteSource S = tarvik_spring::ClassifyTechASource(Source);
    if (S.bRemote) {
        TechAFuzzRequire(TechAFuzzTokenBytes(S.CacheKey));
        TechAFuzzRequire(S.CacheKey != "." && S.CacheKey != "..");
        TechAFuzzRequire(!S.CloneUrl.empty());
    } else {
        TechAFuzzRequire(S.Branch.empty() && S.CacheKey.empty());
    }
    if (!S.Branch.empty() && tarvik_spring::IsValidTechABranch(S.Branch))
        TechAFuzzRequire(S.Branch.front() != '-');
    if (tarvik_spring::IsValidTechABranch(Text))
        TechAFuzzRequire(Text.front() != '-' && Text.find("..") == std::string_view::npos);
    TechAFuzzRequire(TechAFuzzTokenBytes(tarvik_spring::SanitizePathToken(Text)));
    (void)tarvik_spring::ShellQuote(Text);
    (void)tarvik_spring::CompactSyncOutputLine(tarvik_spring::TrimSyncOutputLine(Text));
    return 0;
}
