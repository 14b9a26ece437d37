// The deck's delete effect: a blue lightning bolt runs across each row about to go, and the
// removal runs once the effect has ended. Also the dressing of the confirmation dialog's Yes
// and No buttons and of the confirmation toggle.
//
// The bolt is deterministic for a time, a rectangle and its index: the flicker comes from
// the time terms and the hash, never from a random generator.
#include <algorithm>
#include <cmath>
#include <utility>

#include <GL/gl.h>

#include "commander/divazaduvudpanel.h"
#include "core/core.h"
#include "core/rend.h"
#include "deck_ui/gldeckpanel.h"
#include "platform/sdl_compat_keys.h"
#include "widgets/glbutton.h"
#include "widgets/gltogglebutton.h"

namespace {

// NaN and infinity become 0, and 2.5 becomes 1.0. StartDeleteLightningEffect takes 0 to mean no
// effect and commits at once, so a bad setting cannot hold a removal back.
double DeckEffectDuration(double Seconds)
{
    return std::isfinite(Seconds) ? std::clamp(Seconds, 0.0, 1.0) : 0.0;
}

// The panel's rectangle, or the whole frame before it was laid out.
void DeckEffectDamage(const GLChildWindow& Panel)
{
    Rend* R = p ? p->pRend : nullptr;
    if (!R)
        return;
    // Y grows upwards, so the larger of LY1 and LY2 is passed as the top, whichever way round the
    // panel stores them. An empty rectangle falls through to the full frame.
    if (Panel.LX2 > Panel.LX1 && Panel.LY1 != Panel.LY2)
        R->invalidateRectNDC(float(Panel.LX1), float(std::max(Panel.LY1, Panel.LY2)), float(Panel.LX2),
                             float(std::min(Panel.LY1, Panel.LY2)), RenderDamageReason::Animation);
    else
        R->invalidateFullFrame(RenderDamageReason::Animation);
}

// One stroke group in a frame bracket of its own; nothing without a renderer or when the
// bracket is refused.
template <typename Fn>
void DeckEffectBracket(Fn&& Draw)
{
    Rend* R = p ? p->pRend : nullptr;
    if (!R || !R->beginFrame())
        return;
    Draw(*R);
    // Reached only after beginFrame succeeded, so the two calls stay paired. Draw has finished by
    // then, which is why the callers may capture locals by reference.
    R->endFrame();
}

// Sets the spark line width within what the context draws; a context that takes no wide
// lines keeps its width. The previous width comes back afterwards.
class DeckLineWidthScope
{
public:
    explicit DeckLineWidthScope(float Wanted)
    {
        glGetFloatv(GL_LINE_WIDTH, &Previous);
        // If the query writes nothing, both ends stay at 1 and the clamp below yields a plain 1 px
        // line.
        GLfloat Range[2] = {1.0f, 1.0f};
        glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, Range);
        // Empties the error queue, so that the check after glLineWidth sees an error of that call
        // and not an older one.
        while (glGetError() != GL_NO_ERROR) {
        }
        const float Width = std::clamp(Wanted, std::min(Range[0], Range[1]), std::max(Range[0], Range[1]));
        // When the width already matches, bSet stays false and the destructor leaves the context's
        // width alone.
        if (Width != Previous) {
            glLineWidth(Width);
            bSet = glGetError() == GL_NO_ERROR;
            if (!bSet)
                glLineWidth(Previous);
        }
    }
    ~DeckLineWidthScope()
    {
        if (bSet)
            glLineWidth(Previous);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    DeckLineWidthScope(const DeckLineWidthScope&) = delete;
    DeckLineWidthScope& operator=(const DeckLineWidthScope&) = delete;

private:
    GLfloat Previous = 1.0f;
    bool bSet = false;
};

struct DeckBoltPoint
{
    double X, Y;
};

// Builds one jagged line across the row and draws it as a glow, then adds sparks around the front
// and a bright head on it. Phase is how far the front has run, 0 at the left edge and 1 at the
// right. Seed is the row's index and shifts the waves and hashes, so that rows do not flicker in
// step.
void DrawLightningSegmentedBolt(const DIDuroPanel::DeleteLightningRect& Rect, double Phase, double NowMs, double Seed,
                                double DeltaX, double DeltaY)
{
    const double X1 = Rect.X1 + DeltaX, X2 = Rect.X2 + DeltaX;
    const double YTop = Rect.YTop + DeltaY, YBottom = Rect.YBottom + DeltaY;
    // Written as negated comparisons so that NaN coordinates are refused along with empty or
    // upside-down rectangles.
    if (!(X1 < X2) || !(YTop > YBottom))
        return;
    const double Width = X2 - X1, Height = YTop - YBottom, CenterY = 0.5 * (YTop + YBottom);
    // Wider rows get more corners: a width of 0.15 gives 18 segments, 0.05 is raised to 10 and 1.0
    // is cut to 28. The lower bound also keeps the divisions by Segments below from dividing by
    // zero.
    const int Segments = int(std::clamp<long long>(std::llround(Width * 120.0), 10, 28));
    const double Ph = std::max(Phase, 0.0);
    const double Pulse = 0.5 * std::sin(12.0 * Ph + 0.03 * NowMs + Seed) + 0.5;
    // The fourth power keeps Flash near 0 for much of the wave and lets it peak briefly: a
    // half-way value of 0.5 becomes 0.0625.
    const double Flash = std::pow(0.5 * std::sin(22.0 * Ph + 0.11 * NowMs + 0.37 * Seed) + 0.5, 4.0);
    const double Twitch = 0.011 * Pulse + 0.015;
    // For a row height of 0.1 this swings between 0.0126 and 0.0288 with Pulse. The floor of 0.004
    // keeps the bolt jagged on very flat rows.
    const double Amplitude = std::max(0.004, 0.18 * Height) * (0.9 * Pulse + 0.7);

    std::vector<DeckBoltPoint> Pts(static_cast<std::size_t>(Segments) + 1);
    std::vector<float> Line;
    Line.reserve(Pts.size() * 2);
    for (int j = 0; j <= Segments; ++j) {
        const double T = double(j) / Segments;
        // HashA moves with the phase and HashB with the clock, so the corners jump at two
        // different rates, and HashB keeps them moving once the phase has reached 1.
        const double HashA = DIVazaduvudPanel::HashToUnit(9.13 * j + 13.7 * Seed + 7.0 * Ph);
        const double HashB = DIVazaduvudPanel::HashToUnit(1.91 * j + 3.1 * Seed + 0.005 * NowMs);
        const double Wave = std::sin(12.0 * T + 16.0 * Ph + 0.055 * NowMs + 0.7 * Seed);
        Pts[j].Y = CenterY + Amplitude * (0.95 * (HashA - 0.5) + 0.55 * (HashB - 0.5) + 0.5 * Wave);
        // Points are evenly spaced along the row and then wobble sideways by at most 0.026, so the
        // ends may stick out of the rectangle by that much.
        Pts[j].X = X1 + T * Width + Twitch * std::sin(8.0 * T + Seed + 10.0 * Ph);
        Line.push_back(float(Pts[j].X));
        Line.push_back(float(Pts[j].Y));
    }

    const bool bDepthWasOn = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    const bool bBlendWasOn = glIsEnabled(GL_BLEND) == GL_TRUE;
    GLint Src = GL_SRC_ALPHA, Dst = GL_ONE_MINUS_SRC_ALPHA;
    glGetIntegerv(GL_BLEND_SRC, &Src);
    glGetIntegerv(GL_BLEND_DST, &Dst);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Additive: the glow brightens what lies below. The renderer's state stays cached (its
    // batch went out before), so the strokes below keep this blend.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);

    struct Pass
    {
        float WidthPx;
        GLColor Colour;
    };
    // Drawn from wide and faint to narrow and strong. With additive blending the three strokes add
    // up along the middle, which gives a bright core with a soft edge.
    const Pass Passes[] = {{9.0f, GLColor(0.0f, 0.35f, 1.0f, 0.18f)},
                           {4.0f, GLColor(0.10f, 0.62f, 1.0f, 0.66f)},
                           {1.5f, GLColor(0.22f, 0.78f, 1.0f, 0.92f)}};
    for (const Pass& P : Passes)
        DeckEffectBracket([&](Rend& R) { R.drawPolyline(Line, P.Colour, P.WidthPx, false); });

    {
        DeckLineWidthScope LineWidth(2.4f);
        for (int k = 1; k < Segments; ++k) {
            const double T = double(k) / Segments;
            const double Near = std::max(1.0 - std::abs(T - Ph) / 0.14, 0.0);
            const double Trail = Ph >= T ? std::clamp(1.0 - (Ph - T) / 0.42, 0.0, 1.0) : 0.0;
            const double I = std::max(Trail, Near);
            if (I <= 0.02 || !p || !p->pRend)
                continue;
            // Neighbouring sparks point to opposite sides, and the pattern flips from row to row:
            // corner 1 points down in row 0 and up in row 1.
            const double Dir = ((static_cast<long long>(Seed) + k) % 2 != 0) ? -Height : Height;
            const DeckBoltPoint At = Pts[static_cast<std::size_t>(k)];
            const double Reach = 0.035 * I + 0.045;
            const DeckBoltPoint End{At.X + Reach * Width, At.Y + (0.13 * I + 0.11) * Dir};
            // The fork leaves the same corner backwards and to the other side, and is shorter. At
            // full intensity the spark goes 0.08 of the width forward and 0.24 of the height
            // across, the fork 0.034 back and 0.17 across.
            const DeckBoltPoint Fork{At.X - 0.42 * Reach * Width, At.Y - (0.09 * I + 0.08) * Dir};
            DeckEffectBracket([&](Rend& R) {
                R.drawLine(float(At.X), float(At.Y), float(End.X), float(End.Y),
                           GLColor(0.0f, 0.46f, 1.0f, float(0.42 * I + 0.38)), 2.4f);
                R.drawLine(float(At.X), float(At.Y), float(End.X), float(End.Y),
                           GLColor(0.2f, 0.74f, 1.0f, float(0.3 * I + 0.54)), 1.1f);
                R.drawLine(float(At.X), float(At.Y), float(Fork.X), float(Fork.Y),
                           GLColor(0.0f, 0.32f, 0.96f, float(0.2 * I + 0.24)), 1.0f);
                R.drawLine(float(At.X), float(At.Y), float(Fork.X), float(Fork.Y),
                           GLColor(0.82f, 0.92f, 1.0f, float(0.18 * I + 0.26)), 0.9f);
            });
            // The white flash needs both a corner close to the front and a peak of Flash, so it
            // shows as short flickers instead of a steady line.
            if (I > 0.55 && Flash > 0.12)
                DeckEffectBracket([&](Rend& R) {
                    R.drawLine(float(At.X), float(At.Y), float(End.X + 0.012 * Flash * Width),
                               float(End.Y - 0.025 * Flash * Height),
                               GLColor(1.0f, 1.0f, 1.0f, float(std::min(1.0, 0.55 * Flash + 0.2))), 1.6f);
                });
        }
    }

    // The corner nearest the front: phase 0.5 with 18 segments gives corner 9. The clamp keeps the
    // index inside Pts.
    const long long Head = std::clamp<long long>(std::llround(Ph * Segments), 0, Segments);
    const DeckBoltPoint H = Pts[static_cast<std::size_t>(Head)];
    DeckEffectBracket([&](Rend& R) {
        R.drawLine(float(H.X - 0.012 * Width), float(H.Y), float(H.X + 0.014 * Width), float(H.Y),
                   GLColor(0.02f, 0.58f, 1.0f, 0.82f), 6.0f);
        R.drawLine(float(H.X - 0.01 * Width), float(H.Y), float(H.X + 0.012 * Width), float(H.Y),
                   GLColor(1.0f, 1.0f, 1.0f, float(std::min(1.0, 0.45 * Flash + 0.55))), 2.2f);
    });

    if (!bBlendWasOn)
        glDisable(GL_BLEND);
    // The blend function is state of its own, kept by GL while blending is off, so it is put back
    // whether or not blending was on.
    glBlendFunc(GLenum(Src), GLenum(Dst));
    if (bDepthWasOn)
        glEnable(GL_DEPTH_TEST);
}

} // namespace

