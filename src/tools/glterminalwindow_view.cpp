// GLTerminalView's geometry and drawing: cell metrics, pointer to cell, hit test, selection
// test, the middle-click paste and Render.
#include "tools/glterminalwindow.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "tools/terminal_layout_math.h"

namespace {

// GetCellMetrics measures with this size and Render draws with it. The two must agree, or glyphs
// would drift away from the cells they belong to.
int TerminalFontPx()
{
    return GLTheme::ScaleTextPx(22, 8, 64);
}

} // namespace

void GLTerminalView::GetCellMetrics(double& OutCharW, double& OutRowH) const
{
    if (LastCellWidthNdc > 0.0 && LastRowHeightNdc > 0.0) {
        OutCharW = LastCellWidthNdc;
        OutRowH = LastRowHeightNdc;
        return;
    }
    OutCharW = 0.0;
    OutRowH = 0.0;
    if (!p || !p->pCoreSDL || !p->pRend)
        return;
    const int FontPx = TerminalFontPx();
    int CellW = 0, CellH = 0;
    if (p->pRend->pTTF) {
        CellW = p->pRend->pTTF->GetCellWidth(FontPx);
        CellH = p->pRend->pTTF->GetCellHeight(FontPx);
    } else {
        // Without a font the cell is estimated from the pixel size: at 22 px, 13.64 rounds to 14
        // wide and 26.84 to 27 high.
        CellW = static_cast<int>(std::lround(FontPx * 0.62));
        CellH = static_cast<int>(std::lround(FontPx * 1.22));
    }
    const double ScreenW = std::max(p->pCoreSDL->Width, 1);
    const double ScreenH = std::max(p->pCoreSDL->Height, 1);
    // Pixels to device units: a 14 px cell on a 1920 px wide screen is 28 / 1920, about 0.0146.
    // The minimum of one pixel keeps the result above zero.
    OutCharW = 2.0 * std::max(CellW, 1) / ScreenW;
    OutRowH = 2.0 * std::max(CellH, 1) / ScreenH;
}

// Maps a pointer position to a visible row and column. OutRow and OutCol are written only on
// success, so a caller must not use them after false.
bool GLTerminalView::MouseToCell(double X, double Y, int& OutRow, int& OutCol) const
{
    double w = 0.0, h = 0.0;
    GetCellMetrics(w, h);
    if (!(w > 0.0) || !(h > 0.0))
        return false;
    // The same 0.01 inset that Render puts before column 0; change both together or clicks land
    // beside the character.
    const double Left = LastContentX1 + 0.01;
    // Before the first Render the stored rectangle may be empty, and then the right and bottom
    // limits are skipped. Otherwise the right limit is the end of the text area, which keeps the
    // scroll bar strip from counting as cells.
    if (LastContentX1 < LastContentX2 && LastContentYBottom < LastContentYTop) {
        const double Right = Left < LastTextX2 ? LastTextX2 : LastContentX2;
        if (X > Right || Y < LastContentYBottom)
            return false;
    }
    if (X < Left)
        return false;
    const int Row = GLTerminalMouseRowFor(LastContentYTop, Y, std::max(h, 0.001), Rows);
    if (Row < 0)
        return false;
    const int Col = static_cast<int>(std::floor((X - Left) / std::max(w, 0.001)));
    OutRow = Row;
    // The text area is rarely a whole number of cells wide, so a pointer in the leftover strip at
    // the right counts as the last column.
    OutCol = std::clamp(Col, 0, std::max(Cols - 1, 0));
    return true;
}

// Selection runs in reading order with both end cells included. With ends (2,10) and (5,3), row 2
// is selected from column 10 on, rows 3 and 4 in full, and row 5 up to column 3.
bool GLTerminalView::IsCellSelected(int Row, int Col) const
{
    if (!HaveSelection)
        return false;
    int StartRow = SelectionAnchorRow, StartCol = SelectionAnchorCol;
    int EndRow = SelectionFocusRow, EndCol = SelectionFocusCol;
    // Dragging upwards or leftwards leaves the focus before the anchor. Only local copies are
    // swapped, so the anchor stays where the drag began.
    if (EndRow < StartRow || (EndRow == StartRow && EndCol < StartCol)) {
        std::swap(StartRow, EndRow);
        std::swap(StartCol, EndCol);
    }
    const bool AfterStart = Row > StartRow || (Row == StartRow && Col >= StartCol);
    const bool BeforeEnd = Row < EndRow || (Row == EndRow && Col <= EndCol);
    return AfterStart && BeforeEnd;
}

