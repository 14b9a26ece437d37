#pragma once
// Shared by the data view tests: the widget fixture with pointer frames handed straight to
// one widget, signal recording, and the shapes a widget drew.
#include <cmath>
#include <string>
#include <vector>

#include "widget_fixture.h"

namespace dataview_test {

using tarvik_test::RendCall;

class DataviewTest : public widgets_test::WidgetFixture
{
protected:
    // One pointer frame at an NDC point, then only the widget's own processing.
    void Move(GLChildWindow& W, double X, double Y, bool bDown)
    {
        const int PX = int(std::lround((X + 1.0) * 0.5 * Screen.Width - 0.5));
        const int PY = int(std::lround((1.0 - Y) * 0.5 * Screen.Height - 0.5));
        PointerFrame(PX, PY, bDown);
        W.MouseProcessing();
    }
    // Drawing calls but the group brackets and the text, in order.
    std::vector<RendCall> Shapes() const
    {
        std::vector<RendCall> Out;
        for (const RendCall& Call : Rend.Calls())
            if (Call.Name.rfind("draw", 0) == 0 && Call.Name != "drawTexturedQuads")
                Out.push_back(Call);
        return Out;
    }
    // Every drawing call sits alone in a group of its own: beginFrame, one call, endFrame.
    ::testing::AssertionResult OneGroupPerShape() const
    {
        const auto& Calls = Rend.Calls();
        int Open = -1;
        int InGroup = 0;
        for (size_t i = 0; i < Calls.size(); ++i) {
            const std::string& N = Calls[i].Name;
            if (N == "beginFrame" && Calls[i].Result) {
                Open = int(i), InGroup = 0;
            } else if (N == "endFrame") {
                if (InGroup != 1)
                    return ::testing::AssertionFailure() << "group at call " << Open << " holds " << InGroup;
                Open = -1;
            } else if (N.rfind("draw", 0) == 0) {
                if (Open < 0)
                    return ::testing::AssertionFailure() << N << " outside a group at call " << i;
                ++InGroup;
            }
        }
        return ::testing::AssertionSuccess();
    }
    static bool Eq(double A, double B, double Tol = 1e-5) { return std::fabs(A - B) <= Tol; }
};

} // namespace dataview_test
