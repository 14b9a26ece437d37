#include "core/log.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <ctime>

#include "core/printf_text.h"

namespace {

std::uint64_t NowMs()
{
    using namespace std::chrono;
    return std::uint64_t(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

} // namespace

// Never destroyed: threads may still log while static objects are torn down at exit. Every
// line is flushed as it is written, so nothing is lost by skipping the close.
Log& Log::Get()
{
    static Log* Instance = new Log();
    return *Instance;
}

Log::Log(size_t Capacity) : RingCapacity(Capacity == 0 ? 1 : Capacity) {}

Log::~Log()
{
    CloseFile();
}

const char* Log::LevelName(LogLevel Level)
{
    switch (Level) {
    case LogLevel::Trace: return "Trace";
    case LogLevel::Debug: return "Debug";
    case LogLevel::Info: return "Info";
    case LogLevel::Warning: return "Warning";
    case LogLevel::Error: return "Error";
    case LogLevel::Critical: return "Critical";
    }
    return "Unknown";
}

std::uint64_t Log::Write(LogLevel Level, std::string_view Category, std::string_view Message)
{
    if (!Message.empty() && Message.back() == '\n')
        Message.remove_suffix(1);
    std::lock_guard Lock(Mutex);
    if (int(Level) < int(MinLevel))
        return 0;
    LogEntry Entry;
    Entry.Sequence = NextSequence++;
    Entry.Level = Level;
    Entry.Category = std::string(Category);
    Entry.Message = std::string(Message);
    Entry.TimeMs = NowMs();
    if (File)
        WriteFileLineLocked(Entry);
    Ring.push_back(std::move(Entry));
    while (Ring.size() > RingCapacity)
        Ring.pop_front();
    return Ring.back().Sequence;
}

std::uint64_t Log::Writef(LogLevel Level, std::string_view Category, const char* Format, ...)
{
    va_list Args;
    va_start(Args, Format);
    const std::string Text = VFormatText(Format, Args);
    va_end(Args);
    return Write(Level, Category, Text);
}

void Log::SetMinLevel(LogLevel Level)
{
    std::lock_guard Lock(Mutex);
    MinLevel = Level;
}

LogLevel Log::GetMinLevel() const
{
    std::lock_guard Lock(Mutex);
    return MinLevel;
}

std::vector<LogEntry> Log::Snapshot(const LogFilter& Filter) const
{
    std::lock_guard Lock(Mutex);
    std::vector<LogEntry> Out;
    for (const LogEntry& Entry : Ring) {
        if (Entry.Sequence <= Filter.AfterSequence || int(Entry.Level) < int(Filter.MinLevel))
            continue;
        if (!Filter.Category.empty() && Entry.Category != Filter.Category)
            continue;
        Out.push_back(Entry);
    }
    return Out;
}

std::uint64_t Log::LatestSequence() const
{
    std::lock_guard Lock(Mutex);
    return NextSequence - 1;
}

size_t Log::Size() const
{
    std::lock_guard Lock(Mutex);
    return Ring.size();
}

size_t Log::Capacity() const
{
    std::lock_guard Lock(Mutex);
    return RingCapacity;
}

void Log::SetCapacity(size_t Capacity)
{
    std::lock_guard Lock(Mutex);
    RingCapacity = Capacity == 0 ? 1 : Capacity;
    while (Ring.size() > RingCapacity)
        Ring.pop_front();
}

void Log::Clear()
{
    std::lock_guard Lock(Mutex);
    Ring.clear();
}

bool Log::OpenFile(const std::string& NewPath, std::string* Error)
{
    std::FILE* Opened = std::fopen(NewPath.c_str(), "ae");
    if (!Opened) {
        if (Error)
            *Error = "cannot open log file " + NewPath + ": " + std::strerror(errno);
        return false;
    }
    std::lock_guard Lock(Mutex);
    if (File)
        std::fclose(File);
    File = Opened;
    Path = NewPath;
    return true;
}

void Log::CloseFile()
{
    std::lock_guard Lock(Mutex);
    if (File)
        std::fclose(File);
    File = nullptr;
    Path.clear();
}

std::string Log::FilePath() const
{
    std::lock_guard Lock(Mutex);
    return Path;
}

void Log::WriteFileLineLocked(const LogEntry& Entry)
{
    const std::time_t Seconds = std::time_t(Entry.TimeMs / 1000);
    std::tm Local{};
    localtime_r(&Seconds, &Local);
    char Stamp[32];
    std::strftime(Stamp, sizeof Stamp, "%Y-%m-%d %H:%M:%S", &Local);
    std::fprintf(File, "%s.%03u [%s] %s: %s\n", Stamp, unsigned(Entry.TimeMs % 1000), LevelName(Entry.Level),
                 Entry.Category.c_str(), Entry.Message.c_str());
    // Flushed per line so the file holds everything up to a crash.
    std::fflush(File);
}
