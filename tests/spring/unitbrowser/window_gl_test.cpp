// The unit browser window built by Init on the widget tests' host (recording renderer, the
// shell's application and Mouse, headless GL with the real text renderer), over a TechA cache
// written by the cache builder under a temporary HOME; keys and ticks through the sdl_compat
// seams.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdl_compat_keys.h"
#include "spring/s3oviewerwindow.h"
#include "techa_fixtures.h"
#include "temp_dir.h"
#include "ui/glpanel.h"
#include "widget_fixture.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gllistbox.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltabs.h"
#include "widgets/gltextarea.h"
#include "widgets/gltextinput.h"
#include "widgets/gltogglebutton.h"

namespace {

// Clock value in milliseconds, as the camera test steps it by 1000/60 for each frame at 60 a
// second. It stands still until a test changes it, so key repeat steps come out the same on every
// run.
std::uint64_t gUnitTicks = 0;

// SetTickSource is given this function's address, which is why the time is a variable of the file
// and not a member of the fixture.
std::uint64_t UnitTicks()
{
    return gUnitTicks;
}

// Passing std::nullopt for Faction or Object leaves that field unset, which is how the tests get a
// unit that must be placed by its name prefix or one that names no model.
tarvik_test::LuaUnitFile UnitFile(const std::string& Key, std::optional<std::string> Faction,
                                  std::optional<std::string> Object)
{
    tarvik_test::LuaUnitFile U;
    U.Key = Key;
    U.Faction = std::move(Faction);
    U.ObjectName = std::move(Object);
    return U;
}

// Fixture for every test below. The usual order is WriteCache, then Open, then Frame: Open already
// indexes the cache and selects a unit, and the widgets' pixel rectangles are there only after a
// frame. A test that skips WriteCache sees the window without any assets.
class window : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // Starts above zero because the window treats a KeyRepeatLastSec of 0.0 as "no step yet";
        // real times in a test should not look like that value.
        gUnitTicks = 1000;
        sdl_compat::SetTickSource(&UnitTicks);
        sdl_compat::SetHeldKeys({});
    }
    void TearDown() override
    {
        // Window is null when a test never called Open. The mesh and texture go before the base
        // TearDown, because deleting GL objects needs a GL context that is still there.
        if (Window)
            Window->ReleaseGPUMesh(), Window->ReleaseTexture();
        WidgetFixture::TearDown();
        sdl_compat::ClearHeldKeys();
        // Takes the frozen clock out again, so that code running after this test does not read
        // gUnitTicks.
        sdl_compat::SetTickSource(nullptr);
    }

    // The place the window itself works out from XDG_DATA_HOME as set below; the widget table test
    // compares it with the cache path input's text.
    std::string CacheRoot() const { return Home / ".local/share/tarvik/TechA"; }

    // Core: corak (full statistics, a weapon) and cornomodel (no model file) and plainunit
    // (no faction, no prefix); Arm: armcom and armscout (no faction, "arm" prefix); TLL: tllcom.
    void WriteCache()
    {
        tarvik_test::TechACacheBuilder Tree(CacheRoot());
        Tree.AddTexture("cube.dds");
        // Five models for six units: absent.s3o, which cornomodel names, is deliberately not
        // written.
        for (const char* Model : {"corak.s3o", "armcom.s3o", "tllcom.s3o", "armscout.s3o", "plainunit.s3o"})
            Tree.AddCubeModel(Model);
        tarvik_test::LuaUnitFile Ak = UnitFile("corak", "CORE", "corak.s3o");
        Ak.Name = "A.K.";
        Ak.Description = "Infantry Kbot";
        // Only three numbers are given, so the statistics text has to show both forms: values such
        // as "45.50", and "-" for the ones left out, such as the build time.
        Ak.Numbers = {{"maxDamage", "520"}, {"buildCostMetal", "45.5"}, {"maxVelocity", "1.7"}};
        tarvik_test::LuaWeaponDef Gun;
        Gun.Key = "core_gun";
        Gun.Name = "Light Gun";
        Gun.Damage = {{"default", 12}};
        Gun.Numbers = {{"range", 300}};
        Ak.WeaponDefs = {Gun};
        // The reference is in upper case and the weapon's key in lower case. StatsTextByteForByte
        // needs WeaponDetails to be filled with exactly this pairing.
        Ak.WeaponRefs = {"CORE_GUN"};
        Tree.AddUnit("corak.lua", Ak);
        Tree.AddUnit("cornomodel.lua", UnitFile("cornomodel", "CORE", "absent.s3o"));
        Tree.AddUnit("plainunit.lua", UnitFile("plainunit", std::nullopt, "plainunit.s3o"));
        Tree.AddUnit("armcom.lua", UnitFile("armcom", "ARM", "armcom.s3o"));
        Tree.AddUnit("armscout.lua", UnitFile("armscout", std::nullopt, "armscout.s3o"));
        Tree.AddUnit("tllcom.lua", UnitFile("tllcom", "TLL", "tllcom.s3o"));
    }

    // The application keeps the window and the fixture only a plain pointer to it. The widgets
    // exist and the first unit is selected on return, so a cache must be written before this call
    // to be seen without a refresh.
    TechAUnitBrowserWindow& Open()
    {
        Window = App.EmplaceWindow<TechAUnitBrowserWindow>(9);
        Window->SetGeometry(-0.9, 0.9, 0.9, -0.9);
        return *Window;
    }

    // One drawn frame, so that every widget has its rectangle.
    void Frame()
    {
        // Drops what earlier frames recorded, so that checks on the renderer concern this frame
        // alone.
        Rend.Clear();
        Window->Render(0.0, 0.0);
    }
    // A pointer frame at an NDC point through the window's own processing.
    void PointerAt(double X, double Y, bool bDown)
    {
        // Inverse of the pixel centre's NDC position: on a screen 1000 pixels wide, X = 0 gives
        // 499.5, rounded to pixel 500. Y is flipped because NDC grows upwards and pixel rows grow
        // downwards.
        const int PX = int(std::lround((X + 1.0) * 0.5 * Screen.Width - 0.5));
        const int PY = int(std::lround((1.0 - Y) * 0.5 * Screen.Height - 0.5));
        PointerFrame(PX, PY, bDown);
        Window->MouseProcessing();
    }
    void ClickAt(double X, double Y)
    {
        // The hover frame comes first so that the next one is a change from up to down; the last
        // frame lets go, so no press is left over for the following step.
        PointerAt(X, Y, false);
        PointerAt(X, Y, true);
        PointerAt(X, Y, false);
    }
    // A point inside the model view.
    void ViewPoint(double& X, double& Y) const
    {
        // The point is 26 % across and 40 % down the content. That is left of the column of
        // widgets starting at 0.53 and above the script buttons starting at 0.825, so a click
        // there meets the model view and no widget.
        double CX1 = 0, CY1 = 0, CX2 = 0, CY2 = 0;
        Window->GetChildContentRect(CX1, CY1, CX2, CY2);
        X = CX1 + 0.26 * (CX2 - CX1);
        Y = CY1 - 0.4 * (CY1 - CY2);
    }
    // Position in UnitIndex.Units, or -1 when no unit has the name. It holds only until the next
    // RefreshUnitIndex, which may move units, so the tests look it up again after a refresh.
    int UnitPosition(const std::string& Name) const
    {
        for (int i = 0; i < int(Window->UnitIndex.Units.size()); ++i)
            if (Window->UnitIndex.Units[size_t(i)].InternalName == Name)
                return i;
        return -1;
    }
    const std::string& SelectedName() const { return Window->SelectedUnitInternalName; }
    // A tab stores positions into UnitIndex.Units, one for each list row: row r of the list shows
    // unit UnitIndices[r]. The names come back in row order.
    std::vector<std::string> Rows(int Tab) const
    {
        std::vector<std::string> Out;
        for (int u : Window->FactionTabs[size_t(Tab)].UnitIndices)
            Out.push_back(Window->UnitIndex.Units[size_t(u)].InternalName);
        return Out;
    }
    // Takes the first match in the index's own order, so the tests do not depend on how the units
    // are sorted. The files say "CORE"; the index holds "Core".
    std::string FirstCoreUnit() const
    {
        for (const TechAUnitDef& Def : Window->UnitIndex.Units)
            if (Def.Faction == "Core")
                return Def.InternalName;
        return {};
    }

    // Must stay ahead of the three variables below: members are built in this order, and each of
    // them takes its value from Home's path. Destruction runs the other way, so the directory
    // outlasts them.
    tarvik_test::TempDir Home{"unitbrowser-home"};
    tarvik_test::ScopedEnv HomeVar{"HOME", Home.Path()};
    tarvik_test::ScopedEnv DataVar{"XDG_DATA_HOME", Home / ".local/share"};
    tarvik_test::ScopedEnv ConfigVar{"XDG_CONFIG_HOME", Home / ".config"};
    TechAUnitBrowserWindow* Window = nullptr;
};

