// SpringLobbyView: the frame (layout scale, background, panel, tab strip, page dispatch), the
// drawing primitives every page uses, the controls (buttons, toggles, inputs, the chat context
// menu, the frame-rate strip) and the modal dialog.
//
// Index
//   Colours and life cycle
//   Frame          Render, DrawCenterPane, DrawTabs
//   Primitives     DrawText, DrawLine, DrawRect, MeasureTextAdvance, WrappedTextLineHeight, DrawPane
//   Controls       DrawButton ... DrawInput, DrawChatContextMenu, DrawStandaloneRateStrip
//   Modal          DrawModal
//   Map viewer     InvalidateMapViewer
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "spring/springlobbywindow.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "widgets/glwidget_draw.h"
#include "widgets/ndc_draw.h"

namespace {

Rend* LobbyViewRend()
{
    return p ? p->pRend : nullptr;
}

TTF* LobbyViewFont()
{
    Rend* R = LobbyViewRend();
    return R ? R->pTTF : nullptr;
}

// The drawable width in pixels, 0 without a drawable state.
int LobbyViewDrawableWidth()
{
    return p && p->pCoreSDL ? p->pCoreSDL->Width : 0;
}

bool LobbyViewPointerOver(double X1, double YTop, double X2, double YBottom)
{
    const Mouse* M = p ? p->pMouse : nullptr;
    return M && SpringLobbyView::PointIn(M->X3D, M->Y3D, X1, YTop, X2, YBottom);
}

// The view screen the rectangle belongs to: the first holding its centre, else the one it
// overlaps most (the first on ties), else the main one.
Tarvik::ViewScreenRect LobbyViewScreenForNdcRect(const Tarvik& App, double X1, double YTop, double X2, double YBottom,
                                                 double W, double H)
{
    const std::vector<Tarvik::ViewScreenRect> Screens = App.GetViewScreens();
    if (Screens.empty())
        return App.GetMainViewScreen();
    const long Cx = std::lround(((X1 + X2) / 2.0 + 1.0) / 2.0 * W);
    const long Cy = std::lround(((YTop + YBottom) / 2.0 + 1.0) / 2.0 * H);
    const double Left = (std::min(X1, X2) + 1.0) / 2.0 * W, Right = (std::max(X1, X2) + 1.0) / 2.0 * W;
    const double Bottom = (std::min(YTop, YBottom) + 1.0) / 2.0 * H, Top = (std::max(YTop, YBottom) + 1.0) / 2.0 * H;
    const Tarvik::ViewScreenRect* Best = nullptr;
    double BestArea = 0.0;
    for (const Tarvik::ViewScreenRect& S : Screens) {
        if (S.X <= Cx && Cx < S.X + S.Width && S.Y <= Cy && Cy < S.Y + S.Height)
            return S;
        const double Ox = std::max(0.0, std::min(Right, double(S.X + S.Width)) - std::max(Left, double(S.X)));
        const double Oy = std::max(0.0, std::min(Top, double(S.Y + S.Height)) - std::max(Bottom, double(S.Y)));
        if (!Best || Ox * Oy > BestArea) {
            Best = &S;
            BestArea = Ox * Oy;
        }
    }
    return *Best;
}

const char* const kLobbyViewDefaultTabs[8] = {"Login", "Log", "Chat", "Battles", "Room", "Sync", "Downloads", "Settings"};

} // namespace

// [SECTION] Colours and life cycle

const GLColor SpringLobbyView::kBack(0.01f, 0.016f, 0.024f, 1.0f);
const GLColor SpringLobbyView::kPanel(0.025f, 0.035f, 0.048f, 0.96f);
const GLColor SpringLobbyView::kBorder(0.12f, 0.42f, 0.56f, 1.0f);
const GLColor SpringLobbyView::kText(0.1f, 1.0f, 0.24f, 1.0f);
const GLColor SpringLobbyView::kDim(0.06f, 0.68f, 0.16f, 1.0f);
const GLColor SpringLobbyView::kHot(1.0f, 0.95f, 0.05f, 1.0f);
const GLColor SpringLobbyView::kRed(1.0f, 0.2f, 0.12f, 1.0f);
const GLColor SpringLobbyView::kBlue(0.25f, 0.65f, 1.0f, 1.0f);
const GLColor SpringLobbyView::kLinkPurple(0.78f, 0.38f, 1.0f, 1.0f);
const GLColor SpringLobbyView::kButton(0.055f, 0.09f, 0.13f, 1.0f);
const GLColor SpringLobbyView::kButtonHover(0.09f, 0.16f, 0.21f, 1.0f);

SpringLobbyView::SpringLobbyView(SpringLobbyWindow* Owner, unsigned long Id) : GLChildWindow(Id), Window(Owner) {}

SpringLobbyView::~SpringLobbyView()
{
    // A map preparation still running holds the token and drops its result once it is false.
    if (MapViewerLifetimeToken)
        *MapViewerLifetimeToken = false;
    MapViewerLifetimeToken.reset();
    MapViewer.Destroy();
    const auto DeleteTextures = [](auto& Cache) {
        for (auto& Entry : Cache)
            if (Entry.second.TextureID != 0) {
                const GLuint Texture = Entry.second.TextureID;
                glDeleteTextures(1, &Texture);
            }
    };
    DeleteTextures(FactionIconCache);
    DeleteTextures(RankIconCache);
    FactionIconCache.clear();
    RankIconCache.clear();
}

bool SpringLobbyView::HandleTextInputChar(char c)
{
    return Window ? Window->HandleLoginTextInputChar(c) : false;
}

bool SpringLobbyView::HandleTextInput(const char* Text)
{
    return Window && Text ? Window->HandleLoginTextInput(Text) : false;
}

// [SECTION] Frame

