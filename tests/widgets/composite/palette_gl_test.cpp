// GLCommandPalette: the six children and what the open state shows, the filter (enabled
// commands only, ASCII-folded substring over "Label Keywords Category", bytes outside ASCII
// compared as they are, no ranking), display and hint texts, activation, the keys while
// open, opening and SetCommands resets, clicks in a real host window (a left click outside
// closes, a right click does not) and a palette that saves nothing.
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/mouse.h"
#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "widget_fixture.h"
#include "widgets/glbutton.h"
#include "widgets/glcommandpalette.h"
#include "widgets/gllabel.h"
#include "widgets/gllistbox.h"
#include "widgets/glscrollbarv.h"
#include "widgets/glsearchbox.h"
#include "widgets/glstringlistmodel.h"
#include "widgets/gltextinput.h"

namespace {

using json = nlohmann::json;
using Cmd = GLCommandPalette::Command;
using Rows = std::vector<int>;
using Texts = std::vector<std::string>;

const char* const kDefaultHint = "Type to filter commands. Enter activates the selected result. Esc closes.";

const std::vector<Cmd> Sample = {
    {1, "Save", "write disk", "File", true},
    {2, "Save As", "", "File", true},
    {3, "Open Recent", "history", "File", false},
    {4, "Zoom In", "magnify", "View", true},
    {5, "Caf\xc3\xa9 Settings", "pr\xc3\xa9" "f\xc3\xa9rences", "", true},
};

class palette : public widgets_test::WidgetFixture
{
protected:
    GLCommandPalette* Make(const std::vector<Cmd>& Commands = Sample)
    {
        auto* P = Add<GLCommandPalette>(1, 0.25, 0.1, 0.75, 0.8);
        P->SetCommands(Commands);
        P->SignalCommandTriggered.connect(
            [this](int ID, std::string Label) { Heard.push_back("triggered:" + std::to_string(ID) + ":" + Label); });
        P->SignalPaletteOpened.connect([this] { Heard.push_back("opened"); });
        P->SignalPaletteClosed.connect([this] { Heard.push_back("closed"); });
        P->pSearchBox->SignalSearchChanged.connect([this](std::string T) { Heard.push_back("search:" + T); });
        Draw();
        return P;
    }
    static bool Key(GLCommandPalette& P, sdl_compat::SDL_Keycode K)
    {
        return P.DispatchGlobalKey(int(K), false, false, false);
    }
    static void Query(GLCommandPalette& P, const std::string& Q) { P.pSearchBox->SetText(Q, true); }
    // One frame with only button Index held or released, then the host's pointer pass.
    void ButtonFrame(double X, double Y, int Index, bool bDown)
    {
        const int PX = int(std::lround((X + 1.0) * 0.5 * Screen.Width - 0.5));
        const int PY = int(std::lround((1.0 - Y) * 0.5 * Screen.Height - 0.5));
        Pointer.BeginFrame();
        Pointer.SetPosition(PX, PY, Screen.Width, Screen.Height);
        Pointer.SetButton(Index, bDown);
        App.BeginPointerFrame();
        Host->MouseProcessing();
    }
    void ClickWith(int Index, double X, double Y)
    {
        ButtonFrame(X, Y, Index, false);
        ButtonFrame(X, Y, Index, true);
        ButtonFrame(X, Y, Index, false);
    }
    Texts Take()
    {
        Texts Out;
        Out.swap(Heard);
        return Out;
    }
    Texts Heard;
};

TEST_F(palette, ChildrenAndOpenState)
{
    GLCommandPalette* P = Make();
    const GLChildWindow* Kids[] = {P->pTriggerButton, P->pSearchBox, P->pListBox,
                                   P->pScrollBar,     P->pHintLabel, P->pEmptyLabel};
    for (int Key = 0; Key < 6; ++Key) {
        ASSERT_NE(Kids[Key], nullptr);
        EXPECT_EQ(P->GetChild(Key), Kids[Key]);
        EXPECT_EQ(Kids[Key]->ChildWindowID, 35000u + Key);
    }
    EXPECT_EQ(P->pListBox->GetModel(), P->pFilteredModel);
    EXPECT_EQ(P->pListBox->pScrollV, P->pScrollBar);
    EXPECT_EQ(P->pListBox->VisibleRows, 7);
    EXPECT_EQ(P->pTriggerButton->sText, "Open Command Palette");
    EXPECT_EQ(P->pSearchBox->Placeholder, "Search commands...");
    EXPECT_EQ(P->pEmptyLabel->sText, "No matching commands");
    EXPECT_EQ(P->pSearchBox->SX1, double(0.04f));
    EXPECT_EQ(P->pScrollBar->SX2, double(0.97f));
    EXPECT_EQ(P->BorderWidth, 4.0);
    EXPECT_NEAR(P->pBackgroundColor->Alpha, 0.97f, 1e-6);
    EXPECT_TRUE(Take().empty());
    // Visible (and active) per state: trigger, search, list, scroll bar, hint, notice.
    struct Case
    {
        bool bOpen;
        const char* Query;
        bool Visible[6];
        bool Active[6];
    };
    const Case Cases[] = {
        {false, "", {true, false, false, false, false, false}, {true, false, false, false, false, false}},
        {true, "", {false, true, true, true, true, false}, {false, true, true, true, false, false}},
        {true, "nothing at all", {false, true, true, true, true, true}, {false, true, true, true, false, false}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.bOpen ? "open " : "closed ") + C.Query);
        C.bOpen ? P->Open() : P->Close();
        Query(*P, C.Query);
        Draw();
        for (int Key = 0; Key < 6; ++Key) {
            EXPECT_EQ(Kids[Key]->bVisible, C.Visible[Key]) << Key;
            EXPECT_EQ(Kids[Key]->bActive, C.Active[Key]) << Key;
        }
    }
}

