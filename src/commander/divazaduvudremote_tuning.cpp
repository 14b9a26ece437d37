// How large the buffer of an SFTP transfer is and how many streams an upload uses: pure
// arithmetic over figures the transfer already has, plus two environment overrides for
// benchmarks.

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "commander/divazaduvudremote.h"
#include "commander/divazaduvudremote_internal.h"
#include "services/usable_cores.h"

namespace {

// A transfer's buffer comes from file size, round trip and observed rate, then is rounded up to
// whole packets and capped. Stream counts start from thresholds on round trip, workload and file
// size, and a fallback for pools adds streams on links too quick to meet them. A valid environment
// override replaces the computed figure, yet the buffer cap, the stream cap and the limit by file
// pieces still hold. No state is kept between calls, and the environment is read anew each time.
constexpr std::uint64_t kPacketBytes = 30000;
constexpr std::uint64_t kMaxPackets = 544;
constexpr std::uint64_t kMaxBufferBytes = kPacketBytes * kMaxPackets; // 16,320,000
constexpr std::uint64_t kSmallFileBytes = 1048576;
// Both this and the known-round-trip minimum are whole packets, 32 and 8. This one goes into a
// buffer without rounding, so it has to stay a multiple of the packet size.
constexpr std::uint64_t kUnknownRttBufferBytes = 960000;
constexpr std::uint64_t kMinKnownRttBufferBytes = 240000;
// A floor for the observed rate, so an unmeasured (0) or slow start cannot shrink the buffer.
constexpr std::uint64_t kAssumedBytesPerSecond = 8388608;
// Largest KiB count that still fits the buffer cap: 15937 * 1024 = 16,319,488, while 15938 would
// exceed 16,320,000. It depends on the two packet constants and must change with them.
constexpr std::uint64_t kLargestForcedKiB = 15937;
constexpr std::size_t kMaxStreams = 12;
constexpr std::uint64_t kBytesPerStream = 2097152;
constexpr std::uint64_t kParallelWorkloadBytes = 67108864;
constexpr std::uint32_t kParallelRttMicroseconds = 40000;
constexpr std::uint64_t kParallelFileBytes = 4194304;
constexpr std::uint64_t kCipherBoundFileBytes = 134217728;
// A large file on a fast link is bound by the cipher, which each session runs on one core:
// one stream for every four hardware threads, between two and four.
constexpr std::size_t kCipherBoundThreadsPerStream = 4;
constexpr std::size_t kCipherBoundMinStreams = 2;
constexpr std::size_t kCipherBoundMaxStreams = 4;

constexpr const char kBufferVariable[] = "TARVIK_DIVAZADUVUD_SFTP_BUFFER_KIB";
constexpr const char kStreamsVariable[] = "TARVIK_DIVAZADUVUD_SFTP_STREAMS";

// Counts a partial last piece as a whole one: 2,097,153 bytes give 2. An empty file gives 0, which
// a caller has to raise to 1 itself.
std::uint64_t StartedPieces(std::uint64_t SizeBytes)
{
    return SizeBytes / kBytesPerStream + (SizeBytes % kBytesPerStream != 0 ? 1 : 0);
}

} // namespace

