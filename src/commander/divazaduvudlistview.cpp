// DIVazaduvudListView's state: life cycle and colours, the rows with the cache of marked paths,
// marks, the Shift anchor and the selection, metrics, the attached scroll bar, column
// fractions, item rectangles with their hit tests, and the view setters. Keys and mouse are in
// _input.cpp and drawing in _view.cpp; both work on the state kept here.
//
// Sections, in order: [Life cycle], [Rows], [Marks and selection], [Metrics], [Scroll bar],
// [Columns], [Item rectangles and hit tests], [View setters]
#include "commander/divazaduvudlistview.h"

#include <algorithm>
#include <cmath>

#include "commander/divazaduvudlistview_internal.h"
#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "widgets/glscrollbarv.h"

using namespace divazaduvudlistview_internal;

namespace {

// Name, extension, size, date and permissions, in the order of the column indexes; the five add up
// to 1.
constexpr std::array<double, 5> kDefaultFractions{0.48, 0.12, 0.13, 0.2, 0.07};

// Needs a Count of at least 1: with 0 the upper bound would be -1, below the lower one, which
// std::clamp does not allow. Callers handle the empty list first.
int ClampToRows(int Index, int Count)
{
    return std::clamp(Index, 0, Count - 1);
}

} // namespace

DIVazaduvudListView::DIVazaduvudListView() = default;

DIVazaduvudListView::DIVazaduvudListView(int iChildWindowID)
    : GLChildWindow(static_cast<unsigned long>(iChildWindowID))
{
}

DIVazaduvudListView::~DIVazaduvudListView()
{
    DeleteColours();
}

// ----
// [Life cycle]
// ----

bool DIVazaduvudListView::Init()
{
    GLChildWindow::Init();
    // A second Init would otherwise leak the colours of the first.
    DeleteColours();
    pBackColor = new GLColor(0.08f, 0.10f, 0.14f, 1.0f);
    pBorderColor = new GLColor(0.72f, 0.80f, 0.92f, 1.0f);
    pHoverColor = new GLColor(0.16f, 0.22f, 0.34f, 1.0f);
    pSelectedColor = new GLColor(0.22f, 0.40f, 0.66f, 1.0f);
    pActiveSelectedColor = new GLColor(0.94f, 0.86f, 0.12f, 1.0f);
    pMarkedColor = new GLColor(0.18f, 0.26f, 0.18f, 1.0f);
    pMarkedSelectedColor = new GLColor(0.34f, 0.48f, 0.20f, 1.0f);
    pActiveMarkedSelectedColor = new GLColor(0.98f, 0.72f, 0.12f, 1.0f);
    pHeaderTextColor = new GLColor(0.82f, 0.88f, 0.98f, 1.0f);
    pDirectoryTextColor = new GLColor(0.98f, 0.93f, 0.55f, 1.0f);
    pTextColor = new GLColor(0.94f, 0.95f, 0.98f, 1.0f);
    pSecondaryTextColor = new GLColor(0.74f, 0.80f, 0.90f, 1.0f);
    pActiveSelectedTextColor = new GLColor(0.04f, 0.05f, 0.06f, 1.0f);
    pActiveSelectedSecondaryTextColor = new GLColor(0.12f, 0.13f, 0.15f, 1.0f);
    ClampView();
    return true;
}

void DIVazaduvudListView::Destroy()
{
    ReleaseThumbnails();
    GLChildWindow::Destroy();
    DeleteColours();
}

// Resets each pointer to null, so that Destroy followed by the destructor deletes nothing twice. A
// new colour member has to join this list as well as Init.
void DIVazaduvudListView::DeleteColours()
{
    for (GLColor** Colour :
         {&pBackColor, &pBorderColor, &pHoverColor, &pSelectedColor, &pActiveSelectedColor, &pMarkedColor,
          &pMarkedSelectedColor, &pActiveMarkedSelectedColor, &pHeaderTextColor, &pDirectoryTextColor, &pTextColor,
          &pSecondaryTextColor, &pActiveSelectedTextColor, &pActiveSelectedSecondaryTextColor}) {
        delete *Colour;
        *Colour = nullptr;
    }
}

// ----
// [Rows]
// ----

void DIVazaduvudListView::RebuildMarkedPathCache()
{
    MarkedPathCache.clear();
    CaptureMarkedPathCache();
}

// Only adds to the cache; RebuildMarkedPathCache is the one that clears it first, so that paths no
// longer marked drop out.
void DIVazaduvudListView::CaptureMarkedPathCache()
{
    for (const RowData& Row : Rows)
        if (Row.bMarked)
            MarkedPathCache.insert(Row.PathText);
}

// Brings the cursor and the anchor back inside the rows. With 5 rows a cursor of 9 becomes 4 and
// one of -1 becomes 0, so a list with rows has a cursor afterwards. An anchor out of range goes to
// the cursor, not to the nearest row.
void DIVazaduvudListView::RepairSelection()
{
    const int Count = static_cast<int>(Rows.size());
    if (Count == 0) {
        SelectedIndex = -1;
        SelectionAnchorIndex = -1;
        return;
    }
    SelectedIndex = ClampToRows(SelectedIndex, Count);
    if (SelectionAnchorIndex < 0 || SelectionAnchorIndex >= Count)
        SelectionAnchorIndex = SelectedIndex;
}

void DIVazaduvudListView::EmitSelection(bool bEmitSignal)
{
    if (bEmitSignal)
        SignalSelectionChanged.emit(SelectedIndex);
}

// The common end of the marking methods. It runs once the marks and SelectedIndex are final,
// because the cache is rebuilt from the marks, the view follows the cursor, and listeners should
// find both done when the signal comes.
void DIVazaduvudListView::FinishMarking(bool bEmitSignal)
{
    RebuildMarkedPathCache();
    EnsureSelectedVisible();
    SyncScrollBarFromView();
    EmitSelection(bEmitSignal);
}

