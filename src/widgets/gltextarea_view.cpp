// GLTextArea's view: pixel metrics, visible rows, keeping the caret in view, the scroll
// position mirrored into the attached scroll bar and the scroll-sync peer, the hit test, and
// drawing (background, selection, plain, syntax-coloured or token-coloured text, placeholder,
// blinking caret, outline).
//
// Sections, in order: [Positions within a row], [Hit test], [Drawing]
#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/rend.h"
#include "platform/sdl_compat_keys.h"
#include "text/ttf.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltextarea.h"
#include "widgets/gltextarea_internal.h"
#include "widgets/glwidget_draw.h"

using namespace GLTextAreaText;

namespace {

// A run of text drawn in one colour.
struct StyledTextSpan
{
    // Bytes as they are drawn: colour tokens have already been taken out, so the slicing and the
    // advance in Render can count on this text alone.
    std::string Text;
    GLColor Color;
};

// Exact float comparison is enough here: SliceSyntaxSpans uses it to join neighbouring runs, and a
// missed match costs one more draw call, not a wrong colour.
bool SameColour(const GLColor& a, const GLColor& b)
{
    return a.R == b.R && a.G == b.G && a.B == b.B && a.Alpha == b.Alpha;
}

// One stored line split into runs by its tokens; every line starts in DefaultColor.
std::vector<StyledTextSpan> ParseInlineColorSpans(const std::string& Text, const GLColor& DefaultColor)
{
    std::vector<StyledTextSpan> Spans;
    GLColor Current = DefaultColor;
    std::string Run;
    // Closes the run under the colour it was collected in, so it has to run before Current
    // changes. Empty runs are dropped, so two tokens in a row add no span.
    const auto Flush = [&] {
        if (!Run.empty())
            Spans.push_back({Run, Current});
        Run.clear();
    };
    const int Size = static_cast<int>(Text.size());
    for (int i = 0; i < Size;) {
        if (Text[static_cast<size_t>(i)] == '{') {
            const int Close = FindInlineColorTokenClose(Text, i, Size);
            GLColor Colour;
            bool bReset = false;
            // A brace that has no close, or whose content is not a token, falls through to the
            // push below and is drawn as ordinary text.
            if (Close >= 0 && MatchInlineColorToken(Text, i, Close + 1, &Colour, &bReset)) {
                Flush();
                Current = bReset ? DefaultColor : Colour;
                // Resuming behind the closing brace keeps the token's bytes out of the runs, so
                // offsets into the joined spans are display offsets rather than raw ones.
                i = Close + 1;
                continue;
            }
        }
        Run.push_back(Text[static_cast<size_t>(i)]);
        ++i;
    }
    Flush();
    return Spans;
}

// StartCol and Length count bytes of the joined span texts. Colours are kept, and a window
// reaching past the end simply yields less text.
std::vector<StyledTextSpan> SliceStyledTextSpans(const std::vector<StyledTextSpan>& Spans, int StartCol, int Length)
{
    std::vector<StyledTextSpan> Out;
    const int End = StartCol + Length;
    int Offset = 0;
    for (const StyledTextSpan& Span : Spans) {
        const int Size = static_cast<int>(Span.Text.size());
        // The window is moved into the span's own coordinates. For "abc" and "def" cut at 2 for 3
        // bytes, the first gives 2 to 3, "c", and the second, at Offset 3, gives 0 to 2, "de".
        const int a = std::max(StartCol - Offset, 0), b = std::min(Size, End - Offset);
        if (a < b)
            Out.push_back({Span.Text.substr(static_cast<size_t>(a), static_cast<size_t>(b - a)), Span.Color});
        Offset += Size;
    }
    return Out;
}

// Start and End of the syntax spans are byte offsets into Text. Bytes that no span covers get
// DefaultColor, so the result covers the whole window without gaps.
std::vector<StyledTextSpan> SliceSyntaxSpans(const std::string& Text, const std::vector<GLTextArea::SyntaxSpan>& Spans,
                                             int StartCol, int Length, const GLColor& DefaultColor)
{
    std::vector<StyledTextSpan> Out;
    const auto Append = [&](int a, int b, const GLColor& Colour) {
        if (a >= b)
            return;
        // Joining equal neighbours means a highlighter may return many small spans without causing
        // a draw call for each.
        if (!Out.empty() && SameColour(Out.back().Color, Colour))
            Out.back().Text.append(Text, static_cast<size_t>(a), static_cast<size_t>(b - a));
        else
            Out.push_back({Text.substr(static_cast<size_t>(a), static_cast<size_t>(b - a)), Colour});
    };
    // The floor of 0 keeps the bounds of the following clamp in order, and a StartCol past the end
    // leaves c equal to End, hence an empty result.
    const int End = std::max(std::min(StartCol + Length, static_cast<int>(Text.size())), 0);
    int c = std::clamp(StartCol, 0, End);
    for (const GLTextArea::SyntaxSpan& Span : Spans) {
        // c marks the first byte not yet coloured and does not move back, so an earlier span wins
        // over a later one that overlaps it. With c at 2 and End at 7, spans 0-4 and 3-6 colour
        // 2-4 and 4-6, and the tail 6-7 gets DefaultColor. A span lying wholly behind c adds
        // nothing.
        const int a = std::min(std::max(Span.Start, c), End);
        const int b = std::clamp(Span.End, a, End);
        Append(c, a, DefaultColor);
        Append(a, b, Span.Color);
        c = std::max(c, b);
    }
    Append(c, End, DefaultColor);
    return Out;
}

} // namespace

