// GLVideoWindow: life cycle with the timeline widgets built once, loading and seeking the
// video, the compact preview tile, drawing with the In/Out range loop and the audio preload
// overlay, and the pointer. Seek clamp, envelope samples and transport commands are the shared
// ones of glvideo_shared.h, so the window and the video pane behave alike.
//
// Sections, in order: [Life cycle], [Video], [Preview tile], [Drawing], [Pointer]
#include "video/glvideowindow.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
}

#include "core/core.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "text/glcolor.h"
#include "text/ttf.h"
#include "ui/glchild_tree.h"
#include "video/glmediacontrols.h"
#include "video/gltimecontrol.h"
#include "video/glvideo.h"
#include "video/glvideo_shared.h"
#include "widgets/gllabel.h"
#include "widgets/glprogressbar.h"
#include "widgets/glthumbnailstrip.h"
#include "widgets/glwidget_draw.h"

namespace {

using GLVideoShared::kSeekFromKeyFrame;
using GLVideoShared::Renderer;

constexpr int kWindowTimeControlKey = 0, kWindowStripKey = 1, kWindowControlsKey = 2;
constexpr int kPreloadLabelId = 1000, kPreloadBarId = 1001, kEmptyHintId = 1002, kLoadNoticeId = 1003;
constexpr const char* kTitle = "Video Analysis";
constexpr const char* kEmptyHint = "No video: open one with \"Open...\" in the Media Bin.";
constexpr int kSpaceKey = 0x20;

// Placements (SX1, SY1, SX2, SY2) in the child content rectangle, measured down from its top.
struct Placement
{
    double SX1, SY1, SX2, SY2;
};
constexpr Placement kTimeControlPlace{0.0, 0.8723025143535933, 1.0, 1.0};
constexpr Placement kStripPlace{0.0, 0.8099386260146506, 1.0, 0.8683429023955652};
constexpr Placement kControlsPlace{0.0, 0.742, 1.0, 0.805};
constexpr Placement kControlsTilePlace{0.0, 0.805, 1.0, 1.0};

void Place(GLChildWindow* Child, const Placement& At)
{
    Child->SX1 = At.SX1, Child->SY1 = At.SY1, Child->SX2 = At.SX2, Child->SY2 = At.SY2;
}

// A centred label without background or border, drawn by the window itself (not a child).
std::unique_ptr<GLLabel> MakeWindowLabel(GLWindow& Window, int Id, const char* Text, int FontPx, bool bScaleFont)
{
    auto Label = std::make_unique<GLLabel>(Id);
    Label->pParentGLWindow = &Window;
    Label->Init();
    Label->sText = Text;
    Label->Alignment = GLLabel::AlignCenter;
    Label->bHasBackground = false;
    Label->bHasBorder = false;
    Label->FontPx = FontPx;
    Label->bScaleFontWithControl = bScaleFont;
    return Label;
}

// At moved up by Shift of the content (its top only, for the time control, which grows).
Placement ShiftedUp(const Placement& At, double Shift, bool bTopOnly)
{
    return Placement{At.SX1, At.SY1 - Shift, At.SX2, bTopOnly ? At.SY2 : At.SY2 - Shift};
}

} // namespace

GLVideoWindow::GLVideoWindow() = default;

GLVideoWindow::GLVideoWindow(unsigned long iWindowID, std::string sVideoFileName) : GLWindow(iWindowID)
{
    pGLVideo = new GLVideo();
    pGLVideo->pFilename = std::move(sVideoFileName);
}

GLVideoWindow::GLVideoWindow(unsigned long iWindowID, std::string sVideoFileName, bool bStartAsPreviewTile)
    : GLVideoWindow(iWindowID, std::move(sVideoFileName))
{
    bPreviewTileMode = bStartAsPreviewTile;
}

GLVideoWindow::~GLVideoWindow()
{
    // Only what Destroy did not release: a decode thread must not outlive its window.
    DestroyVideo();
    if (pLoadNoticeLabel)
        pLoadNoticeLabel->Destroy();
    if (pEmptyHintLabel)
        pEmptyHintLabel->Destroy();
    if (pAudioPreloadBar)
        pAudioPreloadBar->Destroy();
    if (pAudioPreloadLabel)
        pAudioPreloadLabel->Destroy();
}

