// GLTimeControl: drawing (track, range, envelope or ruler, markers, In/Out flags, label band,
// playhead, overlays, outline) and the envelope cache.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "core/rend.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glgeometry.h"
#include "ui/glutf8.h"
#include "video/gltimecontrol.h"
#include "video/gltimecontrol_internal.h"
#include "widgets/glwidget_draw.h"
#include "widgets/ndc_draw.h"

using gltimecontrol_detail::Clamp01;
using gltimecontrol_detail::kMinDurationSec;

using GLWidgetDraw::WithAlpha;

namespace {

using Points = std::vector<std::pair<float, float>>;

// The largest step NiceTimeStep knows; longer timelines widen the ruler in multiples of it.
constexpr double kLargestNiceStepSec = 14400.0;

// Segments between points 0 and 1, 2 and 3, ... of width 1; a trailing odd point is ignored.
void DrawLineSegmentsNdc(const Points& P, const GLColor& Colour)
{
    if (P.size() < 2)
        return;
    Rend* R = p ? p->pRend : nullptr;
    if (!R || !R->beginFrame())
        return;
    for (size_t i = 0; i + 1 < P.size(); i += 2)
        R->drawLine(P[i].first, P[i].second, P[i + 1].first, P[i + 1].second, Colour, 1.0f);
    R->endFrame();
}

int TextCells(const std::string& Text)
{
    return GLUtf8::DisplayWidth(Text);
}

// A box filled and outlined, its text centred.
void DrawTextBox(double X1, double Top, double X2, double Bottom, const GLColor& Fill, const GLColor& Outline,
                 double OutlineWidth, TTF* Font, const std::string& Text, int Px, const GLColor& TextColour, double Z)
{
    DrawRectNdc(float(X1), float(Top), float(X2), float(Bottom), Fill);
    DrawOutlineNdc(float(X1), float(Top), float(X2), float(Bottom), Outline, float(OutlineWidth));
    if (Font)
        Font->Text3DC(Text.c_str(), float(0.5 * (X1 + X2)), float(0.5 * (Top + Bottom)), float(Z), Px, TextColour);
}

// Pixel sizes of the text the control draws at its font size.
struct TimeControlTextPx
{
    int FontSize = 14;
    double CellW = 8.0, CellH = 12.0;
};

// A rectangle in NDC, y up.
struct TagBox
{
    double X1, Top, X2, Bottom;
};

// Two tags on one row: the left edges and widths of the one over the left line and the one
// over the right line.
struct TimeControlTagPair
{
    double LeftX1, LeftW, RightX1, RightW;
};

// Moves two tags that would touch (less than Gap apart) to either side of Middle, the pair
// kept inside Low..High. False when the row is too narrow for both side by side.
bool SeparateTimeControlTags(TimeControlTagPair& Pair, double Middle, double Low, double High, double Gap)
{
    if (Pair.LeftX1 + Pair.LeftW + Gap <= Pair.RightX1)
        return true;
    if (Pair.LeftW + Gap + Pair.RightW > High - Low)
        return false;
    Pair.LeftX1 = Middle - 0.5 * Gap - Pair.LeftW;
    Pair.RightX1 = Middle + 0.5 * Gap;
    double Shift = 0.0;
    if (Pair.LeftX1 < Low)
        Shift = Low - Pair.LeftX1;
    else if (Pair.RightX1 + Pair.RightW > High)
        Shift = High - (Pair.RightX1 + Pair.RightW);
    Pair.LeftX1 += Shift;
    Pair.RightX1 += Shift;
    return true;
}

} // namespace

// The ruler's major step for a timeline: NiceTimeStep of the rough step, widened beyond its
// largest step to multiples of it, so that a claimed duration of any size keeps about five
// minor ticks per major one and a bounded number of ticks.
static double RulerStepSec(double NiceStep, double RoughStep)
{
    if (!(RoughStep > kLargestNiceStepSec))
        return NiceStep;
    return std::ceil(RoughStep / kLargestNiceStepSec) * kLargestNiceStepSec;
}

void GLTimeControl::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, Top = 0.0, X2 = 0.0, Bottom = 0.0;
    if (GLWidgetDraw::PlaceInHostContent(*this, X1, Top, X2, Bottom))
        Render(X1, Top, X2, Bottom, DeltaX, DeltaY);
}

