/*
 * Turns a pie model into angles, texts and triangles, draws the chart from them and finds the
 * slice under the pointer in the same pass. BuildSlices filters the model, and its list, the
 * legend texts and the legend rows run in parallel by position, while Index leads back to the
 * model's own vector. Render fits the legend before the disc, which gets the remaining width, and
 * settles Hover before drawing so that the highlight belongs to the current frame. RenderOverlay
 * reads the Hover left by that pass, so it has to run after it.
 */
#include "widgets/glpiechart_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/core.h"
#include "core/rend.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/glpiechart.h"
#include "widgets/glvaluecontrol.h"
#include "widgets/glwidget_draw.h"

namespace GLPieChartView {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;

// Format must hold exactly one conversion for a double. snprintf stays within the 64 bytes, so
// 1e300 with "%.2f" is cut to 63 characters.
std::string Printf(const char* Format, double Value)
{
    if (!std::isfinite(Value))
        return "?";
    char Buffer[64];
    std::snprintf(Buffer, sizeof Buffer, Format, Value);
    return Buffer;
}

} // namespace

// Carries a running angle over the drawable slices, so each wedge starts where the one before
// ended. Values 1 and 3 give shares 0.25 and 0.75: the first sweeps from -pi/2 to 0, the second
// from 0 to 3pi/2. Index keeps the model position because skipped slices make the two lists
// differ.
std::vector<SliceDrawInfo> BuildSlices(const GLPieChartModel& Model)
{
    std::vector<SliceDrawInfo> Out;
    const double Total = std::max(Model.GetTotalValue(), 1e-9);
    double Angle = -kHalfPi;
    const std::vector<GLPieChartSlice>& All = Model.GetSlices();
    for (std::size_t I = 0; I < All.size(); ++I) {
        if (!GLPieChartModel::IsDrawable(All[I]))
            continue;
        SliceDrawInfo S;
        S.Index = I;
        S.Value = All[I].Value;
        S.Percent = S.Value / Total;
        S.SweepAngle = kTwoPi * S.Percent;
        S.StartAngle = Angle;
        S.MidAngle = Angle + 0.5 * S.SweepAngle;
        Angle += S.SweepAngle;
        Out.push_back(S);
    }
    return Out;
}

std::vector<LegendDisplayRow> BuildLegendTexts(const GLPieChartModel& Model, const std::vector<SliceDrawInfo>& Slices)
{
    std::vector<LegendDisplayRow> Out;
    Out.reserve(Slices.size());
    for (const SliceDrawInfo& S : Slices) {
        const std::string& Name = Model.GetSlices()[S.Index].Name;
        Out.push_back({Name.empty() ? std::string("Slice") : Name, FormatLegendValue(S.Value),
                       FormatChartPercent(S.Percent)});
    }
    return Out;
}

double NormalizeAngle(double Angle)
{
    // fmod keeps the sign of its first argument, so -pi/2 comes out unchanged and needs the added
    // turn to become 3pi/2.
    double A = std::fmod(Angle, kTwoPi);
    if (A < 0.0)
        A += kTwoPi;
    return A;
}

bool AngleInRange(double Angle, double StartAngle, double EndAngle)
{
    // Must come before normalizing: a whole turn has both ends at the same normalized angle, and
    // the test below would accept little more than that one angle.
    if (EndAngle - StartAngle >= kTwoPi)
        return true;
    const double A = NormalizeAngle(Angle), S = NormalizeAngle(StartAngle), E = NormalizeAngle(EndAngle);
    // S > E means the range crosses angle 0. From 3pi/2 to pi/4, 7pi/4 passes by A >= S and 0.1 by
    // A <= E, while pi fails both.
    return S <= E ? (S <= A && A <= E) : (A >= S || A <= E);
}

// Neighbours share their boundary angle, and the earlier slice wins it. The normalizing in
// AngleInRange lets atan2 results (-pi to pi) be compared with slice angles that run from -pi/2 up
// to 3pi/2.
int SliceAtAngle(const std::vector<SliceDrawInfo>& Slices, double Angle)
{
    for (std::size_t I = 0; I < Slices.size(); ++I)
        if (AngleInRange(Angle, Slices[I].StartAngle, Slices[I].StartAngle + Slices[I].SweepAngle))
            return int(I);
    return -1;
}

