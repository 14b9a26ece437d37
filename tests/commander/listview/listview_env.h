#pragma once
// Shared set-up of the list view tests: the widget test core on a 1000 x 1000 screen (one
// pixel is 0.002 NDC both ways), a Mouse the test moves, the injected millisecond clock and
// modifier state, and a list over the upper half of the screen with every signal recorded.
#include <cstdint>
#include <string>
#include <vector>

#include "../../ui/widget_env.h"
#include "commander/divazaduvudlistview.h"
#include "core/mouse.h"
#include "platform/sdl_compat_keys.h"
#include "widgets/glscrollbarv.h"

namespace listview_test {

using Row = DIVazaduvudListView::RowData;

constexpr double kPx = 0.002; // one pixel in NDC on the 1000 x 1000 screen

inline std::uint64_t gTicks = 0;
inline std::uint64_t FakeTicks()
{
    return gTicks;
}

// Rows "/d/f0" ... named f0 ...; the first is the parent link when asked.
inline std::vector<Row> MakeRows(int Count, bool bParentLink = false)
{
    std::vector<Row> Rows;
    for (int i = 0; i < Count; ++i) {
        Row R;
        R.PathText = "/d/f" + std::to_string(i);
        R.NameText = "f" + std::to_string(i);
        R.bParentLink = bParentLink && i == 0;
        R.bDirectory = R.bParentLink;
        Rows.push_back(R);
    }
    return Rows;
}

class ListTest : public widget_test::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Screen.Width = 1000;
        Screen.Height = 1000;
        Root.pMouse = &Pointer;
        sdl_compat::SetTickSource(FakeTicks);
        sdl_compat::SDL_SetModState(sdl_compat::SDL_KMOD_NONE);
        gTicks = 100000;
        List.pParentGLWindow = &Host;
        ASSERT_TRUE(List.Init());
        Place(-1.0, 1.0, 1.0, 0.0);
        List.bShowHeader = true;
        List.SignalSelectionChanged.connect([this](int i) { Events.push_back("sel " + std::to_string(i)); });
        List.SignalItemActivated.connect([this](int i) { Events.push_back("open " + std::to_string(i)); });
        List.SignalItemNavigateUp.connect([this](int i) { Events.push_back("up " + std::to_string(i)); });
        List.SignalHeaderClicked.connect([this](int c) { Events.push_back("header " + std::to_string(c)); });
        List.SignalRowContextRequested.connect([this](int i, int c, double, double) {
            Events.push_back("context " + std::to_string(i) + " " + std::to_string(c));
        });
    }
    void TearDown() override
    {
        List.Destroy();
        sdl_compat::SetTickSource(nullptr);
        sdl_compat::SDL_SetModState(sdl_compat::SDL_KMOD_NONE);
        WidgetTest::TearDown();
    }
    // The widget rectangle, as a host's Render would store it.
    void Place(double X1, double Top, double X2, double Bottom) { List.Render(X1, Top, X2, Bottom, 0.0, 0.0); }
    // The list's rows 0..Count-1 marked as given ("x" marked, "." not).
    std::string Marks() const
    {
        std::string Out;
        for (const Row& R : List.Rows)
            Out += R.bMarked ? 'x' : '.';
        return Out;
    }
    std::vector<std::string> TakeEvents()
    {
        std::vector<std::string> Out;
        Out.swap(Events);
        return Out;
    }
    // One pointer frame: position and left button, then the list's per-frame processing.
    void Frame(double X, double Y, bool bLeft)
    {
        Pointer.BeginFrame();
        Pointer.X3D = X;
        Pointer.Y3D = Y;
        Pointer.pButton[0] = bLeft;
        App.BeginPointerFrame();
        List.MouseProcessing();
    }

    Mouse Pointer;
    DIVazaduvudListView List{5};
    std::vector<std::string> Events;
};

using EventList = std::vector<std::string>;

} // namespace listview_test
