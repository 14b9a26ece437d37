#pragma once
// The buckets of a video's audio envelope, held as runs: a file's timestamps may leave hours
// between two blocks of sound, and the silence between runs costs nothing. A bucket outside
// every run reads as empty, as a bucket that no block touched does inside one.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace GLVideoEnvelope {

// Min and max of the samples in one bucket; MaxValue < MinValue is empty.
struct Bucket
{
    float MinValue = 1.0f;
    float MaxValue = -1.0f;
};

inline bool IsEmpty(const Bucket& B)
{
    return B.MaxValue < B.MinValue;
}

// Into takes B's samples too; an empty bucket adds nothing.
void Merge(Bucket& Into, const Bucket& B);

// Buckets First .. First + size - 1.
struct Run
{
    std::size_t First = 0;
    std::vector<Bucket> Buckets;
    std::size_t End() const { return First + Buckets.size(); }
};

class Buckets
{
public:
    // Silence this short stays inside a run as empty buckets: a run of its own would cost
    // about as much, and the runs of a file without gaps stay one.
    static constexpr std::size_t kJoinGap = 64;

    Buckets() = default;
    // One run from bucket 0.
    explicit Buckets(std::vector<Bucket> Dense);

    bool empty() const { return Runs.empty(); }
    // One past the last bucket held: the envelope's length in buckets.
    std::size_t Span() const { return Runs.empty() ? 0 : Runs.back().End(); }
    // The buckets memory is held for.
    std::size_t Held() const;
    // Frees everything.
    void clear();
    void swap(Buckets& Other)
    {
        Runs.swap(Other.Runs);
        std::swap(Frames, Other.Frames);
    }
    // The sample frames of the sound merged in (0 for buckets read from a cache): what the
    // buckets' bound follows.
    std::uint64_t DecodedFrames() const { return Frames; }
    void AddDecodedFrames(std::uint64_t Count) { Frames = Count > UINT64_MAX - Frames ? UINT64_MAX : Frames + Count; }

    Bucket At(std::size_t Index) const;
    // Merges B into buckets First..Last, making those that were not held.
    void Fill(std::size_t First, std::size_t Last, const Bucket& B);
    // The min and max of the buckets First..Last that hold samples; false when none does.
    bool Range(std::size_t First, std::size_t Last, Bucket& Out) const;
    // Buckets First..Last (Last < Span()) one by one, the silence between runs as empty ones.
    void CopyDense(std::size_t First, std::size_t Last, std::vector<Bucket>& Out) const;
    // The next level of detail: bucket i merges buckets 2i and 2i+1.
    Buckets Halved() const;

    const std::vector<Run>& GetRuns() const { return Runs; }
    // Takes runs as stored (ordered, apart, none empty, none ending past Limit); false, and
    // nothing changed, otherwise.
    bool Assign(std::vector<Run> From, std::size_t Limit);

private:
    void Place(std::size_t First, std::size_t Last);

    std::vector<Run> Runs; // ordered by First, apart
    std::uint64_t Frames = 0;
};

} // namespace GLVideoEnvelope
