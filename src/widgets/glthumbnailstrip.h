#pragma once
// GLThumbnailStrip: the video player's timeline strip. Frame thumbnails spread over the
// widget's width, the played part shaded, a playhead at the playback time and, under the
// pointer, a hover line, an enlarged preview of the nearest thumbnail (a popup that extends
// above the widget, unclipped) and a time label. Pressing and dragging scrubs: every frame
// of the drag emits SignalSeekPreview (the press frame twice), the release one
// SignalSeekCommitted.
//
// The strip owns no video: it pulls the thumbnails, the preload flag and the progress through
// three providers, called on the main thread in every drawn frame, and uploads the
// thumbnails as textures only when the provider reports a new revision. Thumbnails are
// outside data (decoded video, cache files): a side of 0 or less or above the GL limit, or
// fewer bytes than the size needs, is skipped, as is one whose upload fails.
//
// PaddingPx and GapPx are half-pixels: they are divided by the screen size, not twice it.
// The strip saves no state of its own. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/glchildwindow.h"
#include "ui/signalslot.h"
#include "video/glvideo.h"

class GLColor;

class GLThumbnailStrip : public GLChildWindow
{
public:
    struct UploadedThumbnail
    {
        double TimeSec = 0.0;
        int Width = 0;
        int Height = 0;
        // GL texture name, 0 for none.
        unsigned TextureID = 0;
    };
    // Fills the thumbnails and their revision; false when none are available. The revision
    // changes whenever the set does.
    using ThumbnailProviderFn = std::function<bool(std::vector<GLVideo::TimelineThumbnail>&, std::uint64_t&)>;

    GLThumbnailStrip();
    explicit GLThumbnailStrip(int iChildWindowID);
    // Frees the list of uploaded thumbnails without touching GL (Destroy deletes textures).
    ~GLThumbnailStrip() override;

    // The palette from the theme.
    bool Init() override;
    // Deletes the textures, then the palette.
    void Destroy() override;

    // Placement in the host window, then the six-argument render.
    void Render(double DeltaX, double DeltaY) override;
    // Uploads a new thumbnail revision, then draws strip, playhead, hover, popup and labels.
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void EventMouseOut() override;
    // Hover and the scrub (the left button is polled here, not taken through EventMouseClick).
    void MouseProcessing() override;

    // Duration at least 0, the time within 0 .. duration; the preview follows unless a scrub
    // is in progress.
    void SetPlaybackState(double NewCurrentTimeSec, double NewDurationSec);

    // ---- Fields --------------------------------------------------------------------------
    // Owned, from Init to Destroy.
    GLColor* pBackColor = nullptr;
    GLColor* pFrameColor = nullptr;
    GLColor* pPlayedShadeColor = nullptr;
    GLColor* pCursorColor = nullptr;
    GLColor* pHoverColor = nullptr;
    GLColor* pTextColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pBorderFocusColor = nullptr;
    double DurationSec = 0.0;
    double CurrentTimeSec = 0.0;
    // Follows the playback time, and the pointer while a scrub runs.
    double PreviewTimeSec = 0.0;
    // Pixels.
    double BorderWidth = 5.0;
    // Half-pixels (see above).
    double PaddingPx = 6.0;
    double GapPx = 6.0;
    // 0 or less: the renderer's FontSmallerPx.
    int FontPx = 0;
    bool bDragging = false;
    bool bHover = false;
    ThumbnailProviderFn ThumbnailProvider;
    std::function<bool()> IsPreloadingProvider;
    std::function<double()> PreloadProgressProvider;
    Signal<double> SignalSeekPreview;
    Signal<double> SignalSeekCommitted;

private:
    friend struct GLThumbnailStripAccess; // tests look at the uploads and the mapping

    // Uploads the provider's thumbnails when its revision is new; true when it uploaded.
    bool SyncThumbnails();
    void ReleaseTextures();
    double TimeForMouse(double MouseX) const;
    double XForTime(double TimeSec) const;
    const UploadedThumbnail* FindNearestThumbnail(double TimeSec) const;
    void DeleteColours();

    double HoverTimeSec = 0.0;
    std::uint64_t UploadedRevision = 0;
    std::vector<UploadedThumbnail> UploadedThumbnails;
};

// "MM:SS" below an hour, "H:MM:SS" from an hour on; seconds rounded half away from zero,
// negative as 0, not finite as "00:00".
std::string FormatStripTime(double Seconds);

// The preview popup's image in pixels for a thumbnail of Width x Height: 2.9 times the width,
// limited to 280 .. 455, at the thumbnail's aspect.
void StripPopupSizePx(int Width, int Height, double& OutWidthPx, double& OutHeightPx);

// The texture over the rectangle, its first row at Y1, in a group of its own; nothing for
// texture 0 or without a renderer.
void DrawTexturedRect(unsigned Texture, double X1, double Y1, double X2, double Y2);
