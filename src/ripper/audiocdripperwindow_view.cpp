// The ripper view, drawn in immediate mode from the window's state every frame.
//
// Sections, in order: [Constants and text helpers], [Life cycle and keys],
// [Drawing primitives], [Render: header and tab strip], [Render: drive page],
// [Render: settings page], [Mouse]
//
// Every region a frame draws goes into Hits; the mouse acts only on the regions of the last
// frame, searched from the last drawn, so whatever lies on top wins.
//
// Sizes are the layout's NDC numbers where the text they hold fits; where it does not, boxes,
// rows and columns take the text's cells, and texts longer than their room end in "...".
#include "ripper/audiocdripperwindow_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <utility>
#include <vector>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "ripper/audiocdripperwindow.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "ui/glwindow.h"
#include "widgets/glbutton.h"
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
// A tab takes globalHover under the pointer, else this colour when selected, else globalFill.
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
    // Low is tested first, so it wins for a value below it even when High is smaller than Low.
    return Value < Low ? Low : Value > High ? High : Value;
}

double Clamp(double Value, double Low, double High)
{
    // A value that is not a number fails both comparisons and comes back unchanged, so callers
    // that may meet one test it with std::isfinite first.
    return Value < Low ? Low : Value > High ? High : Value;
}

// The nearest integer of a value assumed small; a value that is not a number gives 0.
int RoundToInt(double Value)
{
    // The clamp comes before the conversion because a double outside int's range must not be cast;
    // 1e9 fits a 32-bit int.
    return std::isfinite(Value) ? static_cast<int>(std::lround(Clamp(Value, -1e9, 1e9))) : 0;
}

int FloorToInt(double Value)
{
    // Rounds towards minus infinity, so a slightly negative room gives -1 and not 0. Callers that
    // count rows or characters raise the result to their own minimum.
    return std::isfinite(Value) ? static_cast<int>(std::floor(Clamp(Value, -1e9, 1e9))) : 0;
}

std::string LowerAscii(std::string Text)
{
    // Changes the 26 ASCII capitals and no other byte, so UTF-8 sequences stay whole. The log uses
    // it to find "failed" in any case.
    for (char& C : Text)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return Text;
}

// "mm:ss" of a non-negative whole number of seconds.
std::string MinutesSeconds(long long Seconds)
{
    char Text[48];
    // Minutes are not folded into hours: 6000 seconds reads "100:00". The buffer has room for the
    // largest long long.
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
    // Falls back to artist and title when the entry has no display title.
    return Entry.DisplayTitle.empty() ? Entry.AlbumArtist + " / " + Entry.AlbumTitle : Entry.DisplayTitle;
}

TTF* TextRenderer()
{
    // Null while there is no renderer. The measuring helpers then estimate the cell from the pixel
    // size, so layout still gives usable numbers.
    return p && p->pRend ? p->pRend->pTTF : nullptr;
}

// The pixel size text of FontPx is drawn at.
int DrawnPx(int FontPx)
{
    // Sizes below 18 are raised first, so 14 to 17 measure the same as 18. DrawText repeats this
    // expression; both must stay alike, or texts would be cut to a width other than the one they
    // are drawn at.
    return GLTheme::ScaleTextPx(std::max(FontPx, kMinTextPx), 8, 96);
}

// Measures of the layout, in NDC. The renderer centres a line's cell on its y; the ink sits
// a little low in the cell and fills about four fifths of its height.
double InkHeight(int FontPx)
{
    return 0.82 * ripper_view::CellHeight(FontPx);
}

// The y that centres the ink of text drawn at FontPx between Top and Bottom.
double TextMid(double Top, double Bottom, int FontPx)
{
    // Y grows upwards, so the added 0.08 of a cell lifts the line to make up for ink that sits
    // low.
    return 0.5 * (Top + Bottom) + 0.08 * ripper_view::CellHeight(FontPx);
}

// A row of text: the fixed height where its ink fits, else the ink and a pixel either side.
double RowHeight(double Fixed, int FontPx = kMinTextPx)
{
    // With a cell of 26 pixels in a window 800 high, a pixel is 0.0025 and the cell 0.065; the ink
    // takes 0.0533 and the row 0.0583, so a fixed 0.034 gives way.
    return std::max(Fixed, InkHeight(FontPx) + 2.0 * ripper_view::PixelY());
}

// A button or input box around 18 px text.
double BoxHeight(double Fixed)
{
    // Leaves three pixels above and below the ink, where a plain row leaves one.
    return std::max(Fixed, InkHeight(kMinTextPx) + 6.0 * ripper_view::PixelY());
}

// A button's label inset.
double ButtonPad()
{
    return std::max(0.006, 0.4 * ripper_view::CellWidth(kMinTextPx));
}

// A button as wide as the fixed number, or as its label needs.
double ButtonWidth(const std::string& Label, double Fixed)
{
    // The padding counted here is the one DrawButton takes off again, so a label measured this way
    // is not cut.
    return std::max(Fixed, ripper_view::TextWidth(Label, kMinTextPx) + 2.0 * ButtonPad());
}

// Where an input's box starts right of its label: 0.19, or the label and a cell.
double InputLabelWidth(const std::string& Label)
{
    return std::max(0.19, ripper_view::TextWidth(Label, kMinTextPx) + ripper_view::CellWidth(kMinTextPx));
}

// The widest of the texts drawn at FontPx.
double WidestText(std::initializer_list<const char*> Texts, int FontPx)
{
    double Widest = 0.0;
    for (const char* Text : Texts)
        Widest = std::max(Widest, ripper_view::TextWidth(Text, FontPx));
    return Widest;
}

// The end of a text that fits the width, led by "..." when cut: what is being typed.
std::string TailForWidth(const std::string& Text, double WidthNdc)
{
    // Chars is compared with bytes, so text with multi-byte characters may be cut earlier than
    // needed but does not outgrow the box. With room for 10, a text of 20 bytes starts at byte 13
    // and shows "..." and its last 7.
    const std::size_t Chars = static_cast<std::size_t>(ripper_view::MaxCharsForWidth(WidthNdc, kMinTextPx));
    if (Text.size() <= Chars || Chars <= 3)
        return ripper_view::CompactTextForWidth(Text, WidthNdc, kMinTextPx);
    return ripper_view::TextWindowForWidth(Text, static_cast<int>(Text.size() - (Chars - 3)), WidthNdc, kMinTextPx);
}

// The header's "+ Rescan" and "Settings" buttons: left edges for the right edge R.
double SettingsLeft(double R)
{
    // Measured from the right edge inwards. With the fixed widths and R at 0.98, Settings starts
    // at 0.835 and Rescan at 0.835 - 0.012 - 0.135 = 0.688.
    return R - ButtonWidth("Settings", 0.145);
}

double RescanLeft(double R)
{
    return SettingsLeft(R) - 0.012 - ButtonWidth("+ Rescan", 0.135);
}

// The header's title line and the tab row's height.
double HeaderHeight()
{
    return std::max(0.048, InkHeight(24) + 4.0 * ripper_view::PixelY());
}

double TabHeight()
{
    // The header's two buttons use this height as well, because they stand in the first tab row.
    return BoxHeight(0.07);
}

// The disc buttons, right to left from the panel's right edge, with the gap left of each.
struct DiscButton
{
    const char* Label;
    // Width is a minimum that ButtonWidth raises for a longer label. GapLeft is the space before
    // the next button further left.
    double Width, GapLeft;
    AudioCDRipperView::Action What;
};
// The order is right to left. RenderDrivePage walks this table with arrays and loops of four, so a
// change in the number of buttons must be made there too.
constexpr DiscButton kDiscButtons[] = {
    {"Eject", 0.074, 0.01, AudioCDRipperView::Action::Eject},
    {"Cancel", 0.082, 0.012, AudioCDRipperView::Action::Cancel},
    {"Rip Selected", 0.14, 0.012, AudioCDRipperView::Action::Rip},
    {"Scan Disc", 0.12, 0.0, AudioCDRipperView::Action::Scan},
};

// The space the four buttons and their gaps take; with the fixed widths that is 0.416 + 0.034 =
// 0.45.
double DiscButtonsWidth()
{
    double Width = 0.0;
    for (const DiscButton& Button : kDiscButtons)
        Width += ButtonWidth(Button.Label, Button.Width) + Button.GapLeft;
    return Width;
}

// The track table's columns between L and the pane's right edge M.
struct TrackColumns
{
    // BoxX1 and BoxX2 bound the selection box. TitleRoom is the width left for a title, and it can
    // be negative in a pane narrower than MinimumPaneWidth.
    double SelX, BoxX1, BoxX2, NumX, TitleX, DurationX, TitleRoom;
};

