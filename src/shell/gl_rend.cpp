// GLRend: the GLSL 330 program, the one vertex batch every primitive appends to (lines as
// quads), the frames and groups, the state and scissor changes that flush the batch, the
// drawing entry points, clipping by scissor and stencil, and the per-screen frames. One file,
// because every entry point shares the batch and the rules for when it is submitted.
//
// Sections, in order: [Groups], [Batching], [Primitives], [Clipping], [Screen frames]
#include "shell/gl_rend.h"

#include <algorithm>
#include <cmath>

#include <GL/gl.h>
#include <GL/glext.h>

#include "core/core.h"
#include "core/mouse.h"
#include "gfx_desktop/bezier.h"
#include "gfx/gl_program.h"
#include "gfx/gl_release_hooks.h"
#include "gfx/gpu_profiler.h"
#include "gfx/gpu_readback_queue.h"
#include "text/gltheme.h"
#include "text/ttf.h"

namespace {

constexpr size_t kReadbackSlots = 3;
// First vertex buffer size: 2048 vertices; it doubles whenever a frame needs more.
constexpr size_t kMinVertexBufferBytes = size_t(64) << 10;

const char* kVertexSource = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aTexCoord;
layout(location = 2) in vec4 aColour;
out vec2 vTexCoord;
out vec4 vColour;
void main()
{
    gl_Position = vec4(aPosition, 0.0, 1.0);
    vTexCoord = aTexCoord;
    vColour = aColour;
}
)";

// Mode 0 plain colour, 1 texel times colour, 2 the same through a 5 x 5 box blur whose taps
// lie uBlur texels apart (halo sprites). One program per mode (SHADE_MODE, set before this
// text): a software rasterizer runs every path of a branch on a uniform for every fragment,
// so one program with all three would pay the blur's 25 taps on each plain pixel.
const char* kFragmentSource = R"(
in vec2 vTexCoord;
in vec4 vColour;
uniform sampler2D uTexture;
uniform float uBlur;
out vec4 FragColour;
void main()
{
#if SHADE_MODE == 0
    FragColour = vColour;
#elif SHADE_MODE == 1
    FragColour = texture(uTexture, vTexCoord) * vColour;
#else
    vec2 Step = uBlur / vec2(textureSize(uTexture, 0));
    vec4 Texel = vec4(0.0);
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j)
            Texel += texture(uTexture, vTexCoord + vec2(i, j) * Step);
    Texel /= 25.0;
    FragColour = Texel * vColour;
#endif
}
)";

// Render-to-texture works when an RGBA8 texture makes a complete framebuffer.
bool ProbeRenderToTexture()
{
    GLint OldFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &OldFramebuffer);
    GLuint Texture = 0, Framebuffer = 0;
    glGenTextures(1, &Texture);
    glBindTexture(GL_TEXTURE_2D, Texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &Framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Texture, 0);
    const bool bComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(OldFramebuffer));
    glDeleteFramebuffers(1, &Framebuffer);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &Texture);
    return bComplete;
}

bool Finite(float A, float B, float C, float D)
{
    return std::isfinite(A) && std::isfinite(B) && std::isfinite(C) && std::isfinite(D);
}

} // namespace

GLRend::GLRend()
    : OwnedTTF(std::make_unique<TTF>()), OwnedReadback(std::make_unique<GPUReadbackQueue>(kReadbackSlots)),
      OwnedBezier(std::make_unique<Bezier>())
{
    pTTF = OwnedTTF.get();
    pReadbackQueue = OwnedReadback.get();
    pBezier = OwnedBezier.get();
}

// No GL here: Destroy has released the objects while the context was current. Dropping the
// readback queue's slots first keeps its destructor from touching GL.
GLRend::~GLRend()
{
    for (GPUReadbackQueue::Slot& Slot : OwnedReadback->Slots)
        Slot = GPUReadbackQueue::Slot{};
}

