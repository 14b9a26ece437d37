/*
 * Collects coloured, textured vertices on the CPU and draws them with one of two shader programs,
 * chosen by whether a texture is set. Init builds both programs, the vertex array and the buffer;
 * Begin empties the vertex list, Vertex appends to it, and End hands it to FlushBatch, which
 * uploads and draws it. Colour and texture coordinates are captured per vertex, but texture and
 * point size are read at End, so one primitive has a single value of each.
 */
#include "gfx/immediate_tex_batch.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <GL/gl.h>
#include <GL/glext.h>

#include "gfx/gl_program.h"

namespace {

// Nine floats of 4 bytes make 36. The same size serves as the attribute stride, so a member added
// to VertexData also needs a look at TexBatchAttributes.
static_assert(sizeof(ImmediateTexBatch::VertexData) == 36, "the GL attribute layout assumes 36-byte vertices");

// One source, two programs: the colour-only one (no TEXTURED) neither interpolates texture
// coordinates nor samples. A uniform switch in one program still samples every fragment on
// software GL, where both sides of the select run for every lit pixel.
const char* kTexBatchVertexBody = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
uniform float uPointSize;
out vec4 vColor;
#ifdef TEXTURED
layout(location = 2) in vec2 aUV;
out vec2 vUV;
#endif
void main()
{
    gl_Position = uViewProjection * vec4(aPos, 1.0);
    gl_PointSize = uPointSize;
    vColor = aColor;
#ifdef TEXTURED
    vUV = aUV;
#endif
}
)";

const char* kTexBatchFragmentBody = R"(
in vec4 vColor;
out vec4 FragColor;
#ifdef TEXTURED
in vec2 vUV;
uniform sampler2D uTexture;
#endif
void main()
{
#ifdef TEXTURED
    FragColor = texture(uTexture, vUV) * vColor;
#else
    FragColor = vColor;
#endif
}
)";

std::string TexBatchSource(const char* Body, bool bTextured)
{
    // GLSL wants #version ahead of everything but comments and white space, so the define goes
    // after it and the bodies carry no version line of their own.
    return std::string("#version 330 core\n") + (bTextured ? "#define TEXTURED\n" : "") + Body;
}

const void* TexBatchOffset(size_t Bytes)
{
    // With an array buffer bound, GL takes the attribute pointer argument as a byte offset into
    // that buffer; the value is not used as a CPU address.
    return reinterpret_cast<const void*>(Bytes);
}

// Describes vertices that start Offset bytes into the buffer: a slot at 256 puts positions at 256,
// colours at 268 and texture coordinates at 284. GL records the pointers, with the buffer bound at
// that moment, in the bound vertex array, so both must be bound before the call.
void TexBatchAttributes(size_t Offset)
{
    using V = ImmediateTexBatch::VertexData;
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V), TexBatchOffset(Offset + offsetof(V, x)));
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(V), TexBatchOffset(Offset + offsetof(V, r)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(V), TexBatchOffset(Offset + offsetof(V, u)));
}

} // namespace

ImmediateTexBatch::~ImmediateTexBatch()
{
    Destroy();
}

bool ImmediateTexBatch::Init()
{
    if (Program != 0)
        return true;
    const std::string ColourVertex = TexBatchSource(kTexBatchVertexBody, false);
    const std::string ColourFragment = TexBatchSource(kTexBatchFragmentBody, false);
    if (!LinkProgram("ImmediateTexBatch", ColourVertex.c_str(), ColourFragment.c_str()))
        return false;
    const std::string TexturedVertex = TexBatchSource(kTexBatchVertexBody, true);
    const std::string TexturedFragment = TexBatchSource(kTexBatchFragmentBody, true);
    TexturedProgram = LinkGLProgram("ImmediateTexBatch", TexturedVertex.c_str(), TexturedFragment.c_str());
    if (TexturedProgram == 0) {
        // The colour program is linked by now. Left in place, it would make IsReady true and the
        // next Init return at once without a textured program.
        DestroyObjects();
        return false;
    }
    LocPointSize = glGetUniformLocation(Program, "uPointSize");
    LocTexturedMVP = glGetUniformLocation(TexturedProgram, "uViewProjection");
    LocTexturedPointSize = glGetUniformLocation(TexturedProgram, "uPointSize");

    GLint OldProgram = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &OldProgram);
    // glUniform1i writes to the program in use, hence the switch and the restore. The sampler's
    // unit stays stored in the program, so draws need not set it again.
    glUseProgram(TexturedProgram);
    glUniform1i(glGetUniformLocation(TexturedProgram, "uTexture"), 0);
    glUseProgram(GLuint(OldProgram));

    CreateVertexObjects();
    // Enabled attributes are vertex array state, so enabling them once is enough; the pointers set
    // next are replaced at each draw.
    for (GLuint Attribute = 0; Attribute < 3; ++Attribute)
        glEnableVertexAttribArray(Attribute);
    TexBatchAttributes(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // The array starts at 1 so that a failed query still leaves a usable range. A reported range
    // of 0.5 to 64 becomes 1 to 64, and the maximum cannot fall below the minimum.
    GLfloat Range[2] = {1.0f, 1.0f};
    glGetFloatv(GL_POINT_SIZE_RANGE, Range);
    PointSizeMin = std::max(Range[0], 1.0f);
    PointSizeMax = std::max(Range[1], PointSizeMin);

    ResetMatrices();
    // An error is only reported: Init still returns true, with the objects kept.
    if (const GLenum Error = glGetError(); Error != GL_NO_ERROR)
        std::fprintf(stderr, "ImmediateTexBatch: GL error during Init: 0x%x\n", unsigned(Error));
    return true;
}