void SpringLobbyView::Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    LX1 = RX1, LY1 = RY1, LX2 = RX2, LY2 = RY2;
    const double X1 = RX1 + DeltaX, X2 = RX2 + DeltaX, YTop = RY1 + DeltaY, YBottom = RY2 + DeltaY;

    // The fraction of the drawable the view covers, capped by the fraction its screen covers.
    double ScreenScaleX = std::numeric_limits<double>::infinity(), ScreenScaleY = ScreenScaleX;
    if (p && p->pTarvik && p->pCoreSDL) {
        const double W = std::max(1, p->pCoreSDL->Width), H = std::max(1, p->pCoreSDL->Height);
        const Tarvik::ViewScreenRect S = LobbyViewScreenForNdcRect(*p->pTarvik, X1, YTop, X2, YBottom, W, H);
        ScreenScaleX = S.Width / W;
        ScreenScaleY = S.Height / H;
    }
    LayoutScaleX = std::min(1.0, std::max(0.05, std::min(ScreenScaleX, std::fabs(X2 - X1) * 0.5)));
    LayoutScaleY = std::min(1.0, std::max(0.05, std::min(ScreenScaleY, std::fabs(YTop - YBottom) * 0.5)));

    Hits.clear();
    DropdownListX1 = DropdownListYTop = DropdownListX2 = DropdownListYBottom = 0.0;
    DrawRect(X1, YTop, X2, YBottom, kBack);

    const double PadX = 0.014 * LayoutScaleX, PadY = 0.014 * LayoutScaleY;
    const double PX1 = X1 + PadX, PTop = YTop - PadY, PX2 = X2 - PadX, PBottom = YBottom + PadY;
    DrawRect(PX1, PTop, PX2, PBottom, kPanel);
    DrawLine(PX1, PTop, PX2, PTop, kBorder, 1.4);

    // No pointer input may reach a preview that is not drawn.
    if (!Window || Window->ActiveTab != 4) {
        MapViewerHover = MapViewerDragging = MapViewerPanning = false;
        MapViewerX1 = MapViewerYTop = MapViewerX2 = MapViewerYBottom = 0.0;
    }

    DrawCenterPane(PX1 + 0.01 * LayoutScaleX, PTop - 0.012 * LayoutScaleY, PX2 - 0.01 * LayoutScaleX,
                   PBottom + 0.012 * LayoutScaleY);
    // The chat's menu over whatever the page drew after the chat (the room's right column).
    if (Window && (Window->ActiveTab == 2 || Window->ActiveTab == 4))
        DrawChatContextMenu();
    if (Window && Window->StandaloneShellMode)
        DrawStandaloneRateStrip(PX2, PBottom);
    if (Window && Window->ModalVisible)
        DrawModal(PX1, PTop, PX2, PBottom);
}

void SpringLobbyView::DrawCenterPane(double x1, double yTop, double x2, double yBottom)
{
    // No pane title: the tab strip is drawn over the place where it would go.
    DrawPane(x1, yTop, x2, yBottom, std::string());
    const double RoomInset = 0.01 * LayoutScaleX;
    // One strip for every page, so a tab stands where it stood on the page before and the
    // same click reaches the same tab; the pages start below it.
    DrawTabs(x1 + 0.01, yTop - 0.012, x2 - 0.01);

    // A page's first line is centred on its top: that top lies far enough below the tab strip
    // (from 0.012 to 0.056, grown evenly where the captions need it) for the line's ink to
    // clear the tabs' lower edge.
    double TabTop = yTop - 0.012, TabBottom = yTop - 0.056, Up = 0.0, Down = 0.0;
    FitCaptionBox(TextPx(20), TabTop, TabBottom);
    const double Below = CaptionInk(TextPx(20), Up, Down) ? Up + 0.006 : HalfCellHeight(20) + 0.004;
    const double BodyTop = std::min(yTop - 0.075, TabBottom - Below);
    double BodyBottom = yBottom + 0.018;
    // The page's notice (what its last action was refused for, or a failed connection) is said
    // at its foot; the page ends above it.
    if (const std::string Notice = Window ? Window->PageNoticeText(Window->ActiveTab) : std::string();
        !Notice.empty() && Window->ActiveTab != 1) {
        const double LineH = WrappedTextLineHeight(14), NoticeW = std::max(x2 - x1 - 0.04, 0.05);
        const std::vector<std::string> Lines = WrapTextLines(Notice, NoticeW, 14, 2);
        const double NoticeTop = BodyBottom + LineH * double(Lines.size()) + 0.012;
        DrawLine(x1 + 0.01, NoticeTop, x2 - 0.01, NoticeTop, kRed, 1.0);
        DrawWrappedText(Notice, x1 + 0.02, NoticeTop - 0.5 * LineH - 0.006, NoticeW, 14, kRed, 2);
        BodyBottom = NoticeTop + 0.01;
    }
    const double BX1 = x1 + 0.02, BX2 = x2 - 0.02;
    switch (Window ? Window->ActiveTab : 0) {
    case 0: DrawLogin(BX1, BodyTop, BX2, BodyBottom); break;
    case 1: DrawLog(BX1, BodyTop, BX2, BodyBottom); break;
    case 2: DrawChat(BX1, BodyTop, BX2, BodyBottom); break;
    case 3: DrawBattles(BX1, BodyTop, BX2, BodyBottom); break;
    case 4: DrawRoom(x1 + RoomInset, BodyTop, x2 - RoomInset, BodyBottom); break;
    case 5: DrawSync(BX1, BodyTop, BX2, BodyBottom); break;
    case 6: DrawDownloads(BX1, BodyTop, BX2, BodyBottom); break;
    case 7: DrawSettings(BX1, BodyTop, BX2, BodyBottom); break;
    default: break;
    }
}

std::string SpringLobbyView::ConnectionNotice(std::uint64_t* Serial) const
{
    if (!Window || Window->State.Connected)
        return {};
    const auto& Log = Window->State.ServerLog;
    std::uint64_t Looked = 0;
    for (auto It = Log.rbegin(); It != Log.rend() && Looked < 64; ++It, ++Looked) {
        const std::string& Text = It->Text;
        // A new attempt answers the older failure.
        if (Text.rfind("CONNECTED ", 0) == 0 || (!It->IsServer && Text.rfind("connecting to ", 0) == 0))
            return {};
        std::string Notice;
        if (Text.rfind("ERROR connect", 0) == 0)
            Notice = "C" + Text.substr(7);
        else if (Text.rfind("DISCONNECTED ", 0) == 0 && Text != "DISCONNECTED connection failed")
            Notice = "Disconnected: " + Text.substr(13);
        if (!Notice.empty()) {
            if (Serial)
                *Serial = Window->LogSerial > Looked ? Window->LogSerial - Looked : 0;
            return Notice;
        }
    }
    return {};
}

