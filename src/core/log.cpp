/*
 * Keeps recent log entries in a bounded ring, copies each kept entry to an optional file, and runs
 * console commands. Write and Writef end in WriteAt, which filters by level, numbers the entry,
 * writes the file line, trims the ring and then calls the wake function. Readers get copies made
 * under Mutex, so they can work on them while other threads log. Commands have their own
 * CommandMutex, which is not held while a handler runs, so handlers can log, clear the ring or
 * register commands.
 */
#include "core/log.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <thread>

#include "core/printf_text.h"

namespace {

// Wall clock time, used for the file's date stamps; it can jump when the system clock is set.
std::uint64_t NowMs()
{
    using namespace std::chrono;
    return std::uint64_t(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// Monotonic time, used for TimestampSeconds, so the span since StartSeconds does not go backwards.
double SteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string ThreadNumber()
{
    // A hash of the thread id, good for telling threads apart in the log but not the number the
    // operating system shows.
    return std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

} // namespace

// Never destroyed: threads may still log while static objects are torn down at exit. Every
// line is flushed as it is written, so nothing is lost by skipping the close.
Log& Log::Get()
{
    static Log* Instance = new Log();
    return *Instance;
}

// The ring holds at least one entry, even when 0 is asked for, because WriteAt reads Ring.back()
// after trimming.
Log::Log(size_t Capacity) : RingCapacity(Capacity == 0 ? 1 : Capacity), StartSeconds(SteadySeconds())
{
    RegisterCommand("help", "list the console commands", [this](const std::string&, std::string* Output) {
        // Commands() returns a copy, so CommandMutex is free again while the lines are written.
        // Output gets each line even when the minimum level keeps it out of the log.
        for (const auto& [Name, Description] : Commands()) {
            const std::string Line = Name + " - " + Description;
            Write(LogLevel::Info, "Console", Line);
            if (Output)
                *Output += Line + "\n";
        }
        return true;
    });
    RegisterCommand("clear", "empty the log", [this](const std::string&, std::string*) {
        Clear();
        return true;
    });
}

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
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return "Unknown";
}

std::uint64_t Log::Write(LogLevel Level, std::string_view Category, std::string_view Message)
{
    return WriteAt(Level, Category, Message, nullptr, nullptr, 0);
}

std::uint64_t Log::WriteAt(LogLevel Level, std::string_view Category, std::string_view Message, const char* SourceFile,
                           const char* Function, int Line)
{
    // Removes a single newline, so "text\n\n" still keeps one.
    if (!Message.empty() && Message.back() == '\n')
        Message.remove_suffix(1);
    std::unique_lock Lock(Mutex);
    // Checked before a number is taken, so filtered entries leave no gaps in the sequence.
    if (int(Level) < int(MinLevel))
        return 0;
    LogEntry Entry;
    Entry.Sequence = NextSequence++;
    Entry.Level = Level;
    Entry.Category = std::string(Category);
    Entry.Message = std::string(Message);
    // Taken under the same lock as the sequence number, so a later entry does not carry an earlier
    // monotonic time.
    Entry.TimeMs = NowMs();
    Entry.Frame = CurrentFrame.load(std::memory_order_relaxed);
    Entry.TimestampSeconds = SteadySeconds() - StartSeconds;
    Entry.File = SourceFile ? SourceFile : "";
    Entry.Function = Function ? Function : "";
    Entry.Line = Line;
    Entry.ThreadID = ThreadNumber();
    // Must come before the move below, which empties Entry.
    if (File)
        WriteFileLineLocked(Entry);
    Ring.push_back(std::move(Entry));
    while (Ring.size() > RingCapacity)
        Ring.pop_front();
    const std::uint64_t Sequence = Ring.back().Sequence;
    // The pair is copied under the lock and called after unlocking, so Wake can read the log. If
    // Wake writes a kept entry itself, it is called again for that entry.
    const WrittenWakeFn Wake = WrittenWake;
    void* const User = WrittenWakeUser;
    Lock.unlock();
    if (Wake)
        Wake(User);
    return Sequence;
}

void Log::SetWrittenWake(WrittenWakeFn Wake, void* User)
{
    std::lock_guard Lock(Mutex);
    WrittenWake = Wake;
    WrittenWakeUser = User;
}

std::uint64_t Log::Writef(LogLevel Level, std::string_view Category, const char* Format, ...)
{
    va_list Args;
    va_start(Args, Format);
    // The text is built before the level is checked, so a filtered call still pays for formatting.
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
        // With entries 35 to 45 retained and AfterSequence 40, only 41 to 45 pass. A reader passes
        // the last number it saw to get just what is new.
        if (Entry.Sequence <= Filter.AfterSequence || int(Entry.Level) < int(Filter.MinLevel))
            continue;
        if (!Filter.Category.empty() && Entry.Category != Filter.Category)
            continue;
        Out.push_back(Entry);
    }
    return Out;
}

std::vector<std::string> Log::Categories() const
{
    std::lock_guard Lock(Mutex);
    std::vector<std::string> Out;
    for (const LogEntry& Entry : Ring)
        if (std::find(Out.begin(), Out.end(), Entry.Category) == Out.end())
            Out.push_back(Entry.Category);
    return Out;
}

std::uint64_t Log::LatestSequence() const
{
    std::lock_guard Lock(Mutex);
    // Returns 0 after Clear as well, although the next entry continues the old numbering.
    return Ring.empty() ? 0 : Ring.back().Sequence;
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
    // Trims at once rather than at the next write.
    while (Ring.size() > RingCapacity)
        Ring.pop_front();
}

void Log::Clear()
{
    std::lock_guard Lock(Mutex);
    Ring.clear();
}

void Log::Restart()
{
    // The sequence counter, minimum level, open file and commands are left as they are.
    std::lock_guard Lock(Mutex);
    Ring.clear();
    StartSeconds = SteadySeconds();
    CurrentFrame.store(0, std::memory_order_relaxed);
}

bool Log::OpenFile(const std::string& NewPath, std::string* Error)
{
    // Opened before the old file is touched, so a failure leaves logging to the old file going.
    // The "e" flag closes the descriptor in programs started through exec.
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
    // A null File is what makes WriteAt skip the file, and a second CloseFile do nothing.
    File = nullptr;
    Path.clear();
}

std::string Log::FilePath() const
{
    std::lock_guard Lock(Mutex);
    return Path;
}

// The caller must hold Mutex and have checked that File is open.
void Log::WriteFileLineLocked(const LogEntry& Entry)
{
    // TimeMs is split in two: 1700000000123 gives 1700000000 seconds for the date and 123 for the
    // ".123" part.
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

std::string Log::FormatEntry(const LogEntry& Entry, bool bTimestamp, bool bFrame, bool bLevel, bool bCategory)
{
    std::string Out;
    if (bTimestamp) {
        char Stamp[48];
        // Padded to nine characters so the messages line up; from 100000 seconds on the column
        // grows wider.
        std::snprintf(Stamp, sizeof Stamp, "[%9.3f] ", Entry.TimestampSeconds);
        Out += Stamp;
    }
    if (bFrame)
        Out += "[F" + std::to_string(Entry.Frame) + "] ";
    if (bLevel)
        Out += std::string("[") + LevelName(Entry.Level) + "] ";
    if (bCategory)
        Out += "[" + Entry.Category + "] ";
    Out += Entry.Message;
    return Out;
}

bool Log::SaveSnapshot(const std::string& SavePath, std::string* Error) const
{
    // Works on a copy, so other threads can keep logging during the disk writes.
    const std::vector<LogEntry> All = Entries();
    std::error_code Code;
    const std::filesystem::path Parent = std::filesystem::path(SavePath).parent_path();
    // A bare file name has no parent folder to create. Code is not examined, since a missing
    // folder makes the fopen below fail.
    if (!Parent.empty())
        std::filesystem::create_directories(Parent, Code);
    std::FILE* Out = std::fopen(SavePath.c_str(), "we");
    if (!Out) {
        if (Error)
            *Error = "Could not save " + SavePath + ": " + std::strerror(errno);
        return false;
    }
    bool bOk = true;
    for (const LogEntry& Entry : All) {
        const std::string Line = FormatEntry(Entry, true, true, true, true) + "\n";
        if (std::fwrite(Line.data(), 1, Line.size(), Out) != Line.size()) {
            bOk = false;
            break;
        }
    }
    const int SavedErrno = errno;
    // fclose writes out what is still buffered, so a full disk may show up only here.
    if (std::fclose(Out) != 0)
        bOk = false;
    if (!bOk && Error)
        *Error = "Could not save " + SavePath + ": " + std::strerror(SavedErrno ? SavedErrno : EIO);
    return bOk;
}

void Log::RegisterCommand(const std::string& Name, const std::string& Description, CommandHandler Handler)
{
    if (Name.empty() || !Handler)
        return;
    std::lock_guard Lock(CommandMutex);
    // Replacing in place keeps names unique and the command's position in the list unchanged.
    for (Command& Existing : CommandList)
        if (Existing.Name == Name) {
            Existing.Description = Description;
            Existing.Handler = std::move(Handler);
            return;
        }
    CommandList.push_back({Name, Description, std::move(Handler)});
}

std::vector<std::pair<std::string, std::string>> Log::Commands() const
{
    std::lock_guard Lock(CommandMutex);
    std::vector<std::pair<std::string, std::string>> Out;
    for (const Command& Each : CommandList)
        Out.emplace_back(Each.Name, Each.Description);
    return Out;
}

bool Log::ExecuteCommand(const std::string& Text, std::string* Output)
{
    // The cast matters because isspace is undefined for negative values, which a plain char can
    // hold for non-ASCII bytes.
    const auto Space = [](char C) { return std::isspace(static_cast<unsigned char>(C)) != 0; };
    size_t Begin = 0;
    while (Begin < Text.size() && Space(Text[Begin]))
        ++Begin;
    size_t NameEnd = Begin;
    while (NameEnd < Text.size() && !Space(Text[NameEnd]))
        ++NameEnd;
    // For "  echo a b  " Begin is 2 and NameEnd 6, giving "echo"; ArgBegin becomes 7 and ArgEnd
    // 10, giving "a b". Spaces inside the arguments are kept.
    const std::string Name = Text.substr(Begin, NameEnd - Begin);
    size_t ArgBegin = NameEnd;
    while (ArgBegin < Text.size() && Space(Text[ArgBegin]))
        ++ArgBegin;
    size_t ArgEnd = Text.size();
    // Stopping at ArgBegin keeps the length from going below zero; a name alone gives empty
    // arguments.
    while (ArgEnd > ArgBegin && Space(Text[ArgEnd - 1]))
        --ArgEnd;
    // A blank line fails quietly, without the warning an unknown name gets.
    if (Name.empty())
        return false;
    CommandHandler Handler;
    {
        std::lock_guard Lock(CommandMutex);
        for (const Command& Each : CommandList)
            if (Each.Name == Name)
                Handler = Each.Handler;
    }
    if (!Handler) {
        const std::string Reply = "Unknown command: " + Name + " (try help)";
        Write(LogLevel::Warning, "Console", Reply);
        if (Output)
            *Output += Reply + "\n";
        return false;
    }
    // Copied out of the list so that a handler may register commands or run others.
    return Handler(Text.substr(ArgBegin, ArgEnd - ArgBegin), Output);
}
