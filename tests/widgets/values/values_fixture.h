#pragma once
// Shared by the value control tests: pointer frames handed to one widget alone (so a test
// can mark the frame consumed first), the pointer's NDC as Mouse rounds it, and a record of
// the signals seen, as text.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/tarvik.h"
#include "widget_fixture.h"

namespace values_test {

// A rectangle (left, top, right, bottom) in NDC, and its centre.
struct Box
{
    double L, T, R, B;
    double CX() const { return 0.5 * (L + R); }
    double CY() const { return 0.5 * (T + B); }
};

class ValueFixture : public widgets_test::WidgetFixture
{
protected:
    // One pointer frame at an NDC point for Widget's MouseProcessing only; with bConsumed a
    // widget above has taken the frame's pointer event already.
    void Step(GLChildWindow& Widget, double X, double Y, bool bDown, bool bConsumed = false)
    {
        const int PX = int(std::lround((X + 1.0) * 0.5 * Screen.Width - 0.5));
        const int PY = int(std::lround((1.0 - Y) * 0.5 * Screen.Height - 0.5));
        PointerFrame(PX, PY, bDown);
        if (bConsumed)
            App.MarkChildWindowProcessed();
        Widget.MouseProcessing();
    }
    // Where the last frame put the pointer.
    double MX() const { return Pointer.X3D; }
    double MY() const { return Pointer.Y3D; }
    bool Consumed() const { return App.IsChildWindowProcessed(); }

    // "name value" entries in arrival order, then forgotten.
    void Note(const std::string& Name, double V)
    {
        std::ostringstream S;
        S << Name << ' ' << V;
        Seen.push_back(S.str());
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> Out;
        Out.swap(Seen);
        return Out;
    }
    std::vector<std::string> Seen;

    // Pixel in NDC.
    static constexpr double PX = 2.0 / 1000.0;
    static constexpr double PY = 2.0 / 500.0;
};

} // namespace values_test