// Stops at the first glyph that takes more than one cell. The byte test stands before the
// decoding, so plain ASCII names are never decoded.
void DIVazaduvudListView::MeasureWideGlyphs()
{
    bRowsHaveWideGlyphs = false;
    for (const RowData& Row : Rows) {
        const std::string& Name = Row.NameText;
        const int End = static_cast<int>(Name.size());
        for (int i = 0; i < End && !bRowsHaveWideGlyphs; i = GLUtf8::NextIndex(Name, i, End))
            bRowsHaveWideGlyphs = static_cast<unsigned char>(Name[static_cast<size_t>(i)]) >= 0x80 &&
                                  GLUtf8::CellWidth(GLUtf8::DecodeCodepoint(Name, i, End)) > 1;
        if (bRowsHaveWideGlyphs)
            return;
    }
}

// Takes the marks as NewRows carries them and scrolls to the cursor. The cursor is kept by index,
// not by path, so after a change of order it may stand on another file.
void DIVazaduvudListView::SetRows(const std::vector<RowData>& NewRows)
{
    Rows = NewRows;
    // Makes the next FitColumnsToContent measure the texts again; each change of the rows has to
    // reset it.
    bContentMeasured = false;
    MeasureWideGlyphs();
    RebuildMarkedPathCache();
    RepairSelection();
    ClampView();
    EnsureSelectedVisible();
    SyncScrollBarFromView();
}

// Refreshes the list in place. Marks are carried over by path, so a marked file stays marked at a
// new index, and rows that NewRows marks itself are marked too. Unlike SetRows this does not
// scroll to the cursor, which may end up out of view.
void DIVazaduvudListView::SetRowsPreserveView(const std::vector<RowData>& NewRows)
{
    const int KeptScrollIndex = ScrollIndex;
    const double KeptThumbnailScrollPx = ThumbnailScrollPx;
    // Has to run before Rows is replaced, since it reads the marks of the old rows.
    CaptureMarkedPathCache();
    Rows = NewRows;
    bContentMeasured = false;
    MeasureWideGlyphs();
    if (!MarkedPathCache.empty())
        for (RowData& Row : Rows)
            if (MarkedPathCache.count(Row.PathText))
                Row.bMarked = true;
    // Drops the paths that have no row any more; otherwise a file that vanished and came back
    // would be marked again.
    RebuildMarkedPathCache();
    RepairSelection();
    ScrollIndex = KeptScrollIndex;
    ThumbnailScrollPx = KeptThumbnailScrollPx;
    // The new list may be shorter, so the kept position is brought into its range.
    ClampView();
    SyncScrollBarFromView();
}

// Leaves no cursor, hover or anchor and scrolls to the top. No selection signal is emitted, so the
// caller has to tell others if they need to know.
void DIVazaduvudListView::ClearRows()
{
    Rows.clear();
    bContentMeasured = false;
    bRowsHaveWideGlyphs = false;
    MarkedPathCache.clear();
    ThumbnailScrollPx = 0.0;
    SelectedIndex = -1;
    HoverIndex = -1;
    ScrollIndex = 0;
    SelectionAnchorIndex = -1;
    SyncScrollBarFromView();
}

// ----
// [Marks and selection]
// ----

bool DIVazaduvudListView::HasMarkedRows() const
{
    return std::any_of(Rows.begin(), Rows.end(), [](const RowData& Row) { return Row.bMarked; });
}

// Besides the marks this resets the anchor to the cursor, so the next Shift range starts there.
// The signal does not depend on whether anything was marked.
void DIVazaduvudListView::ClearMarkedRows(bool bEmitSignal)
{
    for (RowData& Row : Rows)
        Row.bMarked = false;
    MarkedPathCache.clear();
    SelectionAnchorIndex = SelectedIndex >= 0 ? SelectedIndex : -1;
    EmitSelection(bEmitSignal);
}

// Clamps the index, so 15 in a list of 10 rows selects row 9; an empty list gives -1. A move also
// takes the anchor along and drops the marks, unless bPreserveMarksOnCursorMove is set.
void DIVazaduvudListView::SetSelectedIndex(int Index, bool bEmitSignal)
{
    const int Count = static_cast<int>(Rows.size());
    const int Target = Count == 0 ? -1 : ClampToRows(Index, Count);
    if (Target != SelectedIndex) {
        SelectedIndex = SelectionAnchorIndex = Target;
        // Silent here, so that one move emits the signal once, after the view has followed.
        if (!bPreserveMarksOnCursorMove)
            ClearMarkedRows(false);
        EnsureSelectedVisible();
        SyncScrollBarFromView();
        EmitSelection(bEmitSignal);
        return;
    }
    if (bPreserveMarksOnCursorMove) {
        EmitSelection(bEmitSignal);
        return;
    }
    // The same row again: an explicit pick drops the marks; a silent one changes nothing.
    if (!bEmitSignal)
        return;
    if (HasMarkedRows())
        ClearMarkedRows(false);
    EmitSelection(true);
}

// Marks exactly the rows from the anchor to Index, both included, and unmarks the others. The
// anchor stays, so repeated calls turn around it: from anchor 3, Index 6 marks 3 to 6 and Index 1
// then marks 1 to 3. The parent link is left out even inside the range.
void DIVazaduvudListView::SelectRange(int Index, bool bEmitSignal)
{
    const int Count = static_cast<int>(Rows.size());
    if (Count == 0) {
        SetSelectedIndex(-1, bEmitSignal);
        return;
    }
    const int Target = ClampToRows(Index, Count);
    // The cursor may be -1 here, which makes row 0 the anchor.
    if (SelectionAnchorIndex < 0 || SelectionAnchorIndex >= Count)
        SelectionAnchorIndex = ClampToRows(SelectedIndex, Count);
    const int Anchor = SelectionAnchorIndex;
    const int First = std::min(Anchor, Target), Last = std::max(Anchor, Target);
    for (int i = 0; i < Count; ++i) {
        RowData& Row = Rows[static_cast<size_t>(i)];
        Row.bMarked = i >= First && i <= Last && !Row.bParentLink;
    }
    SelectedIndex = Target;
    FinishMarking(bEmitSignal);
}