TrackColumns TrackColumnsFor(double L, double M)
{
    const double Cw = ripper_view::CellWidth(kMinTextPx);
    TrackColumns C;
    C.SelX = L + 0.012;
    C.BoxX1 = L + 0.014;
    C.BoxX2 = C.BoxX1 + std::max(0.022, Cw + 4.0 * ripper_view::PixelX());
    // Clears both the three letters of the "Sel" heading and the box, whichever reaches further,
    // plus one cell.
    C.NumX = std::max(L + 0.07, std::max(C.SelX + 3.0 * Cw, C.BoxX2) + Cw);
    // Two digits: a disc holds at most 99 tracks.
    C.TitleX = std::max(L + 0.12, C.NumX + 3.0 * Cw);
    // "Duration" clear of the scroll bar at M - 0.02.
    C.DurationX = std::min(M - 0.125, M - 0.024 - 8.0 * Cw);
    // One cell stays empty between the longest title and the duration.
    C.TitleRoom = C.DurationX - Cw - C.TitleX;
    return C;
}

// The progress panel's value column right of X0.
double ProgressValueX(double X0)
{
    // RenderProgress places its values here and MinimumPaneWidth counts on the same number.
    return X0 + std::max(0.17, 0.012 + ripper_view::TextWidth("Track progress", kMinTextPx) +
                                   ripper_view::CellWidth(kMinTextPx));
}

// The narrowest pane that shows the track columns with 16 characters of title, and the
// progress labels with 8 cells of bar.
double MinimumPaneWidth()
{
    const double Cw = ripper_view::CellWidth(kMinTextPx);
    // The 10.0 is just a right edge far enough away. TitleX, the one column used below, does not
    // depend on it.
    const TrackColumns C = TrackColumnsFor(0.0, 10.0);
    // The 17 cells are 16 of title and the empty one after it; 0.024 and 8 cells are what
    // DurationX keeps free at the right edge.
    const double Tracks = C.TitleX + 17.0 * Cw + 0.024 + 8.0 * Cw;
    const double Progress = ProgressValueX(0.0) + 8.0 * Cw + 0.018;
    return std::max(Tracks, Progress);
}

// The drive state a frame draws from, copied under the drive's lock so that a worker may go
// on while the frame is drawn.
AudioCDRipperView::DriveSnapshot TakeSnapshot(CDRipDriveState& State)
{
    // Returned by value, so drawing uses no reference into the state and the lock is released
    // before the first rectangle is drawn. A field that the drive page is to show must be copied
    // here.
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

double PixelX()
{
    // The view is 2 units wide, so one pixel of a 1280 pixel window is 0.0015625. The lower limit
    // of 1 keeps a window of no width from dividing by zero.
    return 2.0 / (p && p->pCoreSDL ? std::max(p->pCoreSDL->Width, 1) : 1280);
}

double PixelY()
{
    return 2.0 / (p && p->pCoreSDL ? std::max(p->pCoreSDL->Height, 1) : 800);
}

double CellWidth(int FontPx)
{
    const int Px = DrawnPx(FontPx);
    TTF* Font = TextRenderer();
    // Without a font the width is estimated at 0.72 of the pixel size, and at least 6 pixels.
    return (Font ? Font->GetCellWidth(Px) : std::max(Px * 0.72, 6.0)) * PixelX();
}

double CellHeight(int FontPx)
{
    const int Px = DrawnPx(FontPx);
    TTF* Font = TextRenderer();
    return (Font ? Font->GetCellHeight(Px) : Px * 1.45) * PixelY();
}

double TextWidth(const std::string& Text, int FontPx)
{
    // Measures the display width and not the byte count, so a multi-byte character is not charged
    // for each of its bytes.
    return GLUtf8::DisplayWidth(Text) * CellWidth(FontPx);
}

// Gives at least 1, for zero and negative widths too. A caller that wants nothing drawn in such a
// room has to test the width itself.
int MaxCharsForWidth(double WidthNdc, int FontPx)
{
    // A width of exactly n cells holds n characters.
    return std::max(FloorToInt(WidthNdc / CellWidth(FontPx) + 1e-9), 1);
}

std::string CompactTextForWidth(const std::string& Text, double WidthNdc, int FontPx)
{
    return CompactText(Text, static_cast<std::size_t>(MaxCharsForWidth(WidthNdc, FontPx)));
}

// StartChar is a byte offset. When Chars is above 3, three places go to the leading dots: from
// offset 6 with room for 7, "abcdefghij" shows as "...ghij". An offset past the end leaves an
// empty tail.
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
    // "/dev/sr0" gives "sr0"; a path without a slash comes back whole.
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
    // Reached when Phase holds a value outside the cases above.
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
    // Written as a negation so that a value that is not a number also gives dashes, like zero,
    // negative times and parts of a second. The part below a second is dropped: 59.9 shows
    // "00:59".
    if (!(Seconds >= 1.0))
        return "--:--";
    return MinutesSeconds(static_cast<long long>(std::min(Seconds, 1e12)));
}

std::string FormatEta(double Seconds)
{
    // Unlike FormatDuration, zero is a real answer here and shows "00:00". The time is rounded, so
    // 89.6 gives "01:30"; negative and infinite values mean no estimate.
    if (Seconds < 0.0 || !std::isfinite(Seconds))
        return "--:--";
    return MinutesSeconds(std::max(std::llround(std::min(Seconds, 1e12)), 0LL));
}

bool PointIn(double X, double Y, double X1, double YTop, double X2, double YBottom)
{
    // All four edges count as inside, and YTop is the larger y. A point on the edge shared by two
    // regions matches both, and the search order in MouseProcessing decides.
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
    // A colour object that does not exist is passed over, so this has an effect only after the
    // bar's Init.
    const auto Set = [](GLColor* Target, float R, float G, float B) {
        if (Target)
            *Target = GLColor(R, G, B, 1.0f);
    };
    Set(Bar.pTrackColor, 0.03f, 0.045f, 0.055f);
    Set(Bar.pThumbColor, 0.22f, 0.68f, 0.88f);
    Set(Bar.pThumbColorHover, 0.36f, 0.82f, 1.0f);
}

// Makes the bar afresh, so a repeated Init of the view does not leave the old one behind. Init
// must run before ColourScrollBar, and the bar starts hidden until RenderLog shows it.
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

// Owner is a plain pointer that the view does not own. It may be null: drawing, keys and mouse
// handling test for that.
AudioCDRipperView::AudioCDRipperView(unsigned long ChildWindowID, AudioCDRipperWindow* Owner)
    : GLChildWindow(ChildWindowID), Window(Owner)
{
}

// Defined here, where the scroll bar classes held by unique_ptr are complete types.
AudioCDRipperView::~AudioCDRipperView() = default;

bool AudioCDRipperView::Init()
{
    if (!GLChildWindow::Init())
        return false;
    ResetScrollBar(LogHScrollBar, 43002, pParentGLWindow);
    ResetScrollBar(LogVScrollBar, 43003, pParentGLWindow);
    // The horizontal bar reports its moves through this signal: with LastLogHMax at 80, a value of
    // 0.25 gives column 20. The vertical bar has no such connection here; MouseProcessing reads
    // its Value instead.
    LogHScrollBar->SignalValueChanged.connect([this](double Value) {
        if (LastLogHMax > 0)
            LogScrollCol = ClampInt(RoundToInt(LastLogHMax * Value), 0, LastLogHMax);
    });
    return true;
}

void AudioCDRipperView::Destroy()
{
    // The bars go before the base class is destroyed. Resetting the pointers lets Destroy be
    // called twice, and Render and MouseProcessing test them before use.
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
    // Keys belong to the window; without one the key counts as not handled.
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
    // Without a mouse the pointer lies far outside the view's range, so no region shows as
    // hovered.
    X = M ? M->X3D : 999.0;
    Y = M ? M->Y3D : 999.0;
}

void AudioCDRipperView::DrawText(const std::string& Text, double X, double Y, int SizePx, const GLColor& Color) const
{
    TTF* Font = TextRenderer();
    // Needs both a text and a font, so callers can pass empty strings freely.
    if (Text.empty() || !Font)
        return;
    const int Px = GLTheme::ScaleTextPx(std::max(SizePx, kMinTextPx), 8, 96);
    // X is the text's left edge and Y the middle of its line, which is why callers get Y from
    // TextMid.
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
    // A fraction that is infinite or not a number draws an empty bar. Otherwise 0.25 of a bar from
    // 0.2 to 0.6 fills up to 0.3.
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
    // The hover test uses the same rectangle as the region stored below, so a button lights up
    // just where its own region lies.
    DrawRect(X1, YTop, X2, YBottom, PointIn(MX, MY, X1, YTop, X2, YBottom) ? kButtonHover : kButton);
    DrawLine(X1, YTop, X2, YTop, kBorder, 1.2);
    DrawLine(X1, YBottom, X2, YBottom, kBorder, 1.0);
    const double Pad = ButtonPad();
    DrawText(ripper_view::CompactTextForWidth(Label, X2 - X1 - 2.0 * Pad, kMinTextPx), X1 + Pad,
             TextMid(YTop, YBottom, kMinTextPx), 18, kText);
    // Hits keeps the drawing order, which is what makes a later region win over an earlier one.
    Hits.push_back({X1, YTop, X2, YBottom, What, Value});
}

