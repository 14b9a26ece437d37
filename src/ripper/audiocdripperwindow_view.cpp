// The ripper view, drawn in immediate mode from the window's state every frame.
//
// Sections, in order: [Constants and text helpers], [Life cycle and keys],
// [Drawing primitives], [Render: header and tab strip], [Render: drive page],
// [Render: settings page], [Mouse]
//
// Every region a frame draws goes into Hits; the mouse acts only on the regions of the last
// frame, searched from the last drawn, so whatever lies on top wins.
#include "ripper/audiocdripperwindow_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "ripper/audiocdripperwindow.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/glscrollbarh.h"
#include "widgets/glscrollbarv.h"

// ----
// [Constants and text helpers]
// ----

namespace {

using ripper_view::PointIn;
using TextField = AudioCDRipperWindow::TextField;

// The tab strip's colours.
const GLColor globalHover(0.08f, 0.78f, 0.08f, 1.0f);
const GLColor globalFillActive(0.8f, 0.1f, 0.1f, 1.0f);
const GLColor globalFill(0.5f, 0.02f, 0.02f, 1.0f);
const GLColor globalBorder(1.0f, 1.0f, 0.0f, 1.0f);
const GLColor globalText(1.0f, 1.0f, 0.0f, 1.0f);

// Colours made on the spot.
const GLColor kBlack(0.0f, 0.0f, 0.0f, 1.0f);
const GLColor kTablePanel(0.012f, 0.02f, 0.03f, 1.0f);
const GLColor kRowStripe(0.02f, 0.03f, 0.038f, 1.0f);
const GLColor kBoxOn(0.15f, 0.85f, 0.25f, 1.0f);
const GLColor kBoxOff(0.45f, 0.1f, 0.1f, 1.0f);
const GLColor kTrough(0.02f, 0.034f, 0.044f, 1.0f);
const GLColor kThumb(0.14f, 0.58f, 0.68f, 1.0f);
const GLColor kInputActive(0.026f, 0.065f, 0.07f, 1.0f);
const GLColor kInputIdle(0.012f, 0.02f, 0.028f, 1.0f);
const GLColor kProgressTrack(0.01f, 0.018f, 0.026f, 1.0f);
const GLColor kProgressFill(1.0f, 0.05f, 0.05f, 1.0f);
const GLColor kCandidateSelected(0.08f, 0.16f, 0.12f, 1.0f);
const GLColor kCandidate(0.024f, 0.044f, 0.056f, 1.0f);
const GLColor kCandidateSeparator(0.05f, 0.08f, 0.095f, 1.0f);

// Every text is drawn at least this large.
constexpr int kMinTextPx = 18;
// Rows of the candidate list; later candidates are not listed.
constexpr int kMaxListedCandidates = 8;

int ClampInt(int Value, int Low, int High)
{
    return Value < Low ? Low : Value > High ? High : Value;
}

double Clamp(double Value, double Low, double High)
{
    return Value < Low ? Low : Value > High ? High : Value;
}

// The nearest integer of a value assumed small; a value that is not a number gives 0.
int RoundToInt(double Value)
{
    return std::isfinite(Value) ? static_cast<int>(std::lround(Clamp(Value, -1e9, 1e9))) : 0;
}

int FloorToInt(double Value)
{
    return std::isfinite(Value) ? static_cast<int>(std::floor(Clamp(Value, -1e9, 1e9))) : 0;
}

std::string LowerAscii(std::string Text)
{
    for (char& C : Text)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return Text;
}

// "mm:ss" of a non-negative whole number of seconds.
std::string MinutesSeconds(long long Seconds)
{
    char Text[48];
    std::snprintf(Text, sizeof Text, "%02lld:%02lld", Seconds / 60, Seconds % 60);
    return Text;
}

// The display name before its first " (/dev/": the tab shows the device's basename already.
std::string TabDisplayName(const std::string& DisplayName)
{
    const std::size_t Cut = DisplayName.find(" (/dev/");
    return Cut == std::string::npos ? DisplayName : DisplayName.substr(0, Cut);
}

// A candidate as the CDDB row and the list name it.
std::string CandidateText(const CDRipCddbEntry& Entry)
{
    return Entry.DisplayTitle.empty() ? Entry.AlbumArtist + " / " + Entry.AlbumTitle : Entry.DisplayTitle;
}

TTF* TextRenderer()
{
    return p && p->pRend ? p->pRend->pTTF : nullptr;
}

// The drive state a frame draws from, copied under the drive's lock so that a worker may go
// on while the frame is drawn.
AudioCDRipperView::DriveSnapshot TakeSnapshot(CDRipDriveState& State)
{
    AudioCDRipperView::DriveSnapshot D;
    std::lock_guard<std::mutex> Lock(State.Mutex);
    D.Drive = State.Drive;
    D.Tracks = State.Tracks;
    D.AlbumArtist = State.AlbumArtist;
    D.AlbumTitle = State.AlbumTitle;
    D.Year = State.Year;
    D.Genre = State.Genre;
    D.CddbEntries = State.CddbEntries;
    D.SelectedCddbEntry = State.SelectedCddbEntry;
    D.CurrentOutputPath = State.CurrentOutputPath;
    // The log keeps the newest lines only, whoever appended them.
    const std::size_t From = State.Log.size() > kMaxDriveLogLines ? State.Log.size() - kMaxDriveLogLines : 0;
    D.Log.assign(State.Log.begin() + static_cast<std::ptrdiff_t>(From), State.Log.end());
    D.Phase = State.Phase;
    D.CurrentTrackNumber = State.CurrentTrackNumber;
    D.TrackProgress = State.TrackProgress;
    D.DiscProgress = State.DiscProgress;
    D.SpeedX = State.SpeedX;
    D.EtaSeconds = State.EtaSeconds;
    return D;
}

} // namespace