bool GLRend::Init(std::string* Error)
{
    if (bReady)
        return true;
    std::string Failure;
    for (int Mode = 0; Mode < kShadeModes; ++Mode) {
        std::string Fragment = "#version 330 core\n#define SHADE_MODE ";
        Fragment += char('0' + Mode);
        Fragment += '\n';
        Fragment += kFragmentSource;
        Programs[Mode] = BuildGLProgram(kVertexSource, Fragment.c_str(), &Failure);
        if (!Programs[Mode]) {
            for (unsigned& Built : Programs) {
                if (Built)
                    glDeleteProgram(Built);
                Built = 0;
            }
            Failure = "renderer program failed: " + Failure;
            Core::Info("(EE) GLRend::Init() - %s", Failure.c_str());
            if (Error)
                *Error = Failure;
            return false;
        }
        // The sampler reads unit 0 for good; the setting stays with the program.
        glUseProgram(Programs[Mode]);
        if (const int Texture = glGetUniformLocation(Programs[Mode], "uTexture"); Texture >= 0)
            glUniform1i(Texture, 0);
    }
    glUseProgram(0);
    UniformBlur = glGetUniformLocation(Programs[int(Shade::BlurredTexture)], "uBlur");

    glGenVertexArrays(1, &Vao);
    glGenBuffers(1, &Vbo);
    glBindVertexArray(Vao);
    glBindBuffer(GL_ARRAY_BUFFER, Vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, X)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, U)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, R)));
    glBindVertexArray(0);

    bModernReady = ProbeRenderToTexture();
    bReady = true;
    invalidateGLStateCache();
    if (!OwnedTTF->Init())
        Core::Info("(WW) GLRend::Init() - text renderer did not start; drawing without text\n");
    return true;
}

void GLRend::Destroy()
{
    // A running recording is finished, and its readback buffers freed, while the context lives.
    if (pRecorder)
        pRecorder->Destroy();
    // Shared GL objects of the toolkit's modules belong to this context too.
    if (bReady)
        GLReleaseHooks::RunAll();
    // The profiler's queries live in this context; its next frame makes new ones.
    if (bReady)
        GPUProfiler::Get()->ReleaseGLObjects();
    // Only the renderer's own text engine: one lent through pTTF is its owner's to release,
    // and may already be gone.
    OwnedTTF->Destroy();
    pReadbackQueue->Destroy();
    if (Vbo)
        glDeleteBuffers(1, &Vbo);
    if (Vao)
        glDeleteVertexArrays(1, &Vao);
    for (unsigned& Program : Programs) {
        if (Program)
            glDeleteProgram(Program);
        Program = 0;
    }
    Vbo = Vao = 0;
    VboBytes = 0;
    VboCursor = 0;
    bReady = false;
    bModernReady = false;
    Batch.clear();
    Segments.clear();
    ScissorStack.clear();
    GroupDepth = 0;
}

void GLRend::SetTargetSize(int WidthPx, int HeightPx)
{
    TargetW = std::max(WidthPx, 1);
    TargetH = std::max(HeightPx, 1);
    bStateCached = false;
}

// ----
// [Groups]
// ----

bool GLRend::beginFrame()
{
    if (!bReady)
        return false;
    ++GroupDepth;
    return true;
}

void GLRend::endFrame()
{
    if (GroupDepth > 0)
        --GroupDepth;
    Flush();
}

void GLRend::flushFrame()
{
    Flush();
    // Raw GL that follows starts from the renderer's own state, and that state stays cached:
    // a widget's blend change then holds for its groups until it invalidates the cache.
    if (bReady)
        ApplyState();
}

// ----
// [Batching]
// ----

void GLRend::Append(unsigned Texture, Shade Mode, float Blur, const Vertex* Vertices, size_t Count)
{
    if (Count == 0)
        return;
    const bool bJoin = !Segments.empty() && Segments.back().Texture == Texture && Segments.back().Mode == Mode &&
                       Segments.back().Blur == Blur;
    if (!bJoin)
        Segments.push_back(Segment{Texture, Mode, Blur, int(Batch.size()), 0});
    Batch.insert(Batch.end(), Vertices, Vertices + Count);
    Segments.back().Count += int(Count);
}

void GLRend::AppendQuad(const Vertex& A, const Vertex& B, const Vertex& C, const Vertex& D)
{
    const Vertex Triangles[6] = {A, B, C, A, C, D};
    Append(0, Shade::Colour, 0.0f, Triangles, 6);
}