void DIVazaduvudListView::ToggleSelectionAt(int Index, bool bEmitSignal)
{
    const int Count = static_cast<int>(Rows.size());
    if (Count == 0) {
        SetSelectedIndex(-1, bEmitSignal);
        return;
    }
    const int i = ClampToRows(Index, Count);
    // The parent link cannot be marked, so toggling it is a plain cursor move, with the effect on
    // the marks that SetSelectedIndex has.
    if (Rows[static_cast<size_t>(i)].bParentLink) {
        SetSelectedIndex(i, bEmitSignal);
        return;
    }
    if (SelectedIndex < 0 || SelectedIndex >= Count) {
        // The cursor moves first because SetSelectedIndex may clear the marks; a mark set before
        // it would be lost.
        SetSelectedIndex(i, false);
        Rows[static_cast<size_t>(i)].bMarked = true;
        RebuildMarkedPathCache();
        EmitSelection(bEmitSignal);
        return;
    }
    // The cursor row counts as part of the selection.
    RowData& Current = Rows[static_cast<size_t>(SelectedIndex)];
    if (!Current.bMarked && !Current.bParentLink)
        Current.bMarked = true;
    RowData& Row = Rows[static_cast<size_t>(i)];
    // With the cursor on unmarked row 2, toggling row 5 leaves both marked. Toggling row 2 itself
    // ends unmarked, because it was marked just above and is flipped back here.
    Row.bMarked = !Row.bMarked;
    SelectedIndex = SelectionAnchorIndex = i;
    FinishMarking(bEmitSignal);
}

// Picks one of three Shift behaviours: a range from the anchor, a toggle of the row arrived at, or
// a toggle of the row being left. In the last one, going from row 2 to row 3 flips the mark of row
// 2 and only puts the cursor on row 3.
void DIVazaduvudListView::ApplyShiftSelectionAt(int Index, bool bEmitSignal)
{
    if (!bShiftSelectionToggleMode) {
        SelectRange(Index, bEmitSignal);
        return;
    }
    if (!bShiftSelectionToggleCurrentBeforeMove) {
        ToggleSelectionAt(Index, bEmitSignal);
        return;
    }
    const int Count = static_cast<int>(Rows.size());
    if (Count == 0) {
        SetSelectedIndex(-1, bEmitSignal);
        return;
    }
    const int Target = ClampToRows(Index, Count);
    // Looked up before SelectedIndex changes below; a cursor of -1 counts as row 0.
    RowData& Leaving = Rows[static_cast<size_t>(ClampToRows(SelectedIndex, Count))];
    if (!Leaving.bParentLink)
        Leaving.bMarked = !Leaving.bMarked;
    SelectedIndex = SelectionAnchorIndex = Target;
    FinishMarking(bEmitSignal);
}

// The parent link ends unmarked in both directions. Marking gives a list without a cursor one at
// row 0. The view stays where it is, which is why this does not end in FinishMarking.
void DIVazaduvudListView::SetAllMarked(bool bMarked, bool bEmitSignal)
{
    for (RowData& Row : Rows)
        Row.bMarked = bMarked && !Row.bParentLink;
    if (bMarked && !Rows.empty() && SelectedIndex < 0)
        SelectedIndex = 0;
    SelectionAnchorIndex = SelectedIndex >= 0 ? SelectedIndex : -1;
    RebuildMarkedPathCache();
    EmitSelection(bEmitSignal);
}

// On the last row the mark flips and the cursor stays. On the parent link nothing happens, the
// advance included.
void DIVazaduvudListView::ToggleAndAdvanceSelection(bool bEmitSignal)
{
    const int Count = static_cast<int>(Rows.size());
    if (Count == 0)
        return;
    const int Current = std::max(SelectedIndex, 0);
    if (Current >= Count || Rows[static_cast<size_t>(Current)].bParentLink)
        return;
    RowData& Row = Rows[static_cast<size_t>(Current)];
    Row.bMarked = !Row.bMarked;
    SelectedIndex = SelectionAnchorIndex = std::min(Current + 1, Count - 1);
    FinishMarking(bEmitSignal);
}

// ----
// [Metrics]
// ----

int DIVazaduvudListView::ResolvedFontPx() const
{
    if (FontPx > 0)
        return GLTheme::ScaleTextPx(FontPx, 8, 220);
    // Without a size of its own the text follows the row height: a row of 30 pixels gives 16 here
    // and 14 for the secondary text, before the theme's scaling.
    return GLTheme::ScaleTextPx(FloorToInt(RowPx(*this) * 0.56), 8, 220);
}

int DIVazaduvudListView::ResolvedSecondaryFontPx() const
{
    if (SecondaryFontPx > 0)
        return GLTheme::ScaleTextPx(SecondaryFontPx, 8, 220);
    return GLTheme::ScaleTextPx(FloorToInt(RowPx(*this) * 0.48), 8, 220);
}

// Width is in normalised units, where the screen is 2 wide. Since n cells have only n - 1 gaps
// between them, one gap is added before dividing: 510 pixels with cells of 120 and gaps of 10 give
// 520 / 130 = 4 columns, where 510 / 130 would give 3.
int DIVazaduvudListView::ThumbnailColumnsForWidth(double Width) const
{
    double Pixels = Width * ScreenW() / 2.0;
    // The negated comparison also catches NaN, which a plain "less than 1" would let through.
    if (!(Pixels >= 1.0))
        Pixels = 1.0;
    const double Gap = ThumbnailGapPxEff(*this);
    return std::max(1, FloorToInt((Pixels + Gap) / std::max(ThumbnailCellWidthPx(*this) + Gap, 1.0)));
}

int DIVazaduvudListView::ThumbnailRowsVisible() const
{
    return std::max(1, FloorToInt(ViewHeightPx(*this) / ThumbnailCellHeightPx(*this)));
}

double DIVazaduvudListView::ThumbnailMaxScrollPx() const
{
    // Other view modes scroll by ScrollIndex, so they have no pixel range.
    if (CurrentViewMode != ViewThumbnails || !HasScreen())
        return 0.0;
    return std::max(0.0, ThumbnailContentPx(*this) - ViewHeightPx(*this));
}