// One expected child of the window. The rectangle is in fractions of the content area with Y
// growing downwards, so SY1 is the top edge.
struct WidgetRow
{
    int Id;
    double SX1, SY1, SX2, SY2;
    const char* Text; // caption, placeholder or label text; null: not checked
    bool bVisible;
    bool bActive;
};

// Runs without WriteCache, so it pins both the layout made by Init and what the window shows when
// there is no cache at all.
TEST_F(window, WidgetTableAndWindowSettings)
{
    TechAUnitBrowserWindow& W = Open();
    EXPECT_EQ(W.sTitleBarText, "TechA Unit Browser");
    EXPECT_TRUE(W.bOcclusionOpaque);
    EXPECT_TRUE(W.bHasStatusBar);
    EXPECT_EQ(W.StatusBarPaddingPx, 7.0);
    EXPECT_EQ(W.StatusBarFontPx, 11);
    EXPECT_EQ(W.MinWidthPx, 760.0);
    EXPECT_EQ(W.MinHeightPx, 460.0);
    EXPECT_EQ(W.DefaultWidthPx, 1180.0);
    EXPECT_EQ(W.DefaultHeightPx, 740.0);
    EXPECT_TRUE(widgets_test::SameColour(*W.pColor, GLColor(0.035f, 0.042f, 0.055f, 1.0f)));
    // The expected alpha is read from the window's own colour, so only red, green and blue are
    // checked here; the focused border below is handled in the same way.
    EXPECT_TRUE(widgets_test::SameColour(*W.pTitleBarColor, GLColor(0.10f, 0.14f, 0.20f, W.pTitleBarColor->Alpha)));
    EXPECT_TRUE(widgets_test::SameColour(*W.pBorderColorFocussed,
                                         GLColor(0.90f, 0.86f, 0.34f, W.pBorderColorFocussed->Alpha)));

    const WidgetRow Table[] = {
        {9300, 0.02, 0.812, 0.435, 0.854, "Manual .s3o path...", false, false},
        {9305, 0.02, 0.02, 0.98, 0.058, "TechA repo path", true, true},
        {9306, 0.02, 0.066, 0.98, 0.104, "TechA cache path", true, true},
        {9307, 0.53, 0.116, 0.785, 0.165, "Sync TechA Assets", true, true},
        {9308, 0.78, 0.116, 0.98, 0.165, "Refresh Units", true, true},
        {9314, 0.53, 0.175, 0.98, 0.214, "Sync: idle", true, true},
        {9302, 0.45, 0.812, 0.515, 0.854, "Browse", false, false},
        {9303, 0.525, 0.812, 0.595, 0.854, "Load", false, false},
        {9399, 0.415, 0.925, 0.525, 0.97, "Rotate", true, true},
        {9400, 0.285, 0.925, 0.35, 0.97, "Play", true, true},
        {9401, 0.352, 0.925, 0.417, 0.97, "Stop", true, true},
        {9402, 0.165, 0.875, 0.213, 0.92, "Move", true, true},
        {9407, 0.415, 0.875, 0.463, 0.92, "Fire", true, true},
        {9408, 0.012, 0.825, 0.074, 0.87, "Tor <", true, true},
        {9415, 0.46, 0.825, 0.522, 0.87, "Legs-", true, true},
        {9416, 0.045, 0.875, 0.102, 0.92, "Tur <", true, true},
        {9417, 0.105, 0.875, 0.162, 0.92, "Tur >", true, true},
        {9420, 0.012, 0.925, 0.047, 0.97, "", true, true},
        {9426, 0.246, 0.925, 0.281, 0.97, "", true, true},
        {9304, 0.235, 0.748, 0.435, 0.788, nullptr, false, false},
        {9310, 0.53, 0.225, 0.98, 0.455, nullptr, true, true},
        {9312, 0.53, 0.47, 0.96, 0.98, nullptr, true, true},
        {9313, 0.963, 0.475, 0.978, 0.975, nullptr, true, true},
    };
    for (const WidgetRow& Row : Table) {
        SCOPED_TRACE(Row.Id);
        GLChildWindow* Child = W.GetChild(Row.Id);
        // Stops the test here, since the lines below use the pointer.
        ASSERT_NE(Child, nullptr);
        EXPECT_NEAR(Child->SX1, Row.SX1, 1e-9);
        EXPECT_NEAR(Child->SY1, Row.SY1, 1e-9);
        EXPECT_NEAR(Child->SX2, Row.SX2, 1e-9);
        EXPECT_NEAR(Child->SY2, Row.SY2, 1e-9);
        EXPECT_EQ(Child->bVisible, Row.bVisible);
        EXPECT_EQ(Child->bActive, Row.bActive);
        if (!Row.Text)
            continue;
        // What Row.Text is compared with depends on the child's type: the placeholder for an
        // input, the caption for a button or label. A child of none of these types has its text
        // left unchecked.
        if (auto* Input = dynamic_cast<GLTextInput*>(Child)) {
            EXPECT_EQ(Input->Placeholder, Row.Text);
            EXPECT_EQ(Input->MaxLength, 1024);
            // This is the size before the first drawn frame; PathInputsFontFitsItsRow shows it
            // getting smaller once the row's height is known.
            EXPECT_EQ(Input->FontPx, 20);
        } else if (auto* Button = dynamic_cast<GLButton*>(Child)) {
            EXPECT_EQ(Button->sText, Row.Text);
        } else if (auto* Label = dynamic_cast<GLLabel*>(Child)) {
            EXPECT_EQ(Label->sText, Row.Text);
        }
    }
    // The tab panels checked below use the ids 9400 to 9405 as well. They belong to the tabs'
    // content, so looking up 9400 in the window must still give the Play button.
    EXPECT_EQ(W.GetChild(9400), W.pPlayScriptButton);
    EXPECT_EQ(W.GetChild(9313), W.pStatsScroll);
    EXPECT_EQ(W.pStatsText->pScrollV, W.pStatsScroll);
    EXPECT_TRUE(W.pStatsText->bReadOnly);
    EXPECT_TRUE(W.pStatsText->ForceScrollBarVisible);
    EXPECT_EQ(W.pStatsText->FontPx, 20);
    EXPECT_DOUBLE_EQ(W.pStatsText->LineSpacing, 1.15);
    EXPECT_EQ(W.pRepoPathInput->Text, W.TechARepoPath);
    EXPECT_EQ(W.pCachePathInput->Text, CacheRoot());
    EXPECT_EQ(W.pPlayScriptButton->FontPx, 16);
    EXPECT_TRUE(widgets_test::SameColour(*W.pPlayScriptButton->pButtonColor, GLColor(0.22f, 0.28f, 0.38f, 0.92f)));
    EXPECT_EQ(W.pScriptActionButtons[6]->FontPx, 13);
    EXPECT_EQ(W.pScriptActionButtons[14]->FontPx, 14);
    EXPECT_TRUE(widgets_test::SameColour(*W.pTeamColorButtons[5]->pButtonColor, GLColor(0.2f, 0.48f, 1.0f, 1.0f)));
    EXPECT_TRUE(W.pAutoRotateButton->bChecked);
    EXPECT_EQ(W.pAutoRotateButton->FontPx, 16);

    ASSERT_EQ(W.pFactionTabs->Tabs.size(), 6u);
    const char* Labels[] = {"Core", "Arm", "TLL", "Talon", "GOK", "Rumad"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const auto& State = W.FactionTabs[size_t(i)];
        EXPECT_EQ(W.pFactionTabs->Tabs[size_t(i)].Label, Labels[i]);
        EXPECT_EQ(State.Label, Labels[i]);
        ASSERT_NE(State.pPanel, nullptr);
        // The tab's Content owns the panel; State.pPanel is a second, plain pointer to it, so the
        // two have to agree.
        EXPECT_EQ(State.pPanel, W.pFactionTabs->Tabs[size_t(i)].Content.get());
        EXPECT_EQ(State.pPanel->ChildWindowID, std::uint64_t(9400 + i));
        // Ten ids are set apart for each tab: TLL, tab 2, has its list at 9520 and its scroll bar
        // at 9521.
        EXPECT_EQ(State.pPanel->GetChild(9500 + 10 * i), State.pList);
        EXPECT_EQ(State.pPanel->GetChild(9501 + 10 * i), State.pScroll);
        EXPECT_TRUE(State.pList->bKeyboardNavigationEnabled);
        EXPECT_EQ(State.pList->FontPx, 20);
        EXPECT_EQ(State.pList->VisibleRows, 10);
        EXPECT_EQ(State.pList->pScrollV, State.pScroll);
        EXPECT_NEAR(State.pList->SX2, 0.97, 1e-9);
    }
    // Without a cache: nothing indexed, the not-synced text.
    EXPECT_EQ(W.sStatusBarText, "TechA Unit Browser: no units indexed.");
    // This text means that there is no cache. A cache whose units directory is empty gives "No
    // unit definitions found." instead, as StatsTextByteForByte checks.
    EXPECT_EQ(W.pStatsText->Text, "TechA assets not synced yet.");
    EXPECT_EQ(W.SelectedUnitIndex, -1);
}