std::string FormatChartValue(double Value)
{
    return Printf("%.2f", Value);
}

std::string FormatLegendValue(double Value)
{
    if (std::isfinite(Value) && std::fabs(Value - std::round(Value)) <= 1e-6)
        return Printf("%.0f", Value);
    return Printf("%.1f", Value);
}

std::string FormatChartPercent(double Percent)
{
    return Printf("%.1f%%", Percent * 100.0);
}

int WedgeSteps(double SweepAngle)
{
    // One step per 5 degrees: a quarter turn gives 18, while a 30-degree wedge would give 6 and is
    // raised to 10. NaN also ends at 10, and the cap comes before the cast because infinity has no
    // int form.
    const double Raw = std::ceil(std::fabs(SweepAngle) / kTwoPi * 72.0);
    // A sweep is at most a whole turn; anything else is damage, not detail.
    if (!(Raw >= 10.0))
        return 10;
    return int(std::min(Raw, 72.0));
}

namespace {

// Arc point K of Steps.
void ArcPoint(double CX, double CY, double Radius, double Start, double Sweep, int K, int Steps, float& X, float& Y)
{
    const double A = Start + double(K) / double(Steps) * Sweep;
    X = float(CX + Radius * std::cos(A));
    Y = float(CY + Radius * std::sin(A));
}

} // namespace

// Each triangle reuses the previous arc point, so neighbouring triangles meet without a gap. A
// quarter turn yields 18 triangles, 108 floats.
std::vector<float> WedgeTriangles(double CX, double CY, double Radius, double StartAngle, double SweepAngle)
{
    const int Steps = WedgeSteps(SweepAngle);
    std::vector<float> Out;
    Out.reserve(std::size_t(Steps) * 6);
    float PX = 0.0f, PY = 0.0f;
    ArcPoint(CX, CY, Radius, StartAngle, SweepAngle, 0, Steps, PX, PY);
    for (int K = 1; K <= Steps; ++K) {
        float X = 0.0f, Y = 0.0f;
        ArcPoint(CX, CY, Radius, StartAngle, SweepAngle, K, Steps, X, Y);
        Out.insert(Out.end(), {float(CX), float(CY), PX, PY, X, Y});
        PX = X, PY = Y;
    }
    return Out;
}

std::vector<float> WedgeOutline(double CX, double CY, double Radius, double StartAngle, double SweepAngle)
{
    const int Steps = WedgeSteps(SweepAngle);
    std::vector<float> Out{float(CX), float(CY)};
    Out.reserve(std::size_t(Steps) * 2 + 4);
    for (int K = 0; K <= Steps; ++K) {
        float X = 0.0f, Y = 0.0f;
        ArcPoint(CX, CY, Radius, StartAngle, SweepAngle, K, Steps, X, Y);
        Out.insert(Out.end(), {X, Y});
    }
    return Out;
}

double LegendWidthPx(double ContentWpx, double WidthFrac)
{
    const double Frac = std::isfinite(WidthFrac) ? std::clamp(WidthFrac, 0.25, 0.65) : 0.4;
    const double Want = ContentWpx * Frac;
    // Never below 155, as std::clamp needs ordered bounds, so in a narrow area the minimum wins
    // over the 220 px for the pie. At fraction 0.4, 800 px gives 320 and 300 px gives 155; at
    // 0.65, 500 px wants 325 and gets 280.
    const double Hi = std::max(155.0, ContentWpx - 220.0);
    if (!std::isfinite(Want) || !std::isfinite(Hi))
        return 155.0;
    return std::clamp(Want, 155.0, Hi);
}

