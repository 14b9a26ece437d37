#include "tools/keybind_editor_window.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "platform/sdl_compat_keys.h"
#include "services/app_paths.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "widgets/gltheme_styles.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glscrollbarv.h"
#include "widgets/glsearchbox.h"
#include "widgets/gltextinput.h"
#include "widgets/gltable.h"

namespace {

constexpr const char* kIntroText =
    "Click a Primary or Secondary cell to rebind. Delete/Backspace or Clear Binding removes the selected slot.";

// The status label's place as a fraction of the content height, and the gap above it to the
// table; the label grows upwards from kStatusSY2 when its text needs more lines.
constexpr double kStatusSY1 = 0.8, kStatusSY2 = 0.855, kStatusGap = 0.02;
// Rows the table shows when it has the room.
constexpr int kTableRows = 14;
// The search row's top and its height at the least, as fractions of the content height, the
// most it grows to for its text, and the gap below it to the table.
constexpr double kSearchSY1 = 0.045, kSearchRow = 0.07, kSearchMaxRow = 0.14, kSearchGap = 0.025;

// Category, Action, Primary, Secondary, Status: the widths the columns have while their texts
// fit in them.
std::vector<double> ColumnFractions()
{
    return {0.17, 0.30, 0.18, 0.18, 0.17};
}

// Column widths in pixels for texts Need pixels wide in a table Width wide: the stated
// fractions while every text fits in them; else each column its text's width, the room left
// shared in the stated proportions; else, when the texts are too wide together, the narrow
// columns their widths and the wide ones an equal share of the rest.
std::vector<double> FitColumnWidths(const std::vector<double>& Need, double Width)
{
    const std::vector<double> Fractions = ColumnFractions();
    std::vector<double> Widths(Need.size());
    bool bFits = true;
    double NeedSum = 0.0;
    for (size_t Col = 0; Col < Need.size(); ++Col) {
        Widths[Col] = Fractions[Col] * Width;
        bFits = bFits && Need[Col] <= Widths[Col];
        NeedSum += Need[Col];
    }
    if (bFits)
        return Widths;
    if (NeedSum <= Width) {
        for (size_t Col = 0; Col < Need.size(); ++Col)
            Widths[Col] = Need[Col] + (Width - NeedSum) * Fractions[Col];
        return Widths;
    }
    std::vector<double> Sorted = Need;
    std::sort(Sorted.begin(), Sorted.end());
    double Left = Width, Share = 0.0;
    for (size_t Index = 0; Index < Sorted.size(); ++Index) {
        Share = Left / double(Sorted.size() - Index);
        if (Sorted[Index] > Share)
            break;
        Left -= Sorted[Index];
    }
    for (size_t Col = 0; Col < Need.size(); ++Col)
        Widths[Col] = std::min(Need[Col], Share);
    return Widths;
}

std::string Lower(std::string Text)
{
    for (char& C : Text)
        C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Text;
}

bool ContainsFilter(const Input::Action& Action, const std::string& Filter)
{
    return Filter.empty() || Lower(Action.Category + " " + Action.Name + " " + Action.ID).find(Filter) != std::string::npos;
}

std::string SlotText(const std::vector<Input::Binding>* Bindings, size_t Slot)
{
    if (!Bindings || Slot >= Bindings->size())
        return std::string();
    return Input::Manager::BindingToString((*Bindings)[Slot]);
}

std::string StateFile(const char* Name)
{
    return (std::filesystem::path(AppPaths::RuntimeDir()) / "state" / Name).string();
}

template <typename T>
T* Place(T* Child, double SX1, double SY1, double SX2, double SY2)
{
    Child->SX1 = SX1, Child->SY1 = SY1, Child->SX2 = SX2, Child->SY2 = SY2;
    return Child;
}

bool IsLoneModifier(int Key)
{
    using namespace sdl_compat;
    return Key == SDLK_LCTRL || Key == SDLK_RCTRL || Key == SDLK_LSHIFT || Key == SDLK_RSHIFT || Key == SDLK_LALT ||
           Key == SDLK_RALT;
}

bool IsEnter(int Key)
{
    return Key == sdl_compat::SDLK_RETURN || Key == sdl_compat::SDLK_KP_ENTER;
}

bool IsDelete(int Key)
{
    return Key == sdl_compat::SDLK_DELETE || Key == sdl_compat::SDLK_BACKSPACE;
}

} // namespace