void AudioCDRipperView::DrawInput(const std::string& Label, const std::string& ValueText, int Field, double X1,
                                  double YTop, double X2, double LabelWidth)
{
    // A LabelWidth of zero or less means that the label is measured. The settings page passes a
    // common width instead, to line up its boxes.
    const double BoxX1 = X1 + (LabelWidth > 0.0 ? LabelWidth : InputLabelWidth(Label));
    const double BoxBottom = YTop - BoxHeight(0.043);
    const double Y = TextMid(YTop, BoxBottom, kMinTextPx);
    DrawText(ripper_view::CompactTextForWidth(Label, BoxX1 - X1 - 0.25 * ripper_view::CellWidth(kMinTextPx),
                                              kMinTextPx),
             X1, Y, 18, kYellow);
    // Field is a TextField as a number; the window alone knows which field is being typed into.
    const bool bActiveField = Window && static_cast<int>(Window->ActiveField) == Field;
    DrawRect(BoxX1, YTop, X2, BoxBottom, bActiveField ? kInputActive : kInputIdle);
    if (bActiveField)
        DrawLine(BoxX1, YTop, X2, YTop, kYellow, 1.8);
    else
        DrawLine(BoxX1, YTop, X2, YTop, kBorder, 1.0);
    const double TextX = BoxX1 + 0.008, Room = X2 - 0.008 - TextX;
    if (ValueText.empty())
        DrawText(ripper_view::CompactTextForWidth("(empty)", Room, kMinTextPx), TextX, Y, 18, kDim);
    else
        DrawText(bActiveField ? TailForWidth(ValueText, Room)
                              : ripper_view::CompactTextForWidth(ValueText, Room, kMinTextPx),
                 TextX, Y, 18, kText);
    // The region covers the box without its label, and carries the field number that ApplyHit
    // turns back into a TextField.
    Hits.push_back({BoxX1, YTop, X2, BoxBottom, Action::Field, Field});
}

// ----
// [Render: header and tab strip]
// ----

void AudioCDRipperView::Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    LX1 = RX1, LY1 = RY1, LX2 = RX2, LY2 = RY2;
    // Cleared before the test for a window, so a frame that draws nothing leaves no old regions to
    // click.
    Hits.clear();
    if (!Window)
        return;
    // The window draws its title bar a border's width below its top, so that with the content
    // not inset the bar's lowest strip lies in this rectangle; the page starts below the bar.
    double TitleOverlap = 0.0;
    if (const GLWindow* Parent = pParentGLWindow; Parent && Parent->bHasTitleBar && RY1 <= Parent->Y1) {
        const double Border = Parent->GetScaledBorderWidthNDCY();
        // With the parent's top at 0.9, a border of 0.01 and a bar of 0.06, the bar ends at 0.83.
        // Content starting at 0.9 overlaps by 0.07, held to the border's 0.01; content starting at
        // 0.83 does not overlap.
        TitleOverlap = Clamp(RY1 - (Parent->Y1 - Border - Parent->GetScaledTitleBarHeight()), 0.0, Border);
    }
    const double X1 = RX1 + DeltaX, T = RY1 + DeltaY - TitleOverlap, X2 = RX2 + DeltaX, B = RY2 + DeltaY;
    const double L = X1 + 0.018, R = X2 - 0.018, TabsTop = T - HeaderHeight();

    DrawRect(X1, T, X2, B, kBack);
    RenderHeader(L, R, T, TabsTop);
    // RenderTabs returns the bottom of its last row, so the page starts lower when the tabs need a
    // second row.
    const PageFrame Frame{L, R, B, RenderTabs(L, R, TabsTop)};

    // The log bars show only where this frame draws them.
    if (LogVScrollBar)
        LogVScrollBar->bVisible = false;
    if (LogHScrollBar)
        LogHScrollBar->bVisible = false;

    // The settings page has the index just past the last drive, and must be handled before
    // SelectedDriveState, which gives null for it.
    if (Window->SelectedTab == static_cast<int>(Window->Drives.size())) {
        RenderSettingsPage(Frame);
        return;
    }
    // The page is drawn from a copy taken under the drive's lock. With an index that fits no
    // drive, header and tabs stay alone.
    if (CDRipDriveState* State = Window->SelectedDriveState())
        RenderDrivePage(Frame, TakeSnapshot(*State));
}

void AudioCDRipperView::MinimumSizePx(double& WidthPx, double& HeightPx) const
{
    // Follows the same helpers that the drawing uses, so the minimum grows with the font. The
    // result is in pixels, converted at the end with the window's current size.
    const double Cw = ripper_view::CellWidth(kMinTextPx);
    const double Buttons = DiscButtonsWidth() + 0.012 + ripper_view::TextWidth("CDDB match", 17) + Cw;
    // The difference of the two tens is the width of the header's buttons with their gap, whatever
    // the position. 0.28 adds room for the narrowest tab.
    const double Header = ripper_view::TextWidth("Audio CD Ripper", 24) + Cw + (10.0 - RescanLeft(10.0)) + 0.28;
    // Two panes with their 0.018 gap, the disc buttons beside their label, or the header,
    // whichever is widest; 0.036 is Render's margin on both sides.
    const double Width = std::max({2.0 * MinimumPaneWidth() + 0.018, Buttons, Header}) + 0.036;
    // The page at that width from y = 0 below one row of tabs, down to two log lines.
    const DriveLayout Y = LayoutDrivePage(PageFrame{0.0, Width - 0.036, -10.0, 0.0});
    // The same sum as in LayoutDrivePage: two log lines, 0.008 above them and 0.048 for the
    // horizontal bar. The two must change together.
    const double LogLines = 0.008 + 2.0 * RowHeight(0.03) + 0.048;
    // The page starts at 0 and runs downwards, so the log's lower end is negative and subtracting
    // it adds the page's height.
    const double Height = HeaderHeight() + TabHeight() - (Y.LogTop - LogLines) + 0.085;
    WidthPx = Width / ripper_view::PixelX();
    HeightPx = Height / ripper_view::PixelY();
}

void AudioCDRipperView::RenderHeader(double L, double R, double T, double TabsTop)
{
    DrawText("Audio CD Ripper", L, TextMid(T, TabsTop, 24), 24, kRed);
    const double ToolsX = L + std::max(0.26, ripper_view::TextWidth("Audio CD Ripper", 24) +
                                                 ripper_view::CellWidth(kMinTextPx));
    // The tool summary gives way first: it is cut to the room left of R, and dropped when the
    // title uses it all.
    if (ToolsX < R)
        DrawText(ripper_view::CompactTextForWidth(Window->ToolSummary(), R - ToolsX, 17), ToolsX,
                 TextMid(T, TabsTop, 17), 17, kDim);
    // The buttons hang below the title line, in the first tab row. RenderTabs ends that row before
    // RescanLeft to keep clear of them.
    const double Bottom = TabsTop - TabHeight(), SettingsX1 = SettingsLeft(R);
    DrawButton("Settings", SettingsX1, TabsTop, R, Bottom, Action::SettingsTab, 0);
    DrawButton("+ Rescan", RescanLeft(R), TabsTop, SettingsX1 - 0.012, Bottom, Action::Rescan, 0);
}