namespace ripper_view {

int MaxCharsForWidth(double WidthNdc, int FontPx)
{
    // Every text is drawn at 18 px or more, so the width of an 18 px character decides.
    (void)FontPx;
    const double PxPerNdc = p && p->pCoreSDL ? std::max(p->pCoreSDL->Width, 1) * 0.5 : 640.0;
    const double Px = WidthNdc * PxPerNdc;
    const double CharPx = std::max(GLTheme::ScaleTextPx(kMinTextPx, 8, 96) * 0.72, 6.0);
    return std::max(FloorToInt(Px / CharPx), 1);
}

std::string CompactTextForWidth(const std::string& Text, double WidthNdc, int FontPx)
{
    return CompactText(Text, static_cast<std::size_t>(MaxCharsForWidth(WidthNdc, FontPx)));
}

std::string TextWindowForWidth(const std::string& Text, int StartChar, double WidthNdc, int FontPx)
{
    if (StartChar < 1)
        return CompactTextForWidth(Text, WidthNdc, FontPx);
    const std::size_t Chars = static_cast<std::size_t>(MaxCharsForWidth(WidthNdc, FontPx));
    std::size_t From = std::min(static_cast<std::size_t>(StartChar), Text.size());
    // The window opens on a whole character, never inside one.
    while (From < Text.size() && (static_cast<unsigned char>(Text[From]) & 0xC0) == 0x80)
        ++From;
    const std::string Tail = Text.substr(From);
    if (Chars > 3)
        return "..." + CompactText(Tail, Chars - 3);
    return CompactText(Tail, Chars);
}

std::string DeviceBasename(const std::string& Path)
{
    const std::size_t Slash = Path.rfind('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

std::string PhaseLabel(CDRipPhase Phase)
{
    switch (Phase) {
    case CDRipPhase::Idle:
        return "Idle";
    case CDRipPhase::Scanning:
        return "Scanning";
    case CDRipPhase::Ready:
        return "Ready";
    case CDRipPhase::Reading:
        return "Reading";
    case CDRipPhase::Encoding:
        return "Encoding";
    case CDRipPhase::Complete:
        return "Complete";
    case CDRipPhase::Error:
        return "Error";
    case CDRipPhase::Cancelled:
        return "Cancelled";
    }
    return "Unknown";
}

std::string OverwriteLabel(CDRipOverwriteMode Mode)
{
    switch (Mode) {
    case CDRipOverwriteMode::Skip:
        return "Skip existing";
    case CDRipOverwriteMode::Overwrite:
        return "Overwrite";
    default:
        return "Auto-number";
    }
}

std::string FormatDuration(double Seconds)
{
    if (!(Seconds >= 1.0))
        return "--:--";
    return MinutesSeconds(static_cast<long long>(std::min(Seconds, 1e12)));
}

std::string FormatEta(double Seconds)
{
    if (Seconds < 0.0 || !std::isfinite(Seconds))
        return "--:--";
    return MinutesSeconds(std::max(std::llround(std::min(Seconds, 1e12)), 0LL));
}

bool PointIn(double X, double Y, double X1, double YTop, double X2, double YBottom)
{
    return X >= X1 && X <= X2 && Y >= YBottom && Y <= YTop;
}

} // namespace ripper_view

// ----
// [Life cycle and keys]
// ----

namespace {

// The log bars' own colours, copied into the colour objects the bar made in Init.
void ColourScrollBar(GLScrollBarCore& Bar)
{
    const auto Set = [](GLColor* Target, float R, float G, float B) {
        if (Target)
            *Target = GLColor(R, G, B, 1.0f);
    };
    Set(Bar.pTrackColor, 0.03f, 0.045f, 0.055f);
    Set(Bar.pThumbColor, 0.22f, 0.68f, 0.88f);
    Set(Bar.pThumbColorHover, 0.36f, 0.82f, 1.0f);
}

template <typename Bar>
void ResetScrollBar(std::unique_ptr<Bar>& Slot, int Id, GLWindow* Parent)
{
    if (Slot)
        Slot->Destroy();
    Slot = std::make_unique<Bar>(Id);
    Slot->pParentGLWindow = Parent;
    Slot->Init();
    Slot->bVisible = false;
    Slot->PageStep = 0.12;
    Slot->ThumbRatio = 1.0;
    ColourScrollBar(*Slot);
}

} // namespace

AudioCDRipperView::AudioCDRipperView(unsigned long ChildWindowID, AudioCDRipperWindow* Owner)
    : GLChildWindow(ChildWindowID), Window(Owner)
{
}

AudioCDRipperView::~AudioCDRipperView() = default;

bool AudioCDRipperView::Init()
{
    if (!GLChildWindow::Init())
        return false;
    ResetScrollBar(LogHScrollBar, 43002, pParentGLWindow);
    ResetScrollBar(LogVScrollBar, 43003, pParentGLWindow);
    LogHScrollBar->SignalValueChanged.connect([this](double Value) {
        if (LastLogHMax > 0)
            LogScrollCol = ClampInt(RoundToInt(LastLogHMax * Value), 0, LastLogHMax);
    });
    return true;
}

void AudioCDRipperView::Destroy()
{
    if (LogVScrollBar) {
        LogVScrollBar->Destroy();
        LogVScrollBar.reset();
    }
    if (LogHScrollBar) {
        LogHScrollBar->Destroy();
        LogHScrollBar.reset();
    }
    GLChildWindow::Destroy();
}

bool AudioCDRipperView::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    return Window && Window->HandleGlobalKey(KeySym, ShiftMod, ControlMod, AltMod);
}

bool AudioCDRipperView::HandleTextInputChar(char c)
{
    return Window && Window->HandleTextInputChar(c);
}

// ----
// [Drawing primitives]
// ----

void AudioCDRipperView::PointerPosition(double& X, double& Y) const
{
    const Mouse* M = p ? p->pMouse : nullptr;
    X = M ? M->X3D : 999.0;
    Y = M ? M->Y3D : 999.0;
}

void AudioCDRipperView::DrawText(const std::string& Text, double X, double Y, int SizePx, const GLColor& Color) const
{
    TTF* Font = TextRenderer();
    if (Text.empty() || !Font)
        return;
    const int Px = GLTheme::ScaleTextPx(std::max(SizePx, kMinTextPx), 8, 96);
    Font->Text3DL(Text.c_str(), static_cast<float>(X), static_cast<float>(Y), 0.0f, Px, Color);
}

void AudioCDRipperView::DrawLine(double X1, double Y1, double X2, double Y2, const GLColor& Color, double WidthPx) const
{
    if (p && p->pRend)
        p->pRend->drawLine(static_cast<float>(X1), static_cast<float>(Y1), static_cast<float>(X2),
                           static_cast<float>(Y2), Color, static_cast<float>(WidthPx));
}

void AudioCDRipperView::DrawRect(double X1, double YTop, double X2, double YBottom, const GLColor& Color) const
{
    if (p && p->pRend)
        p->pRend->drawRect(static_cast<float>(X1), static_cast<float>(YTop), static_cast<float>(X2),
                           static_cast<float>(YBottom), Color);
}

void AudioCDRipperView::DrawProgress(double X1, double YTop, double X2, double YBottom, double Fraction) const
{
    DrawRect(X1, YTop, X2, YBottom, kProgressTrack);
    const double Filled = std::isfinite(Fraction) ? Clamp(Fraction, 0.0, 1.0) : 0.0;
    DrawRect(X1, YTop, X1 + Filled * (X2 - X1), YBottom, kProgressFill);
    DrawLine(X1, YTop, X2, YTop, kBorder, 1.0);
    DrawLine(X1, YBottom, X2, YBottom, kBorder, 1.0);
}

void AudioCDRipperView::DrawButton(const std::string& Label, double X1, double YTop, double X2, double YBottom,
                                   Action What, int Value)
{
    double MX = 0.0, MY = 0.0;
    PointerPosition(MX, MY);
    DrawRect(X1, YTop, X2, YBottom, PointIn(MX, MY, X1, YTop, X2, YBottom) ? kButtonHover : kButton);
    DrawLine(X1, YTop, X2, YTop, kBorder, 1.2);
    DrawLine(X1, YBottom, X2, YBottom, kBorder, 1.0);
    DrawText(Label, X1 + 0.006, (YTop + YBottom) / 2.0 + 0.007, 18, kText);
    Hits.push_back({X1, YTop, X2, YBottom, What, Value});
}

void AudioCDRipperView::DrawInput(const std::string& Label, const std::string& ValueText, int Field, double X1,
                                  double YTop, double X2)
{
    DrawText(Label, X1, YTop - 0.014, 18, kYellow);
    const double BoxX1 = X1 + 0.19, BoxBottom = YTop - 0.043;
    const bool bActiveField = Window && static_cast<int>(Window->ActiveField) == Field;
    DrawRect(BoxX1, YTop, X2, BoxBottom, bActiveField ? kInputActive : kInputIdle);
    if (bActiveField)
        DrawLine(BoxX1, YTop, X2, YTop, kYellow, 1.8);
    else
        DrawLine(BoxX1, YTop, X2, YTop, kBorder, 1.0);
    if (ValueText.empty())
        DrawText("(empty)", X1 + 0.198, YTop - 0.027, 18, kDim);
    else
        DrawText(ValueText, X1 + 0.198, YTop - 0.027, 18, kText);
    Hits.push_back({BoxX1, YTop, X2, BoxBottom, Action::Field, Field});
}

// ----
// [Render: header and tab strip]
// ----

void AudioCDRipperView::Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    LX1 = RX1, LY1 = RY1, LX2 = RX2, LY2 = RY2;
    Hits.clear();
    if (!Window)
        return;
    const double X1 = RX1 + DeltaX, T = RY1 + DeltaY, X2 = RX2 + DeltaX, B = RY2 + DeltaY;
    const double L = X1 + 0.018, R = X2 - 0.018, H = T - 0.078;