TEST_F(palette, FilterTable)
{
    GLCommandPalette* P = Make();
    P->Open();
    struct Case
    {
        const char* Query;
        Rows Want;
    };
    const Case Cases[] = {
        {"", {0, 1, 3, 4}},                 // every enabled command, in the owner's order
        {"SAVE", {0, 1}},                   // the query folded too; no ranking
        {"sAvE wRiTe", {0}},                // across the space joining label and keywords
        {"as  file", {1}},                  // empty keywords leave two spaces
        {"view", {3}},                      // found only in the category
        {"history", {}},                    // a disabled command, whatever the query
        {"open", {}},
        {"caf\xc3\xa9", {4}},               // ASCII folded, the rest compared as it is
        {"CAF\xc3\xa9", {4}},
        {"caf\xc3\x89", {}},                // no fold outside ASCII
        {"\xc3\xa9" "f\xc3\xa9", {4}},
        {"1", {}},                          // the id plays no part
        {"zzz", {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Query);
        Query(*P, C.Query);
        EXPECT_EQ(P->FilteredIndices, C.Want);
        EXPECT_EQ(P->pFilteredModel->Count(), static_cast<int>(C.Want.size()));
        EXPECT_EQ(P->pListBox->SelectedIndex, C.Want.empty() ? -1 : 0);
        EXPECT_EQ(P->pEmptyLabel->bVisible, C.Want.empty());
    }
}

TEST_F(palette, DisplayAndHintTexts)
{
    GLCommandPalette* P = Make();
    P->Open();
    EXPECT_EQ(P->pFilteredModel->GetItems(),
              (Texts{"Save [File]", "Save As [File]", "Zoom In [View]", "Caf\xc3\xa9 Settings"}));
    struct Case
    {
        int Row;
        const char* Hint;
    };
    const Case Cases[] = {
        {0, "Save  |  File  |  write disk"},
        {1, "Save As  |  File"},
        {3, "Caf\xc3\xa9 Settings  |  pr\xc3\xa9" "f\xc3\xa9rences"},
    };
    for (const Case& C : Cases) {
        P->pListBox->SetSelectedIndex(C.Row, true);
        EXPECT_EQ(P->pHintLabel->sText, C.Hint);
    }
    Query(*P, "zzz");
    EXPECT_EQ(P->pHintLabel->sText, kDefaultHint);
    Draw();
    EXPECT_FALSE(TextCalls(*P->pEmptyLabel->pTextColor).empty());
}

TEST_F(palette, ActivationReportsIdAndLabelThenCloses)
{
    struct Case
    {
        sdl_compat::SDL_Keycode Key;
        const char* Query;
        int Row;
        Texts Want;
    };
    const Case Cases[] = {
        {sdl_compat::SDLK_RETURN, "", 1, {"triggered:2:Save As", "closed"}},
        {sdl_compat::SDLK_KP_ENTER, "zoom", 0, {"triggered:4:Zoom In", "closed"}},
        {sdl_compat::SDLK_RETURN, "zzz", -1, {}}, // nothing selected: stays open
    };
    GLCommandPalette* P = Make();
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Query);
        P->Open();
        Query(*P, C.Query);
        if (C.Row >= 0)
            P->pListBox->SetSelectedIndex(C.Row, false);
        Take();
        EXPECT_TRUE(Key(*P, C.Key));
        EXPECT_EQ(Take(), C.Want);
        EXPECT_EQ(P->IsOpen(), C.Want.empty());
    }
    // A double click on a row activates it too.
    P->Close();
    P->Open();
    Draw();
    Take();
    GLListBox* L = P->pListBox;
    L->DoubleClickMs = 600000; // the two clicks count as one double click however slow the machine
    const double RowY = L->LY1 - (L->LY1 - L->LY2) / 7.0 * 2.5;
    const double RowX = 0.5 * (L->LX1 + L->LX2);
    for (int i = 0; i < 2; ++i) {
        Frame(RowX, RowY, false);
        Frame(RowX, RowY, true);
        Frame(RowX, RowY, false);
    }
    EXPECT_EQ(Take(), (Texts{"triggered:4:Zoom In", "closed"}));
}

