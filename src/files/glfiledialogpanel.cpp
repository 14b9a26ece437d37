// The file dialog's widget tree, styles, mode labels, status line, cancelling and saved
// state. Listing, selection and navigation live in glfiledialogpanel_ops.cpp.
//
// Sections, in order: [Styles], [Mode, status, cancel], [Saved state]
#include "files/glfiledialogpanel.h"

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/rend.h"
#include "text/gltheme.h"
#include "widgets/gltheme_styles.h"
#include "ui/glpanel_layout_utils.h"
#include "ui/glwindow.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltable.h"
#include "widgets/gltable_model.h"
#include "widgets/gltextinput.h"

namespace {

constexpr int kFontPx = 22;
// The date column holds "YYYY-MM-DD HH:MM" whole beside the scroll bar.
const std::vector<double> kColumnFractions = {0.46, 0.10, 0.14, 0.30};

// Called after StyleLabel on each label, so the fixed 22 pixel size stands whatever size the style
// chose.
void FixFont(GLLabel* pLabel)
{
    pLabel->FontPx = kFontPx;
    pLabel->bScaleFontWithControl = false;
}

} // namespace

GLFileDialogPanel::GLFileDialogPanel() = default;

GLFileDialogPanel::GLFileDialogPanel(int iChildWindowID) : GLPanel(iChildWindowID) {}

GLFileDialogPanel::~GLFileDialogPanel() = default;