void DIDuroPanel::StartDeleteLightningEffect(std::vector<DeleteLightningRect> Rects, std::function<void()> CommitAction)
{
    // With no rectangles the action is not run either, so a caller must pass at least one row for
    // its removal to happen.
    if (Rects.empty() || !CommitAction)
        return;
    const double Duration = DeckEffectDuration(DeleteLightningDurationSec);
    if (Duration <= 0.0) {
        // Without a duration the removal runs inside this call, so the caller's rows may be gone
        // when it returns.
        CommitAction();
        return;
    }
    DeleteLightningEffect.Rects = std::move(Rects);
    DeleteLightningEffect.CommitAction = std::move(CommitAction);
    DeleteLightningEffect.bActive = true;
    DeleteLightningEffect.StartMs = sdl_compat::SDL_GetTicks();
    DeleteLightningEffect.DurationSec = Duration;
    DeckEffectDamage(*this);
}

// Ends the effect once its time is up and runs the removal. With a start at 1000 ms and a duration
// of 0.6 s, the call at 1599 ms does nothing and the one at 1600 ms commits.
void DIDuroPanel::UpdateDeleteLightningEffect()
{
    PendingDeleteLightningEffect& E = DeleteLightningEffect;
    if (!E.bActive)
        return;
    const auto DurationMs = static_cast<std::uint64_t>(std::llround(DeckEffectDuration(E.DurationSec) * 1000.0));
    if (sdl_compat::SDL_GetTicks() < E.StartMs + DurationMs)
        return;
    std::function<void()> Action = std::move(E.CommitAction);
    // A moved-from std::function has an unspecified value, so it is cleared explicitly.
    E.CommitAction = nullptr;
    E.Rects.clear();
    E.bActive = false;
    E.StartMs = 0;
    E.DurationSec = 1.0;
    // The frame after the effect must show the rows without it.
    DeckEffectDamage(*this);
    if (Action)
        Action(); // after the reset: it may start a new effect
}