double AudioCDRipperView::RenderTabs(double L, double R, double Top)
{
    double MX = 0.0, MY = 0.0;
    PointerPosition(MX, MY);
    const double FirstRowLimit = RescanLeft(R) - 0.008, TabH = TabHeight();
    // A label of up to 32 characters shows whole where the strip has room for it.
    const double MaxWidth = std::max(0.46, std::min(32.0 * ripper_view::CellWidth(kMinTextPx), 0.5 * (R - L)));
    // The strip has at most two rows, and once this is set tabs may run up to R.
    bool bSecondRow = false;
    double X = L, RowTop = Top;
    for (std::size_t Index = 0; Index < Window->Drives.size(); ++Index) {
        std::string Base, Name;
        {
            CDRipDriveState& State = *Window->Drives[Index];
            // A worker may change the drive's data, so the two names are copied under the lock and
            // measured and drawn after it.
            std::lock_guard<std::mutex> Lock(State.Mutex);
            Base = ripper_view::DeviceBasename(State.Drive.DevicePath);
            Name = TabDisplayName(State.Drive.DisplayName);
        }
        const std::string Label = Base + "  " + Name;
        const bool bSelected = static_cast<int>(Index) == Window->SelectedTab;
        const double Extra = bSelected ? 0.03 : 0.0;
        // A first estimate from the byte counts: 23 bytes give 0.2116 + 0.105 = 0.3166, and 0.03
        // more when selected. The next line raises it to the measured label and holds it between
        // 0.28 and MaxWidth.
        double Width = static_cast<double>(Base.size() + Name.size()) * 0.0092 + 0.105 + Extra;
        Width = Clamp(std::max(Width, ripper_view::TextWidth(Label, kMinTextPx) + 0.02 + Extra), 0.28, MaxWidth);
        // The first tab that would reach the Rescan button opens the second row, and those after
        // it follow there even if they would have fitted above.
        if (!bSecondRow && X + Width > FirstRowLimit) {
            bSecondRow = true;
            X = L;
            RowTop -= TabH + 0.01;
        }
        if (bSecondRow && X + Width > R) {
            // The last tab that fits is squeezed into what is left, down to 0.22: with 0.3 left, a
            // tab of 0.46 becomes 0.3. With 0.1 left, 0.22 would still pass R, so the loop ends
            // there. The 0.001 allows for rounding.
            Width = std::min(Width, std::max(R - X, 0.22));
            if (X + Width > R + 0.001)
                break;
        }
        const double X2 = X + Width, Bottom = RowTop - TabH;
        const GLColor& Fill = PointIn(MX, MY, X, RowTop, X2, Bottom) ? globalHover
                              : bSelected                              ? globalFillActive
                                                                       : globalFill;
        DrawRect(X, RowTop, X2, Bottom, Fill);
        DrawLine(X, RowTop, X2, RowTop, globalBorder, bSelected ? 2.0 : 1.4);
        DrawLine(X, Bottom, X2, Bottom, globalBorder, 1.0);
        DrawLine(X, RowTop, X, Bottom, globalBorder, 1.0);
        DrawLine(X2, RowTop, X2, Bottom, globalBorder, 1.0);
        DrawText(ripper_view::CompactTextForWidth(Label, Width - 0.02, kMinTextPx), X + 0.01,
                 TextMid(RowTop, Bottom, kMinTextPx), 18, globalText);
        if (bSelected)
            DrawLine(X + 0.008, Bottom + 0.005, X2 - 0.008, Bottom + 0.005, globalText, 2.0);
        Hits.push_back({X, RowTop, X2, Bottom, Action::Tab, static_cast<int>(Index)});
        X = X2 + 0.01;
    }
    // Also right with no tabs at all: the row stays reserved, since the header's buttons stand in
    // it.
    return RowTop - TabH;
}

// ----
// [Render: drive page]
// ----
// Disc panel, tracks, progress, log, CDDB list.

AudioCDRipperView::DriveLayout AudioCDRipperView::LayoutDrivePage(const PageFrame& F) const
{
    // Works out positions and draws nothing, so that MinimumSizePx can ask for the same layout
    // without a frame. Y falls from step to step, because the top of the view has the larger
    // numbers.
    const double L = F.L, R = F.R, Cw = ripper_view::CellWidth(kMinTextPx);
    DriveLayout Y;
    // The values start right of the widest label, so that all four rows share one column.
    Y.ValueX = L + std::max(0.11, 0.012 + std::max(ripper_view::TextWidth("Disc", 19),
                                                   WidestText({"Device", "Status", "CDDB match"}, 17)) +
                                      Cw);
    Y.ButtonsX1 = R - DiscButtonsWidth();
    // Beside the rows while the values keep 24 characters.
    Y.bButtonsBeside = Y.ValueX + 24.0 * Cw + 0.012 <= Y.ButtonsX1;

    // Disc panel: Disc, Device, Status, [buttons], CDDB match.
    Y.PanelTop = F.Y0 - 0.008;
    const double Heights[4] = {RowHeight(0.034, 19), RowHeight(0.034), RowHeight(0.034), BoxHeight(0.04)};
    const double ButtonH = BoxHeight(0.044);
    double At = Y.PanelTop - 0.008;
    for (int Row = 0; Row < 4; ++Row) {
        // Row 3 is the CDDB match. In a narrow page the buttons take a line of their own above it,
        // and the rows before it keep their places.
        if (Row == 3 && !Y.bButtonsBeside) {
            Y.ButtonsTop = At - 0.004;
            Y.ButtonsBottom = Y.ButtonsTop - ButtonH;
            At = Y.ButtonsBottom - 0.006;
        }
        Y.RowTop[Row] = At;
        Y.RowBottom[Row] = At - Heights[Row];
        At = Y.RowBottom[Row];
    }
    if (Y.bButtonsBeside) {
        // Centred on the Device row, as wide rows leave them.
        const double Middle = 0.5 * (Y.RowTop[1] + Y.RowBottom[1]);
        // With fixed heights the Device row's middle lies 0.051 below the first row's top, so
        // buttons 0.044 high start 0.029 below it. The limit keeps taller buttons from rising
        // above the first row.
        Y.ButtonsTop = std::min(Middle + 0.5 * ButtonH, Y.RowTop[0]);
        Y.ButtonsBottom = Y.ButtonsTop - ButtonH;
    }
    Y.PanelBottom = Y.RowBottom[3] - 0.006;

    // Two rows of inputs, then the section headings.
    Y.InputH = BoxHeight(0.043);
    Y.Q = Y.PanelBottom - 0.03;
    Y.Q2 = Y.Q - Y.InputH - 0.011;
    // The second input row also holds the Format button, whose box can be a little higher than an
    // input, so the larger of the two counts.
    Y.SectionTop = Y.Q2 - std::max(Y.InputH, BoxHeight(0.044)) - 0.004;
    Y.PaneTop = Y.SectionTop - RowHeight(0.045, 20);

    // Right pane: five progress rows, the output path, the log's heading and panel.
    Y.ProgressBottom = Y.PaneTop - 0.004 - 5.0 * RowHeight(0.041) - 0.008;
    Y.PathTop = Y.ProgressBottom - 0.006;
    Y.PathBottom = Y.PathTop - RowHeight(0.034);
    Y.LogHeadTop = Y.PathBottom;
    // RenderProgress and RenderLog draw with the row heights reserved in this function; a height
    // changed in one place must be changed in the other.
    Y.LogTop = Y.LogHeadTop - RowHeight(0.045, 20);
    // The wide bottom margin while two log lines keep their room above it.
    const double LogLines = 0.008 + 2.0 * RowHeight(0.03) + 0.048;
    // With LogTop at -0.5 and LogLines at 0.116, two lines end at -0.616. A page bottom of -0.9
    // allows the wide margin, ending at -0.815. At -0.65 the wide margin would end at -0.565 and
    // cut into the lines, so the narrow one is used, ending at -0.632.
    Y.PageBottom = Y.LogTop - LogLines >= F.B + 0.085 ? F.B + 0.085 : F.B + 0.018;
    return Y;
}

