// The clip panel's widget tree, styles, saved and project state, per-frame calls and
// teardown. The actions, the table's contents and the live labels are in
// glclipcontrolpanel_actions.cpp.
//
// Sections, in order: [Life cycle], [Styles], [State]
#include "video/glclipcontrolpanel.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "ui/glpanel_layout_utils.h"
#include "ui/glutf8.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltable.h"
#include "widgets/gltable_model.h"
#include "widgets/gltextinput.h"
#include "widgets/gltheme_styles.h"

namespace {

using json = nlohmann::json;

// Init sets this without emitting SignalStatusChanged, and it replaces any status text kept from
// before a Destroy.
constexpr const char* kInitialHint = "Save timeline In/Out as clips, add markers, then reload or export them.";

// Direct children of the panel, by key.
enum PanelKey
{
    KeyHeader = 0,
    KeySource = 1,
    KeyRange = 2,
    KeyMarker = 3,
    KeyNameRow = 4,
    KeyActionRow1 = 5,
    KeyActionRow2 = 6,
    // Must stay equal to kClipTableRowKey in the actions code: UpdateTableColumnLayout looks the
    // row up by that number, and its column sums start from the row's rectangle.
    KeyTableRow = 7,
    KeyStatus = 8,
};

// The ordinal a saved state carries, as the panel keeps it: within 1 .. INT_MAX - 1 so that
// the next clip can always count on. Only integers count.
int OrdinalFromJson(const json& Value)
{
    // Tested before the signed case because is_number_integer is also true for unsigned values.
    // Read as int64, 18446744073709551615 would turn into -1 and end up as 1 instead of INT_MAX -
    // 1.
    if (Value.is_number_unsigned()) {
        const auto V = Value.get<std::uint64_t>();
        // The comparison is made in 64 bits, before narrowing to int: 2147483647 gives 2147483646,
        // and 0 gives 1.
        return V >= std::uint64_t(INT_MAX) ? INT_MAX - 1 : std::max(int(V), 1);
    }
    if (Value.is_number_integer()) {
        const auto V = Value.get<std::int64_t>();
        return int(std::clamp<std::int64_t>(V, 1, INT_MAX - 1));
    }
    // A float such as 7.0, a string or null lands here, so numbering restarts at 1.
    return 1;
}

float ColourFromJson(const json& Value, float Default)
{
    if (!Value.is_number())
        return Default;
    const double V = Value.get<double>();
    // std::clamp hands NaN back unchanged, since each of its comparisons is false, so NaN has to
    // be caught first. Ordinary values outside the range are pulled in: 1.7 becomes 1.0.
    if (std::isnan(V))
        return Default;
    return float(std::clamp(V, 0.0, 1.0));
}

// A string member, or empty.
std::string StringMember(const json& Object, const char* Key)
{
    // The type is tested before get, which throws when a member such as "name" holds a number.
    // ApplyProjectState relies on this to accept outside data without throwing.
    const auto It = Object.find(Key);
    return It != Object.end() && It->is_string() ? It->get<std::string>() : std::string();
}

} // namespace

// ----
// [Life cycle]
// ----

GLClipControlPanel::GLClipControlPanel() : ExportLifetimeToken(std::make_shared<std::atomic<bool>>(true)) {}

GLClipControlPanel::GLClipControlPanel(int iChildWindowID)
    : GLPanel(iChildWindowID), ExportLifetimeToken(std::make_shared<std::atomic<bool>>(true))
{
}

// A late export completion finds the token false or gone, whether or not Destroy ran.
GLClipControlPanel::~GLClipControlPanel()
{
    // The export completion holds a raw panel pointer and a weak reference to this token, and
    // tests the token before it follows the pointer. The token is null here once Destroy has reset
    // it.
    if (ExportLifetimeToken)
        ExportLifetimeToken->store(false);
}