std::vector<GLTimeControl::EnvelopeSample> GLTimeControl::EnvelopeSamples(double WidthPx, int SampleCount)
{
    if (bEnvelopeSamplesValid && CachedEnvelopeSampleCount == SampleCount &&
        std::fabs(CachedEnvelopeDurationSec - DurationSec) <= kMinDurationSec &&
        std::fabs(CachedEnvelopeWidthPx - WidthPx) <= 0.5)
        return CachedEnvelopeSamples;
    std::vector<EnvelopeSample> Samples;
    if (!AudioEnvelopeLodProvider || !AudioEnvelopeLodProvider(0.0, DurationSec, SampleCount, Samples)) {
        Samples.clear();
        Samples.reserve(size_t(SampleCount));
        for (int i = 0; i < SampleCount; ++i) {
            const double Start = DurationSec * i / SampleCount, End = DurationSec * (i + 1) / SampleCount;
            const double Peak = std::max(0.0f, EnvelopePeakForSpan(Start, End));
            Samples.push_back({Start + 0.5 * (End - Start), Peak});
        }
    }
    CachedEnvelopeSamples = Samples;
    CachedEnvelopeDurationSec = DurationSec;
    CachedEnvelopeSampleCount = SampleCount;
    CachedEnvelopeWidthPx = WidthPx;
    bEnvelopeSamplesValid = !CachedEnvelopeSamples.empty();
    return Samples;
}

namespace {

TimeControlTextPx TimeControlText(int FontPx)
{
    Rend* R = p ? p->pRend : nullptr;
    TTF* Font = R ? R->pTTF : nullptr;
    TimeControlTextPx Out;
    Out.FontSize = FontPx > 0 ? GLTheme::ScaleTextPx(FontPx, 8, 96) : (R ? R->FontSmallerPx : 14);
    if (Font) {
        Out.CellH = std::max(1, Font->GetCellHeight(Out.FontSize));
        Out.CellW = std::max(1, Font->GetCellWidth(Out.FontSize));
    }
    return Out;
}

} // namespace

double GLTimeControl::MinimumHeightPx() const
{
    // Pixels up from the control's bottom, by Render's geometry (its NDC lengths over the
    // screen size are half these pixel sizes for the padding and the band).
    const TimeControlTextPx Text = TimeControlText(FontPx);
    const double PadPx = 0.5 * PaddingPx;
    const double BandPx = 0.5 * std::max(Text.CellH + BorderWidth + 12.0, LabelBandPx);
    const double LiftPx = 0.5 * std::max(0.8 * BorderWidth, 4.0);
    const double TrackBottomPx = PadPx + BandPx + 0.25 * LiftPx;
    const double LabelTopPx = 0.6 * BandPx + LiftPx + 0.5 * Text.CellH;
    // A tag and the range line hang from 0.4 of a tag below the track's top.
    const double TagPx = Text.CellH + 6.0, LinePx = Text.CellH + 8.0;
    return PadPx + 0.4 * TagPx + std::max(TagPx, LinePx) + std::max(TrackBottomPx, LabelTopPx) + 2.0;
}

