#pragma once
// Rend: the desktop's immediate-mode 2D renderer as every window and widget sees it
// (p->pRend). The GL implementation lives in the shell; tests plug in a recording one.
//
// Coordinates are floats in normalised device coordinates (x right, y up, -1..1);
// rectangles are (x1, yTop, x2, yBottom); widths are pixels.
//
// Rules for callers:
// - Draw only between a true beginFrame() and its endFrame(). Groups nest: a window's
//   group encloses its widgets', which enclose the text renderer's.
// - Every endFrame() submits the batch, so raw GL state changed between groups cannot
//   corrupt batched drawing. Code that changes GL state itself (blend, stencil, scissor,
//   textures, programs) calls flushFrame() before and invalidateGLStateCache() after.
// - Idle frames are not drawn. Whatever changes its look without input (animation, a
//   finished job, an uploaded thumbnail, an arrived paste) must call invalidateRectNDC or
//   invalidateFullFrame every frame it changes, with the fitting reason (Animation for
//   animation). Invalidation is safe from any thread. A look that changes at a known time
//   (a caret's blink edge) asks for damage at that time instead (invalidateFullFrameAt),
//   while it is drawn; the loop sleeps until then.
// - A frame drawn for Animation damage is followed by another turn at the display's pace, so
//   an animation that reports its damage before drawing (in a window's BackgroundTick) keeps
//   its frames coming; it stops reporting when it stops, and the loop goes back to sleep.
// - Drawing is main-thread only.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/screen_recorder.h"

class GLColor;
class TTF;
class GPUReadbackQueue;
class Bezier;
class GLVideo;
class Quadrix;
struct AVFrame;

enum class RenderDamageReason : int
{
    None = 0,
    FullInvalidate = 1,
    Input = 2,
    WindowMove = 3,
    WindowResize = 4,
    Cef = 5,
    Telemetry = 6,
    Terminal = 7,
    Plugin = 8,
    Animation = 9,
    Profiler = 10,
    Cursor = 11,
    Unknown = 12,
};

struct RendTexturedQuad
{
    float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    float U1 = 0, V1 = 0, U2 = 0, V2 = 0;
};

// What was invalidated since the last ConsumeDamage(): a union rectangle in NDC and the
// set of reasons (bit n = reason n).
struct RenderDamage
{
    bool bAny = false;
    bool bFull = false;
    float X1 = 0, YTop = 0, X2 = 0, YBottom = 0;
    std::uint32_t ReasonMask = 0;

    bool HasReason(RenderDamageReason Reason) const { return (ReasonMask >> int(Reason)) & 1u; }
};

class Rend
{
public:
    virtual ~Rend();

    // Draw groups
    virtual bool beginFrame() = 0;
    virtual void endFrame() = 0;
    // Submits what is batched: before raw GL work and before a child draws under a new clip.
    // Leaves the renderer's own GL state applied, so raw GL changes made after it hold for
    // the groups drawn until invalidateGLStateCache().
    virtual void flushFrame() = 0;

    // Primitives; each returns true when drawn. Point lists are x, y float pairs.
    virtual bool drawRect(float X1, float YTop, float X2, float YBottom, const GLColor& Color) = 0;
    virtual bool drawLine(float X1, float Y1, float X2, float Y2, const GLColor& Color, float Width) = 0;
    // Independent segments: points taken two by two.
    virtual bool drawLines(const std::vector<float>& Points, const GLColor& Color, float Width) = 0;
    virtual bool drawPolyline(const std::vector<float>& Points, const GLColor& Color, float Width,
                              bool bClosed) = 0;
    // Filled triangles: points taken three by three.
    virtual bool drawTriangles(const std::vector<float>& Points, const GLColor& Color) = 0;
    // A region of an RGBA texture, texels multiplied by Color. (X1, Y1) samples (U1, V1) and
    // (X2, Y2) samples (U2, V2). BlurAmount > 0 with bBlur draws it blurred (halo sprites).
    virtual bool drawTexturedQuad(unsigned Texture, float X1, float Y1, float X2, float Y2, float U1,
                                  float V1, float U2, float V2, const GLColor& Color, float BlurAmount,
                                  bool bBlur) = 0;
    virtual bool drawTexturedQuads(unsigned Texture, const std::vector<RendTexturedQuad>& Quads,
                                   const GLColor& Color) = 0;

    // Clipping. The active clip is the intersection of every pushed rectangle; pop only after
    // a true push.
    virtual bool PushScissor(float X1, float YTop, float X2, float YBottom) = 0;
    virtual void PopScissor() = 0;
    // The active clip in NDC; false when nothing is clipped or the renderer does not say.
    virtual bool CurrentScissor(float& X1, float& YTop, float& X2, float& YBottom) const
    {
        (void)X1, (void)YTop, (void)X2, (void)YBottom;
        return false;
    }
    // Writes the rectangle into the stencil buffer and sets the test to pass inside it. The
    // caller enables GL_STENCIL_TEST just before and disables it after the clipped drawing.
    virtual void DefineStencil(float X1, float Y1, float X2, float Y2) = 0;

    // What the current window draws from here on is a layer over what it drew before (a modal
    // box over its page), as a window over another is. Drawing is unchanged; a renderer that
    // watches the layout judges each layer on its own.
    virtual void BeginCoveringLayer() {}
    // What a control drawn by hand rather than as a widget is: a caption (a button, toggle, tab
    // segment or column heading), a text field (an editable one scrolls its text under the
    // caret), a list or table, or a table column whose texts are cut at their end where they
    // do not fit (a process's command line: what shows is each text's start).
    enum class ControlKind
    {
        Caption,
        Field,
        EditableField,
        List,
        Column,
    };
    // The current window drew such a control here, meaning to show Text (a list's or a
    // column's: the texts of its rows in sight, one a line, or none).
    // Drawing is unchanged; a renderer that watches the layout judges the text inside by what
    // the control is.
    virtual void NoteControl(float X1, float YTop, float X2, float YBottom, ControlKind Kind, const std::string& Text)
    {
        (void)X1, (void)YTop, (void)X2, (void)YBottom, (void)Kind, (void)Text;
    }
    void NoteCaption(float X1, float YTop, float X2, float YBottom, const std::string& Caption)
    {
        NoteControl(X1, YTop, X2, YBottom, ControlKind::Caption, Caption);
    }

