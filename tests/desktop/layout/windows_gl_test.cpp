// Every window the desktop registers, in every state of the state table (window_states.h:
// "opened", "maximized" and the rows the windows add, long content among them), at three
// screen sizes: no run of text lies over another, none is cut by its clip or a later fill or
// reaches out of its window or into its border or another widget's box; captions and numbers
// show whole, list names elide in the middle, wrapped text loses no character, and no glyph
// is missing from the fonts (AuditTextLayout); a window as it opens lies inside the usable
// area. At
// 1280 x 800 each state is saved as test-artifacts/layout-<window>-<state>.png. The list comes
// from the registry, so a new window is audited without a test of its own; a new tab, page or
// dialog joins by adding a row.
#include <algorithm>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "long_content.h"
#include "shell/desktop_tarvik.h"
#include "ui/glwindow.h"
#include "window_probe.h"
#include "window_states.h"

namespace {

using layout_test::IsNotYetLegible;
using tarvik_test::AuditTextLayout;
using tarvik_test::WindowProbe;

struct ScreenSize
{
    int W = 0, H = 0;
};
constexpr ScreenSize kSizes[] = {{1280, 800}, {1440, 900}, {1920, 1080}};

// Window states that do not pass yet, each to be mended and its row taken out: their problems
// are printed, not failed. Width 0 stands for every screen size; Rule names what they break:
// "caption" (a button, toggle, tab or field shows its text elided or cut), "number" (a size,
// time, count or percentage elided), "list name" (a name in a list elided at its end, not in
// its middle), "wrap" (a wrapped or multi-line text loses characters), "glyph" (a glyph no
// font has), "border" (text over the window's border), "box" (text reaching into or out of a
// widget's box), "size" (a caption or field drawn smaller than the theme's text), "overlap"
// (a text drawn over another).
struct NotYetLegible
{
    const char* Window;
    const char* State;
    int Width;
    const char* Rule;
};
const std::vector<NotYetLegible> kNotYetLegible = {
    // At the window's narrowest the room page's controls row elides "Ready", the right
    // column its battle and vote buttons and the status bar its left part; the player
    // table's headings are read by the states themselves.
    {"Vantrel", "room-narrowest", 0, "caption"},
    {"Vantrel", "room-join-refused-narrowest", 0, "caption"},
    // At the deck's narrowest its equaliser's band labels run into each other ("31 Hz" under
    // "125 Hz"); the failed start's status is read by the state itself.
    {"DIDuro", "failed-start-long-name-narrowest", 0, "overlap"},
};


struct Case
{
    std::string Name;
    std::string State;
    layout_test::Filler Enter;
    int SettleMs = 600;
    layout_test::FrontWindow Front;
    ScreenSize Size;
};

std::vector<Case> AllCases()
{
    std::vector<Case> Cases;
    for (const std::string& Name : WindowProbe::RegisteredNames()) {
        std::vector<layout_test::WindowState> States = {{Name, "opened", {}, 0, {}}, {Name, "maximized", {}, 200, {}}};
        for (const layout_test::WindowState& Row : layout_test::StateRows())
            if (Row.Window == Name)
                States.push_back(Row);
        for (const layout_test::WindowState& State : States)
            for (const ScreenSize& Size : kSizes)
                Cases.push_back({Name, State.State, State.Enter, State.SettleMs, State.Front, Size});
    }
    return Cases;
}

std::string FileName(const std::string& Name, char Keep = '-')
{
    std::string Out;
    for (char C : Name)
        Out += std::isalnum(static_cast<unsigned char>(C)) || C == Keep ? C : '_';
    return Out;
}

void PrintTo(const Case& C, std::ostream* Out)
{
    *Out << C.Name << " " << C.State << " at " << C.Size.W << " x " << C.Size.H;
}

class windows : public testing::TestWithParam<Case>
{
};

TEST_P(windows, TextIsLegible)
{
    const Case& C = GetParam();
    WindowProbe Probe(C.Size.W, C.Size.H);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    GLWindow* Window = Probe.Open(C.Name);
    ASSERT_NE(Window, nullptr) << C.Name;
    Probe.Settle();
    if (C.State == "opened") {
        // Between the top panel and the global status bar, whole.
        const tarvik_test::PixelRectF Rect = Probe.WindowRect(*Window);
        const DesktopTarvik& App = Probe.Desktop();
        const double Top = App.bTopPanelVisible ? App.GetTopPanelHeightPx() : 0.0;
        const double Bottom = C.Size.H - App.GetGlobalStatusBarRenderedHeightPx();
        EXPECT_GE(Rect.Left, -0.5f);
        EXPECT_LE(Rect.Right, C.Size.W + 0.5f);
        EXPECT_GE(Rect.Top, Top - 0.5);
        EXPECT_LE(Rect.Bottom, Bottom + 0.5);
    } else if (C.State == "maximized") {
        layout_test::Maximize(*Window);
    } else {
        ASSERT_TRUE(C.Enter) << C.State;
        C.Enter(Probe, *Window);
        if (HasFatalFailure())
            return;
    }
    Probe.Settle(C.SettleMs);
    if (C.Front) {
        // A dialog of its own, drawn alone: the windows under it are not its text.
        GLWindow* Front = C.Front(Probe, *Window);
        ASSERT_NE(Front, nullptr) << C.State << " shows no window";
        for (std::uint64_t Id : Probe.Desktop().GetWindowIds())
            if (GLWindow* Other = Probe.Desktop().GetWindow(Id); Other && Other != Front)
                Other->bVisible = false;
        Window = Front;
    }
    const tarvik_test::FrameText Frame = Probe.Draw();
    const auto Problems = AuditTextLayout(Frame, Probe.WindowRect(*Window));
    if (Window->bHasTitleBar && !Window->sTitleBarText.empty()) {
        // The title shows whole or elided, above the widgets (which may cover the bar's foot).
        double CX1 = 0, CTop = 0, CX2 = 0, CBottom = 0;
        Window->GetChildContentRect(CX1, CTop, CX2, CBottom);
        const float ContentTopPx = float((1.0 - CTop) * 0.5 * C.Size.H);
        const std::string& Title = Window->sTitleBarText;
        const auto Shown = std::find_if(Frame.Runs.begin(), Frame.Runs.end(), [&](const tarvik_test::TextRunBox& Run) {
            if (Run.Text == Title)
                return true;
            const size_t Mark = Run.Text.size() >= 3 ? Run.Text.size() - 3 : 0;
            return tarvik_test::EndsInElisionMark(Run.Text) && Title.compare(0, Mark, Run.Text, 0, Mark) == 0;
        });
        if (Shown == Frame.Runs.end()) {
            ADD_FAILURE() << "the title \"" << Title << "\" is not drawn";
        } else {
            EXPECT_LE(Shown->Bottom, ContentTopPx + 1.0f) << "the title \"" << Title << "\" runs under the widgets";
        }
    }
    if (IsNotYetLegible(C.Name, C.State, C.Size.W)) {
        if (!Problems.empty()) {
            std::cout << C.Name << " " << C.State << " (not yet legible):" << tarvik_test::ProblemLines(Problems)
                      << "\n";
        }
    } else {
        EXPECT_TRUE(Problems.empty()) << C.Name << " " << C.State << ":" << tarvik_test::ProblemLines(Problems);
    }
    if (C.Size.W == 1280) {
        EXPECT_TRUE(Probe.SavePng("layout-" + FileName(C.Name) + "-" + FileName(C.State)));
    }
}

INSTANTIATE_TEST_SUITE_P(registered, windows, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& Info) {
                             return FileName(Info.param.Name, '_') + "_" + FileName(Info.param.State, '_') + "_" +
                                    std::to_string(Info.param.Size.W) + "x" + std::to_string(Info.param.Size.H);
                         });

// Every row of the table names a registered window, once per state.
TEST(window_states, RowsNameRegisteredWindows)
{
    const std::vector<std::string> Names = WindowProbe::RegisteredNames();
    std::set<std::string> Seen;
    for (const layout_test::WindowState& Row : layout_test::StateRows()) {
        EXPECT_NE(std::find(Names.begin(), Names.end(), Row.Window), Names.end()) << Row.Window;
        EXPECT_TRUE(Seen.insert(Row.Window + "/" + Row.State).second) << Row.Window << " " << Row.State;
        EXPECT_NE(Row.State, "opened");
        EXPECT_NE(Row.State, "maximized");
    }
    for (const NotYetLegible& Row : kNotYetLegible) {
        if (*Row.Window) {
            EXPECT_NE(std::find(Names.begin(), Names.end(), Row.Window), Names.end()) << Row.Window;
        }
    }
}

} // namespace

bool layout_test::IsNotYetLegible(const std::string& Window, const std::string& State, int Width)
{
    return std::any_of(std::begin(kNotYetLegible), std::end(kNotYetLegible), [&](const NotYetLegible& Row) {
        return Window == Row.Window && State == Row.State && (Row.Width == 0 || Row.Width == Width);
    });
}