void GLTerminalView::ClearSelection()
{
    Selecting = false;
    HaveSelection = false;
    SelectionAnchorRow = SelectionAnchorCol = SelectionFocusRow = SelectionFocusCol = 0;
}

// Accepts what the base class accepts, and for a visible, active view also any point that maps to
// a cell. The row and column found are thrown away.
bool GLTerminalView::ContainsPoint(double X, double Y) const
{
    if (GLChildWindow::ContainsPoint(X, Y))
        return true;
    int Row = 0, Col = 0;
    return bVisible && bActive && MouseToCell(X, Y, Row, Col);
}

void GLTerminalView::EventMouseClick(int ButtonID, double x, double y)
{
    GLChildWindow::EventMouseClick(ButtonID, x, y);
    if (ButtonID == 1)
        PasteClipboardToPty();
}

// ----
// [Render]
// ----

namespace {

// The underline's top below a row's text centre, in row heights: just under the baseline.
constexpr double kUnderlineBelowCentre = 0.34;

// The drawing lists of one frame, built under the view's mutex and drawn after releasing it.
struct TextRun
{
    // Consecutive ASCII cells of one row with equal colour and weight. One byte stands for one
    // cell, and X is the left edge of the first.
    std::string Text;
    double X = 0.0, Y = 0.0;
    std::uint8_t Fg = 0;
    bool Bold = false;
};
struct BgRun
{
    double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
    std::uint8_t Bg = 0;
};
// Underlined cells of one row in one colour.
struct UnderlineRun
{
    // Y is the top edge; the thickness is subtracted only when drawing, because it depends on the
    // screen height in pixels.
    double X1 = 0.0, X2 = 0.0, Y = 0.0;
    std::uint8_t Fg = 0;
    bool Bold = false;
};
struct UnicodeGlyph
{
    std::uint32_t Codepoint = 0;
    double X = 0.0, Y = 0.0;
    std::uint8_t Fg = 0;
    bool Bold = false;
    int Width = 1;
};

// Light box-drawing characters drawn as lines: which of left, right, up, down they join.
// Heavy, double and dashed ones stay glyphs.
enum BoxSegment : unsigned
{
    BoxLeft = 1,
    BoxRight = 2,
    BoxUp = 4,
    BoxDown = 8,
};
// Returns a set of BoxSegment bits, for example 0x250C gives right and down, 2 | 8 = 10. Rounded
// corners share the lines of the square ones. Zero means the character is not drawn as lines, and
// Render then treats it as text.
unsigned BoxSegmentsOf(std::uint32_t Codepoint)
{
    switch (Codepoint) {
    case 0x2500: return BoxLeft | BoxRight;
    case 0x2502: return BoxUp | BoxDown;
    case 0x250C: case 0x256D: return BoxRight | BoxDown;
    case 0x2510: case 0x256E: return BoxLeft | BoxDown;
    case 0x2514: case 0x2570: return BoxRight | BoxUp;
    case 0x2518: case 0x256F: return BoxLeft | BoxUp;
    case 0x251C: return BoxUp | BoxDown | BoxRight;
    case 0x2524: return BoxUp | BoxDown | BoxLeft;
    case 0x252C: return BoxLeft | BoxRight | BoxDown;
    case 0x2534: return BoxLeft | BoxRight | BoxUp;
    case 0x253C: return BoxLeft | BoxRight | BoxUp | BoxDown;
    default: return 0;
    }
}

void AddSegment(std::vector<float>& Points, double X1, double Y1, double X2, double Y2)
{
    Points.insert(Points.end(), {static_cast<float>(X1), static_cast<float>(Y1), static_cast<float>(X2),
                                 static_cast<float>(Y2)});
}

} // namespace

