#pragma once
// Log: the structured in-memory log of the desktop program. Entries carry a level, a
// category and a sequence number; the newest ones stay in a bounded ring that the debug
// console reads through snapshots, and every entry also goes to the log file once one is
// open. Thread-safe.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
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

    void SetMinLevel(LogLevel Level);
    LogLevel GetMinLevel() const;

    // Oldest first.
    std::vector<LogEntry> Snapshot(const LogFilter& Filter = {}) const;
    std::uint64_t LatestSequence() const;
    size_t Size() const;
    size_t Capacity() const;
    // Shrinking drops the oldest entries.
    void SetCapacity(size_t Capacity);
    // Empties the ring; sequence numbers go on.
    void Clear();

    // Appends every later entry to the file at Path, one line each
    // ("2026-01-31 12:00:00.000 [Info] category: message"). Replaces a file already open.
    bool OpenFile(const std::string& Path, std::string* Error = nullptr);
    void CloseFile();
    std::string FilePath() const;

    static const char* LevelName(LogLevel Level);

private:
    void WriteFileLineLocked(const LogEntry& Entry);

    mutable std::mutex Mutex;
    std::deque<LogEntry> Ring;
    size_t RingCapacity = kDefaultCapacity;
    std::uint64_t NextSequence = 1;
    LogLevel MinLevel = LogLevel::Trace;
    std::FILE* File = nullptr;
    std::string Path;
};
