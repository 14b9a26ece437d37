#pragma once
// GLRend: the desktop's renderer on OpenGL 3.3 core. Every primitive becomes triangles in
// one vertex batch (position, texture coordinate, colour) drawn by one GLSL 330 program;
// the batch is submitted at every endFrame, at flushFrame and before any clip change, and a
// change of texture starts a new draw call. Lines are quads, so pixel widths work in the
// core profile (glLineWidth above 1 does not).
//
// Life cycle: construct (no GL), Init once the context is current, Destroy before the
// context goes; the destructor makes no GL call. Owns a TTF, the 3-slot screenshot readback
// queue and the debug curve; pTTF points at its own TTF until a caller lends another (or
// none). Init and Destroy start and release only the renderer's own TTF: a lent one is its
// lender's, who releases it, before or after the renderer.

#include <memory>
#include <string>
#include <vector>

#include "core/rend.h"

class GLRend : public Rend
{
public:
    GLRend();
    ~GLRend() override;
    GLRend(const GLRend&) = delete;
    GLRend& operator=(const GLRend&) = delete;

    // Needs a current 3.3 core context. False with the reason when the program cannot be
    // built; drawing then refuses every group.
    bool Init(std::string* Error = nullptr);
    // Releases every GL object (the release hooks' shared objects, then its own text
    // renderer's) and the GPU profiler's queries, which belong to this context. Safe to call
    // twice.
    void Destroy();
    bool IsReady() const { return bReady; }

    // Pixel size of the render target; lines widths and clips convert through it.
    void SetTargetSize(int WidthPx, int HeightPx);
    int GetTargetWidth() const { return TargetW; }
    int GetTargetHeight() const { return TargetH; }

    // ---- Rend ------------------------------------------------------------------------------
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
    bool CurrentScissor(float& X1, float& YTop, float& X2, float& YBottom) const override;
    void DefineStencil(float X1, float Y1, float X2, float Y2) override;

    void invalidateGLStateCache() override;
    bool isModernRendererReady() const override { return bModernReady; }

    // Sets the viewport to the target, clears it and takes the damage. Each screen frame is
    // one GPUProfiler frame (BeginFrame here, EndFrame in EndScreenFrame).
    bool BeginScreenFrame(int WidthPx, int HeightPx) override;
    void EndScreenFrame() override;

    // Open draw groups and pushed clips (both 0 between screen frames when callers balance).
    int GetGroupDepth() const { return GroupDepth; }
    size_t GetScissorDepth() const { return ScissorStack.size(); }
    // Draw calls issued since Init.
    std::uint64_t GetDrawCallCount() const { return DrawCalls; }
    // Storage of the vertex buffer: about twice the busiest frame's vertices at most.
    size_t GetVertexBufferBytes() const { return VboBytes; }

private:
    struct Vertex
    {
        float X, Y, U, V, R, G, B, A;
    };
    enum class Shade : int
    {
        Colour = 0,
        Texture = 1,
        BlurredTexture = 2,
    };
    struct Segment
    {
        unsigned Texture = 0;
        Shade Mode = Shade::Colour;
        float Blur = 0.0f;
        int First = 0;
        int Count = 0;
    };
    struct PixelRect
    {
        int X = 0, Y = 0, W = 0, H = 0;
    };

    // Appends vertices (a multiple of 3) under one texture and shading mode.
    void Append(unsigned Texture, Shade Mode, float Blur, const Vertex* Vertices, size_t Count);
    void AppendQuad(const Vertex& A, const Vertex& B, const Vertex& C, const Vertex& D);
    // A segment of Width pixels as a quad.
    void AppendThickLine(float X1, float Y1, float X2, float Y2, const GLColor& Color, float Width);
    void Flush();
    void ApplyState();
    void ApplyScissor();
    PixelRect ToPixels(float X1, float YTop, float X2, float YBottom) const;

    bool bReady = false;
    bool bModernReady = false;
    bool bStateCached = false;
    int GroupDepth = 0;
    int TargetW = 1, TargetH = 1;

    // One program per Shade, indexed by it.
    static constexpr int kShadeModes = 3;
    unsigned Programs[kShadeModes] = {0, 0, 0};
    unsigned Vao = 0, Vbo = 0;
    int UniformBlur = -1;
    size_t VboBytes = 0;
    size_t VboCursor = 0;
    bool bOrphanVertexBuffer = true;
    // Last values given to GL; reset by invalidateGLStateCache. CachedMode is the Shade whose
    // program is in use.
    int CachedMode = -1;
    float CachedBlur = -1.0f;
    unsigned CachedTexture = ~0u;

    std::vector<Vertex> Batch;
    std::vector<Segment> Segments;
    std::vector<PixelRect> ScissorStack;
    std::uint64_t DrawCalls = 0;

    std::unique_ptr<TTF> OwnedTTF;
    std::unique_ptr<GPUReadbackQueue> OwnedReadback;
    std::unique_ptr<Bezier> OwnedBezier;
};