void GLVideoWindow::DestroyVideo()
{
    if (!pGLVideo)
        return;
    pGLVideo->Destroy();
    delete pGLVideo;
    pGLVideo = nullptr;
}

// ----
// [Life cycle]
// ----

bool GLVideoWindow::Init()
{
    if (!GLWindow::Init())
        return false;
    // The widgets come whether or not a file opens: a file loaded later (Media Bin, Clip
    // List, tiling) gets the same transport row and time control as one opened at start.
    BuildWidgets();
    SetTitle(kTitle);
    ApplyPreviewTileMode();
    if (!pGLVideo)
        return false;
    pGLVideo->bAuxiliaryPreloadsEnabled = !bPreviewTileMode;
    if (!pGLVideo->Init()) {
        // No half-open video stays behind: the window says why a file there did not play (a
        // default path with no file says nothing) and how to open another.
        std::error_code Missing;
        if (std::filesystem::exists(pGLVideo->pFilename, Missing))
            ShowLoadFailure(pGLVideo->pFilename, pGLVideo->OpenError, nullptr);
        DestroyVideo();
        return false;
    }
    pGLVideo->SetAudioOutputEnabled(!bPreviewTileMode);
    // Paused on the first frame rather than black until Play.
    pGLVideo->LoadStaticFrameAtSeconds(0.0);
    return true;
}

