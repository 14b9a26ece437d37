#pragma once
// Log: the structured in-memory log of the desktop program. Entries carry a level, a
// category, a sequence number, the frame and the time; the newest ones stay in a bounded ring
// that the debug console reads through snapshots, and every entry also goes to the log file
// once one is open. It also runs the console's own small command set. Thread-safe.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class LogLevel : int
{
    Trace = 0,
    Debug = 1,
    Info = 2,
    Warning = 3,
    Error = 4,
    Critical = 5,
};

struct LogEntry
{
    // 1 for the first entry, one more for each entry kept; never reused.
    std::uint64_t Sequence = 0;
    LogLevel Level = LogLevel::Info;
    std::string Category;
    std::string Message;
    // Wall clock, milliseconds since the Unix epoch.
    std::uint64_t TimeMs = 0;
    // The desktop frame being prepared when the entry was written (Log::AdvanceFrame).
    std::uint64_t Frame = 0;
    // Monotonic seconds since the log was created.
    double TimestampSeconds = 0.0;
    // Where the entry was written from, when the writer said (WriteAt); else empty and 0.
    std::string File;
    std::string Function;
    int Line = 0;
    // The writing thread, as a decimal number.
    std::string ThreadID;
};

struct LogFilter
{
    LogLevel MinLevel = LogLevel::Trace;
    // Empty: every category.
    std::string Category;
    // Only entries with a larger sequence number (for incremental reads).
    std::uint64_t AfterSequence = 0;
};

class Log
{
public:
    using Entry = LogEntry;
    using Level = LogLevel;
    // A console command: the text after its name, and where to append a reply (may be
    // null). True when it did its work.
    using CommandHandler = std::function<bool(const std::string& Arguments, std::string* Output)>;

    static constexpr size_t kDefaultCapacity = 10000;

    // The process-wide log that Core::Info writes to.
    static Log& Get();

    explicit Log(size_t Capacity = kDefaultCapacity);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Adds an entry and returns its sequence number, or 0 when its level is below the
    // minimum. One trailing newline of Message is dropped.
    std::uint64_t Write(LogLevel Level, std::string_view Category, std::string_view Message);
    std::uint64_t Writef(LogLevel Level, std::string_view Category, const char* Format, ...)
        __attribute__((format(printf, 4, 5)));
    // Write with the source position of the caller.
    std::uint64_t WriteAt(LogLevel Level, std::string_view Category, std::string_view Message, const char* File,
                          const char* Function, int Line);
    std::uint64_t Debug(std::string_view Category, std::string_view Message)
    {
        return Write(LogLevel::Debug, Category, Message);
    }
    std::uint64_t Info(std::string_view Category, std::string_view Message)
    {
        return Write(LogLevel::Info, Category, Message);
    }

    // Called after every kept entry, on the writing thread and without the log's lock, so
    // that a frame loop asleep in its event wait wakes up for what shows the log. Null removes
    // it.
    using WrittenWakeFn = void (*)(void* User);
    void SetWrittenWake(WrittenWakeFn Wake, void* User);

    // The frame number later entries carry; the desktop loop advances it once per frame.
    void AdvanceFrame() { CurrentFrame.fetch_add(1, std::memory_order_relaxed); }
    std::uint64_t FrameNumber() const { return CurrentFrame.load(std::memory_order_relaxed); }

    void SetMinLevel(LogLevel Level);
    LogLevel GetMinLevel() const;

    // Oldest first.
    std::vector<LogEntry> Snapshot(const LogFilter& Filter = {}) const;
    // Every retained entry, oldest first.
    std::vector<LogEntry> Entries() const { return Snapshot(); }
    // The categories of the retained entries, each once, in first-seen order.
    std::vector<std::string> Categories() const;
    // The Sequence of the newest retained entry; 0 while none is retained.
    std::uint64_t LatestSequence() const;
    size_t Size() const;
    size_t Capacity() const;
    // Shrinking drops the oldest entries.
    void SetCapacity(size_t Capacity);
    // Empties the ring; sequence numbers go on.
    void Clear();
    // Clear, and entries' times and frame numbers count from now again, as a log just made:
    // for a process that starts one desktop after another (its tests), each meets the log as
    // its own start leaves it.
    void Restart();

    // Appends every later entry to the file at Path, one line each
    // ("2026-01-31 12:00:00.000 [Info] category: message"). Replaces a file already open.
    bool OpenFile(const std::string& Path, std::string* Error = nullptr);
    void CloseFile();
    std::string FilePath() const;
    std::string CurrentLogFilePath() const { return FilePath(); }

    // Every retained entry as FormatEntry with all parts, one per line, into a new file at
    // Path (parent folders created). False with a sentence in Error when it fails.
    bool SaveSnapshot(const std::string& Path, std::string* Error) const;

    // One line of plain text without a line feed:
    // "[   12.345] [F42] [Info] [category] message", each bracket only when asked for.
    static std::string FormatEntry(const LogEntry& Entry, bool bTimestamp, bool bFrame, bool bLevel,
                                   bool bCategory);
    static const char* LevelName(LogLevel Level);

    // ---- Console commands ----------------------------------------------------------------
    // Adds or replaces a command; names are matched exactly. Built in: "help" (lists every
    // command in the category "Console") and "clear" (empties the log).
    void RegisterCommand(const std::string& Name, const std::string& Description, CommandHandler Handler);
    // (name, description) in registration order, the built-in ones first.
    std::vector<std::pair<std::string, std::string>> Commands() const;
    // Runs "name arguments"; an unknown name is reported as a Warning in "Console". White
    // space around the name is ignored. The handler runs without the log's lock held.
    bool ExecuteCommand(const std::string& Command, std::string* Output);

private:
    void WriteFileLineLocked(const LogEntry& Entry);

    mutable std::mutex Mutex;
    std::deque<LogEntry> Ring;
    size_t RingCapacity = kDefaultCapacity;
    std::uint64_t NextSequence = 1;
    LogLevel MinLevel = LogLevel::Trace;
    std::FILE* File = nullptr;
    std::string Path;
    std::atomic<std::uint64_t> CurrentFrame{0};
    WrittenWakeFn WrittenWake = nullptr;
    void* WrittenWakeUser = nullptr;
    double StartSeconds;

    struct Command
    {
        std::string Name;
        std::string Description;
        CommandHandler Handler;
    };
    mutable std::mutex CommandMutex;
    std::vector<Command> CommandList;
};