// Draws the current state and never ends the effect: after its time the phase stays at 1 until
// UpdateDeleteLightningEffect resets it.
void DIDuroPanel::RenderDeleteLightningEffect(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2,
                                              double DeltaX, double DeltaY)
{
    (void)OffsetX1, (void)OffsetY1, (void)OffsetX2, (void)OffsetY2; // the rows carry their own places
    const PendingDeleteLightningEffect& E = DeleteLightningEffect;
    if (!E.bActive)
        return;
    const std::uint64_t Now = sdl_compat::SDL_GetTicks();
    double Phase = 1.0;
    if (E.DurationSec > 0.0) {
        // The ticks are unsigned, so a start that is not in the past must give 0 here; the plain
        // difference would wrap to a huge number.
        const double Elapsed = Now > E.StartMs ? double(Now - E.StartMs) : 0.0;
        Phase = std::min(Elapsed / (std::min(E.DurationSec, 1.0) * 1000.0), 1.0);
    }
    // Asking for a redraw while drawing keeps the animation going from frame to frame until the
    // effect is reset.
    DeckEffectDamage(*this);
    // What the panel batched is drawn under the state it was batched for.
    if (Rend* R = p ? p->pRend : nullptr)
        R->flushFrame();

    const bool bDepthWasOn = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    const bool bBlendWasOn = glIsEnabled(GL_BLEND) == GL_TRUE;
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_LINE_SMOOTH);
    for (std::size_t i = 0; i < E.Rects.size(); ++i)
        DrawLightningSegmentedBolt(E.Rects[i], Phase, double(Now), double(i), DeltaX, DeltaY);
    glDisable(GL_LINE_SMOOTH);
    if (!bBlendWasOn)
        glDisable(GL_BLEND);
    if (bDepthWasOn)
        glEnable(GL_DEPTH_TEST);
    // The GL calls above went past the renderer, so what it remembers of the GL state must be
    // dropped before it draws again.
    if (Rend* R = p ? p->pRend : nullptr)
        R->invalidateGLStateCache();
}