void ImmediateTexBatch::Destroy()
{
    // The base knows nothing of this second program, so it is deleted here. Zeroing the name lets
    // the destructor run after an explicit Destroy without deleting it twice.
    if (TexturedProgram != 0) {
        glDeleteProgram(TexturedProgram);
        TexturedProgram = 0;
    }
    DestroyObjects();
}

void ImmediateTexBatch::Color(float r, float g, float b, float a)
{
    CurrentColor[0] = r;
    CurrentColor[1] = g;
    CurrentColor[2] = b;
    CurrentColor[3] = a;
}

void ImmediateTexBatch::TexCoord(float u, float v)
{
    CurrentUV[0] = u;
    CurrentUV[1] = v;
}

void ImmediateTexBatch::Begin(PrimitiveType Type)
{
    CurrentType = Type;
    Vertices.clear();
}

void ImmediateTexBatch::Vertex(float x, float y, float z)
{
    VertexData V{0, 0, 0, CurrentColor[0], CurrentColor[1], CurrentColor[2], CurrentColor[3], CurrentUV[0],
                 CurrentUV[1]};
    // The model matrix is applied now, so changing it between two Vertex calls affects only the
    // later one.
    TransformVertex(&V.x, &V.y, &V.z, x, y, z);
    Vertices.push_back(V);
}

void ImmediateTexBatch::End()
{
    FlushBatch();
}

void ImmediateTexBatch::FlushBatch()
{
    if (Vertices.empty() || Program == 0)
        return;
    // Expansion replaces the vertex list, so the type must change with it; a second End then draws
    // the same triangles instead of expanding them again. A strip of 4 vertices becomes 6, two
    // triangles.
    if (CurrentType == PrimitiveType::TriangleStrip || CurrentType == PrimitiveType::TriangleFan) {
        ExpandStripOrFan(Vertices, CurrentType == PrimitiveType::TriangleFan);
        CurrentType = PrimitiveType::Triangles;
    }

    const Matrix4x4 VP = ViewProjection();
    const bool bPoints = CurrentType == PrimitiveType::Points;
    const bool bTextured = CurrentTexture != 0;

    GLint OldProgram = 0, OldVao = 0, OldArrayBuffer = 0, OldActiveUnit = GL_TEXTURE0, OldTexture = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &OldProgram);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &OldVao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &OldArrayBuffer);
    if (bTextured) {
        glGetIntegerv(GL_ACTIVE_TEXTURE, &OldActiveUnit);
        // The 2D binding query answers for the active unit, so unit 0 has to be selected before
        // its old texture is read.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &OldTexture);
        glBindTexture(GL_TEXTURE_2D, CurrentTexture);
    }
    // The size comes from the shader only while program point size is on.
    const bool bEnablePointSize = bPoints && !glIsEnabled(GL_PROGRAM_POINT_SIZE);
    if (bEnablePointSize)
        glEnable(GL_PROGRAM_POINT_SIZE);

    glUseProgram(bTextured ? TexturedProgram : Program);
    glUniformMatrix4fv(bTextured ? LocTexturedMVP : LocMVP, 1, GL_FALSE, VP.m);
    // A size of 100 with a range of 1 to 64 is drawn as 64, and 0.25 as 1.
    if (bPoints) {
        // NaN fails both comparisons and ends as the smallest size.
        const float Size = PointSizePx >= PointSizeMin ? std::min(PointSizePx, PointSizeMax) : PointSizeMin;
        glUniform1f(bTextured ? LocTexturedPointSize : LocPointSize, Size);
    }
    glBindVertexArray(VAO);
    glBindBuffer(GL_ARRAY_BUFFER, VBO);

    const size_t Offset = StreamUpload(Vertices.data(), Vertices.size() * sizeof(VertexData));
    // The slot's offset goes into the attribute pointers, which is why the draw below starts at
    // vertex 0. This has to follow the upload, which decides the offset.
    TexBatchAttributes(Offset);

    GLenum Mode = GL_TRIANGLES;
    if (CurrentType == PrimitiveType::Lines)
        Mode = GL_LINES;
    else if (CurrentType == PrimitiveType::LineStrip)
        Mode = GL_LINE_STRIP;
    else if (bPoints)
        Mode = GL_POINTS;
    glDrawArrays(Mode, 0, GLsizei(Vertices.size()));

    if (bEnablePointSize)
        glDisable(GL_PROGRAM_POINT_SIZE);
    if (bTextured) {
        // Unit 0 is still active here, so its texture goes back first and the caller's unit after
        // it.
        glBindTexture(GL_TEXTURE_2D, GLuint(OldTexture));
        glActiveTexture(GLenum(OldActiveUnit));
    }
    glBindVertexArray(GLuint(OldVao));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(OldArrayBuffer));
    glUseProgram(GLuint(OldProgram));
}