KeybindEditorWindow::KeybindEditorWindow() = default;

KeybindEditorWindow::KeybindEditorWindow(std::uint64_t inWindowID) : GLWindow(inWindowID) {}

KeybindEditorWindow::~KeybindEditorWindow() = default;

std::string KeybindEditorWindow::ImportPath()
{
    return StateFile("keybindings-import.json");
}

std::string KeybindEditorWindow::ExportPath()
{
    return StateFile("keybindings-export.json");
}

bool KeybindEditorWindow::Init()
{
    GLWindow::Init();
    sTitleBarText = "Keybinds";
    bHasStatusBar = true;
    StatusBarHeightPx = 20.0;
    MinWidthPx = 720.0;
    MinHeightPx = 420.0;
    // The button row's captions whole at the buttons' fractions; held to the screen.
    DefaultWidthPx = 960.0;

    const int B = kBaseChildID;
    pSearch = Place(EmplaceChild<GLSearchBox>(B + 1, B + 1), 0.03, kSearchSY1, 0.97, kSearchSY1 + kSearchRow);
    pSearch->Placeholder = "Search actions";

    const double TableSY1 = pSearch->SY2 + kSearchGap;
    pTable = Place(EmplaceChild<GLTable>(B + 2, B + 2), 0.03, TableSY1, 0.94, kStatusSY1 - kStatusGap);
    pTable->SetColumns({"Category", "Action", "Primary", "Secondary", "Status"});
    pTable->SetColumnFractions(ColumnFractions());
    pTable->HeaderRatio = 0.075;
    pTable->RowPaddingPx = 1.0;
    pTable->ColPaddingPx = 4.0;
    // The stated size, not one scaled with the table's height: names and bindings fit.
    pTable->FontPx = 10;
    pTable->bScaleFontWithControl = false;
    pTable->bEditable = false;
    // A binding or name too long for its column keeps its start and end.
    pTable->bElideCellText = true;
    pTable->ElideMiddleColumns.assign(pTable->GetHeaders().size(), true);

    pScroll = Place(EmplaceChild<GLScrollBarV>(B + 3, B + 3), 0.945, TableSY1, 0.97, kStatusSY1 - kStatusGap);
    pTable->AttachScrollBar(pScroll);

    pStatus = Place(EmplaceChild<GLLabel>(B + 4, B + 4), 0.03, kStatusSY1, 0.97, kStatusSY2);
    GLThemeStyles::ApplyEditorLabelStyle(pStatus, false, true, 11);
    pStatus->Alignment = GLLabel::AlignLeft;
    StatusLabelFontPx = pStatus->FontPx;
    // A size of its own, not one scaled with its height; long hints wrap (FitStatusLabel).
    pStatus->bScaleFontWithControl = false;
    pStatus->bWrapText = true;

    struct ButtonSpec
    {
        GLButton** Member;
        int Id;
        double SX1, SX2;
        const char* Text;
    };
    const ButtonSpec Buttons[] = {
        // Each as wide as its caption needs at the theme's text size at the least width.
        {&pResetAction, 5, 0.03, 0.224, "Reset Action"},
        {&pClearBinding, 6, 0.229, 0.438, "Clear Binding"},
        {&pDefaults, 7, 0.443, 0.574, "Defaults"},
        {&pImport, 8, 0.579, 0.679, "Import"},
        {&pExport, 9, 0.684, 0.784, "Export"},
        {&pCancel, 10, 0.796, 0.896, "Cancel"},
        {&pSave, 11, 0.901, 0.97, "Save"},
    };
    for (const ButtonSpec& Spec : Buttons) {
        GLButton* Button = Place(EmplaceChild<GLButton>(B + Spec.Id, B + Spec.Id), Spec.SX1, 0.88, Spec.SX2, 0.95);
        GLThemeStyles::ApplyEditorButtonStyle(Button);
        Button->sText = Spec.Text;
        Button->FontPx = 11;
        Button->TextPaddingPx = 3.0;
        *Spec.Member = Button;
    }

    pSearch->SignalSearchChanged.connect([this](std::string Text) {
        SearchText = Lower(Text);
        RebuildTable();
    });
    pTable->SignalCellSelected.connect([this](int, int Column) {
        if (Column == 2 || Column == 3)
            BeginCaptureForSelection();
    });
    pResetAction->SignalButtonClick.connect([this] { ResetSelectedAction(); });
    pClearBinding->SignalButtonClick.connect([this] { ClearSelectedBinding(); });
    pDefaults->SignalButtonClick.connect([this] { RestoreDefaults(); });
    pImport->SignalButtonClick.connect([this] { ImportBindings(); });
    pExport->SignalButtonClick.connect([this] { ExportBindings(); });
    pCancel->SignalButtonClick.connect([this] { CancelChanges(); });
    pSave->SignalButtonClick.connect([this] { SaveChanges(); });

    RebuildTable();
    SetStatus(kIntroText);
    return true;
}

