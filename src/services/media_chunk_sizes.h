#pragma once
// The chunk sizes a user's media file declares, checked against the file before a demuxer is
// let at it. FFmpeg takes some chunks of RIFF (WAVE, RF64, BW64, AVI) and AIFF files into
// memory whole by the size they declare, allocating (and often zero-filling) it before it reads
// a byte: a 144-byte file could cost gigabytes. So are Matroska blocks. Every open of a user's
// file asks here first.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace MediaChunks {

// Reads Count bytes at Offset of a file; false when they are not all there.
using ByteReader = std::function<bool(std::uint64_t Offset, std::uint8_t* Out, std::size_t Count)>;

struct OversizedChunk
{
    std::string Id;              // its four characters (an ID3v2 tag's or v2.2 frame's three), an unprintable one as '?'
    std::uint64_t Size = 0;      // the size it declares
    const char* What = "chunk";  // "chunk", an ID3v2 "tag" or "frame", or a stream's "metadata block", "element", "box"
};

// How far a claim may run past the end of the file. The demuxer allocates a chunk it takes
// whole by its size and reads what the file holds of it: a chunk cut a few bytes short by the
// end (a download cut off in its trailing tags), or one whose size counts a pad byte that was
// never written, costs at most this beyond the file's bytes, and opens as FFmpeg opens it.
inline constexpr std::uint64_t kClaimSlack = 64 * 1024;

// The first chunk of a file of FileSize bytes that the demuxer allocates whole by its declared
// size (WAVE/AIFF: the format, a "LIST" and its entries, tags, text; AVI: an INFO list and its
// entries, the stream format, data and names) that declares more than kClaimSlack bytes beyond
// what is left of the file. Before that, the ID3v2 tags at the start of any file (and in a
// WAVE/AIFF "ID3 " chunk): a tag that far larger than the rest of the file, or a compressed
// frame that claims to inflate to more than deflate can (1032 times its bytes); the chunks
// are then walked from the first byte after the tags. Anything else that runs past the end
// (the samples of a cut-off or streamed recording, an AVI's frames, a tag footer or padding
// after them, an unknown or cut chunk, a chunk read whole up to the end) ends the walk as it
// ends the demuxer's. In a Matroska file (EbmlClaimFollower), a block or an element read whole
// that claims more than the file holds. Nothing for any other kind of file.
std::optional<OversizedChunk> FindOversizedChunk(const ByteReader& Read, std::uint64_t FileSize);
std::optional<OversizedChunk> FindOversizedChunk(const std::uint8_t* Bytes, std::size_t Size);
// A stream has no end to weigh a claim against, and the demuxer reads it front to back: every
// chunk, tag, block, element or box it meets before the audio (RIFF WAVE/AVI, AIFF and ID3v2
// as above, and FLAC metadata, Matroska elements before the first cluster, MP4 boxes before
// the media data) claims at most kStreamClaimBound, whether the demuxer takes it whole or reads
// through it; the bytes are weighed as each format FFmpeg's probe may take them for, whatever
// their magic names (and from the first byte as well as after the tags). Read is asked for
// bytes from the stream's start on: a read that runs past the stream's end gives zeros there
// (the demuxer reads a header cut by the end so), one that starts past it false.
inline constexpr std::uint64_t kStreamClaimBound = 8u << 20;
std::optional<OversizedChunk> FindOversizedClaimInStream(const ByteReader& Read,
                                                         std::uint64_t Bound = kStreamClaimBound);

// How far a Matroska block may claim past the end of a file: one cut in its last frame (a
// download or a recording stopped) claims that frame, a video's key frame of a few megabytes;
// the demuxer drops such a block and plays the file up to it.
inline constexpr std::uint64_t kBlockClaimSlack = 16u << 20;

// Whether the demuxer may take a stream for Matroska: the EBML magic at its start, or right
// after the ID3v2 tags there (the probe looks behind them).
bool MayBeMatroskaStream(const ByteReader& Read);

// The ends of the Matroska masters of known size around an element: the demuxer loses the
// elements at one that runs past its master's end.
struct EbmlMasters
{
    std::uint64_t Ends[16] = {};
    int Depth = 0;

    // Whether the element at At, whose data of Size starts at Data, ends within its master.
    bool Holds(std::uint64_t At, std::uint64_t Data, std::uint64_t Size, bool bUnknown);
    void Enter(std::uint64_t Data, std::uint64_t Size, bool bUnknown);
    // How many of them are still open at At.
    int DepthAt(std::uint64_t At) const;
};

