// GLViewport's Ostrel post-process: the GL entry points it needs, the offscreen targets and the
// six shader sources (embedded, each replaceable by a file in the configured shader folders),
// their build, reload and teardown; the per-frame passes (shimmer mask, soft-particle
// contrails, bloom, composite) and their GPU timing; the effects presets and the reload of the
// aircraft's exhaust definitions.
//
// Sections: [Entry points] [Shader sources] [Targets and programs] [Pass switches and timing]
// [Passes] [Presets and definition reload]
#include "viewport/glviewport.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "gfx/gl_proc_loader.h"
#include "gfx/gl_release_hooks.h"
#include "gfx/gpu_profiler.h"
#include "gfx/immediate_batch.h"
#include "platform/sdl_compat_keys.h"
#include "services/app_paths.h"
#include "ui/glwindow.h"

// ---- [Entry points] ----

namespace {

// The GL entry points fetched at run time. A member stays null when the loader has no address for
// it, so users test the pointers that decide whether their work can be done and skip it otherwise.
struct JetGLFunctions
{
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
    PFNGLCREATESHADERPROC CreateShader = nullptr;
    PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
    PFNGLCOMPILESHADERPROC CompileShader = nullptr;
    PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog = nullptr;
    PFNGLDELETESHADERPROC DeleteShader = nullptr;
    PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
    PFNGLATTACHSHADERPROC AttachShader = nullptr;
    PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
    PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog = nullptr;
    PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
    PFNGLUSEPROGRAMPROC UseProgram = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
    PFNGLUNIFORM1IPROC Uniform1i = nullptr;
    PFNGLUNIFORM1FPROC Uniform1f = nullptr;
    PFNGLGENQUERIESPROC GenQueries = nullptr;
    PFNGLDELETEQUERIESPROC DeleteQueries = nullptr;
    PFNGLBEGINQUERYPROC BeginQuery = nullptr;
    PFNGLENDQUERYPROC EndQuery = nullptr;
    PFNGLGETQUERYOBJECTUIVPROC GetQueryObjectuiv = nullptr;
    PFNGLGETQUERYOBJECTUI64VPROC GetQueryObjectui64v = nullptr;
    PFNGLGENVERTEXARRAYSPROC GenVertexArrays = nullptr;
    PFNGLBINDVERTEXARRAYPROC BindVertexArray = nullptr;
    PFNGLDELETEVERTEXARRAYSPROC DeleteVertexArrays = nullptr;
    PFNGLGENBUFFERSPROC GenBuffers = nullptr;
    PFNGLBINDBUFFERPROC BindBuffer = nullptr;
    PFNGLBUFFERDATAPROC BufferData = nullptr;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray = nullptr;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer = nullptr;
    // Beyond the table: the soft-particle pass's camera and its buffer's deletion.
    PFNGLUNIFORMMATRIX4FVPROC UniformMatrix4fv = nullptr;
    PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
};

// Fn is deduced from the member, so the cast takes the type of the pointer being filled. A null
// from the loader is stored as it comes.
template <class Fn> void JetLoad(Fn& Out, const char* Name)
{
    Out = reinterpret_cast<Fn>(TarvikGetGLProcAddress(Name));
}

const JetGLFunctions* JetGL()
{
    // Filled once, on the first call, and shared by every viewport afterwards. A pointer that is
    // null at that moment stays null for the rest of the run, so the first call has to come when
    // the loader can already answer. A new entry point needs both a member above and a line here.
    static const JetGLFunctions Table = [] {
        JetGLFunctions F;
        JetLoad(F.GenFramebuffers, "glGenFramebuffers");
        JetLoad(F.BindFramebuffer, "glBindFramebuffer");
        JetLoad(F.FramebufferTexture2D, "glFramebufferTexture2D");
        JetLoad(F.FramebufferRenderbuffer, "glFramebufferRenderbuffer");
        JetLoad(F.CheckFramebufferStatus, "glCheckFramebufferStatus");
        JetLoad(F.DeleteFramebuffers, "glDeleteFramebuffers");
        JetLoad(F.GenRenderbuffers, "glGenRenderbuffers");
        JetLoad(F.BindRenderbuffer, "glBindRenderbuffer");
        JetLoad(F.RenderbufferStorage, "glRenderbufferStorage");
        JetLoad(F.DeleteRenderbuffers, "glDeleteRenderbuffers");
        JetLoad(F.CreateShader, "glCreateShader");
        JetLoad(F.ShaderSource, "glShaderSource");
        JetLoad(F.CompileShader, "glCompileShader");
        JetLoad(F.GetShaderiv, "glGetShaderiv");
        JetLoad(F.GetShaderInfoLog, "glGetShaderInfoLog");
        JetLoad(F.DeleteShader, "glDeleteShader");
        JetLoad(F.CreateProgram, "glCreateProgram");
        JetLoad(F.AttachShader, "glAttachShader");
        JetLoad(F.LinkProgram, "glLinkProgram");
        JetLoad(F.GetProgramiv, "glGetProgramiv");
        JetLoad(F.GetProgramInfoLog, "glGetProgramInfoLog");
        JetLoad(F.DeleteProgram, "glDeleteProgram");
        JetLoad(F.UseProgram, "glUseProgram");
        JetLoad(F.GetUniformLocation, "glGetUniformLocation");
        JetLoad(F.Uniform1i, "glUniform1i");
        JetLoad(F.Uniform1f, "glUniform1f");
        JetLoad(F.GenQueries, "glGenQueries");
        JetLoad(F.DeleteQueries, "glDeleteQueries");
        JetLoad(F.BeginQuery, "glBeginQuery");
        JetLoad(F.EndQuery, "glEndQuery");
        JetLoad(F.GetQueryObjectuiv, "glGetQueryObjectuiv");
        JetLoad(F.GetQueryObjectui64v, "glGetQueryObjectui64v");
        JetLoad(F.GenVertexArrays, "glGenVertexArrays");
        JetLoad(F.BindVertexArray, "glBindVertexArray");
        JetLoad(F.DeleteVertexArrays, "glDeleteVertexArrays");
        JetLoad(F.GenBuffers, "glGenBuffers");
        JetLoad(F.BindBuffer, "glBindBuffer");
        JetLoad(F.BufferData, "glBufferData");
        JetLoad(F.EnableVertexAttribArray, "glEnableVertexAttribArray");
        JetLoad(F.VertexAttribPointer, "glVertexAttribPointer");
        JetLoad(F.UniformMatrix4fv, "glUniformMatrix4fv");
        JetLoad(F.DeleteBuffers, "glDeleteBuffers");
        return F;
    }();
    return &Table;
}

// The full-screen quad outlives any one viewport; released with the renderer's context.
GLuint gJetQuadVao = 0, gJetQuadVbo = 0;

// Handed to GLReleaseHooks when the quad is built. Zeroing the names matters as much as deleting
// them: DrawFullscreenQuad takes a zero gJetQuadVao as the sign to build again, and a stale name
// would be bound in a context that no longer has it.
void JetReleaseQuad()
{
    const JetGLFunctions& G = *JetGL();
    if (gJetQuadVbo && G.DeleteBuffers)
        G.DeleteBuffers(1, &gJetQuadVbo);
    if (gJetQuadVao && G.DeleteVertexArrays)
        G.DeleteVertexArrays(1, &gJetQuadVao);
    gJetQuadVao = gJetQuadVbo = 0;
}

// Draws two triangles over the whole current viewport with whatever program, framebuffer and
// textures are bound, so the caller sets those first. The buffers are made on first use, and the
// array binding is left at 0.
void DrawFullscreenQuad()
{
    const JetGLFunctions& G = *JetGL();
    if (!G.GenVertexArrays || !G.BindVertexArray || !G.GenBuffers || !G.BindBuffer || !G.BufferData)
        return;
    if (!gJetQuadVao) {
        // Six corners in clip space, x then y, as two triangles sharing the diagonal from (-1,-1)
        // to (1,1). No index buffer or matrix is needed.
        static const float Points[12] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
        G.GenVertexArrays(1, &gJetQuadVao);
        G.BindVertexArray(gJetQuadVao);
        G.GenBuffers(1, &gJetQuadVbo);
        G.BindBuffer(GL_ARRAY_BUFFER, gJetQuadVbo);
        G.BufferData(GL_ARRAY_BUFFER, sizeof Points, Points, GL_STATIC_DRAW);
        G.EnableVertexAttribArray(0);
        // The vertex array remembers the buffer that is bound during this call. That is why
        // GL_ARRAY_BUFFER can be unbound right afterwards, and why later draws bind the vertex
        // array alone.
        G.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
        G.BindBuffer(GL_ARRAY_BUFFER, 0);
        G.BindVertexArray(0);
        GLReleaseHooks::Add(JetReleaseQuad);
    }
    G.BindVertexArray(gJetQuadVao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    G.BindVertexArray(0);
}

// ---- [Shader sources] ----

const char* const kJetFullscreenVert = R"(#version 330
layout(location = 0) in vec2 aPos;
out vec2 uv;
void main()
{
    uv = aPos * 0.5 + 0.5;
    gl_Position = vec4(aPos, 0.0, 1.0);
}
)";

// Reads the scene at a shifted position where the mask is set. With mask r = 0.6 and g = 0.312, A
// is 0.6 and the steady shift is 0.6 * 0.050 * 0.6 = 0.018 across and about 0.0094 up, plus a
// moving ripple of at most 0.007 * 0.6 = 0.0042 on each axis. Depth from 0.985 to 0.9999 and
// brightness from 0.68 to 0.96 fade the shift to nothing. Bloom is added last, unshifted, so a
// weight of 0 leaves the scene's colour alone.
const char* const kJetCompositeFrag = R"(#version 330
uniform sampler2D scene;
uniform sampler2D mask;
uniform sampler2D sceneDepth;
uniform sampler2D bloomTex;
uniform float time;
uniform float bloom;
in vec2 uv;
out vec4 fragColor;
void main()
{
    vec4 H = texture(mask, uv);
    float A = max(H.r, H.g);
    float D = texture(sceneDepth, uv).r;
    vec3 O = texture(scene, uv).rgb;
    // No shimmer over the far background nor over bright pixels.
    A *= 1.0 - smoothstep(0.985, 0.9999, D);
    float E = max(O.r, max(O.g, O.b));
    A *= 1.0 - smoothstep(0.68, 0.96, E);
    vec2 N = vec2(sin(uv.y * 180.0 + time * 12.0), cos(uv.x * 150.0 - time * 9.0)) * 0.007 * A;
    vec3 C = texture(scene, uv + H.rg * 0.050 * A + N).rgb;
    C += texture(bloomTex, uv).rgb * bloom;
    fragColor = vec4(C, 1.0);
}
)";