// Builds the widgets first, then sizes, styles and connects them, and lists the start directory
// last, when the table, its model and the status label are there to take the result. False means
// the base failed or a needed widget is missing; nothing is listed then.
bool GLFileDialogPanel::Init()
{
    if (!GLPanel::Init())
        return false;
    bHasBackground = true, bHasBorder = true;
    BorderWidth = 4.0, PaddingPx = 12.0, GapPx = 10.0;
    Layout = LayoutVertical;
    bAutoLayout = true;
    GLThemeStyles::ApplyEditorPanelSurface(this);

    // The six rows top to bottom, then the widgets of the three inner rows.
    pHeaderLabel = EmplaceChild<GLLabel>(0, 16000);
    // The first number given to a child is its key within its own parent, and the layout calls
    // further down address rows and widgets by that key. Keys start again at 0 inside each inner
    // row.
    GLPanel* pLocationRow = GLPanelLayout::EmplaceRow(this, 1, 16020, 8.0, 0.0);
    GLPanel* pButtonRow = GLPanelLayout::EmplaceRow(this, 2, 16021, 8.0, 0.0);
    GLPanel* pTableArea = GLPanelLayout::EmplaceRow(this, 3, 16022, 0.0, 0.0);
    for (GLPanel* pRow : {pLocationRow, pButtonRow, pTableArea})
        pRow->bHasBorder = false;
    pStatusLabel = EmplaceChild<GLLabel>(4, 16011);
    pHintLabel = EmplaceChild<GLLabel>(5, 16012);
    pLocationLabel = pLocationRow->EmplaceChild<GLLabel>(0, 16001);
    pLocationInput = pLocationRow->EmplaceChild<GLTextInput>(1, 16002);
    pRootButton = pButtonRow->EmplaceChild<GLButton>(0, 16003);
    pHomeButton = pButtonRow->EmplaceChild<GLButton>(1, 16004);
    pUpButton = pButtonRow->EmplaceChild<GLButton>(2, 16005);
    pRefreshButton = pButtonRow->EmplaceChild<GLButton>(3, 16006);
    pOpenButton = pButtonRow->EmplaceChild<GLButton>(4, 16007);
    pCancelButton = pButtonRow->EmplaceChild<GLButton>(5, 16008);
    pTable = pTableArea->EmplaceChild<GLTable>(0, 16009);
    pTableScroll = pTableArea->EmplaceChild<GLScrollBarV>(1, 16010);
    // Made last under key 6, so it sits beneath the hint, whose text in save mode speaks of the
    // name "below".
    pNameRow = GLPanelLayout::EmplaceRow(this, 6, 16023, 8.0, 0.0);
    pNameRow->bHasBorder = false;
    pNameLabel = pNameRow->EmplaceChild<GLLabel>(0, 16013);
    pNameInput = pNameRow->EmplaceChild<GLTextInput>(1, 16014);
    // The scroll bar is not in this test: the table works without one, and it is attached further
    // down only if it exists.
    if (!pHeaderLabel || !pLocationLabel || !pLocationInput || !pRootButton || !pHomeButton || !pUpButton ||
        !pRefreshButton || !pOpenButton || !pCancelButton || !pTable || !pStatusLabel || !pHintLabel || !pNameInput)
        return false;

    SetChildLayoutFixedPx(0, 38.0);
    SetChildLayoutFixedPx(1, 40.0);
    SetChildLayoutFixedPx(2, 32.0);
    // The table is the only row with a weight, so it takes the height the others leave. Those take
    // 38 + 40 + 32 + 38 + 40 = 188 pixels plus the hint row, before gaps and padding.
    SetChildLayoutWeight(3, 1.0);
    SetChildLayoutFixedPx(4, 38.0);
    SetChildLayoutFixedPx(5, kHintRowPx);
    SetChildLayoutFixedPx(6, 40.0);
    pNameRow->SetChildLayoutFixedPx(0, 132.0);
    pNameRow->SetChildLayoutWeight(1, 1.0);
    pLocationRow->SetChildLayoutFixedPx(0, 132.0);
    pLocationRow->SetChildLayoutWeight(1, 1.0);
    // In key order: Root, Home, Up, Refresh, Open, Cancel. The weights add up to 5.36, so of 1000
    // pixels left after the gaps Refresh gets about 187 and Root about 153. A new button needs an
    // entry here and a higher loop bound.
    const double ButtonWeights[] = {0.82, 0.92, 0.82, 1.0, 0.9, 0.9};
    for (int Key = 0; Key < 6; ++Key)
        pButtonRow->SetChildLayoutWeight(Key, ButtonWeights[Key]);
    pTableArea->SetChildLayoutWeight(0, 1.0);
    pTableArea->SetChildLayoutFixedPx(1, 18.0);

    StyleLabel(pHeaderLabel, false, true);
    FixFont(pHeaderLabel);

    pLocationLabel->sText = "Location";
    StyleLabel(pLocationLabel, false, false);
    FixFont(pLocationLabel);
    pLocationInput->Placeholder = "Directory or file path...";
    StyleTextInput(pLocationInput);
    pLocationInput->FontPx = kFontPx;
    pLocationInput->SignalSubmitted.connect([this](const std::string&) { NavigateFromLocationInput(true); });
    pNameLabel->sText = "Name";
    StyleLabel(pNameLabel, false, false);
    FixFont(pNameLabel);
    pNameInput->Placeholder = "File name...";
    StyleTextInput(pNameInput);
    pNameInput->FontPx = kFontPx;
    pNameInput->SignalSubmitted.connect([this](const std::string&) { ChooseSavePath(); });

    // The Open button is left out because its text depends on the mode; SyncSelectionModeLabels
    // writes it.
    const std::pair<GLButton*, const char*> Texts[] = {
        {pRootButton, "Root"}, {pHomeButton, "Home"}, {pUpButton, "Up"}, {pRefreshButton, "Refresh"},
        {pCancelButton, "Cancel"}};
    for (const auto& [pButton, Text] : Texts)
        pButton->sText = Text;
    for (GLButton* pButton : {pRootButton, pHomeButton, pUpButton, pRefreshButton, pOpenButton, pCancelButton})
        StyleButton(pButton);
    pRootButton->SignalButtonClick.connect([this] { NavigateToPath("/", true); });
    pHomeButton->SignalButtonClick.connect([this] { NavigateToPath(HomeDirectoryPath(), true); });
    pUpButton->SignalButtonClick.connect([this] { NavigateToParent(); });
    pRefreshButton->SignalButtonClick.connect([this] {
        RefreshDirectoryListing();
        // Set after the listing, so this sentence is the one left showing.
        SetStatusTextInternal("Refreshed directory listing.", true);
    });
    pOpenButton->SignalButtonClick.connect([this] { OpenSelectedPath(); });
    pCancelButton->SignalButtonClick.connect([this] { CancelDialog(); });

    StyleTable(pTable);
    if (pTableScroll)
        pTable->AttachScrollBar(pTableScroll);
    pTableModel = std::make_shared<GLTableModel>();
    pTableModel->SetHeaders({"Name", "Type", "Size", "Modified"});
    pTable->SetModel(pTableModel);
    // Again now that the four columns exist: before, the fractions fell back to equal ones.
    pTable->SetColumnFractions(kColumnFractions);
    // Row selections made while bSyncingUi is set are not read back, so updating the table from
    // the panel's own state does not come round as a user's choice.
    pTable->SignalRowSelected.connect([this](int) {
        if (!bSyncingUi)
            SyncSelectionFromTable();
    });
    pTable->SignalRowActivated.connect([this](int) { EnterSelectedEntry(); });

    StyleLabel(pStatusLabel, true, false);
    FixFont(pStatusLabel);
    StyleLabel(pHintLabel, false, false);
    pHintLabel->Alignment = GLLabel::AlignCenter;
    FixFont(pHintLabel);
    // A long path or a narrow dialog: the line ends in "..." rather than running under the
    // label's edges.
    pStatusLabel->bElideLines = true;
    pHintLabel->bElideLines = true;
    // The hint wraps at spaces, its row as high as its lines (FitHintToWidth).
    pHintLabel->bWrapText = true;

    // A mode chosen while the labels were still null was only stored; its texts and the name row's
    // visibility are put in place here.
    SyncSelectionModeLabels();
    SetTabFocusOrder({pLocationInput, pRootButton, pHomeButton, pUpButton, pRefreshButton, pOpenButton,
                      pCancelButton, pTable, pNameInput});

    // An empty home path falls back to the root, so the first listing has a directory to read.
    CurrentDirectory = HomeDirectoryPath();
    if (CurrentDirectory.empty())
        CurrentDirectory = "/";
    RefreshDirectoryListing();
    return true;
}