void AudioCDRipperView::RenderDrivePage(const PageFrame& F, const DriveSnapshot& D)
{
    const double L = F.L, R = F.R, Cw = ripper_view::CellWidth(kMinTextPx);
    const DriveLayout Y = LayoutDrivePage(F);
    const auto Mid = [&](int Row, int Px) { return TextMid(Y.RowTop[Row], Y.RowBottom[Row], Px); };

    // Disc panel.
    DrawRect(L, Y.PanelTop, R, Y.PanelBottom, kPanel);
    const double ValueX = Y.ValueX, LabelX = L + 0.012;
    // Beside the rows, the values must stop before the buttons; otherwise they may run to the
    // panel's inset.
    const double Room = (Y.bButtonsBeside ? Y.ButtonsX1 - 0.012 : R - 0.012) - ValueX;
    const auto Value = [&](const std::string& Text, int Row, int Px, const GLColor& Colour) {
        DrawText(ripper_view::CompactTextForWidth(Text, Room, Px), ValueX, Mid(Row, Px), Px, Colour);
    };
    DrawText("Disc", LabelX, Mid(0, 19), 19, kYellow);
    Value(D.AlbumArtist + " / " + D.AlbumTitle, 0, 19, kText);
    DrawText("Device", LabelX, Mid(1, 18), 18, kYellow);
    Value(D.Drive.DevicePath.empty() ? std::string("(none)") : D.Drive.DevicePath, 1, 18, kText);
    DrawText("Status", LabelX, Mid(2, 18), 18, kYellow);
    Value(ripper_view::PhaseLabel(D.Phase) + "  " + D.Drive.Status, 2, 18,
          D.Phase == CDRipPhase::Error ? kRed : kText);
    DrawText("CDDB match", LabelX, Mid(3, 17), 17, kYellow);

    // The buttons, placed right to left from the panel's edge, drawn left to right.
    double ButtonX1[4] = {}, ButtonX2[4] = {}, X = R;
    for (int I = 0; I < 4; ++I) {
        ButtonX2[I] = X;
        // X moves left by the button's width and is stored as its left edge; the gap is taken off
        // afterwards, for the next button.
        ButtonX1[I] = X -= ButtonWidth(kDiscButtons[I].Label, kDiscButtons[I].Width);
        X -= kDiscButtons[I].GapLeft;
    }
    for (int I = 3; I >= 0; --I)
        DrawButton(kDiscButtons[I].Label, ButtonX1[I], Y.ButtonsTop, ButtonX2[I], Y.ButtonsBottom,
                   kDiscButtons[I].What, 0);

    // CDDB row: the candidate button, and the hint beside it while the button keeps room.
    const int Candidates = static_cast<int>(D.CddbEntries.size());
    double CddbX2 = R;
    if (Candidates == 0) {
        DrawText(ripper_view::CompactTextForWidth(Window->Settings.MetadataLookupEnabled ? "CDDB: no entries loaded"
                                                                                         : "CDDB: disabled in Settings",
                                                  R - 0.012 - ValueX, 17),
                 ValueX, Mid(3, 17), 17, kDim);
    } else {
        // The room is measured for the longer of the two hints, so the button keeps its width when
        // the list opens or closes.
        const double HintX = std::min(R - 0.17, R - 0.006 - ripper_view::TextWidth("select a match below", 15));
        // The hint is left out, and the button runs on to R, when fewer than 24 cells would remain
        // for the candidate's name.
        if (HintX - 0.008 - ValueX >= 24.0 * Cw) {
            CddbX2 = std::min(R - 0.178, HintX - 0.008);
            DrawText(CddbDropdownOpen ? "select a match below" : "click to change", HintX, Mid(3, 15), 15, kDim);
        }
        // A selection of -1 shows the first candidate, so the index below stays inside the list.
        const int K = ClampInt(D.SelectedCddbEntry, 0, Candidates - 1);
        const std::string Label = std::to_string(K + 1) + "/" + std::to_string(Candidates) + ": " +
                                  CompactText(CandidateText(D.CddbEntries[static_cast<std::size_t>(K)]), 42);
        DrawButton(Label, ValueX, Y.RowTop[3], CddbX2, Y.RowBottom[3], Action::CddbEntry, 0);
    }

    // Album fields and the format; the row's halves meet over the panes' gap.
    const double Half = L + 0.5 * (R - L);
    DrawInput("Album artist", D.AlbumArtist, static_cast<int>(TextField::AlbumArtist), L, Y.Q, Half - 0.015);
    DrawInput("Album title", D.AlbumTitle, static_cast<int>(TextField::AlbumTitle), Half + 0.015, Y.Q, R);
    const double FormatW = ButtonWidth(std::string("Format: ") + CodecLabel(CDRipCodec::OggVorbis), 0.0);
    // FormatW comes from a fixed label and not from the current codec, so the button's left edge
    // stays put while the codec is cycled.
    const double FormatX1 = std::min(L + 0.78, R - FormatW);
    // Six cells of text and the two 0.008 insets that DrawInput leaves inside the box.
    const double YearX2 = L + std::max(0.35, InputLabelWidth("Year") + 6.0 * Cw + 0.016);
    const double GenreX1 = YearX2 + 0.03;
    // Genre may grow to its wanted width but stops 0.03 before the Format button.
    const double GenreX2 = std::min(std::max(L + 0.75, GenreX1 + InputLabelWidth("Genre") + 6.0 * Cw), FormatX1 - 0.03);
    DrawInput("Year", D.Year, static_cast<int>(TextField::Year), L, Y.Q2, YearX2);
    DrawInput("Genre", D.Genre, static_cast<int>(TextField::Genre), GenreX1, Y.Q2, GenreX2);
    DrawButton(std::string("Format: ") + CodecLabel(Window->Settings.Codec), FormatX1, Y.Q2, R,
               Y.Q2 - BoxHeight(0.044), Action::Codec, 0);

    // Two equal panes with 0.018 between them: from -0.98 to 0.98 each is 0.971 wide, the left one
    // ending at -0.009 and the right one starting at 0.009.
    const double M = L + (R - L - 0.018) / 2.0;
    RenderTrackTable(F, Y, D, M);
    RenderProgress(F, Y, D, M + 0.018);
    RenderLog(F, Y, D, M + 0.018);
    // Last, so that its rows lie on top of everything.
    if (CddbDropdownOpen && Candidates > 0)
        RenderCddbList(D, ValueX, CddbX2, Y.RowBottom[3] - 0.004);
}

void AudioCDRipperView::RenderTrackTable(const PageFrame& F, const DriveLayout& Y, const DriveSnapshot& D, double M)
{
    const double L = F.L, Top = Y.PaneTop, Bottom = Y.PageBottom;
    DrawText("Tracks", L, TextMid(Y.SectionTop, Top, 20), 20, kRed);
    DrawRect(L, Top, M, Bottom, kTablePanel);
    // Covers the whole table for the wheel, and goes in before the rows so that a click on a row
    // finds the row first.
    Hits.push_back({L, Top, M, Bottom, Action::TrackScroll, 0});
    const double StripBottom = Top - RowHeight(0.038);
    DrawRect(L, Top, M, StripBottom, kPanel2);
    const TrackColumns C = TrackColumnsFor(L, M);
    const double HeadY = TextMid(Top, StripBottom, 17);
    DrawText("Sel", C.SelX, HeadY, 17, kYellow);
    DrawText("#", C.NumX, HeadY, 17, kYellow);
    DrawText("Title", C.TitleX, HeadY, 17, kYellow);
    DrawText("Duration", C.DurationX, HeadY, 17, kYellow);

    const double Pitch = RowHeight(0.034), RowsTop = StripBottom, RowsBottom = Bottom + 0.01;
    // Counts whole rows: 0.7 of height at a pitch of 0.058 gives 12. A very low pane gives 0, and
    // then no row is drawn.
    const int Visible = std::max(FloorToInt((RowsTop - RowsBottom) / Pitch), 0);
    const int Tracks = static_cast<int>(D.Tracks.size());
    if (Tracks == 0) {
        // With no tracks there is nothing to scroll, so a drag or a wheel step cannot move away
        // from row 0.
        LastTrackMax = 0;
        TrackScrollRow = 0;
        const double Width = M - 0.018 - (L + 0.018);
        const std::vector<std::string> Lines = WrapLabelLines(
            "Press Scan Disc. Unknown CDs still rip with generated Track 01 names after scanning.",
            ripper_view::MaxCharsForWidth(Width, 18));
        for (int Row = 0; Row < Visible && Row < static_cast<int>(Lines.size()); ++Row) {
            const double RowTop = RowsTop - 0.01 - Pitch * Row;
            DrawText(Lines[static_cast<std::size_t>(Row)], L + 0.018, TextMid(RowTop, RowTop - Pitch, 18), 18, kDim);
        }
        return;
    }
    // Rows beyond those in sight: 14 tracks with 12 visible give 2. It is zero or negative when
    // all tracks fit.
    const int Overflow = Tracks - std::max(Visible, 1);
    // Clicks may push the row past the end, and another drive may have fewer tracks; the limit is
    // applied here, before the row is used as an index.
    TrackScrollRow = ClampInt(TrackScrollRow, 0, std::max(Overflow, 0));
    const double BoxH = std::max(0.022, 0.55 * ripper_view::CellHeight(18) + 2.0 * ripper_view::PixelY());
    // Titles in sight are cut together, so that movements alike but for their number keep it.
    std::vector<std::string> Titles;
    for (int Row = 0; Row < Visible && TrackScrollRow + Row < Tracks; ++Row)
        Titles.push_back(D.Tracks[static_cast<std::size_t>(TrackScrollRow + Row)].Title);
    Titles = GLUtf8::ElideMiddleApart(Titles, ripper_view::MaxCharsForWidth(C.TitleRoom, 17));
    for (int Row = 0; Row < Visible && TrackScrollRow + Row < Tracks; ++Row) {
        const int Index = TrackScrollRow + Row;
        const CDTrackInfo& Track = D.Tracks[static_cast<std::size_t>(Index)];
        const double RowTop = RowsTop - Pitch * Row, RowBottom = RowTop - Pitch;
        // Inside the loop Y is the height of the row's text and hides the layout of the same name.
        const double Y = TextMid(RowTop, RowBottom, 17), BoxMid = 0.5 * (RowTop + RowBottom);
        if (Row % 2 == 0)
            DrawRect(L, RowTop, M, RowBottom, kRowStripe);
        DrawRect(C.BoxX1, BoxMid + 0.5 * BoxH, C.BoxX2, BoxMid - 0.5 * BoxH, Track.Selected ? kBoxOn : kBoxOff);
        if (Track.Selected)
            DrawText("X", 0.5 * (C.BoxX1 + C.BoxX2 - ripper_view::CellWidth(16)), BoxMid, 16, kBack);
        DrawText(std::to_string(Track.Number), C.NumX, Y, 17, kText);
        DrawText(Titles[static_cast<std::size_t>(Row)], C.TitleX, Y, 17, kText);
        DrawText(ripper_view::FormatDuration(Track.DurationSeconds), C.DurationX + 0.005, Y, 17, kText);
        // Carries the track's index and not the row on screen, so the right track is toggled while
        // the list is scrolled.
        Hits.push_back({L, RowTop, M, RowBottom, Action::ToggleTrack, Index});
    }

    LastTrackMax = std::max(Overflow, 0);
    if (Overflow <= 0 || Visible < 1)
        return;
    const double BarTop = RowsTop - 0.006, BarBottom = RowsBottom, BarX1 = M - 0.02, BarX2 = M - 0.006;
    const double Length = BarTop - BarBottom;
    // The thumb's share is the visible share: 12 of 14 rows on a bar of 0.7 give 0.6. It is kept
    // at 0.045 or more, unless the bar itself is shorter.
    const double Thumb = Clamp(static_cast<double>(Visible) / Tracks * Length, std::min(0.045, Length), Length);
    // The free part of the bar is divided by the scroll position: row 1 of 2 with 0.1 free puts
    // the thumb 0.05 below the top.
    const double ThumbTop = BarTop - static_cast<double>(TrackScrollRow) / Overflow * std::max(Length - Thumb, 0.0);
    DrawRect(BarX1, BarTop, BarX2, BarBottom, kTrough);
    DrawRect(M - 0.018, ThumbTop, M - 0.008, ThumbTop - Thumb, kThumb);
    // MouseProcessing turns the pointer's place into a row with these numbers, so they are stored
    // whenever the bar is drawn.
    LastTrackSX1 = BarX1, LastTrackSYTop = BarTop, LastTrackSX2 = BarX2, LastTrackSYBottom = BarBottom;
    LastTrackThumbH = Thumb;
    // Half a page for a click on the trough: 12 visible rows move by 6, and three or fewer move by
    // one.
    const int Step = Visible > 3 ? Visible / 2 : 1;
    const double Middle = (BarTop + BarBottom) / 2.0;
    Hits.push_back({BarX1, ThumbTop, BarX2, ThumbTop - Thumb, Action::TrackScroll, 0});
    Hits.push_back({BarX1, BarTop, BarX2, Middle, Action::TrackScroll, -Step});
    Hits.push_back({BarX1, Middle, BarX2, BarBottom, Action::TrackScroll, Step});
}