// Takes the layout RenderJetSoftParticles uploads: position at location 0 and colour at location
// 1. A replacement file has to keep both locations and the name uMVP.
const char* const kJetSoftParticleVert = R"(#version 330
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uMVP;
out vec4 vColor;
void main()
{
    vColor = aColor;
    gl_Position = uMVP * vec4(aPos, 1.0);
}
)";

// Fades a fragment by how far it lies in front of the scene, measured in window depth: a gap of
// 0.005 gives 0.45, and from 1/90 (about 0.011) on it is at full strength. A fragment at or behind
// the scene gets 0. invW and invH turn pixel positions into texture coordinates, so they must
// match the size of the depth texture.
const char* const kJetSoftParticleFrag = R"(#version 330
uniform sampler2D sceneDepth;
uniform float invW;
uniform float invH;
in vec4 vColor;
out vec4 fragColor;
void main()
{
    float S = texture(sceneDepth, gl_FragCoord.xy * vec2(invW, invH)).r;
    float fade = clamp((S - gl_FragCoord.z) * 90.0, 0.0, 1.0);
    fragColor = vec4(vColor.rgb, vColor.a * fade);
}
)";

// Keeps what is brighter than 0.72 and scales the colour by the excess, so the hue survives: (1.0,
// 0.8, 0.5) has L = 1.0 and becomes (0.28, 0.224, 0.14). Anything at or below the threshold turns
// black.
const char* const kJetBloomExtractFrag = R"(#version 330
uniform sampler2D source;
in vec2 uv;
out vec4 fragColor;
void main()
{
    vec3 C = texture(source, uv).rgb;
    float L = max(C.r, max(C.g, C.b));
    fragColor = vec4(C * max(0.0, L - 0.72), 1.0);
}
)";

// One direction of a two-pass blur; dx and dy hold a one-texel step along one axis and 0 along the
// other. The weights add up to 0.40 + 2 * 0.24 + 2 * 0.06 = 1, so the overall brightness is kept.
// The offsets 1.4 and 3.2 fall between texels and rely on the texture's linear filter to mix the
// neighbours.
const char* const kJetBloomBlurFrag = R"(#version 330
uniform sampler2D source;
uniform float dx;
uniform float dy;
in vec2 uv;
out vec4 fragColor;
void main()
{
    vec2 d = vec2(dx, dy);
    vec3 C = 0.40 * texture(source, uv).rgb
           + 0.24 * (texture(source, uv + 1.4 * d).rgb + texture(source, uv - 1.4 * d).rgb)
           + 0.06 * (texture(source, uv + 3.2 * d).rgb + texture(source, uv - 3.2 * d).rgb);
    fragColor = vec4(C, 1.0);
}
)";

// Larger override files count as missing: shader text is never that long.
constexpr std::uintmax_t kJetMaxShaderFileBytes = 1024 * 1024;

