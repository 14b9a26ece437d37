// Saved widget states are outside data (window-state and session files): any bytes parsed as
// JSON and applied to a plain widget, to a widget of another version with keys of its own, to
// a panel, and to the toolkit's containers and controls (a tab container with pages, a
// splitter with two children, a range slider, toggles, dropdowns and list boxes with and
// without items, spin boxes, an accordion, an image view, a filter bar before and after its
// options and chips, a property section, a property grid with one editor of each type, an
// asset grid of three tiles, the 3D viewport) must not throw or crash; the common fields change only by the
// fallback rule and the containers' own values stay within their rules.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui/glchildwindow.h"
#include "ui/glpanel.h"
#include "ui/glutf8.h"
#include "viewport/glviewport.h"
#include "widgets/gldropdown.h"
#include "widgets/gllistbox.h"
#include "widgets/glaccordion.h"
#include "widgets/glfilterbar.h"
#include "widgets/glassetgrid.h"
#include "widgets/glimage.h"
#include "widgets/glmultitogglebutton.h"
#include "widgets/glpropertygrid.h"
#include "widgets/glpropertysection.h"
#include "widgets/glrangeslider.h"
#include "widgets/glspinbox.h"
#include "widgets/glsplitter.h"
#include "widgets/gltextarea.h"
#include "widgets/gltabs.h"
#include "widgets/gltextinput.h"
#include "widgets/gltogglebutton.h"