void SpringLobbyView::DrawTabs(double x1, double yTop, double x2)
{
    static const GLColor Fill(0.5f, 0.02f, 0.02f, 1.0f), ActiveFill(0.8f, 0.1f, 0.1f, 1.0f),
        HoverFill(0.08f, 0.78f, 0.08f, 1.0f), Edge(1.0f, 1.0f, 0.0f, 1.0f), Caption(1.0f, 1.0f, 0.0f, 1.0f),
        FlashHover(1.0f, 0.26f, 0.18f, 1.0f);
    const int W = LobbyViewDrawableWidth();
    const double MinW = W > 0 ? 92.0 * 2.0 / W : 0.14375;
    const double Margin = W > 0 ? 26.0 * 2.0 / W : 0.040625;
    const double Gap = W > 0 ? 4.0 * 2.0 / W : 0.00625;
    const int ActiveTab = Window ? Window->ActiveTab : 0;
    // Flash phases: even 260 ms periods of the tick count.
    const bool bFlash = Window && Window->ShouldFlashChatButton() && (sdl_compat::SDL_GetTicks() / 260) % 2 == 0;
    // At least 0.044 high and as tall as a caption's ink, grown evenly.
    double TabTop = yTop, YBottom = yTop - 0.044;
    FitCaptionBox(TextPx(20), TabTop, YBottom);
    yTop = TabTop;

    // Every tab stays on the strip: when their captions do not fit at the page's size, all of
    // them shrink together (a tab cut off could not be reached from this page).
    std::vector<RowItem> Items;
    for (int i = 0; i < 8; ++i) {
        std::string Label = kLobbyViewDefaultTabs[i];
        if (Window && static_cast<std::size_t>(i) < Window->Settings.LobbyTopButtons.size()
            && !Window->Settings.LobbyTopButtons[static_cast<std::size_t>(i)].empty())
            Label = Window->Settings.LobbyTopButtons[static_cast<std::size_t>(i)];
        Items.push_back({Label, MinW, 0.0, Margin});
    }
    int Size = 0;
    const std::vector<RowBox> Boxes = LayoutRow(Items, x1, x2, Gap, 20, Size);
    const double Inset = 0.006 * Size / TextPx(20);
    double InkTop = yTop, InkBottom = YBottom;
    const double TextY = FitCaptionBox(Size, InkTop, InkBottom);
    for (int i = 0; i < 8; ++i) {
        const double Left = Boxes[static_cast<std::size_t>(i)].X1, Right = Boxes[static_cast<std::size_t>(i)].X2;
        if (Right - Left < 0.002)
            break;
        std::string Label = Items[static_cast<std::size_t>(i)].Caption;
        NoteCaption(Label, Left, yTop, Right, YBottom);
        if (MeasureTextAtSize(Label, Size) > Right - Left - Inset) {
            const double Cell = std::max(MeasureTextAtSize("M", Size), 1e-6);
            Label = GLUtf8::TruncateToWidth(Label, static_cast<int>((Right - Left - Inset) / Cell), true);
        }
        const bool bHover = LobbyViewPointerOver(Left, yTop, Right, YBottom);
        const bool bActive = i == ActiveTab;
        if (i == 2 && bFlash) {
            DrawRect(Left, yTop, Right, YBottom, bHover ? FlashHover : kRed);
            DrawLine(Left, yTop, Right, yTop, kHot, 1.4);
            DrawLine(Left, YBottom, Right, YBottom, kHot, 1.0);
            DrawTextAtSize(Label, Left + Inset, TextY, Size, kText);
        } else {
            DrawRect(Left, yTop, Right, YBottom, bHover ? HoverFill : (bActive ? ActiveFill : Fill));
            DrawLine(Left, yTop, Right, yTop, Edge, bActive ? 2.0 : 1.4);
            DrawLine(Left, YBottom, Right, YBottom, Edge, 1.0);
            DrawLine(Left, yTop, Left, YBottom, Edge, 1.0);
            DrawLine(Right, yTop, Right, YBottom, Edge, 1.0);
            DrawTextAtSize(Label, Left + Inset, TextY, Size, Caption);
        }
        Hits.push_back({Left, yTop, Right, YBottom, Action::Tab, i, {}});
        if (bActive) {
            DrawLine(Left + 0.006, YBottom + 0.005, Right - 0.006, YBottom + 0.005, Caption, 2.0);
            DrawLine(Left, yTop, Right, yTop, Edge, 1.4);
        }
    }
}

// [SECTION] Primitives

bool SpringLobbyView::PointIn(double x, double y, double x1, double yTop, double x2, double yBottom)
{
    return x >= x1 && x <= x2 && y >= yBottom && y <= yTop;
}

int SpringLobbyView::TextPx(int px)
{
    return GLTheme::ScaleTextPx(std::max(px, 20), 8, 96);
}

void SpringLobbyView::DrawText(const std::string& text, double x, double y, int px, const GLColor& colour) const
{
    TTF* Font = LobbyViewFont();
    if (text.empty() || !Font)
        return;
    Font->Text3DL(text.c_str(), float(x), float(y), 0.0f, TextPx(px), colour);
}

void SpringLobbyView::DrawLine(double x1, double y1, double x2, double y2, const GLColor& colour, double width) const
{
    DrawLineNdc(float(x1), float(y1), float(x2), float(y2), colour, float(width));
}

void SpringLobbyView::DrawRect(double x1, double yTop, double x2, double yBottom, const GLColor& colour) const
{
    DrawRectNdc(float(x1), float(yTop), float(x2), float(yBottom), colour);
}

double SpringLobbyView::MeasureTextAdvance(const std::string& text, int px) const
{
    const int W = LobbyViewDrawableWidth();
    double Cell = 0.01;
    if (W >= 1) {
        const int Size = TextPx(px);
        if (TTF* Font = LobbyViewFont())
            Cell = std::max(Font->GetCellWidth(Size), 1) * 2.0 / W;
        else
            Cell = double(Size) / W;
    }
    return double(text.size()) * Cell;
}

std::string SpringLobbyView::FitText(const std::string& text, double Width, int px) const
{
    if (MeasureTextAdvance(text, px) <= Width + 1e-9)
        return text;
    return GLUtf8::TruncateToWidth(text, FitColumns(Width, px), true);
}