// The pointers go to null before the base destroys the children they point to, so the null checks
// in the other methods hold from here on. The selection mode and the status text are kept.
void GLFileDialogPanel::Destroy()
{
    pHeaderLabel = nullptr, pLocationLabel = nullptr, pLocationInput = nullptr;
    pRootButton = nullptr, pHomeButton = nullptr, pUpButton = nullptr, pRefreshButton = nullptr;
    pOpenButton = nullptr, pCancelButton = nullptr, pTable = nullptr, pTableScroll = nullptr;
    pStatusLabel = nullptr, pHintLabel = nullptr;
    pNameRow = nullptr, pNameLabel = nullptr, pNameInput = nullptr;
    pTableModel.reset();
    Entries.clear();
    CurrentDirectory.clear();
    SelectedPath.clear();
    ListedDirectory.clear();
    GLPanel::Destroy();
}

void GLFileDialogPanel::Render(double DeltaX, double DeltaY)
{
    // Pending changes come in first, then the columns are fitted to them, then the base lays out
    // and draws. That layout may change the table's width, hence the second fit afterwards. Both
    // Render overloads must keep this order.
    EnsureUiUpToDate();
    FitTableToContent();
    GLPanel::Render(DeltaX, DeltaY);
    RefitAfterLayout();
}

void GLFileDialogPanel::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                               double DeltaY)
{
    EnsureUiUpToDate();
    FitTableToContent();
    GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
    RefitAfterLayout();
}