void GLRend::AppendThickLine(float X1, float Y1, float X2, float Y2, const GLColor& Color, float Width)
{
    // The normal is found in pixels so the width is the same in x and y on any aspect ratio.
    const float Half = std::max(Width, 1.0f) * 0.5f;
    const float DX = (X2 - X1) * 0.5f * float(TargetW);
    const float DY = (Y2 - Y1) * 0.5f * float(TargetH);
    const float Length = std::sqrt(DX * DX + DY * DY);
    float NX = 0.0f, NY = 0.0f;
    if (Length > 0.0f) {
        NX = -DY / Length * Half;
        NY = DX / Length * Half;
    } else {
        NY = Half; // a dot: a square of the line's width
    }
    // A degenerate (dot) segment is widened along x as well.
    const float EX = Length > 0.0f ? 0.0f : Half * 2.0f / float(TargetW);
    const float OX = NX * 2.0f / float(TargetW);
    const float OY = NY * 2.0f / float(TargetH);
    const float R = Color.R, G = Color.G, B = Color.B, A = Color.Alpha;
    AppendQuad(Vertex{X1 + OX - EX, Y1 + OY, 0, 0, R, G, B, A}, Vertex{X2 + OX + EX, Y2 + OY, 0, 0, R, G, B, A},
               Vertex{X2 - OX + EX, Y2 - OY, 0, 0, R, G, B, A}, Vertex{X1 - OX - EX, Y1 - OY, 0, 0, R, G, B, A});
}

void GLRend::ApplyState()
{
    if (bStateCached)
        return;
    glUseProgram(Programs[0]);
    glBindVertexArray(Vao);
    glBindBuffer(GL_ARRAY_BUFFER, Vbo);
    glViewport(0, 0, TargetW, TargetH);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glActiveTexture(GL_TEXTURE0);
    ApplyScissor();
    CachedMode = 0;
    CachedBlur = -1.0f;
    CachedTexture = ~0u;
    bStateCached = true;
}

void GLRend::ApplyScissor()
{
    if (ScissorStack.empty()) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const PixelRect& Top = ScissorStack.back();
    glEnable(GL_SCISSOR_TEST);
    glScissor(Top.X, Top.Y, Top.W, Top.H);
}

void GLRend::Flush()
{
    if (!bReady || Batch.empty()) {
        Batch.clear();
        Segments.clear();
        return;
    }
    ApplyState();
    const size_t Bytes = Batch.size() * sizeof(Vertex);
    // Submits of one screen frame go one after another into the vertex buffer; it gets fresh
    // storage (orphaning) only at the first submit of a frame or when it is full. Writing
    // behind the earlier draws instead of replacing the storage under them keeps small
    // per-group submits from waiting on each other (about 30x faster on Mesa llvmpipe).
    if (bOrphanVertexBuffer)
        VboCursor = 0;
    if (bOrphanVertexBuffer || VboCursor + Bytes > VboBytes) {
        if (VboCursor + Bytes > VboBytes)
            VboBytes = std::max({Bytes, VboBytes * 2, kMinVertexBufferBytes});
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(VboBytes), nullptr, GL_STREAM_DRAW);
        VboCursor = 0;
        bOrphanVertexBuffer = false;
    }
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(VboCursor), GLsizeiptr(Bytes), Batch.data());
    const int Base = int(VboCursor / sizeof(Vertex));
    VboCursor += Bytes;
    for (const Segment& Part : Segments) {
        if (int(Part.Mode) != CachedMode) {
            glUseProgram(Programs[int(Part.Mode)]);
            CachedMode = int(Part.Mode);
        }
        if (Part.Mode == Shade::BlurredTexture && Part.Blur != CachedBlur) {
            glUniform1f(UniformBlur, Part.Blur);
            CachedBlur = Part.Blur;
        }
        if (Part.Mode != Shade::Colour && Part.Texture != CachedTexture) {
            glBindTexture(GL_TEXTURE_2D, Part.Texture);
            CachedTexture = Part.Texture;
        }
        glDrawArrays(GL_TRIANGLES, Base + Part.First, Part.Count);
        ++DrawCalls;
    }
    Batch.clear();
    Segments.clear();
}

// ----
// [Primitives]
// ----

bool GLRend::drawRect(float X1, float YTop, float X2, float YBottom, const GLColor& Color)
{
    if (!bReady || !Finite(X1, YTop, X2, YBottom))
        return false;
    const float R = Color.R, G = Color.G, B = Color.B, A = Color.Alpha;
    AppendQuad(Vertex{X1, YTop, 0, 0, R, G, B, A}, Vertex{X2, YTop, 0, 0, R, G, B, A},
               Vertex{X2, YBottom, 0, 0, R, G, B, A}, Vertex{X1, YBottom, 0, 0, R, G, B, A});
    return true;
}

bool GLRend::drawLine(float X1, float Y1, float X2, float Y2, const GLColor& Color, float Width)
{
    if (!bReady || !Finite(X1, Y1, X2, Y2) || !std::isfinite(Width))
        return false;
    AppendThickLine(X1, Y1, X2, Y2, Color, Width);
    return true;
}