void GLTerminalView::Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    // Stored before the early return, so a hidden view still keeps its current bounds. These
    // exclude DeltaX and DeltaY, while the LastContent values below include them.
    LX1 = RX1;
    LY1 = RY1;
    LX2 = RX2;
    LY2 = RY2;
    if (!bVisible || !p || !p->pRend)
        return;
    Rend& R = *p->pRend;
    ApplyClipboardRequest();

    const double X1 = RX1 + DeltaX, Top = RY1 + DeltaY, X2 = RX2 + DeltaX, Bottom = RY2 + DeltaY;
    LastContentX1 = X1;
    LastContentYTop = Top;
    LastContentX2 = X2;
    LastContentYBottom = Bottom;

    if (R.beginFrame()) {
        R.drawRect(static_cast<float>(X1), static_cast<float>(Top), static_cast<float>(X2),
                   static_cast<float>(Bottom), GLColor(0.008f, 0.01f, 0.014f, BackgroundOpacity));
        R.endFrame();
    }

    // Clearing the cache forces GetCellMetrics to measure again. Otherwise it would hand back the
    // previous frame's size and a changed font or screen size would go unnoticed.
    LastCellWidthNdc = 0.0;
    LastRowHeightNdc = 0.0;
    double w = 0.0, h = 0.0;
    GetCellMetrics(w, h);
    LastCellWidthNdc = w;
    LastRowHeightNdc = h;
    const double ScreenW = p->pCoreSDL ? std::max(p->pCoreSDL->Width, 1) : 1920.0;
    const double ScreenH = p->pCoreSDL ? std::max(p->pCoreSDL->Height, 1) : 1080.0;
    // Keeps room for the scroll bar: 48 / 1920 = 0.025, which is 24 pixels on a 1920 px screen.
    // Above 3000 px the fixed 0.016 is the larger and takes over.
    LastTextX2 = X2 - std::max(48.0 / ScreenW, 0.016);

    const double FitCols = std::floor((LastTextX2 - X1 - 0.02) / std::max(w, 0.001));
    // Clamped while still a double, so the cast cannot overflow. In a very narrow window the grid
    // keeps 20 columns even though they do not fit.
    const int NewCols = static_cast<int>(std::clamp(FitCols, 20.0, 300.0));
    const int NewRows = std::clamp(GLTerminalVisibleRows(Top - Bottom, std::max(h, 0.001)), 4, 200);
    bool Resized = false;
    {
        // The reader thread changes the grid through ProcessBytes under this same mutex, so the
        // grid must not be resized outside it.
        std::lock_guard<std::mutex> Lock(Mutex);
        if (NewCols != Cols || NewRows != Rows) {
            ResizeGrid(NewRows, NewCols);
            Resized = true;
        }
        // Where the reader thread reports damage; it never reads the window itself.
        const GLWindow* Parent = pParentGLWindow;
        // When this is false the reader thread has no rectangle to report and asks for a full
        // frame instead.
        DamageRectValid = Parent && Parent->bVisible && !Parent->bIconified;
        if (DamageRectValid) {
            DamageX1 = Parent->X1;
            DamageY1 = Parent->Y1;
            DamageX2 = Parent->X2;
            DamageY2 = Parent->Y2;
        }
    }
    // Must come after the lock is released: ResizePty takes Mutex itself, and locking a std::mutex
    // twice on one thread is undefined and typically hangs. Before the shell exists the call
    // returns at once.
    if (Resized)
        ResizePty();
    // Started only after the grid has its real size, because StartShell gives Rows and Cols to the
    // new terminal. The flag is set first, so a failed start is not repeated on every frame.
    if (!ShellStartAttempted) {
        ShellStartAttempted = true;
        StartShell();
    }

    // ---- Draw lists, under the mutex ----
    TTF* Text = R.pTTF;
    const int FontPx = TerminalFontPx();
    std::vector<BgRun> BgRuns;
    std::vector<UnderlineRun> Underlines;
    std::vector<TextRun> TextRuns;
    std::vector<UnicodeGlyph> Glyphs;
    std::map<int, std::vector<float>> BoxLines;
    // Copies for the scroll bar and cursor, which are drawn after the mutex is released, when the
    // reader thread may already have changed the originals.
    int SnapRows = 0, SnapCursorRow = 0, SnapCursorCol = 0, Offset = 0, BackSize = 0;
    bool SnapCursorVisible = false, SnapAlternate = false;
    const double RowTop = GLTerminalTextRowTop(Top, h);
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        SnapRows = Rows;
        SnapCursorRow = CursorRow;
        SnapCursorCol = CursorCol;
        SnapCursorVisible = CursorVisible;
        SnapAlternate = AlternateScreen;
        BackSize = static_cast<int>(Scrollback.size());
        // Number of scrollback rows shown above the grid. The alternate screen ignores the scroll
        // position, and the clamp keeps the index below within the stored lines.
        Offset = AlternateScreen ? 0 : std::clamp(ScrollbackOffset, 0, BackSize);
        const Cell Blank = CurrentBlank();
        BgRuns.reserve(static_cast<std::size_t>(Rows) * 4);
        TextRuns.reserve(static_cast<std::size_t>(Rows) * 4);
        for (int r = 0; r < Rows; ++r) {
            const double y = RowTop - 0.5 * h - r * h;
            const double BandTop = y + kTerminalBandAbove * h;
            const double BandBottom = y - kTerminalBandBelow * h;
            // A vertical line covers 1.04 row heights. It ends at y - 0.84 h while the next row's
            // begins at y - 0.8 h, and this small overlap closes the seams between rows.
            const double LineTop = y + 0.2 * h;
            const double LineBottom = y - 0.84 * h;
            const double Centre = y - 0.32 * h;
            const Cell* Line = nullptr;
            int LineCols = 0;
            if (r < Offset) {
                const auto& Back = Scrollback[static_cast<std::size_t>(BackSize - Offset + r)];
                Line = Back.data();
                LineCols = static_cast<int>(Back.size());
            } else if (GridReady()) {
                Line = Grid.data() + static_cast<std::size_t>(r - Offset) * Cols;
                LineCols = Cols;
            }
            // Reset for every row, so a run cannot continue from the end of one row into the next.
            bool BgOpen = false, TextOpen = false, UnderlineOpen = false;
            for (int c = 0; c < Cols; ++c) {
                // Stored lines may be shorter than the current width, and without a ready grid
                // LineCols is 0. Blank fills those cells, so Line is not read past its end or
                // while null.
                const Cell& C = c < LineCols ? Line[c] : Blank;
                const double x = X1 + 0.01 + c * w;
                const bool Selected = IsCellSelected(r, c);
                std::uint8_t BgIndex = C.Reverse ? C.Fg : C.Bg;
                const std::uint8_t FgIndex = C.Reverse ? C.Bg : C.Fg;
                // Selection replaces only the background; the text keeps the colour chosen above.
                if (Selected)
                    BgIndex = 12;
                // Plain index 0 needs no rectangle, since the view's background is already drawn.
                // The run must still be closed, or a later cell of the same colour would stretch
                // it across the gap.
                if (BgIndex == 0 && !Selected && !C.Reverse) {
                    BgOpen = false;
                } else if (BgOpen && BgRuns.back().Bg == BgIndex) {
                    BgRuns.back().X2 = x + w;
                } else {
                    BgRuns.push_back(BgRun{x, BandTop, x + w, BandBottom, BgIndex});
                    BgOpen = true;
                }
                // Spaces are underlined too, as xterm does; a wide character's right half
                // carries its own mark.
                if (!C.Underline) {
                    UnderlineOpen = false;
                } else if (UnderlineOpen && Underlines.back().Fg == FgIndex && Underlines.back().Bold == C.Bold) {
                    Underlines.back().X2 = x + w;
                } else {
                    Underlines.push_back(UnderlineRun{x, x + w, y - kUnderlineBelowCentre * h, FgIndex, C.Bold});
                    UnderlineOpen = true;
                }
                // Nothing to draw for the right half of a wide character, a space, or without a
                // font. Ending the run here makes the next word start at its own cell position, so
                // small differences in glyph advance do not build up along the row.
                if (C.Width == 0 || C.Codepoint == 32 || !Text) {
                    TextOpen = false;
                    continue;
                }
                if (const unsigned Segments = BoxSegmentsOf(C.Codepoint)) {
                    TextOpen = false;
                    // Lines are grouped by colour and weight to be drawn in one call per group.
                    // Bold index 12 gives key 268, which the drawing step splits again into 268 %
                    // 256 = 12 and 268 / 256 = 1.
                    std::vector<float>& Points = BoxLines[FgIndex + 256 * (C.Bold ? 1 : 0)];
                    // Each arm runs from the centre to the cell's edge, so neighbouring characters
                    // join without a gap.
                    const double cx = x + 0.5 * w;
                    if (Segments & BoxLeft)
                        AddSegment(Points, x, Centre, cx, Centre);
                    if (Segments & BoxRight)
                        AddSegment(Points, cx, Centre, x + w, Centre);
                    if (Segments & BoxUp)
                        AddSegment(Points, cx, LineTop, cx, Centre);
                    if (Segments & BoxDown)
                        AddSegment(Points, cx, Centre, cx, LineBottom);
                } else if (C.Codepoint > 127) {
                    TextOpen = false;
                    // Placed one by one at their own cell, since a run holds a single byte per
                    // character. Width lets a wide character take its two cells.
                    Glyphs.push_back(UnicodeGlyph{C.Codepoint, x, y, FgIndex, C.Bold, C.Width});
                } else if (TextOpen && TextRuns.back().Fg == FgIndex && TextRuns.back().Bold == C.Bold) {
                    TextRuns.back().Text.push_back(static_cast<char>(C.Codepoint));
                } else {
                    TextRuns.push_back(TextRun{std::string(1, static_cast<char>(C.Codepoint)), x, y, FgIndex, C.Bold});
                    TextOpen = true;
                }
            }
        }
    }

    // ---- Drawing, without the mutex ----
    if (!BgRuns.empty() && R.beginFrame()) {
        for (const BgRun& Run : BgRuns) {
            GLColor Colour = AnsiColor(Run.Bg, false);
            // Index 0 gets here only through reversed cells, and it takes the same opacity as the
            // view's background.
            if (Run.Bg == 0)
                Colour.Alpha *= BackgroundOpacity;
            R.drawRect(static_cast<float>(Run.X1), static_cast<float>(Run.Y1), static_cast<float>(Run.X2),
                       static_cast<float>(Run.Y2), Colour);
        }
        R.endFrame();
    }
    if (Text && (!TextRuns.empty() || !Glyphs.empty() || !BoxLines.empty()) && R.beginFrame()) {
        for (const TextRun& Run : TextRuns)
            Text->Text3DL(Run.Text.c_str(), static_cast<float>(Run.X), static_cast<float>(Run.Y), 0.0f, FontPx,
                          AnsiColor(Run.Fg, Run.Bold));
        for (const UnicodeGlyph& Glyph : Glyphs)
            Text->Codepoint3D(Glyph.Codepoint, static_cast<float>(Glyph.X), static_cast<float>(Glyph.Y), 0.0f, FontPx,
                              AnsiColor(Glyph.Fg, Glyph.Bold), Glyph.Width);
        // 8 % of the row height, at least a pixel.
        const float LineWidth = static_cast<float>(std::max(std::round(h * ScreenH * 0.5 * 0.08), 1.0));
        for (const auto& [Key, Points] : BoxLines)
            R.drawLines(Points, AnsiColor(Key % 256, Key / 256 != 0), LineWidth);
        R.endFrame();
    }
    if (!Underlines.empty() && R.beginFrame()) {
        // 6 % of the row height, at least a pixel, just under the baseline.
        const double Thickness = std::max(std::round(h * ScreenH * 0.5 * 0.06), 1.0) * 2.0 / ScreenH;
        for (const UnderlineRun& Run : Underlines)
            R.drawRect(static_cast<float>(Run.X1), static_cast<float>(Run.Y), static_cast<float>(Run.X2),
                       static_cast<float>(Run.Y - Thickness), AnsiColor(Run.Fg, Run.Bold));
        R.endFrame();
    }

    // ---- Scroll bar ----
    ScrollbarX1 = LastTextX2 + 3.0 / ScreenW;
    ScrollbarX2 = X2 - 3.0 / ScreenW;
    ScrollbarYTop = Top - 0.01;
    ScrollbarYBottom = Bottom + 0.01;
    // With nothing to scroll the thumb fills the whole track; these values also stay when the bar
    // is not drawn.
    ScrollbarThumbYTop = ScrollbarYTop;
    ScrollbarThumbYBottom = ScrollbarYBottom;
    if (!SnapAlternate && BackSize > 0 && ScrollbarYTop > ScrollbarYBottom && R.beginFrame()) {
        const double Track = std::max(ScrollbarYTop - ScrollbarYBottom, 0.001);
        // The thumb's share of the track is the visible share of all lines: 50 rows with 150
        // stored lines give a quarter. It is kept to at least 18 pixels, unless the track itself
        // is shorter.
        const double Thumb =
            std::max(std::min(36.0 / ScreenH, Track), Track * SnapRows / static_cast<double>(SnapRows + BackSize));
        // 0 puts the thumb at the bottom, on the newest output, and 1 at the top, on the oldest
        // stored line. The condition above rules out a division by zero.
        const double Fraction = std::clamp(static_cast<double>(Offset) / BackSize, 0.0, 1.0);
        ScrollbarThumbYBottom = ScrollbarYBottom + std::max(Track - Thumb, 0.0) * Fraction;
        ScrollbarThumbYTop = ScrollbarThumbYBottom + Thumb;
        const double PX = p->pMouse ? p->pMouse->X3D : 0.0;
        const double PY = p->pMouse ? p->pMouse->Y3D : 0.0;
        const bool Hovered = PX >= ScrollbarX1 && PX <= ScrollbarX2 && PY >= ScrollbarThumbYBottom &&
                             PY <= ScrollbarThumbYTop;
        R.drawRect(static_cast<float>(ScrollbarX1), static_cast<float>(ScrollbarYTop), static_cast<float>(ScrollbarX2),
                   static_cast<float>(ScrollbarYBottom), GLColor(0.025f, 0.045f, 0.06f, 0.92f));
        // The bright colour also holds during a drag, when the pointer may have left the thumb.
        R.drawRect(static_cast<float>(ScrollbarX1), static_cast<float>(ScrollbarThumbYTop),
                   static_cast<float>(ScrollbarX2), static_cast<float>(ScrollbarThumbYBottom),
                   Hovered || ScrollbarDragging ? GLColor(0.24f, 0.82f, 0.96f, 1.0f)
                                                : GLColor(0.12f, 0.52f, 0.68f, 1.0f));
        R.drawLine(static_cast<float>(ScrollbarX1), static_cast<float>(ScrollbarThumbYTop),
                   static_cast<float>(ScrollbarX2), static_cast<float>(ScrollbarThumbYTop),
                   GLColor(0.76f, 1.0f, 1.0f, 0.78f), 1.0f);
        R.endFrame();
    }

    // ---- Cursor: a bar under the glyphs, inside its cell (the last row's stays above the
    // status bar); never while scrolled back on the main screen ----
    const bool ScrolledBack = !SnapAlternate && Offset != 0;
    if (!ScrolledBack && SnapCursorVisible && HasTerminalFocus() && R.beginFrame()) {
        const double x = X1 + 0.01 + SnapCursorCol * w;
        // The same row formula as for the text above, without Offset, because a cursor is drawn
        // only when no scrollback is shown.
        const double y = RowTop - 0.5 * h - SnapCursorRow * h;
        R.drawRect(static_cast<float>(x), static_cast<float>(y - 0.32 * h), static_cast<float>(x + 0.85 * w),
                   static_cast<float>(y - 0.45 * h), GLColor(0.85f, 0.95f, 1.0f, 0.95f));
        R.endFrame();
    }
}
