#include "shell/global_status_bar.h"

#include <algorithm>

#include "core/core.h"
#include "core/rend.h"
#include "shell/desktop_actions.h"
#include "shell/desktop_tarvik.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "ui/glwindow.h"

namespace {

constexpr int kBarFontPx = 14;
constexpr double kBarPadPx = 10.0;

const GLColor kBarColor(0.09f, 0.10f, 0.13f, 1.0f);
const GLColor kBarEdgeColor(0.30f, 0.33f, 0.40f, 1.0f);
const GLColor kBarTextColor(0.80f, 0.83f, 0.90f, 1.0f);

} // namespace

GlobalStatusBarTexts ComposeGlobalStatusBar(const DesktopTarvik& App)
{
    GlobalStatusBarTexts Texts;
    const GLWindow* Focused = App.GetFocusedWindow();
    Texts.Left = Focused ? Focused->sTitleBarText : std::string("No window focused");
    // The user's open windows, minimised ones too; the window menu is the desktop's, and a
    // closed dialog kept hidden for its next use is no window of the user's.
    const std::vector<std::uint64_t>& Order = App.GetStackingOrder();
    const size_t Count = size_t(std::count_if(Order.begin(), Order.end(), [&App](std::uint64_t Id) {
        const GLWindow* Window = App.GetWindow(Id);
        return Id != DesktopActions::kMenuWindowId && Window && Window->bVisible;
    }));
    Texts.Right = std::to_string(Count) + (Count == 1 ? " window" : " windows");
    return Texts;
}

void RenderGlobalStatusBar(const DesktopTarvik& App)
{
    Rend* R = p ? p->pRend : nullptr;
    const double BarPx = App.GetGlobalStatusBarRenderedHeightPx();
    if (!R || !p->pCoreSDL || BarPx <= 0.0)
        return;
    const double W = std::max(p->pCoreSDL->Width, 1), H = std::max(p->pCoreSDL->Height, 1);
    // Pixels from the top of the drawable.
    const double TopPx = App.bGlobalStatusBarAtTop ? (App.bTopPanelVisible ? App.GetTopPanelHeightPx() : 0.0)
                                                   : H - BarPx;
    auto ToY = [H](double Px) { return float(1.0 - Px * 2.0 / H); };
    const float Top = ToY(TopPx), Bottom = ToY(TopPx + BarPx), Mid = ToY(TopPx + BarPx * 0.5);
    const float Pad = float(kBarPadPx * 2.0 / W);
    const GlobalStatusBarTexts Texts = ComposeGlobalStatusBar(App);

    if (!R->beginFrame())
        return;
    R->drawRect(-1.0f, Top, 1.0f, Bottom, kBarColor);
    // A one-pixel edge on the side that faces the windows.
    const double EdgePx = App.bGlobalStatusBarAtTop ? TopPx + BarPx - 1.0 : TopPx;
    R->drawRect(-1.0f, ToY(EdgePx), 1.0f, ToY(EdgePx + 1.0), kBarEdgeColor);
    if (TTF* Text = R->pTTF) {
        const int FontPx = GLTheme::ScaleTextPx(kBarFontPx, 8, 64);
        // The title gives way to the window count, cut to "..." when it is too long.
        const double Cell = std::max(Text->GetCellWidth(FontPx), 1);
        const double RoomPx = W - 3.0 * kBarPadPx - Cell * double(GLUtf8::DisplayWidth(Texts.Right));
        const std::string Left = GLUtf8::TruncateToWidth(Texts.Left, std::max(int(RoomPx / Cell), 0), true);
        if (R->PushScissor(-1.0f, Top, 1.0f, Bottom)) {
            Text->Text3DL(Left.c_str(), -1.0f + Pad, Mid, 0.0f, FontPx, kBarTextColor);
            Text->Text3DR(Texts.Right.c_str(), 1.0f - Pad, Mid, 0.0f, FontPx, kBarTextColor);
            R->PopScissor();
        }
    }
    R->endFrame();
}