void GLVideoWindow::BuildWidgets()
{
    auto Seek = [this](double Sec, bool bCommit) {
        if (!pGLVideo)
            return;
        StorePendingSeek(Sec);
        if (bCommit)
            pGLVideo->Seek(kSeekFromKeyFrame);
    };

    auto* Time = EmplaceChild<GLTimeControl>(kWindowTimeControlKey, kWindowTimeControlKey);
    Place(Time, kTimeControlPlace);
    Time->LabelBandPx = 18.0;
    Time->CursorWidthPx = 3.0;
    SetRGB(Time->pBackColor, 0.05f, 0.07f, 0.10f);
    SetRGB(Time->pGraphBackColor, 0.08f, 0.12f, 0.18f);
    SetRGB(Time->pPlayedColor, 0.14f, 0.36f, 0.56f);
    SetRGB(Time->pWaveColor, 0.26f, 0.82f, 0.96f);
    SetRGB(Time->pTickColor, 0.74f, 0.80f, 0.92f);
    SetRGB(Time->pTextColor, 0.92f, 0.95f, 0.99f);
    SetRGB(Time->pCursorColor, 1.0f, 0.90f, 0.26f);
    SetRGB(Time->pCursorPreviewColor, 1.0f, 0.58f, 0.18f);
    Time->SignalSeekPreview.connect([Seek](double Sec) { Seek(Sec, false); });
    Time->SignalSeekCommitted.connect([Seek](double Sec) { Seek(Sec, true); });
    Time->HasAudioEnvelopeProvider = [this] { return pGLVideo && pGLVideo->HasAudioEnvelope(); };
    Time->AudioEnvelopePeakProvider = [this](double A, double B) {
        return pGLVideo ? pGLVideo->GetAudioEnvelopePeak(A, B) : -1.0f;
    };
    Time->AudioEnvelopeLodProvider = [this](double StartSec, double EndSec, int Count,
                                            std::vector<GLTimeControl::EnvelopeSample>& Samples) {
        return BuildVideoEnvelopeSamples(pGLVideo, StartSec, EndSec, Count, Samples);
    };

    auto* Strip = EmplaceChild<GLThumbnailStrip>(kWindowStripKey, kWindowStripKey);
    Place(Strip, kStripPlace);
    Strip->SignalSeekPreview.connect([Seek](double Sec) { Seek(Sec, false); });
    Strip->SignalSeekCommitted.connect([Seek](double Sec) { Seek(Sec, true); });
    Strip->ThumbnailProvider = [this](std::vector<GLVideo::TimelineThumbnail>& Out, std::uint64_t& Revision) {
        return CopyVideoThumbnailsForStrip(pGLVideo, Out, Revision);
    };
    Strip->IsPreloadingProvider = [this] { return pGLVideo && pGLVideo->IsTimelineThumbnailPreloading(); };
    Strip->PreloadProgressProvider = [this] {
        return pGLVideo ? pGLVideo->GetTimelineThumbnailPreloadProgress() : 0.0;
    };

    auto* Controls = EmplaceChild<GLMediaControls>(kWindowControlsKey, kWindowControlsKey);
    Place(Controls, kControlsPlace);
    Controls->IconPaddingPx = 9.0;
    Controls->PanelBorderWidth = 4.0;
    Controls->ButtonBorderWidth = 4.0;
    Controls->PaddingPx = 5.0;
    Controls->GapPx = 7.0;
    SetRGB(Controls->pPanelColor, 0.04f, 0.07f, 0.12f);
    SetRGB(Controls->pPanelBorderColor, 0.36f, 0.58f, 0.76f);
    SetRGB(Controls->pButtonColor, 0.08f, 0.14f, 0.22f);
    SetRGB(Controls->pButtonHoverColor, 0.12f, 0.24f, 0.36f);
    SetRGB(Controls->pButtonPressedColor, 0.06f, 0.18f, 0.30f);
    SetRGB(Controls->pIconColor, 0.95f, 0.98f, 1.0f);
    SetRGB(Controls->pButtonBorderColor, 0.40f, 0.56f, 0.72f);
    SetRGB(Controls->pButtonBorderHoverColor, 0.96f, 0.86f, 0.30f);
    Controls->SignalButtonClick.connect([this](int Button) { HandleMediaControlClick(Button); });

    pAudioPreloadLabel = MakeWindowLabel(*this, kPreloadLabelId, "Preloading Audio", 16, true);
    SetRGB(pAudioPreloadLabel->pTextColor, 0.96f, 0.97f, 1.0f);

    pAudioPreloadBar = std::make_unique<GLProgressBar>(kPreloadBarId);
    pAudioPreloadBar->pParentGLWindow = this;
    pAudioPreloadBar->Init();
    pAudioPreloadBar->SetRange(0.0, 100.0);
    pAudioPreloadBar->bShowText = true;
    pAudioPreloadBar->bShowPercentText = true;
    pAudioPreloadBar->FontPx = 14;
    SetRGB(pAudioPreloadBar->pTrackColor, 0.10f, 0.12f, 0.18f);
    SetRGB(pAudioPreloadBar->pFillColor, 0.24f, 0.78f, 0.96f);
    SetRGB(pAudioPreloadBar->pBorderColor, 0.92f, 0.82f, 0.30f);
    SetRGB(pAudioPreloadBar->pTextColor, 0.96f, 0.97f, 1.0f);

    pEmptyHintLabel = MakeWindowLabel(*this, kEmptyHintId, kEmptyHint, 14, false);
    // A narrow window wraps the line rather than cut it.
    pEmptyHintLabel->bWrapText = true;
    // The reason a file did not play, then the hint, in the lines the area holds
    // (FitEmptyHint).
    pEmptyHintLabel->bElideLines = true;
    SetRGB(pEmptyHintLabel->pTextColor, 0.92f, 0.95f, 0.99f);

    // The whole sentence, however long the names: the band grows by lines.
    pLoadNoticeLabel = MakeWindowLabel(*this, kLoadNoticeId, "", 14, false);
    pLoadNoticeLabel->bHasBackground = true;
    pLoadNoticeLabel->PaddingPx = 6.0;
    pLoadNoticeLabel->bWrapText = true;
    pLoadNoticeLabel->bElideLines = true;
    *pLoadNoticeLabel->pBackgroundColor = GLColor(0.22f, 0.12f, 0.03f, 1.0f);
    SetRGB(pLoadNoticeLabel->pTextColor, 1.0f, 0.88f, 0.62f);
}

void GLVideoWindow::Destroy()
{
    DestroyVideo();
    if (pLoadNoticeLabel) {
        pLoadNoticeLabel->Destroy();
        pLoadNoticeLabel.reset();
    }
    if (pEmptyHintLabel) {
        pEmptyHintLabel->Destroy();
        pEmptyHintLabel.reset();
    }
    if (pAudioPreloadBar) {
        pAudioPreloadBar->Destroy();
        pAudioPreloadBar.reset();
    }
    if (pAudioPreloadLabel) {
        pAudioPreloadLabel->Destroy();
        pAudioPreloadLabel.reset();
    }
    GLWindow::Destroy();
}

// ----
// [Video]
// ----