LegendFit FitLegend(const std::vector<LegendDisplayRow>& Rows, double LegendWpx, double ContentHpx, int FontPx,
                    double RowGapPx, const std::function<int(int, bool)>& Cell)
{
    // Columns are sized by the byte length of their longest text. Starting at 1 keeps a column for
    // an empty list or text.
    std::size_t NameChars = 1, ValueChars = 1, PercentChars = 1;
    for (const LegendDisplayRow& R : Rows) {
        NameChars = std::max(NameChars, R.Name.size());
        ValueChars = std::max(ValueChars, R.Value.size());
        PercentChars = std::max(PercentChars, R.Percent.size());
    }
    const double N = double(Rows.size());
    const double Gap = std::isfinite(RowGapPx) ? std::max(2.0, RowGapPx) : 2.0;
    LegendFit Fit;
    Fit.PercentChars = int(PercentChars);
    double NeededW = 0.0;
    // The loop has no condition of its own: size 8 is accepted even when the texts do not fit,
    // which guarantees the end.
    for (int Px = std::max(8, FontPx - 1);; --Px) {
        Fit.FontPx = Px;
        Fit.CellW = std::max(1, Cell(Px, false));
        Fit.CellH = std::max(1, Cell(Px, true));
        // With 10, 4 and 5 characters at a cell width of 8 this is 64 + 19 * 8 = 216 px.
        NeededW = 8 + 16 + 8 + double(NameChars) * Fit.CellW + 10 + double(ValueChars) * Fit.CellW + 10 +
                  double(PercentChars) * Fit.CellW + 12;
        // Three rows of cell height 14 with gap 4 need 12 + 3 * 22 + 2 * 4 = 86 px; the max keeps
        // the gap count at 0 for no rows.
        const double NeededH = 12 + N * (Fit.CellH + 8) + (std::max(1.0, N) - 1.0) * Gap;
        if ((NeededW <= LegendWpx && NeededH <= ContentHpx) || Px <= 8)
            break;
    }
    Fit.WidthPx = std::clamp(NeededW, 155.0, std::max(155.0, LegendWpx));
    return Fit;
}

} // namespace GLPieChartView

// ----
// [GLPieChart: drawing]
// ----

namespace {

namespace View = GLPieChartView;
namespace Draw = GLWidgetDraw;

// A finite pixel length, 0 otherwise: owner fields feed positions directly.
double Px(double V)
{
    return std::isfinite(V) ? V : 0.0;
}

} // namespace

void GLPieChart::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    if (Draw::PlaceInHostContent(*this, X1, YTop, X2, YBottom))
        Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