int DIVazaduvudListView::VisibleRows() const
{
    if (CurrentViewMode == ViewThumbnails)
        return ThumbnailRowsVisible();
    double Body = ViewHeightPx(*this) - HeaderPx(*this);
    if (!(Body > 0.0))
        Body = 0.0;
    // At least 1 even when no whole row fits; RowIndexFromMouse divides by this count.
    return std::max(1, FloorToInt(Body / RowPx(*this)));
}

int DIVazaduvudListView::MaxScrollIndex() const
{
    if (CurrentViewMode == ViewThumbnails)
        return std::max(0, ThumbnailGridRows(*this) - ThumbnailRowsVisible());
    return std::max(0, static_cast<int>(Rows.size()) - VisibleRows());
}

// Run this after a change of rows, size or mode. The thumbnail view scrolls in pixels and derives
// ScrollIndex from them, while the other modes use ScrollIndex itself.
void DIVazaduvudListView::ClampView()
{
    if (CurrentViewMode == ViewThumbnails) {
        ThumbnailScrollPx = std::min(ThumbnailMaxScrollPx(), std::max(FiniteOr(ThumbnailScrollPx, 0.0), 0.0));
        // The first grid row in view: scrolled by 300 pixels with a stride of 130, that is row 2.
        ScrollIndex = std::clamp(FloorToInt(ThumbnailScrollPx / std::max(ThumbnailStrideYPx(*this), 1.0)), 0,
                                 MaxScrollIndex());
    } else {
        ScrollIndex = std::clamp(ScrollIndex, 0, MaxScrollIndex());
    }
    const int Count = static_cast<int>(Rows.size());
    // A cursor past the end falls back to the last row, or to -1 when there are no rows; a hover
    // past the end is dropped instead.
    if (SelectedIndex >= Count)
        SelectedIndex = Count - 1;
    if (HoverIndex >= Count)
        HoverIndex = -1;
}

// Scrolls by the least amount that brings the cursor's row into view and leaves the position alone
// when it is there already.
void DIVazaduvudListView::EnsureSelectedVisible()
{
    if (SelectedIndex < 0)
        return;
    if (CurrentViewMode == ViewThumbnails) {
        const double Top = static_cast<double>(SelectedIndex / ThumbnailColumns(*this)) * ThumbnailStrideYPx(*this);
        const double Bottom = Top + ThumbnailCellHeightPx(*this);
        const double View = ViewHeightPx(*this);
        if (ThumbnailScrollPx > Top)
            ThumbnailScrollPx = Top;
        // Tested second, so for a cell taller than the view the bottom edge is the one that shows.
        if (Bottom > ThumbnailScrollPx + View)
            ThumbnailScrollPx = Bottom - View;
    } else {
        const int Visible = VisibleRows();
        if (SelectedIndex < ScrollIndex)
            ScrollIndex = SelectedIndex;
        // With 10 rows visible from row 0, a cursor on row 12 scrolls to 12 - 10 + 1 = 3, which
        // shows rows 3 to 12.
        if (SelectedIndex >= ScrollIndex + Visible)
            ScrollIndex = SelectedIndex - Visible + 1;
    }
    ClampView();
}

// ----
// [Scroll bar]
// ----

void DIVazaduvudListView::SyncViewFromScrollBar()
{
    // The view follows the bar only while the user holds it. At other times the view leads and
    // SyncScrollBarFromView writes the bar, so the two never chase each other.
    if (!pScrollV || !(pScrollV->bDragging || pScrollV->bLeftDown) || !std::isfinite(pScrollV->Value))
        return;
    // The bar's Value is 1 at the top and 0 at the bottom, the reverse of the scroll position. A
    // Value of 0.75 with a maximum of 40 gives 0.25 * 40, so row 10.
    const double Up = 1.0 - std::clamp(pScrollV->Value, 0.0, 1.0);
    if (CurrentViewMode == ViewThumbnails) {
        const double Max = ThumbnailMaxScrollPx();
        if (Max <= 0.0) {
            ScrollIndex = 0;
            ThumbnailScrollPx = 0.0;
            return;
        }
        ThumbnailScrollPx = std::clamp(Up * Max, 0.0, Max);
        ScrollIndex = std::clamp(FloorToInt(ThumbnailScrollPx / std::max(ThumbnailStrideYPx(*this), 1.0)), 0,
                                 MaxScrollIndex());
        return;
    }
    const int Max = MaxScrollIndex();
    ScrollIndex = Max <= 0 ? 0 : std::clamp(static_cast<int>(std::llround(Up * Max)), 0, Max);
}

void DIVazaduvudListView::SyncScrollBarFromView()
{
    if (!pScrollV)
        return;
    const bool bThumbnails = CurrentViewMode == ViewThumbnails;
    // Content is in pixels for thumbnails and in rows otherwise; the visible part below uses the
    // same unit, so their ratio is a plain share.
    const double Content =
        Rows.empty() ? 0.0 : (bThumbnails ? ThumbnailContentPx(*this) : static_cast<double>(Rows.size()));
    // An empty list gets 2.0, which like any ratio above 1 means that everything fits and the
    // thumb fills the bar.
    const double Ratio = Content > 0.0 ? (bThumbnails ? ViewHeightPx(*this) : VisibleRows()) / Content : 2.0;
    if (!(Ratio <= 1.0)) {
        pScrollV->ThumbRatio = 1.0;
        pScrollV->PageStep = 0.9;
    } else {
        // The lower bounds keep the thumb large enough to grab in long lists: 25 of 1000 rows is a
        // ratio of 0.025, so the thumb becomes 0.03 and the page step 0.0225.
        pScrollV->ThumbRatio = std::max(Ratio, 0.03);
        pScrollV->PageStep = std::max(0.9 * Ratio, 0.01);
    }
    // While the bar is held its Value belongs to the user; writing back a position rounded to
    // whole rows would make the thumb jump under the pointer.
    if (!pScrollV->bDragging && !pScrollV->bLeftDown) {
        if (bThumbnails) {
            const double Max = ThumbnailMaxScrollPx();
            pScrollV->Value = Max > 0.0 ? 1.0 - ThumbnailScrollPx / Max : 1.0;
        } else {
            const int Max = MaxScrollIndex();
            pScrollV->Value = Max > 0 ? 1.0 - static_cast<double>(ScrollIndex) / Max : 1.0;
        }
    }
    pScrollV->ClampValue();
}