bool GLVideoWindow::LoadVideoFile(const std::string& Path, bool bAutoPlay)
{
    if (Path.empty())
        return false;
    auto* Loaded = new GLVideo();
    Loaded->pFilename = Path;
    Loaded->bAuxiliaryPreloadsEnabled = !bPreviewTileMode;
    if (!Loaded->Init()) {
        // The current video, if any, plays on; without one the picture area says why.
        ShowLoadFailure(Path, Loaded->OpenError, pGLVideo);
        Loaded->Destroy();
        delete Loaded;
        return false;
    }
    Loaded->SetAudioOutputEnabled(!bPreviewTileMode);
    DestroyVideo();
    pGLVideo = Loaded;
    LoadFailureText.clear();
    LoadNoticeText.clear();
    FailedName.clear();
    NoticeNames.clear();
    if (pEmptyHintLabel)
        pEmptyHintLabel->sText = kEmptyHint;
    bRangeLoopArmed = true;
    // A path ending in "/" names no file: the title stays.
    const std::string Name = std::filesystem::path(Path).filename().string();
    if (!Name.empty())
        SetTitle(std::string(kTitle).append(": ").append(Name));
    if (bAutoPlay)
        pGLVideo->Play();
    else
        pGLVideo->LoadStaticFrameAtSeconds(0.0);
    return true;
}

void GLVideoWindow::ShowLoadFailure(const std::string& Path, const std::string& Reason, const GLVideo* Kept)
{
    if (Path.empty())
        return;
    const std::string Name = std::filesystem::path(Path).filename().string();
    FailedName = Name.empty() ? Path : Name;
    const std::string Why = Reason.empty() ? std::string(".") : ": " + Reason + ".";
    LoadFailureText = "Cannot play \"" + FailedName + "\"" + Why;
    Core::Info("GLVideoWindow: %s\n", LoadFailureText.c_str());
    if (!Kept) {
        if (pEmptyHintLabel)
            pEmptyHintLabel->sText = LoadFailureText + "\n" + kEmptyHint;
        return;
    }
    // The title and the picture stay the kept file's: the band says which one that is.
    const std::string KeptName = std::filesystem::path(Kept->pFilename).filename().string();
    NoticeNames = {FailedName, KeptName.empty() ? Kept->pFilename : KeptName};
    LoadNoticeText = "Could not open \"" + NoticeNames[0] + "\"" + Why + " Still showing " + NoticeNames[1] + ".";
    if (p && p->pRend)
        p->pRend->invalidateFullFrame(RenderDamageReason::Animation);
}

double GLVideoWindow::LoadNoticeHeightNdc(double AreaWidthNdc, double AreaHeightNdc)
{
    TTF* Font = GLWidgetDraw::Text();
    if (LoadNoticeText.empty() || !pLoadNoticeLabel || bPreviewTileMode || !Font)
        return 0.0;
    double WidthPx = 1.0, HeightPx = 1.0;
    DrawableSizePx(WidthPx, HeightPx);
    GLLabel& Label = *pLoadNoticeLabel;
    const int Size = Label.TextPxFor(0.0);
    const int CellW = GLWidgetDraw::CellWidth(Font, Size), CellH = GLWidgetDraw::CellHeight(Font, Size);
    const double LineWidthPx = std::fabs(AreaWidthNdc) * WidthPx / 2.0;
    // At most half the picture area, in whole lines 1.15 cells apart inside the padding.
    const double MostPx = 0.5 * std::fabs(AreaHeightNdc) * HeightPx / 2.0;
    const std::size_t MostLines =
        std::size_t(std::max(1.0, std::floor((MostPx - 2.0 * Label.PaddingPx - CellH) / (1.15 * CellH)) + 1.0));
    // The whole sentence where it fits; else the names lose their middle (their starts and
    // extensions stay) before the reason or what still shows is cut.
    const std::size_t Lines = std::size_t(
        Label.FitText(LoadNoticeText, NoticeNames, LineWidthPx, CellW, int(std::min<std::size_t>(MostLines, 1000))));
    const double BandPx = (double(Lines) - 1.0) * 1.15 * CellH + CellH + 2.0 * Label.PaddingPx;
    return BandPx * 2.0 / HeightPx;
}

