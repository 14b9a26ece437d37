/*
 * Builds and appends the records of the SFTP verbose log, and turns the running figures of one
 * transfer into such a record. Callers pass an event name and a string of key=value pairs;
 * RemoteVerboseLog puts the time and thread in front, escapes control bytes and writes the
 * finished line. The text is put together before the lock is taken, while finding the path,
 * rotating and writing happen under it. The file is opened and closed for each record, so no
 * handle is kept between calls. LogSftpTransfer sits on top: it derives the elapsed time and the
 * rate, then hands its pairs to RemoteVerboseLog.
 */
#include "commander/divazaduvudremote_log.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <mutex>

#include <pthread.h>

#include "services/app_paths.h"

namespace {

// 8 * 1,048,576 = 8,388,608 bytes. A record that ends exactly there still fits; one byte more
// rotates first.
constexpr std::uint64_t kRemoteLogRotateBytes = 8ull << 20;

// Held from path resolution to the close of the file, so records never interleave.
std::mutex gRemoteLogMutex;

std::string RemoteLogTimestamp()
{
    const auto Now = std::chrono::system_clock::now();
    const std::time_t Seconds = std::chrono::system_clock::to_time_t(Now);
    const auto Millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(Now.time_since_epoch()).count() % 1000;
    std::tm Local{};
    ::localtime_r(&Seconds, &Local);
    char Text[64];
    const std::size_t Length = std::strftime(Text, sizeof(Text), "%Y-%m-%dT%H:%M:%S", &Local);
    char Fraction[8];
    // A clock before 1970 leaves a negative remainder; adding 1000 keeps the field at three digits
    // without a sign, so -250 is written as .750.
    std::snprintf(Fraction, sizeof(Fraction), ".%03d", static_cast<int>(Millis < 0 ? Millis + 1000 : Millis));
    return std::string(Text, Length) + Fraction;
}

// One record per line whatever the caller passed.
void AppendEscaped(std::string& Line, const std::string& Text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char Byte : Text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test below
        // 0x20. Unsigned, they go through unchanged, so UTF-8 names stay readable.
        const auto Value = static_cast<unsigned char>(Byte);
        if (Byte == '\n')
            Line += "\\n";
        else if (Byte == '\r')
            Line += "\\r";
        else if (Byte == '\t')
            Line += "\\t";
        else if (Value < 0x20 || Value == 0x7F) {
            // The high four bits come first, then the low four: 0x1B is written as \x1b.
            Line += "\\x";
            Line += kHex[Value >> 4];
            Line += kHex[Value & 0x0F];
        } else
            Line += Byte;
    }
}

} // namespace

std::string DIVazaduvudRemoteVerboseLogPath()
{
    const char* Override = std::getenv("TARVIK_DIVAZADUVUD_LOG_FILE");
    if (Override && *Override)
        return Override;
    return (std::filesystem::path(AppPaths::LogsDir()) / "divazaduvud.log").string();
}

