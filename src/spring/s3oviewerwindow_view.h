#pragma once
// The unit browser's model view keeps one shared mesh renderer and one immediate batcher of
// its own. Both are released through GLReleaseHooks before a context goes away.

class CoreMeshRenderer;

namespace tarvik_spring {

// The model view's mesh renderer (its MeshCache shows what the view holds on the GPU).
CoreMeshRenderer& UnitModelViewMeshRenderer();

} // namespace tarvik_spring
