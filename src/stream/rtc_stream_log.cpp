#include "stream/rtc_stream_log.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "services/app_paths.h"

namespace RTC {

namespace {

std::mutex gLogMutex;
bool gLogStarted = false; // this process has written its header

// "YYYY-MM-DD HH:MM:SS.mmm" in local time, 23 characters.
std::string TimestampNow()
{
    const auto Now = std::chrono::system_clock::now();
    const auto Millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(Now.time_since_epoch()).count() % 1000;
    const std::time_t Seconds = std::chrono::system_clock::to_time_t(Now);
    std::tm Local{};
    ::localtime_r(&Seconds, &Local);
    char Text[32];
    const std::size_t Length = std::strftime(Text, sizeof Text, "%Y-%m-%d %H:%M:%S", &Local);
    char Fraction[8];
    std::snprintf(Fraction, sizeof Fraction, ".%03d", static_cast<int>(Millis < 0 ? Millis + 1000 : Millis));
    return std::string(Text, Length) + Fraction;
}

} // namespace

std::string StreamingLogSanitize(std::string Text)
{
    // One pass: the same result as shrinking pairs of spaces until none is left, without its
    // quadratic cost on a long run (a server's message can be any length).
    std::string Clean;
    Clean.reserve(Text.size());
    for (char Byte : Text) {
        if (Byte == '\t' || Byte == '\n' || Byte == '\r')
            Byte = ' ';
        if (Byte == ' ' && !Clean.empty() && Clean.back() == ' ')
            continue;
        Clean.push_back(Byte);
    }
    return Clean;
}

std::string StreamingLogFilePath()
{
    return (std::filesystem::path(AppPaths::LogsDir()) / "streaming.log").string();
}

void StreamingLog(const std::string& Component, const std::string& Message)
{
    std::lock_guard<std::mutex> Lock(gLogMutex);
    const std::filesystem::path Path = StreamingLogFilePath();
    std::error_code Ignored;
    std::filesystem::create_directories(Path.parent_path(), Ignored);
    std::ofstream Out(Path, std::ios::out | std::ios::app | std::ios::binary);
    if (!Out.is_open())
        return;
    if (!gLogStarted) {
        gLogStarted = true;
        Out << "\n==== streaming log start " << TimestampNow() << " ====\n";
    }
    Out << TimestampNow() << " [" << Component << "] [tid " << std::this_thread::get_id() << "] "
        << StreamingLogSanitize(Message) << '\n';
}

void StreamingLogResetHeaderForTesting()
{
    std::lock_guard<std::mutex> Lock(gLogMutex);
    gLogStarted = false;
}

} // namespace RTC
