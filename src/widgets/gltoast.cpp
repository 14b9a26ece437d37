/*
 * Keeps a vector of timed cards, oldest first, and turns each card's index into its place on
 * screen. The render methods record the widget rectangle in LX1 to LY2; layout, hit testing and
 * drawing derive from it, so hover and clicks depend on a render having come first. Expiry runs
 * both from mouse handling and from the overlay pass, against one clock shared by all instances.
 * HoveredIndex is a position in the vector, not an ID, so code that removes cards has to adjust or
 * reset it. Dismissal signals go out after the vector has been updated.
 */
#include "widgets/gltoast.h"

#include <algorithm>
#include <ctime>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/glwidget_draw.h"

using namespace GLWidgetDraw;

namespace {

// Setting the wall clock does not move CLOCK_MONOTONIC, so it neither expires a card early nor
// prolongs it. 12 s and 500000000 ns give 12.5.
double MonotonicSeconds()
{
    timespec Ts{};
    clock_gettime(CLOCK_MONOTONIC, &Ts);
    return double(Ts.tv_sec) + double(Ts.tv_nsec) / 1e9;
}

GLToast::Clock gClock = MonotonicSeconds;

constexpr double MinDurationSec = 0.5;

} // namespace

void NotificationPalette(int Level, GLColor& OutAccent, GLColor& OutFill)
{
    GLTheme::SemanticTone Tone = GLTheme::ToneInfo;
    switch (Level) {
    case GLToast::LevelSuccess: Tone = GLTheme::ToneSuccess; break;
    case GLToast::LevelWarning: Tone = GLTheme::ToneWarning; break;
    case GLToast::LevelError: Tone = GLTheme::ToneDanger; break;
    default: break;
    }
    CopyColour(&OutAccent, GLTheme::SemanticAccent(Tone));
    CopyColour(&OutFill, GLTheme::SemanticFill(Tone));
}

// The clock is shared by all toasts, and cards already on screen keep the CreatedSec read from the
// previous one, so their remaining time is then measured against the new clock.
void GLToast::SetClock(Clock NewClock)
{
    gClock = NewClock ? NewClock : MonotonicSeconds;
}

double GLToast::Now()
{
    return gClock();
}

GLToast::GLToast() = default;

GLToast::GLToast(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

GLToast::~GLToast() = default;

bool GLToast::Init()
{
    GLChildWindow::Init();
    pTextColor = new GLColor(GLTheme::PrimaryTextColor());
    pMutedTextColor = new GLColor(GLTheme::MutedTextColor());
    return true;
}

void GLToast::Destroy()
{
    GLChildWindow::Destroy();
    delete pTextColor;
    delete pMutedTextColor;
    // RenderOverlay takes a non-null pTextColor as the sign that both colours exist, so the two
    // are set and cleared together.
    pTextColor = pMutedTextColor = nullptr;
}

void GLToast::AddToast(Level ToastLevel, const std::string& Title, const std::string& Message, double DurationSec)
{
    Entry E;
    E.ID = NextEntryID++;
    E.ToastLevel = ToastLevel;
    E.Title = Title;
    E.Message = Message;
    E.CreatedSec = Now();
    // Also catches NaN: a card always stays long enough to be seen.
    E.DurationSec = DurationSec >= MinDurationSec ? DurationSec : MinDurationSec;
    Entries.push_back(std::move(E));
    // At least 1, so the card just added survives the trim.
    const size_t Keep = size_t(std::max(MaxEntries, 1));
    if (Entries.size() > Keep) {
        const size_t Drop = Entries.size() - Keep;
        Entries.erase(Entries.begin(), Entries.begin() + std::ptrdiff_t(Drop));
        // Erasing from the front shifts the remaining cards down. With one card dropped, hover 3
        // becomes 2, while hover 0 pointed at the dropped card and becomes -1.
        if (HoveredIndex >= 0)
            HoveredIndex = HoveredIndex >= int(Drop) ? HoveredIndex - int(Drop) : -1;
    }
}

void GLToast::Clear()
{
    if (Entries.empty())
        return;
    // The cards are moved out before any signal, so a slot that adds a card finds an empty stack
    // and its card is not lost.
    const std::vector<Entry> Gone = std::move(Entries);
    Entries.clear();
    HoveredIndex = -1;
    for (const Entry& E : Gone)
        SignalToastDismissed.emit(E.ID);
}

// Removes cards whose time is up, sparing the hovered one however old it is.
void GLToast::PurgeExpired()
{
    const double T = Now();
    std::vector<int> Gone;
    int Hovered = HoveredIndex;
    // Walking from the back keeps the lower indices valid across an erase; inserting each ID at
    // the front restores oldest-first order for the signals.
    for (size_t i = Entries.size(); i-- > 0;) {
        if (int(i) == HoveredIndex || Entries[i].CreatedSec + Entries[i].DurationSec > T)
            continue;
        Gone.insert(Gone.begin(), Entries[i].ID);
        Entries.erase(Entries.begin() + std::ptrdiff_t(i));
        // Compares with the unchanged HoveredIndex and counts in the copy: if cards 0 and 1 expire
        // under hover 2, the copy ends at 0, the same card's new place.
        if (int(i) < HoveredIndex)
            --Hovered;
    }
    HoveredIndex = Hovered;
    // Emitted after the stack is consistent, so a slot may add or clear cards.
    for (int ID : Gone)
        SignalToastDismissed.emit(ID);
}

// Fails for an index outside the stack or without a window. Pixels become NDC by 2 / screen size,
// as NDC spans 2 units. With the default sizes, card 1 starts 12 + 92 = 104 pixels below the
// widget's top.
bool GLToast::GetEntryRect(int DisplayIndex, double& OutX1, double& OutYTop, double& OutX2, double& OutYBottom) const
{
    if (DisplayIndex < 0 || DisplayIndex >= int(Entries.size()) || !p || !p->pCoreSDL)
        return false;
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    const double OX = 2.0 / W, OY = 2.0 / H;
    OutX2 = LX2 - PaddingPx * OX;
    // The card shrinks to fit a narrow widget, but not below 0.08 NDC.
    const double Width = std::max(std::min(CardWidthPx * OX, LX2 - LX1 - 2.0 * PaddingPx * OX), 0.08);
    OutX1 = OutX2 - Width;
    OutYTop = LY1 - PaddingPx * OY - DisplayIndex * (GapPx + CardHeightPx) * OY;
    OutYBottom = OutYTop - CardHeightPx * OY;
    return OutX2 > OutX1 && OutYTop > OutYBottom;
}

int GLToast::FindEntryAt(double X, double Y) const
{
    for (int i = 0; i < int(Entries.size()); ++i) {
        double L, T, R, B;
        if (GetEntryRect(i, L, T, R, B) && X >= L && X <= R && Y >= B && Y <= T)
            return i;
    }
    return -1;
}

void GLToast::MouseProcessing()
{
    if (!bActive || !bVisible)
        return;
    // Purging comes before the hit test, so the index found refers to the stack as it now stands.
    // A card the pointer has just left is still spared here and goes at the next purge.
    PurgeExpired();
    HoveredIndex = p && p->pMouse ? FindEntryAt(p->pMouse->X3D, p->pMouse->Y3D) : -1;
}

void GLToast::EventMouseOut()
{
    GLChildWindow::EventMouseOut();
    HoveredIndex = -1;
}

void GLToast::EventMouseClick(int ButtonID, double x, double y)
{
    GLChildWindow::EventMouseClick(ButtonID, x, y);
    if (ButtonID != 0)
        return;
    const int Index = FindEntryAt(x, y);
    if (Index < 0)
        return;
    // The ID is copied first because the erase destroys the entry. Both signals follow the erase,
    // clicked before dismissed, so slots see the stack without the card.
    const int ID = Entries[size_t(Index)].ID;
    Entries.erase(Entries.begin() + Index);
    HoveredIndex = -1;
    SignalToastClicked.emit(ID);
    SignalToastDismissed.emit(ID);
}

void GLToast::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    if (PlaceInHostWindow(*this, X1, YTop, X2, YBottom))
        Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

void GLToast::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX, double DeltaY)
{
    (void)DeltaX, (void)DeltaY;
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
}