void GLTimeControl::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                           double DeltaY)
{
    LX1 = OffsetX1, LY1 = OffsetY1, LX2 = OffsetX2, LY2 = OffsetY2;
    ClampState();
    if (!bVisible || !GLGeometry::IsValidRect(LX1, LY1, LX2, LY2) || !pBackColor)
        return;

    // ---- Geometry ----
    double W = 1.0, H = 1.0;
    gltimecontrol_detail::ScreenSizePx(W, H);
    const double X1 = LX1 + DeltaX, X2 = LX2 + DeltaX, YTop = LY1 + DeltaY, YBottom = LY2 + DeltaY;
    Rend* R = p ? p->pRend : nullptr;
    TTF* Font = R ? R->pTTF : nullptr;
    const TimeControlTextPx Text = TimeControlText(FontPx);
    const int FontSize = Text.FontSize;
    const double CellH = Text.CellH, CellW = Text.CellW;
    const double PadX = PaddingPx / W, PadY = PaddingPx / H;
    const double LabelBand = std::max(CellH + BorderWidth + 12.0, LabelBandPx) / H;
    const double LabelTextLift = std::max(0.8 * BorderWidth, 4.0) / H;
    const double GX1 = X1 + PadX, GX2 = X2 - PadX;
    const double GY1 = YTop - PadY, GY2 = YBottom + PadY + LabelBand + 0.25 * LabelTextLift;
    const double GW = std::max(GX2 - GX1, 1e-9), GH = std::max(GY1 - GY2, 1e-9);
    const double MidY = GY2 + 0.5 * GH;
    const double WidthPx = 0.5 * GW * W;
    const bool bHasDuration = DurationSec > kMinDurationSec;
    const auto XAt = [&](double T) { return bHasDuration ? GX1 + GW * Clamp01(T / DurationSec) : GX1; };
    const double CursorX = XAt(DisplayedTimeSec());
    const double PlayedX = XAt(CurrentTimeSec);
    const auto F = [](double V) { return float(V); };

    GLWidgetDraw::DepthTestOff NoDepth;

    DrawRectNdc(F(X1), F(YTop), F(X2), F(YBottom), *pBackColor);
    DrawRectNdc(F(GX1), F(GY1), F(GX2), F(GY2), *pGraphBackColor);
    if (HasRangeSelection())
        DrawRectNdc(F(CursorXForTime(RangeStartSec())), F(GY1), F(CursorXForTime(RangeEndSec())), F(GY2),
                    *pRangeFillColor);
    if (PlayedX > GX1)
        DrawRectNdc(F(GX1), F(GY1), F(PlayedX), F(GY2), *pPlayedColor);

    // ---- Envelope or ruler ----
    const int ApproxTicks = std::max(2, int(std::floor(WidthPx / 90.0)));
    const double RoughStep = DurationSec / ApproxTicks;
    const double StepSec = RulerStepSec(NiceTimeStep(RoughStep), RoughStep);
    if (ShouldDrawAudioEnvelope() && bHasDuration) {
        const int SampleCount = std::clamp(int(std::lround(WidthPx / 3.0)), 40, 260);
        const std::vector<EnvelopeSample> Samples = EnvelopeSamples(WidthPx, SampleCount);
        Points Strip, Upper, Lower;
        Strip.reserve(Samples.size() * 2);
        Upper.reserve(Samples.size());
        Lower.reserve(Samples.size());
        for (const EnvelopeSample& S : Samples) {
            const double X = GX1 + GW * Clamp01(S.TimeSec / DurationSec);
            const double DY = 0.4 * GH * S.Peak;
            Strip.emplace_back(F(X), F(MidY + DY));
            Strip.emplace_back(F(X), F(MidY - DY));
            Upper.emplace_back(F(X), F(MidY + DY));
            Lower.emplace_back(F(X), F(MidY - DY));
        }
        DrawStripFillNdc(Strip, WithAlpha(*pWaveColor, 0.18f));
        DrawPolylineNdc(Upper, *pWaveColor, 1.75f);
        DrawPolylineNdc(Lower, *pWaveColor, 1.75f);
        DrawLineNdc(F(GX1), F(MidY), F(GX2), F(MidY), WithAlpha(*pTickColor, 0.28f), 1.0f);
    } else {
        DrawLineNdc(F(GX1), F(MidY), F(GX2), F(MidY), WithAlpha(*pWaveColor, 0.9f), 2.0f);
        const double MinorStep = StepSec / 5.0;
        if (bHasDuration && MinorStep > 1e-6) {
            Points Ticks;
            for (double Tick = 0.0; Tick <= DurationSec + 0.25 * MinorStep; Tick += MinorStep) {
                const double X = XAt(Tick);
                const bool bMajor = std::fabs(std::remainder(Tick, StepSec)) <= 0.1 * MinorStep || Tick < 0.1 * MinorStep;
                const double Half = (bMajor ? 0.18 : 0.09) * GH;
                Ticks.emplace_back(F(X), F(MidY + Half));
                Ticks.emplace_back(F(X), F(MidY - Half));
            }
            DrawLineSegmentsNdc(Ticks, *pTickColor);
        }
    }

    // ---- Markers ----
    for (size_t i = 0; i < Markers.size(); ++i) {
        const Marker& M = Markers[i];
        if (M.TimeSec < 0.0 || M.TimeSec > DurationSec)
            continue;
        const bool bHovered = int(i) == HoveredMarkerIndex;
        const GLColor C = bHovered ? GLColor(std::min(1.0f, M.ColorR + 0.16f), std::min(1.0f, M.ColorG + 0.16f),
                                             std::min(1.0f, M.ColorB + 0.10f), 1.0f)
                                   : GLColor(M.ColorR, M.ColorG, M.ColorB, M.ColorA);
        const double X = CursorXForTime(M.TimeSec);
        const double HeadW = (bHovered ? 8.0 : 6.0) / W, HeadH = (bHovered ? 12.0 : 10.0) / H;
        DrawLineNdc(F(X), F(GY1), F(X), F(GY2), C, bHovered ? 3.0f : 2.0f);
        DrawTriangleNdc(F(X), F(GY1 - HeadH), F(X - HeadW), F(GY1), F(X + HeadW), F(GY1), C);
    }

    // ---- In/Out flags ----
    // The tags' boxes, for the range line to keep clear of.
    std::vector<TagBox> Tags;
    const double TagH = 2.0 * (CellH + 6.0) / H, TagTop = GY1 - 0.4 * TagH;
    const auto TagWidth = [&](const char* Label) { return 2.0 * (CellW * TextCells(Label) + 12.0) / W; };
    const auto DrawBound = [&](double Time, const GLColor& C) {
        const double X = CursorXForTime(Time);
        DrawLineNdc(F(X), F(GY1), F(X), F(GY2), C, 2.5f);
        DrawTriangleNdc(F(X), F(GY1 - 10.0 / H), F(X - 7.0 / W), F(GY1), F(X + 7.0 / W), F(GY1), C);
    };
    const auto DrawTag = [&](double BX1, const GLColor& C, const char* Label, double Z) {
        const double BoxW = TagWidth(Label);
        DrawTextBox(BX1, TagTop, BX1 + BoxW, TagTop - TagH, GLColor(0.03f, 0.05f, 0.08f, 0.92f), WithAlpha(C, 1.0f),
                    1.0, Font, Label, FontSize, *pTextColor, Z + 0.004);
        Tags.push_back({BX1, TagTop, BX1 + BoxW, TagTop - TagH});
    };
    if (bHasDuration) {
        struct Bound
        {
            bool bShown;
            double Time;
            const GLColor* Colour;
            const char* Label;
            double Z;
        };
        Bound In{bHasInPoint, InPointSec, pRangeInColor, "IN", 0.026};
        Bound Out{bHasOutPoint, OutPointSec, pRangeOutColor, "OUT", 0.028};
        for (const Bound* B : {&In, &Out})
            if (B->bShown)
                DrawBound(B->Time, *B->Colour);
        if (Font) {
            // Each tag centred over its line inside the graph; two that would touch move apart
            // around the middle of their lines, or where the graph is too narrow for both side
            // by side, become one "IN–OUT" tag.
            const double Gap = 4.0 / W;
            const auto Centred = [&](const Bound& B) {
                const double BoxW = TagWidth(B.Label);
                return std::min(GX2 - BoxW, std::max(GX1, CursorXForTime(B.Time) - 0.5 * BoxW));
            };
            if (In.bShown && Out.bShown) {
                const bool bInLeft = CursorXForTime(In.Time) <= CursorXForTime(Out.Time);
                const Bound& Left = bInLeft ? In : Out;
                const Bound& Right = bInLeft ? Out : In;
                TimeControlTagPair Pair{Centred(Left), TagWidth(Left.Label), Centred(Right), TagWidth(Right.Label)};
                const double Middle = 0.5 * (CursorXForTime(In.Time) + CursorXForTime(Out.Time));
                if (SeparateTimeControlTags(Pair, Middle, GX1, GX2, Gap)) {
                    DrawTag(Pair.LeftX1, *Left.Colour, Left.Label, Left.Z);
                    DrawTag(Pair.RightX1, *Right.Colour, Right.Label, Right.Z);
                } else {
                    // Over the middle of the lines inside the graph; one wider than the graph
                    // over its middle.
                    const char* Merged = "IN\xE2\x80\x93OUT";
                    const double BoxW = TagWidth(Merged);
                    const double MergedX1 = BoxW <= GX2 - GX1 ? std::clamp(Middle - 0.5 * BoxW, GX1, GX2 - BoxW)
                                                              : 0.5 * (GX1 + GX2 - BoxW);
                    DrawTag(MergedX1, *In.Colour, Merged, Out.Z);
                }
            } else {
                for (const Bound* B : {&In, &Out})
                    if (B->bShown)
                        DrawTag(Centred(*B), *B->Colour, B->Label, B->Z);
            }
        }
    }

    // ---- Label band ----
    if (bHasDuration && StepSec > 1e-6) {
        std::vector<double> Times;
        for (double Tick = 0.0; Tick <= DurationSec + 0.25 * StepSec; Tick += StepSec)
            Times.push_back(Tick);
        Points Ticks;
        for (double Tick : Times) {
            Ticks.emplace_back(F(XAt(Tick)), F(GY2));
            Ticks.emplace_back(F(XAt(Tick)), F(YBottom + LabelBand));
        }
        DrawLineSegmentsNdc(Ticks, *pTickColor);
        if (Font) {
            // Each label under its tick but inside the control's border, so the first and the
            // last do not spill out of the window; one that would touch a kept neighbour is
            // left out, the end's label kept before the one next to it.
            const double Inner = std::max(PadX, 2.0 * (BorderWidth + 3.0) / W);
            const double Gap = 0.0;
            struct Placed
            {
                std::string Text;
                double Centre, Half;
            };
            std::vector<Placed> Labels;
            for (double Tick : Times) {
                std::string Text = FormatTimeLabel(Tick);
                const double Half = CellW * TextCells(Text) / W;
                const double Low = X1 + Inner + Half, High = X2 - Inner - Half;
                const double Centre = Low <= High ? std::clamp(XAt(Tick), Low, High) : 0.5 * (X1 + X2);
                Labels.push_back({std::move(Text), Centre, Half});
            }
            const auto Apart = [Gap](const Placed& A, const Placed& B) {
                return std::fabs(A.Centre - B.Centre) >= A.Half + B.Half + Gap;
            };
            std::vector<const Placed*> Kept;
            for (std::size_t I = 0; I < Labels.size(); ++I) {
                if (I + 1 == Labels.size())
                    while (Kept.size() > 1 && !Apart(*Kept.back(), Labels[I]))
                        Kept.pop_back();
                if (Kept.empty() || Apart(*Kept.back(), Labels[I]))
                    Kept.push_back(&Labels[I]);
            }
            for (const Placed* L : Kept)
                Font->Text3DC(L->Text.c_str(), F(L->Centre), F(YBottom + 0.6 * LabelBand + LabelTextLift), 0.03f,
                              FontSize, *pTextColor);
        }
    }

    // ---- Playhead ----
    const GLColor& PlayheadColour = bDragging ? *pCursorPreviewColor : *pCursorColor;
    const double HalfCursor = std::max(CursorWidthPx, 1.0) / W;
    DrawRectNdc(F(CursorX - HalfCursor), F(GY1), F(CursorX + HalfCursor), F(GY2), PlayheadColour);

    // ---- Overlays ----
    if (Font) {
        bool bTooltip = false;
        double TooltipBottom = 0.0;
        if (HoveredMarkerIndex >= 0 && HoveredMarkerIndex < int(Markers.size())) {
            const Marker& M = Markers[size_t(HoveredMarkerIndex)];
            const std::string Tag = M.Label + "  " + FormatTimeLabel(M.TimeSec);
            const double X = CursorXForTime(M.TimeSec);
            const double BoxW = 2.0 * (CellW * TextCells(Tag) + 18.0) / W, BoxH = 2.0 * (CellH + 10.0) / H;
            const double BX1 = std::min(X2 - BoxW, std::max(X1, X - 0.5 * BoxW));
            const double Top = std::min(YTop - 0.35 * PadY, GY1 + 0.8 * BoxH);
            DrawTextBox(BX1, Top, BX1 + BoxW, Top - BoxH, GLColor(0.11f, 0.08f, 0.04f, 0.96f),
                        GLColor(1.0f, 0.90f, 0.32f, 1.0f), 2.0, Font, Tag, FontSize, *pTextColor, 0.067);
            bTooltip = true;
            TooltipBottom = Top - BoxH;
        }
        if (bHover || bDragging) {
            const std::string Tip =
                FormatTimeLabel(bDragging ? PreviewTimeSec : HoverTimeSec) + " / " + FormatTimeLabel(DurationSec);
            const double BoxW = 2.0 * (CellW * TextCells(Tip) + 14.0) / W, BoxH = 2.0 * (CellH + 10.0) / H;
            const double BX1 = std::min(X2 - BoxW, std::max(X1, CursorX - 0.5 * BoxW));
            const double GapY = std::max(1.2 * BorderWidth, 6.0) / H;
            const double UpperTop = std::min(YTop - 0.35 * PadY, GY1 + 0.8 * BoxH);
            double Top = bTooltip ? TooltipBottom - GapY : UpperTop - BoxH - GapY;
            Top = std::max(Top, GY2 + BoxH);
            DrawTextBox(BX1, Top, BX1 + BoxW, Top - BoxH, GLColor(0.03f, 0.05f, 0.08f, 0.94f),
                        WithAlpha(PlayheadColour, 1.0f), 2.0, Font, Tip, FontSize, *pTextColor, 0.08);
        }
        if (bHasInPoint || bHasOutPoint) {
            std::string Text;
            if (bHasInPoint)
                Text = "IN " + FormatTimeLabel(InPointSec);
            if (bHasOutPoint) {
                if (!Text.empty())
                    Text += "   ";
                Text += "OUT " + FormatTimeLabel(OutPointSec);
            }
            if (HasRangeSelection())
                Text += "   LEN " + FormatTimeLabel(RangeEndSec() - RangeStartSec());
            if (bLoopRange)
                Text += "   LOOP";
            const double StatusW = 2.0 * (CellW * TextCells(Text) + 18.0) / W, StatusH = 2.0 * (CellH + 8.0) / H;
            // At the track's bottom right when the track holds it below the tags; else on the
            // tags' row, in the rightmost stretch no tag covers. Where neither holds it, it is
            // left out rather than drawn over the tags, the time labels or the widget above.
            const double Gap = 4.0 * 2.0 / W;
            bool bPlaced = false;
            double SX1 = 0.0, SX2 = 0.0, STop = 0.0;
            const double LowTop = GY2 + 1.15 * StatusH;
            const double TagsBottom = Tags.empty() ? GY1 : TagTop - TagH;
            if (LowTop <= TagsBottom && LowTop <= GY1) {
                SX1 = std::max(GX1, GX2 - StatusW), SX2 = GX2, STop = LowTop;
                bPlaced = true;
            } else if (TagTop - StatusH >= GY2) {
                std::vector<TagBox> Sorted = Tags;
                std::sort(Sorted.begin(), Sorted.end(), [](const TagBox& A, const TagBox& B) { return A.X1 < B.X1; });
                double Right = GX2;
                for (std::size_t I = Sorted.size() + 1; I-- > 0 && !bPlaced;) {
                    const double Left = I == 0 ? GX1 : Sorted[I - 1].X2 + Gap;
                    if (Right - Left >= StatusW) {
                        SX1 = Right - StatusW, SX2 = Right, STop = TagTop;
                        bPlaced = true;
                    }
                    if (I > 0)
                        Right = std::min(Right, Sorted[I - 1].X1 - Gap);
                }
            }
            if (bPlaced)
                DrawTextBox(SX1, STop, SX2, STop - StatusH, GLColor(0.03f, 0.05f, 0.08f, 0.86f),
                            GLColor(0.92f, 0.82f, 0.30f, 0.95f), 1.0, Font, Text, FontSize, *pTextColor, 0.063);
        }
    }

    DrawOutlineNdc(F(X1), F(YTop), F(X2), F(YBottom), bHasFocus ? *pBorderFocusColor : *pBorderColor,
                   F(BorderWidth));
}