// The text of an override file when one of the configured folders holds a usable one (the
// assets folder first), else Fallback. Only the two configured folders are read, never the
// working directory, so GLSL lying where the desktop was started is not compiled.
std::string LoadOstrelShader(const char* FileName, const char* Fallback, bool* pbFromFile)
{
    namespace fs = std::filesystem;
    // The first usable file wins. A missing, empty, oversized or unopenable one moves the search
    // on to the next folder instead of ending it, so a bad file among the assets does not hide one
    // in the runtime folder. The text is not tried as GLSL here: a file that fails to compile
    // later fails the build and does not bring Fallback back.
    for (const std::string& Root : {AppPaths::AssetsDir(), AppPaths::RuntimeDir()}) {
        if (Root.empty())
            continue;
        const fs::path Path = fs::path(Root) / "shaders" / "ostrel" / FileName;
        // The error_code overloads report trouble through Error instead of throwing, so an
        // unreadable folder ends up as a missing file.
        std::error_code Error;
        if (!fs::is_regular_file(Path, Error))
            continue;
        const std::uintmax_t Size = fs::file_size(Path, Error);
        if (Error || Size == 0 || Size > kJetMaxShaderFileBytes)
            continue;
        std::ifstream In(Path, std::ios::binary);
        if (!In)
            continue;
        std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        // Checked again on what was really read, since the file may have changed after
        // file_size().
        if (Text.empty() || Text.size() > kJetMaxShaderFileBytes)
            continue;
        // Set to true but not reset to false, so the caller can pass one flag through several
        // loads and learn whether any of them used a file.
        if (pbFromFile)
            *pbFromFile = true;
        return Text;
    }
    return Fallback;
}

// "Prefix" + the info log (at most 1023 characters), or "Prefix" + "unknown error".
template <class LogFn> std::string JetLogText(const char* Prefix, LogFn Log, GLuint Object)
{
    char Buffer[1024] = {};
    GLsizei Length = 0;
    // Without the entry point Length stays 0 and the text becomes "unknown error". One byte is
    // held back from the size so that the zeroed buffer keeps a terminator.
    if (Log)
        Log(Object, GLsizei(sizeof Buffer - 1), &Length, Buffer);
    if (Length <= 0)
        return std::string(Prefix) + "unknown error";
    return std::string(Prefix) + std::string(Buffer, std::size_t(std::min<GLsizei>(Length, 1023)));
}

// HW, HH: half of W and H, 1 for sides of 3 or less.
int JetHalfSide(int Side)
{
    // 1920 gives 960 and 5 gives 2; the floor of 1 keeps a side of 1 from becoming a texture of
    // size 0. The target build and RenderJetBloomPass both go through here, so the bloom viewport
    // matches its textures.
    return Side <= 3 ? 1 : Side / 2;
}

// Makes a texture with storage but no defined contents, so it has to be cleared or drawn before it
// is sampled. It is left bound on the active texture unit, replacing what was there, and the
// caller owns the name.
GLuint JetMakeTexture(int W, int H, GLint InternalFormat, GLenum Format, GLenum Type, GLint Filter)
{
    GLuint Texture = 0;
    glGenTextures(1, &Texture);
    glBindTexture(GL_TEXTURE_2D, Texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, Filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, Filter);
    // The composite and the blur both sample past the border. Clamping repeats the edge pixel
    // there; the default wrap would bring in colour from the opposite side of the screen.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // There is a single level and no mipmaps, and the texture says so.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, InternalFormat, W, H, 0, Format, Type, nullptr);
    return Texture;
}

// Names of the timed passes as GPUProfiler scopes.
const char* const kJetPassScopeNames[5] = {"Ostrel scene", "Ostrel soft particles", "Ostrel shimmer mask",
                                          "Ostrel bloom", "Ostrel composite"};
// Given to BeginScope and compared again in PollJetGpuTimings, as are the names above; their order
// is the pass number used to index the timing arrays, so entries cannot be reordered alone.
const char* const kJetScopeCategory = "Ostrel";

} // namespace

// ---- [Targets and programs] ----