void GLVideoWindow::FitEmptyHint(double AreaWidthNdc, double AreaHeightNdc)
{
    TTF* Font = GLWidgetDraw::Text();
    if (!pEmptyHintLabel || !Font)
        return;
    double WidthPx = 1.0, HeightPx = 1.0;
    DrawableSizePx(WidthPx, HeightPx);
    GLLabel& Label = *pEmptyHintLabel;
    const double AreaPx = std::fabs(AreaHeightNdc) * HeightPx / 2.0;
    const int Size = Label.TextPxFor(AreaPx);
    // The lines the label itself has room for, 1.15 cells apart inside its padding.
    const double MostLines = std::floor(std::max(1.0, AreaPx - 2.0 * Label.PaddingPx) /
                                        std::max(1.0, 1.15 * GLWidgetDraw::CellHeight(Font, Size)));
    const std::string Text = LoadFailureText.empty() ? std::string(kEmptyHint) : LoadFailureText + "\n" + kEmptyHint;
    Label.FitText(Text, {FailedName}, std::fabs(AreaWidthNdc) * WidthPx / 2.0, GLWidgetDraw::CellWidth(Font, Size),
                  int(std::clamp(MostLines, 1.0, 1000.0)));
}

void GLVideoWindow::StorePendingSeek(double TargetSec)
{
    const std::int64_t DurationUs = pGLVideo->formatContext ? pGLVideo->formatContext->duration : 0;
    pGLVideo->SeekValue = ClampVideoSeekTargetUs(TargetSec, DurationUs);
}

bool GLVideoWindow::SeekToSeconds(double TargetSec, bool bCommit)
{
    if (!pGLVideo || !pGLVideo->formatContext)
        return false;
    StorePendingSeek(TargetSec);
    if (bCommit)
        pGLVideo->Seek(kSeekFromKeyFrame);
    return true;
}

double GLVideoWindow::GetDurationSeconds() const
{
    if (!pGLVideo || !pGLVideo->formatContext || pGLVideo->formatContext->duration <= 0)
        return 0.0;
    return double(pGLVideo->formatContext->duration) / 1e6;
}

double GLVideoWindow::GetPlaybackTimeSeconds() const
{
    if (!pGLVideo)
        return 0.0;
    return double(std::max<std::int64_t>(0, pGLVideo->GetAudioClockUs())) / 1e6;
}

const std::string& GLVideoWindow::LoadedFilePath() const
{
    static const std::string kNone;
    return pGLVideo ? pGLVideo->pFilename : kNone;
}

void GLVideoWindow::HandleMediaControlClick(int ButtonID)
{
    if (pGLVideo)
        RunVideoTransportButton(*pGLVideo, ButtonID);
}

// ----
// [Preview tile]
// ----

void GLVideoWindow::SetPreviewTileMode(bool bEnabled)
{
    bPreviewTileMode = bEnabled;
    if (pGLVideo)
        pGLVideo->SetAudioOutputEnabled(!bEnabled);
    ApplyPreviewTileMode();
}

void GLVideoWindow::ApplyPreviewTileMode()
{
    auto* Time = dynamic_cast<GLTimeControl*>(GetChild(kWindowTimeControlKey));
    auto* Strip = dynamic_cast<GLThumbnailStrip*>(GetChild(kWindowStripKey));
    auto* Controls = dynamic_cast<GLMediaControls*>(GetChild(kWindowControlsKey));
    if (!bPreviewTileMode) {
        if (Time) {
            Time->bVisible = true;
            Place(Time, ShiftedUp(kTimeControlPlace, TimelineShift, true));
        }
        if (Strip) {
            Strip->bVisible = true;
            Place(Strip, ShiftedUp(kStripPlace, TimelineShift, false));
        }
        if (Controls) {
            Controls->bVisible = true;
            Place(Controls, ShiftedUp(kControlsPlace, TimelineShift, false));
        }
        if (pGLVideo)
            pGLVideo->SetAudioOutputEnabled(true);
        return;
    }
    if (Time)
        Time->bVisible = false;
    if (Strip)
        Strip->bVisible = false;
    if (Controls) {
        Controls->bVisible = true;
        Place(Controls, kControlsTilePlace);
        Controls->IconPaddingPx = 7.0;
        Controls->PaddingPx = 4.0;
        Controls->GapPx = 5.0;
    }
    StatusBarFontPx = 8;
    StatusBarPaddingPx = 4.0;
    SetPreviewFocusSelected(bPreviewFocusSelected);
}

void GLVideoWindow::SetPreviewFocusSelected(bool bSelected)
{
    bPreviewFocusSelected = bSelected;
    if (!bPreviewTileMode)
        return;
    if (bSelected) {
        SetRGB(pBorderColor, 0.98f, 0.82f, 0.24f);
        SetRGB(pBorderColorFocussed, 1.0f, 0.90f, 0.30f);
    } else {
        SetRGB(pBorderColor, 0.42f, 0.56f, 0.72f);
        SetRGB(pBorderColorFocussed, 0.70f, 0.82f, 0.98f);
    }
}