    DrawRect(X1, T, X2, B, kBack);
    RenderHeader(L, R, T, H);
    const bool bSecondRow = RenderTabs(L, R, H);
    const PageFrame Frame{L, R, B, bSecondRow ? H - 0.08 : H};

    // The log bars show only where this frame draws them.
    if (LogVScrollBar)
        LogVScrollBar->bVisible = false;
    if (LogHScrollBar)
        LogHScrollBar->bVisible = false;

    if (Window->SelectedTab == static_cast<int>(Window->Drives.size())) {
        RenderSettingsPage(Frame);
        return;
    }
    if (CDRipDriveState* State = Window->SelectedDriveState())
        RenderDrivePage(Frame, TakeSnapshot(*State));
}

void AudioCDRipperView::RenderHeader(double L, double R, double T, double H)
{
    DrawText("Audio CD Ripper", L, T - 0.028, 24, kRed);
    DrawText(Window->ToolSummary(), L + 0.26, T - 0.028, 17, kDim);
    DrawButton("Settings", R - 0.145, H + 0.03, R, H - 0.04, Action::SettingsTab, 0);
    DrawButton("+ Rescan", R - 0.292, H + 0.03, R - 0.157, H - 0.04, Action::Rescan, 0);
}

bool AudioCDRipperView::RenderTabs(double L, double R, double H)
{
    double MX = 0.0, MY = 0.0;
    PointerPosition(MX, MY);
    const double FirstRowLimit = R - 0.292 - 0.008;
    bool bSecondRow = false;
    double X = L, Top = H + 0.03;
    for (std::size_t Index = 0; Index < Window->Drives.size(); ++Index) {
        std::string Base, Name;
        {
            CDRipDriveState& State = *Window->Drives[Index];
            std::lock_guard<std::mutex> Lock(State.Mutex);
            Base = ripper_view::DeviceBasename(State.Drive.DevicePath);
            Name = TabDisplayName(State.Drive.DisplayName);
        }
        const bool bSelected = static_cast<int>(Index) == Window->SelectedTab;
        double Width = static_cast<double>(Base.size() + Name.size()) * 0.0092 + 0.105 + (bSelected ? 0.03 : 0.0);
        Width = Clamp(Width, 0.28, 0.46);
        if (!bSecondRow && X + Width > FirstRowLimit) {
            bSecondRow = true;
            X = L;
            Top -= 0.08;
        }
        if (bSecondRow && X + Width > R) {
            Width = std::min(Width, std::max(R - X, 0.22));
            if (X + Width > R + 0.001)
                break;
        }
        const double X2 = X + Width, Bottom = Top - 0.07;
        const GLColor& Fill = PointIn(MX, MY, X, Top, X2, Bottom) ? globalHover
                              : bSelected                           ? globalFillActive
                                                                    : globalFill;
        DrawRect(X, Top, X2, Bottom, Fill);
        DrawLine(X, Top, X2, Top, globalBorder, bSelected ? 2.0 : 1.4);
        DrawLine(X, Bottom, X2, Bottom, globalBorder, 1.0);
        DrawLine(X, Top, X, Bottom, globalBorder, 1.0);
        DrawLine(X2, Top, X2, Bottom, globalBorder, 1.0);
        const int Bytes = ClampInt(FloorToInt((Width - 0.028) / 0.0088), 12, 56);
        DrawText(CompactText(Base + "  " + Name, static_cast<std::size_t>(Bytes)), X + 0.01, Top - 0.034, 18,
                 globalText);
        if (bSelected)
            DrawLine(X + 0.008, Bottom + 0.005, X2 - 0.008, Bottom + 0.005, globalText, 2.0);
        Hits.push_back({X, Top, X2, Bottom, Action::Tab, static_cast<int>(Index)});
        X = X2 + 0.01;
    }
    return bSecondRow;
}