int SpringLobbyView::FitColumns(double Width, int px) const
{
    const double Cell = std::max(MeasureTextAdvance("M", px), 1e-9);
    return std::max(static_cast<int>(std::floor(Width / Cell + 1e-6)), 0);
}

std::string SpringLobbyView::FitTextMiddle(const std::string& text, double Width, int px) const
{
    if (MeasureTextAdvance(text, px) <= Width + 1e-9)
        return text;
    return GLUtf8::ElideMiddle(text, FitColumns(Width, px));
}

std::vector<std::string> SpringLobbyView::FitTextsMiddleApart(const std::vector<std::string>& Texts, double Width,
                                                              int px) const
{
    return GLUtf8::ElideMiddleApart(Texts, FitColumns(Width, px));
}

double SpringLobbyView::InputBoxHeight() const
{
    return std::max(0.042, 2.0 * HalfCellHeight(15) + 0.01);
}

double SpringLobbyView::ToggleButtonWidth(const std::string& label) const
{
    // DrawToggleButton: 0.006 in, the indicator (0.034 at most), 0.008 to the caption, and as
    // much again after it as before the indicator.
    return 0.006 + 0.034 + 0.008 + MeasureTextAdvance(label, 13) + 0.012;
}

double SpringLobbyView::WrappedTextLineHeight(int px) const
{
    const double H = p && p->pCoreSDL ? std::max(1, p->pCoreSDL->Height) : 720.0;
    double Pitch = std::max(TextPx(px) / H * 1.62, 0.032);
    // Never closer than the font's own line: at the larger sizes the pitch above is less than
    // a line of text, and wrapped lines would overlap.
    if (TTF* Font = LobbyViewFont())
        Pitch = std::max(Pitch, Font->GetCellHeight(TextPx(px)) * 2.0 / H);
    return Pitch;
}

double SpringLobbyView::HalfCellHeight(int px) const
{
    TTF* Font = LobbyViewFont();
    if (!Font || !p || !p->pCoreSDL)
        return 0.0;
    return Font->GetCellHeight(TextPx(px)) / double(std::max(1, p->pCoreSDL->Height));
}

void SpringLobbyView::DrawTextAtSize(const std::string& text, double x, double y, int Size, const GLColor& colour) const
{
    TTF* Font = LobbyViewFont();
    if (text.empty() || !Font)
        return;
    Font->Text3DL(text.c_str(), float(x), float(y), 0.0f, Size, colour);
}

double SpringLobbyView::MeasureTextAtSize(const std::string& text, int Size) const
{
    const int W = LobbyViewDrawableWidth();
    if (W < 1)
        return double(text.size()) * 0.01;
    TTF* Font = LobbyViewFont();
    const double Cell = Font ? double(std::max(Font->GetCellWidth(Size), 1)) : std::max(Size / 2.0, 1.0);
    return double(GLUtf8::DisplayWidth(text, 0, int(text.size()))) * Cell * 2.0 / W;
}

int SpringLobbyView::FitTextSize(const std::string& text, double Width, int px) const
{
    int Size = TextPx(px);
    while (Size >= 9 && MeasureTextAtSize(text, Size) > Width)
        --Size;
    return Size;
}

std::vector<SpringLobbyView::RowBox> SpringLobbyView::LayoutRow(const std::vector<RowItem>& Items, double x1,
                                                                double x2, double Gap, int px, int& Size) const
{
    const int Full = TextPx(px);
    const auto Widths = [&](int At, std::vector<double>& Out) {
        const double Scale = double(At) / Full;
        double Sum = 0.0;
        Out.clear();
        for (const RowItem& Item : Items) {
            Out.push_back(std::max(Item.MinWidth * Scale,
                                   MeasureTextAtSize(Item.Caption, At) + Item.Pad + Item.ScaledPad * Scale));
            Sum += Out.back();
        }
        return Sum + Gap * Scale * double(Items.empty() ? 0 : Items.size() - 1);
    };
    std::vector<double> W;
    Size = Full;
    while (Size > 9 && Widths(Size, W) > x2 - x1)
        --Size;
    Widths(Size, W);
    const double ScaledGap = Gap * double(Size) / Full;
    std::vector<RowBox> Boxes;
    double Left = x1;
    for (const double Width : W) {
        const double L = std::min(Left, x2), R = std::min(Left + Width, x2);
        Boxes.push_back({L, R});
        Left += Width + ScaledGap;
    }
    return Boxes;
}

void SpringLobbyView::DrawPane(double x1, double yTop, double x2, double yBottom, const std::string& title) const
{
    static const GLColor Fill(0.012f, 0.02f, 0.03f, 0.98f), Bottom(0.05f, 0.16f, 0.22f, 1.0f);
    DrawRect(x1, yTop, x2, yBottom, Fill);
    DrawLine(x1, yTop, x2, yTop, kBorder, 1.2);
    DrawLine(x1, yBottom, x2, yBottom, Bottom, 1.0);
    DrawText(title, x1 + 0.01, yTop - 0.02, 20, kHot);
}

// [SECTION] Controls

void SpringLobbyView::NoteCaption(const std::string& caption, double x1, double yTop, double x2, double yBottom) const
{
    if (Rend* R = LobbyViewRend(); R && !caption.empty())
        R->NoteCaption(float(x1), float(yTop), float(x2), float(yBottom), caption);
}

void SpringLobbyView::NoteField(const std::string& text, bool editable, double x1, double yTop, double x2,
                                double yBottom) const
{
    if (Rend* R = LobbyViewRend())
        R->NoteControl(float(x1), float(yTop), float(x2), float(yBottom),
                       editable ? Rend::ControlKind::EditableField : Rend::ControlKind::Field, text);
}

void SpringLobbyView::NoteList(double x1, double yTop, double x2, double yBottom,
                               const std::vector<std::string>& Texts) const
{
    Rend* R = LobbyViewRend();
    if (!R)
        return;
    std::string Lines;
    for (const std::string& Text : Texts)
        (Lines += Text) += '\n';
    R->NoteControl(float(x1), float(yTop), float(x2), float(yBottom), Rend::ControlKind::List, Lines);
}