void AudioCDRipperView::RenderProgress(const PageFrame& F, const DriveLayout& Y, const DriveSnapshot& D, double X0)
{
    const double R = F.R, Top = Y.PaneTop;
    DrawText("Progress", X0, TextMid(Y.SectionTop, Top, 20), 20, kRed);
    DrawRect(X0, Top, R, Y.ProgressBottom, kPanel);
    // Must be the pitch LayoutDrivePage used for ProgressBottom, or the five rows would not fill
    // the panel.
    const double LabelX = X0 + 0.012, ValueX = ProgressValueX(X0), Pitch = RowHeight(0.041);
    const double Room = R - 0.012 - ValueX;
    const auto RowTop = [&](int Row) { return Top - 0.004 - Pitch * Row; };
    const auto Label = [&](const char* Text, int Row) {
        DrawText(Text, LabelX, TextMid(RowTop(Row), RowTop(Row) - Pitch, 18), 18, kYellow);
    };
    const auto Value = [&](const std::string& Text, int Row) {
        DrawText(ripper_view::CompactTextForWidth(Text, Room, 18), ValueX,
                 TextMid(RowTop(Row), RowTop(Row) - Pitch, 18), 18, kText);
    };
    const auto Bar = [&](int Row, double Fraction) {
        const double Middle = RowTop(Row) - 0.5 * Pitch;
        // In a pane too narrow for a bar the right edge would pass the left one, so nothing is
        // drawn.
        if (R - 0.018 > ValueX)
            DrawProgress(ValueX, Middle + 0.0125, R - 0.018, Middle - 0.0125, Fraction);
    };
    Label("Current track", 0);
    Value(std::to_string(D.CurrentTrackNumber) + " / " + std::to_string(D.Tracks.size()), 0);
    Label("Track progress", 1);
    Bar(1, D.TrackProgress);
    Label("Disc progress", 2);
    Bar(2, D.DiscProgress);
    Label("Speed", 3);
    // std::to_string writes six decimals and the first four characters are kept, so 2.345678 shows
    // "2.34", cut and not rounded. Zero means no speed yet.
    Value(D.SpeedX > 0.0 ? std::to_string(D.SpeedX).substr(0, 4) + " tracks/s" : std::string("--"), 3);
    Label("ETA", 4);
    Value(ripper_view::FormatEta(D.EtaSeconds), 4);
    if (!D.CurrentOutputPath.empty())
        DrawText(ripper_view::CompactTextForWidth(D.CurrentOutputPath, R - X0 - 0.012, 16), X0,
                 TextMid(Y.PathTop, Y.PathBottom, 16), 16, kDim);
}