// ----
// [Drawing]
// ----

void GLVideoWindow::PlaceTimelineWidgets(GLChildWindow* Time, GLChildWindow* Strip, GLChildWindow* Controls,
                                         double ContentHeightNdc)
{
    // The time control at least as tall as its In/Out tags need to stay clear of its time
    // labels; the strip and the transport row move up by what it gains, and the picture
    // gives it up.
    double Shift = 0.0;
    if (auto* TimeControl = dynamic_cast<GLTimeControl*>(Time); TimeControl && ContentHeightNdc > 0.0) {
        double WidthPx = 1.0, HeightPx = 1.0;
        DrawableSizePx(WidthPx, HeightPx);
        const double ContentPx = 0.5 * ContentHeightNdc * HeightPx;
        const double HavePx = (kTimeControlPlace.SY2 - kTimeControlPlace.SY1) * ContentPx;
        if (ContentPx > 1.0)
            Shift = std::clamp((TimeControl->MinimumHeightPx() - HavePx) / ContentPx, 0.0, 0.25);
    }
    if (Shift == TimelineShift)
        return;
    // A widget someone else placed elsewhere stays where they put it.
    const auto Follow = [&](GLChildWindow* Child, const Placement& At, bool bTopOnly) {
        if (!Child)
            return;
        const Placement Was = ShiftedUp(At, TimelineShift, bTopOnly);
        if (Child->SX1 == Was.SX1 && Child->SY1 == Was.SY1 && Child->SX2 == Was.SX2 && Child->SY2 == Was.SY2)
            Place(Child, ShiftedUp(At, Shift, bTopOnly));
    };
    Follow(Time, kTimeControlPlace, true);
    Follow(Strip, kStripPlace, false);
    Follow(Controls, kControlsPlace, false);
    TimelineShift = Shift;
}

// The picture ends where the highest visible widget begins, and keeps the top 20 %.
double GLVideoWindow::PictureSplit() const
{
    double Split = 1.0;
    for (int Key : {kWindowStripKey, kWindowControlsKey, kWindowTimeControlKey}) {
        const GLChildWindow* Child = GetChild(Key);
        if (Child && Child->bVisible)
            Split = std::min(Split, Child->SY1);
    }
    return std::clamp(Split, 0.2, 1.0);
}

void GLVideoWindow::Render(double DeltaX, double DeltaY)
{
    if (!bVisible)
        return;
    auto* Time = dynamic_cast<GLTimeControl*>(GetChild(kWindowTimeControlKey));
    auto* Strip = dynamic_cast<GLThumbnailStrip*>(GetChild(kWindowStripKey));
    auto* Controls = dynamic_cast<GLMediaControls*>(GetChild(kWindowControlsKey));
    double CX1 = 0.0, CY1 = 0.0, CX2 = 0.0, CY2 = 0.0;
    GetChildContentRect(CX1, CY1, CX2, CY2);
    if (!bPreviewTileMode)
        PlaceTimelineWidgets(Time, Strip, Controls, CY1 - CY2);

    if (pGLVideo) {
        const double AreaBottom = CY1 + (CY2 - CY1) * PictureSplit();
        // A file that did not open is said in a band above the kept file's picture.
        LoadNoticeNdc = LoadNoticeHeightNdc(CX2 - CX1, CY1 - AreaBottom);
        pGLVideo->X1 = CX1;
        pGLVideo->X2 = CX2;
        pGLVideo->Y1 = CY1 - LoadNoticeNdc;
        pGLVideo->Y2 = AreaBottom;
        if (bPreviewTileMode)
            pGLVideo->SetAudioOutputEnabled(false);
    }

    // The picture is drawn between the frame and the widgets, so each widget is drawn once,
    // over it.
    GLWindow::Render(DeltaX, DeltaY);
    if (bIconified) {
        // The range loop keeps running while only the title shows.
        UpdatePlaybackState();
        return;
    }
    double RenderDX = DeltaX, RenderDY = DeltaY;
    if (const Tarvik* App = p ? p->pTarvik : nullptr) {
        RenderDX += App->UiPanOffsetX;
        RenderDY += App->UiPanOffsetY;
    }
    RenderAudioPreloadOverlay(RenderDX, RenderDY);
}