std::string SpringLobbyView::FitTextAtSize(const std::string& text, double Width, int Size) const
{
    if (MeasureTextAtSize(text, Size) <= Width + 1e-9)
        return text;
    const double Cell = std::max(MeasureTextAtSize("M", Size), 1e-9);
    return GLUtf8::TruncateToWidth(text, std::max(static_cast<int>(std::floor(Width / Cell + 1e-6)), 0), true);
}

bool SpringLobbyView::CaptionInk(int Size, double& Up, double& Down) const
{
    TTF* Font = LobbyViewFont();
    const int H = p && p->pCoreSDL ? p->pCoreSDL->Height : 0;
    int InkTop = 0, InkBottom = 0;
    if (!Font || H < 1 || !Font->GetInkRows("Hgjy", Size, InkTop, InkBottom))
        return false;
    // The cell is centred on the y text is drawn at.
    const double Px = 2.0 / H, HalfCell = Font->GetCellHeight(Size) / 2.0;
    Up = (HalfCell - InkTop) * Px, Down = (InkBottom - HalfCell) * Px;
    return true;
}

double SpringLobbyView::LinkUnderlineDepth(int px) const
{
    TTF* Font = LobbyViewFont();
    const int H = p && p->pCoreSDL ? p->pCoreSDL->Height : 0;
    const int Size = TextPx(px);
    int InkTop = 0, Baseline = 0;
    if (!Font || H < 1 || !Font->GetInkRows("H", Size, InkTop, Baseline))
        return 0.013;
    // One pixel below the baseline, the cell centred on the line's y.
    return std::max(0.013, (Baseline + 1 - Font->GetCellHeight(Size) / 2.0) * 2.0 / H);
}

double SpringLobbyView::FitCaptionBox(int Size, double& yTop, double& yBottom) const
{
    const double Mid = (yTop + yBottom) / 2.0;
    double Up = 0.0, Down = 0.0;
    if (!CaptionInk(Size, Up, Down))
        return Mid + 0.006;
    // Centred, but never above the 0.006 over the middle captions were always drawn at, so
    // what lies above a row keeps its room; the box holds the ink where it is drawn.
    const double Px = p && p->pCoreSDL ? 2.0 / std::max(1, p->pCoreSDL->Height) : 0.0;
    const double TextY = std::min(Mid - (Up - Down) / 2.0, Mid + 0.006);
    const double Half = std::max((yTop - yBottom) / 2.0, std::max(TextY + Up - Mid, Mid - TextY + Down) + Px);
    yTop = Mid + Half, yBottom = Mid - Half;
    return TextY;
}

void SpringLobbyView::DrawButton(const std::string& label, double x1, double yTop, double x2, double yBottom,
                                 Action action, int value)
{
    // A button is drawn at least as tall as its caption's ink, which sits in its middle; its
    // hit keeps the box it was given.
    const Hit Given{x1, yTop, x2, yBottom, action, value, {}};
    const double TextY = label.empty() ? 0.0 : FitCaptionBox(RowTextSize > 0 ? RowTextSize : TextPx(20), yTop, yBottom);
    DrawRect(x1, yTop, x2, yBottom, LobbyViewPointerOver(x1, yTop, x2, yBottom) ? kButtonHover : kButton);
    DrawLine(x1, yTop, x2, yTop, kBorder, 1.2);
    DrawLine(x1, yBottom, x2, yBottom, kBorder, 1.0);
    // The caption starts 0.006 in and ends inside the box; one too long ends in "…".
    NoteCaption(label, x1, yTop, x2, yBottom);
    if (RowTextSize > 0) {
        const double Inset = 0.006 * RowTextSize / TextPx(20);
        DrawTextAtSize(FitTextAtSize(label, x2 - x1 - Inset, RowTextSize), x1 + Inset, TextY, RowTextSize, kText);
    } else {
        DrawText(FitText(label, x2 - x1 - 0.006, 20), x1 + 0.006, TextY, 20, kText);
    }
    Hits.push_back(Given);
}

void SpringLobbyView::DrawButtonText(const std::string& label, double x1, double yTop, double x2, double yBottom,
                                     Action action, const std::string& text)
{
    DrawButton(label, x1, yTop, x2, yBottom, action, 0);
    Hits.back().Text = text;
}

void SpringLobbyView::DrawToggleButton(const std::string& label, bool checked, double x1, double yTop, double x2,
                                       double yBottom, Action action, bool centerContent)
{
    static const GLColor HoverOn(0.16f, 0.68f, 0.32f, 1.0f), HoverOff(0.58f, 0.28f, 0.28f, 1.0f),
        On(0.1f, 0.55f, 0.25f, 1.0f), Off(0.45f, 0.2f, 0.2f, 1.0f), BoxOn(0.2f, 0.95f, 0.35f, 1.0f),
        BoxOff(0.85f, 0.3f, 0.3f, 1.0f), Mark(0.0f, 0.0f, 0.0f, 1.0f);
    const Hit Given{x1, yTop, x2, yBottom, action, 0, {}};
    const double TextY = FitCaptionBox(RowTextSize > 0 ? RowTextSize : TextPx(13), yTop, yBottom);
    const bool bHover = LobbyViewPointerOver(x1, yTop, x2, yBottom);
    DrawRect(x1, yTop, x2, yBottom, bHover ? (checked ? HoverOn : HoverOff) : (checked ? On : Off));
    DrawLine(x1, yTop, x2, yTop, kBorder, 1.2);
    DrawLine(x1, yBottom, x2, yBottom, kBorder, 1.0);

    NoteCaption(label, x1, yTop, x2, yBottom);
    const double IndicatorW = std::min(0.034, (x2 - x1) * 0.22);
    // What is left of the button after the indicator, the gap before the caption and 0.006
    // after it; a caption too long ends in "…".
    const std::string Shown = RowTextSize > 0
                                  ? FitTextAtSize(label, x2 - x1 - (0.006 + IndicatorW + 0.014) * RowTextSize / TextPx(20),
                                                  RowTextSize)
                                  : FitText(label, x2 - x1 - 0.006 - IndicatorW - 0.014, 13);
    const double ContentOffset =
        centerContent ? std::max(0.004, ((x2 - x1) - (MeasureTextAdvance(label, 13) + IndicatorW + 0.008)) / 2.0) : 0.006;
    const double IX1 = x1 + ContentOffset, IX2 = IX1 + IndicatorW;
    DrawRect(IX1, yTop - 0.007, IX2, yBottom + 0.007, checked ? BoxOn : BoxOff);

    const double MidY = (yTop + yBottom) / 2.0;
    const double Depth = std::min(0.01, (yTop - yBottom) * 0.25);
    const double MarkLeft = IX1 + 0.18 * IndicatorW, MarkMid = IX1 + 0.46 * IndicatorW, MarkRight = IX1 + 0.84 * IndicatorW;
    if (checked) {
        DrawLine(MarkLeft, MidY, MarkMid, MidY - Depth, Mark, 1.4);
        DrawLine(MarkMid, MidY - Depth, MarkRight, MidY + Depth, Mark, 1.4);
    } else {
        DrawLine(MarkLeft, MidY + Depth, MarkRight, MidY - Depth, Mark, 1.2);
        DrawLine(MarkRight, MidY + Depth, MarkLeft, MidY - Depth, Mark, 1.2);
    }
    if (RowTextSize > 0)
        DrawTextAtSize(Shown, IX2 + 0.008 * RowTextSize / TextPx(20), TextY, RowTextSize, kText);
    else
        DrawText(Shown, IX2 + 0.008, TextY, 13, kText);
    Hits.push_back(Given);
}

