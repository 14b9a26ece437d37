#pragma once
// ImmediateTexBatch: the immediate batcher for what ImmediateBatch cannot draw: textured
// sprites, beams, flares and impact marks, and points of a pixel size. Same model matrix
// stack, camera matrices, strip and fan rewriting and stream buffer (ImmediateBatchBase);
// vertices carry texture coordinates besides position and colour (36 bytes instead of 28).
//
// A draw binds the batch's program, vertex array and buffer and, with a texture set, that
// texture on unit 0; it restores the caller's program, vertex array, array buffer, active
// unit and unit-0 texture afterwards. Blending, depth, culling, line width, viewport,
// scissor and stencil stay the caller's.
// OpenGL thread only; an instance belongs to one context.

#include "gfx/immediate_batch.h"

class ImmediateTexBatch : public ImmediateBatchBase
{
public:
    enum class PrimitiveType : int
    {
        Triangles = 0,
        Lines = 1,
        LineStrip = 2,
        TriangleStrip = 3,
        TriangleFan = 4,
        Points = 5,
    };

    // Attribute 0 the position (model-transformed), 1 the colour, 2 the texture coordinates.
    struct VertexData
    {
        float x, y, z;
        float r, g, b, a;
        float u, v;
    };

    ImmediateTexBatch() = default;
    // Calls Destroy: needs the context of Init when GL objects remain.
    ~ImmediateTexBatch();

    // ---- Life cycle --------------------------------------------------------------------
    // Needs a current 3.3 core context; true at once when already initialised.
    bool Init();
    void Destroy();

    // ---- State for the following vertices and draws --------------------------------------
    // 0 draws the vertex colour alone; otherwise texel x vertex colour, sampled on unit 0.
    void SetTexture(unsigned Texture) { CurrentTexture = Texture; }
    // Diameter of Points in pixels, clamped at draw time to the driver's point-size range.
    void SetPointSize(float Pixels) { PointSizePx = Pixels; }
    void Color(float r, float g, float b, float a);
    void TexCoord(float u, float v);

    // ---- Primitives --------------------------------------------------------------------
    void Begin(PrimitiveType Type);
    void Vertex(float x, float y, float z);
    // Draws the primitive; the vertices stay until the next Begin. Before Init nothing is
    // drawn and no GL call is made.
    void End();

private:
    friend struct ImmediateTexBatchTestAccess;

    void FlushBatch();

    PrimitiveType CurrentType = PrimitiveType::Triangles;
    std::vector<VertexData> Vertices;
    float CurrentColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float CurrentUV[2] = {0.0f, 0.0f};
    unsigned CurrentTexture = 0;
    float PointSizePx = 1.0f;
    // The driver's point-size range, read by Init.
    float PointSizeMin = 1.0f;
    float PointSizeMax = 1.0f;
    // Program (the base's) draws colour only; this one texel x colour.
    unsigned TexturedProgram = 0;
    int LocPointSize = -1;
    int LocTexturedMVP = -1;
    int LocTexturedPointSize = -1;
};