bool GLViewport::EnsureJetPostProcess(int Width, int Height)
{
    // Returns true when targets and programs of this size are ready, building them if needed. The
    // order is fixed: entry points, the check for an existing build, the check for a remembered
    // failure, then teardown, targets and programs. A false result leaves the names at 0, which
    // the passes below take as their sign to return without drawing.
    const JetGLFunctions& G = *JetGL();
    if (!G.GenFramebuffers || !G.BindFramebuffer || !G.FramebufferTexture2D || !G.FramebufferRenderbuffer ||
        !G.CheckFramebufferStatus || !G.GenRenderbuffers || !G.CreateShader || !G.UseProgram)
        return false;
    // Entry points the build calls beyond the eight above: without them it cannot finish.
    if (!G.ShaderSource || !G.CompileShader || !G.GetShaderiv || !G.DeleteShader || !G.CreateProgram ||
        !G.AttachShader || !G.LinkProgram || !G.GetProgramiv)
        return false;
    // The usual path in a frame where nothing changed: it returns before any GL state is touched.
    if (JetSceneFbo != 0 && Width == JetTargetWidth && Height == JetTargetHeight)
        return true;
    // A failed build is not repeated every frame: only a new size or a reload request (which
    // forgets the failure) tries again.
    if (bJetPostProcessFailed && Width == JetFailedWidth && Height == JetFailedHeight)
        return false;

    // The build binds four framebuffers of its own. The caller's binding is put back as soon as
    // the last one is attached, ahead of the completeness test, so the failure exits below leave
    // it restored too.
    GLint SavedFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &SavedFramebuffer);
    DestroyJetPostProcess();
    // The one way out after the teardown has begun. A null Status keeps the message that Compile
    // or Link has already stored. DestroyJetPostProcess clears whatever half of the build exists
    // and does not touch the failure fields, and the size is remembered so that the next frame
    // does not try the same build again.
    const auto Fail = [&](const char* Status) {
        if (Status)
            JetShaderStatus = Status;
        DestroyJetPostProcess();
        bJetPostProcessFailed = true;
        JetFailedWidth = Width;
        JetFailedHeight = Height;
        return false;
    };

    const int W = std::max(1, Width), H = std::max(1, Height);
    const int HW = JetHalfSide(W), HH = JetHalfSide(H);
    const auto Complete = [&] { return G.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; };
    bool bComplete = true;
    // Colour is filtered linearly because the composite reads it at shifted positions between
    // pixels; depth uses the nearest texel, since a mix of two depths at an edge would belong to
    // neither surface.
    JetSceneColor = JetMakeTexture(W, H, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR);
    JetSceneDepth = JetMakeTexture(W, H, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, GL_NEAREST);
    G.GenFramebuffers(1, &JetSceneFbo);
    G.BindFramebuffer(GL_FRAMEBUFFER, JetSceneFbo);
    G.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, JetSceneColor, 0);
    G.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, JetSceneDepth, 0);
    // Complete() stands first so that the check runs for this framebuffer while it is bound;
    // bComplete then carries any earlier failure along.
    bComplete = Complete() && bComplete;
    JetShimmerMask = JetMakeTexture(W, H, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR);
    G.GenFramebuffers(1, &JetShimmerFbo);
    G.BindFramebuffer(GL_FRAMEBUFFER, JetShimmerFbo);
    G.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, JetShimmerMask, 0);
    // The scene's own depth texture is attached again, not a copy. That lets the mask be tested
    // against the depth the scene pass has written, and it is why the mask pass must not clear
    // depth.
    G.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, JetSceneDepth, 0);
    bComplete = Complete() && bComplete;
    // The bloom pair has half the sides and no depth attachment. Two are needed because the blur
    // reads one while writing the other.
    JetBloomTextureA = JetMakeTexture(HW, HH, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR);
    G.GenFramebuffers(1, &JetBloomFboA);
    G.BindFramebuffer(GL_FRAMEBUFFER, JetBloomFboA);
    G.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, JetBloomTextureA, 0);
    bComplete = Complete() && bComplete;
    JetBloomTextureB = JetMakeTexture(HW, HH, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR);
    G.GenFramebuffers(1, &JetBloomFboB);
    G.BindFramebuffer(GL_FRAMEBUFFER, JetBloomFboB);
    G.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, JetBloomTextureB, 0);
    bComplete = Complete() && bComplete;
    G.BindFramebuffer(GL_FRAMEBUFFER, GLuint(SavedFramebuffer));
    if (!bComplete)
        return Fail("Post-process framebuffer incomplete");

    JetTargetWidth = W;
    JetTargetHeight = H;
    // 14 bytes a pixel: 4 each for scene colour, mask and depth (24 bits counted as 4 bytes), plus
    // two bloom textures of a quarter of the pixels, 2 * 4 / 4 = 2. At 1920 by 1080 that is about
    // 27.7 MiB.
    JetFramebufferMiB = double(W) * double(H) * 14.0 / 1048576.0;

    bool bAnyFile = false;
    // Returns 0 on failure, with the driver's log in JetShaderStatus and the shader object already
    // deleted. The counter goes up for failed attempts as well; a complete build adds seven: two
    // for the composite, two for soft particles and three for bloom.
    const auto Compile = [&](GLenum Type, const std::string& Source) -> GLuint {
        ++JetShaderCompileCount;
        const GLuint Shader = G.CreateShader(Type);
        const char* Text = Source.c_str();
        G.ShaderSource(Shader, 1, &Text, nullptr);
        G.CompileShader(Shader);
        GLint Ok = 0;
        G.GetShaderiv(Shader, GL_COMPILE_STATUS, &Ok);
        if (Ok)
            return Shader;
        JetShaderStatus = JetLogText("Shader compile: ", G.GetShaderInfoLog, Shader);
        G.DeleteShader(Shader);
        return 0;
    };
    // Reports a failed link but leaves the program alone. It is already stored in its member by
    // then, so Fail finds and deletes it there.
    const auto Link = [&](GLuint Program, const char* FailPrefix) {
        G.LinkProgram(Program);
        GLint Ok = 0;
        G.GetProgramiv(Program, GL_LINK_STATUS, &Ok);
        if (!Ok)
            JetShaderStatus = JetLogText(FailPrefix, G.GetProgramInfoLog, Program);
        return Ok != 0;
    };
    // Called as soon as linking is over, whether it worked or not. GL keeps an attached shader
    // alive until its program is deleted, so this gives up the name and not the program's code.
    // Zeros stand for shaders that were not compiled and are passed over.
    const auto DeleteShaders = [&](std::initializer_list<GLuint> Shaders) {
        for (GLuint S : Shaders)
            if (S)
                G.DeleteShader(S);
    };

    // Composite.
    const std::string FullscreenText = LoadOstrelShader("fullscreen.vert", kJetFullscreenVert, &bAnyFile);
    {
        const std::string FragText = LoadOstrelShader("composite.frag", kJetCompositeFrag, &bAnyFile);
        const GLuint Vert = Compile(GL_VERTEX_SHADER, FullscreenText);
        // The fragment shader is compiled after a good vertex shader and not otherwise, so the log
        // of the first failure is the one that stays in JetShaderStatus.
        const GLuint Frag = Vert ? Compile(GL_FRAGMENT_SHADER, FragText) : 0;
        if (!Vert || !Frag) {
            DeleteShaders({Vert, Frag});
            return Fail(nullptr);
        }
        JetCompositeProgram = G.CreateProgram();
        G.AttachShader(JetCompositeProgram, Vert);
        G.AttachShader(JetCompositeProgram, Frag);
        const bool bLinked = Link(JetCompositeProgram, "Composite link: ");
        DeleteShaders({Vert, Frag});
        if (!bLinked)
            return Fail(nullptr);
    }
    // Soft particles.
    {
        const std::string VertText = LoadOstrelShader("soft_particles.vert", kJetSoftParticleVert, &bAnyFile);
        const std::string FragText = LoadOstrelShader("soft_particles.frag", kJetSoftParticleFrag, &bAnyFile);
        const GLuint Vert = Compile(GL_VERTEX_SHADER, VertText);
        const GLuint Frag = Vert ? Compile(GL_FRAGMENT_SHADER, FragText) : 0;
        if (!Vert || !Frag) {
            DeleteShaders({Vert, Frag});
            return Fail(nullptr);
        }
        JetSoftParticleProgram = G.CreateProgram();
        G.AttachShader(JetSoftParticleProgram, Vert);
        G.AttachShader(JetSoftParticleProgram, Frag);
        const bool bLinked = Link(JetSoftParticleProgram, "Soft-particle link: ");
        DeleteShaders({Vert, Frag});
        if (!bLinked)
            return Fail(nullptr);
    }
    // Bloom: extract and blur share one vertex shader object.
    {
        const std::string ExtractText = LoadOstrelShader("bloom_extract.frag", kJetBloomExtractFrag, &bAnyFile);
        const std::string BlurText = LoadOstrelShader("bloom_blur.frag", kJetBloomBlurFrag, &bAnyFile);
        // The full-screen text is compiled a second time because the composite's shader object has
        // been deleted by now. The chain of conditions stops at the first failure and leaves 0 for
        // the rest.
        const GLuint Vert = Compile(GL_VERTEX_SHADER, FullscreenText);
        const GLuint Extract = Vert ? Compile(GL_FRAGMENT_SHADER, ExtractText) : 0;
        const GLuint Blur = Extract ? Compile(GL_FRAGMENT_SHADER, BlurText) : 0;
        if (!Vert || !Extract || !Blur) {
            DeleteShaders({Vert, Extract, Blur});
            return Fail(nullptr);
        }
        JetBloomExtractProgram = G.CreateProgram();
        G.AttachShader(JetBloomExtractProgram, Vert);
        G.AttachShader(JetBloomExtractProgram, Extract);
        if (!Link(JetBloomExtractProgram, "Bloom link: ")) {
            // The early exit has to release the three shaders itself, because the common
            // DeleteShaders call comes after the second link.
            DeleteShaders({Vert, Extract, Blur});
            return Fail(nullptr);
        }
        JetBloomBlurProgram = G.CreateProgram();
        G.AttachShader(JetBloomBlurProgram, Vert);
        G.AttachShader(JetBloomBlurProgram, Blur);
        const bool bLinked = Link(JetBloomBlurProgram, "Bloom link: ");
        DeleteShaders({Vert, Extract, Blur});
        if (!bLinked)
            return Fail(nullptr);
    }
    // One replaced file out of the six is enough for the first text.
    JetShaderStatus = bAnyFile ? "External shaders loaded" : "Built-in fallback";
    bJetPostProcessFailed = false;
    return true;
}