// ----
// [Columns]
// ----

void DIVazaduvudListView::SetColumnFractions(const std::array<double, 5>& Fractions)
{
    double Sum = 0.0;
    for (size_t c = 0; c < 5; ++c) {
        const double Given = Fractions[c];
        // NaN, infinite, negative and tiny values become 0.01 before the division by the sum. For
        // example 0.5, 0.5, 0.5, 0.5, 0 add up to 2.01, and each 0.5 ends as about 0.249.
        ColumnFractions[c] = std::isfinite(Given) ? std::max(Given, 0.01) : 0.01;
        Sum += ColumnFractions[c];
    }
    // Finite inputs can still add up to infinity, which would turn the fractions into zeros; the
    // defaults are used instead.
    if (!(Sum > 0.0) || !std::isfinite(Sum)) {
        ColumnFractions = kDefaultFractions;
        return;
    }
    for (double& Fraction : ColumnFractions)
        Fraction /= Sum;
}

// Computes FittedColumnFractions for a list WidthPx wide. One flexible column takes the rest, the
// others get what their header or widest text asks for, less when room is short. PrimaryCell and
// SecondaryCell are character cell widths in pixels, for the headers and for the column texts.
// ColumnFractions is not touched, so the widths set by hand survive a fit.
void DIVazaduvudListView::FitColumnsToContent(double WidthPx, int PrimaryCell, int SecondaryCell)
{
    // Measured in character cells, not pixels, so the result holds for any font size until the
    // rows change.
    if (!bContentMeasured) {
        ContentColumns = {};
        for (const RowData& Row : Rows) {
            const std::string* Texts[] = {&Row.NameText, &Row.ExtensionText, &Row.SizeText, &Row.DateText,
                                          &Row.PermissionsText};
            for (size_t c = 0; c < 5; ++c)
                ContentColumns[c] = std::max(ContentColumns[c], GLUtf8::DisplayWidth(*Texts[c]));
        }
        bContentMeasured = true;
    }
    // Name takes the rest; without Name the last visible column does.
    int Flexible = ColumnVisible[ColumnName] ? int(ColumnName) : -1;
    for (int c = 4; c > 0 && Flexible < 0; --c)
        if (ColumnVisible[static_cast<size_t>(c)])
            Flexible = c;
    const double Width = std::isfinite(WidthPx) ? std::max(WidthPx, 1.0) : 1.0;
    // With all columns hidden there is nothing to fit, and ShownColumnFractions falls back to the
    // stored widths.
    if (Flexible < 0) {
        bColumnsFitted = false;
        return;
    }
    // Padding on both sides, and a pixel so that rounding never costs the last character.
    const double Pad = 2.0 * std::max(FiniteOr(RowPaddingPx, 0.0), 0.0) + 1.0;
    // Wanted: the header label with room for the sort arrow, or the widest text. Needed: the
    // widest text (the label may end in "..."), at least three header characters.
    const double Primary = std::max(PrimaryCell, 1), Secondary = std::max(SecondaryCell, 1);
    std::array<double, 5> Px{}, Least{};
    double Wanted = 0.0, Needed = 0.0, Whole = 0.0;
    for (size_t c = 0; c < 5; ++c) {
        if (!ColumnVisible[c] || int(c) == Flexible)
            continue;
        const double Body = ContentColumns[c] * Secondary;
        // Room for the sort arrow only where it is drawn.
        const double Arrow = int(c) == SortColumn ? 2.0 : 0.0;
        // With header cells of 10 pixels and text cells of 8, the header "Size" with its arrow
        // wants 60. A widest text of 9 cells needs 72 and wins; one of 2 cells needs 16, so the
        // column wants 60 and can shrink to 30, each plus the padding.
        Px[c] = std::max((GLUtf8::DisplayWidth(ColumnHeaders[c]) + Arrow) * Primary, Body) + Pad;
        Least[c] = std::max(3.0 * Primary, Body) + Pad;
        // A header shorter than three characters would make the least width exceed the wanted one,
        // and the difference shared out below would turn negative.
        Least[c] = std::min(Least[c], Px[c]);
        Wanted += Px[c];
        Needed += Least[c];
        if (c == ColumnSize || c == ColumnDate)
            Whole += Least[c];
    }
    // Name keeps a quarter of the width, or 16 characters when that is less.
    const double Room = Width - std::min(0.25 * Width, 16.0 * Primary + Pad);
    double Fixed = Wanted;
    if (Wanted > Room) {
        // Short of room: the labels give way first, then the other texts, evenly; sizes and
        // dates stay whole, a number cut short being a wrong number, and Name takes what is
        // left (it is elided in its middle).
        const double Share = Needed < Room ? (Room - Needed) / std::max(Wanted - Needed, 1e-9) : 0.0;
        // Only one of the two factors acts. Wanted 400, needed 300 and room 350 give a Share of
        // 0.5, so half of the labels' extra width stays. Needed 300, of which size and date are
        // 180, with room 240 gives a Scale of 60 / 120 = 0.5 for the other columns.
        const double Scale = Needed < Room ? 1.0 : std::max(0.0, Room - Whole) / std::max(Needed - Whole, 1e-9);
        Fixed = 0.0;
        for (size_t c = 0; c < 5; ++c) {
            Px[c] = Least[c] + (Px[c] - Least[c]) * Share;
            if (c != ColumnSize && c != ColumnDate)
                Px[c] *= Scale;
            Fixed += Px[c];
        }
        // Size and date are not scaled and may alone exceed the width; the flexible column then
        // gets 0 and not a negative width.
        Fixed = std::min(Fixed, Width);
    }
    Px[static_cast<size_t>(Flexible)] = Width - Fixed;
    for (size_t c = 0; c < 5; ++c)
        FittedColumnFractions[c] = Px[c] / Width;
    bColumnsFitted = true;
}