bool GLRend::drawLines(const std::vector<float>& Points, const GLColor& Color, float Width)
{
    if (!bReady || Points.size() < 4 || Points.size() % 4 != 0 || !std::isfinite(Width))
        return false;
    for (size_t i = 0; i + 3 < Points.size(); i += 4) {
        if (Finite(Points[i], Points[i + 1], Points[i + 2], Points[i + 3]))
            AppendThickLine(Points[i], Points[i + 1], Points[i + 2], Points[i + 3], Color, Width);
    }
    return true;
}

// Segments are separate quads: at sharp corners of wide lines the joints show small notches.
bool GLRend::drawPolyline(const std::vector<float>& Points, const GLColor& Color, float Width, bool bClosed)
{
    if (!bReady || Points.size() < 2 || Points.size() % 2 != 0 || !std::isfinite(Width))
        return false;
    const size_t Count = Points.size() / 2;
    if (Count == 1) {
        AppendThickLine(Points[0], Points[1], Points[0], Points[1], Color, Width);
        return true;
    }
    const size_t Segments = bClosed && Count > 2 ? Count : Count - 1;
    for (size_t i = 0; i < Segments; ++i) {
        const size_t j = (i + 1) % Count;
        if (Finite(Points[2 * i], Points[2 * i + 1], Points[2 * j], Points[2 * j + 1]))
            AppendThickLine(Points[2 * i], Points[2 * i + 1], Points[2 * j], Points[2 * j + 1], Color, Width);
    }
    return true;
}

bool GLRend::drawTriangles(const std::vector<float>& Points, const GLColor& Color)
{
    if (!bReady || Points.size() < 6 || Points.size() % 6 != 0)
        return false;
    std::vector<Vertex> Vertices;
    Vertices.reserve(Points.size() / 2);
    for (size_t i = 0; i + 1 < Points.size(); i += 2)
        Vertices.push_back(Vertex{Points[i], Points[i + 1], 0, 0, Color.R, Color.G, Color.B, Color.Alpha});
    Append(0, Shade::Colour, 0.0f, Vertices.data(), Vertices.size());
    return true;
}

bool GLRend::drawTexturedQuad(unsigned Texture, float X1, float Y1, float X2, float Y2, float U1, float V1,
                              float U2, float V2, const GLColor& Color, float BlurAmount, bool bBlur)
{
    if (!bReady || Texture == 0 || !Finite(X1, Y1, X2, Y2))
        return false;
    const bool bBlurred = bBlur && BlurAmount > 0.0f && std::isfinite(BlurAmount);
    const float R = Color.R, G = Color.G, B = Color.B, A = Color.Alpha;
    const Vertex Corner1{X1, Y1, U1, V1, R, G, B, A};
    const Vertex Corner2{X2, Y1, U2, V1, R, G, B, A};
    const Vertex Corner3{X2, Y2, U2, V2, R, G, B, A};
    const Vertex Corner4{X1, Y2, U1, V2, R, G, B, A};
    const Vertex Triangles[6] = {Corner1, Corner2, Corner3, Corner1, Corner3, Corner4};
    Append(Texture, bBlurred ? Shade::BlurredTexture : Shade::Texture, bBlurred ? BlurAmount : 0.0f, Triangles, 6);
    return true;
}

bool GLRend::drawTexturedQuads(unsigned Texture, const std::vector<RendTexturedQuad>& Quads, const GLColor& Color)
{
    if (!bReady || Texture == 0 || Quads.empty())
        return false;
    std::vector<Vertex> Vertices;
    Vertices.reserve(Quads.size() * 6);
    const float R = Color.R, G = Color.G, B = Color.B, A = Color.Alpha;
    for (const RendTexturedQuad& Q : Quads) {
        const Vertex Corner1{Q.X1, Q.Y1, Q.U1, Q.V1, R, G, B, A};
        const Vertex Corner2{Q.X2, Q.Y1, Q.U2, Q.V1, R, G, B, A};
        const Vertex Corner3{Q.X2, Q.Y2, Q.U2, Q.V2, R, G, B, A};
        const Vertex Corner4{Q.X1, Q.Y2, Q.U1, Q.V2, R, G, B, A};
        Vertices.insert(Vertices.end(), {Corner1, Corner2, Corner3, Corner1, Corner3, Corner4});
    }
    Append(Texture, Shade::Texture, 0.0f, Vertices.data(), Vertices.size());
    return true;
}

// ----
// [Clipping]
// ----