void AudioCDRipperView::RenderLog(const PageFrame& F, const DriveLayout& Y, const DriveSnapshot& D, double X0)
{
    const double R = F.R, Top = Y.LogTop, Bottom = Y.PageBottom;
    DrawText("Log", X0, TextMid(Y.LogHeadTop, Top, 20), 20, kRed);
    DrawRect(X0, Top, R, Bottom, kTablePanel);
    // Covers the whole log panel so that the wheel works anywhere on it.
    Hits.push_back({X0, Top, R, Bottom, Action::LogVScroll, 0});

    const int Lines = static_cast<int>(D.Log.size());
    const double Pitch = RowHeight(0.03), LinesTop = Top - 0.008;
    // The lowest 0.048 of the panel is set aside for the horizontal bar, whether or not it shows.
    const int Visible = std::max(FloorToInt((LinesTop - (Bottom + 0.048)) / Pitch), 0);
    // LogScrollRow counts back from the newest line, so 0 is the end of the log. Following the
    // tail holds it at 0 while lines are added.
    LogScrollRow = LogFollowTail ? 0 : ClampInt(LogScrollRow, 0, std::max(Lines - Visible, 0));
    // With 50 lines, 10 visible and a scroll of 5, the first line drawn is 35. A log shorter than
    // the panel starts at 0.
    const int First = std::max(Lines - Visible - LogScrollRow, 0);

    // A log whose lines, wrapped to the panel's width, all fit its rows is shown so, whole
    // (a missing drive's notice, a short scan): no line is cut while rows stay empty below.
    if (Lines <= Visible) {
        const int WrapChars = ripper_view::MaxCharsForWidth(R - 0.012 - (X0 + 0.01), 16);
        std::vector<std::pair<std::string, bool>> Rows;
        for (const std::string& Line : D.Log) {
            const bool bFailed = LowerAscii(Line).find("failed") != std::string::npos;
            // The failure colour is decided on the whole line and kept for all its pieces, since
            // the word may stand in just one of them.
            for (std::string& Piece : WrapLabelLines(Line, std::max(WrapChars, 1)))
                Rows.emplace_back(std::move(Piece), bFailed);
        }
        // Wrapping can need more rows than there are. In that case the lines are drawn below, one
        // row each and cut at the panel's width.
        if (static_cast<int>(Rows.size()) <= Visible) {
            LogScrollRow = 0;
            LogScrollCol = 0;
            // The maxima are zeroed because neither bar is drawn in this form, so nothing can be
            // dragged.
            LastLogHMax = 0;
            LastLogVMax = 0;
            for (int Row = 0; Row < static_cast<int>(Rows.size()); ++Row) {
                const double RowTop = LinesTop - Pitch * Row;
                DrawText(Rows[static_cast<std::size_t>(Row)].first, X0 + 0.01, TextMid(RowTop, RowTop - Pitch, 16), 16,
                         Rows[static_cast<std::size_t>(Row)].second ? kRed : kText);
            }
            return;
        }
    }

    // The lines run up to the vertical bar where it shows, else to the panel's edge.
    const bool bVBar = Lines > Visible && Visible > 0 && LogVScrollBar;
    const double TextWidth = (bVBar ? R - 0.036 : R - 0.012) - (X0 + 0.01);
    const int Chars = ripper_view::MaxCharsForWidth(TextWidth, 16);
    int Longest = 0;
    // Line lengths are in bytes, like the offsets of TextWindowForWidth. The limit keeps the cast
    // to int in range.
    for (const std::string& Line : D.Log)
        Longest = std::max(Longest, static_cast<int>(std::min<std::size_t>(Line.size(), 1u << 30)));
    // A scrolled line spends three places on its leading dots, so more columns are needed to reach
    // the end: with 100 bytes and 40 places the maximum is 63, which shows the last 37.
    LastLogHMax = std::max(Longest - (Chars >= 4 ? Chars - 3 : 1), 0);
    LogScrollCol = ClampInt(LogScrollCol, 0, LastLogHMax);
    for (int Row = 0; Row < Visible && First + Row < Lines; ++Row) {
        const std::string& Line = D.Log[static_cast<std::size_t>(First + Row)];
        const bool bFailed = LowerAscii(Line).find("failed") != std::string::npos;
        const double RowTop = LinesTop - Pitch * Row;
        DrawText(ripper_view::TextWindowForWidth(Line, LogScrollCol, TextWidth, 16), X0 + 0.01,
                 TextMid(RowTop, RowTop - Pitch, 16), 16, bFailed ? kRed : kText);
    }

    // Stays 0 unless the bar is drawn below. MouseProcessing and SyncLogBarValue take 0 as nothing
    // to scroll.
    LastLogVMax = 0;
    if (Lines > Visible && Visible > 0 && LogVScrollBar) {
        const double BarX1 = R - 0.03, BarTop = Top - 0.006, BarX2 = R - 0.006, BarBottom = Bottom + 0.04;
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
        // The bar is set from LogScrollRow in each frame it is drawn, so the row is the master and
        // the bar follows it. The division is sound because more lines than rows means a maximum
        // of at least 1.
        Bar.Value = Clamp(static_cast<double>(LogScrollRow) / LastLogVMax, 0.0, 1.0);
        Bar.Render(BarX1, BarTop, BarX2, BarBottom, 0.0, 0.0);
    }
    if (Longest > Chars && LogHScrollBar) {
        const double BarX1 = X0 + 0.01, BarTop = Bottom + 0.034, BarX2 = R - 0.036, BarBottom = Bottom + 0.006;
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
        // LogScrollCol decides the bar's place, as LogScrollRow does for the vertical bar.
        Bar.Value = LastLogHMax > 0 ? Clamp(static_cast<double>(LogScrollCol) / LastLogHMax, 0.0, 1.0) : 0.0;
        Bar.Render(BarX1, BarTop, BarX2, BarBottom, 0.0, 0.0);
    }
}

void AudioCDRipperView::RenderCddbList(const DriveSnapshot& D, double X1, double X2, double Top)
{
    const int Candidates = static_cast<int>(D.CddbEntries.size());
    const int Rows = std::min(Candidates, kMaxListedCandidates);
    // Needs at least one candidate, which RenderDrivePage checks before the call. A selection of
    // -1 marks the first row, as on the candidate button.
    const int Selected = ClampInt(D.SelectedCddbEntry, 0, Candidates - 1);
    // Two lines a row: the candidate, then its category, id, year and genre.
    const double Line = RowHeight(0.019), RowH = std::max(0.046, 2.0 * Line + 0.004);
    const double Bottom = Top - RowH * Rows;
    // A black edge of 0.006 sets the list off from the inputs it covers.
    DrawRect(X1 - 0.006, Top + 0.006, X2 + 0.006, Bottom - 0.006, kBlack);
    DrawRect(X1, Top, X2, Bottom, kTablePanel);
    DrawLine(X1, Top, X2, Top, kYellow, 1.6);
    DrawLine(X1, Bottom, X2, Bottom, kBorder, 1.0);
    DrawLine(X1, Top, X1, Bottom, kBorder, 1.0);
    DrawLine(X2, Top, X2, Bottom, kBorder, 1.0);
    for (int Index = 0; Index < Rows; ++Index) {
        const CDRipCddbEntry& Entry = D.CddbEntries[static_cast<std::size_t>(Index)];
        const double Y = Top - RowH * Index, Upper = Y - 0.002;
        const bool bSelected = Index == Selected;
        DrawRect(X1, Y, X2, Y - RowH, bSelected ? kCandidateSelected : kCandidate);
        DrawLine(X1, Y - RowH, X2, Y - RowH, kCandidateSeparator, 1.0);
        DrawText(ripper_view::CompactTextForWidth(std::to_string(Index + 1) + ". " + CandidateText(Entry),
                                                  X2 - 0.008 - (X1 + 0.008), 17),
                 X1 + 0.008, TextMid(Upper, Upper - Line, 17), 17, bSelected ? kYellow : kText);
        std::string Detail = Entry.Category + " " + Entry.DiscId;
        if (!Entry.Year.empty())
            Detail += "  " + Entry.Year;
        if (!Entry.Genre.empty())
            Detail += "  " + Entry.Genre;
        DrawText(ripper_view::CompactTextForWidth(Detail, X2 - 0.008 - (X1 + 0.03), 14), X1 + 0.03,
                 TextMid(Upper - Line, Upper - 2.0 * Line, 14), 14, kDim);
        // These regions go in after everything else on the page, so a click on the list does not
        // reach an input or track under it.
        Hits.push_back({X1, Y, X2, Y - RowH, Action::SelectCddbEntry, Index});
    }
}

// ----
// [Render: settings page]
// ----

void AudioCDRipperView::RenderSettingsPage(const PageFrame& F)
{
    // Read straight from the window without a copy; the scan worker has its own.
    const CDRipSettings& S = Window->Settings;
    const double L = F.L, R = F.R, Cw = ripper_view::CellWidth(kMinTextPx);
    const double InputH = BoxHeight(0.043), ButtonH = BoxHeight(0.044);
    const auto OnOff = [](bool bOn) { return std::string(bOn ? "On" : "Off"); };
    // The three inputs' boxes line up.
    const double LabelW = std::max({InputLabelWidth("Output folder"), InputLabelWidth("Naming"),
                                    InputLabelWidth("CDDB email")});

    // Y is the running top edge: each block is drawn at it and then moves it down by its height
    // and a gap.
    double Y = F.Y0 - 0.015;
    DrawInput("Output folder", S.OutputDirectory.string(), static_cast<int>(TextField::OutputDirectory), L, Y, R,
              LabelW);
    Y -= InputH + 0.011;
    DrawInput("Naming", S.NamingTemplate, static_cast<int>(TextField::NamingTemplate), L, Y, R, LabelW);
    Y -= InputH + 0.017;

    // Buttons flow left to right and start a new row where the next group does not fit. A
    // group is one button, or a pair of steps with their value between them; each is as wide
    // as its widest label, so that no click moves the others.
    struct Item
    {
        std::string Label; // a button's, or the value shown between two steps
        double Width;
        Action What;  // unused for a value
        bool bValue;
    };
    using Group = std::vector<Item>;
    const auto Button = [](std::string Label, double Width, Action What) {
        return Item{std::move(Label), Width, What, false};
    };
    const auto ValueText = [](std::string Label, double Width) {
        // A value needs some action to fill the field; it is not read, since values are drawn as
        // text and get no region.
        return Item{std::move(Label), Width, Action::Tab, true};
    };
    const std::string Widest = "Format: " + std::string(CodecLabel(CDRipCodec::OggVorbis));
    // Built anew in each frame, so the labels show the current settings. The widths come from
    // fixed texts such as "MP3 320k" and not from those labels.
    const std::vector<std::vector<Group>> Rows = {
        {
            {Button(std::string("Format: ") + CodecLabel(S.Codec), ButtonWidth(Widest, 0.19), Action::Codec)},
            {Button("Overwrite: " + ripper_view::OverwriteLabel(S.OverwriteMode),
                    ButtonWidth("Overwrite: Skip existing", 0.225), Action::Overwrite)},
            {Button("OGG -", ButtonWidth("OGG -", 0.075), Action::OggMinus),
             ValueText("q" + std::to_string(S.OggQuality), std::max(0.055, 3.0 * Cw + 0.024)),
             Button("OGG +", ButtonWidth("OGG +", 0.075), Action::OggPlus)},
            {Button("MP3 " + std::to_string(S.Mp3BitrateKbps) + "k", ButtonWidth("MP3 320k", 0.125),
                    Action::Mp3Bitrate)},
            {Button("FLAC -", ButtonWidth("FLAC -", 0.085), Action::FlacMinus),
             ValueText(std::to_string(S.FlacCompressionLevel), std::max(0.05, Cw + 0.024)),
             Button("FLAC +", ButtonWidth("FLAC +", 0.085), Action::FlacPlus)},
        },
        {
            {Button("Metadata lookup: " + OnOff(S.MetadataLookupEnabled), ButtonWidth("Metadata lookup: Off", 0.21),
                    Action::Metadata)},
            {Button("Eject after rip: " + OnOff(S.EjectAfterRip), ButtonWidth("Eject after rip: Off", 0.205),
                    Action::EjectAfterRip)},
            {Button("Verify: " + OnOff(S.VerifyAfterRip), ButtonWidth("Verify: Off", 0.13), Action::Verify)},
        },
    };
    for (const std::vector<Group>& Row : Rows) {
        double X = L;
        for (const Group& G : Row) {
            double Width = 0.0;
            for (const Item& Part : G)
                Width += Part.Width;
            // The width of the whole group decides, so a value is not parted from its two buttons.
            // The test X > L lets a group wider than the page be drawn at the start of a row and
            // not pushed down for nothing.
            if (X > L && X + Width > R) {
                X = L;
                Y -= ButtonH + 0.016;
            }
            for (const Item& Part : G) {
                if (Part.bValue)
                    DrawText(Part.Label, X + 0.012, TextMid(Y, Y - ButtonH, 18), 18, kYellow);
                else
                    DrawButton(Part.Label, X, Y, X + Part.Width, Y - ButtonH, Part.What, 0);
                X += Part.Width;
            }
            X += 0.015;
        }
        // Also leaves the gap before the email input after the last row.
        Y -= ButtonH + 0.016;
    }

    DrawInput("CDDB email", S.CddbEmail, static_cast<int>(TextField::CddbEmail), L, Y,
              std::min(R, std::max(L + 0.62, L + LabelW + 24.0 * Cw)), LabelW);
    Y -= InputH + 0.01;
    const double Pitch = RowHeight(0.033, 17);
    for (const char* Note : {"CDDB/GNUDB lookup uses this as the hello identity; unknown discs still rip with "
                             "editable defaults.",
                             "Verification remains a placeholder for a later pass."}) {
        for (const std::string& Line : WrapLabelLines(Note, ripper_view::MaxCharsForWidth(R - L, 17))) {
            // A line that would pass the page's bottom ends the notes altogether.
            if (Y - Pitch < F.B)
                return;
            DrawText(Line, L, TextMid(Y, Y - Pitch, 17), 17, kDim);
            Y -= Pitch;
        }
    }
}

