// Sections, in order: [Base: matrices], [Base: objects and stream], [Life cycle], [Primitives],
// [Drawing]
#include "gfx/immediate_batch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <GL/gl.h>
#include <GL/glext.h>

#include "gfx/gl_program.h"

namespace {

// Collects coloured vertices between Begin and End and draws them with one call out of a streamed
// vertex buffer. Each vertex is multiplied by the current matrix on the CPU as it is added, so
// later matrix changes do not move it, while projection and view are read only when End flushes.
// Init must have succeeded before anything is drawn. The flush puts back the program, vertex array
// and array buffer it found bound. The 28 bytes are seven floats: three for position, four for
// colour.
static_assert(sizeof(ImmediateBatch::VertexData) == 28, "the GL attribute layout assumes 28-byte vertices");

// Stream storage is at least this big so that most frames never reallocate.
constexpr size_t kMinStreamBytes = size_t(4) << 20;
// Draws start on 256-byte boundaries.
constexpr size_t kStreamSlotAlign = 256;

const char* kVertexSource = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main()
{
    gl_Position = uViewProjection * vec4(aPos, 1.0);
    vColor = aColor;
}
)";

const char* kFragmentSource = R"(#version 330 core
in vec4 vColor;
out vec4 FragColor;
void main()
{
    FragColor = vColor;
}
)";

// With a buffer bound to GL_ARRAY_BUFFER, GL takes the attribute "pointer" as a byte offset into
// that buffer.
const void* BatchBufferOffset(size_t Bytes)
{
    return reinterpret_cast<const void*>(Bytes);
}

} // namespace

// ----
// [Base: matrices]
// ----

void ImmediateBatchBase::PushMatrix()
{
    MatrixStack.push_back(CurrentMatrix);
}

void ImmediateBatchBase::PopMatrix()
{
    // A pop without a matching push leaves the current matrix as it is.
    if (MatrixStack.empty())
        return;
    CurrentMatrix = MatrixStack.back();
    MatrixStack.pop_back();
}

void ImmediateBatchBase::LoadIdentity()
{
    CurrentMatrix = Matrix4x4{};
}

void ImmediateBatchBase::Translate(float x, float y, float z)
{
    // Relies on a default-made matrix being the identity, so only the translation, elements 12 to
    // 14 in column-major order, is written.
    Matrix4x4 M;
    M.m[12] = x;
    M.m[13] = y;
    M.m[14] = z;
    MultiplyCurrent(M);
}

// The angle is in degrees and the axis may have any length. For 90 degrees about z, c is about 0
// and s is 1, so m[1] = 1 and m[4] = -1, which turns (1, 0, 0) into (0, 1, 0).
void ImmediateBatchBase::Rotate(float angle, float x, float y, float z)
{
    const float Radians = angle * 3.1415927f / 180.0f;
    const float s = std::sin(Radians), c = std::cos(Radians), t = 1.0f - c;
    const float Length = std::sqrt(x * x + y * y + z * z);
    // A zero axis stays as it is, which leaves a uniform scale by cos(angle).
    if (Length > 0.0f) {
        x /= Length;
        y /= Length;
        z /= Length;
    }
    Matrix4x4 M;
    std::fill(std::begin(M.m), std::end(M.m), 0.0f);
    M.m[0] = x * x * t + c;
    M.m[1] = x * y * t + z * s;
    M.m[2] = x * z * t - y * s;
    M.m[4] = x * y * t - z * s;
    M.m[5] = y * y * t + c;
    M.m[6] = y * z * t + x * s;
    M.m[8] = x * z * t + y * s;
    M.m[9] = y * z * t - x * s;
    M.m[10] = z * z * t + c;
    M.m[15] = 1.0f;
    MultiplyCurrent(M);
}

void ImmediateBatchBase::Scale(float x, float y, float z)
{
    Matrix4x4 M;
    M.m[0] = x;
    M.m[5] = y;
    M.m[10] = z;
    MultiplyCurrent(M);
}

void ImmediateBatchBase::SetProjection(const float* Matrix)
{
    std::memcpy(ProjectionMatrix.m, Matrix, sizeof ProjectionMatrix.m);
}

void ImmediateBatchBase::SetView(const float* Matrix)
{
    std::memcpy(ViewMatrix.m, Matrix, sizeof ViewMatrix.m);
}

