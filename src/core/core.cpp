#include "core/core.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <mutex>
#include <string>

#include <unistd.h>

#include "core/log.h"
#include "core/printf_text.h"

Core* p = nullptr;

namespace {

// One write(2) per line keeps lines of concurrent callers whole even when other code writes
// to standard error without this lock.
void WriteWhole(int Fd, const std::string& Text)
{
    size_t Done = 0;
    while (Done < Text.size()) {
        const ssize_t N = ::write(Fd, Text.data() + Done, Text.size() - Done);
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            return;
        Done += size_t(N);
    }
}

std::mutex& StderrMutex()
{
    static std::mutex Mutex;
    return Mutex;
}

} // namespace

void Core::Info(const char* Format, ...)
{
    if (!Format)
        return;
    va_list Args;
    va_start(Args, Format);
    std::string Line = VFormatText(Format, Args);
    va_end(Args);
    if (Line.empty() || Line.back() != '\n')
        Line.push_back('\n');
    {
        std::lock_guard Lock(StderrMutex());
        WriteWhole(STDERR_FILENO, Line);
    }
    Log::Get().Write(LogLevel::Info, "core", Line);
}

void Core::ClampRuntimeSettings()
{
    if (!std::isfinite(Rate))
        Rate = kDefaultRate;
    Rate = std::fmin(std::fmax(Rate, kMinRate), kMaxRate);
}

void Core::RequestTurnWithin(std::chrono::steady_clock::duration Delay)
{
    const auto Due = std::chrono::steady_clock::now() + std::max(Delay, std::chrono::steady_clock::duration::zero());
    if (!bTurnRequested || Due < RequestedTurn)
        RequestedTurn = Due;
    bTurnRequested = true;
}

long long Core::MsUntilRequestedTurn(std::chrono::steady_clock::time_point Now) const
{
    if (!bTurnRequested)
        return -1;
    if (RequestedTurn <= Now)
        return 0;
    // Rounded up: a wait that ends early would run a turn before the request is due.
    const auto Left = RequestedTurn - Now;
    return std::chrono::ceil<std::chrono::milliseconds>(Left).count();
}
