// The GLB load: container, glTF scene and node graph, and primitive extraction with morph
// targets, four-influence skinning and the node's world matrix.
//
// Index
//   [Container]   header and chunk walk
//   [Scene]       roots, node graph checks, world matrices, pre-order emission
//   [Primitives]  attributes, morph targets, skinning, scene-space vertices
//   [Entry]       LoadFileInternal and the in-memory entry
#include "mesh/glbimporter.h"
#include "mesh/glbimporter_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

namespace GLBImporterInternal {

namespace {

constexpr std::uint32_t kMagic = 0x46546C67;     // "glTF"
constexpr std::uint32_t kChunkJson = 0x4E4F534A; // "JSON"
constexpr std::uint32_t kChunkBin = 0x004E4942;  // "BIN\0"

const Json* Member(const Json& Object, const char* Key)
{
    if (!Object.is_object())
        return nullptr;
    const auto It = Object.find(Key);
    return It == Object.end() ? nullptr : &*It;
}

float Length3(float X, float Y, float Z)
{
    return std::sqrt(X * X + Y * Y + Z * Z);
}

// v / sqrt(max(1e-20, |v|^2))
void Normalize3(float& X, float& Y, float& Z)
{
    const float Length = std::sqrt(std::max(1e-20f, X * X + Y * Y + Z * Z));
    X /= Length;
    Y /= Length;
    Z /= Length;
}

// One decoded float attribute.
struct Attribute
{
    std::vector<float> Data;
    int Count = 0;
    int Comps = 0;

    const float* At(int Element) const { return Data.data() + static_cast<std::size_t>(Element) * Comps; }
};

// Joint matrices of one skin, computed once per load: they depend only on the joints' world
// matrices and the inverse bind matrices, not on the node that instances the mesh.
struct SkinJoints
{
    bool bOk = true;
    std::string Error;
    std::vector<Mat4> JointMats;
};

} // namespace

class Loader
{
public:
    Loader(GLBImporter& InImporter, bool bInLoadTextures)
        : Importer(InImporter)
        , bLoadTextures(bInLoadTextures)
    {
    }

    // Runs one load; allocation failures and any stray JSON error become load failures.
    static bool RunGuarded(GLBImporter& Importer, bool bLoadTextures, const std::vector<std::uint8_t>& Data,
                           std::uint64_t MaxOutputBytes = 0);
    static bool LoadBytesCpu(GLBImporter& Importer, const std::uint8_t* Data, std::size_t Size,
                             const std::string& SourcePath, std::uint64_t MaxOutputBytes);

private:
    bool Run(const std::vector<std::uint8_t>& Data);
    bool Fail(const std::string& Message)
    {
        Importer.SetError(Message);
        return false;
    }

    bool ReadContainer(const std::vector<std::uint8_t>& Data);
    bool ChooseRoots(std::string& Err);
    bool BuildNodeGraph(std::string& Err);
    bool ComputeWorldMatrices(std::string& Err);
    bool EmitNodes(std::string& Err);
    bool EmitNode(int Root, std::string& Err);
    bool AppendPrimitiveFromNode(int MeshIndex, const Mat4& NodeWorldM, int NodeIndex, int SkinIndex,
                                 const std::vector<float>* pNodeWeights, std::string& Err);
    bool AppendPrimitive(const Json& Mesh, const Json& Primitive, const std::string& Where, int MeshIndex,
                         std::size_t JsonPrimitive, const Mat4& NodeWorldM, int NodeIndex, int SkinIndex,
                         const std::vector<float>* pNodeWeights, std::uint32_t Ordinal, std::string& Err);
    bool ReadAttribute(const Json& Attributes, const char* Name, const std::string& Where, Attribute& Out,
                       std::string& Err);
    const SkinJoints& JointsOfSkin(int SkinIndex);

    GLBImporter& Importer;
    bool bLoadTextures = false;

    std::string JsonText;
    std::vector<std::uint8_t> BinChunk;
    Json Gltf;
    std::uint64_t OutputBudget = 0;
    std::uint64_t OutputBytes = 0;

    // Materials and textures are resolved by the material step; until it runs every primitive
    // keeps the default material.
    std::vector<GLBMaterial> MaterialTable;

