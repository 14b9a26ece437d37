#pragma once
// Shared by the tree view tests: a view of the host window, a small three-level tree, the
// settable tick, held modifiers and recorded signals, and access to the private lookups.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl_compat_keys.h"
#include "widget_fixture.h"
#include "widgets/gltreeview.h"

struct GLTreeViewTestAccess
{
    using Node = GLTreeView::Node;
    static Node* Find(const GLTreeView& V, const std::vector<std::string>& Path) { return V.FindNodeByPath(Path); }
    static std::string Key(const Node* N) { return GLTreeView::NodeStateKey(N); }
    static Node* LastClick(const GLTreeView& V) { return V.pLastClickNode; }
    static std::uint64_t LastClickMs(const GLTreeView& V) { return V.LastClickMs; }
    static int RowCount(const GLTreeView& V) { return V.VisibleRowCount(); }
    static int RowOf(const GLTreeView& V, const Node* N) { return V.VisibleRowIndex(N); }
    // The rows the view keeps between frames, and a listing made afresh.
    static const std::vector<GLTreeView::VisibleRow>& KeptRows(const GLTreeView& V) { return V.ListedRows(); }
    static std::vector<GLTreeView::VisibleRow> FreshRows(const GLTreeView& V)
    {
        std::vector<GLTreeView::VisibleRow> Rows;
        V.BuildVisibleRows(Rows);
        return Rows;
    }
    static std::vector<std::string> Labels(const GLTreeView& V)
    {
        std::vector<GLTreeView::VisibleRow> Rows;
        V.BuildVisibleRows(Rows);
        std::vector<std::string> Out;
        for (const auto& R : Rows)
            Out.push_back(std::string(size_t(R.Depth), '.') + R.pNode->Text);
        return Out;
    }
};

namespace tree_test {

using Node = GLTreeView::Node;
using A = GLTreeViewTestAccess;
using Strings = std::vector<std::string>;
namespace keys = sdl_compat;

constexpr double PX = 2.0 / 1000.0;
constexpr double PY = 2.0 / 500.0;

inline std::uint64_t gTicks = 1000;
inline std::uint64_t Ticks()
{
    return gTicks;
}

class TreeFixture : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        gTicks = 1000;
        sdl_compat::SetTickSource(Ticks);
    }
    void TearDown() override
    {
        sdl_compat::SetTickSource(nullptr);
        WidgetFixture::TearDown();
    }
    // A focused view whose signals are recorded in Seen.
    GLTreeView* MakeView()
    {
        GLTreeView* V = Add<GLTreeView>(1, 0.1, 0.1, 0.9, 0.9);
        V->bResizable = V->bDraggable = false;
        V->bHasFocus = true;
        V->SignalSelectionChanged.connect([this](Node* N) { Seen.push_back("select:" + N->Text); });
        V->SignalItemActivated.connect([this](Node* N) { Seen.push_back("activate:" + N->Text); });
        V->SignalNodeExpandedChanged.connect(
            [this](Node* N, bool b) { Seen.push_back((b ? "expand:" : "collapse:") + N->Text); });
        return V;
    }
    // a (b (c, d), e), f (g), h: three levels, every node expanded.
    void Build(GLTreeView& V)
    {
        a = V.AddRoot("a", "", "");
        b = V.AddChild(a, "b", "", "");
        c = V.AddChild(b, "c", "", "");
        d = V.AddChild(b, "d", "", "");
        e = V.AddChild(a, "e", "", "");
        f = V.AddRoot("f", "", "");
        g = V.AddChild(f, "g", "", "");
        h = V.AddRoot("h", "", "");
    }
    // Rows of 20 pixels: a rectangle Rows x 20 pixels high, 400 wide, from the top left.
    void Place(GLTreeView& V, int Rows)
    {
        V.RowHeightPx = 20.0;
        DrawAt(V, -0.8, 0.8, -0.8 + 400 * PX, 0.8 - Rows * 20 * PY);
    }
    // One pointer frame at an NDC point, handled by the view alone.
    void Step(GLTreeView& V, double X, double Y, bool bDown)
    {
        PointerFrame(int(std::lround((X + 1.0) * 0.5 * Screen.Width - 0.5)),
                     int(std::lround((1.0 - Y) * 0.5 * Screen.Height - 0.5)), bDown);
        V.MouseProcessing();
    }
    Strings Take()
    {
        Strings Out;
        Out.swap(Seen);
        return Out;
    }
    static bool Key(GLTreeView& V, keys::SDL_Keycode K, bool Shift = false, bool Control = false)
    {
        return V.HandleGlobalKey(int(K), Shift, Control, false);
    }
    // Centre of a shown row's label area and of its expander box.
    static double RowY(const GLTreeView& V, int Row)
    {
        const double Rh = (V.LY1 - V.LY2) / V.VisibleRowCapacity();
        return V.LY1 - (Row - V.ScrollIndex + 0.5) * Rh;
    }
    static double LabelX(const GLTreeView& V) { return V.LX2 - 20 * PX; }
    static double ExpanderX(const GLTreeView& V, int Depth)
    {
        return V.LX1 + (V.RowPaddingPx + Depth * V.IndentPx + 0.5 * V.ExpanderWidthPx) * PX;
    }

public:
    // Public so that case tables can name them as member pointers.
    Strings Seen;
    Node *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr, *f = nullptr, *g = nullptr,
         *h = nullptr;
};

} // namespace tree_test
