// The window-state file is outside data read at every start: any bytes must parse or be
// refused without throwing or crashing, every accepted entry must hold finite numbers and
// apply to a window, and what is written back must read back the same.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shell/window_state_file.h"
#include "ui/glwindow.h"

namespace {

void Check(bool bOk)
{
    if (!bOk)
        std::abort();
}

bool Finite(const SavedWindow& Window)
{
    return std::isfinite(Window.X1) && std::isfinite(Window.Y1) && std::isfinite(Window.X2) &&
           std::isfinite(Window.Y2) && std::isfinite(Window.WindowedX1) && std::isfinite(Window.WindowedY1) &&
           std::isfinite(Window.WindowedX2) && std::isfinite(Window.WindowedY2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    std::vector<SavedWindow> Windows;
    std::vector<std::string> Skipped;
    std::string Error;
    if (!ParseWindowState(Text, Windows, &Skipped, &Error)) {
        Check(!Error.empty() && Windows.empty());
        return 0;
    }
    for (const SavedWindow& Saved : Windows) {
        Check(!Saved.Name.empty() && Finite(Saved));
        Check(Saved.MaximizeTarget == 0 || Saved.MaximizeTarget == 1);
        GLWindow Window(1);
        Window.Init();
        ApplyWindowState(Window, Saved);
        const SavedWindow Captured = CaptureWindowState(Window, Saved.Name);
        Check(Finite(Captured));
        Window.Destroy();
    }

    const std::string Written = WindowStateToJson(Windows).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::vector<SavedWindow> Again;
    std::vector<std::string> SkippedAgain;
    Check(ParseWindowState(Written, Again, &SkippedAgain, &Error));
    Check(SkippedAgain.empty() && Again.size() == Windows.size());
    for (size_t Index = 0; Index < Again.size(); ++Index) {
        Check(Again[Index].X1 == Windows[Index].X1 && Again[Index].Y2 == Windows[Index].Y2);
        Check(Again[Index].bMaximized == Windows[Index].bMaximized);
    }
    return 0;
}