// ----
// [Render: drive page]
// ----
// Disc panel, tracks, progress, log, CDDB list.

void AudioCDRipperView::RenderDrivePage(const PageFrame& F, const DriveSnapshot& D)
{
    const double L = F.L, R = F.R, P = F.Y0 - 0.052;

    // Disc panel.
    DrawRect(L, P + 0.02, R, P - 0.145, kPanel);
    const double ValueX = L + 0.11;
    DrawText("Disc", L + 0.012, P - 0.01, 19, kYellow);
    DrawText(D.AlbumArtist + " / " + D.AlbumTitle, ValueX, P - 0.01, 19, kText);
    DrawText("Device", L + 0.012, P - 0.044, 18, kYellow);
    DrawText(D.Drive.DevicePath.empty() ? std::string("(none)") : D.Drive.DevicePath, ValueX, P - 0.044, 18, kText);
    DrawText("Status", L + 0.012, P - 0.078, 18, kYellow);
    DrawText(ripper_view::PhaseLabel(D.Phase) + "  " + D.Drive.Status, ValueX, P - 0.078, 18,
             D.Phase == CDRipPhase::Error ? kRed : kText);
    DrawText("CDDB match", L + 0.012, P - 0.118, 17, kYellow);

    DrawButton("Scan Disc", R - 0.45, P - 0.018, R - 0.33, P - 0.062, Action::Scan, 0);
    DrawButton("Rip Selected", R - 0.318, P - 0.018, R - 0.178, P - 0.062, Action::Rip, 0);
    DrawButton("Cancel", R - 0.166, P - 0.018, R - 0.084, P - 0.062, Action::Cancel, 0);
    DrawButton("Eject", R - 0.074, P - 0.018, R, P - 0.062, Action::Eject, 0);

    // CDDB row.
    const int Candidates = static_cast<int>(D.CddbEntries.size());
    if (Candidates == 0) {
        DrawText(Window->Settings.MetadataLookupEnabled ? "CDDB: no entries loaded" : "CDDB: disabled in Settings",
                 ValueX, P - 0.118, 17, kDim);
    } else {
        const int K = ClampInt(D.SelectedCddbEntry, 0, Candidates - 1);
        const std::string Label = std::to_string(K + 1) + "/" + std::to_string(Candidates) + ": " +
                                  CompactText(CandidateText(D.CddbEntries[static_cast<std::size_t>(K)]), 42);
        DrawButton(Label, ValueX, P - 0.102, R - 0.178, P - 0.142, Action::CddbEntry, 0);
        DrawText(CddbDropdownOpen ? "select a match below" : "click to change", R - 0.17, P - 0.118, 15, kDim);
    }

    // Album fields and the format.
    const double Q = P - 0.175, Q2 = Q - 0.054;
    DrawInput("Album artist", D.AlbumArtist, static_cast<int>(TextField::AlbumArtist), L, Q, L + 0.59);
    DrawInput("Album title", D.AlbumTitle, static_cast<int>(TextField::AlbumTitle), L + 0.62, Q, R);
    DrawInput("Year", D.Year, static_cast<int>(TextField::Year), L, Q2, L + 0.35);
    DrawInput("Genre", D.Genre, static_cast<int>(TextField::Genre), L + 0.38, Q2, L + 0.75);
    DrawButton(std::string("Format: ") + CodecLabel(Window->Settings.Codec), L + 0.78, Q2, R, Q2 - 0.044,
               Action::Codec, 0);

    const double S = Q2 - 0.07, M = L + (R - L - 0.018) / 2.0;
    RenderTrackTable(F, D, S, M);
    RenderProgress(F, D, S, M + 0.018);
    RenderLog(F, D, S, M + 0.018);
    // Last, so that its rows lie on top of everything.
    if (CddbDropdownOpen && Candidates > 0)
        RenderCddbList(F, D, P);
}