bool GLClipControlPanel::Init()
{
    if (!GLPanel::Init())
        return false;
    GLPanelLayout::ConfigureRootColumn(this, 10.0, 12.0);
    GLThemeStyles::ApplyEditorPanelSurface(this);
    if (pBorderColor)
        pBorderColor->R = 0.72f, pBorderColor->G = 0.80f, pBorderColor->B = 0.92f;

    // The first number is the key that the layout calls below use. Keys count within one parent,
    // so the children of each row start again at 0.
    pHeaderLabel = EmplaceChild<GLLabel>(KeyHeader, 7000);
    pSourceLabel = EmplaceChild<GLLabel>(KeySource, 7001);
    pRangeLabel = EmplaceChild<GLLabel>(KeyRange, 7002);
    pMarkerLabel = EmplaceChild<GLLabel>(KeyMarker, 7003);
    GLPanel* pNameRow = GLPanelLayout::EmplaceRow(this, KeyNameRow, 7020, 8.0, 0.0);
    GLPanel* pActionRow1 = GLPanelLayout::EmplaceRow(this, KeyActionRow1, 7021, 8.0, 0.0);
    GLPanel* pActionRow2 = GLPanelLayout::EmplaceRow(this, KeyActionRow2, 7022, 8.0, 0.0);
    GLPanel* pTableRow = GLPanelLayout::EmplaceRow(this, KeyTableRow, 7023, 0.0, 0.0);
    pStatusLabel = EmplaceChild<GLLabel>(KeyStatus, 7017);
    for (GLPanel* pRow : {pNameRow, pActionRow1, pActionRow2, pTableRow})
        pRow->bHasBorder = false;
    pNameLabel = pNameRow->EmplaceChild<GLLabel>(0, 7004);
    pNameInput = pNameRow->EmplaceChild<GLTextInput>(1, 7005);
    pSaveRangeButton = pNameRow->EmplaceChild<GLButton>(2, 7006);
    pRenameButton = pActionRow1->EmplaceChild<GLButton>(0, 7007);
    pAddMarkerButton = pActionRow1->EmplaceChild<GLButton>(1, 7008);
    pClearRangeButton = pActionRow1->EmplaceChild<GLButton>(2, 7009);
    pLoadButton = pActionRow1->EmplaceChild<GLButton>(3, 7010);
    pJumpButton = pActionRow2->EmplaceChild<GLButton>(0, 7011);
    pJumpOutButton = pActionRow2->EmplaceChild<GLButton>(1, 7012);
    pExportButton = pActionRow2->EmplaceChild<GLButton>(2, 7013);
    pDeleteButton = pActionRow2->EmplaceChild<GLButton>(3, 7014);
    pTable = pTableRow->EmplaceChild<GLTable>(0, 7015);
    pTableScroll = pTableRow->EmplaceChild<GLScrollBarV>(1, 7016);
    // The scroll bar is not among the tested widgets: Init goes on without it and skips the attach
    // further down.
    if (!pHeaderLabel || !pSourceLabel || !pRangeLabel || !pMarkerLabel || !pNameLabel || !pNameInput ||
        !pSaveRangeButton || !pRenameButton || !pAddMarkerButton || !pClearRangeButton || !pLoadButton ||
        !pJumpButton || !pJumpOutButton || !pExportButton || !pDeleteButton || !pTable || !pStatusLabel)
        return false;

    SetChildLayoutFixedPx(KeyHeader, 28.0);
    SetChildLayoutFixedPx(KeySource, 26.0);
    SetChildLayoutFixedPx(KeyRange, 26.0);
    SetChildLayoutFixedPx(KeyMarker, 26.0);
    SetChildLayoutFixedPx(KeyNameRow, 34.0);
    SetChildLayoutFixedPx(KeyActionRow1, 32.0);
    SetChildLayoutFixedPx(KeyActionRow2, 32.0);
    // The fixed rows take 28 + 3 * 26 + 34 + 2 * 32 + 28 = 232 px besides spacing and padding. The
    // table row is the one weighted child, so it takes the height that is left.
    SetChildLayoutWeight(KeyTableRow, 1.0);
    SetChildLayoutFixedPx(KeyStatus, 28.0);
    pNameRow->SetChildLayoutFixedPx(0, 84.0);
    pNameRow->SetChildLayoutWeight(1, 1.0);
    pNameRow->SetChildLayoutFixedPx(2, 144.0);
    // The last button of each action row is a little wider.
    for (GLPanel* pRow : {pActionRow1, pActionRow2})
        for (int Key = 0; Key < 4; ++Key)
            pRow->SetChildLayoutWeight(Key, Key == 3 ? 1.05 : 1.0);
    pTableRow->SetChildLayoutWeight(0, 1.0);
    pTableRow->SetChildLayoutFixedPx(1, 14.0);

    pHeaderLabel->sText = "Clip Workflow";
    StyleLabel(pHeaderLabel, false, true);
    for (GLLabel* pLabel : {pSourceLabel, pRangeLabel, pMarkerLabel})
        StyleLabel(pLabel, false, false);
    pNameLabel->sText = "Name";
    StyleLabel(pNameLabel, false, false);
    pNameInput->Placeholder = "Clip name...";
    StyleTextInput(pNameInput);

    struct ButtonWiring
    {
        GLButton* pButton;
        const char* Text;
        void (GLClipControlPanel::*Action)();
    };
    // A button missing from this list gets neither text nor click action. A new one also belongs
    // in the null test above, the tab order below and the resets in Destroy.
    const ButtonWiring Buttons[] = {
        {pSaveRangeButton, "Save Range", &GLClipControlPanel::SaveCurrentRangeAsClip},
        {pRenameButton, "Rename", &GLClipControlPanel::RenameSelectedClip},
        {pAddMarkerButton, "Mark Now", &GLClipControlPanel::AddCurrentMarker},
        {pClearRangeButton, "Clear I/O", &GLClipControlPanel::ClearCurrentRange},
        {pLoadButton, "Load", &GLClipControlPanel::LoadSelectedClip},
        {pJumpButton, "Jump In", &GLClipControlPanel::JumpToSelectedClip},
        {pJumpOutButton, "Jump Out", &GLClipControlPanel::JumpOutSelectedClip},
        {pExportButton, "Export", &GLClipControlPanel::ExportSelectedClip},
        {pDeleteButton, "Delete", &GLClipControlPanel::DeleteSelectedClip},
    };
    for (const ButtonWiring& B : Buttons) {
        B.pButton->sText = B.Text;
        StyleButton(B.pButton);
        // Action is copied into the slot because Buttons is a local array: a reference to B would
        // dangle once Init returns.
        B.pButton->SignalButtonClick.connect([this, Action = B.Action] { (this->*Action)(); });
    }
    // The submitted text is not used here: RenameSelectedClip reads and trims the input's text
    // itself, and reports when no clip is selected or the name is blank.
    pNameInput->SignalSubmitted.connect([this](const std::string&) { RenameSelectedClip(); });

    StyleTable(pTable);
    if (pTableScroll)
        pTable->AttachScrollBar(pTableScroll);
    // Must exist before RebuildTableModel runs, which returns at once without a model.
    pTableModel = std::make_shared<GLTableModel>();
    // The order is shared with ClipRow, the fractions in StyleTable and the width arrays behind
    // FitColumnWidthsPx, where Source is column 5. A column added or moved here has to change in
    // all of them.
    pTableModel->SetHeaders({"Name", "In", "Out", "Len", "Color", "Source"});
    pTable->SetModel(pTableModel);
    // Selecting a row overwrites whatever was typed in the name input. The flag is set while
    // SyncNameInputFromSelection writes, so a selection signal raised during that write does not
    // start another one.
    pTable->SignalRowSelected.connect([this](int) {
        if (!bSyncingUi)
            SyncNameInputFromSelection();
    });
    pTable->SignalRowActivated.connect([this](int) { LoadSelectedClip(); });

    StyleLabel(pStatusLabel, true, false);
    SetTabFocusOrder({pNameInput, pSaveRangeButton, pRenameButton, pAddMarkerButton, pClearRangeButton, pLoadButton,
                      pJumpButton, pJumpOutButton, pExportButton, pDeleteButton, pTable});
    SetStatusTextInternal(kInitialHint, false);
    // Clips may already be held here, from ApplyProjectState before Init or from before a Destroy.
    // Their rows could not be built without a model, so they are built now.
    RebuildTableModel();
    UpdateLiveLabels();
    return true;
}

