// Buffer sizes, stream counts and range splits of SFTP transfers, with and without the two
// environment overrides.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commander/divazaduvudremote.h"
#include "commander/divazaduvudremote_internal.h"
#include "temp_dir.h"

using namespace divazaduvudremote_internal;
using tarvik_test::ScopedEnv;

namespace {

// Checks the arithmetic that tunes SFTP transfers, without any server: buffer size, number of
// streams, parsing of the environment numbers and the split of a file into ranges. Most tests walk
// a table of inputs and expected results, with values on both sides of each threshold. The two
// environment variables are process-wide state, so tests whose result depends on one set or clear
// it through a scoped guard. The same rules show up at several levels: the parser decides whether
// an override counts, and the stream rules limit what an override may ask for.
constexpr const char kBuffer[] = "TARVIK_DIVAZADUVUD_SFTP_BUFFER_KIB";
constexpr const char kStreams[] = "TARVIK_DIVAZADUVUD_SFTP_STREAMS";
constexpr std::uint64_t kMiB = 1048576;

// One input triple and its expected choice. Above 1 MiB the buffers fit twice the round trip times
// the rate, with at least 8388608 bytes a second assumed. For example, 0.2 s gives 3355443 bytes,
// rounded up to 112 packets or 3360000.
struct TuningCase
{
    // In microseconds. Zero means no measurement and selects "balanced_no_rtt" for larger files.
    // The profile changes just above 10000 and 100000.
    std::uint32_t Rtt;
    // Up to 1048576 bytes the size alone decides. Above that it still caps the buffer: 2000000
    // bytes at 200000 µs give 2010000, not 3360000.
    std::uint64_t Bytes;
    // Zero means no measurement and gives the same buffer as a rate just below the assumed
    // minimum.
    std::uint64_t Rate;
    // A whole number of 30000-byte packets, from 1 up to 544 (16320000).
    std::size_t Buffer;
    std::string Profile;
};

// The worked values, with the edges around them.
const TuningCase kTuningCases[] = {
    {0, 0, 0, 30000, "small_file"},
    {250000, 0, 999999999, 30000, "small_file"},
    {1, 1, 0, 30000, "small_file"},
    {0, 30001, 0, 60000, "small_file"},
    {5000, 1048576, 0, 1050000, "small_file"},
    {0, 1048577, 0, 960000, "balanced_no_rtt"},
    {0, 100000000, 500000000, 960000, "balanced_no_rtt"},
    {1000, 100000000, 0, 240000, "lan"},
    {10000, 100000000, 0, 240000, "lan"},
    {10001, 100000000, 0, 240000, "regional"},
    {20000, 100000000, 0, 360000, "regional"},
    {20000, 100000000, 8388607, 360000, "regional"}, // a slower measurement changes nothing
    {100000, 100000000, 0, 1680000, "regional"},
    {100001, 100000000, 0, 1680000, "long_haul"},
    {200000, 100000000, 0, 3360000, "long_haul"},
    {200000, 100000000, 100000000, 16320000, "long_haul"},
    {200000, 2000000, 0, 2010000, "long_haul"},
    {250000, 1500000, 0, 1500000, "long_haul"},
    {4294967295u, UINT64_MAX, UINT64_MAX, 16320000, "long_haul"},
};

} // namespace

TEST(tuning, RoundUpSftpPacketsKeepsWholePacketsWithinBounds)
{
    // Zero still yields one packet, and 16290001 needs a 544th, which is the upper bound.
    // UINT64_MAX guards against rounding that adds before it divides, since that sum would wrap to
    // a small number.
    const std::pair<std::uint64_t, std::uint64_t> Cases[] = {
        {0, 30000},        {1, 30000},           {30000, 30000},       {30001, 60000},
        {16290000, 16290000}, {16290001, 16320000}, {UINT64_MAX, 16320000},
    };
    for (const auto& [Bytes, Rounded] : Cases)
        EXPECT_EQ(RoundUpSftpPackets(Bytes), Rounded) << Bytes;
}

