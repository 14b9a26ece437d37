/*
 * Draws the comet from overlapping ring sectors placed relative to one lead angle, then the
 * optional readout on top. Hue, rotation and the breathing of the first layers all come from the
 * phase. The readout runs on the clock instead, holding its number between refreshes so that it
 * stays legible.
 */
#include "widgets/glprogressorarc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/core.h"
#include "core/rend.h"
#include "text/ttf.h"
#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

GLProgressorArc::GLProgressorArc()
{
    SetTuning(1.28, 4.8, 1.0, 8, GLColor(0.18f, 0.86f, 1.0f, 1.0f), GLColor(0.2f, 0.95f, 0.6f, 1.0f),
              GLColor(1.0f, 0.9f, 0.24f, 1.0f));
}

GLProgressorArc::GLProgressorArc(unsigned long InChildWindowID) : GLProgressorWidget(InChildWindowID) {}

// Height 1080 and radius 0.168 give 36, cut to 30, hence label 17 and value 31. Height 600 and
// radius 0.1 give 12, hence label 7 raised to 8 and value 12.
void GLProgressorArc::ReadoutSizes(double HeightPx, double Radius, int& LabelPx, int& ValuePx)
{
    const long RefPx = std::clamp(std::lround(std::max(1.0, HeightPx) * Radius * 0.2), 8L, 30L);
    LabelPx = int(std::clamp(std::lround(double(RefPx) * 0.58), 8L, 18L));
    ValuePx = int(std::clamp(std::lround(double(RefPx) * 1.04), 10L, 34L));
}

void GLProgressorArc::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX,
                                       double DeltaY, double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    const double R = GetRadius(X1, YTop, X2, YBottom);
    const double T = Time;
    // Wrapping to one turn changes no direction, as the angle is only used through sine and
    // cosine.
    const double Lead = std::fmod(1.8 * T, kTau);

    DrawCircle(Cx, Cy, 0.13 * R, BackdropColor, 28);
    // F runs from 0 to 1, so alpha falls from 0.58 to 0 while the start slips back by up to 1.2
    // rad. The sweep stays between 0.49 and 1.02 rad, so it is positive as DrawRing requires.
    for (int i = 0; i < 12; ++i) {
        const double F = i / 11.0;
        const double Len = (0.52 + 0.18 * std::sin(1.2 * T + 2.2 * F)) * 1.45;
        const double Start = Lead - (0.1 + 1.1 * F);
        const float Alpha = float(0.58 * std::pow(1.0 - F, 1.25));
        DrawRing(Cx, Cy, (0.44 + 0.02 * F) * R, (0.6 + 0.02 * F) * R, Start, Len,
                 HsvColor(0.16 * T + 0.18 * F, 1, 1, Alpha), 32);
    }
    // These reach further back, to 2.01 rad behind the lead, and shorten from 0.67 to 0.52 rad.
    for (int i = 0; i < 12; ++i) {
        const double F = i / 11.0;
        const double Start = Lead - 0.16 - 1.85 * F;
        const double Len = (0.36 + 0.1 * (1.0 - F)) * 1.45;
        const float Alpha = float(0.72 * std::pow(1.0 - F, 1.35));
        DrawRing(Cx, Cy, (0.46 + 0.03 * F) * R, (0.62 + 0.03 * F) * R, Start, Len,
                 HsvColor(0.32 + 0.16 * T + 0.18 * F, 1, 1, Alpha), 32);
    }
    DrawRing(Cx, Cy, 0.45 * R, 0.63 * R, Lead - 0.03, 0.42, HsvColor(0.58 + 0.16 * T, 1, 1, 0.98), 32);

    if (bShowCenterText && p && p->pRend && p->pRend->pTTF)
        RenderReadout(Cx, Cy, R);
}

// Uses p, its renderer and the font unchecked; the caller tests them first.
void GLProgressorArc::RenderReadout(double Cx, double Cy, double R)
{
    int LabelPx = 8, ValuePx = 10;
    ReadoutSizes(p->pCoreSDL ? double(p->pCoreSDL->Height) : 1.0, R, LabelPx, ValuePx);

    const SteadyTime Now = PhaseClockNow();
    const double Since = std::chrono::duration<double>(Now - LastCenterFPSUpdateTime).count();
    double Value = DisplayedCenterFPS;
    // The first call must refresh, since the stored time is not yet a real reading. At 5 Hz the
    // value holds for 0.2 s; the 0.1 floor keeps a rate of zero or less from breaking the division
    // and caps the hold at 10 s.
    if (!bCenterFPSClockInitialized || !(Since < 1.0 / std::max(CenterValueRefreshHz, 0.1))) {
        Value = 0.0;
        // The measured rate comes first, then the inverse of the frame time (0.02 s shows 50.0),
        // else 0.
        if (p->MeasuredFps > 0.0)
            Value = p->MeasuredFps;
        else if (p->ptWait && p->ptWait->Delta > 1e-9)
            Value = 1.0 / p->ptWait->Delta;
        DisplayedCenterFPS = Value;
        LastCenterFPSUpdateTime = Now;
        bCenterFPSClockInitialized = true;
    }
    char Text[32];
    std::snprintf(Text, sizeof(Text), "%.1f", Value);
    TTF& Font = *p->pRend->pTTF;
    Font.Text3DC(CenterLabelText.c_str(), float(Cx), float(Cy + 0.12 * R), 0.4f, LabelPx, CenterLabelColor);
    Font.Text3DC(Text, float(Cx), float(Cy - 0.08 * R), 0.4f, ValuePx, CenterValueColor);
}
