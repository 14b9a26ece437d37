// Answers of the filesystem probe come from another process that may die mid-write: any
// bytes are judged and applied for all three queries without throwing, and any byte string
// survives the name encoding of the wire unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commander/divazaduvudpane.h"
#include "commander/divazaduvudpane_internal.h"

namespace {

namespace internal = divazaduvudpane_internal;

void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string Text(reinterpret_cast<const char*>(Data), Size);

    // Names: byte-exact round trip, and the wire form always serialises.
    const nlohmann::json Encoded = internal::EncodeName(Text);
    Check(internal::DecodeName(Encoded, "default") == Text);
    const std::string Wire = Encoded.dump();
    Check(internal::DecodeName(nlohmann::json::parse(Wire), "default") == Text);
    Check(internal::IsValidUtf8(internal::ShownText(Text)));
    Check(internal::IsValidUtf8(Text) == (internal::ShownText(Text) == Text));

    // Judging and applying.
    nlohmann::json Answer;
    std::string Message;
    const bool bJudged = internal::JudgeProbeAnswer(Text, Answer, &Message);
    Check(bJudged || !Message.empty() || Answer.contains("error"));
    if (!Answer.is_discarded()) {
        std::string Directory = "/before";
        std::string Selected = "/before/x";
        std::vector<DIVazaduvudEntry> Entries(2);
        std::set<std::string> Marks = {"/before/x"};
        std::string ListingMessage;
        internal::ApplyListingAnswer(Answer, Directory, Selected, Entries, Marks, &ListingMessage);
        for (const DIVazaduvudEntry& Entry : Entries)
            Check(!Entry.bHasModifiedTime || !Entry.ModifiedLabel.empty());
        DIVazaduvudPathInfo Info;
        internal::ApplyInspectAnswer(Answer, Info);
        DIVazaduvudDiskSpaceInfo Space;
        internal::ApplyDiskSpaceAnswer(Answer, Space);
    }

    // Any raw time gives a label or "-".
    if (Size >= sizeof(std::int64_t)) {
        std::int64_t Ticks;
        std::memcpy(&Ticks, Data, sizeof(Ticks));
        Check(!internal::FormatModifiedTime(Ticks).empty());
    }
    return 0;
}
