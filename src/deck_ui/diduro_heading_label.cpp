/*
 * Keeps a name and its figures apart from the drawn text, so the heading can be shortened afresh
 * for each width. SetHeading rebuilds the whole text in sText; Render works out the available
 * cells, puts FittedText's result into sText for one base draw and then restores the whole text.
 */
#include "deck_ui/diduro_heading_label.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/core.h"
#include "core/rend.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "widgets/glwidget_draw.h"

namespace {

std::string HeadingJoin(const std::vector<std::string>& Figures, std::size_t Count)
{
    std::string Out;
    for (std::size_t i = 0; i < Count && i < Figures.size(); ++i)
        Out += (i ? " | " : "") + Figures[i];
    return Out;
}

} // namespace

void DIDuroHeadingLabel::SetHeading(const std::string& NewName, const std::vector<std::string>& NewFigures)
{
    Name = NewName;
    Figures = NewFigures;
    const std::string Joined = HeadingJoin(Figures, Figures.size());
    sText = Joined.empty() ? Name : Name.empty() ? Joined : Name + " - " + Joined;
}

std::string DIDuroHeadingLabel::FittedText(int Columns) const
{
    if (GLUtf8::DisplayWidth(sText) <= Columns)
        return sText;
    const std::string Joined = HeadingJoin(Figures, Figures.size());
    if (Joined.empty())
        return GLUtf8::ElideMiddle(sText, Columns);
    // Room for the name's start, the mark and its end: at least 4 cells.
    const int NameRoom = Columns - GLUtf8::DisplayWidth(Joined) - 3;
    // With figures 28 cells wide, 35 columns leave 35 - 28 - 3 = 4 for the name, so it still
    // shows; 34 leave 3, and the figures stand alone.
    if (!Name.empty() && NameRoom >= 4)
        return GLUtf8::ElideMiddle(Name, NameRoom) + " - " + Joined;
    // Drops figures from the end until the rest fits: at 10, 5 and 7 cells they need 28 together,
    // 18 as two and 10 as one.
    for (std::size_t Count = Figures.size(); Count > 0; --Count) {
        const std::string Shown = HeadingJoin(Figures, Count);
        if (GLUtf8::DisplayWidth(Shown) <= Columns)
            return Shown;
    }
    return GLUtf8::TruncateToWidth(Joined, Columns, true);
}

void DIDuroHeadingLabel::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                                double DeltaY)
{
    TTF* Font = p && p->pRend ? p->pRend->pTTF : nullptr;
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    if (!Font || sText.empty() || !(W > 0.0)) {
        GLLabel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
        return;
    }
    // The cells GLLabel's own elision would give this rectangle.
    const double HeightPx = std::fabs(OffsetY1 - OffsetY2) * H / 2.0;
    const int Cell = GLWidgetDraw::CellWidth(Font, TextPxFor(HeightPx));
    const double Usable = std::max(0.0, std::fabs(OffsetX2 - OffsetX1) * W / 2.0 - 2.0 * PaddingPx);
    const int Columns = int(std::floor(Usable / std::max(1, Cell)));
    // The base draws sText itself. Without the restore below, a later and wider frame would start
    // from an already shortened heading.
    const std::string Whole = sText;
    sText = FittedText(Columns);
    GLLabel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
    sText = Whole;
}