void AudioCDRipperView::RenderTrackTable(const PageFrame& F, const DriveSnapshot& D, double S, double M)
{
    const double L = F.L, B = F.B;
    DrawText("Tracks", L, S, 20, kRed);
    DrawRect(L, S - 0.02, M, B + 0.085, kTablePanel);
    Hits.push_back({L, S - 0.02, M, B + 0.085, Action::TrackScroll, 0});
    DrawRect(L, S - 0.02, M, S - 0.058, kPanel2);
    DrawText("Sel", L + 0.012, S - 0.044, 17, kYellow);
    DrawText("#", L + 0.07, S - 0.044, 17, kYellow);
    DrawText("Title", L + 0.12, S - 0.044, 17, kYellow);
    DrawText("Duration", M - 0.125, S - 0.044, 17, kYellow);

    const int Tracks = static_cast<int>(D.Tracks.size());
    if (Tracks == 0) {
        LastTrackMax = 0;
        TrackScrollRow = 0;
        DrawText("Press Scan Disc. Unknown CDs still rip with generated Track 01 names after scanning.", L + 0.018,
                 S - 0.098, 18, kDim);
        return;
    }
    const int Visible = std::max(FloorToInt((S - 0.07 - (B + 0.095)) / 0.034), 1);
    const int Overflow = Tracks - Visible;
    TrackScrollRow = ClampInt(TrackScrollRow, 0, std::max(Overflow, 0));
    const double TitleWidth = (Overflow > 0 ? M - 0.16 : M - 0.138) - (L + 0.12);
    for (int Row = 0; Row < Visible && TrackScrollRow + Row < Tracks; ++Row) {
        const int Index = TrackScrollRow + Row;
        const CDTrackInfo& Track = D.Tracks[static_cast<std::size_t>(Index)];
        const double Y = S - 0.07 - 0.034 * Row;
        if (Row % 2 == 0)
            DrawRect(L, Y + 0.012, M, Y - 0.018, kRowStripe);
        DrawRect(L + 0.014, Y + 0.01, L + 0.036, Y - 0.012, Track.Selected ? kBoxOn : kBoxOff);
        if (Track.Selected)
            DrawText("X", L + 0.019, Y - 0.001, 16, kBack);
        DrawText(std::to_string(Track.Number), L + 0.07, Y - 0.006, 17, kText);
        DrawText(ripper_view::CompactTextForWidth(Track.Title, TitleWidth, 17), L + 0.12, Y - 0.006, 17, kText);
        DrawText(ripper_view::FormatDuration(Track.DurationSeconds), M - 0.12, Y - 0.006, 17, kText);
        Hits.push_back({L, Y + 0.014, M, Y - 0.018, Action::ToggleTrack, Index});
    }

    LastTrackMax = std::max(Overflow, 0);
    if (Overflow <= 0)
        return;
    const double BarTop = S - 0.064, BarBottom = B + 0.095, BarX1 = M - 0.02, BarX2 = M - 0.006;
    const double Length = BarTop - BarBottom;
    const double Thumb = Clamp(static_cast<double>(Visible) / Tracks * Length, std::min(0.045, Length), Length);
    const double ThumbTop = BarTop - static_cast<double>(TrackScrollRow) / Overflow * std::max(Length - Thumb, 0.0);
    DrawRect(BarX1, BarTop, BarX2, BarBottom, kTrough);
    DrawRect(M - 0.018, ThumbTop, M - 0.008, ThumbTop - Thumb, kThumb);
    LastTrackSX1 = BarX1, LastTrackSYTop = BarTop, LastTrackSX2 = BarX2, LastTrackSYBottom = BarBottom;
    LastTrackThumbH = Thumb;
    const int Step = Visible > 3 ? Visible / 2 : 1;
    const double Middle = (BarTop + BarBottom) / 2.0;
    Hits.push_back({BarX1, ThumbTop, BarX2, ThumbTop - Thumb, Action::TrackScroll, 0});
    Hits.push_back({BarX1, BarTop, BarX2, Middle, Action::TrackScroll, -Step});
    Hits.push_back({BarX1, Middle, BarX2, BarBottom, Action::TrackScroll, Step});
}

void AudioCDRipperView::RenderProgress(const PageFrame& F, const DriveSnapshot& D, double S, double X0)
{
    const double R = F.R;
    DrawText("Progress", X0, S, 20, kRed);
    DrawRect(X0, S - 0.02, R, S - 0.235, kPanel);
    const double LabelX = X0 + 0.012, ValueX = X0 + 0.17;
    DrawText("Current track", LabelX, S - 0.045, 18, kYellow);
    DrawText(std::to_string(D.CurrentTrackNumber) + " / " + std::to_string(D.Tracks.size()), ValueX, S - 0.045, 18,
             kText);
    DrawText("Track progress", LabelX, S - 0.086, 18, kYellow);
    DrawProgress(ValueX, S - 0.07, R - 0.018, S - 0.095, D.TrackProgress);
    DrawText("Disc progress", LabelX, S - 0.127, 18, kYellow);
    DrawProgress(ValueX, S - 0.111, R - 0.018, S - 0.136, D.DiscProgress);
    DrawText("Speed", LabelX, S - 0.169, 18, kYellow);
    DrawText(D.SpeedX > 0.0 ? std::to_string(D.SpeedX).substr(0, 4) + " tracks/s" : std::string("--"), ValueX,
             S - 0.169, 18, kText);
    DrawText("ETA", LabelX, S - 0.205, 18, kYellow);
    DrawText(ripper_view::FormatEta(D.EtaSeconds), ValueX, S - 0.205, 18, kText);
    if (!D.CurrentOutputPath.empty())
        DrawText(ripper_view::CompactTextForWidth(D.CurrentOutputPath, R - X0 - 0.012, 16), X0, S - 0.265, 16, kDim);
}