// The fitted widths count only once a fit has succeeded; until then the stored ones are shown.
const std::array<double, 5>& DIVazaduvudListView::ShownColumnFractions() const
{
    return bFitColumnsToContent && bColumnsFitted ? FittedColumnFractions : ColumnFractions;
}

void DIVazaduvudListView::ColumnBounds(int Column, double X1, double X2, double& OutX1, double& OutX2) const
{
    // The local name hides the member of the same name, so the code below works on the widths that
    // are shown, fitted or stored.
    const std::array<double, 5>& ColumnFractions = ShownColumnFractions();
    const int c = std::clamp(Column, 0, 4);
    double Width = X2 - X1;
    if (!(Width >= 1e-9))
        Width = 1e-9;
    // Only visible columns enter the sum, so they fill the whole width between them: with 0.5 and
    // 0.25 visible, the first gets two thirds.
    double Sum = 0.0;
    for (size_t i = 0; i < 5; ++i)
        if (ColumnVisible[i])
            Sum += ColumnFractions[i];
    if (!(Sum >= 1e-9))
        Sum = 1e-9;
    double Left = X1;
    for (int i = 0; i < c; ++i)
        if (ColumnVisible[static_cast<size_t>(i)])
            Left += ColumnFractions[static_cast<size_t>(i)] / Sum * Width;
    OutX1 = Left;
    // A hidden column gets an empty range at the place where it would start.
    if (!ColumnVisible[static_cast<size_t>(c)]) {
        OutX2 = Left;
        return;
    }
    bool bLaterVisible = false;
    for (int i = c + 1; i < 5; ++i)
        bLaterVisible = bLaterVisible || ColumnVisible[static_cast<size_t>(i)];
    // The last visible column ends exactly at the right edge.
    OutX2 = bLaterVisible ? Left + ColumnFractions[static_cast<size_t>(c)] / Sum * Width : X2;
}

// Answers 0 also when X hits no column, so 0 does not prove that the name column was hit;
// HeaderColumnFromMouse answers -1 in that case. On a shared edge the left column wins, being
// tested first.
int DIVazaduvudListView::ColumnFromMouse(double X) const
{
    if (!HasRect(*this))
        return 0;
    for (int c = 0; c < 5; ++c) {
        if (!ColumnVisible[static_cast<size_t>(c)])
            continue;
        double L = 0.0, R = 0.0;
        ColumnBounds(c, LX1, LX2, L, R);
        if (X >= L && X <= R)
            return c;
    }
    return 0;
}

int DIVazaduvudListView::HeaderColumnFromMouse(double X, double Y) const
{
    if (!HasRect(*this) || !bShowHeader)
        return -1;
    double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
    GetInteractiveRect(X1, Y1, X2, Y2);
    // Y grows upwards and Y1 is the top edge, so the header is the strip from Y1 down by its
    // height.
    if (!(X >= X1 && X <= X2 && Y <= Y1 && Y >= Y1 - HeaderN(*this)))
        return -1;
    for (int c = 0; c < 5; ++c) {
        if (!ColumnVisible[static_cast<size_t>(c)])
            continue;
        double L = 0.0, R = 0.0;
        ColumnBounds(c, X1, X2, L, R);
        if (X >= L && X <= R)
            return c;
    }
    return -1;
}

int DIVazaduvudListView::SeparatorFromMouse(double X, double Y) const
{
    if (!HasRect(*this) || !bShowHeader)
        return -1;
    double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
    GetInteractiveRect(X1, Y1, X2, Y2);
    if (!(X >= X1 && X <= X2 && Y <= Y1 && Y >= Y1 - HeaderN(*this)))
        return -1;
    // The screen is 2 units wide, so this is 7 pixels to either side of the edge.
    const double Tolerance = 14.0 / ScreenW();
    // The fifth column is left out, as nothing to its right could trade width with it.
    for (int c = 0; c < 4; ++c) {
        if (!ColumnVisible[static_cast<size_t>(c)])
            continue;
        double L = 0.0, R = 0.0;
        ColumnBounds(c, X1, X2, L, R);
        if (std::fabs(X - R) <= Tolerance)
            return c;
    }
    return -1;
}