TEST_F(window, FirstRefreshSelectsFirstUnitOfFirstTabAndLoadsIt)
{
    WriteCache();
    TechAUnitBrowserWindow& W = Open();
    const std::string First = FirstCoreUnit();
    ASSERT_FALSE(First.empty());
    EXPECT_EQ(W.Model().FilePath, W.UnitIndex.Units[size_t(UnitPosition(First))].ResolvedModelPath);
    EXPECT_EQ(SelectedName(), First);
    EXPECT_EQ(W.SelectedUnitIndex, UnitPosition(First));
    EXPECT_EQ(W.pFactionTabs->ActiveTab, 0);
    // Tabs by faction: no faction with an "arm" prefix lands in Arm, without a prefix in Core.
    const std::vector<std::vector<std::string>> Expected = {
        {"corak", "cornomodel", "plainunit"}, {"armcom", "armscout"}, {"tllcom"}, {}, {}, {}};
    // The rows are sorted before the comparison, so this checks which tab a unit lands in and not
    // its place there. Expected is written in sorted order for that reason.
    for (int t = 0; t < 6; ++t) {
        std::vector<std::string> Got = Rows(t);
        std::vector<std::string> Want = Expected[size_t(t)];
        std::sort(Got.begin(), Got.end());
        EXPECT_EQ(Got, Want) << "tab " << t;
        EXPECT_EQ(W.FactionTabs[size_t(t)].pList->ItemCount(), int(Want.size()));
    }
    EXPECT_EQ(W.FactionTabIndexForName(""), 0);
    // The label is matched without regard to case, and the empty name above falls to Core, tab 0.
    EXPECT_EQ(W.FactionTabIndexForName("tll"), 2);
    EXPECT_EQ(W.FactionTabIndexForName("Rumad"), 5);
}