TEST_F(palette, UpDownTable)
{
    struct Case
    {
        int From;
        sdl_compat::SDL_Keycode Key;
        int To;
    };
    const Case Cases[] = {
        {3, sdl_compat::SDLK_DOWN, 3}, {0, sdl_compat::SDLK_UP, 0},   {-1, sdl_compat::SDLK_DOWN, 0},
        {-1, sdl_compat::SDLK_UP, 0},  {1, sdl_compat::SDLK_DOWN, 2}, {2, sdl_compat::SDLK_UP, 1},
    };
    GLCommandPalette* P = Make();
    P->Open();
    int Signalled = 0;
    P->pListBox->SignalSelectionChanged.connect([&](int) { ++Signalled; });
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.From);
        P->pListBox->SelectedIndex = C.From;
        P->pHintLabel->sText.clear();
        EXPECT_TRUE(Key(*P, C.Key));
        EXPECT_EQ(P->pListBox->SelectedIndex, C.To);
        EXPECT_FALSE(P->pHintLabel->sText.empty());
    }
    EXPECT_EQ(Signalled, 0);
    // No results: consumed, nothing moves.
    Query(*P, "zzz");
    EXPECT_TRUE(Key(*P, sdl_compat::SDLK_DOWN));
    EXPECT_TRUE(Key(*P, sdl_compat::SDLK_UP));
    EXPECT_EQ(P->pListBox->SelectedIndex, -1);
    // Other keys go on to the search field.
    P->pSearchBox->GetInput()->bHasFocus = true;
    EXPECT_TRUE(Key(*P, sdl_compat::SDLK_END));
    EXPECT_TRUE(Key(*P, sdl_compat::SDLK_BACKSPACE));
    EXPECT_EQ(P->pSearchBox->GetText(), "zz");
    EXPECT_FALSE(P->HandleGlobalKey(int(sdl_compat::SDLK_PAGEDOWN), false, false, false));
    // Escape closes; the query stays until the next Open.
    Take();
    EXPECT_TRUE(Key(*P, sdl_compat::SDLK_ESCAPE));
    EXPECT_EQ(Take(), (Texts{"closed"}));
    EXPECT_EQ(P->pSearchBox->GetText(), "zz");
    EXPECT_FALSE(P->pSearchBox->GetInput()->bHasFocus);
    // Closed: every key goes on.
    for (auto K : {sdl_compat::SDLK_RETURN, sdl_compat::SDLK_ESCAPE, sdl_compat::SDLK_DOWN, sdl_compat::SDLK_UP})
        EXPECT_FALSE(P->HandleGlobalKey(int(K), false, false, false));
}