bool GLViewport::ReloadJetPostProcessShaders()
{
    if (JetTargetWidth < 1 || JetTargetHeight < 1)
        return false;
    // Copied before the teardown, which sets both members to 0; without the copies the rebuild
    // would be asked for a size of 0 by 0.
    const int W = JetTargetWidth, H = JetTargetHeight;
    DestroyJetPostProcess();
    ForgetJetPostProcessFailure();
    // The old programs are already gone at this point, so a shader file with an error leaves the
    // viewport without the post-process rather than with the previous one.
    const bool bOk = EnsureJetPostProcess(W, H);
    if (pParentGLWindow)
        pParentGLWindow->SetStatusBarText(bOk ? "Ostrel post-process shaders reloaded."
                                              : "Ostrel post-process shader reload failed; fallback unavailable.");
    return bOk;
}

// Deletes whatever exists and zeroes the names, so it can be called on a half-finished build or
// twice in a row. It needs the GL context current. The failure flag, the failed size and
// JetShaderStatus are left as they are, which EnsureJetPostProcess relies on when it fails.
void GLViewport::DestroyJetPostProcess()
{
    const JetGLFunctions& G = *JetGL();
    for (GLuint* Program : {&JetCompositeProgram, &JetSoftParticleProgram, &JetBloomExtractProgram,
                            &JetBloomBlurProgram}) {
        if (*Program && G.DeleteProgram)
            G.DeleteProgram(*Program);
        *Program = 0;
    }
    for (GLuint* Fbo : {&JetSceneFbo, &JetShimmerFbo, &JetBloomFboA, &JetBloomFboB}) {
        if (*Fbo && G.DeleteFramebuffers)
            G.DeleteFramebuffers(1, Fbo);
        *Fbo = 0;
    }
    for (GLuint* Texture : {&JetSceneColor, &JetShimmerMask, &JetSceneDepth, &JetBloomTextureA, &JetBloomTextureB}) {
        if (*Texture)
            glDeleteTextures(1, Texture);
        *Texture = 0;
    }
    for (auto& Slots : JetGpuQueries)
        for (GLuint& Query : Slots)
            if (Query && G.DeleteQueries) {
                G.DeleteQueries(1, &Query);
                Query = 0;
            }
    // These are made on first use by RenderJetSoftParticles, which tests the vertex array's name;
    // zeroing it below makes the next call build the pair again.
    if (JetSoftParticleVbo && G.DeleteBuffers)
        G.DeleteBuffers(1, &JetSoftParticleVbo);
    if (JetSoftParticleVao && G.DeleteVertexArrays)
        G.DeleteVertexArrays(1, &JetSoftParticleVao);
    JetSoftParticleVbo = JetSoftParticleVao = 0;
    // A size of 0 tells ReloadJetPostProcessShaders that there is nothing to rebuild.
    JetTargetWidth = JetTargetHeight = 0;
    JetFramebufferMiB = 0.0;
    // The flags go with the queries: one left set would make PollJetGpuTimings ask for the result
    // of a deleted query.
    for (auto& Slots : JetGpuQueryIssued)
        for (bool& Issued : Slots)
            Issued = false;
    JetGpuPassActive.fill(false);
    JetGpuScopeTokens.fill(0);
}

// ---- [Pass switches and timing] ----

void GLViewport::SetPostProcessPassEnabled(OstrelPostProcessPass Pass, bool bEnabled)
{
    // The cast turns a negative value into a huge one, so this single comparison covers both ends
    // of the range. A value outside it is ignored here and reads as disabled in
    // IsPostProcessPassEnabled.
    if (std::size_t(Pass) < OstrelPostProcessPasses.size())
        OstrelPostProcessPasses[std::size_t(Pass)] = bEnabled;
}

bool GLViewport::IsPostProcessPassEnabled(OstrelPostProcessPass Pass) const
{
    return std::size_t(Pass) < OstrelPostProcessPasses.size() && OstrelPostProcessPasses[std::size_t(Pass)];
}

// Starts the timing of one pass, through the profiler when it is enabled and otherwise with a
// query of its own. GL allows one running GL_TIME_ELAPSED query at a time, so passes timed this
// way have to follow each other and cannot be nested. JetGpuPassActive is set when timing has
// really started, which lets the caller pair this with EndJetGpuPass without checking.
void GLViewport::BeginJetGpuPass(std::size_t Pass)
{
    if (Pass > 4 || JetGpuPassActive[Pass])
        return;
    GPUProfiler* Profiler = GPUProfiler::Get();
    if (Profiler->IsEnabled()) {
        // The profiler rings its own timestamps; an unopened scope leaves the pass untimed.
        JetGpuScopeTokens[Pass] = Profiler->BeginScope(kJetPassScopeNames[Pass], kJetScopeCategory);
        JetGpuPassActive[Pass] = JetGpuScopeTokens[Pass] != 0;
        return;
    }
    const JetGLFunctions& G = *JetGL();
    if (!G.GenQueries || !G.BeginQuery)
        return;
    // Each pass has a ring of three queries, created when its slot is first used. The result of
    // one can arrive while another is being recorded.
    GLuint& Query = JetGpuQueries[Pass][JetGpuQuerySlot];
    if (Query == 0)
        G.GenQueries(1, &Query);
    // Still pending from three frames ago: this frame's pass goes untimed rather than wait.
    if (Query == 0 || JetGpuQueryIssued[Pass][JetGpuQuerySlot])
        return;
    G.BeginQuery(GL_TIME_ELAPSED, Query);
    JetGpuPassActive[Pass] = true;
}

void GLViewport::EndJetGpuPass(std::size_t Pass)
{
    if (Pass > 4 || !JetGpuPassActive[Pass])
        return;
    // Cleared first, so a second call for the same pass does nothing.
    JetGpuPassActive[Pass] = false;
    // The stored token, not the profiler's present state, decides how to close. A pass opened as a
    // scope is therefore closed as one even if the profiler was switched off in between, and the
    // token is zeroed so that the next query-timed pass is not mistaken for a scope.
    if (JetGpuScopeTokens[Pass] != 0) {
        GPUProfiler::Get()->EndScope(JetGpuScopeTokens[Pass]);
        JetGpuScopeTokens[Pass] = 0;
        return;
    }
    const JetGLFunctions& G = *JetGL();
    if (!G.EndQuery)
        return;
    G.EndQuery(GL_TIME_ELAPSED);
    // From here the slot belongs to PollJetGpuTimings until it has read the result;
    // BeginJetGpuPass will not start the query again while this is set.
    JetGpuQueryIssued[Pass][JetGpuQuerySlot] = true;
}

