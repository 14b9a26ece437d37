#pragma once
// Test hooks: the textured batcher's private state that the tests read.

#include <vector>

#include "gfx/immediate_tex_batch.h"

struct ImmediateTexBatchTestAccess
{
    static const std::vector<ImmediateTexBatch::VertexData>& Vertices(const ImmediateTexBatch& B)
    {
        return B.Vertices;
    }
    static ImmediateTexBatch::PrimitiveType Type(const ImmediateTexBatch& B) { return B.CurrentType; }
};
