#pragma once
// The ripper window's one widget: draws the whole interface in immediate mode every frame
// (header, drive tabs, disc panel, tracks, progress, log, settings page, CDDB candidates),
// records the clickable regions it drew, and turns the topmost region under a click into a
// call on the window. Keys and typed characters go on to the window unchanged.
//
// Positions are NDC numbers wherever the text they hold fits; where it does not (a small
// screen, large text) boxes, rows and columns take the size of the text they hold, measured
// in the text renderer's cells.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ripper/audio_cd_ripper_internal.h"
#include "ui/glchildwindow.h"

class AudioCDRipperWindow;
class GLColor;
class GLScrollBarH;
class GLScrollBarV;

class AudioCDRipperView : public GLChildWindow
{
public:
    // What a click on a region does; Value carries the index or step where one is needed.
    enum class Action : int
    {
        Tab = 0,              // SelectTab(Value), a drive index
        SettingsTab = 1,      // SelectTab(number of drives)
        Rescan = 2,           // RescanDrives()
        Scan = 3,             // ScanSelectedDrive()
        Rip = 4,              // RipSelectedDrive()
        Cancel = 5,           // CancelSelectedDrive()
        Eject = 6,            // EjectSelectedDrive()
        ToggleTrack = 7,      // ToggleTrack(SelectedTab, Value)
        Field = 8,            // SetActiveField(Value)
        Codec = 9,            // CycleCodec()
        Overwrite = 10,       // CycleOverwriteMode()
        OggMinus = 11,        // AdjustOggQuality(-1)
        OggPlus = 12,         // AdjustOggQuality(1)
        Mp3Bitrate = 13,      // CycleMp3Bitrate()
        FlacMinus = 14,       // AdjustFlacCompression(-1)
        FlacPlus = 15,        // AdjustFlacCompression(1)
        Metadata = 16,        // ToggleMetadataLookup()
        EjectAfterRip = 17,   // ToggleEjectAfterRip()
        Verify = 18,          // ToggleVerifyAfterRip()
        CddbEntry = 19,       // opens or closes the candidate list
        SelectCddbEntry = 20, // SelectCddbEntry(Value), then closes the list
        TrackScroll = 21,     // row step, or 0 over the panel
        LogVScroll = 22,      // row step, or 0 over the panel
        LogHScroll = 23,      // column step, or 0
    };

    // The scroll-bar thumb being dragged.
    enum class DragTarget : int
    {
        None = 0,
        TrackV = 1,
        LogV = 2,
        LogH = 3,
    };

    // One clickable region of the last frame; inside when X1 <= x <= X2 and YBottom <= y <= YTop.
    struct Hit
    {
        double X1 = 0.0;
        double YTop = 0.0;
        double X2 = 0.0;
        double YBottom = 0.0;
        Action What = Action::Tab;
        int Value = 0;
    };

    AudioCDRipperView(unsigned long ChildWindowID, AudioCDRipperWindow* Owner);
    // Deletes any scroll bars still present.
    ~AudioCDRipperView() override;

    // The base's Init, then the two log scroll bars (ids 43002 and 43003).
    bool Init() override;
    // Destroys and deletes the vertical bar, then the horizontal one, then the base.
    void Destroy() override;
    // Rebuilds Hits and draws the frame over the rectangle moved by the delta.
    void Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY) override;
    // The window's answer; false without a window.
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    bool HandleTextInputChar(char c) override;
    // Scroll bars, thumb drags, the wheel over the track list or the log, and clicks on Hits.
    void MouseProcessing() override;

    // ---- Drawing primitives (nothing without the core, its renderer or its text renderer)
    // Non-empty text only, left-aligned, never below 18 px.
    void DrawText(const std::string& Text, double X, double Y, int SizePx, const GLColor& Color) const;
    void DrawLine(double X1, double Y1, double X2, double Y2, const GLColor& Color, double WidthPx) const;
    void DrawRect(double X1, double YTop, double X2, double YBottom, const GLColor& Color) const;
    void DrawProgress(double X1, double YTop, double X2, double YBottom, double Fraction) const;
    // Draws the button and appends its region.
    void DrawButton(const std::string& Label, double X1, double YTop, double X2, double YBottom, Action What,
                    int Value);
    // Draws a labelled input box for Field (an AudioCDRipperWindow::TextField value) and
    // appends its region. The box starts LabelWidth right of X1 (0: as wide as the label
    // needs, at least 0.19); the value is cut to the box, the active field's to its end.
    void DrawInput(const std::string& Label, const std::string& ValueText, int Field, double X1, double YTop,
                   double X2, double LabelWidth = 0.0);

    // The content size, in pixels, the drive page needs to show every part (two log lines).
    void MinimumSizePx(double& WidthPx, double& HeightPx) const;

    AudioCDRipperWindow* Window = nullptr; // the owner
    std::vector<Hit> Hits;                  // last frame's regions, in drawing order
    bool CddbDropdownOpen = false;
    int TrackScrollRow = 0; // first visible track row
    int LogScrollRow = 0;   // lines scrolled up from the newest; 0 = newest at the bottom
    int LogScrollCol = 0;   // bytes scrolled right
    bool LogFollowTail = true;
    std::unique_ptr<GLScrollBarH> LogHScrollBar; // none until Init
    std::unique_ptr<GLScrollBarV> LogVScrollBar; // none until Init
    DragTarget ActiveDrag = DragTarget::None;
    // The last frame's track scroll bar: rectangle, thumb height, largest TrackScrollRow.
    double LastTrackSX1 = 0.0, LastTrackSYTop = 0.0, LastTrackSX2 = 0.0, LastTrackSYBottom = 0.0;
    double LastTrackThumbH = 0.0;
    int LastTrackMax = 0;
    // The last frame's vertical log bar: rectangle, thumb height, largest LogScrollRow.
    double LastLogVSX1 = 0.0, LastLogVSYTop = 0.0, LastLogVSX2 = 0.0, LastLogVSYBottom = 0.0;
    double LastLogVThumbH = 0.0;
    int LastLogVMax = 0;
    // The last frame's horizontal log bar: rectangle, thumb width, largest LogScrollCol.
    double LastLogHSX1 = 0.0, LastLogHSYTop = 0.0, LastLogHSX2 = 0.0, LastLogHSYBottom = 0.0;
    double LastLogHThumbW = 0.0;
    int LastLogHMax = 0;

    // What one frame of a drive page draws from: the drive's state copied under its lock.
    struct DriveSnapshot
    {
        CDDriveInfo Drive;
        std::vector<CDTrackInfo> Tracks;
        std::string AlbumArtist, AlbumTitle, Year, Genre;
        std::vector<CDRipCddbEntry> CddbEntries;
        int SelectedCddbEntry = -1;
        std::string CurrentOutputPath;
        std::vector<std::string> Log;
        CDRipPhase Phase = CDRipPhase::Idle;
        int CurrentTrackNumber = 0;
        double TrackProgress = 0.0, DiscProgress = 0.0, SpeedX = 0.0, EtaSeconds = -1.0;
    };