void KeybindEditorWindow::Destroy()
{
    pSearch = nullptr;
    pTable = nullptr;
    pScroll = nullptr;
    pStatus = nullptr;
    pResetAction = pClearBinding = pDefaults = pSave = pCancel = pImport = pExport = nullptr;
    GLWindow::Destroy();
}

void KeybindEditorWindow::Render(double deltaX, double deltaY)
{
    FitSearchRow();
    FitStatusLabel();
    GLWindow::Render(deltaX, deltaY);
}

void KeybindEditorWindow::FitSearchRow()
{
    if (!pSearch || !pTable || !pScroll || !p || !p->pRend || !p->pCoreSDL)
        return;
    const double H = std::max(p->pCoreSDL->Height, 1);
    double Left = 0.0, Top = 0.0, Right = 0.0, Bottom = 0.0;
    GetChildContentRect(Left, Top, Right, Bottom);
    const double ContentPx = (Top - Bottom) * H / 2.0;
    if (!(ContentPx > 0.0))
        return;
    // The field's text and Clear's caption are shares of their height before the theme's scale;
    // the box's padding, half of it on each side, takes PaddingPx more. The row is high enough
    // for both at the theme's text size, a pixel spare for rounding; the table below starts
    // lower by as much.
    const int SmallerPx = p->pRend->FontSmallerPx;
    const int ThemePx = GLTheme::ScaleTextPx(SmallerPx, 8, 256);
    const double Share = std::min(GLTextInput::kTextHeightShare, GLButton::kShortCaptionHeightShare);
    const double RowPx = std::ceil(std::max(ThemePx, SmallerPx) / Share) + 1.0 + std::max(pSearch->PaddingPx, 0.0);
    const double Row = std::clamp(RowPx / ContentPx, kSearchRow, kSearchMaxRow);
    pSearch->SY2 = kSearchSY1 + Row;
    pTable->SY1 = pScroll->SY1 = pSearch->SY2 + kSearchGap;
}

void KeybindEditorWindow::FitStatusLabel()
{
    TTF* Font = p && p->pRend ? p->pRend->pTTF : nullptr;
    if (!pStatus || !pTable || !pScroll || !Font || !p->pCoreSDL)
        return;
    const double W = std::max(p->pCoreSDL->Width, 1), H = std::max(p->pCoreSDL->Height, 1);
    double Left = 0.0, Top = 0.0, Right = 0.0, Bottom = 0.0;
    GetChildContentRect(Left, Top, Right, Bottom);
    const double ContentPx = (Top - Bottom) * H / 2.0;
    if (!(ContentPx > 0.0))
        return;
    const double WidthPx = (pStatus->SX2 - pStatus->SX1) * (Right - Left) * W / 2.0;
    // The style's size, or the largest smaller one, down to the table's, at which the first
    // hint, the longest text the window shows, takes two lines. Room is kept for it, so the
    // table keeps its height while the status changes.
    int CellH = 1;
    size_t Lines = 1;
    for (int Px = StatusLabelFontPx;; --Px) {
        pStatus->FontPx = Px;
        const int Size = pStatus->TextPxFor((pStatus->SY2 - pStatus->SY1) * ContentPx);
        const int CellW = std::max(1, Font->GetCellWidth(Size));
        CellH = std::max(1, Font->GetCellHeight(Size));
        Lines = std::max(pStatus->LinesFor(kIntroText, WidthPx, CellW).size(),
                         pStatus->LinesFor(pStatus->sText, WidthPx, CellW).size());
        if (Lines <= 2 || Px <= pTable->FontPx)
            break;
    }
    // Lines 1.15 cells apart, clear of the border drawn along the label's edge.
    const double NeededPx = (double(Lines) - 1.0) * 1.15 * CellH + CellH + 2.0 * pStatus->BorderWidth;
    const double StatusTop = std::min(kStatusSY1, kStatusSY2 - NeededPx / ContentPx);
    pStatus->SY1 = StatusTop;
    pStatus->MaxVisibleLines = int(Lines);
    pTable->SY2 = pScroll->SY2 = StatusTop - kStatusGap;
    FitTableRows();
    FitTableColumns();
}

