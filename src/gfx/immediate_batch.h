#pragma once
// ImmediateBatch: fixed-function style drawing (Begin, Color, Vertex, End) on an OpenGL 3.3
// core context. One GLSL 330 program, one vertex array, one streaming vertex buffer.
//
// Vertices are transformed by the model matrix on the CPU as they are emitted, so matrix
// changes cost no uniform updates; projection x view goes to the shader once per draw. Each
// End draws at once. The batcher touches only its program, its vertex array and the
// array-buffer binding (all three restored after a draw); blending, depth, culling, line
// width, viewport, scissor and stencil are the caller's.
//
// ImmediateBatchBase holds what every batcher variant shares (the model matrix stack, the
// camera matrices, the stream buffer, strip and fan rewriting); ImmediateTexBatch
// (gfx/immediate_tex_batch.h) adds texture coordinates and points on the same base.
//
// GetImmBatch() (end of this header) gives every source file its own instance.
// OpenGL thread only; an instance belongs to one context.

#include <cstddef>
#include <cstdint>
#include <vector>

class ImmediateBatchBase
{
public:
    // Column-major, as OpenGL: m[12], m[13], m[14] hold the translation.
    struct Matrix4x4
    {
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    };

    ImmediateBatchBase(const ImmediateBatchBase&) = delete;
    ImmediateBatchBase& operator=(const ImmediateBatchBase&) = delete;

    bool IsReady() const { return Program != 0; }

    // ---- Matrices ----------------------------------------------------------------------
    // Saves the model matrix; the stack is unbounded.
    void PushMatrix();
    // Restores the last saved model matrix; nothing on an empty stack.
    void PopMatrix();
    void LoadIdentity();
    // Each multiplies the model matrix on the right: the newest applies first to a vertex.
    void Translate(float x, float y, float z);
    // Angle in degrees about the axis (normalised when not zero).
    void Rotate(float angle, float x, float y, float z);
    void Scale(float x, float y, float z);
    // 16 column-major floats each.
    void SetProjection(const float* Matrix);
    void SetView(const float* Matrix);

    // out = a x b, all column-major; out may be a or b. The one 4 x 4 product of the 3D
    // views, so every view composes its matrices alike.
    static void ApplyMatrix(float* out, const float* a, const float* b);

protected:
    ImmediateBatchBase() = default;
    ~ImmediateBatchBase() = default;

    // CurrentMatrix applied to (x, y, z, 1), the fourth row ignored.
    void TransformVertex(float* ox, float* oy, float* oz, float x, float y, float z) const;
    // CurrentMatrix = CurrentMatrix x M.
    void MultiplyCurrent(const Matrix4x4& M);
    void ResetMatrices();
    // Rewrites a strip (or, with bFan, a fan) as a triangle list with the same winding.
    template <class VertexT> static void ExpandStripOrFan(std::vector<VertexT>& Vertices, bool bFan);

    // Links the variant's program into Program and looks up "uViewProjection"; false (Program
    // 0, reasons on standard error under Component) when it does not build.
    bool LinkProgram(const char* Component, const char* VertexSource, const char* FragmentSource);
    // Creates the vertex array and the buffer, both left bound for the attribute set-up.
    void CreateVertexObjects();
    // Deletes buffer, vertex array and program, forgets the stream storage and empties the
    // matrix stack.
    void DestroyObjects();
    // Projection x view, for the shader's one uniform.
    Matrix4x4 ViewProjection() const;
    // Uploads Bytes into the next 256-byte-aligned slot of the bound stream buffer, growing or
    // orphaning its storage as needed; returns the slot's byte offset.
    size_t StreamUpload(const void* Data, size_t Bytes);

    std::vector<Matrix4x4> MatrixStack;
    // Identity from construction; Init resets all three.
    Matrix4x4 CurrentMatrix;
    Matrix4x4 ProjectionMatrix;
    Matrix4x4 ViewMatrix;
    std::uint32_t Program = 0;
    std::uint32_t VAO = 0;
    std::uint32_t VBO = 0;
    // Stream storage and the next free byte; draws take successive 256-byte-aligned slots.
    size_t StreamCapacityBytes = 0;
    size_t StreamOffsetBytes = 0;
    int LocMVP = -1;
};

template <class VertexT> void ImmediateBatchBase::ExpandStripOrFan(std::vector<VertexT>& Vertices, bool bFan)
{
    const size_t n = Vertices.size();
    std::vector<VertexT> List;
    List.reserve(3 * n);
    for (size_t i = 2; i < n; ++i) {
        if (bFan) {
            List.push_back(Vertices[0]);
            List.push_back(Vertices[i - 1]);
            List.push_back(Vertices[i]);
        } else if (i % 2 == 0) {
            List.push_back(Vertices[i - 2]);
            List.push_back(Vertices[i - 1]);
            List.push_back(Vertices[i]);
        } else {
            // Odd strip triangles swap their last two vertices to keep the winding.
            List.push_back(Vertices[i - 2]);
            List.push_back(Vertices[i]);
            List.push_back(Vertices[i - 1]);
        }
    }
    Vertices = std::move(List);
}

class ImmediateBatch : public ImmediateBatchBase
{
public:
    enum class PrimitiveType : int
    {
        Triangles = 0,
        Lines = 1,
        LineStrip = 2,
        TriangleStrip = 3,
        TriangleFan = 4,
    };

    // 28 bytes, the layout in memory and in the GL buffer: attribute 0 the position (already
    // model-transformed), attribute 1 the colour.
    struct VertexData
    {
        float x, y, z;
        float r, g, b, a;
    };

    ImmediateBatch() = default;
    // Calls Destroy: needs the context of Init when GL objects remain.
    ~ImmediateBatch();

    // ---- Life cycle --------------------------------------------------------------------
    // Needs a current 3.3 core context. True at once when already initialised; false when a
    // shader does not compile or the program does not link (reasons on standard error).
    bool Init();
    // Deletes the GL objects, forgets the stream storage and empties the matrix stack; the
    // vertex list and the matrices stay. Init may follow.
    void Destroy();

    // ---- Primitives --------------------------------------------------------------------
    void Begin(PrimitiveType Type);
    void Color(float r, float g, float b, float a);
    void Vertex(float x, float y, float z);
    // Uses the given colour for this vertex only; the current colour stays.
    void VertexColor(float x, float y, float z, float r, float g, float b, float a);
    // Draws the primitive. The vertices stay until the next Begin, so End twice draws twice.
    // Before Init (or after a failed one) nothing is drawn and no GL call is made.
    void End();

private:
    friend struct ImmediateBatchTestAccess;

    // Rewrites a strip or fan as a triangle list with the same winding.
    void ExpandToTriangles();
    void FlushBatch();

    PrimitiveType CurrentType = PrimitiveType::Triangles;
    std::vector<VertexData> Vertices;
    float CurrentColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// This source file's own batcher, created on first call and destroyed at exit. Internal
// linkage on purpose: instances of different files share nothing, not even the projection.
static inline ImmediateBatch& GetImmBatch()
{
    static ImmediateBatch Instance;
    return Instance;
}