void GLClipControlPanel::Destroy()
{
    // Comes first, while the status label still exists, so that a result already stored can be
    // shown there. It also emits SignalStatusChanged, so slots may run at this point.
    PumpExportResult();
    // Orphan a running export: its completion finds another generation and a false token.
    ExportGeneration.fetch_add(1);
    if (ExportLifetimeToken)
        ExportLifetimeToken->store(false);
    ExportLifetimeToken.reset();
    // The pointers are cleared before the base class tears down the children that own the widgets.
    // The panel's methods test for null, so a call arriving later skips the widget instead of
    // following a dangling pointer.
    pHeaderLabel = pSourceLabel = pRangeLabel = pMarkerLabel = pNameLabel = nullptr;
    pNameInput = nullptr;
    pSaveRangeButton = pRenameButton = pAddMarkerButton = pClearRangeButton = pLoadButton = nullptr;
    pJumpButton = pJumpOutButton = pExportButton = pDeleteButton = nullptr;
    pTable = nullptr;
    pTableScroll = nullptr;
    pStatusLabel = nullptr;
    pTableModel.reset();
    GLPanel::Destroy();
}

void GLClipControlPanel::Render(double DeltaX, double DeltaY)
{
    // The order matters within the frame: the result and label texts are set before the base class
    // draws them, and the column fit sets the font size, row height and fractions the table is
    // drawn with. Fitting on each frame also follows a resized window without a resize event.
    PumpExportResult();
    UpdateLiveLabels();
    UpdateTableColumnLayout();
    GLPanel::Render(DeltaX, DeltaY);
}