void KeybindEditorWindow::FitTableColumns()
{
    TTF* Font = p && p->pRend ? p->pRend->pTTF : nullptr;
    if (!pTable || !Font || !p->pCoreSDL)
        return;
    const double W = std::max(p->pCoreSDL->Width, 1);
    const double TablePx = (pTable->LX2 - pTable->LX1) * W / 2.0;
    if (!(TablePx > 0.0))
        return;
    const int CellW = std::max(1, Font->GetCellWidth(pTable->ResolvedFontPx()));
    // Text starts half the column padding into its cell; a padding and a half stays free
    // after it, so neighbouring columns' texts do not run together.
    const double PadPx = 2.0 * std::max(pTable->ColPaddingPx, 0.0);
    const std::vector<std::string>& Headers = pTable->GetHeaders();
    std::vector<double> Need(Headers.size());
    for (size_t Col = 0; Col < Headers.size(); ++Col) {
        int Cells = GLUtf8::DisplayWidth(Headers[Col]);
        for (const GLTableModel::Row& Row : pTable->GetRows())
            if (Col < Row.size())
                Cells = std::max(Cells, GLUtf8::DisplayWidth(Row[Col]));
        Need[Col] = Cells * CellW + PadPx;
    }
    std::vector<double> Fractions = FitColumnWidths(Need, TablePx);
    for (double& Fraction : Fractions)
        Fraction /= TablePx;
    pTable->SetColumnFractions(Fractions);
}

void KeybindEditorWindow::FitTableRows()
{
    // The rectangle the table records when it is drawn this frame; its row metrics read it.
    GetChildRectScaling(pTable, pTable->LX1, pTable->LY1, pTable->LX2, pTable->LY2);
    // Rows share the body by kTableRows down to their least height; below that, as many
    // whole rows as fit share it, so no row is cut by the table's foot. The border's inner
    // half, drawn over the body, stays below the last row.
    pTable->BodyFootPx = pTable->bHasBorder ? std::max(pTable->BorderWidth, 0.0) / 2.0 : 0.0;
    pTable->PreferredVisibleRows = std::numeric_limits<int>::max();
    const double LeastRow = pTable->BodyRowHeight();
    const double Body = pTable->BodyHeight();
    const double Fit = LeastRow > 0.0 ? std::floor(Body / LeastRow + 1e-9) : double(kTableRows);
    pTable->PreferredVisibleRows = int(std::clamp(Fit, 1.0, double(kTableRows)));
}

void KeybindEditorWindow::SetStatus(const std::string& text)
{
    if (pStatus)
        pStatus->sText = bDirty ? "* " + text : text;
    SetStatusBarText(bDirty ? "Unsaved changes" : "Keybinds");
}

void KeybindEditorWindow::RebuildTable()
{
    if (!pTable)
        return;
    const Input::Manager& Manager = Input::GetManager();
    RowRefs.clear();
    GLTableModel::RowList Rows;
    for (const Input::Action& Action : Manager.GetActions()) {
        if (!ContainsFilter(Action, SearchText))
            continue;
        const std::vector<Input::Binding>* Bindings = Manager.GetBindings(Action.ID);
        std::string Status;
        if (Bindings)
            for (const Input::Binding& Each : *Bindings)
                if (!Manager.FindConflicts(Action.ID, Each).empty()) {
                    Status = "Conflict";
                    break;
                }
        Rows.push_back({Action.Category, Action.Name, SlotText(Bindings, 0), SlotText(Bindings, 1), Status});
        RowRefs.push_back({Action.ID, 0});
    }
    pTable->SetRows(Rows);
}

