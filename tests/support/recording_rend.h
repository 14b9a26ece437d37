#pragma once
// RecordingRend: a Rend for toolkit tests that draws nothing and records every call with
// its arguments, so a test can assert what a widget drew, in which order, under which clip.
//
//   tarvik_test::RecordingRend Rend;
//   Core Root; Root.pRend = &Rend; p = &Root;         // widgets reach it through p->pRend
//   Widget.Render(...);
//   EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "drawRect", "endFrame"}));
//   EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
//   const auto Rects = Rend.CallsNamed("drawRect");   // Rects[0].Args = {x1, yTop, x2, yBottom}
//
// Failure injection: FailNextBeginFrames(n) makes the next n beginFrame calls return false
// (recorded with Result false); bFailAllBeginFrames refuses every group.
//
// Drawing calls are main-thread only; invalidateRectNDC and invalidateFullFrame may come from
// any thread and are recorded safely.
//
// Contract checks, collected in Errors() instead of failing at once: endFrame without an
// open group, PopScissor without a pushed clip, a draw call outside any group, and (through
// IsBalanced) groups or clips still open. Clear() forgets calls, errors and open state.
//
// Each call's record: Name; Args (the float arguments in signature order; drawTexturedQuad
// also gives U1..V2 and the blur amount there); Color; Texture; Points (point lists);
// Quads (drawTexturedQuads); bFlag (closed, blur flag); Reason (invalidate*); Result (what
// the call returned); GroupDepth and ScissorDepth at the time of the call.

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "core/rend.h"
#include "text/glcolor.h"

namespace tarvik_test {

struct RendCall
{
    std::string Name;
    std::vector<float> Args;
    GLColor Color;
    unsigned Texture = 0;
    std::vector<float> Points;
    std::vector<RendTexturedQuad> Quads;
    bool bFlag = false;
    RenderDamageReason Reason = RenderDamageReason::None;
    bool Result = true;
    int GroupDepth = 0;
    int ScissorDepth = 0;
};

class RecordingRend : public Rend
{
public:
    bool beginFrame() override;
    void endFrame() override;
    void flushFrame() override;

    bool drawRect(float X1, float YTop, float X2, float YBottom, const GLColor& Color) override;
    bool drawLine(float X1, float Y1, float X2, float Y2, const GLColor& Color, float Width) override;
    bool drawLines(const std::vector<float>& Points, const GLColor& Color, float Width) override;
    bool drawPolyline(const std::vector<float>& Points, const GLColor& Color, float Width, bool bClosed) override;
    bool drawTriangles(const std::vector<float>& Points, const GLColor& Color) override;
    bool drawTexturedQuad(unsigned Texture, float X1, float Y1, float X2, float Y2, float U1, float V1, float U2,
                          float V2, const GLColor& Color, float BlurAmount, bool bBlur) override;
    bool drawTexturedQuads(unsigned Texture, const std::vector<RendTexturedQuad>& Quads,
                           const GLColor& Color) override;

    bool PushScissor(float X1, float YTop, float X2, float YBottom) override;
    void PopScissor() override;
    // The intersection of the pushed clips, as the GL renderer keeps it.
    bool CurrentScissor(float& X1, float& YTop, float& X2, float& YBottom) const override;
    void DefineStencil(float X1, float Y1, float X2, float Y2) override;
    void BeginCoveringLayer() override;

    void invalidateRectNDC(float X1, float YTop, float X2, float YBottom, RenderDamageReason Reason) override;
    void invalidateFullFrame(RenderDamageReason Reason) override;
    void invalidateGLStateCache() override;
    bool isModernRendererReady() const override { return bModernReady; }

    bool BeginScreenFrame(int WidthPx, int HeightPx) override;
    void EndScreenFrame() override;

    // ---- Failure injection -------------------------------------------------------------
    void FailNextBeginFrames(int Count) { BeginFramesToFail = Count; }
    bool bFailAllBeginFrames = false;
    bool bModernReady = true;

    // ---- Inspection --------------------------------------------------------------------
    // Read once other threads are done invalidating.
    const std::vector<RendCall>& Calls() const { return Log; }
    std::vector<std::string> Names() const;
    std::vector<RendCall> CallsNamed(const std::string& Name) const;
    size_t Count(const std::string& Name) const;
    int GroupDepth() const { return OpenGroups; }
    int ScissorDepth() const { return OpenScissors; }
    // No contract errors and every group and clip closed.
    bool IsBalanced() const { return Problems.empty() && OpenGroups == 0 && OpenScissors == 0; }
    const std::vector<std::string>& Errors() const { return Problems; }
    // Errors and open groups/clips as one text, for assertion messages.
    std::string ErrorText() const;
    void Clear();

private:
    RendCall Make(const std::string& Name, std::vector<float> Args = {}) const;
    // Invalidation may come from other threads, so the log is appended under a lock.
    void Push(RendCall Call);
    void RequireGroup(const std::string& Name);

    mutable std::mutex Mutex;
    std::vector<RendCall> Log;
    std::vector<std::string> Problems;
    int OpenGroups = 0;
    int OpenScissors = 0;
    std::vector<std::array<float, 4>> Clips;
    int BeginFramesToFail = 0;
};

} // namespace tarvik_test
