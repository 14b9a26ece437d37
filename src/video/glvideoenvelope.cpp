// The envelope's runs: a block of sound joins the run it falls in or near, and runs it bridges
// become one.
#include "video/glvideoenvelope.h"

#include <algorithm>
#include <iterator>

namespace GLVideoEnvelope {

// An empty Into is overwritten, not widened: its 1 and -1 only mark it as empty, and a first block
// of 1.2 to 1.5 would otherwise become 1.0 to 1.5.
void Merge(Bucket& Into, const Bucket& B)
{
    if (IsEmpty(B))
        return;
    if (IsEmpty(Into)) {
        Into = B;
        return;
    }
    Into.MinValue = std::min(Into.MinValue, B.MinValue);
    Into.MaxValue = std::max(Into.MaxValue, B.MaxValue);
}

Buckets::Buckets(std::vector<Bucket> Dense)
{
    if (!Dense.empty())
        Runs.push_back(Run{0, std::move(Dense)});
}

std::size_t Buckets::Held() const
{
    std::size_t Count = 0;
    for (const Run& R : Runs)
        Count += R.Buckets.capacity();
    return Count;
}

void Buckets::clear()
{
    // Swapped with a temporary because clear() on the vector would keep its memory.
    std::vector<Run>().swap(Runs);
    Frames = 0;
}

// The search finds the first run that ends past Index, which may also start past it: with runs
// 0..9 and 100..109, index 50 finds the second run and reads as empty.
Bucket Buckets::At(std::size_t Index) const
{
    auto It = std::partition_point(Runs.begin(), Runs.end(), [&](const Run& R) { return R.End() <= Index; });
    if (It == Runs.end() || Index < It->First)
        return Bucket{};
    return It->Buckets[Index - It->First];
}

// Afterwards one run holds First..Last. Nothing changes when an allocation fails.
void Buckets::Place(std::size_t First, std::size_t Last)
{
    // Sound arrives in order: most blocks extend the last run.
    if (!Runs.empty() && First >= Runs.back().First && First <= Runs.back().End() + kJoinGap) {
        // No earlier run needs joining, since First is not before this one's start. With a last
        // run of 0..99, a block at 150 extends it and leaves 100..149 empty; one at 165 gets a run
        // of its own.
        Run& Back = Runs.back();
        if (Last >= Back.End()) {
            // A quarter more at a time, not double: a long sound's run is tens of megabytes,
            // and a doubling holds three times that while it copies.
            const std::size_t Need = Last + 1 - Back.First;
            if (Need > Back.Buckets.capacity())
                Back.Buckets.reserve(std::max(Need, Back.Buckets.size() + Back.Buckets.size() / 4));
            Back.Buckets.resize(Need);
        }
        return;
    }
    const std::size_t Low = First > kJoinGap ? First - kJoinGap : 0;
    const std::size_t High = Last + 1 + kJoinGap;
    // Begin up to End are the runs within kJoinGap of the block. For a block 300..309 between runs
    // 0..249 and 350..399, Low is 236 and High 374, so both are taken and become one run 0..399.
    const auto Begin = std::partition_point(Runs.begin(), Runs.end(), [&](const Run& R) { return R.End() < Low; });
    const auto End = std::partition_point(Begin, Runs.end(), [&](const Run& R) { return R.First <= High; });
    if (Begin == End) {
        Runs.insert(Begin, Run{First, std::vector<Bucket>(Last + 1 - First)});
        return;
    }
    Run Joined;
    Joined.First = std::min(First, Begin->First);
    Joined.Buckets.resize(std::max(Last + 1, std::prev(End)->End()) - Joined.First);
    for (auto It = Begin; It != End; ++It)
        std::copy(It->Buckets.begin(), It->Buckets.end(),
                  Joined.Buckets.begin() + static_cast<std::ptrdiff_t>(It->First - Joined.First));
    *Begin = std::move(Joined);
    Runs.erase(std::next(Begin), End);
}

void Buckets::Fill(std::size_t First, std::size_t Last, const Bucket& B)
{
    if (Last < First)
        std::swap(First, Last);
    // Place leaves one run holding the whole range, so the search below finds it and the loop
    // needs no bounds check. An empty B still makes the buckets.
    Place(First, Last);
    auto It = std::partition_point(Runs.begin(), Runs.end(), [&](const Run& R) { return R.End() <= First; });
    for (std::size_t Index = First; Index <= Last; ++Index)
        Merge(It->Buckets[Index - It->First], B);
}

bool Buckets::Range(std::size_t First, std::size_t Last, Bucket& Out) const
{
    Bucket All;
    auto It = std::partition_point(Runs.begin(), Runs.end(), [&](const Run& R) { return R.End() <= First; });
    for (; It != Runs.end() && It->First <= Last; ++It) {
        const std::size_t From = std::max(First, It->First);
        const std::size_t To = std::min(Last, It->End() - 1);
        for (std::size_t Index = From; Index <= To; ++Index)
            Merge(All, It->Buckets[Index - It->First]);
    }
    if (IsEmpty(All))
        return false;
    Out = All;
    return true;
}

void Buckets::CopyDense(std::size_t First, std::size_t Last, std::vector<Bucket>& Out) const
{
    Out.assign(Last - First + 1, Bucket{});
    auto It = std::partition_point(Runs.begin(), Runs.end(), [&](const Run& R) { return R.End() <= First; });
    for (; It != Runs.end() && It->First <= Last; ++It) {
        const std::size_t From = std::max(First, It->First);
        const std::size_t To = std::min(Last, It->End() - 1);
        std::copy(It->Buckets.begin() + static_cast<std::ptrdiff_t>(From - It->First),
                  It->Buckets.begin() + static_cast<std::ptrdiff_t>(To - It->First) + 1,
                  Out.begin() + static_cast<std::ptrdiff_t>(From - First));
    }
}

Buckets Buckets::Halved() const
{
    Buckets Next;
    Next.Frames = Frames;
    for (const Run& R : Runs) {
        const std::size_t First = R.First / 2;
        // A run 5..8 becomes 2..4. Halving also shortens the silence, so a run may join the one
        // before: 0..9 and 100..109 become 0..4 and 50..54, held as one run. Hence the indexes
        // below count from Into.First.
        Next.Place(First, (R.End() - 1) / 2);
        Run& Into = Next.Runs.back(); // runs are taken in order
        for (std::size_t Index = 0; Index < R.Buckets.size(); ++Index)
            Merge(Into.Buckets[(R.First + Index) / 2 - Into.First], R.Buckets[Index]);
    }
    return Next;
}

bool Buckets::Assign(std::vector<Run> From, std::size_t Limit)
{
    std::size_t End = 0;
    for (const Run& R : From) {
        // The room is Limit - R.First, taken after R.First is known not to exceed Limit, so
        // nothing wraps: with a limit of 10, two buckets from 8 pass and three do not. Runs may
        // touch but not overlap.
        if (R.Buckets.empty() || R.First < End || R.First > Limit || R.Buckets.size() > Limit - R.First)
            return false;
        End = R.End();
    }
    Runs.swap(From);
    return true;
}

} // namespace GLVideoEnvelope