namespace divazaduvudremote_internal {

// Control bytes pass through here and are escaped when the record is written. Since a backslash is
// doubled first, a real newline ends up as \n while a backslash followed by the letter n ends up
// as \\n, and the two stay distinct.
std::string QuoteLogValue(const std::string& Value)
{
    std::string Quoted = "\"";
    for (const char Byte : Value) {
        if (Byte == '"' || Byte == '\\')
            Quoted += '\\';
        Quoted += Byte;
    }
    Quoted += '"';
    return Quoted;
}

void RemoteVerboseLog(const std::string& Event, const std::string& Details)
{
    std::string Line = RemoteLogTimestamp();
    Line += " thread=";
    // This tells the running threads of the process apart; it is not the kernel's thread number
    // that system tools show.
    Line += std::to_string(static_cast<unsigned long>(::pthread_self()));
    Line += " event=";
    AppendEscaped(Line, Event);
    if (!Details.empty()) {
        Line += ' ';
        AppendEscaped(Line, Details);
    }
    Line += '\n';

    // The time was taken before waiting here, so neighbouring lines of different threads can be
    // slightly out of time order.
    const std::lock_guard<std::mutex> Lock(gRemoteLogMutex);
    const std::filesystem::path Path = DIVazaduvudRemoteVerboseLogPath();
    if (Path.has_parent_path()) {
        // The error_code form does not throw for a directory that cannot be made; the failing open
        // below then drops the record.
        std::error_code Ignored;
        std::filesystem::create_directories(Path.parent_path(), Ignored);
    }
    // "a" puts each write at the end of the file, and "e" closes the descriptor in programs this
    // process starts.
    std::FILE* File = std::fopen(Path.c_str(), "ae");
    if (!File)
        return;
    // A day of transfers writes about a hundred megabytes; the log keeps the newest 8 MiB and
    // one older file of as much.
    if (std::fseek(File, 0, SEEK_END) == 0) {
        const long Size = std::ftell(File);
        // A failed ftell gives -1 and skips the rotation, and so does an empty file: a single line
        // above the limit is written without pushing out the older file.
        if (Size > 0 && std::uint64_t(Size) + Line.size() > kRemoteLogRotateBytes) {
            std::fclose(File);
            std::error_code Ignored;
            // The rename replaces an older ".1" file. If it fails, the reopen finds the same file
            // and the record is appended there, past the limit.
            std::filesystem::rename(Path, Path.string() + ".1", Ignored);
            File = std::fopen(Path.c_str(), "ae");
            if (!File)
                return;
        }
    }
    std::fwrite(Line.data(), 1, Line.size(), File);
    std::fflush(File);
    std::fclose(File);
}

std::uint64_t TransferBytesPerSecond(std::uint64_t Bytes, std::uint64_t ElapsedMicroseconds)
{
    if (ElapsedMicroseconds == 0)
        return 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    // In 64-bit integers the product would overflow from about 18.4 TB on. 3,000,000 bytes in
    // 2,000,000 us give 1,500,000.
    const long double Rate =
        static_cast<long double>(Bytes) * 1000000.0L / static_cast<long double>(ElapsedMicroseconds);
    // Checked before the cast, because converting a value outside the integer's range is
    // undefined.
    if (Rate >= static_cast<long double>(kMax))
        return kMax;
    return static_cast<std::uint64_t>(Rate);
}

void LogSftpTransfer(const std::string& Event, const std::string& Direction, const std::string& Path,
                     const DIVazaduvudSftpTransferTuning& Tuning, const RemoteTransportSnapshot& Transport,
                     const SftpTransferMetrics& Metrics, bool bSuccess)
{
    using std::to_string;
    // Up to 1,999 ns count as 1 us; 2,500 ns are cut to 2.
    const auto Elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now() - Metrics.StartedAt)
                             .count();
    // Never 0: a rate over a zero interval has no meaning.
    const std::uint64_t ElapsedMicroseconds = Elapsed > 1999 ? static_cast<std::uint64_t>(Elapsed) / 1000 : 1;
    // A negative duration is taken as 0, since the unsigned cast would turn it into an enormous
    // number.
    const auto Micro = [](std::chrono::nanoseconds Value) {
        return to_string(static_cast<std::uint64_t>(Value.count() < 0 ? 0 : Value.count()) / 1000);
    };
    std::string Details = "direction=" + Direction;
    Details += " path=" + QuoteLogValue(Path);
    Details += std::string(" success=") + (bSuccess ? "1" : "0");
    Details += std::string(" profile=") + (Tuning.Profile ? Tuning.Profile : "");
    Details += " buffer_bytes=" + to_string(Tuning.BufferBytes);
    Details += " bytes_supplied=" + to_string(Metrics.BytesSupplied);
    Details += " bytes_acknowledged=" + to_string(Metrics.Bytes);
    Details += " calls=" + to_string(Metrics.Calls);
    Details += " short_calls=" + to_string(Metrics.ShortCalls);
    Details += " zero_calls=" + to_string(Metrics.ZeroCalls);
    Details += " eagain_calls=" + to_string(Metrics.EagainCalls);
    Details += " max_request_bytes=" + to_string(Metrics.MaximumRequestBytes);
    Details += " max_buffered_bytes=" + to_string(Metrics.MaximumBufferedBytes);
    Details += " elapsed_us=" + to_string(ElapsedMicroseconds);
    Details += " library_wait_us=" + Micro(Metrics.LibraryWait);
    Details += " socket_wait_us=" + Micro(Metrics.SocketWait);
    Details += " disk_io_us=" + Micro(Metrics.DiskIo);
    // The rate counts acknowledged bytes, not supplied ones, over the whole time including the
    // waits.
    Details += " throughput_bytes_per_second=" + to_string(TransferBytesPerSecond(Metrics.Bytes, ElapsedMicroseconds));
    Details += " tcp_rtt_us=" + to_string(Transport.RoundTripTimeMicroseconds);
    Details += " tcp_rttvar_us=" + to_string(Transport.RoundTripVariationMicroseconds);
    Details += " tcp_unacked=" + to_string(Transport.UnacknowledgedSegments);
    Details += " tcp_retransmits=" + to_string(Transport.RetransmittedSegments);
    Details += " socket_send_buffer=" + to_string(Transport.SendBufferBytes);
    Details += " socket_receive_buffer=" + to_string(Transport.ReceiveBufferBytes);
    Details += " ssh_channel_window=" + to_string(Transport.ChannelWindowBytes);
    Details += " ssh_channel_initial_window=" + to_string(Transport.InitialChannelWindowBytes);
    RemoteVerboseLog(Event, Details);
}

} // namespace divazaduvudremote_internal