// Computes out = a * b on column-major matrices, so b acts on a vertex first. The result is built
// in a local array, which lets out be the same memory as a or b.
void ImmediateBatchBase::ApplyMatrix(float* out, const float* a, const float* b)
{
    float Product[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float Sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                Sum += a[k * 4 + r] * b[c * 4 + k];
            Product[c * 4 + r] = Sum;
        }
    }
    std::memcpy(out, Product, sizeof Product);
}

void ImmediateBatchBase::TransformVertex(float* ox, float* oy, float* oz, float x, float y, float z) const
{
    const float* m = CurrentMatrix.m;
    *ox = m[0] * x + m[4] * y + m[8] * z + m[12];
    *oy = m[1] * x + m[5] * y + m[9] * z + m[13];
    *oz = m[2] * x + m[6] * y + m[10] * z + m[14];
}

// The new matrix goes on the right, so the latest call acts on vertices first: Translate(5, 0, 0)
// followed by Scale(2, 2, 2) sends x = 1 to 1 * 2 + 5 = 7.
void ImmediateBatchBase::MultiplyCurrent(const Matrix4x4& M)
{
    Matrix4x4 Product;
    ApplyMatrix(Product.m, CurrentMatrix.m, M.m);
    CurrentMatrix = Product;
}

void ImmediateBatchBase::ResetMatrices()
{
    CurrentMatrix = Matrix4x4{};
    ProjectionMatrix = Matrix4x4{};
    ViewMatrix = Matrix4x4{};
}

ImmediateBatchBase::Matrix4x4 ImmediateBatchBase::ViewProjection() const
{
    Matrix4x4 Product;
    ApplyMatrix(Product.m, ProjectionMatrix.m, ViewMatrix.m);
    return Product;
}

// ----
// [Base: objects and stream]
// ----

bool ImmediateBatchBase::LinkProgram(const char* Component, const char* VertexSource, const char* FragmentSource)
{
    const GLuint NewProgram = LinkGLProgram(Component, VertexSource, FragmentSource);
    if (!NewProgram)
        return false;
    // Stored only after a successful link, because a nonzero Program is what Init and FlushBatch
    // take as ready to draw.
    Program = NewProgram;
    LocMVP = glGetUniformLocation(Program, "uViewProjection");
    return true;
}

// Leaves both objects bound, which Init needs for the attribute setup that follows.
void ImmediateBatchBase::CreateVertexObjects()
{
    GLuint NewVao = 0, NewVbo = 0;
    glGenVertexArrays(1, &NewVao);
    glGenBuffers(1, &NewVbo);
    VAO = NewVao;
    VBO = NewVbo;
    glBindVertexArray(VAO);
    glBindBuffer(GL_ARRAY_BUFFER, VBO);
}

// Each name is zeroed once deleted, so a repeated call does nothing more to GL and a later Init
// starts afresh. The GL context must be current while objects exist.
void ImmediateBatchBase::DestroyObjects()
{
    if (VBO != 0) {
        const GLuint Name = VBO;
        glDeleteBuffers(1, &Name);
        VBO = 0;
    }
    if (VAO != 0) {
        const GLuint Name = VAO;
        glDeleteVertexArrays(1, &Name);
        VAO = 0;
    }
    if (Program != 0) {
        glDeleteProgram(Program);
        Program = 0;
    }
    // A new buffer has no storage, so a capacity kept from the old one would make StreamUpload
    // write without allocating.
    StreamCapacityBytes = 0;
    StreamOffsetBytes = 0;
    MatrixStack.clear();
}

// Returns the byte offset at which the data was placed. The caller must have VBO bound to
// GL_ARRAY_BUFFER.
size_t ImmediateBatchBase::StreamUpload(const void* Data, size_t Bytes)
{
    // Rounds up to whole slots: 300 bytes take 512, so the next upload starts on a boundary.
    const size_t Slot = (Bytes + kStreamSlotAlign - 1) / kStreamSlotAlign * kStreamSlotAlign;
    if (StreamCapacityBytes < Bytes) {
        StreamOffsetBytes = 0;
        StreamCapacityBytes = std::max(Slot, kMinStreamBytes);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(StreamCapacityBytes), nullptr, GL_STREAM_DRAW);
    } else if (StreamOffsetBytes + Bytes > StreamCapacityBytes) {
        // Orphaning hands the driver fresh storage, so no draw waits on a region in use.
        StreamOffsetBytes = 0;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(StreamCapacityBytes), nullptr, GL_STREAM_DRAW);
    }
    const size_t Offset = StreamOffsetBytes;
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(Offset), GLsizeiptr(Bytes), Data);
    // May land exactly on the capacity; the next upload then fails the fit test and starts again
    // at 0 in fresh storage.
    StreamOffsetBytes += Slot;
    return Offset;
}