TEST_F(window, SelectionLoadsModelOrReportsMissing)
{
    WriteCache();
    TechAUnitBrowserWindow& W = Open();
    const int Ak = UnitPosition("corak");
    W.SelectUnit(Ak);
    EXPECT_EQ(W.Model().FilePath, W.UnitIndex.Units[size_t(Ak)].ResolvedModelPath);
    EXPECT_FALSE(W.RenderVertices().empty());
    // Selecting it again loads nothing: a marker left in the model survives.
    W.LoadedModel.FilePath = "marker";
    W.SelectUnit(Ak);
    EXPECT_EQ(W.Model().FilePath, "marker");

    const int Missing = UnitPosition("cornomodel");
    W.SelectUnit(Missing);
    EXPECT_EQ(W.sStatusBarText, "TechA Unit Browser: model missing for cornomodel");
    EXPECT_TRUE(W.RenderVertices().empty());
    EXPECT_EQ(W.DiffuseTexture(), 0u);
    // The selection moves even when there is no model to show; only the view is emptied.
    EXPECT_EQ(SelectedName(), "cornomodel");

    // A model file that does not read: the unit before is not left in the view.
    W.SelectUnit(Ak);
    ASSERT_FALSE(W.RenderVertices().empty());
    // The file is spoilt after the index was built, so the unit still has a resolved path and the
    // failure comes from reading the file. That is a different case, with its own status text,
    // from the missing model above.
    tarvik_test::WriteFile(W.UnitIndex.Units[size_t(UnitPosition("armcom"))].ResolvedModelPath, "not an s3o file");
    W.SelectUnit(UnitPosition("armcom"));
    EXPECT_TRUE(W.RenderVertices().empty());
    EXPECT_EQ(W.DiffuseTexture(), 0u);
    // rfind with position 0 tests for a prefix only; the reason after the last colon may be worded
    // in any way.
    EXPECT_EQ(W.sStatusBarText.rfind("TechA Unit Browser: model failed for armcom: ", 0), 0u) << W.sStatusBarText;
    EXPECT_EQ(SelectedName(), "armcom");
}

