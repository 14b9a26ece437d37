#include "ui/glwindow.h"

#include <chrono>
#include <cmath>

#include <nlohmann/json.hpp>

GLWindow::~GLWindow() = default;

bool GLWindow::Init()
{
    IDString = std::to_string(WindowID) + ":";
    return true;
}

void GLWindow::Destroy()
{
    for (auto& [Key, Child] : GLChildWindowMap) {
        if (Child)
            Child->Destroy();
    }
    GLChildWindowMap.clear();
}

std::uint64_t GLWindow::NowMs()
{
    using namespace std::chrono;
    return std::uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void GLWindow::TouchBorderAutoHide()
{
    if (!bBorderAutoHideEnabled)
        return;
    bShowBorder = true;
    // A negative or non-finite delay shows the border only until now.
    const double DelayMs = std::round(BorderAutoHideDelaySec * 1000.0);
    const std::uint64_t Extra = std::isfinite(DelayMs) && DelayMs > 0.0 ? std::uint64_t(std::fmin(DelayMs, 1e15)) : 0;
    BorderAutoHideUntilMs = NowMs() + Extra;
}