void GLFileDialogPanel::RefitAfterLayout()
{
    // Laid out afresh (the first frame, a new size): fitted for the next frame.
    const double Before = FittedTableWidthPx;
    FitTableToContent();
    // Only a changed width asks for another frame. If the fit goes from 800 to 760 pixels, one
    // more frame is drawn; that one finds 760 again and asks for nothing, so the redraws end.
    if (FittedTableWidthPx != Before && p && p->pRend)
        p->pRend->invalidateFullFrame(RenderDamageReason::Unknown);
}

void GLFileDialogPanel::MouseProcessing()
{
    // Mouse input can come before the next draw, so the same update runs here and a click meets
    // current rows rather than old ones.
    EnsureUiUpToDate();
    GLPanel::MouseProcessing();
}

// ----
// [Styles]
// ----

void GLFileDialogPanel::StyleLabel(GLLabel* pLabel, bool bStatus, bool bHeader) const
{
    // The helper takes header before status, the reverse of this method's own order; swapping them
    // would style the header as a status line.
    if (pLabel)
        GLThemeStyles::ApplyEditorLabelStyle(pLabel, bHeader, bStatus, 15);
}

void GLFileDialogPanel::StyleButton(GLButton* pButton) const
{
    if (pButton)
        GLThemeStyles::ApplyEditorButtonStyle(pButton);
}

void GLFileDialogPanel::StyleTextInput(GLTextInput* pInput) const
{
    if (!pInput)
        return;
    // The same limit for the location and the file name, since both inputs are styled here.
    pInput->MaxLength = 4096;
    GLThemeStyles::ApplyEditorTextInputStyle(pInput);
}

void GLFileDialogPanel::StyleTable(GLTable* pTarget) const
{
    if (!pTarget)
        return;
    pTarget->bScaleFontWithControl = false;
    pTarget->bEditable = false;
    pTarget->FontPx = kFontPx;
    pTarget->MouseWheelRows = 1;
    pTarget->MinColumnWidthPx = 72.0;
    pTarget->HeaderHeightPx = 36.0;
    pTarget->RowHeightPx = 38.0;
    pTarget->SetColumnFractions(kColumnFractions);
    // A long name loses its middle inside its column, the names in sight cut together.
    pTarget->bElideCellText = true;
    // One entry, for column 0, the name: cutting its middle keeps the file ending readable.
    pTarget->ElideMiddleColumns = {true};
}

// ----
// [Mode, status, cancel]
// ----

void GLFileDialogPanel::SetSelectionMode(SelectionMode Mode)
{
    // Choosing the current mode again keeps the selection and only rewrites the labels.
    if (Mode == CurrentSelectionMode) {
        SyncSelectionModeLabels();
        return;
    }
    // The new mode is stored and the old path dropped before the table's row is cleared, so
    // whatever reacts to the row change already sees both. A path picked in one mode does not
    // carry over to the next: a file chosen for opening would be no answer in folder mode.
    CurrentSelectionMode = Mode;
    SelectedPath.clear();
    if (pTable)
        pTable->SelectRow(-1);
    SyncSelectionModeLabels();
}

