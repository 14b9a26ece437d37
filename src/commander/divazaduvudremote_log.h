#pragma once
// The SFTP verbose log: one line per record, "<local time>.mmm thread=<id> event=<name>
// [details]", appended under one process-wide lock. A record that would take the file past
// 8 MiB first moves it to "<path>.1" (replacing the older one). Logging never fails its caller:
// a record that cannot be written is dropped. Not for callers outside src/commander.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "commander/divazaduvudremote.h"

namespace divazaduvudremote_internal {

// The transport of one session at one moment; every figure 0 when it could not be read.
struct RemoteTransportSnapshot
{
    std::uint32_t RoundTripTimeMicroseconds = 0;
    std::uint32_t RoundTripVariationMicroseconds = 0;
    std::uint32_t UnacknowledgedSegments = 0;
    std::uint32_t RetransmittedSegments = 0;
    int SendBufferBytes = 0;
    int ReceiveBufferBytes = 0;
    std::uint64_t ChannelWindowBytes = 0;
    std::uint64_t InitialChannelWindowBytes = 0;
};

// Running figures of one transferred file or upload stream, owned by the thread moving it.
struct SftpTransferMetrics
{
    std::chrono::steady_clock::time_point StartedAt = std::chrono::steady_clock::now();
    std::chrono::nanoseconds LibraryWait{0};
    std::chrono::nanoseconds SocketWait{0};
    std::chrono::nanoseconds DiskIo{0};
    std::uint64_t BytesSupplied = 0;
    std::uint64_t Bytes = 0;
    std::uint64_t Calls = 0;
    std::uint64_t ShortCalls = 0;
    std::uint64_t ZeroCalls = 0;
    std::uint64_t EagainCalls = 0;
    std::size_t MaximumRequestBytes = 0;
    std::size_t MaximumBufferedBytes = 0;
};

// SFTP requests one session issued; directory handles are not counted.
struct SftpOperationCounts
{
    std::uint64_t StatCalls = 0;
    std::uint64_t LStatCalls = 0;
    std::uint64_t MkdirCalls = 0;
    std::uint64_t OpenCalls = 0;
    std::uint64_t WriteCalls = 0;
    std::uint64_t CloseCalls = 0;
};

// Value in double quotes, with '"' and '\' escaped by a backslash.
std::string QuoteLogValue(const std::string& Value);
// Appends one record. Details: space-separated key=value pairs, or empty. Control bytes in
// Details are written as \n, \r, \t or \xNN, so a server-chosen name cannot split a record.
void RemoteVerboseLog(const std::string& Event, const std::string& Details);
// Bytes * 1,000,000 / ElapsedMicroseconds, truncated; saturates at 2^64 - 1; 0 for 0 us.
std::uint64_t TransferBytesPerSecond(std::uint64_t Bytes, std::uint64_t ElapsedMicroseconds);
// One transfer record ("sftp_transfer_begin" or "sftp_transfer_end") of a file or stream.
void LogSftpTransfer(const std::string& Event, const std::string& Direction, const std::string& Path,
                     const DIVazaduvudSftpTransferTuning& Tuning, const RemoteTransportSnapshot& Transport,
                     const SftpTransferMetrics& Metrics, bool bSuccess);

} // namespace divazaduvudremote_internal