void GLClipControlPanel::MouseProcessing()
{
    // PumpExportResult clears the pending flag under the mutex, so whichever of this and Render
    // comes first shows the result, and it is shown once. Column fitting is left to Render.
    PumpExportResult();
    UpdateLiveLabels();
    GLPanel::MouseProcessing();
}

// ----
// [Styles]
// ----

void GLClipControlPanel::StyleLabel(GLLabel* pLabel, bool bStatus, bool bHeader) const
{
    if (!pLabel)
        return;
    // The two flags are passed in the reverse of this method's own parameter order: a status label
    // arrives as (true, false) and is handed on as (false, true).
    GLThemeStyles::ApplyEditorLabelStyle(pLabel, bHeader, bStatus, 15);
    // The sizes as given: grown with the row height, the status hint runs out of its row.
    pLabel->bScaleFontWithControl = false;
    // A status longer than its row (a source's long name) ends in "..." inside it.
    pLabel->bElideLines = bStatus;
}

void GLClipControlPanel::StyleButton(GLButton* pButton) const
{
    if (pButton)
        GLThemeStyles::ApplyEditorButtonStyle(pButton);
}

void GLClipControlPanel::StyleTextInput(GLTextInput* pInput) const
{
    if (pInput)
        GLThemeStyles::ApplyEditorTextInputStyle(pInput);
}

int GLClipControlPanel::ClipTableStyleFontPx()
{
    const int SmallerPx = p && p->pRend ? p->pRend->FontSmallerPx : 14;
    // The cut at 17 keeps the result from falling below 8, since 17 / 2 is already 8 in integers.
    // 18 gives 9 and 21 gives 10.
    return SmallerPx <= 17 ? 8 : SmallerPx / 2;
}