private:
    // The page's frame in NDC: inner edges L and R, the view's bottom B, and Y0 the bottom of
    // the tab strip, where the page begins.
    struct PageFrame
    {
        double L = 0.0, R = 0.0, B = 0.0, Y0 = 0.0;
    };
    // The drive page's lines, top down, for a frame: the disc panel and its rows (Disc,
    // Device, Status, CDDB match), the row of disc buttons (beside the rows when they leave
    // the values room, else below them), the two rows of inputs, the section headings, the
    // progress panel, the output path, the log and the page's bottom.
    struct DriveLayout
    {
        double ValueX = 0.0;
        double PanelTop = 0.0, PanelBottom = 0.0;
        double RowTop[4] = {}, RowBottom[4] = {};
        bool bButtonsBeside = true;
        double ButtonsX1 = 0.0, ButtonsTop = 0.0, ButtonsBottom = 0.0;
        double Q = 0.0, Q2 = 0.0, InputH = 0.0;
        double SectionTop = 0.0, PaneTop = 0.0;
        double ProgressBottom = 0.0, PathTop = 0.0, PathBottom = 0.0, LogHeadTop = 0.0, LogTop = 0.0;
        double PageBottom = 0.0;
    };
    DriveLayout LayoutDrivePage(const PageFrame& F) const;

    // Sections of Render, in drawing order; each appends its regions to Hits.
    void RenderHeader(double L, double R, double T, double TabsTop);
    // The drive tabs from the first row's top; the bottom of their last row.
    double RenderTabs(double L, double R, double Top);
    void RenderDrivePage(const PageFrame& F, const DriveSnapshot& D);
    void RenderTrackTable(const PageFrame& F, const DriveLayout& Y, const DriveSnapshot& D, double M);
    void RenderProgress(const PageFrame& F, const DriveLayout& Y, const DriveSnapshot& D, double X0);
    void RenderLog(const PageFrame& F, const DriveLayout& Y, const DriveSnapshot& D, double X0);
    // The candidate list under the CDDB button, from X1 to X2 below Top.
    void RenderCddbList(const DriveSnapshot& D, double X1, double X2, double Top);
    void RenderSettingsPage(const PageFrame& F);
    // Acts on a clicked region of the last frame.
    void ApplyHit(const Hit& Region);
    // The vertical log bar's value after LogScrollRow moved without it, so that the bar's next
    // pass does not move the row back before a frame is drawn.
    void SyncLogBarValue();
    // The pointer in NDC; (999, 999), inside nothing, without an input state.
    void PointerPosition(double& X, double& Y) const;
};

// The view's text helpers, here so that they can be checked on their own.
namespace ripper_view {

// NDC of one pixel of the screen, across and up (a 1280 x 800 screen without a core).
double PixelX();
double PixelY();
// The cell of text drawn at FontPx (never below 18 px), in NDC: the text renderer's, or
// 0.72 x 1.45 of the size without one.
double CellWidth(int FontPx);
double CellHeight(int FontPx);
// The width Text takes drawn at FontPx: its cells.
double TextWidth(const std::string& Text, int FontPx);
// Characters of text drawn at FontPx that fit a width in NDC; at least 1.
int MaxCharsForWidth(double WidthNdc, int FontPx);
// CompactText to the characters that fit the width.
std::string CompactTextForWidth(const std::string& Text, double WidthNdc, int FontPx);
// The text scrolled right by StartChar bytes, led by "..." once scrolled.
std::string TextWindowForWidth(const std::string& Text, int StartChar, double WidthNdc, int FontPx);
// The last path component.
std::string DeviceBasename(const std::string& Path);
// "Idle", "Scanning", ... "Cancelled"; "Unknown" for any other value.
std::string PhaseLabel(CDRipPhase Phase);
// "Skip existing", "Overwrite", else "Auto-number".
std::string OverwriteLabel(CDRipOverwriteMode Mode);
// "mm:ss", or "--:--" below 1 second.
std::string FormatDuration(double Seconds);
// "mm:ss" of the nearest whole second, or "--:--" when negative.
std::string FormatEta(double Seconds);
// Inclusive: X1 <= x <= X2 and YBottom <= y <= YTop.
bool PointIn(double X, double Y, double X1, double YTop, double X2, double YBottom);

} // namespace ripper_view