void SpringLobbyView::DrawMultiToggleButton(const std::vector<std::string>& labels, int selected, double x1,
                                            double yTop, double x2, double yBottom, Action action,
                                            bool bShareByCaption)
{
    static const GLColor Selected(0.1f, 0.55f, 0.25f, 1.0f);
    if (labels.empty())
        return;
    const double HitTop = yTop, HitBottom = yBottom;
    const double TextY = FitCaptionBox(TextPx(20), yTop, yBottom);
    DrawRect(x1, yTop, x2, yBottom, kButton);
    DrawLine(x1, yTop, x2, yTop, kBorder, 1.2);
    DrawLine(x1, yBottom, x2, yBottom, kBorder, 1.0);
    // Equal segments, or each segment's share of the width following its caption.
    const int N = static_cast<int>(labels.size());
    std::vector<double> Shares;
    double Total = 0.0;
    for (const std::string& Label : labels)
        Total += Shares.emplace_back(bShareByCaption ? MeasureTextAtSize(Label, TextPx(20)) + 0.016 : 1.0);
    double SX1 = x1;
    for (int i = 0; i < N; ++i) {
        const double SX2 = i == N - 1 ? x2 : SX1 + (x2 - x1) * Shares[static_cast<std::size_t>(i)] / Total;
        const bool bSelected = i == selected;
        if (bSelected || LobbyViewPointerOver(SX1, yTop, SX2, yBottom))
            DrawRect(SX1 + 0.002, yTop - 0.004, SX2 - 0.002, yBottom + 0.004, bSelected ? Selected : kButtonHover);
        if (i > 0)
            DrawLine(SX1, yTop - 0.004, SX1, yBottom + 0.004, kBorder, 1.0);
        // Each label shrinks to its own segment rather than run into the next.
        const std::string& Label = labels[static_cast<std::size_t>(i)];
        NoteCaption(Label, SX1, yTop, SX2, yBottom);
        const int Size = FitTextSize(Label, SX2 - SX1 - 0.012, 20);
        if (Size == TextPx(20))
            DrawText(Label, SX1 + 0.008, TextY, 20, bSelected ? kHot : kText);
        else if (Size >= 9)
            DrawTextAtSize(Label, SX1 + 0.006, TextY, Size, bSelected ? kHot : kText);
        Hits.push_back({SX1, HitTop, SX2, HitBottom, action, i, {}});
        SX1 = SX2;
    }
}

