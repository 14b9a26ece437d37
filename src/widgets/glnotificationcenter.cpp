/*
 * Keeps a bounded list of notifications and draws it as equal rows, oldest at the top. Render
 * stores the rectangle, and GetEntryRect derives the rows from it for drawing and hit testing
 * alike, so a pointer query before the first Render has no real layout to work on. MouseProcessing
 * turns the pointer position into the hovered row, while a click looks up its own point, marks
 * that entry read and emits signals. Rows are identified by their position in the list, so an
 * index goes stale once older entries are pushed out.
 */
#include "widgets/glnotificationcenter.h"

#include <algorithm>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/gltoast.h"
#include "widgets/glwidget_draw.h"

using namespace GLWidgetDraw;

GLNotificationCenter::GLNotificationCenter() = default;

GLNotificationCenter::GLNotificationCenter(int iChildWindowID)
    : GLChildWindow(static_cast<unsigned long>(iChildWindowID))
{
}

GLNotificationCenter::~GLNotificationCenter() = default;

bool GLNotificationCenter::Init()
{
    GLChildWindow::Init();
    pBackgroundColor = new GLColor(GLTheme::OverlaySurfaceColor());
    pBorderColor = new GLColor(GLTheme::OverlayBorderColor());
    pTextColor = new GLColor(GLTheme::PrimaryTextColor());
    pMutedTextColor = new GLColor(GLTheme::MutedTextColor());
    return true;
}

void GLNotificationCenter::Destroy()
{
    GLChildWindow::Destroy();
    // Render checks pBackgroundColor, so nulling the pointers also stops drawing until the next
    // Init.
    for (GLColor** C : {&pBackgroundColor, &pBorderColor, &pTextColor, &pMutedTextColor}) {
        delete *C;
        *C = nullptr;
    }
}

void GLNotificationCenter::AddEntry(Level NotificationLevel, const std::string& Title, const std::string& Message)
{
    Entries.push_back(Entry{NotificationLevel, Title, Message, true});
    const size_t Keep = size_t(std::max(MaxEntries, 1));
    // With MaxEntries 6, a seventh entry removes the first and the others move down one index. A
    // lowered MaxEntries takes effect at the next AddEntry.
    if (Entries.size() > Keep)
        Entries.erase(Entries.begin(), Entries.begin() + std::ptrdiff_t(Entries.size() - Keep));
    SignalEntriesChanged.emit();
}

void GLNotificationCenter::Clear()
{
    if (Entries.empty())
        return;
    Entries.clear();
    HoveredIndex = -1;
    SignalEntriesChanged.emit();
}

bool GLNotificationCenter::GetEntryRect(int DisplayIndex, double& OutX1, double& OutY1, double& OutX2,
                                        double& OutY2) const
{
    if (DisplayIndex < 0 || DisplayIndex >= int(Entries.size()))
        return false;
    // Rows share the height among the entries present, so a single entry fills the panel and each
    // new one makes the rows smaller, up to MaxEntries.
    const int N = MaxEntries <= 1 ? 1 : std::max(1, std::min(int(Entries.size()), MaxEntries));
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    const double PadX = PaddingPx / W, PadY = PaddingPx / H, Gap = 8.0 / H;
    const double InnerTop = LY1 - PadY, InnerBottom = LY2 + PadY;
    // N rows have N - 1 gaps between them. An inner height of 0.9 with three rows and a gap of
    // 0.008 gives (0.9 - 0.016) / 3, about 0.295 per row.
    const double RowH = (InnerTop - InnerBottom - (N - 1) * Gap) / N;
    OutX1 = LX1 + PadX;
    OutX2 = LX2 - PadX;
    OutY1 = InnerTop - DisplayIndex * (Gap + RowH);
    OutY2 = OutY1 - RowH;
    return true;
}