TEST_F(window, SelectionFollowsNameAcrossRefreshes)
{
    WriteCache();
    TechAUnitBrowserWindow& W = Open();
    W.SelectUnit(UnitPosition("tllcom"));
    // SelectUnit also brings the unit's tab to the front: tllcom is in TLL, tab 2.
    EXPECT_EQ(W.pFactionTabs->ActiveTab, 2);
    // A new unit that sorts before it moves positions; the name holds.
    tarvik_test::TechACacheBuilder Tree(CacheRoot());
    Tree.AddUnit("aaa.lua", UnitFile("armaaa", "ARM", "armcom.s3o"));
    W.RefreshUnitIndex();
    EXPECT_EQ(SelectedName(), "tllcom");
    EXPECT_EQ(W.SelectedUnitIndex, UnitPosition("tllcom"));
    EXPECT_EQ(W.pFactionTabs->ActiveTab, 2);
    // Gone: the first unit of the first non-empty tab.
    std::filesystem::remove(CacheRoot() + "/units/tllcom.lua");
    W.RefreshUnitIndex();
    EXPECT_EQ(SelectedName(), FirstCoreUnit());
    EXPECT_EQ(W.pFactionTabs->ActiveTab, 0);
}

TEST_F(window, EmptyTabSelectsNothing)
{
    WriteCache();
    TechAUnitBrowserWindow& W = Open();
    const int Before = W.SelectedUnitIndex;
    // Tab 3, Talon, has no unit in this cache. With no row to select, the window keeps the unit it
    // had.
    W.pFactionTabs->SetActiveTab(3, true);
    EXPECT_EQ(W.SelectedUnitIndex, Before);
    EXPECT_EQ(W.FactionTabs[3].pList->ItemCount(), 0);
    EXPECT_EQ(W.FactionTabs[3].pList->SelectedIndex, -1);
    // A tab with units selects its selected row.
    W.pFactionTabs->SetActiveTab(2, true);
    EXPECT_EQ(SelectedName(), "tllcom");
}

TEST_F(window, StatsTextByteForByte)
{
    WriteCache();
    TechAUnitBrowserWindow& W = Open();
    const int Ak = UnitPosition("corak");
    W.SelectUnit(Ak);
    const TechAUnitDef& D = W.UnitIndex.Units[size_t(Ak)];
    ASSERT_FALSE(D.WeaponDetails.empty());
    // Pins the layout down to the spaces: 520 is printed whole, 45.5 as 45.50 and 1.7 as 1.70, and
    // a number that is not in the file as "-". Paths and weapon texts are taken from the unit's
    // definition, so their wording is not fixed here.
    std::string Want = "Internal: corak\nFaction: Core\nName: A.K.\nDescription: Infantry Kbot\nObject: corak.s3o\n"
                       "Model: " +
                       D.ResolvedModelPath +
                       "\n\nHealth: 520\nMetal: 45.50\nEnergy: -\nBuild time: -\nSpeed: 1.70\nAccel: -\n"
                       "Brake: -\nTurn: -\nSight: -\nRadar: -\nWeapons: " +
                       D.WeaponSummary + "\nWeapon stats:\n";
    for (size_t i = 0; i < D.WeaponDetails.size(); ++i)
        Want += "  " + std::to_string(i + 1) + ". " + D.WeaponDetails[i] + "\n";
    Want += "\nLua: " + D.SourceLuaPath;
    EXPECT_EQ(W.pStatsText->Text, Want);

    // A reference into the index, so it may be used only up to the RefreshUnitIndex calls further
    // down, which rebuild the units.
    const TechAUnitDef& NoModel = W.UnitIndex.Units[size_t(UnitPosition("cornomodel"))];
    W.SelectUnit(UnitPosition("cornomodel"));
    EXPECT_NE(W.pStatsText->Text.find("Name: -\n"), std::string::npos);
    EXPECT_NE(W.pStatsText->Text.find("Model: missing\n\n"), std::string::npos);
    EXPECT_EQ(W.pStatsText->Text.find("Weapon stats:"), std::string::npos);
    EXPECT_NE(W.pStatsText->Text.find("\nLua: " + NoModel.SourceLuaPath), std::string::npos);

    // The three texts without a selection.
    W.SelectedUnitIndex = -1;
    // The index was set by hand and not through SelectUnit, so the panel has to be refreshed
    // explicitly.
    W.RefreshStatsPanel();
    EXPECT_EQ(W.pStatsText->Text, "Select a unit.");
    std::filesystem::remove_all(CacheRoot() + "/units");
    // The directory is made again, but empty: this is the case of a cache without units, as
    // opposed to no cache, which follows.
    std::filesystem::create_directories(CacheRoot() + "/units");
    W.RefreshUnitIndex();
    EXPECT_EQ(W.pStatsText->Text, "No unit definitions found.");
    EXPECT_EQ(W.sStatusBarText, "TechA Unit Browser: no units indexed.");
    std::filesystem::remove_all(CacheRoot());
    W.RefreshUnitIndex();
    EXPECT_EQ(W.pStatsText->Text, "TechA assets not synced yet.");
}