// Collects the timings that are ready and waits for none. JetGpuMs keeps its last value for a pass
// with no new result, so the figures lag a little instead of dropping to 0.
void GLViewport::PollJetGpuTimings()
{
    GPUProfiler* Profiler = GPUProfiler::Get();
    if (Profiler->IsEnabled()) {
        GPUProfiler::FrameSnapshot Snapshot;
        if (!Profiler->GetLatestSnapshot(&Snapshot))
            return;
        for (const GPUProfiler::ScopeResult& Scope : Snapshot.Scopes) {
            // A snapshot can hold scopes from elsewhere, and some without a result yet; neither
            // may overwrite a pass time.
            if (!Scope.Available || Scope.Category != kJetScopeCategory)
                continue;
            for (std::size_t Pass = 0; Pass < 5; ++Pass)
                if (Scope.Name == kJetPassScopeNames[Pass])
                    JetGpuMs[Pass] = Scope.DurationMs;
        }
        return;
    }
    const JetGLFunctions& G = *JetGL();
    if (!G.GetQueryObjectuiv || !G.GetQueryObjectui64v)
        return;
    for (std::size_t Pass = 0; Pass < 5; ++Pass)
        for (std::size_t Slot = 0; Slot < 3; ++Slot) {
            if (!JetGpuQueryIssued[Pass][Slot])
                continue;
            GLuint Available = 0;
            // Asking for availability first is what keeps this from stalling: reading
            // GL_QUERY_RESULT straight away would block until the GPU has finished the pass.
            G.GetQueryObjectuiv(JetGpuQueries[Pass][Slot], GL_QUERY_RESULT_AVAILABLE, &Available);
            if (!Available)
                continue;
            GLuint64 Nanoseconds = 0;
            G.GetQueryObjectui64v(JetGpuQueries[Pass][Slot], GL_QUERY_RESULT, &Nanoseconds);
            // Nanoseconds to milliseconds: 2,500,000 becomes 2.5. Clearing the flag on the next
            // line gives the slot back to BeginJetGpuPass.
            JetGpuMs[Pass] = double(Nanoseconds) / 1000000.0;
            JetGpuQueryIssued[Pass][Slot] = false;
        }
}

// ---- [Passes] ----

float GLViewport::JetShimmerThrottle(float Speed, float MaxSpeed)
{
    // Speed as a share of the maximum: 150 of 300 gives 0.5. The floor of 1 keeps a maximum of 0
    // from dividing by zero, and NaN needs its own test because std::clamp would pass it through.
    const float T = Speed / std::max(1.0f, MaxSpeed);
    return std::isnan(T) ? 0.0f : std::clamp(T, 0.0f, 1.0f);
}

std::vector<float> GLViewport::BuildFlameShimmerStrip(const Vec3D& Muzzle, const Vec3D& Endpoint, float StartRadius,
                                                      float EndRadius, double TSec)
{
    // Builds a flat ribbon along the flame as a triangle strip of 7 floats a vertex: position,
    // then colour. Seven cross-sections of two vertices make 14 vertices, 98 floats. The result
    // depends on the arguments alone, and an empty one means there is no flame worth drawing.
    std::vector<float> Out;
    const Vec3D D(Endpoint.X - Muzzle.X, Endpoint.Y - Muzzle.Y, Endpoint.Z - Muzzle.Z);
    const double L = std::sqrt(D.X * D.X + D.Y * D.Y + D.Z * D.Z);
    // Written as a negated comparison so that a NaN length also returns the empty strip; L <
    // 0.0001 would let it through.
    if (!(L >= 0.0001))
        return Out;
    const Vec3D U(D.X / L, D.Y / L, D.Z / L);
    const double Hh = std::hypot(U.Z, U.X);
    // A vertical flame has no horizontal side of its own: any will do.
    const Vec3D Side = Hh < 0.0001 ? Vec3D(1.0, 0.0, 0.0) : Vec3D(-U.Z / Hh, 0.0, U.X / Hh);
    Out.reserve(14 * 7);
    for (int I = 0; I <= 6; ++I) {
        const double T = I / 6.0;
        // The radius runs from start to end along the flame, and the ribbon is wider than the
        // flame itself: R = 2 gives a half-width of 1.65 * 2 + 4 = 7.3. The centre line sways
        // sideways by at most a fifth of R, with a phase that differs between sections so that it
        // bends instead of shifting as one piece.
        const double R = StartRadius + (EndRadius - StartRadius) * T;
        const double Wobble = std::sin(1.91 * I + 5.0 * TSec) * R * 0.2;
        const double Hw = 1.65 * R + 4.0;
        const Vec3D C(Muzzle.X + D.X * T + Side.X * Wobble, Muzzle.Y + D.Y * T + Side.Y * Wobble,
                      Muzzle.Z + D.Z * T + Side.Z * Wobble);
        // The strength flickers between 0.44 and 1 times 0.68 and falls to 45 % of that at the far
        // end: about 0.30 to 0.68 at the muzzle, 0.13 to 0.31 at the tip. It goes into red, with
        // 0.52 of it in green, the two channels the composite turns into a shift.
        const float A = float((1.0 - 0.55 * T) * 0.68 * (0.28 * std::sin(I + 7.0 * TSec) + 0.72));
        for (const double S : {Hw, -Hw})
            Out.insert(Out.end(), {float(C.X + Side.X * S), float(C.Y + Side.Y * S), float(C.Z + Side.Z * S), A,
                                   0.52f * A, 0.0f, 1.0f});
    }
    return Out;
}