// Follows a Matroska file's or stream's elements as their bytes pass, weighing what the
// demuxer takes into memory whole by its size: each block of frames, and any string or
// binary element. Where the demuxer loses the elements it looks byte by byte for a level-1
// element (a cluster, the tracks, the tags...) to go on from, from as early as the last one
// it read, and may find one inside what it read before as other data: so a stream's every
// level-1 element is followed from its first byte on, besides the elements from the first
// byte, each path on its own. A master the demuxer does not know where it stands it skips by
// its size, so each master of known size is followed both into and past. More paths at once
// than any media file's elements make are refused, as the element that would add one.
class EbmlClaimFollower
{
public:
    // A stream's: each claim held to Bound.
    explicit EbmlClaimFollower(std::uint64_t Bound = kStreamClaimBound);
    // A file's of FileSize bytes: each claim held to what is left of the file, a block's to
    // kBlockClaimSlack beyond it and any other's to kClaimSlack. With bEveryLevel1, every
    // level-1 element is followed as in a stream; without, only the elements from the first
    // byte, and Lost says whether the demuxer would look for a level-1 element.
    EbmlClaimFollower(std::uint64_t FileSize, bool bEveryLevel1);
    // How many of the Count bytes that come next may pass: all, or those before the last byte
    // of an element header that claims too much (Found then says which); after that, none.
    std::size_t Pass(const std::uint8_t* Bytes, std::size_t Count);
    // The offset of the next byte it weighs (the bytes before it pass unread), UINT64_MAX
    // when none; SkipTo moves there without the bytes.
    std::uint64_t NextWanted() const;
    void SkipTo(std::uint64_t Offset);
    bool Lost() const { return bLost; }
    // Whether a walk reached a cluster: short of one the demuxer's header fails, and it looks
    // for a level-1 element.
    bool SawCluster() const { return bSawCluster; }
    // Whether a walk is inside an element header (one cut by the end of a file).
    bool InHeader() const;
    // A file's walk from the element at Offset, as the demuxer reads what a seek head points
    // at; on a follower that has weighed nothing yet.
    void FollowFrom(std::uint64_t Offset);
    // The offsets a file's seek heads point at, which the demuxer reads there.
    const std::vector<std::uint64_t>& SeekTargets() const { return Seeks; }
    std::optional<OversizedChunk> Found;

private:
    struct Walk
    {
        std::uint64_t NextAt = 0; // where its next element starts
        std::uint8_t Header[12] = {};
        int Have = 0;
        std::uint64_t HeaderAt = 0;
        bool bInSegment = false;
        EbmlMasters Parents;
        int Capture = 0; // bytes of a seek position still to read
        std::uint64_t Value = 0;
    };
    enum class Outcome { Reading, Moved, Lost, Claimed };
    // One byte at Offset of the element header W reads.
    Outcome Feed(Walk& W, std::uint8_t Byte, std::uint64_t Offset);
    bool Claims(std::uint64_t Id, std::uint64_t Size, std::uint64_t Data) const;
    // A walk from the level-1 element whose ID ends at Offset, unless one reads it so already.
    void Follow(std::uint64_t Offset);
    bool SameAs(const Walk& A, const Walk& B) const;
    // One more walk; when there is no room, Found.
    void Add(const Walk& Candidate);
    // Where the next byte a walk reads is.
    std::uint64_t WalksNext() const;

    std::uint64_t Bound = 0;    // a stream's, 0 for a file
    std::uint64_t FileSize = 0;
    bool bEveryLevel1 = true;
    std::uint64_t At = 0; // the offset of the next byte
    static constexpr int kMostWalks = 32;
    Walk Walks[kMostWalks];
    int WalkCount = 1;
    Walk Pending[kMostWalks]; // the walks past a master, added once the byte is weighed
    int PendingCount = 0;
    std::uint32_t Recent = 0; // the last four bytes
    bool bLost = false;
    bool bSawCluster = false;
    std::uint64_t SegmentData = UINT64_MAX;
    std::vector<std::uint64_t> Seeks;
};

// Over the file at Path; nothing when it is not a regular file or cannot be read (the
// demuxer's open then says why; a FIFO is never opened here, it would block).
std::optional<OversizedChunk> FindOversizedChunkInFile(const std::string& Path);

inline constexpr const char* kClaimsMoreThanHeld = "claims more data than the file holds";

// "<file name> claims more data than the file holds", the reason a window shows for such a file.
std::string ClaimsMoreThanHeldText(const std::string& Path);
// Empty when the file at Path may be opened, else ClaimsMoreThanHeldText(Path).
std::string RefusalForFile(const std::string& Path);

} // namespace MediaChunks
