// Byte-exact import results: a digest of everything LoadFileCpu produces (vertices, indices,
// materials, bounds, pending images, the error) for every GLB of Debian's assimp-testmodels,
// every .gltf there packed into GLB, and built models that reach the decoding paths the
// samples do not (normalised and interleaved attributes, sparse data, small index types,
// morph targets, skins, signed zeros on the bounds). The digests were recorded from the
// importer as it was before its speed-up; a change to any output byte changes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "glb_builder.h"
#include "mesh/glbimporter.h"
#include "services/cache_key.h"
#include "temp_dir.h"

using nlohmann::json;
using tarvik_test::GLTFBuilder;

namespace {

// The directory iterator throws if this folder does not exist, so the sample test fails rather
// than passing with nothing compared.
const std::filesystem::path kDigestModels = "/usr/share/assimp/models";

// Chains hashes by passing State back in as the start of the next call, so the result depends on
// the order of the calls as well as on the values. Adding, dropping or moving a call changes the
// digests and means recording them anew.
class ResultHasher
{
public:
    template <typename T>
    void Value(const T& V)
    {
        // The raw bytes of V are hashed, which makes sense just for types without pointers to
        // follow or copy logic. Padding inside a struct would be hashed too, so structs are fed in
        // member by member.
        static_assert(std::is_trivially_copyable_v<T>);
        State = tarvik::cache_key::CacheKeyHash(&V, sizeof V, State);
    }
    template <typename T>
    void Array(const std::vector<T>& Items)
    {
        // The length goes in first, so that the border between two arrays counts: {1} then {2, 3}
        // differs from {1, 2} then {3}. It is hashed as a size_t, so its width is part of the
        // digest.
        Value(Items.size());
        // The elements are hashed as one block of memory, so any change to the layout of T changes
        // the digest even when its values stay the same.
        State = tarvik::cache_key::CacheKeyHash(Items.data(), Items.size() * sizeof(T), State);
    }
    void Text(const std::string& S)
    {
        // Same framing as Array, so an empty string still adds its length of 0.
        Value(S.size());
        State = tarvik::cache_key::CacheKeyHash(S.data(), S.size(), State);
    }

