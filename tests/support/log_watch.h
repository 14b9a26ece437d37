#pragma once
// The log lines (Log::Get(), as Core::Info writes them) written since construction or Reset.
#include <cstdint>
#include <string>
#include <vector>

#include "core/log.h"

namespace tarvik_test {

class LogWatch
{
public:
    LogWatch() : After(Log::Get().LatestSequence()) {}
    void Reset() { After = Log::Get().LatestSequence(); }
    std::vector<std::string> Lines() const
    {
        LogFilter Filter;
        Filter.AfterSequence = After;
        std::vector<std::string> Result;
        for (const LogEntry& Entry : Log::Get().Snapshot(Filter))
            Result.push_back(Entry.Message);
        return Result;
    }

private:
    std::uint64_t After = 0;
};

} // namespace tarvik_test
