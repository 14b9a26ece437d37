#pragma once
// Pointer and wheel frames in NDC for the list widget tests, on top of the widget fixture.
#include <cmath>
#include <string>
#include <vector>

#include "widget_fixture.h"

namespace lists_test {

class ListFixture : public widgets_test::WidgetFixture
{
protected:
    // Pixel of an NDC point, as the fixture's Frame rounds it.
    int PixelX(double X) const { return int(std::lround((X + 1.0) * 0.5 * Screen.Width - 0.5)); }
    int PixelY(double Y) const { return int(std::lround((1.0 - Y) * 0.5 * Screen.Height - 0.5)); }

    // An idle frame, then one with a wheel step (up or down) at an NDC point: a step counts
    // when the wheel button was up the frame before.
    void Wheel(double X, double Y, bool bUp)
    {
        Frame(X, Y, false);
        PointerFrame(PixelX(X), PixelY(Y), false);
        Pointer.AddWheel(bUp ? 1 : -1);
        Host->MouseProcessing();
    }
    // Idle frame, press, release at an NDC point.
    void ClickAt(double X, double Y)
    {
        Frame(X, Y, false);
        Frame(X, Y, true);
        Frame(X, Y, false);
    }
    // The press frame only (after an idle one), leaving the button down.
    void PressAt(double X, double Y)
    {
        Frame(X, Y, false);
        Frame(X, Y, true);
    }
    // Destroys and drops the host window's child under Key, if any.
    void Remove(int Key)
    {
        if (GLChildWindow* Child = Host->GetChild(Key)) {
            Child->Destroy();
            Host->GLChildWindowMap.erase(Key);
        }
    }
    bool PointerMarked() const { return App.IsChildWindowProcessed(); }

    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> Out;
        Out.swap(Log);
        return Out;
    }
    std::vector<std::string> Log;
};

} // namespace lists_test