// ----
// [Life cycle]
// ----

ImmediateBatch::~ImmediateBatch()
{
    Destroy();
}

bool ImmediateBatch::Init()
{
    // A repeated call succeeds without touching the matrices or the objects.
    if (Program != 0)
        return true;

    if (!LinkProgram("ImmediateBatch", kVertexSource, kFragmentSource))
        return false;
    CreateVertexObjects();
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(VertexData), BatchBufferOffset(offsetof(VertexData, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(VertexData), BatchBufferOffset(offsetof(VertexData, r)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // Matrices set before the first successful Init are lost here.
    ResetMatrices();

    // Reported, not fatal: the objects exist and drawing may still work.
    if (const GLenum Error = glGetError(); Error != GL_NO_ERROR)
        std::fprintf(stderr, "ImmediateBatch: GL error during Init: 0x%x\n", unsigned(Error));
    return true;
}

void ImmediateBatch::Destroy()
{
    DestroyObjects();
}

// ----
// [Primitives]
// ----

void ImmediateBatch::Begin(PrimitiveType Type)
{
    // Vertices not yet drawn are dropped, but the current colour carries over from one batch to
    // the next.
    CurrentType = Type;
    Vertices.clear();
}

void ImmediateBatch::Color(float r, float g, float b, float a)
{
    CurrentColor[0] = r;
    CurrentColor[1] = g;
    CurrentColor[2] = b;
    CurrentColor[3] = a;
}

void ImmediateBatch::Vertex(float x, float y, float z)
{
    VertexColor(x, y, z, CurrentColor[0], CurrentColor[1], CurrentColor[2], CurrentColor[3]);
}

// The colour given here applies to this vertex alone; CurrentColor stays unchanged.
void ImmediateBatch::VertexColor(float x, float y, float z, float r, float g, float b, float a)
{
    VertexData V{0, 0, 0, r, g, b, a};
    TransformVertex(&V.x, &V.y, &V.z, x, y, z);
    Vertices.push_back(V);
}

// The vertices stay stored until the next Begin, so a second End draws them again.
void ImmediateBatch::End()
{
    FlushBatch();
}

// ----
// [Drawing]
// ----

void ImmediateBatch::ExpandToTriangles()
{
    if (CurrentType != PrimitiveType::TriangleStrip && CurrentType != PrimitiveType::TriangleFan)
        return;
    ExpandStripOrFan(Vertices, CurrentType == PrimitiveType::TriangleFan);
    // Marks the vertices as already expanded, so a second End does not expand them again.
    CurrentType = PrimitiveType::Triangles;
}

void ImmediateBatch::FlushBatch()
{
    // Without vertices or a program, it returns before any GL call.
    if (Vertices.empty() || Program == 0)
        return;
    ExpandToTriangles();

    const Matrix4x4 VP = ViewProjection();

    GLint OldProgram = 0, OldVao = 0, OldArrayBuffer = 0;
    // The bindings have to be read before the calls below replace them.
    glGetIntegerv(GL_CURRENT_PROGRAM, &OldProgram);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &OldVao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &OldArrayBuffer);

    glUseProgram(Program);
    glUniformMatrix4fv(LocMVP, 1, GL_FALSE, VP.m);
    glBindVertexArray(VAO);
    glBindBuffer(GL_ARRAY_BUFFER, VBO);

    const size_t Offset = StreamUpload(Vertices.data(), Vertices.size() * sizeof(VertexData));
    // The draw starts at vertex 0, so the attribute pointers carry the batch's place in the
    // stream: at offset 512, positions start at byte 512 and colours at 524.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(VertexData), BatchBufferOffset(Offset));
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(VertexData),
                          BatchBufferOffset(Offset + offsetof(VertexData, r)));

    // Strips and fans have become plain triangles by now, so only the line types need another
    // mode.
    GLenum Mode = GL_TRIANGLES;
    if (CurrentType == PrimitiveType::Lines)
        Mode = GL_LINES;
    else if (CurrentType == PrimitiveType::LineStrip)
        Mode = GL_LINE_STRIP;
    glDrawArrays(Mode, 0, GLsizei(Vertices.size()));

    glBindVertexArray(GLuint(OldVao));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(OldArrayBuffer));
    glUseProgram(GLuint(OldProgram));
}