bool KeybindEditorWindow::SelectedBindingCell(std::string& ActionID, int& Slot) const
{
    if (!pTable || pTable->ActiveRow < 0 || pTable->ActiveRow >= int(RowRefs.size()))
        return false;
    if (pTable->ActiveCol != 2 && pTable->ActiveCol != 3)
        return false;
    ActionID = RowRefs[size_t(pTable->ActiveRow)].ActionID;
    Slot = pTable->ActiveCol == 2 ? 0 : 1;
    return true;
}

void KeybindEditorWindow::BeginCaptureForSelection()
{
    std::string ActionID;
    int Slot = 0;
    if (!SelectedBindingCell(ActionID, Slot))
        return;
    CaptureActionID = ActionID;
    CaptureSlot = Slot;
    bCapturing = true;
    bPendingConflict = false;
    PendingConflictActions.clear();
    bIgnoreStartingPress = p && p->pMouse && p->pMouse->pButton[0];
    SetStatus("Press a key, mouse button, or wheel. Escape cancels, Delete removes the binding.");
}

void KeybindEditorWindow::ApplyCapturedKey(int keySym, bool shiftMod, bool controlMod, bool altMod)
{
    Input::Binding Binding;
    Binding.BindingDevice = Input::Device::Keyboard;
    Binding.Code = keySym;
    Binding.Mods.Ctrl = controlMod;
    Binding.Mods.Shift = shiftMod;
    Binding.Mods.Alt = altMod;
    Binding.Mods.Super = (sdl_compat::SDL_GetModState() & sdl_compat::SDL_KMOD_GUI) != 0;
    ApplyCapturedBinding(Binding);
}

void KeybindEditorWindow::ApplyCapturedBinding(const Input::Binding& binding)
{
    std::vector<std::string> Conflicts = Input::GetManager().FindConflicts(CaptureActionID, binding);
    if (Conflicts.empty()) {
        CommitBinding(binding, false);
        return;
    }
    PendingConflictBinding = binding;
    PendingConflictActions = std::move(Conflicts);
    bPendingConflict = true;
    SetStatus("Conflict detected. Enter replaces, K keeps both, Escape cancels.");
}

void KeybindEditorWindow::EndCapture()
{
    bCapturing = false;
    bPendingConflict = false;
    PendingConflictActions.clear();
}

void KeybindEditorWindow::CommitBinding(const Input::Binding& binding, bool replaceConflicts)
{
    Input::Manager& Manager = Input::GetManager();
    std::vector<std::string> Replaced;
    if (replaceConflicts)
        Replaced = Manager.RemoveBindingFromOtherActions(CaptureActionID, binding);
    Manager.SetBinding(CaptureActionID, size_t(CaptureSlot), binding);
    EndCapture();
    bDirty = true;
    RebuildTable();
    SetStatus(Replaced.empty() ? "Binding updated." : "Binding updated. Existing conflicting binding was replaced.");
}

void KeybindEditorWindow::ClearCapturedBinding()
{
    Input::GetManager().ClearBinding(CaptureActionID, size_t(CaptureSlot));
    EndCapture();
    bDirty = true;
    RebuildTable();
    SetStatus("Binding cleared.");
}

bool KeybindEditorWindow::ClearSelectedBinding()
{
    std::string ActionID;
    int Slot = 0;
    bool bHave = false;
    if (bCapturing && !CaptureActionID.empty() && CaptureSlot >= 0) {
        ActionID = CaptureActionID;
        Slot = CaptureSlot;
        bHave = true;
    } else {
        bHave = SelectedBindingCell(ActionID, Slot);
    }
    if (!bHave) {
        SetStatus("Select a Primary or Secondary binding cell first.");
        return false;
    }
    Input::GetManager().ClearBinding(ActionID, size_t(Slot));
    EndCapture();
    CaptureActionID.clear();
    CaptureSlot = 0;
    bDirty = true;
    RebuildTable();
    SetStatus("Binding cleared. Save to persist.");
    return true;
}

void KeybindEditorWindow::ResetSelectedAction()
{
    if (!pTable || pTable->ActiveRow < 0 || pTable->ActiveRow >= int(RowRefs.size()))
        return;
    Input::GetManager().RestoreActionDefaults(RowRefs[size_t(pTable->ActiveRow)].ActionID);
    bDirty = true;
    RebuildTable();
    SetStatus("Action restored to defaults.");
}