GLRend::PixelRect GLRend::ToPixels(float X1, float YTop, float X2, float YBottom) const
{
    const auto Px = [](float N, int Size) { return int(std::lround((double(N) + 1.0) * 0.5 * Size)); };
    const int L = std::clamp(Px(X1, TargetW), 0, TargetW);
    const int R = std::clamp(Px(X2, TargetW), 0, TargetW);
    const int B = std::clamp(Px(YBottom, TargetH), 0, TargetH);
    const int T = std::clamp(Px(YTop, TargetH), 0, TargetH);
    return PixelRect{L, B, std::max(R - L, 0), std::max(T - B, 0)};
}

bool GLRend::PushScissor(float X1, float YTop, float X2, float YBottom)
{
    if (!bReady || !Finite(X1, YTop, X2, YBottom) || X2 < X1 || YTop < YBottom)
        return false;
    Flush();
    PixelRect Clip = ToPixels(X1, YTop, X2, YBottom);
    if (!ScissorStack.empty()) {
        const PixelRect& Outer = ScissorStack.back();
        const int L = std::max(Clip.X, Outer.X);
        const int B = std::max(Clip.Y, Outer.Y);
        const int R = std::min(Clip.X + Clip.W, Outer.X + Outer.W);
        const int T = std::min(Clip.Y + Clip.H, Outer.Y + Outer.H);
        Clip = PixelRect{L, B, std::max(R - L, 0), std::max(T - B, 0)};
    }
    ScissorStack.push_back(Clip);
    if (bStateCached)
        ApplyScissor();
    return true;
}

bool GLRend::CurrentScissor(float& X1, float& YTop, float& X2, float& YBottom) const
{
    if (ScissorStack.empty() || TargetW <= 0 || TargetH <= 0)
        return false;
    const PixelRect& Clip = ScissorStack.back();
    X1 = 2.0f * float(Clip.X) / float(TargetW) - 1.0f;
    X2 = 2.0f * float(Clip.X + Clip.W) / float(TargetW) - 1.0f;
    YBottom = 2.0f * float(Clip.Y) / float(TargetH) - 1.0f;
    YTop = 2.0f * float(Clip.Y + Clip.H) / float(TargetH) - 1.0f;
    return true;
}

void GLRend::PopScissor()
{
    if (ScissorStack.empty())
        return;
    Flush();
    ScissorStack.pop_back();
    if (bStateCached)
        ApplyScissor();
}

void GLRend::DefineStencil(float X1, float Y1, float X2, float Y2)
{
    if (!bReady || !Finite(X1, Y1, X2, Y2))
        return;
    Flush();
    ApplyState();
    glStencilMask(0xFF);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    drawRect(std::min(X1, X2), std::max(Y1, Y2), std::max(X1, X2), std::min(Y1, Y2), GLColor(1, 1, 1, 1));
    Flush();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(0x00);
}

void GLRend::invalidateGLStateCache()
{
    bStateCached = false;
}

// ----
// [Screen frames]
// ----

bool GLRend::BeginScreenFrame(int WidthPx, int HeightPx)
{
    if (!bReady)
        return false;
    GPUProfiler::Get()->BeginFrame();
    if (GroupDepth != 0 || !ScissorStack.empty()) {
        Core::Info("(WW) GLRend::BeginScreenFrame() - %d draw groups and %zu clips left open last frame\n",
                   GroupDepth, ScissorStack.size());
        GroupDepth = 0;
        ScissorStack.clear();
    }
    SetTargetSize(WidthPx, HeightPx);
    bOrphanVertexBuffer = true;
    ConsumeDamage();
    AdvanceFrameCounters();
    ApplyState();
    glStencilMask(0xFF);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    return true;
}

void GLRend::EndScreenFrame()
{
    Flush();
    if (bReady && pRecorder) {
        ScreenRecorderFrame Drawn;
        Drawn.FrameNumber = Frame;
        Drawn.WidthPx = TargetW;
        Drawn.HeightPx = TargetH;
        if (p && p->pMouse) {
            Drawn.PointerX = int(p->pMouse->X);
            Drawn.PointerY = int(p->pMouse->Y);
            Drawn.bPointerInside = Drawn.PointerX < TargetW && Drawn.PointerY < TargetH;
        }
        Drawn.UIScale = GLTheme::GetUIScale();
        // Before the swap: the back buffer still holds this frame.
        PumpRecording(Drawn);
    }
    // Only frames that began: BeginScreenFrame refuses while not ready.
    if (bReady)
        GPUProfiler::Get()->EndFrame();
}