void GLVideoWindow::RenderBeforeChildWindows(double DeltaX, double DeltaY)
{
    double CX1 = 0.0, CY1 = 0.0, CX2 = 0.0, CY2 = 0.0;
    GetChildContentRect(CX1, CY1, CX2, CY2);
    double WidthPx = 1.0, HeightPx = 1.0;
    DrawableSizePx(WidthPx, HeightPx);
    // The picture area's black starts just below the content's top: the title's descenders
    // reach a pixel into it.
    const double FillTop = CY1 - 2.0 * 2.0 / std::max(1.0, HeightPx);
    const double FillBottom = CY1 + (CY2 - CY1) * PictureSplit();
    Rend* R = Renderer();
    if (!pGLVideo && pEmptyHintLabel && !bPreviewTileMode) {
        if (R && R->beginFrame()) {
            // The picture area as it looks around a picture, with the hint in its middle.
            R->drawRect(float(CX1 + DeltaX), float(FillTop + DeltaY), float(CX2 + DeltaX), float(FillBottom + DeltaY),
                        GLColor(0.0f, 0.0f, 0.0f, 1.0f));
            R->flushFrame();
            // The whole area: the lines sit in its middle, however many the width wraps them to.
            FitEmptyHint(CX2 - CX1, FillTop - FillBottom);
            pEmptyHintLabel->Render(CX1, FillTop, CX2, FillBottom, DeltaX, DeltaY);
            R->endFrame();
        }
    }
    if (pGLVideo) {
        // A picture of another shape leaves black bars in its area.
        if (R && R->beginFrame()) {
            R->drawRect(float(pGLVideo->X1 + DeltaX), float(FillTop + DeltaY), float(pGLVideo->X2 + DeltaX),
                        float(pGLVideo->Y2 + DeltaY), GLColor(0.0f, 0.0f, 0.0f, 1.0f));
            R->endFrame();
        }
        pGLVideo->Render(DeltaX, DeltaY);
        if (LoadNoticeNdc > 0.0 && pLoadNoticeLabel && R && R->beginFrame()) {
            pLoadNoticeLabel->Render(CX1, CY1, CX2, CY1 - LoadNoticeNdc, DeltaX, DeltaY);
            R->endFrame();
        }
    }
    // The widgets that follow show the position of the picture just drawn.
    UpdatePlaybackState();
    if (R)
        R->flushFrame();
}

void GLVideoWindow::UpdatePlaybackState()
{
    auto* Time = dynamic_cast<GLTimeControl*>(GetChild(kWindowTimeControlKey));
    if (!Time)
        return;
    double Current = 0.0, Duration = 0.0;
    if (pGLVideo && pGLVideo->formatContext && pGLVideo->formatContext->duration > 0) {
        Current = double(std::max<std::int64_t>(0, pGLVideo->GetAudioClockUs())) / 1e6;
        Duration = double(pGLVideo->formatContext->duration) / 1e6;
    }
    Time->SetPlaybackState(Current, Duration);
    if (auto* Strip = dynamic_cast<GLThumbnailStrip*>(GetChild(kWindowStripKey)))
        Strip->SetPlaybackState(Current, Duration);
    UpdateRangeLoop(*Time, Current, Duration);
}

void GLVideoWindow::UpdateRangeLoop(GLTimeControl& TimeControl, double CurrentSec, double DurationSec)
{
    if (!pGLVideo || !TimeControl.HasRangeSelection() || !TimeControl.IsLoopRangeEnabled() ||
        TimeControl.bDragging) {
        bRangeLoopArmed = true;
        return;
    }
    if (!pGLVideo->bPlaying || pGLVideo->bPaused) {
        bRangeLoopArmed = true;
        return;
    }
    const double Start = TimeControl.RangeStartSec(), End = TimeControl.RangeEndSec();
    const double Fps = std::max(1.0, double(pGLVideo->FrameRate));
    const double Tolerance = std::max(1.5 / Fps, 0.015);
    if (CurrentSec >= End - Tolerance) {
        // One jump per arrival at Out: the next one needs the playhead well before it again.
        if (bRangeLoopArmed) {
            StorePendingSeek(Start);
            pGLVideo->Seek(kSeekFromKeyFrame);
            bRangeLoopArmed = false;
            TimeControl.SetPlaybackState(Start, DurationSec);
        }
    } else if (CurrentSec < End - 3.0 * Tolerance) {
        bRangeLoopArmed = true;
    }
}