TEST_F(palette, OpeningResetsTheQuerySilently)
{
    GLCommandPalette* P = Make();
    P->Open();
    Query(*P, "zoom");
    P->Close();
    Take();
    P->Open();
    EXPECT_EQ(Take(), (Texts{"opened"})); // no search change for the reset
    EXPECT_EQ(P->pSearchBox->GetText(), "");
    EXPECT_TRUE(P->pSearchBox->GetInput()->bHasFocus);
    EXPECT_EQ(P->FilteredIndices, (Rows{0, 1, 3, 4}));
    EXPECT_EQ(P->pListBox->SelectedIndex, 0);
    P->Open(); // already open
    EXPECT_TRUE(Take().empty());
    // Nothing enabled: no selection.
    P->Close();
    P->SetCommands({{9, "Off", "", "", false}});
    Take();
    P->Open();
    EXPECT_TRUE(P->FilteredIndices.empty());
    EXPECT_EQ(P->pListBox->SelectedIndex, -1);
    EXPECT_EQ(P->pHintLabel->sText, kDefaultHint);
}

TEST_F(palette, SetCommandsWhileOpenRefiltersAndResets)
{
    std::vector<Cmd> Many;
    for (int i = 0; i < 20; ++i)
        Many.push_back({i, "Item " + std::to_string(i), "", "Group", true});
    GLCommandPalette* P = Make(Many);
    P->Open();
    Query(*P, "item 1");
    EXPECT_EQ(P->FilteredIndices.size(), 11u); // 1, 10..19
    P->pListBox->SetSelectedIndex(9, false);
    EXPECT_GT(P->pListBox->ScrollIndex, 0);
    Many.push_back({50, "Item 100", "", "", true});
    P->SetCommands(Many);
    EXPECT_EQ(P->FilteredIndices.size(), 12u);
    EXPECT_EQ(P->pListBox->SelectedIndex, 0);
    EXPECT_EQ(P->pListBox->ScrollIndex, 0);
    P->SetCommands({{1, "Else", "", "", true}});
    EXPECT_TRUE(P->FilteredIndices.empty());
    EXPECT_EQ(P->pListBox->SelectedIndex, -1);
    EXPECT_TRUE(P->pEmptyLabel->bVisible);
}

TEST_F(palette, ClicksInTheHostWindow)
{
    GLCommandPalette* P = Make();
    Click(*P->pTriggerButton);
    ASSERT_TRUE(P->IsOpen());
    EXPECT_EQ(Take(), (Texts{"opened"}));
    Draw();
    // The host window's content area belongs to the palette while open.
    const double OutX = Host->X1 + 0.02, OutY = 0.5 * (Host->Y1 + Host->Y2);
    ASSERT_LT(OutX, P->LX1);
    EXPECT_TRUE(P->ContainsPoint(OutX, OutY));
    EXPECT_FALSE(P->ContainsPoint(Host->X1 - 0.01, OutY));
    // A right click outside does not close it; a click inside (on the list) does not either.
    ClickWith(2, OutX, OutY);
    EXPECT_TRUE(P->IsOpen());
    Click(*P->pHintLabel);
    EXPECT_TRUE(P->IsOpen());
    EXPECT_TRUE(Take().empty());
    // A left click outside closes it.
    ClickWith(0, OutX, OutY);
    EXPECT_FALSE(P->IsOpen());
    EXPECT_EQ(Take(), (Texts{"closed"}));
    Draw();
    EXPECT_FALSE(P->ContainsPoint(OutX, OutY));
}

TEST_F(palette, SavesNothingAndReleasesOnDestroy)
{
    GLCommandPalette* P = Make();
    P->Open();
    EXPECT_EQ(P->GetStatePersistenceFlags(), 0u);
    json State = json::object();
    P->SerializeState(State, [](const GLChildWindow*) { return json(); });
    EXPECT_TRUE(State.is_null());
    P->Destroy();
    EXPECT_EQ(P->pListBox, nullptr);
    EXPECT_EQ(P->pSearchBox, nullptr);
    EXPECT_EQ(P->pFilteredModel, nullptr);
    // A filter run after Destroy makes a model of its own and touches no child.
    P->SetCommands(Sample);
    ASSERT_NE(P->pFilteredModel, nullptr);
    EXPECT_EQ(P->pFilteredModel->Count(), 4);
}

} // namespace