    // The running hash. It starts at the fixed start value, and ResultDigest reads it once
    // everything has been added.
    std::uint64_t State = tarvik::cache_key::kCacheKeyHashStart;
};

// Field by field, so that padding bytes never count.
void HashMaterial(ResultHasher& H, const GLBMaterial& M)
{
    // Goes through Value one float at a time, so -0 and +0, or two values one bit apart, give
    // different digests.
    for (const float F : M.BaseColorFactor)
        H.Value(F);
    // The comma operator runs left to right, so the order of the calls on a line is fixed, as it
    // has to be for a chained hash.
    H.Value(M.BaseColorTextureID), H.Value(M.MetallicFactor), H.Value(M.RoughnessFactor);
    H.Value(M.MetallicRoughnessTextureID), H.Value(M.NormalTextureID), H.Value(M.NormalScale);
    H.Value(M.OcclusionTextureID), H.Value(M.OcclusionStrength), H.Value(M.EmissiveTextureID);
    H.Value(M.BaseColorTextureSource), H.Value(M.MetallicRoughnessTextureSource), H.Value(M.NormalTextureSource);
    H.Value(M.OcclusionTextureSource), H.Value(M.EmissiveTextureSource);
    for (const float F : M.EmissiveFactor)
        H.Value(F);
    // Flags are hashed as bools. Changing one to an int would alter the number of bytes hashed and
    // with it the digest.
    H.Value(M.bPBR), H.Value(M.bDoubleSided), H.Value(M.bAlphaBlend), H.Value(M.bAlphaMask);
    H.Value(M.AlphaCutoff), H.Value(M.bUnlit);
}

// Reads the importer after a load and covers failures as well as successes: the loaded flag and
// the error text go in first. Two files that fail with the same message and leave the same state
// therefore share a digest.
std::string ResultDigest(const GLBImporter& Importer)
{
    ResultHasher H;
    H.Value(Importer.IsLoaded());
    H.Text(Importer.GetLastError());
    for (int Axis = 0; Axis < 3; ++Axis)
        H.Value(Importer.BoundsMin[Axis]), H.Value(Importer.BoundsMax[Axis]);
    // The count goes in before the items, so an importer that splits or merges primitives cannot
    // match by having the same bytes in a row.
    H.Value(Importer.GetPrimitives().size());
    for (const GLBPrimitive& P : Importer.GetPrimitives()) {
        H.Value(P.Mode), H.Value(P.NodeIndex), H.Value(P.MeshIndex), H.Value(P.PrimitiveIndex);
        H.Value(P.bHasTangents);
        HashMaterial(H, P.Material);
        // Vertices and indices are hashed in stored order. A load that yields the same triangles
        // in another order counts as a change.
        H.Array(P.Vertices);
        H.Array(P.Indices);
    }
    // Pixels are hashed together with the sampler settings and the sRGB flag, so a texture that is
    // decoded alike but would be uploaded differently is noticed.
    H.Value(Importer.GetPendingTextureUploads().size());
    for (const GLBImporter::PendingTextureUpload& U : Importer.GetPendingTextureUploads()) {
        H.Value(U.TextureIndex), H.Value(U.SRGB), H.Value(U.Width), H.Value(U.Height);
        H.Value(U.MinFilter), H.Value(U.MagFilter), H.Value(U.WrapS), H.Value(U.WrapT), H.Value(U.GenerateMipmaps);
        H.Array(U.Pixels);
    }
    return tarvik::cache_key::CacheKeyHex(H.State);
}

// LoadFileCpu takes a path, so the bytes go through a file. The name is the same for each call, so
// models sharing a Dir must be loaded one after another. The caller owns the importer and can read
// bounds, error and digest from it afterwards.
bool LoadBytes(const tarvik_test::TempDir& Dir, const std::string& Bytes, GLBImporter& Importer)
{
    const std::string Path = Dir / "digest.glb";
    tarvik_test::WriteFile(Path, Bytes);
    return Importer.LoadFileCpu(Path);
}

// Little-endian bytes of a list of values of one type.
template <typename T>
std::string BytesOf(const std::vector<T>& Values)
{
    std::string Out(Values.size() * sizeof(T), '\0');
    std::memcpy(Out.data(), Values.data(), Out.size());
    return Out;
}

// Two primitives with small and normalised component types, an interleaved view and a sparse
// tangent override. The box's least x and greatest z are zeros of both signs, which the
// indices meet as -0 first and the vertex list as +0 first; vertex 4 lies far outside and no
// index names it.
std::string BuildFormatsModel()
{
    GLTFBuilder B;
    // Primitive 0: float positions and 8-bit indices.
    const int Pos = B.AddFloats({0.0f, 0, 0, 1, 0, -0.0f, -0.0f, 1, 0, 1, 1, -0.5f, 9, 9, 9}, "VEC3");
    // Vertex 1 comes first and brings z = -0, then vertex 2 brings x = -0, and vertex 0 with its
    // +0 values comes last. Since the two zeros compare equal, a strict less-than or greater-than
    // keeps whichever was met first.
    const int Idx8 = B.AddIndices({1, 2, 3, 1, 3, 0}, 5121);

    // Primitive 1: one 12-byte stride holding normalised int16 positions and int8 normals.
    struct Packed
    {
        // P takes bytes 0 to 5, Pad 6 and 7, N 8 to 10 and Pad2 byte 11. That makes 12 bytes, a
        // multiple of four, and puts the normals at the byteOffset of 8 used below.
        std::int16_t P[3];
        std::int16_t Pad;
        std::int8_t N[3];
        std::int8_t Pad2;
    };
    // x above 0 and z at most 0, so primitive 0 keeps those extremes.
    const std::vector<Packed> Interleaved = {{{32767, -32768, -100}, 0, {0, 0, 127}, 0},
                                             {{1000, -5, -32768}, 0, {-128, 3, 90}, 0},
                                             {{16000, 32767, -32767}, 0, {5, -7, 0}, 0},
                                             {{5, 0, 0}, 0, {0, 0, 0}, 0}};
    // The last argument is the stride that positions and normals share. It comes from sizeof, but
    // the normals' offset is a literal and must follow any change to Packed.
    const int View = B.AddView(Interleaved.data(), Interleaved.size() * sizeof(Packed), int(sizeof(Packed)));
    // -32768 and -32767 both decode to -1, because the quotient -32768 / 32767 is clamped. The
    // int8 normals below hold the matching case, -128.
    const int IPos = B.AddAccessor(View, 5122, 4, "VEC3", {{"normalized", true}});
    const int INorm = B.AddAccessor(View, 5120, 4, "VEC3", {{"normalized", true}, {"byteOffset", 8}});
    // Normalised, 65535 becomes 1, 32768 just over 0.5 and 1 about 0.000015, so rounding
    // differences in the conversion would show in the digest.
    const std::vector<std::uint16_t> UVs = {0, 65535, 32768, 1, 65535, 0, 7, 7};
    const int UVView = B.AddView(UVs.data(), UVs.size() * 2);
    const int IUV = B.AddAccessor(UVView, 5123, 4, "VEC2", {{"normalized", true}});
    const int Tangents = B.AddFloats({1, 0, 0, 1, 0, 2, 0, -1, 0, 0, 0, 1, 3, 4, 0, 1}, "VEC4");
    // The indices are out of order on purpose of the test data: entry 0 replaces tangent 3, (3, 4,
    // 0, 1), with (0, 0, -2, -1), and entry 1 replaces tangent 1 with (0.5, 0.5, 0, 1).
    const std::vector<std::uint16_t> SparseIndex = {3, 1};
    const std::vector<float> SparseValues = {0, 0, -2, -1, 0.5f, 0.5f, 0, 1};
    const int SIdx = B.AddView(SparseIndex.data(), SparseIndex.size() * 2);
    const int SVal = B.AddView(SparseValues.data(), SparseValues.size() * 4);
    // AddFloats returns the accessor's index, so the sparse member can be added to the finished
    // accessor. Its dense view stays, and the override is laid over it.
    B.Doc["accessors"][Tangents]["sparse"] = {{"count", 2},
                                             {"indices", {{"bufferView", SIdx}, {"componentType", 5123}}},
                                             {"values", {{"bufferView", SVal}}}};
    const int Idx16 = B.AddIndices({0, 1, 2, 2, 3, 0}, 5123);

    // Primitive 0 has to stay first. Primitive 1 holds a z of +0 as well, and if it were met
    // earlier its sign would be the one kept in the bounds.
    B.AddMesh(json::array({{{"attributes", {{"POSITION", Pos}}}, {"indices", Idx8}},
                           {{"attributes", {{"POSITION", IPos}, {"NORMAL", INorm}, {"TEXCOORD_0", IUV},
                                            {"TANGENT", Tangents}}},
                            {"indices", Idx16}}}));
    // Rows 0 and 2 are (1, -0, -0, -0) and (-0, -0, 1, -0): x and z keep the sign of a zero.
    const json Matrix = json::parse("[1,0,-0.0,0, -0.0,1,-0.0,0, -0.0,0,1,0, -0.0,0,-0.0,1]");
    // In a full matrix product x becomes 1 * x plus three more terms. With x = -0 and terms of +0
    // the sum would be +0, so a plain identity matrix would wipe out the signs this model is there
    // to test.
    B.SetScene({B.AddNode({{"mesh", 0}, {"matrix", Matrix}})});
    return B.Build();
}

// Morph targets with positions and normals on a skinned mesh with small joint and weight
// types, instanced by a skinned node and by a rotated, mirrored node without the skin; a
// second mesh without normals, tangents or indices.
std::string BuildMorphSkinModel()
{
    GLTFBuilder B;
    const int Pos = B.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0.5f}, "VEC3");
    const int Norm = B.AddFloats({0, 0, 1, 0.6f, 0, 0.8f, 0, 0.6f, 0.8f, 0, 0, 1}, "VEC3");
    const int Tan = B.AddFloats({1, 0, 0, 1, 0, 1, 0, -1, 1, 1, 0, 1, 0, 0, 0, 1}, "VEC4");
    // Morph values are offsets added to the base after weighting. With a weight of 0.75, vertex 0
    // moves by (0, 0, 0.75) through this target.
    const int MorphPos = B.AddFloats({0, 0, 1, 0.5f, 0, 0, 0, -0.25f, 0, 0.1f, 0.2f, 0.3f}, "VEC3");
    const int MorphNorm = B.AddFloats({0.5f, 0, 0, 0, 0.5f, 0, 0, 0, -1, 0.3f, 0.3f, 0}, "VEC3");
    const int MorphPos2 = B.AddFloats({1, 1, 1, -1, -1, -1, 0.5f, 0.5f, 0.5f, 0, 0, 0}, "VEC3");
    // Four joint numbers per vertex. They index the skin's joints list and not the nodes, so 0 to
    // 2 cover its three entries.
    const std::vector<std::uint8_t> Joints = {0, 1, 0, 0, 1, 0, 2, 0, 2, 2, 0, 0, 0, 1, 2, 0};
    const int JView = B.AddView(Joints.data(), Joints.size());
    const int IJoints = B.AddAccessor(JView, 5121, 4, "VEC4");
    // The first three rows sum to 255, which is 1 once normalised, as in 128 + 127 or 50 + 50 +
    // 155. The last row is all zeros and covers a vertex without any influence.
    const std::vector<std::uint8_t> Weights = {128, 127, 0, 0, 255, 0, 0, 0, 50, 50, 155, 0, 0, 0, 0, 0};
    const int WView = B.AddView(Weights.data(), Weights.size());
    const int IWeights = B.AddAccessor(WView, 5121, 4, "VEC4", {{"normalized", true}});
    const int Idx = B.AddIndices({0, 1, 2, 2, 1, 3});
    // The first target moves positions and normals, the second just positions, so the importer has
    // to cope with a target that lacks an attribute the base has.
    B.AddMesh(json::array({{{"attributes", {{"POSITION", Pos}, {"NORMAL", Norm}, {"TANGENT", Tan},
                                            {"JOINTS_0", IJoints}, {"WEIGHTS_0", IWeights}}},
                            {"indices", Idx},
                            {"targets", {{{"POSITION", MorphPos}, {"NORMAL", MorphNorm}}, {{"POSITION", MorphPos2}}}}}}));
    // By glTF's rules these are the defaults for nodes that give no weights. Mirror gives none and
    // so uses 0.75 and -0.5.
    B.Doc["meshes"][0]["weights"] = {0.75, -0.5};
    const int Bare = B.AddFloats({0, 0, 0, 2, 0, 0, 0, 3, 1}, "VEC3");
    B.AddMesh(json::array({{{"attributes", {{"POSITION", Bare}}}}}));

    // The node's own list replaces the mesh's weights, and it has one entry for two targets, so
    // this also covers a list that is too short.
    const int Skinned = B.AddNode({{"mesh", 0}, {"skin", 0}, {"weights", {0.25}}, {"translation", {0, 0, 5}}});
    const int J0 = B.AddNode({{"rotation", {0, 0, 0.38268343, 0.92387953}}});
    // J1 becomes a child of J0 below, so its translation and uneven scale are applied within J0's
    // 45 degree turn about z.
    const int J1 = B.AddNode({{"translation", {1, 2, 3}}, {"scale", {2, 1, 0.5}}});
    const int J2 = B.AddNode({{"rotation", {0.5, 0.5, 0.5, 0.5}}, {"translation", {-1, 0, 0}}});
    // The scale has a product of -2, and the negative sign means the node mirrors the mesh. The
    // rotation is not quite of unit length, its squares adding up to about 0.9993, so whether it
    // is normalised affects the result.
    const int Mirror = B.AddNode({{"mesh", 0}, {"scale", {-1, 2, 1}}, {"rotation", {0.2, 0.3, 0.1, 0.927}}});
    const int Plain = B.AddNode({{"mesh", 1}, {"rotation", {0, 0.70710678, 0, 0.70710678}}, {"translation", {3, 0, 0}}});
    // J1 is reached through this link, which is why SetScene lists J0 and J2 but not J1.
    B.Doc["nodes"][J0]["children"] = {J1};
    std::vector<float> InverseBind;
    // Matrices are stored column by column, so the translation sits in items 12 to 14. Joint 2
    // gets (-1, 0.25, 0), and since the three differ, mixing up joints changes the output.
    for (int J = 0; J < 3; ++J)
        InverseBind.insert(InverseBind.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.5f * J, 0.25f, 0, 1});
    // The matrices pair up with the joints by position, so the order J0, J1, J2 must match the
    // loop above.
    B.Doc["skins"] = json::array({{{"joints", {J0, J1, J2}}, {"inverseBindMatrices", B.AddFloats(InverseBind, "MAT4")}}});
    B.SetScene({Skinned, J0, J2, Mirror, Plain});
    return B.Build();
}