void SpringLobbyView::DrawInput(const std::string& label, const std::string& value, bool password,
                                SpringLobbyWindow::LoginField field, double x1, double yTop, double x2,
                                double labelW, double boxH)
{
    // A taller box moves its label and text down with its middle.
    const double BoxH = boxH > 0.0 ? boxH : 0.042, Drop = (BoxH - 0.042) / 2.0;
    static const GLColor ActiveFill(0.025f, 0.055f, 0.06f, 1.0f), IdleFill(0.012f, 0.02f, 0.028f, 1.0f);
    const bool bActive = Window && Window->ActiveLoginField == field;
    const bool bChat = field == SpringLobbyWindow::LoginField::Chat;
    DrawText(label, x1, yTop - 0.014 - Drop, 15, kDim);

    // The box never starts under its label.
    const double IX1 = x1 + std::max(labelW, label.empty() ? 0.0 : MeasureTextAdvance(label, 15) + 0.008),
                 IBottom = yTop - BoxH;
    if (bActive) {
        DrawRect(IX1, yTop, x2, IBottom, ActiveFill);
        DrawLine(IX1, yTop, x2, yTop, kHot, 1.8);
        DrawLine(IX1, IBottom, x2, IBottom, kHot, 1.4);
    } else {
        DrawRect(IX1, yTop, x2, IBottom, IdleFill);
        DrawLine(IX1, yTop, x2, yTop, kBorder, 1.0);
        DrawLine(IX1, IBottom, x2, IBottom, kBorder, 1.0);
    }

    // A password shows one asterisk per byte, so its length decides what scrolls, not its content.
    const std::string Display = password ? std::string(value.size(), '*') : value;
    const double CharW = std::max(MeasureTextAdvance("M", 20), 0.001);
    const double TextX = IX1 + 0.008, TextRight = x2 - 0.014;
    const int MaxChars = std::max(1, static_cast<int>((TextRight - TextX) / CharW));
    const int N = static_cast<int>(Display.size());

    // A value too long for the box: at rest its start shows, ending in "…"; the active field
    // (and the chat's, which follows its cursor) scrolls as every single-line field does, with
    // "…" on each side where text is hidden.
    static const std::string kMark = "\xE2\x80\xA6";
    const bool bLong = GLUtf8::DisplayWidth(Display) > MaxChars;
    const bool bScrolls = (bActive || bChat) && Window && bLong && MaxChars >= 3;
    int CursorPos = N;
    if (bActive)
        CursorPos = std::clamp(Window->ActiveFieldCaret(), 0, N);
    GLUtf8::ScrolledLine Scrolled;
    if (bScrolls) {
        const int Caret = bActive ? CursorPos : std::clamp(Window->ChatDraftCursor, 0, N);
        Scrolled = GLUtf8::ScrollToCaret(Display, GLUtf8::DisplayWidth(Display, 0, Caret), MaxChars, 0.0, kMark);
    }
    const int Scroll = static_cast<int>(Scrolled.ScrollColumns);
    // Cells from the box's text start to a byte offset, so caret and selection stand where
    // the glyphs are drawn.
    const auto ShownCells = [&](int Byte) {
        return std::clamp(GLUtf8::DisplayWidth(Display, 0, std::clamp(Byte, 0, N)) - Scroll, 0, MaxChars);
    };
    if (bActive) {
        int SelStart = 0, SelEnd = 0;
        if (Window->ActiveFieldSelection(SelStart, SelEnd)) {
            const int From = ShownCells(SelStart), To = ShownCells(SelEnd);
            if (To > From)
                DrawRect(TextX + From * CharW, yTop - 0.006, TextX + To * CharW, IBottom + 0.006,
                         GLTheme::TextSelectionColor());
        }
    }
    const std::string Placeholder = bChat || bActive ? std::string() : std::string("(click to edit)");
    std::string Shown;
    if (N == 0)
        Shown = Placeholder;
    else if (bScrolls)
        Shown = Scrolled.Shown;
    else if (bLong)
        Shown = Display.substr(0, std::size_t(GLUtf8::PrefixEnd(Display, MaxChars - 1))) + kMark;
    else
        Shown = Display;
    // The box shows what is drawn in it: its text whole, or cut with its marks.
    NoteField(Shown, true, IX1, yTop, x2, IBottom);
    DrawText(Shown, TextX + (bScrolls ? Scrolled.ShownColumn - Scroll : 0) * CharW, yTop - 0.015 - Drop, 15,
             N == 0 ? kDim : kText);

    // Blinking after input, then steady: a field left alone asks for no frames.
    if (bActive && (!Window->FieldCaretBlinks() || GLWidgetDraw::ClockCaretShown(sdl_compat::SDL_GetTicks()))) {
        const int VisibleCount = ShownCells(CursorPos);
        const double CursorX = std::min(TextX + VisibleCount * CharW, TextRight);
        DrawLine(CursorX, yTop - 0.008, CursorX, IBottom + 0.008, kHot, 1.5);
    }
    Hits.push_back({IX1, yTop, x2, IBottom, Action::LoginField, static_cast<int>(field), {}});
}

void SpringLobbyView::DrawChatContextMenu()
{
    // Opaque: the lines under the menu do not show through its captions.
    static const GLColor Fill(0.02f, 0.03f, 0.04f, 1.0f);
    if (!ChatContextMenuOpen)
        return;
    const bool bLink = !ChatContextLink.empty();
    // Rows at least as tall as their text, the menu as wide as its longest; where it would pass
    // the view's right or lower edge it opens to the left of or above the pointer.
    const double Px = p && p->pCoreSDL ? 2.0 / std::max(1, p->pCoreSDL->Height) : 0.0;
    const double RowH = std::max(0.05, 2.0 * HalfCellHeight(13) + 8.0 * Px);
    const double MenuW = std::max(0.17, MeasureTextAdvance(bLink ? "Copy Link" : "Copy", 13) + 0.024);
    const double MenuH = RowH * (bLink ? 2 : 1);
    double x1 = ChatContextMenuX, yTop = ChatContextMenuY;
    const double Left = std::min(LX1, LX2), Right = std::max(LX1, LX2), Lower = std::min(LY1, LY2),
                 Upper = std::max(LY1, LY2);
    if (Right - Left > MenuW && x1 + MenuW > Right)
        x1 = std::max(Left, x1 - MenuW);
    if (Upper - Lower > MenuH && yTop - MenuH < Lower)
        yTop = std::min(Upper, yTop + MenuH);
    const double x2 = x1 + MenuW, yBottom = yTop - MenuH;
    if (Rend* R = LobbyViewRend())
        R->BeginCoveringLayer();
    DrawRect(x1, yTop, x2, yBottom, Fill);
    DrawOutlineNdc(float(x1), float(yTop), float(x2), float(yBottom), kBorder, 1.1f);
    NoteCaption("Copy", x1, yTop, x2, yTop - RowH);
    DrawText("Copy", x1 + 0.012, yTop - RowH / 2.0 - 0.001, 13, kText);
    Hits.push_back({x1, yTop, x2, yTop - RowH, Action::CopyChatSelection, 0, {}});
    if (bLink) {
        DrawLine(x1, yTop - RowH, x2, yTop - RowH, kBorder, 1.0);
        NoteCaption("Copy Link", x1, yTop - RowH, x2, yBottom);
        DrawText("Copy Link", x1 + 0.012, yTop - 1.5 * RowH - 0.001, 13, kLinkPurple);
        Hits.push_back({x1, yTop - RowH, x2, yBottom, Action::CopyChatLink, 0, ChatContextLink});
    }
}