namespace {

using json = nlohmann::json;

// Version 3, migrates from 2, with a string and a number of its own.
class Labelled : public GLChildWindow
{
public:
    Labelled() : GLChildWindow(41) {}
    int GetStateVersion() const override { return 3; }
    const char* GetStateType() const override { return "labelled"; }
    bool MigrateExtraState(json& j, int SavedVersion) const override
    {
        if (SavedVersion != 2)
            return GLChildWindow::MigrateExtraState(j, SavedVersion);
        if (j.is_object() && j.contains("text"))
            j["label"] = j["text"];
        j["state_version"] = 3;
        return true;
    }
    void ApplyExtraState(const json& j) override
    {
        if (!j.is_object())
            return;
        const auto Label = j.find("label");
        if (Label != j.end() && Label->is_string())
            Text = Label->get<std::string>();
        const auto Count = j.find("count");
        if (Count != j.end() && Count->is_number())
            Number = Count->get<double>();
    }
    std::string Text;
    double Number = 0.0;
};

void CheckNumber(const json& j, const char* Key, double Before, double After)
{
    const json* Value = j.is_object() && j.contains(Key) ? &j[Key] : nullptr;
    const double Want = Value && Value->is_number() ? Value->get<double>() : Before;
    // Same bits, so that a NaN-free JSON number compares exactly.
    if (!(Want == After))
        std::abort();
}

void CheckBool(const json& j, const char* Key, bool Before, bool After)
{
    const json* Value = j.is_object() && j.contains(Key) ? &j[Key] : nullptr;
    const bool Want = Value && Value->is_boolean() ? Value->get<bool>() : Before;
    if (Want != After)
        std::abort();
}

void ApplyAndCheck(GLChildWindow& Widget, const json& j)
{
    Widget.SX1 = 0.125, Widget.SY1 = 0.25, Widget.SX2 = 0.75, Widget.SY2 = 0.875;
    Widget.bActive = true, Widget.bVisible = false, Widget.bDebugOverlay = true;
    Widget.ApplyState(j, [](GLChildWindow*, const json&) { std::abort(); });
    CheckNumber(j, "sx1", 0.125, Widget.SX1);
    CheckNumber(j, "sy1", 0.25, Widget.SY1);
    CheckNumber(j, "sx2", 0.75, Widget.SX2);
    CheckNumber(j, "sy2", 0.875, Widget.SY2);
    CheckBool(j, "active", true, Widget.bActive);
    CheckBool(j, "visible", false, Widget.bVisible);
    CheckBool(j, "debug_overlay", true, Widget.bDebugOverlay);
    if (Widget.ChildWindowID != 41 && Widget.ChildWindowID != 40)
        std::abort();
    // What it writes back must serialise.
    json Out;
    Widget.SerializeState(Out, [](const GLChildWindow*) { return json(); });
    (void)Out.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Hints are never negative or NaN, whatever the saved shape.
void CheckHints(const std::map<int, double>& Hints)
{
    for (const auto& [Key, Value] : Hints)
        if (!(Value >= 0.0))
            std::abort();
}

// A panel with children (one a nested panel with its own child): "children" elements are
// applied or skipped by key, recursively, and the hints stay sound.
void ApplyToPanel(const json& j)
{
    GLPanel Root(50);
    Root.AddChild(-2, new GLChildWindow(51), false);
    Root.AddChild(5, new Labelled(), false);
    auto* Nested = new GLPanel(52);
    Root.AddChild(3, Nested, false);
    Nested->AddChild(0, new GLChildWindow(53), false);
    GLChildWindow::StateApplier Apply = [&Apply](GLChildWindow* Child, const json& State) {
        Child->ApplyState(State, Apply);
    };
    Root.ApplyState(j, Apply);
    CheckHints(Root.AutoLayoutWeights);
    CheckHints(Root.AutoLayoutFixedPx);
    CheckHints(Nested->AutoLayoutWeights);
    CheckHints(Nested->AutoLayoutFixedPx);
    GLChildWindow::StateSerializer Save = [&Save](const GLChildWindow* Child) {
        json Out;
        Child->SerializeState(Out, Save);
        return Out;
    };
    const json Out = Save(&Root);
    (void)Out.dump(-1, ' ', false, json::error_handler_t::replace);
    Root.Destroy();
}

GLChildWindow::StateApplier Recursive()
{
    return [](GLChildWindow* Child, const json& State) { Child->ApplyState(State, Recursive()); };
}

void SaveAndDump(const GLChildWindow& Widget)
{
    GLChildWindow::StateSerializer Save = [&Save](const GLChildWindow* Child) {
        json Out;
        Child->SerializeState(Out, Save);
        return Out;
    };
    (void)Save(&Widget).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Three tabs (the last disabled), a toggle and a multi-state toggle on the pages, and the
// state also applied one level down, as a window restores nested containers.
void ApplyToTabs(const json& j)
{
    GLTabs Tabs(60);
    Tabs.Init();
    for (const char* Label : {"A", "B", "C"})
        Tabs.AddTab(Label);
    Tabs.Tabs[2].Enabled = false;
    Tabs.Tabs[0].Content->AddChild(1, new GLToggleButton(61), true);
    auto* Multi = new GLMultiToggleButton(62);
    Tabs.Tabs[1].Content->AddChild(1, Multi, true);
    Multi->SetOptions(std::vector<std::string>{"Low", "Mid", "High"});
    auto* Inner = new GLSplitter(63);
    Tabs.Tabs[1].Content->AddChild(2, Inner, true);
    Inner->SetChildren(new GLToggleButton(64), new GLToggleButton(65), true);
    Tabs.ApplyState(j, Recursive());
    if (Tabs.ActiveTab < 0 || Tabs.ActiveTab > 1)
        std::abort();
    if (Multi->SelectedIndex < 0 || Multi->SelectedIndex >= int(Multi->Options.size()))
        std::abort();
    SaveAndDump(Tabs);
    Tabs.Destroy();
}

void CheckRatio(const GLSplitter& Split)
{
    if (!(Split.MinRatio >= 0.0 && Split.MinRatio <= Split.SplitRatio && Split.SplitRatio <= Split.MaxRatio &&
          Split.MaxRatio <= 1.0))
        std::abort();
}

void ApplyToSplitter(const json& j)
{
    GLSplitter Split(70);
    Split.Init();
    auto* Multi = new GLMultiToggleButton(72);
    Split.SetChildren(new GLToggleButton(71), Multi, true);
    Multi->SetOptions(std::vector<std::string>{"One", "Two"});
    Split.ApplyState(j, Recursive());
    CheckRatio(Split);
    SaveAndDump(Split);
    Split.Destroy();
}

void ApplyToControls(const json& j)
{
    GLRangeSlider Range(82);
    Range.Init();
    Range.MinValue = -10.0, Range.MaxValue = 10.0, Range.LowValue = -5.0, Range.HighValue = 5.0;
    Range.ApplyState(j, Recursive());
    if (!(Range.MinValue <= Range.LowValue && Range.LowValue <= Range.HighValue && Range.HighValue <= Range.MaxValue))
        std::abort();
    SaveAndDump(Range);
    Range.Destroy();

    GLToggleButton Toggle(80);
    Toggle.Init();
    Toggle.ApplyState(j, Recursive());
    GLMultiToggleButton Multi(81);
    Multi.Init();
    Multi.SetOptions(std::vector<std::string>{"a", "b", "c", "d"});
    Multi.ApplyState(j, Recursive());
    if (Multi.SelectedIndex < 0 || Multi.SelectedIndex >= 4)
        std::abort();
    SaveAndDump(Toggle);
    SaveAndDump(Multi);
    Toggle.Destroy();
    Multi.Destroy();
}

// A text input takes versions 1 and 2 and any "text" and "cursor_pos": its caret ends on a
// character start inside a text no longer than MaxLength, and what it saves serialises.
void ApplyToTextInput(const json& j)
{
    GLTextInput Input(42);
    Input.Init();
    Input.MaxLength = 32;
    Input.ApplyState(j, [](GLChildWindow*, const json&) { std::abort(); });
    const int Length = static_cast<int>(Input.Text.size());
    if (Length > Input.MaxLength || Input.CursorPos < 0 || Input.CursorPos > Length)
        std::abort();
    // The caret never stands on a continuation byte that a sequence before it covers.
    if (Input.CursorPos < Length && Input.CursorPos > 0) {
        int Walk = 0;
        while (Walk < Input.CursorPos)
            Walk = GLUtf8::NextIndex(Input.Text, Walk, Length);
        if (Walk != Input.CursorPos)
            std::abort();
    }
    json Out;
    Input.SerializeState(Out, [](const GLChildWindow*) { return json(); });
    (void)Out.dump(-1, ' ', false, json::error_handler_t::replace);
    Input.Destroy();
}

// Every index of a list widget inside its list after any change.
void CheckList(const GLDropdown& Drop)
{
    const int Count = Drop.ItemCount();
    const bool bSound = Count == 0 ? Drop.SelectedIndex == -1 && Drop.ScrollIndex == 0
                                   : Drop.SelectedIndex >= 0 && Drop.SelectedIndex < Count &&
                                         Drop.ScrollIndex >= 0 && Drop.ScrollIndex <= Drop.MaxScrollIndex();
    if (!bSound)
        std::abort();
}

void CheckList(const GLListBox& List)
{
    if (List.SelectedIndex >= List.ItemCount() || List.ScrollIndex < 0 || List.ScrollIndex > List.MaxScrollIndex())
        std::abort();
}

// Three rows shown, so that five items can scroll.
void ShowThreeRows(GLDropdown& Drop)
{
    Drop.MaxVisibleItems = 3;
}

void ShowThreeRows(GLListBox& List)
{
    List.VisibleRows = 3;
}

// A list widget with items, one without (the saved indices wait, then meet a list through
// SetItems), one meeting a filled shared model and one growing by AddItem (a text that is not
// UTF-8): every index ends inside its list and what each saves serialises.
template <typename W>
void ApplyToList(const json& j, std::uint64_t FirstID)
{
    const auto Apply = [](GLChildWindow*, const json&) { std::abort(); };
    W Filled{int(FirstID)}, Empty{int(FirstID + 1)}, Shared{int(FirstID + 2)}, Later{int(FirstID + 3)};
    for (W* List : {&Filled, &Empty, &Shared, &Later}) {
        List->Init();
        ShowThreeRows(*List);
    }
    Filled.SetItems({"a", "b", "c", "d", "e"});
    for (W* List : {&Filled, &Empty, &Shared, &Later}) {
        List->ApplyState(j, Apply);
        CheckList(*List);
        SaveAndDump(*List);
    }
    Empty.SetItems({"x", "y", "z"});
    Shared.SetModel(Filled.GetModel());
    Later.AddItem("\xFF not UTF-8");
    for (W* List : {&Filled, &Empty, &Shared, &Later}) {
        CheckList(*List);
        SaveAndDump(*List);
        List->Destroy();
    }
}

// Spin boxes of several ranges and modes: "value" of any kind ends inside the range, and
// what the field shows commits back inside it.
// The 3D viewport before Init (no toggle) and with its toggle shown: every value within its
// clamp, contrails off, auto-rotation only with the toggle shown.
void ApplyToViewport(const json& j)
{
    for (const bool bToggleShown : {false, true}) {
        GLViewport View(97);
        View.bShowSpringMapAutoRotateToggle = bToggleShown;
        // A state of another version skips the extra keys; start from off so that only an
        // applied state could turn it on.
        View.bAutoRotateSpringMap = false;
        View.ApplyState(j, Recursive());
        const JetExhaustDebugSettings& Fx = View.JetExhausts.Debug();
        if (!(View.NavWidgetSize01 >= 0.18 && View.NavWidgetSize01 <= 0.48 && View.NavWidgetMargin01 >= 0.0 &&
              View.NavWidgetMargin01 <= 0.2 && View.JetPostProcessRenderScale >= 0.5f &&
              View.JetPostProcessRenderScale <= 1.0f && View.JetFrameBudgetMs >= 1.0 &&
              View.JetFrameBudgetMs <= 100.0 && Fx.DepthFogStrength >= 0.0f && Fx.DepthFogStrength <= 1.0f &&
              int(Fx.Quality) >= 0 && int(Fx.Quality) <= 2 && !Fx.ContrailsEnabled))
            std::abort();
        if (View.bAutoRotateSpringMap && !bToggleShown)
            std::abort();
        SaveAndDump(View);
    }
}

void ApplyToSpinBoxes(const json& j)
{
    const auto Apply = [](GLChildWindow*, const json&) { std::abort(); };
    struct Range
    {
        double Min, Max;
        bool bInteger;
    };
    for (const Range& R : {Range{0.0, 100.0, false}, Range{-1e300, 1e300, false}, Range{-10.0, 10.0, true},
                           Range{0.25, 0.75, true}}) {
        GLSpinBox Spin(96);
        Spin.Init();
        Spin.bIntegerMode = R.bInteger;
        Spin.SetRange(R.Min, R.Max);
        Spin.BeginEdit();
        Spin.ApplyState(j, Apply);
        if (!(Spin.Value >= Spin.MinValue && Spin.Value <= Spin.MaxValue))
            std::abort();
        // What it shows is what it commits back, within the range.
        Spin.BeginEdit();
        Spin.CommitEditBuffer(false);
        if (!(Spin.Value >= Spin.MinValue && Spin.Value <= Spin.MaxValue))
            std::abort();
        SaveAndDump(Spin);
        Spin.Destroy();
    }
}

// An accordion takes the state after its sections exist and before them (kept for the
// sections still to come): every section ends open or closed as a boolean element or its
// argument says, its header shows it, and what it saves is one boolean per section. Through
// the versioned protocol (which may skip the extra state) only the saved shape is checked.
void CheckAccordion(const GLAccordion& A, const json* Saved, const std::vector<bool>* Before)
{
    for (size_t i = 0; i < A.Sections.size(); ++i) {
        const GLAccordion::Section& S = A.Sections[i];
        if (!S.pHeader)
            std::abort();
        // Through the protocol a header's own saved "checked" may come after the sync; the
        // next render re-syncs it, so only the direct path is held to it.
        if (!Before)
            continue;
        if (S.pHeader->bChecked != S.bExpanded)
            std::abort();
        const bool Want =
            Saved && i < Saved->size() && (*Saved)[i].is_boolean() ? (*Saved)[i].get<bool>() : (*Before)[i];
        if (S.bExpanded != Want)
            std::abort();
    }
    json Out;
    A.SerializeExtraState(Out);
    if (!Out["expanded_sections"].is_array() || Out["expanded_sections"].size() != A.Sections.size())
        std::abort();
    SaveAndDump(A);
}

void ApplyToAccordion(const json& j)
{
    const json* Saved = j.is_object() && j.contains("expanded_sections") && j["expanded_sections"].is_array()
                            ? &j["expanded_sections"]
                            : nullptr;
    const std::vector<bool> Args = {false, true, false, false};
    for (const bool bDirect : {true, false}) {
        for (const bool bSectionsFirst : {true, false}) {
            GLAccordion A(90);
            A.Init();
            A.bSingleExpand = true;
            const size_t Count = bSectionsFirst ? 3 : 4;
            auto AddAll = [&] {
                for (size_t i = 0; i < Count; ++i)
                    A.AddSection("s", nullptr, Args[i], 110.0);
            };
            if (bSectionsFirst)
                AddAll();
            if (bDirect)
                A.ApplyExtraState(j);
            else
                A.ApplyState(j, Recursive());
            if (!bSectionsFirst)
                AddAll();
            CheckAccordion(A, Saved, bDirect ? &Args : nullptr);
            A.Destroy();
        }
    }
}

// An image view takes any "zoom", "pan_x", "pan_y", "fit_mode" and "show_minimap": the zoom
// stays within its limits and the pans within the overhang of a 200 x 100 image (its size set
// as a loaded image leaves it; no texture, so no GL), and what it saves serialises.
void ApplyToImage(const json& j)
{
    GLImage Img(90);
    Img.Init();
    Img.bImageLoaded = true;
    Img.ImageWidth = 200;
    Img.ImageHeight = 100;
    Img.LX1 = -0.5, Img.LY1 = 0.5, Img.LX2 = 0.5, Img.LY2 = -0.5;
    Img.ApplyState(j, [](GLChildWindow*, const json&) { std::abort(); });
    if (!(Img.Zoom >= Img.MinZoom && Img.Zoom <= Img.MaxZoom))
        std::abort();
    if (!(Img.PanX >= 0.0 && Img.PanX <= Img.MaxPanX() && Img.PanY >= 0.0 && Img.PanY <= Img.MaxPanY()))
        std::abort();
    double X1 = 0, Top = 0, X2 = 0, Bottom = 0;
    Img.ComputeDrawRect(Img.LX1, Img.LY1, Img.LX2, Img.LY2, X1, Top, X2, Bottom);
    if (!(X2 > X1 && Top > Bottom))
        std::abort();
    json Out;
    Img.SerializeState(Out, [](const GLChildWindow*) { return json(); });
    (void)Out.dump(-1, ' ', false, json::error_handler_t::replace);
    Img.bImageLoaded = false;
    Img.Destroy();
}


// A filter bar takes "active_sort_index" of any type and size and "checked_chip_values" of
// mixed elements, before its options and chips exist (kept for them) or after; applied
// directly the index ends as the 64-bit clamp of an integer (else as it was) and the chips
// checked exactly by membership of their effective values (all unchecked by a state without
// the array once the chips exist); every button follows its chip.
std::optional<std::int64_t> SavedSortIndex(const json& j)
{
    if (!j.is_object() || !j.contains("active_sort_index"))
        return std::nullopt;
    const json& V = j["active_sort_index"];
    if (V.is_number_unsigned())
        return std::int64_t(std::min<std::uint64_t>(V.get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()));
    if (V.is_number_integer())
        return V.get<std::int64_t>();
    return std::nullopt;
}

void CheckFilterBar(const GLFilterBar& Bar, const json& j, bool bChipsFirst, int SortBefore,
                    const std::vector<bool>& CheckedBefore)
{
    const int Count = int(Bar.SortOptions.size());
    const std::optional<std::int64_t> Index = SavedSortIndex(j);
    const int WantSort = Index ? int(std::clamp<std::int64_t>(*Index, 0, Count - 1)) : SortBefore;
    if (Bar.ActiveSortIndex != WantSort)
        std::abort();
    const json* Values = j.is_object() && j.contains("checked_chip_values") && j["checked_chip_values"].is_array()
                             ? &j["checked_chip_values"]
                             : nullptr;
    for (size_t i = 0; i < Bar.Chips.size(); ++i) {
        // Chips present: a state without the array unchecks them all; chips to come keep their own.
        bool bWant = bChipsFirst ? false : CheckedBefore[i];
        if (Values) {
            bWant = false;
            for (const json& V : *Values)
                if (V.is_string() && V.get<std::string>() == GLFilterBar::EffectiveValue(Bar.Chips[i]))
                    bWant = true;
        }
        if (Bar.Chips[i].bChecked != bWant)
            std::abort();
    }
}

void ApplyToFilterBar(const json& j)
{
    const std::vector<GLFilterBar::Chip> Chips = {
        {"a", "", false}, {"B", "b", true}, {"\xff", "", false}, {"dup", "b", false}};
    const std::vector<std::string> Options = {"name", "size", "date"};
    std::vector<bool> CheckedBefore;
    for (const auto& C : Chips)
        CheckedBefore.push_back(C.bChecked);
    for (const bool bStateFirst : {false, true}) {
        for (const bool bDirect : {true, false}) {
            GLFilterBar Bar(98);
            Bar.Init();
            if (!bStateFirst) {
                Bar.SetSortOptions(Options, 1, false);
                Bar.SetChips(Chips);
            }
            if (bDirect)
                Bar.ApplyExtraState(j);
            else
                Bar.ApplyState(j, Recursive());
            if (bStateFirst) {
                if (Bar.ActiveSortIndex != 0)
                    std::abort();
                Bar.SetSortOptions(Options, 1, false);
                Bar.SetChips(Chips);
            }
            // The versioned protocol may skip the extra state; only the direct path is exact.
            if (bDirect)
                CheckFilterBar(Bar, j, !bStateFirst, 1, CheckedBefore);
            if (Bar.ActiveSortIndex < 0 || Bar.ActiveSortIndex >= int(Options.size()))
                std::abort();
            if (Bar.ChipButtons.size() != Chips.size())
                std::abort();
            for (size_t i = 0; i < Chips.size(); ++i)
                if (Bar.ChipButtons[i]->bChecked != Bar.Chips[i].bChecked)
                    std::abort();
            SaveAndDump(Bar);
            Bar.Destroy();
        }
    }
}

// A property section takes "expanded" and "section_enabled" of any type: applied directly,
// each becomes a boolean of the state or stays; either way, also through the protocol (where
// the children's own saved states may say otherwise), the toggle stays checked exactly while
// enabled and the content panel shown exactly while expanded and active exactly while also
// enabled.
bool BoolOr(const json& j, const char* Key, bool Before)
{
    return j.is_object() && j.contains(Key) && j[Key].is_boolean() ? j[Key].get<bool>() : Before;
}

void ApplyToSection(const json& j)
{
    for (const bool bDirect : {true, false}) {
        GLPropertySection S(99);
        S.Init();
        S.SetSectionEnabled(false, false);
        if (bDirect) {
            S.ApplyExtraState(j);
            if (S.bExpanded != BoolOr(j, "expanded", true) || S.bSectionEnabled != BoolOr(j, "section_enabled", false))
                std::abort();
        } else {
            S.ApplyState(j, Recursive());
        }
        const auto* Toggle = dynamic_cast<const GLToggleButton*>(S.GetChild(1));
        if (!Toggle || Toggle->bChecked != S.bSectionEnabled)
            std::abort();
        const GLPanel* Content = S.GetContentPanel();
        if (!Content || Content->bVisible != S.bExpanded || Content->bActive != (S.bExpanded && S.bSectionEnabled))
            std::abort();
        SaveAndDump(S);
        S.Destroy();
    }
}

// A property grid holding one editor of each type (captions and values not UTF-8) takes the
// children's states from the panel's list: every editor stays within its own rules, and
// after Destroy the grid holds no row.
void ApplyToPropertyGrid(const json& j)
{
    GLPropertyGrid Grid(100);
    Grid.Init();
    Grid.ColumnCount = 2;
    Grid.AddReadOnlyRow("\xff caption", "value \xc3", 30);
    GLSpinBox* Spin = Grid.AddSpinBoxRow("spin", 5, -10, 10, 0.5, 1, 30);
    GLTextInput* Input = Grid.AddTextInputRow("\xe2\x82", "text", 30);
    Grid.AddToggleRow("toggle", true, "On", "Off", 30);
    Grid.AddCustomRow("area", std::make_unique<GLTextArea>(101), 60);
    auto Drop = std::make_unique<GLDropdown>(102);
    GLDropdown* DropRaw = Drop.get();
    Grid.AddCustomRow("dropdown", std::move(Drop), 30);
    DropRaw->MaxVisibleItems = 3;
    DropRaw->SetItems({"a", "b", "c", "d", "e"});
    Input->MaxLength = 32;
    Grid.ApplyState(j, Recursive());
    if (!(Spin->Value >= -10.0 && Spin->Value <= 10.0))
        std::abort();
    if (int(Input->Text.size()) > Input->MaxLength || Input->CursorPos < 0 || Input->CursorPos > int(Input->Text.size()))
        std::abort();
    CheckList(*DropRaw);
    if (Grid.GetRows().size() != 6)
        std::abort();
    SaveAndDump(Grid);
    Grid.Destroy();
    if (!Grid.GetRows().empty())
        std::abort();
}

// An asset grid of three tiles takes "selected_index" of any type and size: an integer is
// clamped in 64 bits and then to the tiles, anything else keeps the selection; a grid without
// tiles selects nothing. Never a signal.
void ApplyToAssetGrid(const json& j)
{
    GLAssetGrid Grid(98);
    Grid.Init();
    for (int i = 0; i < 3; ++i)
        Grid.AddItem(GLAssetGrid::Item{i, "t", "s", "m", GLColor(), true});
    Grid.SetSelectedIndex(1, false);
    Grid.SignalItemClicked.connect([](int) { std::abort(); });
    Grid.ApplyState(j, [](GLChildWindow*, const json&) { std::abort(); });
    const json* Saved = j.is_object() && j.contains("selected_index") ? &j["selected_index"] : nullptr;
    // The extra state is applied only for version 1 (missing or not a number counts as 1, a
    // boolean as 1 or 0, a fraction by its whole part).
    const json* Version = j.is_object() && j.contains("state_version") ? &j["state_version"] : nullptr;
    bool bApplied = true;
    if (Version && Version->is_boolean())
        bApplied = Version->get<bool>();
    else if (Version && Version->is_number_integer())
        bApplied = !Version->is_number_unsigned() ? Version->get<std::int64_t>() == 1 : Version->get<std::uint64_t>() == 1;
    else if (Version && Version->is_number_float())
        bApplied = Version->get<double>() >= 1.0 && Version->get<double>() < 2.0;
    int Want = 1;
    if (bApplied && Saved && Saved->is_number_unsigned())
        Want = Saved->get<std::uint64_t>() >= 2 ? 2 : int(Saved->get<std::uint64_t>());
    else if (bApplied && Saved && Saved->is_number_integer())
        Want = int(std::clamp<std::int64_t>(Saved->get<std::int64_t>(), 0, 2));
    if (Grid.GetSelectedIndex() != Want || Grid.GetHoveredIndex() != -1)
        std::abort();
    SaveAndDump(Grid);
    Grid.ClearItems();
    Grid.ApplyExtraState(j);
    if (Grid.GetSelectedIndex() != -1)
        std::abort();
    Grid.Destroy();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const json State = json::parse(Data, Data + Size, nullptr, false);
    if (State.is_discarded())
        return 0;
    GLChildWindow Plain(40);
    ApplyAndCheck(Plain, State);
    Labelled Own;
    ApplyAndCheck(Own, State);
    ApplyToPanel(State);
    ApplyToTabs(State);
    ApplyToSplitter(State);
    ApplyToControls(State);
    ApplyToTextInput(State);
    ApplyToList<GLDropdown>(State, 90);
    ApplyToList<GLListBox>(State, 94);
    ApplyToSpinBoxes(State);
    ApplyToAccordion(State);
    ApplyToImage(State);
    ApplyToFilterBar(State);
    ApplyToSection(State);
    ApplyToPropertyGrid(State);
    ApplyToAssetGrid(State);
    ApplyToViewport(State);
    return 0;
}