TEST_F(window, KeyRoutingFollowsListAndView)
{
    WriteCache();
    TechAUnitBrowserWindow& W = Open();
    Frame();
    // A click on a list row routes Up and Down to that list.
    GLListBox* CoreList = W.FactionTabs[0].pList;
    Frame();
    // Just inside the list's top edge, LY1 being the upper one in NDC. The frames before are
    // needed, as the rectangle is not set until the window has been drawn.
    ClickAt(0.5 * (CoreList->LX1 + CoreList->LX2), CoreList->LY1 - 0.01);
    EXPECT_TRUE(W.bUnitListKeyboardActive);
    EXPECT_EQ(GLListBox::pKeyboardNavigationTarget, CoreList);
    const int Row = CoreList->SelectedIndex;
    // Row is used as an index below. Row + 1 exists as well, because the click is at the top of a
    // list of three Core units.
    ASSERT_GE(Row, 0);
    EXPECT_TRUE(W.HandleGlobalKey(int(sdl_compat::SDLK_DOWN), false, false, false));
    EXPECT_EQ(CoreList->SelectedIndex, Row + 1);
    EXPECT_EQ(SelectedName(),
              W.UnitIndex.Units[size_t(W.FactionTabs[0].UnitIndices[size_t(Row + 1)])].InternalName);
    // The same key with the second of the three flags set is not taken, even though the list is
    // still the active one.
    EXPECT_FALSE(W.HandleGlobalKey(int(sdl_compat::SDLK_DOWN), false, true, false));
    // A click in the view stops it.
    double VX = 0, VY = 0;
    ViewPoint(VX, VY);
    ClickAt(VX, VY);
    EXPECT_FALSE(W.bUnitListKeyboardActive);
    // False means that the key was not used and is left for others.
    EXPECT_FALSE(W.HandleGlobalKey(int(sdl_compat::SDLK_DOWN), false, false, false));
}

TEST_F(window, UpDownTiltOnlyWithoutFocusOverTheView)
{
    WriteCache();
    TechAUnitBrowserWindow& W = Open();
    Frame();
    double VX = 0, VY = 0;
    ViewPoint(VX, VY);
    struct Case
    {
        bool bFocus;
        bool bListActive;
        bool bTilts;
    } Cases[] = {{true, false, false}, {true, true, false}, {false, true, false}, {false, false, true}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.bFocus) + std::to_string(C.bListActive));
        // Done before the two flags are set, because the window's mouse processing may change
        // them.
        PointerAt(VX, VY, false);
        W.bHasFocus = C.bFocus;
        W.bUnitListKeyboardActive = C.bListActive;
        W.OrbitPitchDeg = 0.0;
        // Zero makes the next step count as the first one, with a fixed length of 0.016 s: 72
        // degrees a second * 0.016 = 1.152 degrees. Without this reset the later cases would find
        // a step already taken at the same tick.
        W.KeyRepeatLastSec = 0.0;
        sdl_compat::SetHeldKeys({sdl_compat::SDL_SCANCODE_DOWN});
        W.UpdateCameraInput();
        sdl_compat::SetHeldKeys({});
        EXPECT_EQ(W.OrbitPitchDeg != 0.0, C.bTilts);
        if (C.bTilts) {
            EXPECT_NEAR(W.OrbitPitchDeg, 1.152, 1e-9);
        }
    }
}