    // Damage, from any thread.
    virtual void invalidateRectNDC(float X1, float YTop, float X2, float YBottom, RenderDamageReason Reason);
    virtual void invalidateFullFrame(RenderDamageReason Reason);
    // Called (on the invalidating thread, no lock held) after every invalidation, so a main
    // loop asleep in its event wait can wake up. Null removes it.
    using DamageWakeFn = void (*)(void* User);
    void SetDamageWake(DamageWakeFn Wake, void* User);
    bool HasDamage() const;
    // The damage gathered so far, cleared, with the timed damage asked for by the frame it
    // starts (each drawn frame asks again for what it still shows).
    RenderDamage ConsumeDamage();
    // Whether the damage last consumed held the Animation reason.
    bool LastDamageAnimated() const;

    // Main thread, while drawing: the whole frame is damaged at Due. The earliest request of
    // a frame stands until the next frame starts.
    using Clock = std::chrono::steady_clock;
    void invalidateFullFrameAt(Clock::time_point Due, RenderDamageReason Reason);
    // Milliseconds until the timed damage is due, rounded up (0: due), -1 without one.
    long long MsUntilTimedDamage(Clock::time_point Now) const;
    // The frame loop: timed damage that is due becomes damage; true when some did.
    bool ApplyDueTimedDamage(Clock::time_point Now);

    // The caller changed GL state itself; the next draw sets everything again.
    virtual void invalidateGLStateCache() = 0;
    // Render-to-texture works.
    virtual bool isModernRendererReady() const = 0;

    // Screen frames, driven by the main loop: BeginScreenFrame takes the damage, advances
    // Frame, sinFrame and cosFrame and prepares the target; EndScreenFrame submits.
    virtual bool BeginScreenFrame(int WidthPx, int HeightPx) = 0;
    virtual void EndScreenFrame() = 0;

    // ---- Screen recorder ----
    // Each passes to pRecorder. Without one nothing changes and each answers
    // kScreenRecorderUnavailable: through Error where it takes one, in the status's LastError.
    // The user's command (F9): starts at RecordingCaptureFPS, limited by the pace the loop
    // draws at, the drawable's size and the focused window; or stops the running recording.
    bool ToggleRecording(std::string* Error = nullptr);
    ScreenRecorderStatus GetRecordingStatusSnapshot() const;
    ScreenRecorderAudioSource GetRecordingAudioSourceMode(std::string* Error = nullptr) const;
    bool SetRecordingAudioSourceMode(ScreenRecorderAudioSource Mode, std::string* Error = nullptr);
    std::string GetRecordingAudioCaptureDeviceName(std::string* Error = nullptr) const;
    bool SetRecordingAudioCaptureDeviceName(const std::string& Name, std::string* Error = nullptr);
    std::vector<std::string> GetRecordingAudioCaptureDeviceNames(std::string* Error) const;
    bool GetRecordingCaptureCursor(std::string* Error = nullptr) const;
    bool SetRecordingCaptureCursor(bool bCapture, std::string* Error = nullptr);
    // The video decode thread's audio frames; false when the recorder does not take them.
    bool QueueRecordingAudioFrameRef(GLVideo* Video, const AVFrame* Frame, std::int64_t PtsUs);
    // The renderer after each drawn frame, before it is shown: ends a recording whose encoder
    // failed, then lets a running one capture the frame.
    void PumpRecording(const ScreenRecorderFrame& Drawn);
    // Seconds until a running recording's next capture is due (0: now); negative when none
    // runs. The loop draws a frame for each capture.
    double SecondsUntilRecordingCapture() const;

    // Not owned; null when there is none. Set before any video plays, cleared after.
    ScreenRecorder* pRecorder = nullptr;
    // Frames a second a new recording asks for.
    double RecordingCaptureFPS = 30.0;

    // Shared text renderer; null means no text.
    TTF* pTTF = nullptr;
    // The text grid; null until its owner creates one, which also deletes it.
    Quadrix* pQuadrix = nullptr;
    // Default text pixel sizes.
    int FontSmallerPx = 14;
    int FontSmallPx = 16;
    // Frames drawn, and the sine and cosine of an angle that turns a little every frame.
    std::uint64_t Frame = 0;
    float sinFrame = 0.0f;
    float cosFrame = 1.0f;
    // Screenshot readback (3 slots) and the debug curve; owned by the implementation.
    GPUReadbackQueue* pReadbackQueue = nullptr;
    Bezier* pBezier = nullptr;

protected:
    // Advances Frame, sinFrame and cosFrame by one frame.
    void AdvanceFrameCounters();

private:
    void WakeAfterDamage();

    mutable std::mutex DamageMutex;
    RenderDamage Damage;
    bool bLastDamageAnimated = false;
    bool bTimedDamage = false;
    Clock::time_point TimedDamageDue{};
    RenderDamageReason TimedDamageReason = RenderDamageReason::None;
    DamageWakeFn DamageWake = nullptr;
    void* DamageWakeUser = nullptr;
};

// Text of every recorder forward while no recorder exists.
inline constexpr const char* kScreenRecorderUnavailable = "Screen recorder not available.";