void GLToast::RenderOverlay(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                            double DeltaY)
{
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
    if (!bVisible)
        return;
    // Slots called from here may change the stack, so emptiness is tested afterwards.
    PurgeExpired();
    Rend* Rd = p ? p->pRend : nullptr;
    if (Entries.empty() || !Rd || !pTextColor)
        return;
    // One reading for the whole pass, so all cards fade against the same instant.
    const double T0 = Now();
    TTF* Font = Text();
    const int TitlePx = GLTheme::ScaleTextPx(TitleFontPx > 0 ? TitleFontPx : 15, 10, 24);
    const int BodyPx = GLTheme::ScaleTextPx(BodyFontPx > 0 ? BodyFontPx : 12, 9, 22);
    for (int i = 0; i < int(Entries.size()); ++i) {
        double L, T, R, B;
        if (!GetEntryRect(i, L, T, R, B))
            continue;
        L += DeltaX, R += DeltaX, T += DeltaY, B += DeltaY;
        const Entry& E = Entries[size_t(i)];
        // The fade lasts one second, or the whole duration if that is shorter. With 0.7 s left of
        // 3.5, F is 0.7; with 0.25 s left of 0.5, it is 0.5. The floor of 0.45 keeps a hovered
        // card visible after its time has run out.
        const double Fade = std::min(1.0, E.DurationSec);
        const float F = float(std::clamp(std::max(E.CreatedSec + E.DurationSec - T0, 0.0) / Fade, 0.45, 1.0));
        GLColor Accent, Fill;
        NotificationPalette(E.ToastLevel, Accent, Fill);
        GLColor Body = i == HoveredIndex ? Brighten(Fill, 0.08f) : Fill;
        Body.Alpha = Fill.Alpha * F;
        Rd->drawRect(float(L), float(T), float(R), float(B), Body);
        Rd->drawRect(float(L), float(T), float(L + 0.01), float(B), GLColor(Accent.R, Accent.G, Accent.B, 0.95f * F));
        Rd->drawPolyline({float(L), float(T), float(R), float(T), float(R), float(B), float(L), float(B)},
                         GLColor(Accent.R, Accent.G, Accent.B, F), float(BorderWidth), true);
        if (!Font)
            continue;
        // Declared inside the loop body, so it lasts for this card's two texts and ends before the
        // next card is drawn.
        StencilClip Clip(L + 0.014, T - 0.006, R - 0.012, B + 0.006);
        GLColor TitleColour = *pTextColor, MessageColour = *pMutedTextColor;
        TitleColour.Alpha *= F;
        MessageColour.Alpha *= F;
        Font->Text3DL(E.Title.c_str(), float(L + 0.02), float(T - 0.028), 0.43f, TitlePx, TitleColour);
        Font->Text3DL(E.Message.c_str(), float(L + 0.02), float(T - 0.062), 0.43f, BodyPx, MessageColour);
    }
}