// A positive FontPx wins unclamped. Otherwise the size is a tenth of the area's height in pixels,
// held between 9 and 42.
int GLTextArea::ResolvedFontPx() const
{
    if (FontPx > 0)
        return FontPx;
    if (!p || !p->pCoreSDL)
        return 14;
    const double H = p->pCoreSDL->Height > 0 ? p->pCoreSDL->Height : 1.0;
    // Coordinates run over 2 units per screen height, hence the 0.5. An area 0.5 high on a 1080
    // pixel screen is 270 pixels high and gets 27.
    const double Px = std::floor(std::fabs(LY1 - LY2) * H * 0.5 * 0.1);
    return static_cast<int>(std::clamp(Px, 9.0, 42.0));
}

// Width of one text column in screen coordinates, the grid on which drawing, selection, caret and
// hit test agree. Without a font, half the pixel size serves as the cell width.
double GLTextArea::CharAdvanceNorm(int pixelHeight) const
{
    const int Px = std::max(pixelHeight, 1);
    TTF* Font = GLWidgetDraw::Text();
    const int Cell = Font ? GLWidgetDraw::CellWidth(Font, Px) : std::max(1, static_cast<int>(std::lround(Px * 0.5)));
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    // The screen is 2 units wide, so a 10 pixel cell on a 1000 pixel screen advances by 0.02.
    return 2.0 * Cell / W;
}

// Distance from one row's top to the next, with LineSpacing included. VisibleRows, HitCursorPos
// and Render all take it from here, so a click lands on the row that was drawn.
double GLTextArea::RowHeightNorm(int pixelHeight) const
{
    const int Px = std::max(pixelHeight, 1);
    TTF* Font = GLWidgetDraw::Text();
    const int Cell = Font ? GLWidgetDraw::CellHeight(Font, Px) : Px;
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    // One pixel is 2 / H, so 10 / H holds a row to at least 5 pixels, however small LineSpacing
    // gets. A 20 pixel cell at spacing 1.2 on a 1000 pixel screen gives 0.048.
    return std::max(2.0 * Cell / H * LineSpacing, 10.0 / H);
}

// Counts the rows that fit completely, but at least 1, so that the scroll arithmetic always has a
// row to work with.
int GLTextArea::VisibleRows(int pixelHeight) const
{
    if (!RectValid())
        return 1;
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    // The inset taken off at top and bottom is the PadY of Render and HitCursorPos; all three have
    // to change together. A height of 0.5 with PaddingPx 8 on 1000 pixels leaves 0.484, which is
    // 10 rows of 0.048.
    const double Rows =
        std::max(LY1 - LY2 - 2.0 * PaddingPx / H, 1e-9) / std::max(RowHeightNorm(pixelHeight), 1e-9);
    return static_cast<int>(std::clamp(std::floor(Rows), 1.0, 1e9));
}

// The scroll row at which the last row sits at the bottom: 30 rows with 10 visible give 20, and
// text that fits gives 0.
int GLTextArea::MaxScrollRow(int pixelHeight) const
{
    return std::max(0, WrappedDisplayRowCount(pixelHeight) - VisibleRows(pixelHeight));
}