void GLClipControlPanel::StyleTable(GLTable* pTarget) const
{
    if (!pTarget)
        return;
    // These are starting values. Once the panel has a usable rectangle, UpdateTableColumnLayout
    // replaces the font size, turns font scaling off, lowers the minimum column width to 44 and
    // sets new fractions.
    pTarget->HeaderRatio = 0.16;
    pTarget->MouseWheelRows = 1;
    pTarget->FontPx = ClipTableStyleFontPx();
    pTarget->bScaleFontWithControl = true;
    // A name or source wider than its column leaves out its middle ("...") inside it, so
    // both its ends show.
    pTarget->bElideCellText = true;
    pTarget->bEditable = false;
    pTarget->MinColumnWidthPx = 48.0;
    pTarget->SetColumnFractions({0.11, 0.07, 0.07, 0.07, 0.05, 0.63});
}

// ----
// [State]
// ----

void GLClipControlPanel::SerializeState(json& j, const StateSerializer& SerializeChild) const
{
    GLPanel::SerializeState(j, SerializeChild);
    // Without this test SerializeProjectState would turn a non-object left by the base class into
    // an object.
    if (j.is_object())
        SerializeProjectState(j);
}

void GLClipControlPanel::ApplyState(const json& j, const StateApplier& ApplyChild)
{
    GLPanel::ApplyState(j, ApplyChild);
    // Runs whatever j holds, so a state without the project keys empties the clip list instead of
    // leaving the old clips in place.
    ApplyProjectState(j);
}

void GLClipControlPanel::SerializeProjectState(json& j) const
{
    if (!j.is_object())
        j = json::object();
    j["next_clip_ordinal"] = NextClipOrdinal;
    // nlohmann's dump throws by default on a string that is not valid UTF-8, and a Linux file name
    // can hold nearly any bytes. Every free text therefore goes through ReplaceInvalid before it
    // enters the JSON.
    j["pending_name"] = pNameInput ? GLUtf8::ReplaceInvalid(pNameInput->Text) : std::string();
    j["selected_row"] = pTable ? pTable->SelectedRow : -1;
    // Made an array explicitly, so that a panel without clips writes [] and not null.
    json List = json::array();
    for (const SavedClip& Clip : Clips) {
        // Every inner pair starts with a string, so the library builds an object from the list.
        // The keys must match those ApplyProjectState reads. Widening a float to double is exact,
        // so colours survive the round trip unchanged.
        List.push_back({
            {"name", GLUtf8::ReplaceInvalid(Clip.Name)},
            {"source_path", GLUtf8::ReplaceInvalid(Clip.SourcePath)},
            {"source_label", GLUtf8::ReplaceInvalid(Clip.SourceLabel)},
            {"color_name", GLUtf8::ReplaceInvalid(Clip.ColorName)},
            {"color_r", double(Clip.ColorR)},
            {"color_g", double(Clip.ColorG)},
            {"color_b", double(Clip.ColorB)},
            {"color_a", double(Clip.ColorA)},
            {"start_sec", Clip.StartSec},
            {"end_sec", Clip.EndSec},
        });
    }
    j["clips"] = std::move(List);
}