void GLViewport::RenderJetShimmerMask()
{
    const JetGLFunctions& G = *JetGL();
    if (JetShimmerFbo == 0)
        return;
    // Stays bound when the method returns, together with the viewport and scissor below, so the
    // next pass has to set its own.
    G.BindFramebuffer(GL_FRAMEBUFFER, JetShimmerFbo);
    glViewport(0, 0, JetTargetWidth, JetTargetHeight);
    // glClear obeys the scissor box; one left over from a smaller area would leave old mask pixels
    // standing.
    glScissor(0, 0, JetTargetWidth, JetTargetHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // The scene's depth stays: the mask is hidden where the scene is nearer.
    glClear(GL_COLOR_BUFFER_BIT);
    GLint SavedDepthFunc = GL_LESS;
    glGetIntegerv(GL_DEPTH_FUNC, &SavedDepthFunc);
    // Equal depth passes as well, so shimmer lying exactly on a scene surface is kept. The
    // previous function is put back at the end.
    glDepthFunc(GL_LEQUAL);
    // Larger models get a smaller factor: radius 38 gives 1, radius 10 would give 3.8 and is held
    // at 1.2, radius 500 would give 0.076 and is raised to 0.08. The radius comes from the
    // loader's one model and the factor is used for all the units.
    const float Scale = std::clamp(38.0f / std::max(1.0f, AirUnitAssetLoader.Model().Radius), 0.08f, 1.2f);
    for (const std::unique_ptr<AirUnit>& Unit : AirSimulation.Units()) {
        if (!Unit)
            continue;
        const AircraftComponent& Air = Unit->Aircraft;
        const Quat& Q = Air.Orientation;
        const float W = Q.w, X = Q.x, Y = Q.y, Z = Q.z;
        // The rotation matrix of the quaternion, stored column by column as GL expects, with no
        // translation because the position is passed separately. It is a pure rotation only while
        // Orientation has unit length.
        const float R[16] = {1 - 2 * (Y * Y + Z * Z), 2 * (X * Y + W * Z), 2 * (X * Z - W * Y), 0,
                             2 * (X * Y - W * Z), 1 - 2 * (X * X + Z * Z), 2 * (Y * Z + W * X), 0,
                             2 * (X * Z + W * Y), 2 * (Y * Z - W * X), 1 - 2 * (X * X + Y * Y), 0,
                             0, 0, 0, 1};
        JetExhausts.RenderShimmerMask(Unit->ExhaustConfig, Air.Position, R, Scale,
                                      JetShimmerThrottle(Air.Speed, Air.MaxSpeed), true);
    }
    RenderFlamethrowerShimmerMask();
    glDepthFunc(GLenum(SavedDepthFunc));
}

void GLViewport::RenderFlamethrowerShimmerMask() const
{
    if (!PyroFlamethrower.IsActive())
        return;
    const FlamethrowerWeaponDef& Def = PyroFlamethrower.Definition();
    const std::vector<float> Strip =
        BuildFlameShimmerStrip(PyroFlamethrower.Muzzle(), PyroFlamethrower.Endpoint(), Def.StartRadius, Def.EndRadius,
                               double(sdl_compat::SDL_GetTicks()) / 1000.0);
    if (Strip.empty())
        return;
    const bool bBlend = glIsEnabled(GL_BLEND), bCull = glIsEnabled(GL_CULL_FACE);
    // Without blending, overlapping parts of the ribbon replace each other instead of adding up,
    // so the mask keeps the strengths computed for the strip.
    glDisable(GL_BLEND);
    // The ribbon is flat and may be seen from either side; culling would make it vanish from one
    // of them. Both switches are put back as they were found.
    glDisable(GL_CULL_FACE);
    ImmediateBatch& Batch = GetViewportImmBatch();
    Batch.Begin(ImmediateBatch::PrimitiveType::TriangleStrip);
    for (std::size_t I = 0; I + 7 <= Strip.size(); I += 7)
        Batch.VertexColor(Strip[I], Strip[I + 1], Strip[I + 2], Strip[I + 3], Strip[I + 4], Strip[I + 5], Strip[I + 6]);
    Batch.End();
    if (bCull)
        glEnable(GL_CULL_FACE);
    if (bBlend)
        glEnable(GL_BLEND);
}

void GLViewport::RenderJetSoftParticles() const
{
    const JetGLFunctions& G = *JetGL();
    // Works on the framebuffer that is bound at the call and does not bind one. As gl_FragCoord is
    // scaled by the target size, that framebuffer has to be as large as the Jet targets for the
    // depth lookup to line up.
    if (JetSoftParticleProgram == 0 || JetExhausts.ParticleCount() == 0)
        return;
    // The contrails drawn with the soft-particle program: they fade where they meet the scene.
    std::vector<float> Vertices;
    JetExhausts.AppendContrailVertices(Vertices);
    if (Vertices.empty() || !G.UniformMatrix4fv)
        return;
    // The method is const for its callers, yet the vertex array and buffer are made on first use,
    // so the two names are written through this reference.
    GLViewport& Self = const_cast<GLViewport&>(*this);
    if (!JetSoftParticleVao) {
        G.GenVertexArrays(1, &Self.JetSoftParticleVao);
        G.GenBuffers(1, &Self.JetSoftParticleVbo);
        G.BindVertexArray(JetSoftParticleVao);
        G.BindBuffer(GL_ARRAY_BUFFER, JetSoftParticleVbo);
        G.EnableVertexAttribArray(0);
        // Each vertex is 7 floats, 28 bytes: three for the position and then, from byte 12, four
        // for the colour. The same 7 gives the vertex count in the draw call.
        G.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
        G.EnableVertexAttribArray(1);
        G.VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float),
                              reinterpret_cast<const void*>(3 * sizeof(float)));
    } else {
        G.BindVertexArray(JetSoftParticleVao);
        G.BindBuffer(GL_ARRAY_BUFFER, JetSoftParticleVbo);
    }
    // The whole buffer is replaced at every call, since the contrails' number and shape change
    // from frame to frame.
    G.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(Vertices.size() * sizeof(float)), Vertices.data(), GL_STREAM_DRAW);

    // The depth texture goes on unit 2, matching the sampler value set below. Unit 0 is made
    // active again at the end, because code that binds textures without choosing a unit would
    // otherwise hit this one.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, JetSceneDepth);
    BindJetProgram(JetSoftParticleProgram);
    G.Uniform1i(G.GetUniformLocation(JetSoftParticleProgram, "sceneDepth"), 2);
    G.Uniform1f(G.GetUniformLocation(JetSoftParticleProgram, "invW"), 1.0f / float(std::max(JetTargetWidth, 1)));
    G.Uniform1f(G.GetUniformLocation(JetSoftParticleProgram, "invH"), 1.0f / float(std::max(JetTargetHeight, 1)));
    float MVP[16];
    // Projection and view with no model matrix: the contrail vertices are taken as world
    // positions.
    ImmediateBatchBase::ApplyMatrix(MVP, FrameCamera.Projection(), FrameCamera.View());
    G.UniformMatrix4fv(G.GetUniformLocation(JetSoftParticleProgram, "uMVP"), 1, GL_FALSE, MVP);

    // As the plain contrails: alpha-blended, depth-tested without writing depth (the depth
    // texture being sampled is the target's own).
    const bool bBlend = glIsEnabled(GL_BLEND);
    GLboolean bDepthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &bDepthMask);
    // Colour and alpha can have different blend factors, and glBlendFunc overwrites both pairs, so
    // all four are read here and restored with glBlendFuncSeparate.
    GLint SrcRgb = GL_ONE, DstRgb = GL_ZERO, SrcAlpha = GL_ONE, DstAlpha = GL_ZERO;
    glGetIntegerv(GL_BLEND_SRC_RGB, &SrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &DstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &SrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &DstAlpha);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(Vertices.size() / 7));
    glDepthMask(bDepthMask);
    glBlendFuncSeparate(GLenum(SrcRgb), GLenum(DstRgb), GLenum(SrcAlpha), GLenum(DstAlpha));
    if (!bBlend)
        glDisable(GL_BLEND);

    G.BindBuffer(GL_ARRAY_BUFFER, 0);
    G.BindVertexArray(0);
    BindJetProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