void AudioCDRipperView::RenderLog(const PageFrame& F, const DriveSnapshot& D, double S, double X0)
{
    const double R = F.R, B = F.B, G = S - 0.305;
    DrawText("Log", X0, G, 20, kRed);
    DrawRect(X0, G - 0.02, R, B + 0.085, kTablePanel);
    Hits.push_back({X0, G - 0.02, R, B + 0.085, Action::LogVScroll, 0});

    const int Lines = static_cast<int>(D.Log.size());
    const int Visible = std::max(FloorToInt((G - 0.048 - (B + 0.133)) / 0.03), 1);
    LogScrollRow = LogFollowTail ? 0 : ClampInt(LogScrollRow, 0, std::max(Lines - Visible, 0));
    const int First = std::max(Lines - Visible - LogScrollRow, 0);

    const double TextWidth = R - 0.064 - (X0 + 0.01);
    const int Chars = ripper_view::MaxCharsForWidth(TextWidth, 16);
    int Longest = 0;
    for (const std::string& Line : D.Log)
        Longest = std::max(Longest, static_cast<int>(std::min<std::size_t>(Line.size(), 1u << 30)));
    LastLogHMax = std::max(Longest - (Chars >= 4 ? Chars - 3 : 1), 0);
    LogScrollCol = ClampInt(LogScrollCol, 0, LastLogHMax);
    for (int Row = 0; Row < Visible && First + Row < Lines; ++Row) {
        const std::string& Line = D.Log[static_cast<std::size_t>(First + Row)];
        const bool bFailed = LowerAscii(Line).find("failed") != std::string::npos;
        DrawText(ripper_view::TextWindowForWidth(Line, LogScrollCol, TextWidth, 16), X0 + 0.01, G - 0.048 - 0.03 * Row,
                 16, bFailed ? kRed : kText);
    }

    LastLogVMax = 0;
    if (Lines > Visible && LogVScrollBar) {
        const double BarX1 = R - 0.03, BarTop = G - 0.026, BarX2 = R - 0.006, BarBottom = B + 0.125;
        const double Length = BarTop - BarBottom;
        const double Thumb = Clamp(static_cast<double>(Visible) / Lines * Length, std::min(0.045, Length), Length);
        LastLogVSX1 = BarX1, LastLogVSYTop = BarTop, LastLogVSX2 = BarX2, LastLogVSYBottom = BarBottom;
        LastLogVThumbH = Thumb;
        LastLogVMax = std::max(Lines - Visible, 0);
        GLScrollBarV& Bar = *LogVScrollBar;
        Bar.bVisible = true;
        Bar.bActive = true;
        Bar.ThumbRatio = Clamp(Thumb / std::max(Length, 0.0001), 0.08, 1.0);
        Bar.PageStep = Clamp(static_cast<double>(Visible) / Lines, 0.04, 1.0);
        Bar.Value = Clamp(static_cast<double>(LogScrollRow) / LastLogVMax, 0.0, 1.0);
        Bar.Render(BarX1, BarTop, BarX2, BarBottom, 0.0, 0.0);
    }
    if (Longest > Chars && LogHScrollBar) {
        const double BarX1 = X0 + 0.01, BarTop = B + 0.119, BarX2 = R - 0.036, BarBottom = B + 0.091;
        const double Length = BarX2 - BarX1;
        const double Shown = static_cast<double>(Chars) / std::max(Longest, Chars);
        const double Thumb = Clamp(Shown * Length, std::min(0.06, Length), Length);
        LastLogHSX1 = BarX1, LastLogHSYTop = BarTop, LastLogHSX2 = BarX2, LastLogHSYBottom = BarBottom;
        LastLogHThumbW = Thumb;
        GLScrollBarH& Bar = *LogHScrollBar;
        Bar.bVisible = true;
        Bar.bActive = true;
        Bar.ThumbRatio = Clamp(Thumb / Length, 0.08, 1.0);
        Bar.PageStep = Clamp(Shown, 0.04, 1.0);
        Bar.Value = LastLogHMax > 0 ? Clamp(static_cast<double>(LogScrollCol) / LastLogHMax, 0.0, 1.0) : 0.0;
        Bar.Render(BarX1, BarTop, BarX2, BarBottom, 0.0, 0.0);
    }
}

void AudioCDRipperView::RenderCddbList(const PageFrame& F, const DriveSnapshot& D, double P)
{
    const double X1 = F.L + 0.11, X2 = F.R - 0.178, Top = P - 0.146;
    const int Candidates = static_cast<int>(D.CddbEntries.size());
    const int Rows = std::min(Candidates, kMaxListedCandidates);
    const int Selected = ClampInt(D.SelectedCddbEntry, 0, Candidates - 1);
    const double Bottom = Top - 0.046 * Rows;
    DrawRect(X1 - 0.006, Top + 0.006, X2 + 0.006, Bottom - 0.006, kBlack);
    DrawRect(X1, Top, X2, Bottom, kTablePanel);
    DrawLine(X1, Top, X2, Top, kYellow, 1.6);
    DrawLine(X1, Bottom, X2, Bottom, kBorder, 1.0);
    DrawLine(X1, Top, X1, Bottom, kBorder, 1.0);
    DrawLine(X2, Top, X2, Bottom, kBorder, 1.0);
    for (int Index = 0; Index < Rows; ++Index) {
        const CDRipCddbEntry& Entry = D.CddbEntries[static_cast<std::size_t>(Index)];
        const double Y = Top - 0.046 * Index;
        const bool bSelected = Index == Selected;
        DrawRect(X1, Y, X2, Y - 0.046, bSelected ? kCandidateSelected : kCandidate);
        DrawLine(X1, Y - 0.046, X2, Y - 0.046, kCandidateSeparator, 1.0);
        DrawText(std::to_string(Index + 1) + ". " + CompactText(CandidateText(Entry), 56), F.L + 0.118, Y - 0.018, 17,
                 bSelected ? kYellow : kText);
        std::string Detail = Entry.Category + " " + Entry.DiscId;
        if (!Entry.Year.empty())
            Detail += "  " + Entry.Year;
        if (!Entry.Genre.empty())
            Detail += "  " + Entry.Genre;
        DrawText(CompactText(Detail, 64), F.L + 0.14, Y - 0.037, 14, kDim);
        Hits.push_back({X1, Y, X2, Y - 0.034, Action::SelectCddbEntry, Index});
    }
}