void GLClipControlPanel::ApplyProjectState(const json& j)
{
    const bool bObject = j.is_object();
    // Set before the clips are read, because unnamed entries take their numbers from it. With a
    // saved ordinal of 5 and two unnamed clips, they become "Clip 5" and "Clip 6" and the counter
    // ends at 7.
    NextClipOrdinal = 1;
    if (bObject) {
        if (const auto It = j.find("next_clip_ordinal"); It != j.end())
            NextClipOrdinal = OrdinalFromJson(*It);
    }
    Clips.clear();
    const auto ClipsIt = bObject ? j.find("clips") : j.end();
    if (bObject && ClipsIt != j.end() && ClipsIt->is_array()) {
        for (const json& Entry : *ClipsIt) {
            if (!Entry.is_object())
                continue;
            const auto Start = Entry.find("start_sec"), End = Entry.find("end_sec");
            // Entries are dropped before a name is given, here and at the finite test below, so a
            // dropped one uses up no ordinal.
            if (Start == Entry.end() || End == Entry.end() || !Start->is_number() || !End->is_number())
                continue;
            SavedClip Clip;
            Clip.Name = StringMember(Entry, "name");
            Clip.SourcePath = StringMember(Entry, "source_path");
            Clip.SourceLabel = StringMember(Entry, "source_label");
            Clip.ColorName = StringMember(Entry, "color_name");
            const auto Colour = [&](const char* Key, float Default) {
                const auto It = Entry.find(Key);
                return It == Entry.end() ? Default : ColourFromJson(*It, Default);
            };
            // The fallback is the field's own initial value, so an entry without colour members
            // gets 0.98, 0.56, 0.22, 1.0.
            Clip.ColorR = Colour("color_r", Clip.ColorR);
            Clip.ColorG = Colour("color_g", Clip.ColorG);
            Clip.ColorB = Colour("color_b", Clip.ColorB);
            Clip.ColorA = Colour("color_a", Clip.ColorA);
            Clip.StartSec = Start->get<double>();
            Clip.EndSec = End->get<double>();
            // Numbers beyond double's range parse as infinities: no range either.
            if (!std::isfinite(Clip.StartSec) || !std::isfinite(Clip.EndSec))
                continue;
            // Keeps StartSec <= EndSec, which SavedClip promises: 12.0 to 4.5 is stored as 4.5 to
            // 12.0. It has to follow the finite test, since a comparison with NaN is false and
            // would let the pair through. Equal ends stay, as a clip of length zero.
            if (Clip.EndSec < Clip.StartSec)
                std::swap(Clip.StartSec, Clip.EndSec);
            if (Clip.Name.empty())
                Clip.Name = "Clip " + std::to_string(TakeClipOrdinal());
            // An empty path yields "Unknown Source", so the label is not left blank even without a
            // path.
            if (Clip.SourceLabel.empty())
                Clip.SourceLabel = BaseNameFromPath(Clip.SourcePath);
            if (Clip.ColorName.empty())
                Clip.ColorName = "Custom";
            Clips.push_back(std::move(Clip));
        }
    }
    // The rows must be in the model before SelectRow is asked for one of them.
    RebuildTableModel();
    int Selected = -1;
    if (bObject) {
        const auto It = j.find("selected_row");
        if (It != j.end() && It->is_number_unsigned()) {
            // The bound is the number of clips kept, not the number of entries read: with three
            // entries, one of them dropped, a saved row 2 selects nothing. Comparing in 64 bits
            // before the cast stops 4294967296 from wrapping to row 0.
            if (It->get<std::uint64_t>() < Clips.size())
                Selected = int(It->get<std::uint64_t>());
        } else if (It != j.end() && It->is_number_integer()) {
            // Negative rows arrive here, such as the -1 that is written when nothing is selected,
            // and leave Selected at -1.
            const std::int64_t Row = It->get<std::int64_t>();
            if (Row >= 0 && Row < std::int64_t(Clips.size()))
                Selected = int(Row);
        }
    }
    SelectRow(Selected);
    // Called directly rather than left to the table's selection signal, so the input is also
    // emptied when no clip is selected.
    SyncNameInputFromSelection();
    UpdateLiveLabels();
}

void GLClipControlPanel::ClearProjectState()
{
    // The next saved clip is "Clip 1" again, in the first palette colour. A running export is not
    // affected, as its job works on its own copy of the clip.
    NextClipOrdinal = 1;
    Clips.clear();
    if (pNameInput)
        pNameInput->SetText("", false);
    RebuildTableModel();
    SelectRow(-1);
    SyncNameInputFromSelection();
    UpdateLiveLabels();
}
