/*
 * Turns drawing, clip and frame calls into RendCall records appended to Log, without producing
 * pixels. Make stamps a record with the current group and clip depths, the calling method fills in
 * further fields, and Push appends it under Mutex. beginFrame/endFrame and PushScissor/PopScissor
 * keep the depths, while misuse goes to Problems, which ErrorText later joins into one text. The
 * lock guards Log alone, so depths, clips and problems must stay on the drawing thread.
 */
#include "recording_rend.h"

#include <algorithm>
#include <array>

namespace tarvik_test {

// Reads the depths without the lock, so it belongs to the drawing thread. Methods that change a
// depth call it before the change: with no group open, beginFrame is logged at GroupDepth 0 and a
// drawRect after it at 1.
RendCall RecordingRend::Make(const std::string& Name, std::vector<float> Args) const
{
    RendCall Call;
    Call.Name = Name;
    Call.Args = std::move(Args);
    Call.GroupDepth = OpenGroups;
    Call.ScissorDepth = OpenScissors;
    return Call;
}

// The lock is released on return, so the invalidate methods enter the base class without holding
// it. Mutex is not recursive, so a caller must not already hold it.
void RecordingRend::Push(RendCall Call)
{
    std::lock_guard Lock(Mutex);
    Log.push_back(std::move(Call));
}

// Notes the problem but lets the call go on: an ungrouped draw is still logged and still returns
// true.
void RecordingRend::RequireGroup(const std::string& Name)
{
    if (OpenGroups <= 0)
        Problems.push_back(Name + " outside a beginFrame/endFrame group");
}

bool RecordingRend::beginFrame()
{
    bool bOk = !bFailAllBeginFrames;
    // The count is used up even while bFailAllBeginFrames is set. After FailNextBeginFrames(2),
    // two calls return false and the third succeeds unless that flag is on.
    if (BeginFramesToFail > 0) {
        --BeginFramesToFail;
        bOk = false;
    }
    RendCall Call = Make("beginFrame");
    Call.Result = bOk;
    // A refused group is not opened, so an endFrame after it would close an outer group or be
    // noted as a problem.
    if (bOk)
        ++OpenGroups;
    Push(std::move(Call));
    return bOk;
}

void RecordingRend::endFrame()
{
    Push(Make("endFrame"));
    // The stray call is already logged; returning here keeps the depth from going negative and
    // cancelling out a later unclosed group.
    if (OpenGroups <= 0) {
        Problems.emplace_back("endFrame without an open group");
        return;
    }
    --OpenGroups;
}

void RecordingRend::flushFrame()
{
    Push(Make("flushFrame"));
}

bool RecordingRend::drawRect(float X1, float YTop, float X2, float YBottom, const GLColor& Color)
{
    RequireGroup("drawRect");
    RendCall Call = Make("drawRect", {X1, YTop, X2, YBottom});
    Call.Color = Color;
    Push(std::move(Call));
    return true;
}

bool RecordingRend::drawLine(float X1, float Y1, float X2, float Y2, const GLColor& Color, float Width)
{
    RequireGroup("drawLine");
    RendCall Call = Make("drawLine", {X1, Y1, X2, Y2, Width});
    Call.Color = Color;
    Push(std::move(Call));
    return true;
}

bool RecordingRend::drawLines(const std::vector<float>& Points, const GLColor& Color, float Width)
{
    RequireGroup("drawLines");
    RendCall Call = Make("drawLines", {Width});
    Call.Points = Points;
    Call.Color = Color;
    Push(std::move(Call));
    return true;
}

bool RecordingRend::drawPolyline(const std::vector<float>& Points, const GLColor& Color, float Width, bool bClosed)
{
    RequireGroup("drawPolyline");
    RendCall Call = Make("drawPolyline", {Width});
    Call.Points = Points;
    Call.Color = Color;
    Call.bFlag = bClosed;
    Push(std::move(Call));
    return true;
}

bool RecordingRend::drawTriangles(const std::vector<float>& Points, const GLColor& Color)
{
    RequireGroup("drawTriangles");
    RendCall Call = Make("drawTriangles");
    Call.Points = Points;
    Call.Color = Color;
    Push(std::move(Call));
    return true;
}

bool RecordingRend::drawTexturedQuad(unsigned Texture, float X1, float Y1, float X2, float Y2, float U1, float V1,
                                     float U2, float V2, const GLColor& Color, float BlurAmount, bool bBlur)
{
    RequireGroup("drawTexturedQuad");
    RendCall Call = Make("drawTexturedQuad", {X1, Y1, X2, Y2, U1, V1, U2, V2, BlurAmount});
    Call.Texture = Texture;
    Call.Color = Color;
    Call.bFlag = bBlur;
    Push(std::move(Call));
    return true;
}

bool RecordingRend::drawTexturedQuads(unsigned Texture, const std::vector<RendTexturedQuad>& Quads,
                                      const GLColor& Color)
{
    RequireGroup("drawTexturedQuads");
    RendCall Call = Make("drawTexturedQuads");
    Call.Texture = Texture;
    Call.Quads = Quads;
    Call.Color = Color;
    Push(std::move(Call));
    return true;
}

bool RecordingRend::PushScissor(float X1, float YTop, float X2, float YBottom)
{
    Push(Make("PushScissor", {X1, YTop, X2, YBottom}));
    ++OpenScissors;
    std::array<float, 4> Clip{X1, YTop, X2, YBottom};
    if (!Clips.empty()) {
        const std::array<float, 4>& Outer = Clips.back();
        // Y grows upwards, so the intersection takes the smaller top and the larger bottom.
        // Pushing {0, 2, 2, 0} inside {-1, 1, 1, -1} stores {0, 1, 1, 0}. Clips that do not
        // overlap are stored as an inverted rectangle.
        Clip = {std::max(X1, Outer[0]), std::min(YTop, Outer[1]), std::min(X2, Outer[2]), std::max(YBottom, Outer[3])};
    }
    Clips.push_back(Clip);
    return true;
}

void RecordingRend::PopScissor()
{
    Push(Make("PopScissor"));
    if (OpenScissors <= 0) {
        Problems.emplace_back("PopScissor without a pushed clip");
        return;
    }
    --OpenScissors;
    if (!Clips.empty())
        Clips.pop_back();
}

bool RecordingRend::CurrentScissor(float& X1, float& YTop, float& X2, float& YBottom) const
{
    // Without a clip the outputs are left untouched, so the caller must check the result.
    if (Clips.empty())
        return false;
    X1 = Clips.back()[0], YTop = Clips.back()[1], X2 = Clips.back()[2], YBottom = Clips.back()[3];
    return true;
}

void RecordingRend::DefineStencil(float X1, float Y1, float X2, float Y2)
{
    Push(Make("DefineStencil", {X1, Y1, X2, Y2}));
}

void RecordingRend::BeginCoveringLayer()
{
    Push(Make("BeginCoveringLayer"));
}

void RecordingRend::invalidateRectNDC(float X1, float YTop, float X2, float YBottom, RenderDamageReason Reason)
{
    // Not Make: the group and clip depths belong to the drawing thread.
    RendCall Call;
    Call.Name = "invalidateRectNDC";
    Call.Args = {X1, YTop, X2, YBottom};
    Call.Reason = Reason;
    Push(std::move(Call));
    Rend::invalidateRectNDC(X1, YTop, X2, YBottom, Reason);
}

void RecordingRend::invalidateFullFrame(RenderDamageReason Reason)
{
    // Filled by hand as in invalidateRectNDC, so both depths read 0 whatever the drawing thread
    // has open.
    RendCall Call;
    Call.Name = "invalidateFullFrame";
    Call.Reason = Reason;
    Push(std::move(Call));
    Rend::invalidateFullFrame(Reason);
}

void RecordingRend::invalidateGLStateCache()
{
    Push(Make("invalidateGLStateCache"));
}

bool RecordingRend::BeginScreenFrame(int WidthPx, int HeightPx)
{
    Push(Make("BeginScreenFrame", {float(WidthPx), float(HeightPx)}));
    ConsumeDamage();
    AdvanceFrameCounters();
    return true;
}

void RecordingRend::EndScreenFrame()
{
    Push(Make("EndScreenFrame"));
}

std::vector<std::string> RecordingRend::Names() const
{
    std::lock_guard Lock(Mutex);
    std::vector<std::string> Out;
    for (const RendCall& Call : Log)
        Out.push_back(Call.Name);
    return Out;
}

std::vector<RendCall> RecordingRend::CallsNamed(const std::string& Name) const
{
    std::lock_guard Lock(Mutex);
    std::vector<RendCall> Out;
    for (const RendCall& Call : Log) {
        if (Call.Name == Name)
            Out.push_back(Call);
    }
    return Out;
}

size_t RecordingRend::Count(const std::string& Name) const
{
    std::lock_guard Lock(Mutex);
    size_t N = 0;
    for (const RendCall& Call : Log)
        N += Call.Name == Name;
    return N;
}

std::string RecordingRend::ErrorText() const
{
    // A lone beginFrame gives "1 group(s) open; ", a balanced run an empty string.
    std::string Text;
    for (const std::string& Problem : Problems)
        Text += Problem + "; ";
    if (OpenGroups)
        Text += std::to_string(OpenGroups) + " group(s) open; ";
    if (OpenScissors)
        Text += std::to_string(OpenScissors) + " clip(s) open; ";
    return Text;
}

// bFailAllBeginFrames and bModernReady are kept, so a test that changed them must reset them
// itself.
void RecordingRend::Clear()
{
    {
        std::lock_guard Lock(Mutex);
        Log.clear();
    }
    Problems.clear();
    OpenGroups = 0;
    OpenScissors = 0;
    Clips.clear();
    BeginFramesToFail = 0;
}

} // namespace tarvik_test