void KeybindEditorWindow::RestoreDefaults()
{
    Input::RestoreDefaults();
    bDirty = true;
    RebuildTable();
    SetStatus("All bindings restored to defaults. Save to persist.");
}

void KeybindEditorWindow::CancelChanges()
{
    Input::LoadBindings();
    bDirty = false;
    bCapturing = false;
    RebuildTable();
    SetStatus("Changes reverted.");
}

void KeybindEditorWindow::SaveChanges()
{
    if (Input::SaveBindings()) {
        bDirty = false;
        SetStatus("Bindings saved.");
    } else {
        SetStatus("Failed to save bindings.");
    }
}

void KeybindEditorWindow::ImportBindings()
{
    if (Input::GetManager().ImportFromFile(ImportPath())) {
        bDirty = true;
        RebuildTable();
        SetStatus("Imported keybindings-import.json. Save to persist.");
    } else {
        SetStatus("Import failed: runtime/state/keybindings-import.json");
    }
}

void KeybindEditorWindow::ExportBindings()
{
    SetStatus(Input::GetManager().ExportToFile(ExportPath()) ? "Exported runtime/state/keybindings-export.json"
                                                              : "Export failed.");
}

bool KeybindEditorWindow::HandleGlobalKey(int keySym, bool shiftMod, bool controlMod, bool altMod)
{
    if (bCapturing) {
        if (keySym == sdl_compat::SDLK_ESCAPE) {
            EndCapture();
            SetStatus("Capture canceled.");
        } else if (bPendingConflict) {
            if (IsEnter(keySym))
                CommitBinding(PendingConflictBinding, true);
            else if (keySym == sdl_compat::SDLK_K)
                CommitBinding(PendingConflictBinding, false);
        } else if (IsDelete(keySym)) {
            ClearCapturedBinding();
        } else if (!IsLoneModifier(keySym)) {
            ApplyCapturedKey(keySym, shiftMod, controlMod, altMod);
        }
        return true;
    }
    const bool bPlain = !shiftMod && !controlMod && !altMod;
    if (bPlain && IsDelete(keySym))
        return ClearSelectedBinding();
    if (bPlain && IsEnter(keySym)) {
        std::string ActionID;
        int Slot = 0;
        if (SelectedBindingCell(ActionID, Slot)) {
            BeginCaptureForSelection();
            return true;
        }
    }
    return GLWindow::HandleGlobalKey(keySym, shiftMod, controlMod, altMod);
}

void KeybindEditorWindow::EventMouseRelease(int buttonID, double x, double y)
{
    if (buttonID == 0)
        bIgnoreStartingPress = false;
    GLWindow::EventMouseRelease(buttonID, x, y);
}

void KeybindEditorWindow::EventMouseClick(int buttonID, double x, double y)
{
    if (!bCapturing) {
        GLWindow::EventMouseClick(buttonID, x, y);
        return;
    }
    if (buttonID == 0 && bIgnoreStartingPress) {
        bIgnoreStartingPress = false;
        return;
    }
    if (buttonID == 0 && pClearBinding && pClearBinding->ContainsPoint(x, y)) {
        ClearSelectedBinding();
        return;
    }
    if (bPendingConflict)
        return;
    Input::Binding Binding;
    if (buttonID == 3 || buttonID == 4) {
        Binding.BindingDevice = Input::Device::MouseWheel;
        Binding.Code = buttonID == 3 ? 1 : -1;
    } else {
        Binding.BindingDevice = Input::Device::MouseButton;
        Binding.Code = buttonID;
    }
    const sdl_compat::SDL_Keymod Mods = sdl_compat::SDL_GetModState();
    Binding.Mods.Ctrl = (Mods & sdl_compat::SDL_KMOD_CTRL) != 0;
    Binding.Mods.Shift = (Mods & sdl_compat::SDL_KMOD_SHIFT) != 0;
    Binding.Mods.Alt = (Mods & sdl_compat::SDL_KMOD_ALT) != 0;
    Binding.Mods.Super = (Mods & sdl_compat::SDL_KMOD_GUI) != 0;
    ApplyCapturedBinding(Binding);
}