// Scrolls by the least amount: a caret above the view becomes its top row, one below it becomes
// its bottom row. With 10 visible rows and ScrollRow 5, a caret in row 17 gives ScrollRow 8,
// showing rows 8 to 17.
void GLTextArea::EnsureCursorVisible(int pixelHeight)
{
    int Row = 0, Col = 0;
    GetWrappedRowColFromRawIndex(CursorPos, pixelHeight, Row, Col);
    const int Visible = VisibleRows(pixelHeight);
    if (Row < ScrollRow)
        ScrollRow = Row;
    if (Row >= ScrollRow + Visible)
        ScrollRow = Row - Visible + 1;
    // Also brings the view back when the text has become shorter since ScrollRow was set.
    ScrollRow = std::clamp(ScrollRow, 0, MaxScrollRow(pixelHeight));
}

// Copies the row, not the fraction, and limits it by the peer's own font and row count, so a
// shorter peer stops at its end.
void GLTextArea::FollowWithPeer()
{
    if (!pScrollSyncPeer || pScrollSyncPeer == this)
        return;
    const int PeerMax = pScrollSyncPeer->MaxScrollRow(pScrollSyncPeer->ResolvedFontPx());
    // Written straight into the peer rather than through its sync methods, so two areas that name
    // each other as peers do not call back and forth.
    pScrollSyncPeer->ScrollRow = std::clamp(ScrollRow, 0, PeerMax);
}

// The bar's Value is 1 at the top and 0 at the bottom. Render calls this before it writes to the
// bar, so a movement made by the user is read before it could be overwritten.
void GLTextArea::SyncViewFromScrollBar(int pixelHeight)
{
    if (!pScrollV)
        return;
    const int Max = MaxScrollRow(pixelHeight);
    if (Max <= 0) {
        ScrollRow = 0;
        return;
    }
    double Value = pScrollV->Value;
    // A NaN would pass through the clamp and have no meaningful rounding to an integer row.
    if (!std::isfinite(Value))
        Value = 0.0;
    Value = std::clamp(Value, 0.0, 1.0);
    // Rounds to whole rows: with Max 20 a Value of 0.75 gives row 5.
    ScrollRow = std::clamp(static_cast<int>(std::llround((1.0 - Value) * Max)), 0, Max);
    FollowWithPeer();
}

// The bar's total is the number of visual rows in every mode, so a wrapped area whose
// text is one long line still gets a working bar.
void GLTextArea::SyncScrollBarFromView(int pixelHeight)
{
    if (!pScrollV)
        return;
    const int Total = WrappedDisplayRowCount(pixelHeight);
    const int Visible = VisibleRows(pixelHeight);
    const int Max = std::max(0, Total - Visible);
    ScrollRow = std::clamp(ScrollRow, 0, Max);
    pScrollV->bVisible = Total > Visible || ForceScrollBarVisible;
    // The floor of 0.03 keeps a thumb of some length in very long text. Ten visible rows of 40
    // give 0.25.
    const double Ratio = std::clamp(static_cast<double>(Visible) / std::max(Total, 1), 0.03, 1.0);
    pScrollV->ThumbRatio = Ratio;
    pScrollV->PageStep = 0.9 * Ratio;
    // While the bar is held its Value belongs to the user; writing the rounded row back would make
    // the thumb jump in steps under the pointer.
    if (!pScrollV->bDragging && !pScrollV->bLeftDown) {
        // The inverse of SyncViewFromScrollBar: row 5 of 20 gives 0.75, which reads back as row 5,
        // so repeated frames do not drift.
        pScrollV->Value = Max > 0 ? 1.0 - static_cast<double>(ScrollRow) / Max : 1.0;
        pScrollV->ClampValue();
    }
    FollowWithPeer();
}

// Without a valid rectangle there is no visible row count to scroll by, so the request stays
// flagged for Render.
void GLTextArea::ScrollToEnd()
{
    bScrollToEndPending = true;
    if (!RectValid())
        return;
    const int Px = ResolvedFontPx();
    ScrollRow = MaxScrollRow(Px);
    // The bar has to follow at once, since the next Render reads the row from it and would
    // otherwise return to the old position.
    SyncScrollBarFromView(Px);
    bScrollToEndPending = false;
}

// The view's position is pushed into the bar straight away; otherwise the next Render would read
// the bar's old Value as a scroll. A null pointer detaches, as both sync methods return early
// without a bar.
void GLTextArea::AttachScrollBar(GLScrollBarV* v)
{
    pScrollV = v;
    SyncScrollBarFromView(ResolvedFontPx());
}