// ----
// [Mouse]
// ----

void AudioCDRipperView::MouseProcessing()
{
    // Works on the regions and bar positions stored by the last Render. The steps below run in
    // order, and the first that takes the input returns, so the others do not act on it too.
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
            // Turns the bar's value into a row: with a maximum of 40, 0.5 gives 20. Reaching 0
            // resumes following the newest lines.
            const int Row = ClampInt(RoundToInt(LastLogVMax * Bar.Value), 0, LastLogVMax);
            bChanged = Row != LogScrollRow;
            LogScrollRow = Row;
            LogFollowTail = LogScrollRow == 0;
        }
        // While the bar is held or has just moved, the click must not go on to the region beneath
        // it.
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
        // Letting go ends the drag and uses up this call; the row stays where the last movement
        // put it.
        if (!M->pButton[0]) {
            ActiveDrag = DragTarget::None;
            return;
        }
        // The pointer holds the thumb by its middle: at 0.35 along a bar of 0.7 with a thumb of
        // 0.1, the fraction is (0.35 - 0.05) / 0.6 = 0.5. The small minimum avoids dividing by
        // zero when the thumb fills the bar.
        const auto Fraction = [](double Along, double Length, double Thumb) {
            const double Free = std::max(std::max(Length, 0.0001) - Thumb, 0.0001);
            return Clamp((Along - Thumb / 2.0) / Free, 0.0, 1.0);
        };
        switch (ActiveDrag) {
        case DragTarget::TrackV:
            // Tracks are measured downwards from the top of the bar, where row 0 is. The log is
            // measured upwards from the bottom, because its row 0 is the newest line.
            TrackScrollRow = RoundToInt(Fraction(LastTrackSYTop - MY, LastTrackSYTop - LastTrackSYBottom, LastTrackThumbH) *
                                        LastTrackMax);
            break;
        case DragTarget::LogV:
            LogScrollRow = RoundToInt(
                Fraction(MY - LastLogVSYBottom, LastLogVSYTop - LastLogVSYBottom, LastLogVThumbH) * LastLogVMax);
            LogFollowTail = LogScrollRow == 0;
            // Step 2 reads the bar's Value before anything else; without this it could set the row
            // back to the old place.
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

    // True just in the call where the button goes down, so holding it does not repeat a click.
    const auto Pressed = [M](int Button) { return M->pButton[Button] && !M->pPrevButton[Button]; };
    // The result points into Hits and holds until the next Render clears that list.
    const auto TopmostAt = [&](auto&& Accepts) -> const Hit* {
        for (auto It = Hits.rbegin(); It != Hits.rend(); ++It)
            if (Accepts(*It) && PointIn(MX, MY, It->X1, It->YTop, It->X2, It->YBottom))
                return &*It;
        return nullptr;
    };

    // 5. A wheel step scrolls the track list or the log under the pointer.
    // Every notch of the frame counts.
    const int WheelNotches = M->Presses(Mouse::kWheelDown) - M->Presses(Mouse::kWheelUp);
    // The directions are tested apart, because one notch up and one down add up to 0 and still
    // count as wheel input.
    if (M->Presses(Mouse::kWheelUp) > 0 || M->Presses(Mouse::kWheelDown) > 0) {
        // Looks at scroll regions alone, so the wheel works over track rows too, whose regions lie
        // above the table's.
        const Hit* Region =
            TopmostAt([](const Hit& H) { return H.What == Action::TrackScroll || H.What == Action::LogVScroll; });
        if (!Region)
            return;
        if (Region->What == Action::TrackScroll) {
            // Three rows a notch: two notches down move the list by 6, as far as the last frame's
            // maximum allows.
            TrackScrollRow = ClampInt(TrackScrollRow + 3 * WheelNotches, 0, std::max(LastTrackMax, 0));
        } else {
            // The sign is the other way round from the track list, since the log counts back from
            // its end: a notch down moves towards row 0.
            LogScrollRow = ClampInt(LogScrollRow - 3 * WheelNotches, 0, std::max(LastLogVMax, 0));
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
    // A click elsewhere closes the candidate list. The candidate button is left out because
    // ApplyHit toggles the flag: closed here first, the list would open again at once.
    if (Region->What != Action::CddbEntry && Region->What != Action::SelectCddbEntry)
        CddbDropdownOpen = false;
    ApplyHit(*Region);
}

void AudioCDRipperView::SyncLogBarValue()
{
    // Keeps the bar in step after LogScrollRow was changed by something other than the bar itself.
    if (LogVScrollBar && LastLogVMax > 0)
        LogVScrollBar->Value = Clamp(static_cast<double>(LogScrollRow) / LastLogVMax, 0.0, 1.0);
}

void AudioCDRipperView::ApplyHit(const Hit& Region)
{
    // The caller has checked that Window is set.
    AudioCDRipperWindow& W = *Window;
    switch (Region.What) {
    case Action::Tab:
        W.SelectTab(Region.Value);
        break;
    case Action::SettingsTab:
        // One past the last drive is the settings page, the same index that Render tests for.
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
        // Value is the track's index in the drive's list, stored by RenderTrackTable.
        W.ToggleTrack(W.SelectedTab, Region.Value);
        break;
    case Action::Field:
        // The number is limited to the range from 0 to Genre before it is cast to the enumeration.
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
        // A value other than 0 is a step, and 0 starts a drag if there is something to scroll. The
        // upper limit is applied by the next RenderTrackTable; the lower one is applied here.
        if (Region.Value != 0 || LastTrackMax < 1)
            TrackScrollRow = std::max(TrackScrollRow + Region.Value, 0);
        else
            ActiveDrag = DragTarget::TrackV;
        break;
    case Action::LogVScroll: {
        double MX = 0.0, MY = 0.0;
        PointerPosition(MX, MY);
        // The region spans the whole log panel, so the pointer's place decides: on the bar's area
        // it starts a drag, and elsewhere the value of 0 leaves the row unchanged.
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