void GLVideoWindow::RenderAudioPreloadOverlay(double DeltaX, double DeltaY)
{
    if (!pGLVideo || !pGLVideo->IsAudioEnvelopePreloading() || !pAudioPreloadLabel || !pAudioPreloadBar)
        return;
    Rend* R = Renderer();
    if (!R)
        return;
    double Width = 1.0, Height = 1.0;
    DrawableSizePx(Width, Height);
    const double VX1 = std::min(pGLVideo->X1, pGLVideo->X2), VX2 = std::max(pGLVideo->X1, pGLVideo->X2);
    const double CentreX = (pGLVideo->X1 + pGLVideo->X2) * 0.5 + DeltaX;
    const double CentreY = (pGLVideo->Y1 + pGLVideo->Y2) * 0.5 + DeltaY;
    const double VideoWidthPx = (VX2 - VX1) * Width * 0.5;
    const double PanelWPx = std::clamp(0.56 * VideoWidthPx, 220.0, 360.0);
    const double PanelHPx = 82.0;
    const double PX1 = CentreX - PanelWPx / Width, PX2 = CentreX + PanelWPx / Width;
    const double PTop = CentreY + PanelHPx / Height, PBottom = CentreY - PanelHPx / Height;
    const double InsetX = 14.0 * 2.0 / Width;

    const bool bDepth = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    R->flushFrame();
    if (bDepth)
        glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (R->beginFrame()) {
        R->drawRect(float(PX1), float(PTop), float(PX2), float(PBottom), GLColor(0.03f, 0.05f, 0.08f, 0.94f));
        R->drawPolyline({float(PX1), float(PTop), float(PX2), float(PTop), float(PX2), float(PBottom), float(PX1),
                         float(PBottom)},
                        GLColor(0.96f, 0.82f, 0.28f, 1.0f), 3.0f, true);
        R->endFrame();
    }

    pAudioPreloadLabel->sText = "Preloading Audio";
    const double LabelTop = PTop - 12.0 * 2.0 / Height;
    const double LabelBottom = LabelTop - 22.0 * 2.0 / Height;
    const double BarTop = LabelBottom - 8.0 * 2.0 / Height;
    const double BarBottom = BarTop - 26.0 * 2.0 / Height;
    pAudioPreloadBar->SetValue(pGLVideo->GetAudioEnvelopePreloadProgress() * 100.0);
    if (R->beginFrame()) {
        pAudioPreloadLabel->Render(PX1 + InsetX, LabelTop, PX2 - InsetX, LabelBottom, 0.0, 0.0);
        pAudioPreloadBar->Render(PX1 + InsetX, BarTop, PX2 - InsetX, BarBottom, 0.0, 0.0);
        R->endFrame();
    }
    if (bDepth) {
        R->flushFrame();
        glEnable(GL_DEPTH_TEST);
    }
    // The bar moves without input, and the overlay must go once the envelope is built.
    R->invalidateRectNDC(float(PX1), float(PTop), float(PX2), float(PBottom), RenderDamageReason::Animation);
}

// ----
// [Pointer]
// ----

bool GLVideoWindow::HandleGlobalKey(int KeySym, bool Shift, bool Control, bool Alt)
{
    (void)Shift;
    if (KeySym != kSpaceKey || Control || Alt || !pGLVideo)
        return false;
    // Space plays and pauses, as the transport row's Play and Pause do.
    const bool bRunning = pGLVideo->bPlaying && !pGLVideo->bPaused;
    HandleMediaControlClick(bRunning ? GLMediaControls::ButtonPause : GLMediaControls::ButtonPlay);
    return true;
}

void GLVideoWindow::EventMouseClick(int ButtonID, double x, double y)
{
    GLWindow::EventMouseClick(ButtonID, x, y);
    if (bPreviewTileMode && ButtonID == 0)
        SignalPreviewFocusRequested.emit(this);
}

void GLVideoWindow::EventMouseDoubleClick(int ButtonID)
{
    if (bPreviewTileMode && ButtonID == 0) {
        SignalPreviewFocusRequested.emit(this);
        return;
    }
    GLWindow::EventMouseDoubleClick(ButtonID);
}