// Moves the right edge of one column towards X, within limits. Width only passes between visible
// columns and their sum stays the same, so ColumnBounds shows the other columns unmoved.
void DIVazaduvudListView::ResizeColumnSeparator(int SeparatorIndex, double X)
{
    if (SeparatorIndex < 0 || SeparatorIndex > 3 || !HasRect(*this) || !std::isfinite(X) ||
        !ColumnVisible[static_cast<size_t>(SeparatorIndex)])
        return;
    // The partner is the nearest visible column to the right. Without one the edge is the list's
    // own border and cannot be dragged.
    int Partner = -1;
    for (int c = SeparatorIndex + 1; c < 5 && Partner < 0; ++c)
        if (ColumnVisible[static_cast<size_t>(c)])
            Partner = c;
    if (Partner < 0)
        return;
    double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
    GetInteractiveRect(X1, Y1, X2, Y2);
    if (!(X2 > X1))
        return;
    const double Width = std::max(X2 - X1, 1e-9);
    double Sum = 0.0;
    for (size_t i = 0; i < 5; ++i)
        if (ColumnVisible[i])
            Sum += ColumnFractions[i];
    Sum = std::max(Sum, 1e-9);
    // The user takes over from the fitted widths: the drag starts from what is shown, and the
    // visible columns keep their share of the sum.
    if (bFitColumnsToContent && bColumnsFitted) {
        for (size_t i = 0; i < 5; ++i)
            if (ColumnVisible[i])
                ColumnFractions[i] = FittedColumnFractions[i] * Sum;
        bFitColumnsToContent = false;
    }
    // A drag is measured from the widths it started with, so that columns it pushed come back
    // when the pointer returns.
    if (bDraggingSeparator && DragSeparatorIndex == SeparatorIndex) {
        // Sum was taken before this restore and still fits, because each step of a drag leaves the
        // sum unchanged.
        if (bDragStartTaken)
            ColumnFractions = DragStartFractions;
        else
            DragStartFractions = ColumnFractions, bDragStartTaken = true;
    }
    double Start = 0.0;
    for (int c = 0; c < SeparatorIndex; ++c)
        if (ColumnVisible[static_cast<size_t>(c)])
            Start += ColumnFractions[static_cast<size_t>(c)] / Sum;
    // Reads ColumnFractions at the moment of the call, so Pair, Room and Current have to be worked
    // out before the first column is changed below.
    const auto Share = [&](int Column) { return ColumnFractions[static_cast<size_t>(Column)] / Sum; };
    const double Pair = Share(SeparatorIndex) + Share(Partner);
    // A column keeps room for its header's first characters and a mark (at most Cap: 45 % of
    // the pair next to the divider, so that a narrow pair can still move), Size and Date for
    // their widest text: a number is never cut.
    const auto Least = [&](int Column, double Cap) {
        // Without a text renderer only the 28 pixels apply and no text width is known.
        TTF* Text = p && p->pRend ? p->pRend->pTTF : nullptr;
        double Px = 28.0;
        double Whole = 0.0;
        if (Text) {
            const double Pad = 2.0 * std::max(FiniteOr(RowPaddingPx, 0.0), 0.0) + 1.0;
            Px = std::max(Px, 4.0 * Text->GetCellWidth(ResolvedFontPx()) + Pad);
            if (Column == ColumnSize || Column == ColumnDate) {
                int Cells = 0;
                for (const RowData& Row : Rows)
                    Cells = std::max(Cells, GLUtf8::DisplayWidth(Column == ColumnSize ? Row.SizeText : Row.DateText));
                Whole = Cells * Text->GetCellWidth(ResolvedSecondaryFontPx()) + Pad;
            }
        }
        // Turns pixels into a share of the list's width. On a screen of 1000 pixels a list 1.0
        // wide has 500 of them, so one pixel is 0.002 and 28 pixels are 0.056.
        const double PxShare = (2.0 / ScreenW()) / Width;
        // The cap does not apply to Whole, so size and date keep room for their text even in a
        // narrow pair.
        return std::max(std::min(Px * PxShare, Cap), Whole * PxShare);
    };
    // What a column to the right can give up: the partner down to its least, the ones beyond
    // it down to theirs (one already narrower gives nothing).
    const auto Spare = [&](int Column) {
        const double Cap = Column == Partner ? 0.45 * Pair : Share(Column);
        return std::max(0.0, Share(Column) - Least(Column, Cap));
    };
    double Room = 0.0;
    for (int c = Partner; c < 5; ++c)
        if (ColumnVisible[static_cast<size_t>(c)])
            Room += Spare(c);
    // A limit stops the divider where it is met; one the columns already fall short of holds
    // it where it stands, never pushing it past its start to the other side. Moved left, the
    // column narrows and the partner takes the width; moved right, the columns to the right
    // give way in turn, the nearest first, so that a narrow partner does not hold it.
    const double Current = Start + Share(SeparatorIndex);
    const double Lowest = std::min(Start + Least(SeparatorIndex, 0.45 * Pair), Current);
    const double Highest = Current + Room;
    // Lowest is at most Current and Highest at least Current, since Room is never negative, so the
    // bounds are in the order std::clamp requires.
    const double Edge = std::clamp((X - X1) / Width, Lowest, Highest);
    double Moved = Edge - Current;
    ColumnFractions[static_cast<size_t>(SeparatorIndex)] = (Edge - Start) * Sum;
    if (Moved <= 0.0) {
        // Moved is zero or negative here, so the subtraction widens the partner by what the column
        // lost.
        ColumnFractions[static_cast<size_t>(Partner)] -= Moved * Sum;
        return;
    }
    // Takes the width from the nearest column first. For a move of 0.10 where the partner can
    // spare 0.04 and the next column 0.20, they give 0.04 and 0.06.
    for (int c = Partner; c < 5 && Moved > 0.0; ++c) {
        if (!ColumnVisible[static_cast<size_t>(c)])
            continue;
        const double Given = std::min(Moved, Spare(c));
        ColumnFractions[static_cast<size_t>(c)] -= Given * Sum;
        Moved -= Given;
    }
}

// ----
// [Item rectangles and hit tests]
// ----

bool DIVazaduvudListView::GetItemRect(int Index, ItemRect* OutRect) const
{
    // On false, OutRect is left as it was, so callers must check the answer before using it.
    if (!OutRect || !bVisible || !HasRect(*this) || Index < 0 || Index >= static_cast<int>(Rows.size()))
        return false;
    const double W = ScreenW(), H = ScreenH();
    // Thumbnails get a rectangle even when they are scrolled out of view, above or below the list;
    // the row modes below answer false for such an item.
    if (CurrentViewMode == ViewThumbnails) {
        const int Columns = ThumbnailColumns(*this);
        const int c = Index % Columns, Row = Index / Columns;
        const double CellW = ThumbnailCellWidthPx(*this);
        OutRect->X1 = LX1 + c * (CellW + ThumbnailGapPxEff(*this)) * 2.0 / W;
        OutRect->X2 = OutRect->X1 + CellW * 2.0 / W;
        // Scrolling moves the rows up: with a stride of 130 and a scroll of 260 pixels, grid row 2
        // starts exactly at the top edge.
        OutRect->YTop = LY1 + (ThumbnailScrollPx - Row * ThumbnailStrideYPx(*this)) * 2.0 / H;
        OutRect->YBottom = OutRect->YTop - ThumbnailCellHeightPx(*this) * 2.0 / H;
        return true;
    }
    const int r = Index - ScrollIndex;
    if (r < 0 || r >= VisibleRows())
        return false;
    const double RowHeight = RowN(*this);
    OutRect->X1 = LX1;
    OutRect->X2 = LX2;
    OutRect->YTop = LY1 - HeaderN(*this) - r * RowHeight;
    // The gap at the lower end of a row does not belong to its item.
    OutRect->YBottom = OutRect->YTop - RowHeight + RowGapN(*this);
    return true;
}