void DIDuroPanel::UpdateDeleteConfirmButtonStyles()
{
    for (GLButton* Button : {pDeleteConfirmYesButton, pDeleteConfirmNoButton}) {
        if (!Button)
            continue;
        const bool bFocused = Button->bVisible && Button->bActive && Button->bHasFocus;
        // The base style comes first because the colours set below replace parts of it. They
        // depend on the focus, so this method must run again after the focus moves between the
        // buttons, as the key handler does.
        StyleButton(Button, false);
        if (Button->pButtonColor)
            *Button->pButtonColor = bFocused ? GLColor(0.86f, 0.03f, 0.03f, 1.0f) : GLColor(0.0f, 0.0f, 0.0f, 1.0f);
        if (Button->pButtonColorClicked)
            *Button->pButtonColorClicked = GLColor(1.0f, 0.1f, 0.1f, 1.0f);
        for (GLColor* Border : {Button->pBorderColor, Button->pBorderColorFocussed, Button->pBorderColorClicked})
            if (Border)
                *Border = GLColor(1.0f, 1.0f, 0.0f, 1.0f);
    }
}

void DIDuroPanel::UpdateDeleteConfirmationToggle()
{
    if (pDeleteConfirmToggle)
        pDeleteConfirmToggle->SetChecked(bDeleteConfirmationEnabled, false);
}