// ----
// [Positions within a row]
// ----

int GLTextArea::RowPositionToColumns(int Line, int Start, int Position) const
{
    // Outside the inline colour mode a position in the row already counts as its column. In that
    // mode it is a byte offset from Start into the displayed text, so characters of several bytes
    // or other widths make the two differ.
    if (ColorMode != InlineColorsDisplay)
        return Position;
    const std::string Visible = DisplayLineText(Line);
    const int a = std::clamp(Start, 0, static_cast<int>(Visible.size()));
    return DisplayColumnsForRange(Visible, a, std::clamp(Start + Position, a, static_cast<int>(Visible.size())));
}

int GLTextArea::RowColumnsToPosition(int Line, int Start, int Width, int Columns) const
{
    // A pointer left of the text or past the row's end becomes the nearest edge of the row.
    Columns = std::clamp(Columns, 0, std::max(Width, 0));
    if (ColorMode != InlineColorsDisplay)
        return Columns;
    // The character boundary with that many columns before it (zero-width ones included).
    const std::string Visible = DisplayLineText(Line);
    const int End = std::min(Start + Width, static_cast<int>(Visible.size()));
    int Used = 0, i = std::clamp(Start, 0, End);
    while (i < End) {
        const int w = UnicodeColumnWidth(DecodeUtf8Codepoint(Visible, i, End));
        // A character that does not fit whole is left out. With widths 1, 2, 1 and Columns 2 the
        // first is taken, the second would make 3, and the boundary after the first is returned.
        if (Used + w > Columns)
            break;
        Used += w;
        i = GLTextAreaText::NextUtf8Index(Visible, i, End);
    }
    return i - Start;
}

// ----
// [Hit test]
// ----

int GLTextArea::HitCursorPos(double mx, double my, int pixelHeight) const
{
    if (!RectValid())
        return 0;
    double ix1 = 0.0, iyTop = 0.0, ix2 = 0.0, iyBottom = 0.0;
    GetInteractiveRect(ix1, iyTop, ix2, iyBottom);
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    const double PadX = PaddingPx / W, PadY = PaddingPx / H;
    const double RowH = RowHeightNorm(pixelHeight);
    const double Adv = std::max(CharAdvanceNorm(pixelHeight), 1e-9);
    // Y grows upwards, so this is the distance below the first row's top. With rows 0.048 high,
    // 0.11 falls in row 2; a pointer above the text leaves Row at 0.
    const double Rel = iyTop - PadY - my;
    int Row = 0;
    if (Rel >= 0.0)
        Row = static_cast<int>(std::clamp(std::floor(Rel / std::max(RowH, 1e-9)), 0.0,
                                          static_cast<double>(std::max(VisibleRows(pixelHeight) - 1, 0))));
    // Far-off pointers give huge columns; no row is that wide.
    const double Column = std::clamp(std::round((mx - (ix1 + PadX)) / Adv), -1.0, 1e9);
    const int VisualRow = std::clamp(Row + ScrollRow, 0, WrappedDisplayRowCount(pixelHeight) - 1);
    int Line = 0, Start = 0, Width = 0;
    GetWrappedRowInfo(VisualRow, pixelHeight, Line, Start, Width);
    // Column was rounded, not floored, so a click on the right half of a one-column cell lands
    // behind its character.
    const int Position = RowColumnsToPosition(Line, Start, Width, static_cast<int>(Column));
    // Holding the position within Width keeps the caret on the clicked row when a line is wrapped;
    // the display column is then turned back into an index into the stored text.
    return RawIndexFromDisplayCol(Line, Start + std::min(Width, std::max(Position, 0)));
}

// ----
// [Drawing]
// ----

void GLTextArea::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, Top = 0.0, X2 = 0.0, Bottom = 0.0;
    if (GLWidgetDraw::PlaceInHostWindow(*this, X1, Top, X2, Bottom))
        Render(X1, Top, X2, Bottom, DeltaX, DeltaY);
}