// Points in the gaps or the padding belong to no row and give -1. The rectangles carry no DeltaX
// or DeltaY.
int GLNotificationCenter::FindEntryAt(double X, double Y) const
{
    for (int i = 0; i < int(Entries.size()); ++i) {
        double L, T, R, B;
        if (GetEntryRect(i, L, T, R, B) && X >= L && X <= R && Y >= B && Y <= T)
            return i;
    }
    return -1;
}

void GLNotificationCenter::MouseProcessing()
{
    if (bActive && bVisible && p && p->pMouse)
        HoveredIndex = FindEntryAt(p->pMouse->X3D, p->pMouse->Y3D);
}

void GLNotificationCenter::EventMouseOut()
{
    GLChildWindow::EventMouseOut();
    HoveredIndex = -1;
}

void GLNotificationCenter::EventMouseClick(int ButtonID, double x, double y)
{
    if (ButtonID != 0)
        return;
    const int Index = FindEntryAt(x, y);
    if (Index < 0)
        return;
    // The entry is updated before the signals, and Entries is not touched after them, so a
    // listener may call Clear. Clicking an entry that is already read emits both signals again.
    Entries[size_t(Index)].bUnread = false;
    SignalEntryClicked.emit(Index);
    SignalEntriesChanged.emit();
}

void GLNotificationCenter::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    if (PlaceInHostWindow(*this, X1, YTop, X2, YBottom))
        Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

void GLNotificationCenter::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                                  double DeltaY)
{
    // Stored without the deltas and before the early return, so the rows follow the latest
    // placement even if nothing is drawn. GetEntryRect below depends on it.
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
    Rend* Rd = p ? p->pRend : nullptr;
    if (!bVisible || !Rd || !pBackgroundColor)
        return;
    const float L = float(LX1 + DeltaX), T = float(LY1 + DeltaY), R = float(LX2 + DeltaX), B = float(LY2 + DeltaY);
    Rd->drawRect(L, T, R, B, *pBackgroundColor);
    TTF* Font = Text();
    if (Entries.empty()) {
        if (Font)
            Font->Text3DC("No notifications queued.", 0.5f * (L + R), 0.5f * (T + B), 0.04f,
                          GLTheme::ScaleTextPx(15, 10, 24), *pMutedTextColor);
    } else {
        const int TitlePx = GLTheme::ScaleTextPx(TitleFontPx > 0 ? TitleFontPx : 15, 10, 24);
        const int BodyPx = GLTheme::ScaleTextPx(BodyFontPx > 0 ? BodyFontPx : 13, 9, 22);
        for (int i = 0; i < int(Entries.size()); ++i) {
            double RL, RT, RR, RB;
            if (!GetEntryRect(i, RL, RT, RR, RB))
                continue;
            RL += DeltaX, RR += DeltaX, RT += DeltaY, RB += DeltaY;
            const Entry& E = Entries[size_t(i)];
            GLColor Accent, Fill;
            NotificationPalette(E.NotificationLevel, Accent, Fill);
            Rd->drawRect(float(RL), float(RT), float(RR), float(RB), i == HoveredIndex ? Brighten(Fill, 0.06f) : Fill);
            Rd->drawRect(float(RL), float(RT), float(RL + 0.01), float(RB), Accent);
            if (!Font)
                continue;
            // The clip lives for one pass of the loop: long texts are cut at their row, and the
            // next row's fill is not affected.
            StencilClip Clip(RL + 0.014, RT - 0.004, RR - 0.008, RB + 0.004);
            Font->Text3DL(E.Title.c_str(), float(RL + 0.02), float(RT - 0.026), 0.03f, TitlePx, *pTextColor);
            Font->Text3DL(E.Message.c_str(), float(RL + 0.02), float(RT - 0.06), 0.03f, BodyPx, *pMutedTextColor);
        }
    }
    // Drawn last so that the outline lies above the background and the rows.
    Rd->drawPolyline({L, T, R, T, R, B, L, B},
                     (bHasFocus || bHasMouseOver) ? GLTheme::FocusBorderColor() : *pBorderColor, float(BorderWidth),
                     true);
}
