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
// GetImmBatch() (end of this header) gives every source file its own instance.
// OpenGL thread only; an instance belongs to one context.

#include <cstddef>
#include <cstdint>
#include <vector>

class ImmediateBatch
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

    // Column-major, as OpenGL: m[12], m[13], m[14] hold the translation.
    struct Matrix4x4
    {
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    };

    ImmediateBatch() = default;
    // Calls Destroy: needs the context of Init when GL objects remain.
    ~ImmediateBatch();
    ImmediateBatch(const ImmediateBatch&) = delete;
    ImmediateBatch& operator=(const ImmediateBatch&) = delete;

    // ---- Life cycle --------------------------------------------------------------------
    // Needs a current 3.3 core context. True at once when already initialised; false when a
    // shader does not compile or the program does not link (reasons on standard error).
    bool Init();
    bool IsReady() const { return Program != 0; }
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

private:
    friend struct ImmediateBatchTestAccess;

    // out = a x b, all column-major; out may not alias a or b.
    static void ApplyMatrix(float* out, const float* a, const float* b);
    // CurrentMatrix applied to (x, y, z, 1), the fourth row ignored.
    void TransformVertex(float* ox, float* oy, float* oz, float x, float y, float z) const;
    // CurrentMatrix = CurrentMatrix x M.
    void MultiplyCurrent(const Matrix4x4& M);
    // Rewrites a strip or fan as a triangle list with the same winding.
    void ExpandToTriangles();
    void FlushBatch();

    PrimitiveType CurrentType = PrimitiveType::Triangles;
    std::vector<VertexData> Vertices;
    float CurrentColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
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

// This source file's own batcher, created on first call and destroyed at exit. Internal
// linkage on purpose: instances of different files share nothing, not even the projection.
static inline ImmediateBatch& GetImmBatch()
{
    static ImmediateBatch Instance;
    return Instance;
}