// The steps before drawing depend on their order: a finished paste changes the text, the new
// rectangle and ClampState settle what rows are measured from, then the bar is read, the caret may
// pull the view, and the result goes back to the bar.
void GLTextArea::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                        double DeltaY)
{
    ApplyClipboardRequest();
    Rend* R = p ? p->pRend : nullptr;
    // A paste in flight shows up on a later frame, which nothing else would ask for.
    if (ClipboardRequest.Running() && R)
        R->invalidateFullFrame(RenderDamageReason::Input);
    // Stored before any metric is taken, because ResolvedFontPx and VisibleRows read these fields,
    // and before the early return, so an undrawn area still has its latest rectangle.
    LX1 = OffsetX1, LY1 = OffsetY1, LX2 = OffsetX2, LY2 = OffsetY2;
    ClampState();
    if (!bVisible || !RectValid() || !pBackColor || !R)
        return;
    const int Px = ResolvedFontPx();
    if (bScrollToEndPending) {
        ScrollRow = MaxScrollRow(Px);
        bScrollToEndPending = false;
    }
    SyncViewFromScrollBar(Px);
    // While the bar is held the caret must not pull the view back against the drag.
    if (!(pScrollV && (pScrollV->bDragging || pScrollV->bLeftDown))) {
        // A read-only area without focus may be scrolled away from its caret; any other is brought
        // back to the caret's row on each drawn frame.
        if (!bReadOnly || bHasFocus)
            EnsureCursorVisible(Px);
        SyncScrollBarFromView(Px);
    }
    // Also without a bar: a position written directly never shows rows outside the text.
    ScrollRow = std::clamp(ScrollRow, 0, MaxScrollRow(Px));

    // The deltas shift the picture only. The stored rectangle stays unshifted, and so do the
    // metrics taken from it.
    const double x1 = LX1 + DeltaX, yT = LY1 + DeltaY, x2 = LX2 + DeltaX, yB = LY2 + DeltaY;
    const GLWidgetDraw::DepthTestOff NoDepth;
    R->drawRect(float(x1), float(yT), float(x2), float(yB), *pBackColor);
    if (TTF* Font = R->pTTF) {
        const GLWidgetDraw::StencilClip Clip(x1, yT, x2, yB);
        double W = 1.0, H = 1.0;
        GLWidgetDraw::ScreenSize(W, H);
        const double PadX = PaddingPx / W, PadY = PaddingPx / H;
        // Not left of Tx even when the padding exceeds the width, so the clamps below get ordered
        // bounds.
        const double Tx = x1 + PadX, RightStop = std::max(Tx, x2 - PadX);
        const double RowH = RowHeightNorm(Px), Adv = CharAdvanceNorm(Px);
        const int Visible = VisibleRows(Px);
        const bool bDisplay = ColorMode == InlineColorsDisplay;
        if (Text.empty()) {
            Font->Text3DL(Placeholder.c_str(), float(Tx), float(yT - PadY - RowH * 0.5), 0.02f, Px,
                          *pPlaceholderColor);
        } else {
            const int Total = WrappedDisplayRowCount(Px);
            int s = 0, e = 0;
            const bool bSelection = HasSelection();
            if (bSelection)
                GetSelectionRange(s, e);
            for (int i = 0; i < Visible && ScrollRow + i < Total; ++i) {
                int Line = 0, Start = 0, Width = 0;
                GetWrappedRowInfo(ScrollRow + i, Px, Line, Start, Width);
                // Ls and Le are indexes into the stored text, while Start and Width count in the
                // displayed line; the conversions below go between the two.
                const int Ls = LineStart(Line), Le = LineEnd(Line);
                const double RTop = yT - PadY - i * RowH, RBot = RTop - RowH;
                const double MidY = 0.5 * (RTop + RBot);
                if (bSelection) {
                    int c1 = 0, c2 = 0;
                    bool bAny = false;
                    if (!bDisplay) {
                        const int a = std::max(s, Ls), b = std::min(e, Le);
                        if (a < b) {
                            c1 = DisplayColFromRawIndex(Line, a) - Start;
                            c2 = DisplayColFromRawIndex(Line, b) - Start;
                            bAny = true;
                        }
                    } else if (Ls < e && s < Le) {
                        // A selection that begins before this line or ends after it takes the
                        // line's edge instead of converting an index that belongs to another line.
                        c1 = (s > Ls ? DisplayColFromRawIndex(Line, s) : 0) - Start;
                        c2 = (e < Le ? DisplayColFromRawIndex(Line, std::max(Ls, e)) : DisplayLineLength(Line)) - Start;
                        bAny = true;
                    }
                    // The columns are relative to this row and may lie outside it. For columns 10
                    // to 30 of a line wrapped at 20, the row at 20 gets -10 to 10, cut to 0 to 10,
                    // and the row at 40 ends up empty.
                    c1 = std::clamp(c1, 0, Width);
                    c2 = std::clamp(c2, 0, Width);
                    if (bAny && c1 < c2) {
                        const double Xa = std::clamp(Tx + RowPositionToColumns(Line, Start, c1) * Adv, Tx, RightStop);
                        const double Xb = std::clamp(Tx + RowPositionToColumns(Line, Start, c2) * Adv, Tx, RightStop);
                        if (Xb > Xa)
                            R->drawRect(float(Xa), float(RTop), float(Xb), float(RBot), *pSelectionColor);
                    }
                }
                const auto DrawSpans = [&](const std::vector<StyledTextSpan>& Spans) {
                    double X = Tx;
                    for (const StyledTextSpan& Span : Spans) {
                        if (Span.Text.empty())
                            continue;
                        Font->Text3DL(Span.Text.c_str(), float(X), float(MidY), 0.02f, Px, Span.Color);
                        // Advancing by columns instead of by drawn width keeps the runs on the
                        // grid used for the caret and the selection.
                        X += DisplayColumnsForRange(Span.Text, 0, static_cast<int>(Span.Text.size())) * Adv;
                    }
                };
                // The whole line is needed even for a wrapped row, since a colour token or a
                // syntax span may begin before the row and still apply in it.
                const std::string LineText = Text.substr(static_cast<size_t>(Ls), static_cast<size_t>(Le - Ls));
                if (bDisplay) {
                    const std::string VisibleText = DisplayLineText(Line);
                    const int From = std::min(Start, static_cast<int>(VisibleText.size()));
                    const int Count = std::min(Width, static_cast<int>(VisibleText.size()) - From);
                    if (Count > 0 && Width > 0)
                        DrawSpans(SliceStyledTextSpans(ParseInlineColorSpans(LineText, *pTextColor), Start, Width));
                } else {
                    // Syntax spans refer to the stored line, so the row's display limits are
                    // turned into raw indexes first and then made relative to Ls.
                    const int RawStart = RawIndexFromDisplayCol(Line, Start);
                    const int RawEnd = RawIndexFromDisplayCol(Line, Start + Width);
                    if (RawEnd > RawStart) {
                        if (HighlightSyntaxLine) {
                            DrawSpans(SliceSyntaxSpans(LineText, HighlightSyntaxLine(Line, LineText), RawStart - Ls,
                                                       RawEnd - RawStart, *pTextColor));
                        } else {
                            const std::string RowText =
                                Text.substr(static_cast<size_t>(RawStart), static_cast<size_t>(RawEnd - RawStart));
                            Font->Text3DL(RowText.c_str(), float(Tx), float(MidY), 0.02f, Px, *pTextColor);
                        }
                    }
                }
            }
        }
        if (bHasFocus && !HostTakesKeys()) {
            // Held at the start of its phase: the caret shows at once when its window takes the keys again.
            RestartBlink();
        } else if (bHasFocus) {
            // The call advances the blink state as well as reporting it, so it comes before the
            // test whether the caret's row is in view.
            if (GLWidgetDraw::AdvanceCaretBlink(bCaretVisible, LastBlinkToggleMs, BlinkIntervalMs,
                                                sdl_compat::SDL_GetTicks())) {
                int Row = 0, Col = 0;
                GetWrappedRowColFromRawIndex(CursorPos, Px, Row, Col);
                // The caret can be out of view while the bar is held, because EnsureCursorVisible
                // is skipped then.
                if (Row >= ScrollRow && Row < ScrollRow + Visible) {
                    int Line = 0, Start = 0, Width = 0;
                    GetWrappedRowInfo(Row, Px, Line, Start, Width);
                    const double X = std::clamp(Tx + RowPositionToColumns(Line, Start, Col) * Adv, Tx, RightStop);
                    const double Top = yT - PadY - (Row - ScrollRow) * RowH;
                    R->drawLine(float(X), float(Top), float(X), float(Top - RowH), *pCaretColor, 2.0f);
                }
            }
        }
    }
    if (bHasBorder)
        R->drawPolyline({float(x1), float(yT), float(x2), float(yT), float(x2), float(yB), float(x1), float(yB)},
                        bHasFocus ? *pBorderFocusColor : *pBorderColor, float(BorderWidth), true);
}
