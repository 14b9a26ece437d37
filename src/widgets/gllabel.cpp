/*
 * Splits a string into lines and draws them over an optional background and border, in coordinates
 * where the window spans 2 units and y grows upwards. TextPxFor gives the size and LinesFor the
 * split; the drawing Render then limits the lines, marks what was left out and steps down from the
 * first. FitText measures with the same LinesFor ahead of drawing and leaves its result in sText
 * and MaxVisibleLines, which Render reads. The colours exist from Init to Destroy, and without
 * them nothing is drawn.
 */
#include "widgets/gllabel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "widgets/glbutton.h"
#include "widgets/glwidget_draw.h"

using namespace GLWidgetDraw;

GLLabel::GLLabel() = default;

GLLabel::GLLabel(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

GLLabel::~GLLabel() = default;

bool GLLabel::Init()
{
    GLChildWindow::Init();
    pTextColor = new GLColor(1.0f, 1.0f, 1.0f, 1.0f);
    pBackgroundColor = new GLColor(0.0f, 0.0f, 0.0f, 0.35f);
    pBorderColor = new GLColor(0.8f, 0.8f, 0.8f, 1.0f);
    sText = "Label";
    return true;
}

void GLLabel::Destroy()
{
    GLChildWindow::Destroy();
    delete pTextColor;
    delete pBackgroundColor;
    delete pBorderColor;
    // Null makes a later Render return early and a repeated delete harmless.
    pTextColor = pBackgroundColor = pBorderColor = nullptr;
}

void GLLabel::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    if (PlaceInHostWindow(*this, X1, YTop, X2, YBottom))
        Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

int GLLabel::TextPxFor(double HeightPx) const
{
    int Size = FontPx;
    if (FontPx <= 0) {
        // A label 50 pixels high gives floor(32.5) = 32.
        Size = int(std::floor(0.65 * HeightPx));
    } else if (bScaleFontWithControl) {
        const Rend* Rd = p ? p->pRend : nullptr;
        // The reference height is 1.2 times the renderer's small font, 19.2 pixels when that is
        // 16. FontPx 16 in a label 28.8 high thus gets the factor 1.5 and becomes 24. The factor
        // stays within 0.5 to 4.
        Size = int(std::lround(FontPx * std::clamp(HeightPx / std::max(1.0, 1.2 * (Rd ? Rd->FontSmallPx : 16)), 0.5,
                                                   4.0)));
    }
    return GLTheme::ScaleTextPx(Size, 8, 256);
}

std::vector<std::string> GLLabel::LinesFor(const std::string& Text, double WidthPx, int CellWidthPx) const
{
    if (!bWrapText)
        return SplitLabelLines(Text);
    const double Usable = std::max(1.0, WidthPx - 2.0 * PaddingPx);
    // Padding comes off both sides: 200 pixels with padding 8 and cells of 10 give floor(184 / 10)
    // = 18 columns. At least 4 are kept, however narrow the label.
    return WrapLabelLines(Text, std::max(4, int(std::floor(Usable / std::max(1, CellWidthPx)))));
}

int GLLabel::FitText(const std::string& Text, const std::vector<std::string>& Names, double WidthPx, int CellWidthPx,
                     int MostLines)
{
    const std::size_t Most = std::size_t(std::max(1, MostLines));
    // Candidates are measured with the split that Render uses. WidthPx and CellWidthPx must
    // therefore match the label as drawn, or the lines will break elsewhere.
    const auto Count = [&](const std::string& Tried) { return LinesFor(Tried, WidthPx, CellWidthPx).size(); };
    std::string Shown = Text;
    std::size_t Lines = Count(Shown);
    struct Span
    {
        std::size_t At = 0, Size = 0;
        int Cells = 0;
    };
    std::vector<Span> Spans;
    int Widest = 0;
    for (std::size_t From = 0; const std::string& Name : Names) {
        // Names are searched only when the whole text does not fit. From moves past each hit, so
        // the spans are in order and never overlap, which Cut relies on when it copies the text
        // between them.
        const std::size_t At = Name.empty() || Lines <= Most ? std::string::npos : Text.find(Name, From);
        if (At == std::string::npos)
            continue;
        Spans.push_back({At, Name.size(), GLUtf8::DisplayWidth(Name)});
        Widest = std::max(Widest, Spans.back().Cells);
        From = At + Name.size();
    }
    // Every name wider than Cap cut to Cap: the longest lose their middle first.
    const auto Cut = [&](int Cap) {
        std::string Out;
        std::size_t From = 0;
        for (const Span& S : Spans) {
            Out.append(Text, From, S.At - From);
            const std::string Name = Text.substr(S.At, S.Size);
            // One cap for all names makes the longest give way first: at 10 cells, a name of 14 is
            // shortened while one of 9 stays whole.
            Out += S.Cells > Cap ? GLUtf8::ElideMiddle(Name, Cap) : Name;
            From = S.At + S.Size;
        }
        return Out.append(Text, From, std::string::npos);
    };
    if (Lines > Most && Widest > kLeastNameCells) {
        // The widest cap that fits, or the least one when none does.
        int Low = kLeastNameCells, High = Widest - 1;
        // The least cap goes first: if even that takes too many lines, the search is skipped. High
        // starts below Widest because a cap of Widest changes nothing, and the whole text is known
        // not to fit.
        Shown = Cut(Low);
        Lines = Count(Shown);
        while (Lines <= Most && Low < High) {
            // Low is a cap known to fit, and Shown and Lines belong to it. Rounding up keeps the
            // range shrinking: with 8 and 9 left it tries 9, where rounding down would try 8 for
            // ever.
            const int Mid = Low + (High - Low + 1) / 2;
            std::string Tried = Cut(Mid);
            if (const std::size_t N = Count(Tried); N <= Most) {
                Low = Mid;
                Shown = std::move(Tried);
                Lines = N;
            } else {
                High = Mid - 1;
            }
        }
    }
    sText = std::move(Shown);
    // Lines may still exceed Most; the limit then makes Render drop the rest and mark the last
    // line. The lower bound is 1 because 0 would mean as many as fit.
    MaxVisibleLines = int(std::clamp<std::size_t>(Lines, 1, Most));
    return MaxVisibleLines;
}

void GLLabel::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX, double DeltaY)
{
    // Stored before the early returns, so a hidden label still has a current rectangle.
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
    if (!bVisible || !pTextColor)
        return;
    const double L = std::min(OffsetX1, OffsetX2) + DeltaX, R = std::max(OffsetX1, OffsetX2) + DeltaX;
    const double T = std::max(OffsetY1, OffsetY2) + DeltaY, B = std::min(OffsetY1, OffsetY2) + DeltaY;
    // The negated form also rejects NaN coordinates.
    if (!(R > L && T > B))
        return;

    Rend* Rd = p ? p->pRend : nullptr;
    if (Rd && bHasBackground)
        Rd->drawRect(float(L), float(T), float(R), float(B), *pBackgroundColor);
    if (Rd && bHasBorder)
        Rd->drawPolyline({float(L), float(T), float(R), float(T), float(R), float(B), float(L), float(B)},
                         bHasFocus ? GLTheme::FocusBorderColor() : *pBorderColor, float(BorderWidth), true);

    TTF* Font = Text();
    if (!Font || sText.empty())
        return;
    StencilClip Clip(L, T, R, B);
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    // Halved because the window is 2 units high: 0.1 units in a window of 1000 pixels are 50
    // pixels.
    const double HeightPx = std::fabs(T - B) * H / 2.0;
    const int Size = TextPxFor(HeightPx);
    const int CW = CellWidth(Font, Size), CH = CellHeight(Font, Size);

    std::vector<std::string> Lines = LinesFor(sText, (R - L) * W / 2.0, CW);
    // Without a set maximum, a height of 70 with padding 8 and cells 20 high holds floor(54 / 23)
    // = 2 lines. At least one line is kept.
    const size_t Limit =
        MaxVisibleLines > 0
            ? size_t(MaxVisibleLines)
            : size_t(std::max(1.0, std::floor(std::max(1.0, HeightPx - 2.0 * PaddingPx) / std::max(1.0, 1.15 * CH))));
    // Lines left out, for the height or by MaxVisibleLines, are marked: the last line shown
    // says that more follows, rather than ending as if the text did.
    const bool bLinesLeftOut = Lines.size() > Limit;
    if (Lines.size() > Limit)
        Lines.resize(Limit);
    const double Usable = std::max(0.0, (R - L) * W / 2.0 - 2.0 * PaddingPx);
    const int Columns = int(std::floor(Usable / std::max(1, CW)));
    if (bElideLines)
        for (std::string& Line : Lines)
            Line = GLUtf8::TruncateToWidth(Line, Columns, true);
    // A line that elision has already ended in "..." gets no second mark.
    if (bLinesLeftOut && !Lines.empty() && !Lines.back().ends_with("..."))
        Lines.back() = GLUtf8::CutAtEnd(Lines.back() + " \u2026", std::max(Columns, 1));

    // Pixels turn into units by 2 / H, so CH / H is half a cell. The top and bottom alignments
    // need it because First is the centre of a line, not its edge.
    const double Step = 1.15 * CH * 2.0 / H, PadY = PaddingPx * 2.0 / H, HalfCell = CH / H;
    const double Count = double(Lines.size());
    // With three lines the first lies one Step above the middle, the second on it and the third
    // one Step below.
    double First = 0.5 * (T + B) + (Count - 1.0) / 2.0 * Step;
    if (VerticalAlignment == VerticalAlignTop)
        First = T - PadY - HalfCell;
    else if (VerticalAlignment == VerticalAlignBottom)
        First = B + PadY + HalfCell + (Count - 1.0) * Step;
    const double PadX = PaddingPx / W;
    for (size_t i = 0; i < Lines.size(); ++i) {
        const float Y = float(First - double(i) * Step);
        const char* Line = Lines[i].c_str();
        if (Alignment == AlignCenter)
            Font->Text3DC(Line, float(0.5 * (L + R)), Y, 0.0f, Size, *pTextColor);
        else if (Alignment == AlignRight)
            Font->Text3DR(Line, float(R - PadX), Y, 0.0f, Size, *pTextColor);
        else
            Font->Text3DL(Line, float(L + PadX), Y, 0.0f, Size, *pTextColor);
    }
}