void GLPieChart::Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    LX1 = RX1, LY1 = RY1, LX2 = RX2, LY2 = RY2;
    if (!bVisible || !HasPalette())
        return;
    // Corners may arrive in any order. NDC y grows upward, so the top edge is the larger y; the
    // negated test below also rejects NaN edges.
    const double X1 = std::min(RX1, RX2) + DeltaX, X2 = std::max(RX1, RX2) + DeltaX;
    const double YTop = std::max(RY1, RY2) + DeltaY, YBottom = std::min(RY1, RY2) + DeltaY;
    if (!(X2 > X1 && YTop > YBottom))
        return;

    TTF* Font = Draw::Text();
    const bool bText = Font != nullptr;
    const int FontSize = TextPx();
    const int TitlePx = GLTheme::ScaleTextPx(FontSize + 2, 8, 160);
    const double CellH = bText ? Draw::CellHeight(Font, FontSize) : 14.0;
    const double TitleCellH = bText ? Draw::CellHeight(Font, TitlePx) : 14.0;
    double W = 1.0, H = 1.0;
    Draw::ScreenSize(W, H);
    // NDC spans 2 units across the screen, so one pixel on a 1600-wide screen is 0.00125.
    const double PxW = 2.0 / W, PxH = 2.0 / H;

    // Reset before the empty branch can return, so a chart that lost its data leaves a zero radius
    // and no legend rows for the pointer tests to hit.
    LegendRows.clear();
    PieCenterX = 0.5 * (X1 + X2);
    PieCenterY = 0.5 * (YTop + YBottom);
    PieRadius = LegendX1 = LegendY1 = LegendX2 = LegendY2 = 0.0;
    LegendFontPx = FontSize;

    // Named so that it lives until the function returns, through the early return for empty data
    // as well.
    const GLValueControl::DepthTestOff NoDepth;
    if (bHasBackground)
        Draw::DrawRect(X1, YTop, X2, YBottom, *pBackgroundColor);

    const double Pad = Px(PaddingPx);
    const double ContentY1 = YTop - Pad * PxH - (Title.empty() ? 0.0 : (TitleCellH + 6.0) * PxH);
    const double ContentY2 = YBottom + Pad * PxH;
    auto DrawTitle = [&] {
        if (bText && !Title.empty())
            Font->Text3DC(Title.c_str(), float(0.5 * (X1 + X2)), float(YTop - 0.8 * TitleCellH * PxH), 0.03f, TitlePx,
                          *pTitleColor);
    };
    auto DrawOutline = [&] {
        if (bHasBorder)
            Draw::DrawLineRect(X1, YTop, X2, YBottom, bHasFocus ? GLTheme::FocusBorderColor() : *pBorderColor,
                               BorderWidth);
    };

    const double Total = pModel ? pModel->GetTotalValue() : 0.0;
    // The negated comparison also catches a NaN total. ClearHoverState tells listeners once that
    // the hover ended, since later empty passes find none active.
    if (!pModel || pModel->Empty() || !(Total > 0.0)) {
        ClearHoverState(true);
        if (bText) {
            DrawTitle();
            Font->Text3DC(EmptyText.c_str(), float(0.5 * (X1 + X2)), float(0.5 * (ContentY1 + ContentY2)), 0.03f,
                          FontSize, *pLabelColor);
        }
        DrawOutline();
        return;
    }

    const std::vector<GLPieChartSlice>& All = pModel->GetSlices();
    const std::vector<View::SliceDrawInfo> Slices = View::BuildSlices(*pModel);
    const std::vector<View::LegendDisplayRow> Texts = View::BuildLegendTexts(*pModel, Slices);
    const double ContentX1 = X1 + Pad * PxW, ContentX2 = X2 - Pad * PxW;

    double LegendW = 0.0, PieAreaX2 = ContentX2, LegendCellH = CellH;
    int LegendCellW = 8, PercentChars = 1;
    if (bShowLegend) {
        // Fitting works in pixels, so the NDC width is converted here and back through PxW below:
        // 1.0 NDC on a 1600-wide screen is 800 px.
        double LegendWpx = View::LegendWidthPx(W * (ContentX2 - ContentX1) / 2.0, LegendWidthFrac);
        if (bText) {
            const View::LegendFit Fit = View::FitLegend(
                Texts, LegendWpx, H * (ContentY1 - ContentY2) / 2.0, FontSize, LegendRowGapPx,
                [Font](int Size, bool bHeight) {
                    return bHeight ? Draw::CellHeight(Font, Size) : Draw::CellWidth(Font, Size);
                });
            LegendWpx = Fit.WidthPx;
            LegendFontPx = Fit.FontPx;
            LegendCellW = Fit.CellW;
            LegendCellH = Fit.CellH;
            PercentChars = Fit.PercentChars;
        } else {
            LegendCellH = 14.0;
        }
        LegendW = LegendWpx * PxW;
        LegendX1 = ContentX2 - LegendW;
        PieAreaX2 = LegendX1 - 12.0 * PxW;
    } else {
        LegendX1 = ContentX2;
    }

    // A small widget can make these differences negative; zero then yields no disc and turns off
    // the disc hit test.
    const double PieAreaW = std::max(0.0, PieAreaX2 - ContentX1);
    const double PieAreaH = std::max(0.0, ContentY1 - ContentY2);
    const double Frac = std::isfinite(PieRadiusFrac) ? PieRadiusFrac : 0.0;
    PieRadius = std::max(0.0, std::min(PieAreaW, PieAreaH) * Frac) / 2.0;
    PieCenterX = ContentX1 + PieAreaW / 2.0;
    PieCenterY = ContentY2 + PieAreaH / 2.0;
    LegendY1 = ContentY1;
    LegendX2 = ContentX2;
    LegendY2 = ContentY2;

    // Hover: the disc, then the legend rows (a row replaces a disc hit).
    const GLValueControl::PointerFrame M = GLValueControl::ReadPointer();
    int HoverPos = -1;
    bool bFromLegend = false;
    double AnchorX = 0.0, AnchorY = 0.0;
    if (M.bValid && PieRadius > 1e-9) {
        // Tests the disc in its unshifted place, so a hovered wedge moving outward does not change
        // its own hit area.
        const double DX = M.X - PieCenterX, DY = M.Y - PieCenterY;
        if (DX * DX + DY * DY <= PieRadius * PieRadius) {
            HoverPos = View::SliceAtAngle(Slices, std::atan2(DY, DX));
            if (HoverPos >= 0) {
                const double Mid = Slices[std::size_t(HoverPos)].MidAngle;
                AnchorX = PieCenterX + 0.75 * PieRadius * std::cos(Mid);
                AnchorY = PieCenterY + 0.75 * PieRadius * std::sin(Mid);
            }
        }
    }
    if (bText && bShowLegend) {
        const double RowH = (LegendCellH + 8.0) * PxH, RowGap = Px(LegendRowGapPx) * PxH;
        double RowY1 = ContentY1 - 6.0 * PxH;
        LegendRows.reserve(Slices.size());
        for (std::size_t I = 0; I < Slices.size(); ++I) {
            // Y1 is the upper edge, so rows step downward. With cell height 14 and gap 4, the row
            // tops lie 6, 32 and 58 px below the content top.
            const LegendRow Row{std::int32_t(Slices[I].Index), LegendX1 + 8.0 * PxW, RowY1, LegendX2 - 8.0 * PxW,
                                RowY1 - RowH};
            LegendRows.push_back(Row);
            if (M.bValid && Row.X1 <= M.X && M.X <= Row.X2 && Row.Y2 <= M.Y && M.Y <= Row.Y1) {
                HoverPos = int(I);
                bFromLegend = true;
                AnchorX = 0.5 * (Row.X1 + Row.X2);
                AnchorY = Row.Y1;
            }
            RowY1 = Row.Y2 - RowGap;
        }
    }
    // Read before the reset, or the signal for the pointer leaving could not be sent at the end of
    // the pass.
    const bool bHadHover = Hover.bActive;
    Hover = HoverState{};
    if (HoverPos >= 0 && Slices[std::size_t(HoverPos)].Index < All.size()) {
        const View::SliceDrawInfo& S = Slices[std::size_t(HoverPos)];
        const GLPieChartSlice& Slice = All[S.Index];
        Hover.bActive = true;
        Hover.bLegend = bFromLegend;
        Hover.SliceIndex = std::int32_t(S.Index);
        Hover.Name = Slice.Name;
        Hover.Value = S.Value;
        Hover.Percent = S.Percent;
        Hover.AnchorX = AnchorX;
        Hover.AnchorY = AnchorY;
        Hover.Tooltip = (Slice.Name.empty() ? std::string("Slice") : Slice.Name) + "  " +
                        View::FormatChartValue(S.Value) + "  " + View::FormatChartPercent(S.Percent);
        if (!Slice.Label.empty())
            Hover.Tooltip += "  " + Slice.Label;
    }

    // Wedges; a legend hover highlights the row only.
    for (const View::SliceDrawInfo& S : Slices) {
        const GLPieChartSlice& Slice = All[S.Index];
        const bool bHot = Hover.bActive && !Hover.bLegend && Hover.SliceIndex == std::int32_t(S.Index);
        const double Offset = bHot ? Px(HoverOffsetPx) * PxW : 0.0;
        // Moving the centre along the middle angle pushes the whole wedge outward without changing
        // its shape.
        const double CX = PieCenterX + Offset * std::cos(S.MidAngle), CY = PieCenterY + Offset * std::sin(S.MidAngle);
        Draw::DrawTriangles(View::WedgeTriangles(CX, CY, PieRadius, S.StartAngle, S.SweepAngle), Slice.FillColor);
        Draw::DrawPolyline(View::WedgeOutline(CX, CY, PieRadius, S.StartAngle, S.SweepAngle),
                           bHot ? *pHoverColor : Slice.BorderColor, bHot ? 3.0 : 2.0, true);
    }

    if (bShowLegend && LegendW > 0.0) {
        Draw::DrawRect(LegendX1, LegendY1, LegendX2, LegendY2, *pLegendBackColor);
        Draw::DrawLineRect(LegendX1, LegendY1, LegendX2, LegendY2, *pLegendBorderColor, 2.0);
        for (std::size_t I = 0; bText && I < LegendRows.size(); ++I) {
            const LegendRow& Row = LegendRows[I];
            if (Row.SliceIndex < 0 || std::size_t(Row.SliceIndex) >= All.size())
                continue;
            const GLPieChartSlice& Slice = All[std::size_t(Row.SliceIndex)];
            // Unlike the wedge, a row lights up for a hover from the disc as well as from the
            // legend.
            const bool bHot = Hover.bActive && Hover.SliceIndex == Row.SliceIndex;
            if (bHot) {
                Draw::DrawRect(Row.X1, Row.Y1, Row.X2, Row.Y2, GLColor(0.15f, 0.19f, 0.3f, 0.92f));
                Draw::DrawLineRect(Row.X1, Row.Y1, Row.X2, Row.Y2,
                                   GLColor(pHoverColor->R, pHoverColor->G, pHoverColor->B, 0.95f), 2.0);
            }
            const double MidY = 0.5 * (Row.Y1 + Row.Y2);
            const double SwX1 = Row.X1 + 8.0 * PxW, SwX2 = SwX1 + 16.0 * PxW;
            Draw::DrawRect(SwX1, MidY + 8.0 * PxH, SwX2, MidY - 8.0 * PxH, Slice.FillColor);
            Draw::DrawLineRect(SwX1, MidY + 8.0 * PxH, SwX2, MidY - 8.0 * PxH, bHot ? *pHoverColor : Slice.BorderColor,
                               2.0);
            const View::LegendDisplayRow& T = Texts[I];
            const double PercentRight = Row.X2 - 10.0 * PxW;
            // Leaves room for the widest percent text, so the values share one right edge: 5
            // characters of cell width 8 put it 10 + 40 + 10 = 60 px left of the row's edge.
            const double ValueRight = PercentRight - double(PercentChars) * LegendCellW * PxW - 10.0 * PxW;
            Font->Text3DL(T.Name.c_str(), float(SwX2 + 8.0 * PxW), float(MidY), 0.07f, LegendFontPx,
                          *pLegendTextColor);
            Font->Text3DR(T.Value.c_str(), float(ValueRight), float(MidY), 0.07f, LegendFontPx, *pLegendTextColor);
            Font->Text3DR(T.Percent.c_str(), float(PercentRight), float(MidY), 0.07f, LegendFontPx,
                          *pLegendTextColor);
        }
    }

    if (bText) {
        DrawTitle();
        const std::string TotalText = "Total: " + View::FormatChartValue(Total);
        Font->Text3DC(TotalText.c_str(), float(PieCenterX), float(ContentY2 + 0.6 * CellH * PxH), 0.07f, FontSize,
                      *pLabelColor);
    }

    // Sent after the pass has finished reading the slices. The end of a hover is sent once,
    // because the next pass finds bHadHover false.
    if (Hover.bActive)
        SignalHoverSlice.emit(Hover.SliceIndex, Hover.Name, Hover.Value, Hover.Percent);
    else if (bHadHover)
        SignalHoverSlice.emit(std::int32_t(-1), std::string(), 0.0, 0.0);

    DrawOutline();
}

void GLPieChart::RenderOverlay(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    if (!bVisible || !Hover.bActive || !bShowHover || !HasPalette())
        return;
    const double X1 = std::min(RX1, RX2) + DeltaX, X2 = std::max(RX1, RX2) + DeltaX;
    const double YTop = std::max(RY1, RY2) + DeltaY, YBottom = std::min(RY1, RY2) + DeltaY;
    // The anchor already contains the deltas of the pass that set it, so only the widget's
    // rectangle is shifted here.
    Draw::DrawTooltip(Hover.Tooltip, Hover.AnchorX, Hover.AnchorY, Hover.AnchorY, X1, YTop, X2, YBottom, TextPx(),
                      *pTooltipBackColor, *pTooltipBorderColor, *pLegendTextColor);
}