TEST(tuning, TheBufferFollowsSizeLatencyAndRate)
{
    // Clears the variable, so a value set in the surrounding shell cannot force the runtime
    // choice.
    ScopedEnv NoForce(kBuffer, std::nullopt);
    for (const TuningCase& Case : kTuningCases) {
        // Without an override the runtime choice must equal the public one, so both run against
        // the same table.
        for (const bool bRuntime : {false, true}) {
            const DIVazaduvudSftpTransferTuning T = bRuntime ? RuntimeSftpTransferTuning(Case.Rtt, Case.Bytes, Case.Rate)
                                                            : DIVazaduvudChooseSftpTransferTuning(Case.Rtt, Case.Bytes, Case.Rate);
            EXPECT_EQ(T.BufferBytes, Case.Buffer) << Case.Rtt << " " << Case.Bytes << " " << Case.Rate;
            EXPECT_EQ(std::string(T.Profile), Case.Profile) << Case.Rtt << " " << Case.Bytes;
        }
    }
}

TEST(tuning, AForcedBufferAppliesToEveryCallAndBadValuesAreIgnored)
{
    // Values are KiB rounded up to packets: 64 is 65536 bytes, hence three packets or 90000.
    // "0064" is read as decimal, since octal would give 52 KiB and 60000. The largest value must
    // hit the upper bound and not overflow when multiplied by 1024.
    const std::pair<std::string, std::size_t> Forced[] = {
        {"64", 90000},           {"1", 30000},           {"0064", 90000},
        {"15937", 16320000},     {"16000", 16320000},    {"99999999999", 16320000},
        {"18446744073709551615", 16320000},
    };
    for (const auto& [Value, Buffer] : Forced) {
        ScopedEnv Env(kBuffer, Value);
        // The forced size replaces the rule for each input, even for files smaller than the
        // buffer.
        for (const TuningCase& Case : kTuningCases) {
            const DIVazaduvudSftpTransferTuning T = RuntimeSftpTransferTuning(Case.Rtt, Case.Bytes, Case.Rate);
            EXPECT_EQ(T.BufferBytes, Buffer) << Value;
            EXPECT_EQ(std::string(T.Profile), "forced_benchmark") << Value;
        }
        // The public choice never looks at the environment.
        EXPECT_EQ(std::string(DIVazaduvudChooseSftpTransferTuning(0, 0, 0).Profile), "small_file");
    }
    // The whole text must be plain digits with a value from 1 to UINT64_MAX. Spaces, signs,
    // suffixes and other notations reject it outright, and no leading part is used.
    const char* Ignored[] = {"", "0", "000", "64k", " 64", "64 ", "+64", "-64", "0x40", "6 4", "1e3",
                             "18446744073709551616", "100000000000000000000"};
    for (const char* Value : Ignored) {
        ScopedEnv Env(kBuffer, std::string(Value));
        // These inputs give 3360000 by rule, so a "64k" wrongly read as 64 would show up as 90000.
        const DIVazaduvudSftpTransferTuning T = RuntimeSftpTransferTuning(200000, 100000000, 0);
        EXPECT_EQ(T.BufferBytes, 3360000u) << '"' << Value << '"';
        EXPECT_EQ(std::string(T.Profile), "long_haul") << '"' << Value << '"';
    }
}