void GLViewport::RenderJetBloomPass() const
{
    const JetGLFunctions& G = *JetGL();
    if (JetBloomFboA == 0)
        return;
    const int HW = JetHalfSide(JetTargetWidth), HH = JetHalfSide(JetTargetHeight);
    const JetExhaustDebugSettings& S = JetExhausts.Debug();
    const bool bBloom = IsPostProcessPassEnabled(OstrelPostProcessPass::Bloom) && S.BloomEnabled;
    // Depth test and blending are switched off and stay off on return; a later pass that wants
    // them must enable them.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    G.BindFramebuffer(GL_FRAMEBUFFER, JetBloomFboA);
    glViewport(0, 0, HW, HH);
    // The scissor has to shrink with the viewport, and the black clear below runs even when bloom
    // is off. The composite samples this texture in either case, and so it finds black instead of
    // an old frame's glow.
    glScissor(0, 0, HW, HH);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Three draws pass the image back and forth: bright parts of the scene into A, A blurred
    // sideways into B, B blurred vertically into A. No step reads the texture it writes, and the
    // result ends in A, the one the composite binds.
    if (bBloom && S.Quality == JetExhaustQuality::High) {
        glActiveTexture(GL_TEXTURE0);
        BindJetProgram(JetBloomExtractProgram);
        glBindTexture(GL_TEXTURE_2D, JetSceneColor);
        G.Uniform1i(G.GetUniformLocation(JetBloomExtractProgram, "source"), 0);
        DrawFullscreenQuad();

        G.BindFramebuffer(GL_FRAMEBUFFER, JetBloomFboB);
        glClear(GL_COLOR_BUFFER_BIT);
        BindJetProgram(JetBloomBlurProgram);
        glBindTexture(GL_TEXTURE_2D, JetBloomTextureA);
        G.Uniform1i(G.GetUniformLocation(JetBloomBlurProgram, "source"), 0);
        G.Uniform1f(G.GetUniformLocation(JetBloomBlurProgram, "dx"), 1.0f / float(HW));
        G.Uniform1f(G.GetUniformLocation(JetBloomBlurProgram, "dy"), 0.0f);
        DrawFullscreenQuad();

        G.BindFramebuffer(GL_FRAMEBUFFER, JetBloomFboA);
        glClear(GL_COLOR_BUFFER_BIT);
        // The blur program is still in use and its source sampler still points at unit 0, so the
        // texture and the two step values are all that has to change.
        glBindTexture(GL_TEXTURE_2D, JetBloomTextureB);
        G.Uniform1f(G.GetUniformLocation(JetBloomBlurProgram, "dx"), 0.0f);
        G.Uniform1f(G.GetUniformLocation(JetBloomBlurProgram, "dy"), 1.0f / float(HH));
        DrawFullscreenQuad();
    }
    BindJetProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GLViewport::CompositeJetPostProcess(GLuint DestinationFramebuffer, int ViewX, int ViewY, int Width,
                                         int Height) const
{
    const JetGLFunctions& G = *JetGL();
    if (JetCompositeProgram == 0)
        return;
    // The destination and its rectangle come from the caller, as the viewport may be a part of a
    // larger window. The scissor keeps the clear areas of its neighbours out of reach.
    G.BindFramebuffer(GL_FRAMEBUFFER, DestinationFramebuffer);
    glViewport(ViewX, ViewY, Width, Height);
    glScissor(ViewX, ViewY, Width, Height);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    BindJetProgram(JetCompositeProgram);
    const GLuint Textures[4] = {JetSceneColor, JetShimmerMask, JetSceneDepth, JetBloomTextureA};
    const char* const Samplers[4] = {"scene", "mask", "sceneDepth", "bloomTex"};
    // The index is both the texture unit and the sampler's value, so the two lists must keep the
    // same order. A replacement shader that leaves out one of the names still works: its location
    // is -1 and GL ignores the assignment.
    for (int Unit = 0; Unit < 4; ++Unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + Unit));
        glBindTexture(GL_TEXTURE_2D, Textures[Unit]);
        G.Uniform1i(G.GetUniformLocation(JetCompositeProgram, Samplers[Unit]), Unit);
    }
    const JetExhaustDebugSettings& S = JetExhausts.Debug();
    // The same three conditions as in RenderJetBloomPass, so the weight of 0.85 is used when the
    // bloom texture has really been filled.
    const bool bBloom = IsPostProcessPassEnabled(OstrelPostProcessPass::Bloom) && S.BloomEnabled &&
                        S.Quality == JetExhaustQuality::High;
    G.Uniform1f(G.GetUniformLocation(JetCompositeProgram, "time"), float(sdl_compat::SDL_GetTicks()) * 0.001f);
    G.Uniform1f(G.GetUniformLocation(JetCompositeProgram, "bloom"), bBloom ? 0.85f : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    DrawFullscreenQuad();
    BindJetProgram(0);
    for (int Unit : {3, 2, 0}) {
        glActiveTexture(GLenum(GL_TEXTURE0 + Unit));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

void GLViewport::BindJetProgram(GLuint Program) const
{
    if (const auto Use = JetGL()->UseProgram)
        Use(Program);
}

// ---- [Presets and definition reload] ----

void GLViewport::ApplyJetEffectsPreset(JetExhaustQuality Quality, float RenderScale, const char* Name)
{
    // Low turns shimmer and bloom off, High turns both on, and what lies between keeps shimmer
    // alone. The pass switches are left untouched, so bloom shows when both its switch and the
    // preset allow it.
    JetExhaustDebugSettings& S = JetExhausts.Debug();
    S.ShimmerEnabled = Quality != JetExhaustQuality::Low;
    S.BloomEnabled = Quality == JetExhaustQuality::High;
    S.DepthFogEnabled = false;
    S.Quality = Quality;
    // Held between half and full size: 0.3 becomes 0.5 and is reported as "50%", 0.75 as "75%".
    // The message uses the stored value, not the one asked for.
    JetPostProcessRenderScale = std::min(std::max(RenderScale, 0.5f), 1.0f);
    if (pParentGLWindow)
        pParentGLWindow->SetStatusBarText("Ostrel effects: " + std::string(Name ? Name : "") + " (" +
                                          std::to_string(std::lround(double(JetPostProcessRenderScale) * 100.0)) +
                                          "%).");
}

bool GLViewport::ReloadSelectedJetEffectDefinitions()
{
    // A reload request also lets a failed post-process build try again.
    ForgetJetPostProcessFailure();
    if (!bSelectedAirUnit)
        return false;
    bool bLoadedAny = false;
    // The selection decides whether anything is reloaded, not what: the loop covers every unit
    // that has a definition path.
    for (const std::unique_ptr<AirUnit>& Unit : AirSimulation.Units()) {
        if (!Unit || Unit->ExhaustDefinitionPath.empty())
            continue;
        JetExhaustConfig Config;
        std::string Error;
        // Loading goes into a local first, so a file that fails leaves that unit's present exhaust
        // as it was.
        if (LoadJetExhaustConfigFile(Unit->ExhaustDefinitionPath, Config, &Error)) {
            // Three fields are taken over one by one; anything else held in the unit's
            // ExhaustConfig survives the reload.
            Unit->ExhaustConfig.Emitters = std::move(Config.Emitters);
            Unit->ExhaustConfig.IdleThrottle = Config.IdleThrottle;
            Unit->ExhaustConfig.AfterburnerThrottle = Config.AfterburnerThrottle;
            bLoadedAny = true;
        } else {
            JetEffectStatus = "Effect reload: " + Error;
        }
    }
    if (bLoadedAny) {
        // One unit that loaded is enough for success, and this text then replaces an error that
        // another unit may have left in JetEffectStatus.
        JetEffectStatus = "Jet effect definition reloaded";
        if (pParentGLWindow)
            pParentGLWindow->SetStatusBarText("Selected jet effect definition reloaded.");
        return true;
    }
    if (pParentGLWindow)
        pParentGLWindow->SetStatusBarText(JetEffectStatus);
    return false;
}
