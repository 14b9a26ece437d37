// Outside bytes as ".gaec" and ".gvtc" caches through both parsers. The expected source stamp,
// path and parameters are taken from the bytes themselves where they stand, so the header
// checks pass and the fuzzer reaches the counts. Nothing may crash, read outside the input or
// allocate for data the input does not hold.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "video/glvideocache.h"

namespace gc = GLVideoCache;

namespace {

template <typename T> T At(const std::vector<std::uint8_t>& Bytes, std::size_t Offset)
{
    T Value{};
    if (Offset + sizeof(T) <= Bytes.size())
        std::memcpy(&Value, Bytes.data() + Offset, sizeof(T));
    return Value;
}

// The path stored at Offset (length first), or empty.
std::string PathAt(const std::vector<std::uint8_t>& Bytes, std::size_t Offset)
{
    const std::uint32_t Length = At<std::uint32_t>(Bytes, Offset);
    if (Offset + 4 + Length > Bytes.size())
        return std::string();
    return std::string(reinterpret_cast<const char*>(Bytes.data()) + Offset + 4, Length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::vector<std::uint8_t> Bytes(Data, Data + Size);
    gc::FileStamp Stamp;
    Stamp.Size = At<std::uint64_t>(Bytes, 12);
    Stamp.TimeNs = At<std::int64_t>(Bytes, 20);

    gc::Envelope Buckets;
    const double Width = At<double>(Bytes, 28);
    if (gc::ParseAudioEnvelope(Bytes, PathAt(Bytes, 36), Stamp, Width, Buckets)) {
        if (Buckets.Span() > gc::kMaxEnvelopeBuckets || Buckets.Held() * 8 > Size ||
            gc::EnvelopeCost(Buckets) > gc::kMaxEnvelopeCost)
            __builtin_trap();
        // What was read writes back as the same header (the eighth magic byte and the
        // available flag aside) and no more bytes than were read.
        const std::string Path = PathAt(Bytes, 36);
        const auto Again = gc::SerializeAudioEnvelope(Path, Stamp, Width, Buckets);
        if (Again.size() > Size || std::memcmp(Again.data() + 8, Bytes.data() + 8, 32 + Path.size()) != 0)
            __builtin_trap();
    }

    std::vector<GLVideo::TimelineThumbnail> List;
    gc::ThumbnailRequest Request;
    Request.Width = At<std::int32_t>(Bytes, 28);
    Request.Height = At<std::int32_t>(Bytes, 32);
    Request.Count = At<std::int32_t>(Bytes, 36);
    if (gc::ParseTimelineThumbnails(Bytes, PathAt(Bytes, 40), Stamp, Request, List)) {
        std::size_t Pixels = 0;
        for (const GLVideo::TimelineThumbnail& T : List)
            Pixels += T.PixelsBGRA.size() + 24;
        if (List.empty() || Pixels > Size)
            __builtin_trap();
    }
    return 0;
}