// Latency sets the count: 2 from 40000 µs, 3 from 100000 and 4 from 200000. It applies only when
// the workload has at least 64 MiB and the file at least 4 MiB. The processor count and the file's
// 2 MiB pieces then limit it.
TEST(tuning, ParallelStreamsNeedALargeJobALongLinkAndALargeFile)
{
    const struct
    {
        std::uint32_t Rtt;
        std::uint64_t Workload;
        std::uint64_t File;
        std::size_t Cpu;
        std::size_t Streams;
    } Cases[] = {
        {250000, 64 * kMiB, 100 * kMiB, 16, 4},
        {250000, 64 * kMiB - 1, 100 * kMiB, 16, 1},
        {250000, 64 * kMiB, 4 * kMiB - 1, 16, 1},
        {250000, 64 * kMiB, 4 * kMiB, 16, 2}, // two started 2 MiB pieces
        {250000, 64 * kMiB, 4 * kMiB + 1, 16, 3},
        {39999, UINT64_MAX, UINT64_MAX, 16, 1},
        {40000, 64 * kMiB, 100 * kMiB, 16, 2},
        {99999, 64 * kMiB, 100 * kMiB, 16, 2},
        {100000, 64 * kMiB, 100 * kMiB, 16, 3},
        {199999, 64 * kMiB, 100 * kMiB, 16, 3},
        {200000, 64 * kMiB, 100 * kMiB, 16, 4},
        {200000, 64 * kMiB, 100 * kMiB, 2, 2},
        {200000, 64 * kMiB, 100 * kMiB, 1, 1},
        {1000, UINT64_MAX, UINT64_MAX, 64, 1}, // a fast link never gets streams on its own
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(DIVazaduvudChooseSftpParallelism(Case.Rtt, Case.Workload, Case.File, Case.Cpu), Case.Streams)
            << Case.Rtt << " " << Case.Workload << " " << Case.File << " " << Case.Cpu;
    // With 0 the test leaves the processor count open, so the result may differ between machines
    // and just its range can be checked.
    const std::size_t System = DIVazaduvudChooseSftpParallelism(250000, 64 * kMiB, 100 * kMiB, 0);
    EXPECT_GE(System, 1u);
    EXPECT_LE(System, 4u);
}

TEST(tuning, TheStreamsOfOneUpload)
{
    {
        ScopedEnv Unset(kStreams, std::nullopt);
        // The automatic rule, with the file's pieces as the last limit.
        EXPECT_EQ(RecommendedSftpUploadStreamCount(false, 1, 250000, 64 * kMiB, 100 * kMiB, 16), 4u);
        // The same job as above on a 1000 µs link, which is below the 40000 µs where parallel
        // streams begin.
        EXPECT_EQ(RecommendedSftpUploadStreamCount(false, 1, 1000, 64 * kMiB, 100 * kMiB, 16), 1u);
        EXPECT_EQ(RecommendedSftpUploadStreamCount(false, 1, 250000, 64 * kMiB, 0, 16), 1u);
        // A pool that stopped growing: what it holds, 1 to 12, whatever the file.
        EXPECT_EQ(RecommendedSftpUploadStreamCount(true, 3, 1000, 0, 10, 16), 3u);
        // Even an empty pool yields one stream, because a result of zero could not carry the file.
        // At the other end, 40 held sessions are cut to 12.
        EXPECT_EQ(RecommendedSftpUploadStreamCount(true, 0, 250000, 64 * kMiB, 100 * kMiB, 16), 1u);
        EXPECT_EQ(RecommendedSftpUploadStreamCount(true, 40, 250000, 64 * kMiB, 100 * kMiB, 16), 12u);
    }
    {
        ScopedEnv Eight(kStreams, "8");
        // Any connection, any job: only the file's 2 MiB pieces and 12 limit it.
        EXPECT_EQ(RecommendedSftpUploadStreamCount(false, 1, 0, 0, 10 * kMiB, 1), 5u);
        // 100 MiB has 50 pieces, so the forced 8 stands. In the line before, 10 MiB has 5 pieces
        // and these are the limit.
        EXPECT_EQ(RecommendedSftpUploadStreamCount(false, 1, 0, 0, 100 * kMiB, 1), 8u);
        EXPECT_EQ(RecommendedSftpUploadStreamCount(false, 1, 0, 0, 0, 1), 1u);
        // A pool that stopped growing outranks the forced count, since it can offer no more than
        // the two sessions it holds.
        EXPECT_EQ(RecommendedSftpUploadStreamCount(true, 2, 0, 0, 100 * kMiB, 1), 2u);
    }
    {
        ScopedEnv Twenty(kStreams, "20");
        EXPECT_EQ(RecommendedSftpUploadStreamCount(false, 1, 0, 0, 24 * kMiB, 1), 12u);
        // One byte less than 24 MiB still makes 12 pieces, because a started piece counts as a
        // whole one.
        EXPECT_EQ(RecommendedSftpUploadStreamCount(false, 1, 0, 0, 24 * kMiB - 1, 1), 12u);
        EXPECT_EQ(RecommendedSftpUploadStreamCount(false, 1, 0, 0, 22 * kMiB, 1), 11u);
        // Rounding up to pieces must not wrap at the largest size. A wrapped sum would yield few
        // pieces and so a single stream.
        EXPECT_EQ(RecommendedSftpUploadStreamCount(false, 1, 0, 0, UINT64_MAX, 1), 12u);
    }
    {
        ScopedEnv One(kStreams, "1");
        // Forcing 1 switches parallel upload off for a job that would get four streams by rule.
        EXPECT_EQ(RecommendedSftpUploadStreamCount(false, 1, 250000, 64 * kMiB, 100 * kMiB, 16), 1u);
    }
    for (const char* Ignored : {"0", "4x", " 4", "+4", "18446744073709551616", ""}) {
        ScopedEnv Env(kStreams, std::string(Ignored));
        EXPECT_EQ(RecommendedSftpUploadStreamCount(false, 1, 250000, 64 * kMiB, 100 * kMiB, 16), 4u) << Ignored;
        // This line tells an ignored value from an accepted one. "4x" read as 4 would satisfy the
        // line before, but here it would give 4 where the rule gives 1.
        EXPECT_EQ(RecommendedSftpUploadStreamCount(false, 1, 1000, 64 * kMiB, 100 * kMiB, 16), 1u) << Ignored;
    }
}

// A session pool follows the upload rule, but on a fast link a file of 128 MiB or more takes
// one stream for every four hardware threads, two to four (one with a single thread); a
// forced count or a pool that stopped growing decides as it does for uploads.
TEST(tuning, TheStreamsOfOnePooledFile)
{
    // On a fast link the expected count is threads divided by four, rounded down and kept within 2
    // to 4: 15 threads give 3, and 2 threads give 0, raised to 2. One byte below 128 MiB the
    // upload rule applies again and gives 1.
    const struct
    {
        // No value removes the variable. "0" is set but invalid, so the automatic rule still
        // decides.
        std::optional<std::string> Forced;
        bool bDisabled;
        std::size_t Held;
        std::uint32_t Rtt;
        std::uint64_t Size;
        std::size_t Threads;
        std::size_t Expected;
    } Cases[] = {
        {std::nullopt, false, 1, 1000, 128 * kMiB, 16, 4u},
        {std::nullopt, false, 1, 1000, 128 * kMiB, 15, 3u},
        {std::nullopt, false, 1, 1000, 128 * kMiB, 8, 2u},
        {std::nullopt, false, 1, 1000, 128 * kMiB, 2, 2u},
        {std::nullopt, false, 1, 0, 1ull << 40, 64, 4u},
        {std::nullopt, false, 1, 1000, 128 * kMiB - 1, 16, 1u},
        {std::nullopt, false, 1, 1000, 128 * kMiB, 1, 1u},
        {std::nullopt, false, 1, 250000, 100 * kMiB, 16, 4u},
        {std::nullopt, true, 1, 1000, 1ull << 30, 16, 1u},
        {std::nullopt, true, 3, 1000, 10, 16, 3u},
        {std::string("1"), false, 1, 1000, 1ull << 30, 16, 1u},
        {std::string("8"), false, 1, 1000, 10 * kMiB, 16, 5u},
        {std::string("0"), false, 1, 1000, 128 * kMiB, 16, 4u},
    };
    for (const auto& Case : Cases) {
        ScopedEnv Env(kStreams, Case.Forced);
        // The workload is fixed at 1 GiB, above the 64 MiB threshold, so it does not hold back any
        // case.
        EXPECT_EQ(RecommendedSftpPoolStreamCount(Case.bDisabled, Case.Held, Case.Rtt, 1ull << 30, Case.Size,
                                                 Case.Threads),
                  Case.Expected)
            << Case.Forced.value_or("unset") << " rtt " << Case.Rtt << " size " << Case.Size << " threads "
            << Case.Threads;
    }
}

TEST(tuning, TheEnvironmentNumberParser)
{
    // A null pointer is what getenv returns for an unset variable, so the parser must accept it
    // and report failure. The long entries lie just above UINT64_MAX or have more digits than it.
    const struct
    {
        const char* Text;
        bool bParses;
        std::uint64_t Value;
    } Cases[] = {
        {nullptr, false, 0},  {"", false, 0},     {"0", false, 0},       {"00", false, 0},
        {"7", true, 7},       {"007", true, 7},   {"18446744073709551615", true, UINT64_MAX},
        {"18446744073709551616", false, 0},       {"99999999999999999999", false, 0},
        {"123456789012345678901", false, 0},      {"1 ", false, 0},       {"-1", false, 0},
        {"1.5", false, 0},    {"\xd9\xa1", false, 0},
    };
    for (const auto& Case : Cases) {
        // A marker that none of the cases parses to. It must survive a failed parse, so a caller
        // can keep its default in the same variable.
        std::uint64_t Value = 42;
        EXPECT_EQ(ParseSftpEnvironmentCount(Case.Text, Value), Case.bParses) << (Case.Text ? Case.Text : "null");
        EXPECT_EQ(Value, Case.bParses ? Case.Value : 42u) << (Case.Text ? Case.Text : "null");
    }
}

TEST(tuning, RangesCoverTheFileInOrder)
{
    using R = DIVazaduvudSftpTransferRange;
    auto Same = [](const std::vector<R>& A, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& B) {
        // Comparing the sizes first also keeps the loop from indexing past the end of the shorter
        // list.
        if (A.size() != B.size())
            return false;
        for (std::size_t I = 0; I < A.size(); ++I)
            if (A[I].OffsetBytes != B[I].first || A[I].LengthBytes != B[I].second)
                return false;
        return true;
    };
    // 10 divided by 3 leaves 1, and the remainder goes one byte each to the first ranges: 4, 3, 3.
    EXPECT_TRUE(Same(DIVazaduvudSplitSftpTransferRanges(10, 3), {{0, 4}, {4, 3}, {7, 3}}));
    // More streams than bytes gives one range per byte, not empty ranges.
    EXPECT_TRUE(Same(DIVazaduvudSplitSftpTransferRanges(5, 12), {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    EXPECT_TRUE(Same(DIVazaduvudSplitSftpTransferRanges(7, 12),
                     {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}));
    // Zero streams counts as one.
    EXPECT_TRUE(Same(DIVazaduvudSplitSftpTransferRanges(100, 0), {{0, 100}}));
    // An empty file still gets one range of length zero, the single case where an empty range is
    // right.
    EXPECT_TRUE(Same(DIVazaduvudSplitSftpTransferRanges(0, 5), {{0, 0}}));
    // 12582912 divided by 5 is 2516582 with 2 left over, so the first two ranges are one byte
    // longer.
    EXPECT_TRUE(Same(DIVazaduvudSplitSftpTransferRanges(12 * kMiB, 5), {{0, 2516583},
                                                                        {2516583, 2516583},
                                                                        {5033166, 2516582},
                                                                        {7549748, 2516582},
                                                                        {10066330, 2516582}}));
    for (const std::uint64_t Size : {std::uint64_t{1}, std::uint64_t{13}, std::uint64_t{1} << 40, UINT64_MAX}) {
        for (const std::size_t Streams : {std::size_t{1}, std::size_t{5}, std::size_t{12}, std::size_t{100}}) {
            const std::vector<R> Ranges = DIVazaduvudSplitSftpTransferRanges(Size, Streams);
            // The limit of 12 holds even when 100 streams are asked for.
            EXPECT_LE(Ranges.size(), 12u);
            std::uint64_t End = 0;
            for (const R& Range : Ranges) {
                // Each range must start exactly where the previous one ended. A gap would lose
                // bytes and an overlap would send them twice.
                EXPECT_EQ(Range.OffsetBytes, End);
                EXPECT_GT(Range.LengthBytes, 0u);
                End += Range.LengthBytes;
            }
            // For UINT64_MAX the sum must land on the largest value without wrapping, which proves
            // the offsets stay exact at the top of the range.
            EXPECT_EQ(End, Size);
        }
    }
}