void SpringLobbyView::DrawStandaloneRateStrip(double x2, double yBottom)
{
    static const GLColor Fill(0.018f, 0.036f, 0.046f, 0.94f), Edge(0.82f, 0.78f, 0.24f, 1.0f),
        Figure(0.92f, 0.95f, 0.99f, 1.0f);
    TTF* Font = LobbyViewFont();
    if (!Window || !Window->StandaloneShellMode || !Font || !p->pCoreSDL)
        return;
    const double BoxBottom = yBottom + 0.018, BoxTop = BoxBottom + 0.046;
    const double BoxX2 = x2 - 0.016, BoxX1 = BoxX2 - 0.41;

    double Fps = 0.0;
    if (p->MeasuredFps > 0.0)
        Fps = p->MeasuredFps;
    else if (p->ptWait)
        Fps = 1.0 / std::max(p->ptWait->Delta, 0.000001);
    // The figure changes at most five times a second; a clock that went back refreshes it.
    const std::uint64_t NowMs = sdl_compat::SDL_GetTicks();
    const std::int64_t AgeMs = static_cast<std::int64_t>(NowMs - StandaloneFpsLastUpdatedMs);
    if (!StandaloneFpsCacheValid || NowMs < StandaloneFpsLastUpdatedMs || AgeMs >= 200) {
        StandaloneFpsLastUpdatedMs = NowMs;
        StandaloneFpsCacheValid = true;
        StandaloneFpsValue = Fps;
    }

    DrawRect(BoxX1, BoxTop, BoxX2, BoxBottom, Fill);
    DrawLine(BoxX1, BoxTop, BoxX2, BoxTop, Edge, 1.0);
    DrawLine(BoxX1, BoxBottom, BoxX2, BoxBottom, Edge, 1.0);

    const double MinusX1 = BoxX2 - 0.088;
    DrawButton("+", BoxX2 - 0.044, BoxTop - 0.008, BoxX2 - 0.01, BoxTop - 0.038, Action::RateUp, 0);
    DrawButton("-", MinusX1, BoxTop - 0.008, BoxX2 - 0.054, BoxTop - 0.038, Action::RateDown, 0);
    DrawLine(MinusX1 - 0.006, BoxTop + 0.004, MinusX1 - 0.006, BoxBottom - 0.004, Edge, 1.0);

    char Figures[96];
    std::snprintf(Figures, sizeof Figures, "FPS %.1f | Rate %d", StandaloneFpsValue, static_cast<int>(std::lround(p->Rate)));
    Font->Text3DR(Figures, float(MinusX1 - 0.014), float(BoxTop - 0.014), 0.0f, GLTheme::ScaleTextPx(22, 10, 48), Figure);
}

// [SECTION] Modal

void SpringLobbyView::DrawModal(double x1, double yTop, double x2, double yBottom)
{
    // The box is opaque: the page's text would show through it between the lines.
    static const GLColor Dim(0.0f, 0.0f, 0.0f, 0.62f), Fill(0.04f, 0.052f, 0.066f, 1.0f);
    if (!Window)
        return;
    const bool bConfirm = Window->ModalConfirmation;
    const bool bProgress = Window->ModalProgress && !bConfirm;

    // Over the page as a window over another: the box hides what lies under it.
    if (Rend* R = LobbyViewRend())
        R->BeginCoveringLayer();
    DrawRect(x1, yTop, x2, yBottom, Dim);
    const double W = std::min((x2 - x1) * 0.88, 1.12), H = std::min((yTop - yBottom) * 0.82, 0.78);
    const double MX1 = (x1 + x2 - W) / 2.0, MX2 = MX1 + W;
    const double MTop = (yTop + yBottom + H) / 2.0, MBottom = MTop - H;
    DrawRect(MX1, MTop, MX2, MBottom, Fill);
    DrawLine(MX1, MTop, MX2, MTop, kRed, 2.0);
    DrawLine(MX1, MBottom, MX2, MBottom, kBorder, 1.2);
    DrawLine(MX1, MTop, MX1, MBottom, kBorder, 1.2);
    DrawLine(MX2, MTop, MX2, MBottom, kBorder, 1.2);

    const std::string Title =
        !Window->ModalTitle.empty() ? Window->ModalTitle : (bConfirm ? "Confirm" : "Sync failed");
    const double TextX = MX1 + 0.026, TextW = std::max(MX2 - MX1 - 0.052, 0.12);
    // Each line goes at least one line of its font below the last, and the subtitle is cut to
    // the box: the fixed steps alone let them overlap and run out at small windows.
    const double TitleY = MTop - 0.045;
    DrawWrappedText(Title, TextX, TitleY, TextW, 18, kRed, 1);
    const char* Subtitle = bConfirm    ? "This action modifies local Spring RTS data files."
                           : bProgress ? "Engine, game/mod, and map downloads are processed in one queue."
                                       : "The lobby could not sync one or more required content items.";
    const double SubtitleY = TitleY - std::max(0.041, WrappedTextLineHeight(18));
    // Two lines, so a narrow box still says the whole sentence.
    const double SubtitleEnd = DrawWrappedText(Subtitle, TextX, SubtitleY, TextW, 13, kDim, 2);

    const double MinY = MBottom + 0.105;
    double Y = SubtitleEnd - std::max(0.044 - WrappedTextLineHeight(13), 0.0);
    int Drawn = 0;
    const std::string& Message = Window->ModalMessage;
    for (std::size_t From = 0; From <= Message.size() && Y > MinY && Drawn < 12;) {
        std::size_t To = Message.find('\n', From);
        if (To == std::string::npos)
            To = Message.size();
        const std::string Line = Message.substr(From, To - From);
        From = To + 1;
        if (!Line.empty()) {
            Y = DrawWrappedText(Line, TextX, Y, TextW, 13, Drawn == 0 ? kHot : kText, 3) - 0.006;
            ++Drawn;
        }
        if (To == Message.size())
            break;
    }
    if (Drawn == 0)
        DrawText("Unable to find a working download source.", TextX, Y, 13, kText);

    const double BTop = MBottom + 0.07, BBottom = BTop - 0.044;
    if (bConfirm) {
        DrawButton("No", MX2 - 0.26, BTop, MX2 - 0.15, BBottom, Action::CloseModal, 0);
        DrawButton("Yes", MX2 - 0.13, BTop, MX2 - 0.026, BBottom, Action::ConfirmModalYes, 0);
    } else {
        DrawButton("OK", MX2 - 0.13, BTop, MX2 - 0.026, BBottom, Action::CloseModal, 0);
    }
}

// [SECTION] Map viewer

void SpringLobbyView::InvalidateMapViewer(RenderDamageReason Reason) const
{
    Rend* R = LobbyViewRend();
    if (!R)
        return;
    if (MapViewerX2 > MapViewerX1 && MapViewerYTop > MapViewerYBottom)
        R->invalidateRectNDC(float(MapViewerX1), float(MapViewerYTop), float(MapViewerX2), float(MapViewerYBottom), Reason);
    else if (pParentGLWindow)
        R->invalidateRectNDC(float(pParentGLWindow->X1), float(pParentGLWindow->Y1), float(pParentGLWindow->X2),
                             float(pParentGLWindow->Y2), Reason);
    else
        R->invalidateFullFrame(Reason);
}