// ----
// [Render: settings page]
// ----

void AudioCDRipperView::RenderSettingsPage(const PageFrame& F)
{
    const CDRipSettings& S = Window->Settings;
    const double L = F.L, R = F.R, Y0 = F.Y0;
    const double Y1 = Y0 - 0.169, Y2 = Y1 - 0.06, Y3 = Y2 - 0.06;
    const auto OnOff = [](bool bOn) { return std::string(bOn ? "On" : "Off"); };
    const auto Button = [&](const std::string& Label, double From, double To, double Y, Action What) {
        DrawButton(Label, L + From, Y, L + To, Y - 0.044, What, 0);
    };

    DrawInput("Output folder", S.OutputDirectory.string(), static_cast<int>(TextField::OutputDirectory), L,
              Y0 - 0.055, R);
    DrawInput("Naming", S.NamingTemplate, static_cast<int>(TextField::NamingTemplate), L, Y0 - 0.109, R);

    Button(std::string("Format: ") + CodecLabel(S.Codec), 0.0, 0.19, Y1, Action::Codec);
    Button("Overwrite: " + ripper_view::OverwriteLabel(S.OverwriteMode), 0.205, 0.43, Y1, Action::Overwrite);
    Button("OGG -", 0.445, 0.52, Y1, Action::OggMinus);
    DrawText(std::string("q") + std::to_string(S.OggQuality), L + 0.532, Y1 - 0.028, 18, kYellow);
    Button("OGG +", 0.575, 0.65, Y1, Action::OggPlus);
    Button(std::string("MP3 ") + std::to_string(S.Mp3BitrateKbps) + "k", 0.665, 0.79, Y1, Action::Mp3Bitrate);
    Button("FLAC -", 0.805, 0.89, Y1, Action::FlacMinus);
    DrawText(std::to_string(S.FlacCompressionLevel), L + 0.902, Y1 - 0.028, 18, kYellow);
    Button("FLAC +", 0.94, 1.025, Y1, Action::FlacPlus);

    Button("Metadata lookup: " + OnOff(S.MetadataLookupEnabled), 0.0, 0.21, Y2, Action::Metadata);
    Button("Eject after rip: " + OnOff(S.EjectAfterRip), 0.225, 0.43, Y2, Action::EjectAfterRip);
    Button("Verify: " + OnOff(S.VerifyAfterRip), 0.445, 0.575, Y2, Action::Verify);

    DrawInput("CDDB email", S.CddbEmail, static_cast<int>(TextField::CddbEmail), L, Y3, L + 0.62);
    DrawText("CDDB/GNUDB lookup uses this as the hello identity; unknown discs still rip with editable defaults.", L,
             Y3 - 0.075, 17, kDim);
    DrawText("Verification remains a placeholder for a later pass.", L, Y3 - 0.108, 17, kDim);
}

// ----
// [Mouse]
// ----

