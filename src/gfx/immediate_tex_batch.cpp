#include "gfx/immediate_tex_batch.h"

#include <algorithm>
#include <cstdio>

#include <GL/gl.h>
#include <GL/glext.h>


namespace {

static_assert(sizeof(ImmediateTexBatch::VertexData) == 36, "the GL attribute layout assumes 36-byte vertices");

const char* kTexBatchVertexSource = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUV;
uniform mat4 uViewProjection;
uniform float uPointSize;
out vec4 vColor;
out vec2 vUV;
void main()
{
    gl_Position = uViewProjection * vec4(aPos, 1.0);
    gl_PointSize = uPointSize;
    vColor = aColor;
    vUV = aUV;
}
)";

const char* kTexBatchFragmentSource = R"(#version 330 core
in vec4 vColor;
in vec2 vUV;
uniform sampler2D uTexture;
uniform int uUseTexture;
out vec4 FragColor;
void main()
{
    FragColor = uUseTexture != 0 ? texture(uTexture, vUV) * vColor : vColor;
}
)";

const void* TexBatchOffset(size_t Bytes)
{
    return reinterpret_cast<const void*>(Bytes);
}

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
    if (!LinkProgram("ImmediateTexBatch", kTexBatchVertexSource, kTexBatchFragmentSource))
        return false;
    LocUseTexture = glGetUniformLocation(Program, "uUseTexture");
    LocPointSize = glGetUniformLocation(Program, "uPointSize");

    GLint OldProgram = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &OldProgram);
    glUseProgram(Program);
    glUniform1i(glGetUniformLocation(Program, "uTexture"), 0);
    glUseProgram(GLuint(OldProgram));

    CreateVertexObjects();
    for (GLuint Attribute = 0; Attribute < 3; ++Attribute)
        glEnableVertexAttribArray(Attribute);
    TexBatchAttributes(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    GLfloat Range[2] = {1.0f, 1.0f};
    glGetFloatv(GL_POINT_SIZE_RANGE, Range);
    PointSizeMin = std::max(Range[0], 1.0f);
    PointSizeMax = std::max(Range[1], PointSizeMin);

    ResetMatrices();
    if (const GLenum Error = glGetError(); Error != GL_NO_ERROR)
        std::fprintf(stderr, "ImmediateTexBatch: GL error during Init: 0x%x\n", unsigned(Error));
    return true;
}

void ImmediateTexBatch::Destroy()
{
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
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &OldTexture);
        glBindTexture(GL_TEXTURE_2D, CurrentTexture);
    }
    // The size comes from the shader only while program point size is on.
    const bool bEnablePointSize = bPoints && !glIsEnabled(GL_PROGRAM_POINT_SIZE);
    if (bEnablePointSize)
        glEnable(GL_PROGRAM_POINT_SIZE);

    glUseProgram(Program);
    glUniformMatrix4fv(LocMVP, 1, GL_FALSE, VP.m);
    glUniform1i(LocUseTexture, bTextured ? 1 : 0);
    // NaN fails both comparisons and ends as the smallest size.
    const float Size = PointSizePx >= PointSizeMin ? std::min(PointSizePx, PointSizeMax) : PointSizeMin;
    glUniform1f(LocPointSize, Size);
    glBindVertexArray(VAO);
    glBindBuffer(GL_ARRAY_BUFFER, VBO);

    const size_t Offset = StreamUpload(Vertices.data(), Vertices.size() * sizeof(VertexData));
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
        glBindTexture(GL_TEXTURE_2D, GLuint(OldTexture));
        glActiveTexture(GLenum(OldActiveUnit));
    }
    glBindVertexArray(GLuint(OldVao));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(OldArrayBuffer));
    glUseProgram(GLuint(OldProgram));
}