void GLFileDialogPanel::SyncSelectionModeLabels()
{
    // Before Init and after Destroy there is nothing to write to; Init calls this again once the
    // labels exist.
    if (!pHeaderLabel || !pOpenButton || !pHintLabel)
        return;
    // The input too, so that Tab passes it by in the other modes.
    for (GLChildWindow* pName : {static_cast<GLChildWindow*>(pNameRow), static_cast<GLChildWindow*>(pNameInput)})
        if (pName)
            pName->bVisible = CurrentSelectionMode == SaveFile;
    switch (CurrentSelectionMode) {
    case SaveFile: {
        pHeaderLabel->sText = "Save File";
        pOpenButton->sText = "Save";
        // If SaveEndings gives ".txt", the hint reads "Type a name ending in .txt below, then
        // press Save."; with no endings the hint asks for any name.
        const std::string Endings = SaveEndings();
        pHintLabel->sText = Endings.empty() ? "Type a file name below, then press Save."
                                            : "Type a name ending in " + Endings + " below, then press Save.";
        break;
    }
    case OpenMultipleFiles:
        pHeaderLabel->sText = "Open Files";
        pOpenButton->sText = "Open";
        pHintLabel->sText = "Use Shift-click to select a file range, then press Open.";
        break;
    case SelectFolder:
        pHeaderLabel->sText = "Select Folder";
        pOpenButton->sText = "Select";
        pHintLabel->sText = "Open folders to browse, then press Select for the current folder.";
        break;
    // Opening a single file, and any mode without a case of its own.
    default:
        pHeaderLabel->sText = "Open File";
        pOpenButton->sText = "Open";
        pHintLabel->sText = "Double-click a folder to enter it, or a file to choose it.";
        break;
    }
}

// Without the input the name is dropped, not kept for later, so call this after Init.
void GLFileDialogPanel::SetSaveName(const std::string& Name)
{
    if (pNameInput)
        pNameInput->SetText(Name, false);
}

std::string GLFileDialogPanel::GetSaveName() const
{
    // Trimmed, so " notes.txt " gives "notes.txt" and a name of blanks alone counts as empty, the
    // same answer as with no input at all.
    return pNameInput ? TrimCopy(pNameInput->Text) : std::string();
}

void GLFileDialogPanel::SetStatusTextInternal(const std::string& Text, bool bEmitSignal)
{
    // Kept in the panel even when there is no label. The signal goes out last, so a listener finds
    // field and label already up to date.
    StatusText = Text;
    if (pStatusLabel)
        pStatusLabel->sText = StatusText;
    if (bEmitSignal)
        SignalStatusChanged.emit(StatusText);
}

void GLFileDialogPanel::HideParentWindow()
{
    // A plain field write: no window event, nothing destroyed; the host shows it again.
    if (HideParentOnComplete && pParentGLWindow)
        pParentGLWindow->bVisible = false;
}

// The window is hidden before the signal goes out, so a handler that shows it again is not undone.
// The status is set after the handlers return, so they must not destroy the panel; a host also
// hears the status change after the cancel.
void GLFileDialogPanel::CancelDialog()
{
    HideParentWindow();
    SignalCancelled.emit();
    SetStatusTextInternal("Closed file dialog.", true);
}

// ----
// [Saved state]
// ----

void GLFileDialogPanel::SerializeState(json& j, const StateSerializer& SerializeChild) const
{
    GLPanel::SerializeState(j, SerializeChild);
    // Raw bytes: whatever writes the state text replaces what is not UTF-8.
    j["current_directory"] = CurrentDirectory;
    j["selected_path"] = SelectedPath;
}

void GLFileDialogPanel::ApplyState(const json& j, const StateApplier& ApplyChild)
{
    GLPanel::ApplyState(j, ApplyChild);
    // Gives false and leaves Out untouched when the state is no object, the key is missing or its
    // value is not a string, so damaged state leads to the fallbacks below rather than an
    // exception.
    const auto StringAt = [&](const char* Key, std::string& Out) {
        if (!j.is_object())
            return false;
        const auto It = j.find(Key);
        if (It == j.end() || !It->is_string())
            return false;
        Out = It->get<std::string>();
        return true;
    };
    if (!StringAt("current_directory", CurrentDirectory))
        CurrentDirectory = HomeDirectoryPath();
    // Cleared rather than kept: a selection from before the state was applied may not belong to
    // the restored directory.
    if (!StringAt("selected_path", SelectedPath))
        SelectedPath.clear();
    // Only a mark: the directory is not read here, and the rows still show the old listing until
    // the refresh is carried out.
    bRefreshPending = true;
}