namespace divazaduvudremote_internal {

// Never returns 0: 0 bytes still get one packet, 30,001 bytes get 60,000, and anything beyond the
// cap gets 16,320,000. Dividing first avoids the overflow that adding to Bytes before the division
// could cause.
std::uint64_t RoundUpSftpPackets(std::uint64_t Bytes)
{
    const std::uint64_t Packets = std::clamp<std::uint64_t>(Bytes / kPacketBytes + (Bytes % kPacketBytes != 0),
                                                            1, kMaxPackets);
    return Packets * kPacketBytes;
}

// Accepts plain decimal digits only, so a sign, blank or unit suffix fails the whole text, as do
// null, empty, zero and overflowing input. Value is written only on success.
bool ParseSftpEnvironmentCount(const char* Text, std::uint64_t& Value)
{
    if (Text == nullptr || *Text == '\0')
        return false;
    std::uint64_t Parsed = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (const char* C = Text; *C != '\0'; ++C) {
        if (*C < '0' || *C > '9')
            return false;
        const unsigned Digit = static_cast<unsigned>(*C - '0');
        // Tested before multiplying, because unsigned arithmetic would wrap silently and a huge
        // number would pass as a small one.
        if (Parsed > (kMax - Digit) / 10)
            return false;
        Parsed = Parsed * 10 + Digit;
    }
    if (Parsed == 0)
        return false;
    Value = Parsed;
    return true;
}

DIVazaduvudSftpTransferTuning RuntimeSftpTransferTuning(std::uint32_t RoundTripTimeMicroseconds,
                                                        std::uint64_t FileSizeBytes,
                                                        std::uint64_t ObservedBytesPerSecond)
{
    const DIVazaduvudSftpTransferTuning Base =
        DIVazaduvudChooseSftpTransferTuning(RoundTripTimeMicroseconds, FileSizeBytes, ObservedBytesPerSecond);
    std::uint64_t KiB = 0;
    if (!ParseSftpEnvironmentCount(std::getenv(kBufferVariable), KiB))
        return Base;
    DIVazaduvudSftpTransferTuning Forced;
    Forced.Profile = "forced_benchmark";
    // The comparison comes before the multiplication, so KiB * 1024 cannot overflow. A setting of
    // 1024 becomes 1,048,576 bytes and rounds up to 35 packets, 1,050,000. File size plays no part
    // here.
    Forced.BufferBytes = static_cast<std::size_t>(KiB > kLargestForcedKiB ? kMaxBufferBytes
                                                                           : RoundUpSftpPackets(KiB * 1024));
    return Forced;
}

std::size_t RecommendedSftpUploadStreamCount(bool bParallelExpansionDisabled, std::size_t SessionsHeld,
                                             std::uint32_t RoundTripTimeMicroseconds, std::uint64_t WorkloadBytes,
                                             std::uint64_t FileSizeBytes, std::size_t HardwareThreads)
{
    // A pool that stopped growing uploads every later file with what it has.
    if (bParallelExpansionDisabled)
        return std::clamp<std::size_t>(SessionsHeld, 1, kMaxStreams);
    std::uint64_t Result = DIVazaduvudChooseSftpParallelism(RoundTripTimeMicroseconds, WorkloadBytes, FileSizeBytes,
                                                            HardwareThreads == 0 ? tarvik_io::HardwareThreadCount()
                                                                                 : HardwareThreads);
    std::uint64_t Forced = 0;
    if (ParseSftpEnvironmentCount(std::getenv(kStreamsVariable), Forced))
        Result = std::min<std::uint64_t>(Forced, kMaxStreams);
    // Caps even a forced count: a 5 MiB file has 3 started pieces, so a setting of 8 yields 3. An
    // empty file still gets one stream.
    const std::uint64_t Pieces = std::max<std::uint64_t>(StartedPieces(FileSizeBytes), 1);
    return static_cast<std::size_t>(std::min({std::max<std::uint64_t>(Result, 1), std::uint64_t{kMaxStreams}, Pieces}));
}

std::size_t RecommendedSftpPoolStreamCount(bool bParallelExpansionDisabled, std::size_t SessionsHeld,
                                           std::uint32_t RoundTripTimeMicroseconds, std::uint64_t WorkloadBytes,
                                           std::uint64_t FileSizeBytes, std::size_t HardwareThreads)
{
    const std::size_t Streams = RecommendedSftpUploadStreamCount(bParallelExpansionDisabled, SessionsHeld,
                                                                 RoundTripTimeMicroseconds, WorkloadBytes,
                                                                 FileSizeBytes, HardwareThreads);
    std::uint64_t Forced = 0;
    // The cipher rule applies only when the normal choice is a single stream for a file of at
    // least 128 MiB. A valid stream override also ends here, so a forced 1 stays 1; Forced itself
    // is not used further.
    if (Streams > 1 || bParallelExpansionDisabled || FileSizeBytes < kCipherBoundFileBytes ||
        ParseSftpEnvironmentCount(std::getenv(kStreamsVariable), Forced))
        return Streams;
    const std::size_t Cpu = HardwareThreads == 0 ? tarvik_io::UsableCoreCount() : HardwareThreads;
    // The outer minimum matters on one core, where the clamp alone would give 2. Otherwise 4 cores
    // give 2, 12 give 3, and 16 or more give 4.
    return std::min(Cpu, std::clamp(Cpu / kCipherBoundThreadsPerStream, kCipherBoundMinStreams, kCipherBoundMaxStreams));
}

} // namespace divazaduvudremote_internal

using divazaduvudremote_internal::RoundUpSftpPackets;