TEST_F(window, CameraTable)
{
    WriteCache();
    TechAUnitBrowserWindow& W = Open();
    Frame();
    double VX = 0, VY = 0;
    ViewPoint(VX, VY);
    W.bHasFocus = false;
    W.bUnitListKeyboardActive = false;

    // Drag: 0.28 degrees per pixel, yaw wrapped, pitch limited.
    W.OrbitYawDeg = 170.0, W.OrbitPitchDeg = 80.0;
    const int PX = int(std::lround((VX + 1.0) * 0.5 * Screen.Width - 0.5));
    const int PY = int(std::lround((1.0 - VY) * 0.5 * Screen.Height - 0.5));
    // A frame with the button up has to come before the press, so that the drag starts from a
    // press made inside the view.
    PointerFrame(PX, PY, false);
    W.UpdateCameraInput();
    PointerFrame(PX, PY, true);
    W.UpdateCameraInput();
    EXPECT_TRUE(W.bOrbitDragging);
    PointerFrame(PX + 50, PY + 50, true);
    W.UpdateCameraInput();
    // 50 pixels * 0.28 = 14 degrees. The yaw reaches 184 and wraps to -176; the pitch would reach
    // 94 and stops at 89.
    EXPECT_NEAR(W.OrbitYawDeg, 170.0 + 14.0 - 360.0, 1e-9);
    EXPECT_NEAR(W.OrbitPitchDeg, 89.0, 1e-9);
    PointerFrame(PX, PY, false);
    W.UpdateCameraInput();
    EXPECT_FALSE(W.bOrbitDragging);

    // Wheel only over the view; the zoom label stays within 10..500 %.
    const double Start = W.CameraDistance;
    // One frame with the notches and then one without, so that a notch is not counted again by the
    // next call.
    const auto Wheel = [&](int X, int Y, int Steps) {
        Pointer.BeginFrame();
        Pointer.SetPosition(X, Y, Screen.Width, Screen.Height);
        Pointer.AddWheel(Steps);
        W.UpdateCameraInput();
        Pointer.BeginFrame();
        W.UpdateCameraInput();
    };
    Wheel(PX, PY, 1);
    // A notch up brings the camera nearer by one ZoomStep, but not past the minimum, which the
    // starting distance may be close to.
    EXPECT_NEAR(W.CameraDistance, std::max(Start - W.ZoomStep, W.MinCameraDistance), 1e-9);
    const double Near = W.CameraDistance;
    // 20 pixels from the right edge of the screen is outside the view, so the notch must leave the
    // distance alone.
    Wheel(Screen.Width - 20, PY, -1);
    EXPECT_EQ(W.CameraDistance, Near);
    // Far more notches than needed: at 0.35 a step, 400 of them cover a distance of 140. The limit
    // is then met exactly, which allows the comparison without a tolerance.
    for (int i = 0; i < 400; ++i)
        Wheel(PX, PY, -1);
    EXPECT_EQ(W.CameraDistance, W.MaxCameraDistance);
    for (int i = 0; i < 800; ++i)
        Wheel(PX, PY, 1);
    EXPECT_EQ(W.CameraDistance, W.MinCameraDistance);
    const std::string Label = W.pZoomLabel->sText;
    // Skips the six characters of "Zoom: "; stoi stops at the percent sign.
    const int Percent = std::stoi(Label.substr(6));
    EXPECT_GE(Percent, 10);
    EXPECT_LE(Percent, 500);

    // Left held one second at 60 frames: about 72 degrees; the first step 1.152.
    PointerFrame(PX, PY, false);
    W.OrbitYawDeg = 0.0;
    W.KeyRepeatLastSec = 0.0;
    sdl_compat::SetHeldKeys({sdl_compat::SDL_SCANCODE_LEFT});
    gUnitTicks = 10000;
    W.UpdateCameraInput();
    EXPECT_NEAR(W.OrbitYawDeg, -1.152, 1e-9);
    // Takes out the first step, so the 60 frames that follow add up to exactly one second from
    // tick 10000.
    W.OrbitYawDeg = 0.0;
    for (int f = 1; f <= 60; ++f) {
        // Each tick is rounded from the start and not added to the last one: 17, 33, 50 and so on
        // up to 1000. The rounding errors therefore do not add up.
        gUnitTicks = 10000 + std::uint64_t(std::lround(f * 1000.0 / 60.0));
        W.UpdateCameraInput();
    }
    EXPECT_NEAR(W.OrbitYawDeg, -72.0, 0.5);
    // After a pause above 0.05 s, one step of 3.6.
    const double Yaw = W.OrbitYawDeg;
    // 200 ms at 72 degrees a second would be 14.4 degrees. The step's time is held to 0.05 s, so a
    // stalled frame turns the camera by 3.6 only.
    gUnitTicks += 200;
    W.UpdateCameraInput();
    EXPECT_NEAR(W.OrbitYawDeg, Yaw - 3.6, 1e-9);
    // R resets.
    sdl_compat::SetHeldKeys({sdl_compat::SDL_SCANCODE_R});
    W.UpdateCameraInput();
    EXPECT_EQ(W.OrbitYawDeg, 35.0);
    // The pitch after a reset is 30, not the -18 that a newly constructed window has.
    EXPECT_EQ(W.OrbitPitchDeg, 30.0);
    EXPECT_EQ(W.CameraDistance, W.DefaultCameraDistance);
    sdl_compat::SetHeldKeys({});
}