void DIVazaduvudListView::CollectMarkedOrSelectedItemRects(std::vector<ItemRect>& OutRects) const
{
    OutRects.clear();
    ItemRect Rect;
    // Marks take the place of the cursor row. When the marked rows are all scrolled out of a row
    // view the result is empty; it does not fall back to the cursor.
    if (HasMarkedRows()) {
        for (int i = 0; i < static_cast<int>(Rows.size()); ++i)
            if (Rows[static_cast<size_t>(i)].bMarked && GetItemRect(i, &Rect))
                OutRects.push_back(Rect);
        return;
    }
    if (SelectedIndex >= 0 && GetItemRect(SelectedIndex, &Rect))
        OutRects.push_back(Rect);
}

int DIVazaduvudListView::RowIndexFromMouse(double X, double Y) const
{
    if (!HasRect(*this))
        return -1;
    if (CurrentViewMode == ViewThumbnails)
        return ThumbnailIndexFromMouse(X, Y);
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    GetInteractiveRect(X1, YTop, X2, YBottom);
    if (!(X >= X1 && X <= X2 && Y >= YBottom && Y <= YTop))
        return -1;
    const double BodyTop = YTop - HeaderN(*this);
    if (Y > BodyTop)
        return -1;
    const int Visible = VisibleRows();
    const int r = FloorToInt((BodyTop - Y) / std::max((BodyTop - YBottom) / Visible, 1e-9));
    // A pointer exactly on the bottom edge computes r equal to Visible and is turned away here.
    if (r < 0 || r >= Visible)
        return -1;
    // Added in 64 bits so that the sum cannot overflow; a pointer below the last row of a short
    // list gives -1.
    const long long Index = static_cast<long long>(r) + ScrollIndex;
    return Index >= 0 && Index < static_cast<long long>(Rows.size()) ? static_cast<int>(Index) : -1;
}

int DIVazaduvudListView::ThumbnailIndexFromMouse(double X, double Y) const
{
    if (!HasRect(*this))
        return -1;
    const double W = ScreenW(), H = ScreenH();
    const double CellW = ThumbnailCellWidthPx(*this), CellH = ThumbnailCellHeightPx(*this);
    const double Gap = ThumbnailGapPxEff(*this), Stride = ThumbnailStrideYPx(*this);
    const int Columns = ThumbnailColumns(*this);
    const int GridRows = ThumbnailGridRows(*this);
    const double Scroll = SafeClamp(ThumbnailScrollPx, 0.0, ThumbnailMaxScrollPx());
    // Splits the scroll position into whole grid rows and a rest: 300 pixels with a stride of 130
    // are First 2 and Offset 40.
    const int First = std::clamp(FloorToInt(Scroll / std::max(Stride, 1.0)), 0, MaxScrollIndex());
    const double Offset = Scroll - First * Stride;
    const double GridRight = LX1 + ((Columns - 1) * Gap + Columns * CellW) * 2.0 / W;
    if (!(X >= LX1 && X <= GridRight && Y >= LY2 && Y <= LY1))
        return -1;
    const double PitchX = (CellW + Gap) * 2.0 / W;
    const int Col = FloorToInt((X - LX1) / PitchX);
    // Measured from the top of grid row First, so the part scrolled away is added. With an Offset
    // of 40, a pointer 100 pixels below the top edge is 140 down, which at a stride of 130 is
    // VisibleRow 1, that is grid row 3.
    const double Down = (LY1 - Y) + Offset * 2.0 / H;
    const double PitchY = Stride * 2.0 / H;
    const int VisibleRow = FloorToInt(Down / PitchY);
    // The two extra rows allow for cells cut by the top and bottom edges, which
    // ThumbnailRowsVisible does not count.
    if (Col < 0 || Col >= Columns || VisibleRow < 0 ||
        VisibleRow >= std::min(ThumbnailRowsVisible() + 2, GridRows - First))
        return -1;
    // Inside the cell, not in the gap after it.
    if ((X - LX1) - Col * PitchX > CellW * 2.0 / W || Down - VisibleRow * PitchY > CellH * 2.0 / H)
        return -1;
    // With 4 columns, First 2, VisibleRow 1 and Col 2 this is 3 * 4 + 2 = 14. The last grid row
    // may be partly empty, hence the check against the row count below.
    const long long Index = (static_cast<long long>(First) + VisibleRow) * Columns + Col;
    return Index < static_cast<long long>(Rows.size()) ? static_cast<int>(Index) : -1;
}

// ----
// [View setters]
// ----

void DIVazaduvudListView::AttachScrollBar(GLScrollBarV* pScrollBar)
{
    // Null detaches the bar; both sync methods then return at once.
    pScrollV = pScrollBar;
    SyncScrollBarFromView();
}

void DIVazaduvudListView::SetViewMode(ViewMode Mode)
{
    CurrentViewMode = Mode;
    // The header belongs to the details mode alone, so each change of mode overwrites an earlier
    // setting of bShowHeader.
    bShowHeader = Mode == ViewDetails;
    ClampView();
    EnsureSelectedVisible();
    SyncScrollBarFromView();
}

void DIVazaduvudListView::SetThumbnailSizePx(double NewSizePx)
{
    if (std::isnan(NewSizePx))
        return;
    ThumbnailSizePx = SafeClamp(NewSizePx, 72.0, 768.0);
    ClampView();
    EnsureSelectedVisible();
    SyncScrollBarFromView();
}

void DIVazaduvudListView::SetSortIndicator(int Column, bool bDescending)
{
    // Sets only the arrow and its column, for which FitColumnsToContent reserves two cells; the
    // rows are not reordered here.
    SortColumn = std::clamp(Column, 0, 4);
    bSortDescending = bDescending;
}
