#pragma once
// GLVideoWindow: the "Video Analysis" window. One file played by a GLVideo in the upper part
// of the window; below it a transport row, a thumbnail strip and a time control (children 2,
// 1 and 0) with the In/Out range and markers. Plays the range in a loop when the time control
// asks for it, shows a progress overlay while the audio envelope is built, and can shrink to
// a compact preview tile (transport row only, no sound) that reports clicks to its owner.
//
// The desktop's main video window lives under window id 3; the clip editor and the media bin
// find it there, call LoadVideoFile and read the range of child 0. The timeline widgets are
// built once: their callbacks read the current video, so loading another file rewires
// nothing. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/glwindow.h"
#include "ui/signalslot.h"

class GLVideo;
class GLChildWindow;
class GLLabel;
class GLProgressBar;
class GLTimeControl;

class GLVideoWindow : public GLWindow
{
public:
    // The window id where the desktop keeps its main video window, and the name the desktop
    // lists it under.
    static constexpr std::uint64_t kMainWindowId = 3;
    static constexpr const char* kRegistryName = "Video";

    GLVideoWindow();
    // A video on the path, opened by Init.
    GLVideoWindow(unsigned long iWindowID, std::string sVideoFileName);
    GLVideoWindow(unsigned long iWindowID, std::string sVideoFileName, bool bStartAsPreviewTile);
    ~GLVideoWindow() override;

    // False without a video, or when it does not open: the window then has its widgets but
    // no video, and says in its picture area how to open a file.
    bool Init() override;
    void Destroy() override;
    void Render(double DeltaX, double DeltaY) override;
    void EventMouseClick(int ButtonID, double x, double y) override;
    void EventMouseDoubleClick(int ButtonID) override;
    // Space plays and pauses the video.
    bool HandleGlobalKey(int KeySym, bool Shift, bool Control, bool Alt) override;

    // False for an empty path or a file that does not open (the current video stays).
    bool LoadVideoFile(const std::string& Path, bool bAutoPlay);
    // The sentence on the last file that did not play ("Cannot play "x.avi": ..."), shown in
    // the picture area while no video is loaded; empty once a file loads.
    const std::string& LoadFailure() const { return LoadFailureText; }
    // The line above the picture while a file that did not open leaves the one before it
    // loaded ("Could not open "x.wav": ... Still showing y.mp4."); empty once a file loads.
    const std::string& LoadNotice() const { return LoadNoticeText; }
    void SetPreviewTileMode(bool bEnabled);
    bool IsPreviewTileMode() const { return bPreviewTileMode; }
    // The border colours of a tile; kept for when tile mode comes.
    void SetPreviewFocusSelected(bool bSelected);
    // Stores the clamped target as the pending seek position and, with bCommit, seeks to any
    // frame there; false without an open video.
    bool SeekToSeconds(double TargetSec, bool bCommit);
    double GetDurationSeconds() const;
    double GetPlaybackTimeSeconds() const;
    // The video's file name; empty without one.
    const std::string& LoadedFilePath() const;
    void HandleMediaControlClick(int ButtonID);

    // Owned.
    GLVideo* pGLVideo = nullptr;
    // The preload overlay's widgets (not window children).
    std::unique_ptr<GLLabel> pAudioPreloadLabel;
    std::unique_ptr<GLProgressBar> pAudioPreloadBar;
    // The line shown in the picture area while no video is loaded (not a window child).
    std::unique_ptr<GLLabel> pEmptyHintLabel;
    // The band above the picture that shows LoadNotice (not a window child).
    std::unique_ptr<GLLabel> pLoadNoticeLabel;
    Signal<GLVideoWindow*> SignalPreviewFocusRequested;

private:
    // The time control, strip and transport row, and the overlay labels.
    void BuildWidgets();
    void ApplyPreviewTileMode();
    // The time control, strip and transport row at their places, moved up as far as the time
    // control needs for its tags at the window's size.
    void PlaceTimelineWidgets(GLChildWindow* Time, GLChildWindow* Strip, GLChildWindow* Controls,
                              double ContentHeightNdc);
    // Stores the clamped target in the video's pending seek position.
    void StorePendingSeek(double TargetSec);
    // Jumps back to In when playback reaches Out with looping on (once per arrival).
    void UpdateRangeLoop(GLTimeControl& TimeControl, double CurrentSec, double DurationSec);
    void RenderAudioPreloadOverlay(double DeltaX, double DeltaY);
    // The picture, then the playback position pushed to the widgets drawn next.
    void RenderBeforeChildWindows(double DeltaX, double DeltaY) override;
    // The time control and strip told the position and length; then the range loop.
    void UpdatePlaybackState();
    // The share of the content, from its top, that the picture takes.
    double PictureSplit() const;
    void DestroyVideo();
    // Logs the failure and says it in the picture area: above the hint without a video, in
    // the notice band above the picture of Kept, the file that stays loaded.
    void ShowLoadFailure(const std::string& Path, const std::string& Reason, const GLVideo* Kept);
    // The notice band's height (NDC) in a picture area of these sizes; 0 without a notice.
    double LoadNoticeHeightNdc(double AreaWidthNdc, double AreaHeightNdc);
    // The hint, after the reason a file did not play, in the lines a picture area of these
    // sizes holds.
    void FitEmptyHint(double AreaWidthNdc, double AreaHeightNdc);

    std::string LoadFailureText;
    std::string LoadNoticeText;
    // The names in LoadFailureText and LoadNoticeText (the file that did not open, then the
    // one still shown): a sentence too long for its lines loses their middle first.
    std::string FailedName;
    std::vector<std::string> NoticeNames;
    // The notice band's height as the last Render placed the picture below it.
    double LoadNoticeNdc = 0.0;
    // How far up (a fraction of the content) the timeline widgets sit from their places.
    double TimelineShift = 0.0;
    bool bRangeLoopArmed = true;
    bool bPreviewTileMode = false;
    bool bPreviewFocusSelected = false;
};