    std::set<std::int64_t> RootNodes;
    const Json* Nodes = nullptr;
    std::size_t NodeCount = 0;
    std::vector<std::vector<int>> Children;
    std::vector<int> Parent; // first node (lowest index) that lists the node as a child
    std::vector<Mat4> NodeWorld;
    std::vector<char> Visited;
    std::vector<std::optional<SkinJoints>> SkinCache;
};

// ---- [Container] ------------------------------------------------------------------------

bool Loader::ReadContainer(const std::vector<std::uint8_t>& Data)
{
    if (Data.size() < 20)
        return Fail("GLB file too small");
    std::uint32_t Magic = 0, Version = 0, Length = 0;
    if (!ReadU32LE(Data, 0, Magic) || !ReadU32LE(Data, 4, Version) || !ReadU32LE(Data, 8, Length))
        return Fail("Failed reading GLB header");
    if (Magic != kMagic)
        return Fail("Invalid GLB magic (not glTF binary)");
    if (Version != 2)
        return Fail("Only GLB version 2 is supported");
    if (Length > Data.size())
        return Fail("GLB length exceeds file size");

    // 64-bit cursor: a chunk length near 2^32 must not wrap past the declared length.
    bool bHaveJson = false;
    std::uint64_t Cursor = 12;
    while (Cursor + 8 <= Length) {
        std::uint32_t ChunkLength = 0, ChunkType = 0;
        if (!ReadU32LE(Data, Cursor, ChunkLength) || !ReadU32LE(Data, Cursor + 4, ChunkType))
            return Fail("Failed reading chunk header");
        const std::uint64_t Begin = Cursor + 8;
        const std::uint64_t End = Begin + ChunkLength;
        if (End > Length)
            return Fail("Chunk exceeds GLB length");
        // The first JSON chunk is the document (as the catalogue's inspection reads it); a
        // repeated BIN chunk replaces the earlier one.
        if (ChunkType == kChunkJson && !bHaveJson) {
            JsonText.assign(reinterpret_cast<const char*>(Data.data() + Begin), ChunkLength);
            bHaveJson = true;
        } else if (ChunkType == kChunkBin) {
            BinChunk.assign(Data.begin() + static_cast<std::ptrdiff_t>(Begin),
                            Data.begin() + static_cast<std::ptrdiff_t>(End));
        }
        Cursor = End;
    }
    if (JsonText.empty())
        return Fail("GLB missing JSON chunk");
    return true;
}

// ---- [Scene] ----------------------------------------------------------------------------

bool Loader::ChooseRoots(std::string& Err)
{
    const Json* Scenes = Member(Gltf, "scenes");
    if (Scenes && Scenes->is_array() && !Scenes->empty()) {
        std::int64_t SceneIndex = 0;
        if (!ReadIntMember(Gltf, "scene", 0, SceneIndex)) {
            Err = WrongType("scene");
            return false;
        }
        if (SceneIndex >= 0 && static_cast<std::uint64_t>(SceneIndex) < Scenes->size()) {
            const Json* SceneNodes = Member((*Scenes)[SceneIndex], "nodes");
            if (SceneNodes && SceneNodes->is_array()) {
                for (const Json& Element : *SceneNodes) {
                    std::int64_t NodeIndex = 0;
                    if (!ReadInt(Element, NodeIndex)) {
                        Err = WrongType("scenes[" + std::to_string(SceneIndex) + "].nodes");
                        return false;
                    }
                    RootNodes.insert(NodeIndex);
                }
            }
        }
    }
    if (RootNodes.empty() && Nodes && Nodes->is_array())
        for (std::size_t I = 0; I < Nodes->size(); ++I)
            RootNodes.insert(static_cast<std::int64_t>(I));
    return true;
}

bool Loader::BuildNodeGraph(std::string& Err)
{
    NodeCount = Nodes->size();
    Children.assign(NodeCount, {});
    Parent.assign(NodeCount, -1);
    for (std::size_t I = 0; I < NodeCount; ++I) {
        const Json& Node = (*Nodes)[I];
        const std::string Where = "nodes[" + std::to_string(I) + "]";
        if (!Node.is_object()) {
            Err = WrongType(Where);
            return false;
        }
        const Json* List = Member(Node, "children");
        if (!List || !List->is_array())
            continue;
        for (const Json& Element : *List) {
            std::int64_t Child = 0;
            if (!ReadInt(Element, Child)) {
                Err = WrongType(Where + ".children");
                return false;
            }
            if (Child < 0 || static_cast<std::uint64_t>(Child) >= NodeCount) {
                Err = "Node index out of range";
                return false;
            }
            Children[I].push_back(static_cast<int>(Child));
            if (Parent[Child] < 0)
                Parent[Child] = static_cast<int>(I);
        }
    }
    for (const std::int64_t Root : RootNodes)
        if (Root < 0 || static_cast<std::uint64_t>(Root) >= NodeCount) {
            Err = "Node index out of range";
            return false;
        }

    // Cycle check: iterative depth-first search over every edge (white/grey/black), so a deep
    // chain costs no stack and each node and edge is looked at once.
    enum : char { White, Grey, Black };
    std::vector<char> Colour(NodeCount, White);
    std::vector<std::pair<int, std::size_t>> Stack;
    for (std::size_t Start = 0; Start < NodeCount; ++Start) {
        if (Colour[Start] != White)
            continue;
        Colour[Start] = Grey;
        Stack.emplace_back(static_cast<int>(Start), 0);
        while (!Stack.empty()) {
            auto& [Node, Next] = Stack.back();
            if (Next == Children[Node].size()) {
                Colour[Node] = Black;
                Stack.pop_back();
                continue;
            }
            const int Child = Children[Node][Next++];
            if (Colour[Child] == Grey) {
                Err = "Node graph contains a cycle (node " + std::to_string(Child) + ")";
                return false;
            }
            if (Colour[Child] == White) {
                Colour[Child] = Grey;
                Stack.emplace_back(Child, 0);
            }
        }
    }
    return true;
}

// Every node's world matrix is its parent's world matrix times its local matrix (identity
// for a node without parent), whatever the scene names as roots. With the graph acyclic the
// parent links form a forest; each node is computed exactly once.
bool Loader::ComputeWorldMatrices(std::string& Err)
{
    NodeWorld.assign(NodeCount, MatIdentity());
    std::vector<char> Done(NodeCount, 0);
    std::vector<int> Stack;
    for (std::size_t Root = 0; Root < NodeCount; ++Root) {
        if (Parent[Root] >= 0)
            continue;
        Stack.push_back(static_cast<int>(Root));
        while (!Stack.empty()) {
            const int Node = Stack.back();
            Stack.pop_back();
            if (Done[Node])
                continue; // listed twice by its parent
            Done[Node] = 1;
            Mat4 Local;
            if (!NodeLocalMatrix((*Nodes)[Node], Local, Err)) {
                Err = WrongType("nodes[" + std::to_string(Node) + "]." + Err);
                return false;
            }
            NodeWorld[Node] = Parent[Node] >= 0 ? MatMultiply(NodeWorld[Parent[Node]], Local) : Local;
            for (const int Child : Children[Node])
                if (Parent[Child] == Node)
                    Stack.push_back(Child);
        }
    }
    return true;
}

bool Loader::EmitNodes(std::string& Err)
{
    Visited.assign(NodeCount, 0);
    for (const std::int64_t Root : RootNodes)
        if (!EmitNode(static_cast<int>(Root), Err))
            return false;
    // Nodes that the chosen scene does not reach are still part of the model.
    for (std::size_t Node = 0; Node < NodeCount; ++Node)
        if (!Visited[Node] && !EmitNode(static_cast<int>(Node), Err))
            return false;
    return true;
}

// Depth-first pre-order from Root: a node's own primitives, then its children in array order.
// A node reached a second time is not emitted again.
bool Loader::EmitNode(int Root, std::string& Err)
{
    std::vector<int> Stack{Root};
    std::vector<float> Weights;
    while (!Stack.empty()) {
        const int NodeIndex = Stack.back();
        Stack.pop_back();
        if (Visited[NodeIndex])
            continue;
        Visited[NodeIndex] = 1;

        const Json& Node = (*Nodes)[NodeIndex];
        const std::string Where = "nodes[" + std::to_string(NodeIndex) + "]";
        std::int64_t Skin = -1;
        if (!ReadIntMember(Node, "skin", -1, Skin)) {
            Err = WrongType(Where + ".skin");
            return false;
        }
        const std::vector<float>* pWeights = nullptr;
        if (const Json* List = Member(Node, "weights"); List && List->is_array()) {
            Weights.clear();
            for (const Json& Element : *List) {
                if (!Element.is_number()) {
                    Err = WrongType(Where + ".weights");
                    return false;
                }
                Weights.push_back(NarrowToFloat(Element.get<double>()));
            }
            pWeights = &Weights;
        }
        if (const Json* Mesh = Member(Node, "mesh")) {
            std::int64_t MeshIndex = 0;
            if (!ReadInt(*Mesh, MeshIndex)) {
                Err = WrongType(Where + ".mesh");
                return false;
            }
            if (!AppendPrimitiveFromNode(ClampToInt(MeshIndex), NodeWorld[NodeIndex], NodeIndex, ClampToInt(Skin),
                                         pWeights, Err))
                return false;
        }
        const std::vector<int>& List = Children[NodeIndex];
        for (auto It = List.rbegin(); It != List.rend(); ++It)
            if (!Visited[*It])
                Stack.push_back(*It);
    }
    return true;
}

// ---- [Primitives] -----------------------------------------------------------------------

bool Loader::AppendPrimitiveFromNode(int MeshIndex, const Mat4& NodeWorldM, int NodeIndex, int SkinIndex,
                                     const std::vector<float>* pNodeWeights, std::string& Err)
{
    const Json& Meshes = *Member(Gltf, "meshes");
    if (MeshIndex < 0 || static_cast<std::size_t>(MeshIndex) >= Meshes.size()) {
        Err = "Mesh index out of range";
        return false;
    }
    const Json& Mesh = Meshes[MeshIndex];
    const Json* List = Member(Mesh, "primitives");
    if (!List || !List->is_array())
        return true;
    std::uint32_t Ordinal = 0;
    for (std::size_t P = 0; P < List->size(); ++P) {
        const Json& Primitive = (*List)[P];
        const Json* Attributes = Member(Primitive, "attributes");
        if (!Attributes || !Attributes->is_object() || !Attributes->contains("POSITION"))
            continue;
        const std::string Where = "meshes[" + std::to_string(MeshIndex) + "].primitives[" + std::to_string(P) + "]";
        if (!AppendPrimitive(Mesh, Primitive, Where, MeshIndex, P, NodeWorldM, NodeIndex, SkinIndex, pNodeWeights,
                             Ordinal, Err))
            return false;
        ++Ordinal;
    }
    return true;
}

bool Loader::ReadAttribute(const Json& Attributes, const char* Name, const std::string& Where, Attribute& Out,
                           std::string& Err)
{
    std::int64_t Index = 0;
    if (!ReadIntMember(Attributes, Name, 0, Index)) {
        Err = WrongType(Where + "." + Name);
        return false;
    }
    return ReadAccessorAsFloats(Gltf, ClampToInt(Index), BinChunk, Out.Data, Out.Count, Out.Comps, Err);
}

const SkinJoints& Loader::JointsOfSkin(int SkinIndex)
{
    std::optional<SkinJoints>& Slot = SkinCache[SkinIndex];
    if (Slot)
        return *Slot;
    SkinJoints& Result = Slot.emplace();
    const Json& Skin = (*Member(Gltf, "skins"))[SkinIndex];
    const std::string Where = "skins[" + std::to_string(SkinIndex) + "]";
    const auto Refuse = [&](std::string Message) -> const SkinJoints& {
        Result.bOk = false;
        Result.Error = std::move(Message);
        Result.JointMats.clear();
        return Result;
    };
    if (!Skin.is_object())
        return Refuse(WrongType(Where));
    const Json* Joints = Member(Skin, "joints");
    const std::size_t J = Joints && Joints->is_array() ? Joints->size() : 0;
    std::vector<Mat4> InverseBind(J, MatIdentity());
    if (const Json* Ibm = Member(Skin, "inverseBindMatrices")) {
        std::int64_t Index = 0;
        if (!ReadInt(*Ibm, Index))
            return Refuse(WrongType(Where + ".inverseBindMatrices"));
        Attribute Matrices;
        std::string Err;
        if (!ReadAccessorAsFloats(Gltf, ClampToInt(Index), BinChunk, Matrices.Data, Matrices.Count, Matrices.Comps,
                                  Err))
            return Refuse(Err);
        if (Matrices.Comps != 16 || static_cast<std::size_t>(Matrices.Count) < J)
            return Refuse("Invalid inverseBindMatrices accessor");
        for (std::size_t Joint = 0; Joint < J; ++Joint)
            std::copy_n(Matrices.At(static_cast<int>(Joint)), 16, InverseBind[Joint].M.begin());
    }
    Result.JointMats.resize(J);
    for (std::size_t Joint = 0; Joint < J; ++Joint) {
        std::int64_t Node = -1;
        if (!ReadInt((*Joints)[Joint], Node))
            return Refuse(WrongType(Where + ".joints"));
        const bool bValid = Nodes && Node >= 0 && static_cast<std::uint64_t>(Node) < NodeCount;
        Result.JointMats[Joint] = bValid ? MatMultiply(NodeWorld[Node], InverseBind[Joint]) : InverseBind[Joint];
    }
    return Result;
}

bool Loader::AppendPrimitive(const Json& Mesh, const Json& Primitive, const std::string& Where, int MeshIndex,
                             std::size_t JsonPrimitive, const Mat4& NodeWorldM, int NodeIndex, int SkinIndex,
                             const std::vector<float>* pNodeWeights, std::uint32_t Ordinal, std::string& Err)
{
    const Json& Attributes = Primitive["attributes"];
    const std::string AttrWhere = Where + ".attributes";

    Attribute Pos, Norm, UV, Tangent;
    if (!ReadAttribute(Attributes, "POSITION", AttrWhere, Pos, Err))
        return false;
    if (Pos.Comps < 3) {
        Err = "POSITION accessor must be VEC3";
        return false;
    }
    const int VertexCount = Pos.Count;
    for (auto [Name, Target] : {std::pair{"NORMAL", &Norm}, std::pair{"TEXCOORD_0", &UV}, std::pair{"TANGENT", &Tangent}})
        if (Attributes.contains(Name) && !ReadAttribute(Attributes, Name, AttrWhere, *Target, Err))
            return false;
    const bool bNormals = Norm.Count == VertexCount && Norm.Comps >= 3;
    const bool bUVs = UV.Count == VertexCount && UV.Comps >= 2;
    const bool bTangents = Tangent.Count == VertexCount && Tangent.Comps >= 4;

    // Morph targets, blended with the node's weights over the mesh's.
    std::vector<float> MorphPos, MorphNorm;
    if (const Json* Targets = Member(Primitive, "targets"); Targets && Targets->is_array() && !Targets->empty()) {
        const std::size_t T = Targets->size();
        std::vector<float> TargetWeights(T, 0.0f);
        if (const Json* MeshWeights = Member(Mesh, "weights"); MeshWeights && MeshWeights->is_array())
            for (std::size_t I = 0; I < std::min(T, MeshWeights->size()); ++I) {
                if (!(*MeshWeights)[I].is_number()) {
                    Err = WrongType("meshes[" + std::to_string(MeshIndex) + "].weights");
                    return false;
                }
                TargetWeights[I] = NarrowToFloat((*MeshWeights)[I].get<double>());
            }
        if (pNodeWeights)
            std::copy_n(pNodeWeights->begin(), std::min(T, pNodeWeights->size()), TargetWeights.begin());

        for (std::size_t TI = 0; TI < T; ++TI) {
            const float W = TargetWeights[TI];
            if (!(std::fabs(W) >= 1e-7f))
                continue;
            const Json& Target = (*Targets)[TI];
            const std::string TargetWhere = Where + ".targets[" + std::to_string(TI) + "]";
            if (!Target.is_object()) {
                Err = WrongType(TargetWhere);
                return false;
            }
            Attribute Delta;
            if (Target.contains("POSITION")) {
                if (!ReadAttribute(Target, "POSITION", TargetWhere, Delta, Err))
                    return false;
                if (Delta.Count != VertexCount || Delta.Comps < 3) {
                    Err = "Morph POSITION target shape mismatch";
                    return false;
                }
                MorphPos.resize(static_cast<std::size_t>(VertexCount) * 3, 0.0f);
                for (int I = 0; I < VertexCount; ++I)
                    for (int C = 0; C < 3; ++C)
                        MorphPos[std::size_t(I) * 3 + C] += W * Delta.At(I)[C];
            }
            if (Target.contains("NORMAL") && bNormals) {
                if (!ReadAttribute(Target, "NORMAL", TargetWhere, Delta, Err))
                    return false;
                if (Delta.Count == VertexCount && Delta.Comps >= 3) {
                    MorphNorm.resize(static_cast<std::size_t>(VertexCount) * 3, 0.0f);
                    for (int I = 0; I < VertexCount; ++I)
                        for (int C = 0; C < 3; ++C)
                            MorphNorm[std::size_t(I) * 3 + C] += W * Delta.At(I)[C];
                }
            }
        }
    }

    // Skinning with the first four influences.
    Attribute Joints, Weights;
    const std::vector<Mat4>* JointMats = nullptr;
    if (SkinIndex >= 0 && static_cast<std::size_t>(SkinIndex) < SkinCache.size() && Attributes.contains("JOINTS_0") &&
        Attributes.contains("WEIGHTS_0")) {
        if (!ReadAttribute(Attributes, "JOINTS_0", AttrWhere, Joints, Err) ||
            !ReadAttribute(Attributes, "WEIGHTS_0", AttrWhere, Weights, Err))
            return false;
        const SkinJoints& Skin = JointsOfSkin(SkinIndex);
        if (!Skin.bOk) {
            Err = Skin.Error;
            return false;
        }
        if (!Skin.JointMats.empty() && Joints.Count == VertexCount && Weights.Count == VertexCount &&
            Joints.Comps >= 4 && Weights.Comps >= 4)
            JointMats = &Skin.JointMats;
    }

    GLBPrimitive Record;
    std::int64_t Mode = 4, Material = -1;
    if (!ReadIntMember(Primitive, "mode", 4, Mode) || !ReadIntMember(Primitive, "material", -1, Material)) {
        Err = WrongType(Where);
        return false;
    }
    Record.Mode = ClampToInt(Mode);
    Record.NodeIndex = NodeIndex;
    Record.MeshIndex = MeshIndex;
    Record.PrimitiveIndex = Ordinal;
    if (Material >= 0 && static_cast<std::uint64_t>(Material) < MaterialTable.size())
        Record.Material = MaterialTable[Material];
    Record.bHasTangents = bTangents;

    // Indices come before the vertices so that the memory check sees the whole primitive;
    // building vertices cannot fail, so the messages are those of the stated order.
    if (const Json* IndexRef = Member(Primitive, "indices")) {
        std::int64_t Index = 0;
        if (!ReadInt(*IndexRef, Index)) {
            Err = WrongType(Where + ".indices");
            return false;
        }
        if (!ReadAccessorAsIndices(Gltf, ClampToInt(Index), BinChunk, Record.Indices, Err))
            return false;
        // The renderer and the LOD generator index vertex arrays with these, unchecked.
        for (const std::uint32_t Value : Record.Indices)
            if (Value >= static_cast<std::uint32_t>(VertexCount)) {
                Err = "Index " + std::to_string(Value) + " out of range in mesh " + std::to_string(MeshIndex) +
                      " primitive " + std::to_string(JsonPrimitive) + " (" + std::to_string(VertexCount) +
                      " vertices)";
                return false;
            }
    }
    const std::uint64_t IndexCount = Record.Indices.empty() ? VertexCount : Record.Indices.size();
    OutputBytes += sizeof(GLBPrimitive) + std::uint64_t(VertexCount) * sizeof(GLBVertex) +
                   IndexCount * sizeof(std::uint32_t);
    if (OutputBytes > OutputBudget) {
        Err = "GLB geometry exceeds the memory limit";
        return false;
    }
    if (Record.Indices.empty()) {
        Record.Indices.resize(static_cast<std::size_t>(VertexCount));
        for (int I = 0; I < VertexCount; ++I)
            Record.Indices[I] = static_cast<std::uint32_t>(I);
    }

    Record.Vertices.resize(static_cast<std::size_t>(VertexCount));
    for (int I = 0; I < VertexCount; ++I) {
        GLBVertex& Out = Record.Vertices[I];
        const float* P = Pos.At(I);
        float PX = P[0], PY = P[1], PZ = P[2];
        if (!MorphPos.empty()) {
            const float* D = &MorphPos[std::size_t(I) * 3];
            PX += D[0], PY += D[1], PZ += D[2];
        }
        float NX = 0.0f, NY = 0.0f, NZ = 1.0f;
        if (bNormals) {
            const float* N = Norm.At(I);
            NX = N[0], NY = N[1], NZ = N[2];
            if (!MorphNorm.empty()) {
                const float* D = &MorphNorm[std::size_t(I) * 3];
                NX += D[0], NY += D[1], NZ += D[2];
                Normalize3(NX, NY, NZ);
            }
        }
        float TX = 1.0f, TY = 0.0f, TZ = 0.0f, TW = 1.0f;
        if (bTangents) {
            const float* T = Tangent.At(I);
            const float L = Length3(T[0], T[1], T[2]);
            if (L > 1e-6f) {
                TX = T[0] / L, TY = T[1] / L, TZ = T[2] / L;
                TW = T[3] < 0.0f ? -1.0f : 1.0f;
            }
        }
        if (JointMats) {
            const float* J = Joints.At(I);
            const float* Wt = Weights.At(I);
            float AccP[3] = {0, 0, 0}, AccN[3] = {0, 0, 0}, AccT[3] = {0, 0, 0};
            float AccW = 0.0f, Sum = 0.0f;
            for (int K = 0; K < 4; ++K) {
                const float W = Wt[K];
                const double Rounded = std::round(static_cast<double>(J[K])); // halves away from zero
                if (!(W > 1e-8f) || !(Rounded >= 0.0 && Rounded < static_cast<double>(JointMats->size())))
                    continue;
                const Mat4& M = (*JointMats)[static_cast<std::size_t>(Rounded)];
                float X, Y, Z;
                TransformPoint(M, PX, PY, PZ, X, Y, Z);
                AccP[0] += W * X, AccP[1] += W * Y, AccP[2] += W * Z;
                TransformDirection(M, NX, NY, NZ, X, Y, Z);
                AccN[0] += W * X, AccN[1] += W * Y, AccN[2] += W * Z;
                TransformDirection(M, TX, TY, TZ, X, Y, Z);
                AccT[0] += W * X, AccT[1] += W * Y, AccT[2] += W * Z;
                AccW += W * TW;
                Sum += W;
            }
            if (Sum > 1e-8f) {
                PX = AccP[0] / Sum, PY = AccP[1] / Sum, PZ = AccP[2] / Sum;
                NX = AccN[0] / Sum, NY = AccN[1] / Sum, NZ = AccN[2] / Sum;
                Normalize3(NX, NY, NZ);
                TX = AccT[0] / Sum, TY = AccT[1] / Sum, TZ = AccT[2] / Sum;
                const float L = Length3(TX, TY, TZ);
                if (L > 1e-6f)
                    TX /= L, TY /= L, TZ /= L;
                else
                    TX = 1.0f, TY = 0.0f, TZ = 0.0f;
                TW = AccW >= 0.0f ? 1.0f : -1.0f;
            }
        }
        // Scene space, skinned vertices included.
        TransformPoint(NodeWorldM, PX, PY, PZ, Out.PX, Out.PY, Out.PZ);
        TransformDirection(NodeWorldM, NX, NY, NZ, Out.NX, Out.NY, Out.NZ);
        TransformDirection(NodeWorldM, TX, TY, TZ, Out.TX, Out.TY, Out.TZ);
        Out.TW = TW;
        if (bUVs) {
            Out.U = UV.At(I)[0];
            Out.V = UV.At(I)[1];
        }
    }
    Importer.Primitives.push_back(std::move(Record));
    return true;
}

// ---- [Entry] ----------------------------------------------------------------------------

bool Loader::Run(const std::vector<std::uint8_t>& Data)
{
    (void)bLoadTextures; // images are decoded by the material step
    if (!ReadContainer(Data))
        return false;
    try {
        Gltf = Json::parse(JsonText, nullptr, true, false);
    } catch (const Json::exception& Error) {
        return Fail(std::string("Failed parsing glTF JSON: ") + Error.what());
    }
    JsonText.clear();

    const Json* Meshes = Member(Gltf, "meshes");
    if (!Meshes || !Meshes->is_array() || Meshes->empty())
        return Fail("No meshes found in GLB");
    if (const Json* Skins = Member(Gltf, "skins"); Skins && Skins->is_array())
        SkinCache.resize(Skins->size());

    std::string Err;
    Nodes = Member(Gltf, "nodes");
    if (!ChooseRoots(Err))
        return Fail(Err);
    if (!Nodes || !Nodes->is_array()) {
        // Mesh-only file: every mesh once, untransformed.
        Nodes = nullptr;
        for (std::size_t Mesh = 0; Mesh < Meshes->size(); ++Mesh)
            if (!AppendPrimitiveFromNode(static_cast<int>(Mesh), MatIdentity(), -1, -1, nullptr, Err))
                return Fail(Err);
    } else if (!BuildNodeGraph(Err) || !ComputeWorldMatrices(Err) || !EmitNodes(Err)) {
        return Fail(Err);
    }

    if (Importer.Primitives.empty())
        return Fail("No renderable primitives were extracted from GLB");
    Importer.RecalculateBounds();
    Importer.bLoaded = true;
    return true;
}

bool Loader::RunGuarded(GLBImporter& Importer, bool bLoadTextures, const std::vector<std::uint8_t>& Data,
                        std::uint64_t MaxOutputBytes)
{
    try {
        Loader Load(Importer, bLoadTextures);
        Load.OutputBudget = MaxOutputBytes != 0
                                ? MaxOutputBytes
                                : std::max<std::uint64_t>(kOutputFloorBytes, kOutputExpansion * Data.size());
        return Load.Run(Data);
    } catch (const std::bad_alloc&) {
        Importer.SetError("Out of memory while loading GLB");
    } catch (const std::length_error&) {
        Importer.SetError("Out of memory while loading GLB");
    } catch (const Json::exception& Error) {
        Importer.SetError(std::string("Invalid glTF JSON: ") + Error.what());
    }
    return false;
}

bool Loader::LoadBytesCpu(GLBImporter& Importer, const std::uint8_t* Data, std::size_t Size,
                          const std::string& SourcePath, std::uint64_t MaxOutputBytes)
{
    if (!Importer.ResetForCpuLoad())
        return false;
    Importer.SourcePath = SourcePath;
    std::vector<std::uint8_t> Bytes;
    try {
        Bytes.assign(Data, Data + Size);
    } catch (const std::bad_alloc&) {
        Importer.SetError("Out of memory while loading GLB");
        return false;
    }
    return RunGuarded(Importer, false, Bytes, MaxOutputBytes);
}

bool LoadGLBBytesCpu(GLBImporter& Importer, const std::uint8_t* Data, std::size_t Size, const std::string& SourcePath,
                     std::uint64_t MaxOutputBytes)
{
    return Loader::LoadBytesCpu(Importer, Data, Size, SourcePath, MaxOutputBytes);
}

} // namespace GLBImporterInternal

bool GLBImporter::LoadFileInternal(const std::string& FilePath, bool bLoadTextures)
{
    SourcePath = FilePath;
    std::vector<std::uint8_t> Data;
    {
        std::FILE* File = std::fopen(FilePath.c_str(), "rb");
        if (!File) {
            SetError("Failed to open GLB file: " + FilePath);
            return false;
        }
        bool bReadOk = true;
        try {
            std::uint8_t Buffer[1 << 16];
            std::size_t Got = 0;
            while ((Got = std::fread(Buffer, 1, sizeof Buffer, File)) > 0)
                Data.insert(Data.end(), Buffer, Buffer + Got);
            bReadOk = !std::ferror(File);
        } catch (const std::bad_alloc&) {
            bReadOk = false;
        }
        std::fclose(File);
        // A directory opens but cannot be read: it is not a GLB file either.
        if (!bReadOk) {
            SetError("Failed to open GLB file: " + FilePath);
            return false;
        }
    }
    return GLBImporterInternal::Loader::RunGuarded(*this, bLoadTextures, Data);
}