DIVazaduvudSftpTransferTuning DIVazaduvudChooseSftpTransferTuning(std::uint32_t RoundTripTimeMicroseconds,
                                                                  std::uint64_t FileSizeBytes,
                                                                  std::uint64_t ObservedBytesPerSecond)
{
    DIVazaduvudSftpTransferTuning Tuning;
    // Tested before the round trip, so a small file gets a buffer of about its own size whatever
    // the link.
    if (FileSizeBytes <= kSmallFileBytes) {
        Tuning.BufferBytes = static_cast<std::size_t>(RoundUpSftpPackets(FileSizeBytes));
        Tuning.Profile = "small_file";
        return Tuning;
    }
    // Zero means the round trip is unknown, not instant.
    if (RoundTripTimeMicroseconds == 0) {
        Tuning.BufferBytes = kUnknownRttBufferBytes;
        Tuning.Profile = "balanced_no_rtt";
        return Tuning;
    }
    const std::uint64_t Rate = std::max(ObservedBytesPerSecond, kAssumedBytesPerSecond);
    // long double keeps 64 bits of mantissa here: rate times microseconds cannot overflow.
    const long double BandwidthDelay =
        static_cast<long double>(Rate) * static_cast<long double>(RoundTripTimeMicroseconds) / 1000000.0L;
    // Capped while still floating point, since converting a value too large for the integer type
    // is undefined. At the assumed rate, 50 ms gives 838,860 bytes, later rounded to 840,000.
    const long double Doubled = std::min(2.0L * BandwidthDelay, static_cast<long double>(kMaxBufferBytes));
    const std::uint64_t Target = std::max(static_cast<std::uint64_t>(Doubled), kMinKnownRttBufferBytes);
    // The file size also limits the buffer: 2 MiB at 200 ms wants 3,355,443 bytes but gets
    // 2,100,000.
    Tuning.BufferBytes = static_cast<std::size_t>(RoundUpSftpPackets(std::min({FileSizeBytes, kMaxBufferBytes, Target})));
    Tuning.Profile = RoundTripTimeMicroseconds <= 10000 ? "lan" : RoundTripTimeMicroseconds <= 100000 ? "regional"
                                                                                                      : "long_haul";
    return Tuning;
}

std::size_t DIVazaduvudChooseSftpParallelism(std::uint32_t RoundTripTimeMicroseconds, std::uint64_t WorkloadBytes,
                                             std::uint64_t FileSizeBytes, std::size_t AvailableCpuThreads)
{
    // All three minimums must be met. An unknown round trip of 0 therefore means one stream.
    if (WorkloadBytes < kParallelWorkloadBytes || RoundTripTimeMicroseconds < kParallelRttMicroseconds
        || FileSizeBytes < kParallelFileBytes)
        return 1;
    const std::uint64_t Cpu = AvailableCpuThreads == 0 ? tarvik_io::HardwareThreadCount() : AvailableCpuThreads;
    const std::uint64_t Desired = RoundTripTimeMicroseconds >= 200000 ? 4 : RoundTripTimeMicroseconds >= 100000 ? 3 : 2;
    // The scarcest limit wins: a 5 MiB file at 250 ms wants 4 streams but has only 3 pieces.
    return static_cast<std::size_t>(
        std::min({StartedPieces(FileSizeBytes), std::uint64_t{kMaxStreams}, Cpu, Desired}));
}

std::vector<DIVazaduvudSftpTransferRange> DIVazaduvudSplitSftpTransferRanges(std::uint64_t SizeBytes,
                                                                            std::size_t StreamCount)
{
    // An empty file still yields one range, of length 0, and this also keeps Count below from
    // being 0 as a divisor.
    if (SizeBytes == 0)
        return {DIVazaduvudSftpTransferRange{0, 0}};
    // Limiting Count to the size keeps every range at least one byte long.
    const std::uint64_t Count =
        std::min({std::uint64_t{StreamCount == 0 ? 1 : StreamCount}, SizeBytes, std::uint64_t{kMaxStreams}});
    const std::uint64_t Base = SizeBytes / Count;
    const std::uint64_t Remainder = SizeBytes % Count;
    std::vector<DIVazaduvudSftpTransferRange> Ranges;
    Ranges.reserve(static_cast<std::size_t>(Count));
    std::uint64_t Offset = 0;
    for (std::uint64_t Index = 0; Index < Count; ++Index) {
        // The first Remainder ranges take one extra byte, so the ranges join without gaps and add
        // up to the size: 10 bytes over 3 streams give lengths 4, 3, 3 at offsets 0, 4, 7.
        const std::uint64_t Length = Base + (Index < Remainder ? 1 : 0);
        Ranges.push_back({Offset, Length});
        Offset += Length;
    }
    return Ranges;
}