TEST_F(window, NotchesArrivingTogetherEachZoomTheCamera)
{
    WriteCache();
    TechAUnitBrowserWindow& W = Open();
    Frame();
    double VX = 0, VY = 0;
    ViewPoint(VX, VY);
    const int PX = int(std::lround((VX + 1.0) * 0.5 * Screen.Width - 0.5));
    const int PY = int(std::lround((1.0 - VY) * 0.5 * Screen.Height - 0.5));
    // The limits follow the model loaded.
    const double Near = W.MinCameraDistance, Far = W.MaxCameraDistance, Step = W.ZoomStep, Mid = 0.5 * (Near + Far);
    // Half of the range must be more than 6 steps, so that 5 notches out from the middle stay
    // within the limits and are seen in full.
    ASSERT_GT(Far - Near, 12 * Step);
    const struct
    {
        double Start;
        int Notches; // in one frame, + up (nearer)
        // Where the notches would pass a limit the limit itself is expected: one step above Near,
        // 4 notches in would end 3 steps below it, so the result is Near.
        double Expected;
    } Cases[] = {{Mid, 3, Mid - 3 * Step}, {Mid, -5, Mid + 5 * Step}, {Near + Step, 4, Near}, {Far - Step, -6, Far}};
    for (const auto& C : Cases) {
        W.CameraDistance = C.Start;
        PointerFrame(PX, PY, false);
        W.MouseProcessing();
        PointerFrame(PX, PY, false);
        // Added after PointerFrame has begun the frame, so that all the notches belong to the one
        // MouseProcessing call below.
        Pointer.AddWheel(C.Notches);
        W.MouseProcessing();
        EXPECT_NEAR(W.CameraDistance, C.Expected, 1e-9) << C.Notches << " from " << C.Start;
    }
}

TEST_F(window, RotateToggleAndDestroyThenInit)
{
    WriteCache();
    TechAUnitBrowserWindow& W = Open();
    W.pAutoRotateButton->SetChecked(false, true);
    EXPECT_FALSE(W.bAutoRotate);
    EXPECT_EQ(W.sStatusBarText, "TechA Unit Browser: auto rotate off");
    // The caption stays the same in both states; the status bar and bChecked tell whether rotation
    // is on.
    EXPECT_EQ(W.pAutoRotateButton->sText, "Rotate");

    // Destroy must leave no pointer to a widget and no unit behind, because the same object is
    // initialised again below.
    W.Destroy();
    EXPECT_EQ(W.pFactionTabs, nullptr);
    EXPECT_EQ(W.pStatsText, nullptr);
    EXPECT_EQ(W.SelectedUnitIndex, -1);
    EXPECT_TRUE(W.SelectedUnitInternalName.empty());
    EXPECT_TRUE(W.UnitIndex.Units.empty());
    EXPECT_TRUE(W.RenderVertices().empty());
    EXPECT_TRUE(W.ModelPathText.empty());
    for (const auto& Tab : W.FactionTabs)
        EXPECT_TRUE(Tab.pList == nullptr && Tab.UnitIndices.empty() && Tab.Label.empty());

    ASSERT_TRUE(W.Init());
    ASSERT_NE(W.pFactionTabs, nullptr);
    EXPECT_EQ(SelectedName(), FirstCoreUnit());
    EXPECT_FALSE(W.RenderVertices().empty());
    // Sync jobs watch this token to learn whether the window still exists, so the window needs one
    // after a second Init too.
    EXPECT_NE(W.TechASyncLifetimeToken, nullptr);
}

TEST_F(window, LongAndInvalidTextsKeepLayout)
{
    tarvik_test::TechACacheBuilder Tree(CacheRoot());
    tarvik_test::LuaUnitFile U = UnitFile("corbad", "CORE", std::nullopt);
    // The bytes ff and fe never occur in valid UTF-8, and the 300 letters after them make the name
    // wider than its panel.
    U.Name = std::string("Bad \xff\xfe name ") + std::string(300, 'x');
    U.Description = std::string(10 * 1024, 'd');
    Tree.AddUnit("corbad.lua", U);
    TechAUnitBrowserWindow& W = Open();
    EXPECT_EQ(SelectedName(), "corbad");
    Frame();
    Frame();
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    // Asks for 1024 of the 10240 letters in a row, so the check holds whether or not the
    // description is shortened.
    EXPECT_NE(W.pStatsText->Text.find(std::string(1024, 'd')), std::string::npos);
    // The same bottom edge as in the widget table: long text must scroll and not stretch the
    // panel.
    EXPECT_NEAR(W.pStatsText->SY2, 0.98, 1e-9);
}

} // namespace

namespace {

TEST_F(window, PathInputsFontFitsItsRow)
{
    TechAUnitBrowserWindow& W = Open();
    // The window's bottom edge, so the content's height: short and tall.
    for (const double Y2 : {0.3, -0.9}) {
        SCOPED_TRACE(Y2);
        W.SetGeometry(-0.9, 0.9, 0.9, Y2);
        Frame();
        for (GLTextInput* Input : {W.pRepoPathInput, W.pCachePathInput}) {
            // NDC covers the screen's height with 2 units, hence the half: a row 0.05 units high
            // on 800 pixels is 20 pixels.
            const double RowPx = std::fabs(Input->LY1 - Input->LY2) * 0.5 * Screen.Height;
            // A row of 20 pixels allows a font of at most 12; a row of 10 would allow 6, but the
            // font never goes below 8.
            EXPECT_LE(Input->FontPx, std::max(8, int(0.62 * RowPx)));
            EXPECT_LE(Input->FontPx, 20);
            EXPECT_GE(Input->FontPx, 8);
        }
    }
    // Checked with the taller window, which the loop leaves in place: even there the row is too
    // low for the full size of 20.
    EXPECT_LT(W.pRepoPathInput->FontPx, 20);
}

} // namespace