// Every mesh once, untransformed: the file has no node list.
std::string BuildMeshOnlyModel()
{
    GLTFBuilder B;
    const json Primitive = B.TrianglePrimitive(false);
    // Both primitives name the same accessors, so the model also covers data that is read twice.
    // With the second mesh there are three primitives in all.
    B.AddMesh(json::array({Primitive, Primitive}));
    B.AddMesh(json::array({B.TrianglePrimitive(true)}));
    B.Doc.erase("nodes");
    // The scene entries go too, because a scene left behind could name nodes that no longer exist.
    // Erasing a key that is not there does nothing.
    B.Doc.erase("scenes");
    B.Doc.erase("scene");
    return B.Build();
}

} // namespace

// Digests every sample in the folder and compares the outcome with the table. Entries that share a
// digest gave the same hashed result, error text included, so a table row does not mean that the
// file loads.
TEST(glb_import_digest, EverySampleModelLoadsAsBefore)
{
    // Path below the sample folder -> digest. .gltf files are packed into GLB first.
    const std::map<std::string, std::string> Expected = {
        {"glTF/BoxTextured-glTF-Binary/BoxTextured.glb", "28eb61bea0c24391"},
        {"glTF/BoxTextured-glTF-Embedded/BoxTextured.gltf", "29ddebf56aecb393"},
        {"glTF/BoxTextured-glTF-MaterialsCommon/BoxTextured.gltf", "29ddebf56aecb393"},
        {"glTF/BoxTextured-glTF/BoxTextured.gltf", "29ddebf56aecb393"},
        {"glTF/CesiumMilkTruck/CesiumMilkTruck.gltf", "29ddebf56aecb393"},
        {"glTF/IncorrectVertexArrays/Cube_v1.gltf", "29ddebf56aecb393"},
        {"glTF/TwoBoxes/TwoBoxes.gltf", "29ddebf56aecb393"},
        {"glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", "0436f21d17c31f86"},
        {"glTF2/BoxBadNormals-glTF-Binary/BoxBadNormals.glb", "b8f2603c712002ce"},
        {"glTF2/BoxTexcoords-glTF/boxTexcoords.gltf", "d54ca032d562a7b2"},
        {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", "c6eef028ab93377b"},
        {"glTF2/BoxTextured-glTF-Embedded/BoxTextured.gltf", "c6eef028ab93377b"},
        {"glTF2/BoxTextured-glTF-pbrSpecularGlossiness/BoxTextured.gltf", "c6eef028ab93377b"},
        {"glTF2/BoxTextured-glTF-techniqueWebGL/BoxTextured.gltf", "7cd93e91d7774212"},
        {"glTF2/BoxTextured-glTF/BoxTextured.gltf", "9051b7b346d692b4"},
        {"glTF2/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb", "4abf21292630d87e"},
        {"glTF2/ClearCoat-glTF/ClearCoatTest.gltf", "f6bf4582e314e4a9"},
        {"glTF2/IncorrectVertexArrays/Cube.gltf", "94ae9234af2ed28b"},
        {"glTF2/IndexOutOfRange/AllIndicesOutOfRange.gltf", "0f39ab3468371b0c"},
        {"glTF2/IndexOutOfRange/IndexOutOfRange.gltf", "88b6458b53e7083e"},
        {"glTF2/MissingBin/BoxTextured.gltf", "cannot pack"},
        {"glTF2/RecursiveNodes/RecursiveNodes.gltf", "29ddebf56aecb393"},
        {"glTF2/SchemaFailures/sceneWrongType.gltf", "cannot pack"},
        {"glTF2/TestNoRootNode/NoScene.gltf", "29ddebf56aecb393"},
        {"glTF2/TestNoRootNode/SceneWithoutNodes.gltf", "29ddebf56aecb393"},
        {"glTF2/cameras/Cameras.gltf", "6e9533093d98ae34"},
        {"glTF2/draco/2CylinderEngine.gltf", "d6d2a63ea9b65a22"},
        {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_00.gltf", "6dd9536fa32fcae3"},
        {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_01.gltf", "47bcc4801c06f731"},
        {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_02.gltf", "b616862a13acf059"},
        {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_03.gltf", "923857ab3940ab19"},
        {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_04.gltf", "a8600efea4b4e931"},
        {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_05.gltf", "a852c1ba06c1b32a"},
        {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_06.gltf", "b0a47e60e2cdafe9"},
        {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_07.gltf", "6dd9536fa32fcae3"},
        {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_08.gltf", "0cc2957bf77fff46"},
        {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_09.gltf", "163c6cf4b5d95a59"},
        {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_10.gltf", "9c9cd6389d93be49"},
        {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_11.gltf", "a210a395ca0820e1"},
        {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_12.gltf", "2c17bb44e5495b2a"},
        {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_13.gltf", "64a50df0e546d308"},
        {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_14.gltf", "64a50df0e546d308"},
        {"glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_15.gltf", "64a50df0e546d308"},
        {"glTF2/glTF-Sample-Models/AnimatedMorphCube-glTF/AnimatedMorphCube.gltf", "ef76a4651a922fcd"},
        {"glTF2/issue_3269/texcoord_crash.gltf", "a55377accf7cd3d9"},
        {"glTF2/simple_skin/simple_skin.gltf", "8ca0a8222bbc3632"},
        {"glTF2/textureTransform/TextureTransformTest.gltf", "1d3d17fbbdf650d4"},
        {"glTF2/wrongTypes/badArray.gltf", "4aaf16206a9de191"},
        {"glTF2/wrongTypes/badExtension.gltf", "9051b7b346d692b4"},
        {"glTF2/wrongTypes/badNumber.gltf", "9be3585a7c04a850"},
        {"glTF2/wrongTypes/badObject.gltf", "7cd93e91d7774212"},
        {"glTF2/wrongTypes/badString.gltf", "9051b7b346d692b4"},
        {"glTF2/wrongTypes/badUint.gltf", "04e4173f7614b42d"},
    };

    tarvik_test::TempDir Dir;
    // Keyed by relative path like Expected. The directory is walked in no fixed order, and the map
    // sorts the results so that failures are reported in the table's order.
    std::map<std::string, std::string> Actual;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(kDigestModels)) {
        const std::string Extension = Entry.path().extension().string();
        if (!Entry.is_regular_file() || (Extension != ".glb" && Extension != ".gltf"))
            continue;
        const std::string Relative = Entry.path().lexically_relative(kDigestModels).string();
        if (Extension == ".glb") {
            GLBImporter Importer;
            // The return value is not needed: ResultDigest takes in the loaded flag and the error,
            // so a sample that is refused is held to its refusal.
            Importer.LoadFileCpu(Entry.path().string());
            Actual[Relative] = ResultDigest(Importer);
            continue;
        }
        std::string Bytes, Err;
        GLBImporter Importer;
        // Failing to pack is an expected outcome with its own table entry, so a sample that
        // becomes packable is reported too. In the other branch the comma makes the load finish
        // before the digest is taken.
        if (!tarvik_test::PackGLTF(Entry.path().string(), Bytes, Err))
            Actual[Relative] = "cannot pack"; // a .bin it names is not shipped
        else
            Actual[Relative] = (LoadBytes(Dir, Bytes, Importer), ResultDigest(Importer));
    }
    // The loop below walks the files found, so it would not notice one that has disappeared.
    // Comparing the sizes catches that.
    EXPECT_EQ(Actual.size(), Expected.size()) << "the sample folder changed";
    for (const auto& [Relative, Digest] : Actual) {
        const auto It = Expected.find(Relative);
        // On a mismatch the message has the form of a table row, with the path and the new digest,
        // so it can be copied into Expected when a change of output is intended.
        EXPECT_TRUE(It != Expected.end() && It->second == Digest)
            << "{\"" << Relative << "\", \"" << Digest << "\"},";
    }
}

TEST(glb_import_digest, BuiltModelsLoadAsBefore)
{
    const struct
    {
        const char* Name;
        std::string Bytes;
        const char* Digest;
    } Cases[] = {
        {"grid 40x30", tarvik_test::BuildGridGLB(40, 30), "66e3962b19902b81"},
        {"formats and signed zeros", BuildFormatsModel(), "5909b7ccc4d27299"},
        {"morph targets and skin", BuildMorphSkinModel(), "29176a027170f5dd"},
        {"mesh-only file", BuildMeshOnlyModel(), "34171887fb939860"},
    };
    tarvik_test::TempDir Dir;
    for (const auto& Case : Cases) {
        GLBImporter Importer;
        // These models must load, so the result is checked here as well as through the digest.
        // EXPECT lets the digest and the remaining models be checked even after a failure.
        EXPECT_TRUE(LoadBytes(Dir, Case.Bytes, Importer)) << Case.Name << ": " << Importer.GetLastError();
        EXPECT_EQ(ResultDigest(Importer), Case.Digest) << Case.Name;
    }

    // The signed zeros are those the indices meet first.
    GLBImporter Zeros;
    // The digest would reveal a changed sign but not say where, so the bounds are checked by
    // themselves on a fresh load.
    ASSERT_TRUE(LoadBytes(Dir, BuildFormatsModel(), Zeros)) << Zeros.GetLastError();
    // -0 == 0 is true, so this line settles the value and signbit on the next one the sign.
    // Reading vertices in list order would meet vertex 0 first and leave +0.
    EXPECT_EQ(Zeros.BoundsMin[0], 0.0f);
    EXPECT_TRUE(std::signbit(Zeros.BoundsMin[0]));
    EXPECT_EQ(Zeros.BoundsMax[2], 0.0f);
    // The greatest z is a zero from vertex 1, the first one named by the indices. Vertices 2 and 0
    // bring +0 later, which is not greater and so does not replace it.
    EXPECT_TRUE(std::signbit(Zeros.BoundsMax[2]));
    // Counting vertex 4 would give 9. Primitive 1 reaches exactly 1 as well, since 32767 / 32767
    // is 1.
    EXPECT_EQ(Zeros.BoundsMax[0], 1.0f); // vertex 4 is not counted
}