void AudioCDRipperView::MouseProcessing()
{
    const Mouse* M = p ? p->pMouse : nullptr;
    if (!Window || !M)
        return;
    Tarvik* App = p->pTarvik;
    const auto MarkProcessed = [App] {
        if (App)
            App->MarkChildWindowProcessed();
    };
    const double MX = M->X3D, MY = M->Y3D;

    // 2. The log's vertical bar, while this frame shows it.
    if (LogVScrollBar && LogVScrollBar->bVisible) {
        GLScrollBarV& Bar = *LogVScrollBar;
        Bar.MouseProcessing();
        bool bChanged = false;
        if (LastLogVMax > 0) {
            const int Row = ClampInt(RoundToInt(LastLogVMax * Bar.Value), 0, LastLogVMax);
            bChanged = Row != LogScrollRow;
            LogScrollRow = Row;
            LogFollowTail = LogScrollRow == 0;
        }
        if (Bar.bDragging || Bar.bLeftDown || bChanged)
            return;
    }
    // 3. The horizontal bar; its signal moves LogScrollCol.
    if (LogHScrollBar && LogHScrollBar->bVisible) {
        const int Before = LogScrollCol;
        LogHScrollBar->MouseProcessing();
        if (LogHScrollBar->bDragging || LogHScrollBar->bLeftDown || LogScrollCol != Before)
            return;
    }

    // 4. A thumb drag follows the pointer until the button is let go.
    if (ActiveDrag != DragTarget::None) {
        if (!M->pButton[0]) {
            ActiveDrag = DragTarget::None;
            return;
        }
        const auto Fraction = [](double Along, double Length, double Thumb) {
            const double Free = std::max(std::max(Length, 0.0001) - Thumb, 0.0001);
            return Clamp((Along - Thumb / 2.0) / Free, 0.0, 1.0);
        };
        switch (ActiveDrag) {
        case DragTarget::TrackV:
            TrackScrollRow = RoundToInt(Fraction(LastTrackSYTop - MY, LastTrackSYTop - LastTrackSYBottom, LastTrackThumbH) *
                                        LastTrackMax);
            break;
        case DragTarget::LogV:
            LogScrollRow = RoundToInt(
                Fraction(MY - LastLogVSYBottom, LastLogVSYTop - LastLogVSYBottom, LastLogVThumbH) * LastLogVMax);
            LogFollowTail = LogScrollRow == 0;
            SyncLogBarValue();
            break;
        case DragTarget::LogH:
            LogScrollCol =
                RoundToInt(Fraction(MX - LastLogHSX1, LastLogHSX2 - LastLogHSX1, LastLogHThumbW) * LastLogHMax);
            break;
        case DragTarget::None:
            break;
        }
        MarkProcessed();
        return;
    }

    const auto Pressed = [M](int Button) { return M->pButton[Button] && !M->pPrevButton[Button]; };
    const auto TopmostAt = [&](auto&& Accepts) -> const Hit* {
        for (auto It = Hits.rbegin(); It != Hits.rend(); ++It)
            if (Accepts(*It) && PointIn(MX, MY, It->X1, It->YTop, It->X2, It->YBottom))
                return &*It;
        return nullptr;
    };

    // 5. A wheel step scrolls the track list or the log under the pointer.
    const bool bWheelUp = Pressed(Mouse::kWheelUp), bWheelDown = Pressed(Mouse::kWheelDown);
    if (bWheelUp || bWheelDown) {
        const Hit* Region =
            TopmostAt([](const Hit& H) { return H.What == Action::TrackScroll || H.What == Action::LogVScroll; });
        if (!Region)
            return;
        if (Region->What == Action::TrackScroll) {
            TrackScrollRow = ClampInt(TrackScrollRow + (bWheelDown ? 3 : -3), 0, std::max(LastTrackMax, 0));
        } else {
            LogScrollRow = ClampInt(LogScrollRow + (bWheelUp ? 3 : -3), 0, std::max(LastLogVMax, 0));
            LogFollowTail = LogScrollRow <= 0;
            SyncLogBarValue();
        }
        MarkProcessed();
        return;
    }

    // 6. A click acts on the topmost region under the pointer.
    if (!Pressed(0))
        return;
    const Hit* Region = TopmostAt([](const Hit&) { return true; });
    if (!Region)
        return;
    bHasFocus = true;
    MarkProcessed();
    if (Region->What != Action::CddbEntry && Region->What != Action::SelectCddbEntry)
        CddbDropdownOpen = false;
    ApplyHit(*Region);
}

void AudioCDRipperView::SyncLogBarValue()
{
    if (LogVScrollBar && LastLogVMax > 0)
        LogVScrollBar->Value = Clamp(static_cast<double>(LogScrollRow) / LastLogVMax, 0.0, 1.0);
}

void AudioCDRipperView::ApplyHit(const Hit& Region)
{
    AudioCDRipperWindow& W = *Window;
    switch (Region.What) {
    case Action::Tab:
        W.SelectTab(Region.Value);
        break;
    case Action::SettingsTab:
        W.SelectTab(static_cast<int>(W.Drives.size()));
        break;
    case Action::Rescan:
        W.RescanDrives();
        break;
    case Action::Scan:
        W.ScanSelectedDrive();
        break;
    case Action::Rip:
        W.RipSelectedDrive();
        break;
    case Action::Cancel:
        W.CancelSelectedDrive();
        break;
    case Action::Eject:
        W.EjectSelectedDrive();
        break;
    case Action::ToggleTrack:
        W.ToggleTrack(W.SelectedTab, Region.Value);
        break;
    case Action::Field:
        W.SetActiveField(static_cast<TextField>(ClampInt(Region.Value, 0, static_cast<int>(TextField::Genre))));
        break;
    case Action::Codec:
        W.CycleCodec();
        break;
    case Action::Overwrite:
        W.CycleOverwriteMode();
        break;
    case Action::OggMinus:
        W.AdjustOggQuality(-1);
        break;
    case Action::OggPlus:
        W.AdjustOggQuality(1);
        break;
    case Action::Mp3Bitrate:
        W.CycleMp3Bitrate();
        break;
    case Action::FlacMinus:
        W.AdjustFlacCompression(-1);
        break;
    case Action::FlacPlus:
        W.AdjustFlacCompression(1);
        break;
    case Action::Metadata:
        W.ToggleMetadataLookup();
        break;
    case Action::EjectAfterRip:
        W.ToggleEjectAfterRip();
        break;
    case Action::Verify:
        W.ToggleVerifyAfterRip();
        break;
    case Action::CddbEntry:
        CddbDropdownOpen = !CddbDropdownOpen;
        break;
    case Action::SelectCddbEntry:
        W.SelectCddbEntry(Region.Value);
        CddbDropdownOpen = false;
        break;
    case Action::TrackScroll:
        if (Region.Value != 0 || LastTrackMax < 1)
            TrackScrollRow = std::max(TrackScrollRow + Region.Value, 0);
        else
            ActiveDrag = DragTarget::TrackV;
        break;
    case Action::LogVScroll: {
        double MX = 0.0, MY = 0.0;
        PointerPosition(MX, MY);
        if (Region.Value == 0 && LastLogVMax > 0 &&
            PointIn(MX, MY, LastLogVSX1, LastLogVSYTop, LastLogVSX2, LastLogVSYBottom)) {
            ActiveDrag = DragTarget::LogV;
        } else {
            LogScrollRow = std::max(LogScrollRow + Region.Value, 0);
            LogFollowTail = LogScrollRow == 0;
            SyncLogBarValue();
        }
        break;
    }
    case Action::LogHScroll:
        if (Region.Value != 0 || LastLogHMax < 1)
            LogScrollCol = std::max(LogScrollCol + Region.Value, 0);
        else
            ActiveDrag = DragTarget::LogH;
        break;
    }
}
