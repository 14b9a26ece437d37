/*
 * Builds GLB containers in three layers. The lowest writes the header and chunks as given, the
 * next turns a JSON document and its binary bytes into padded chunks, and the builder on top grows
 * both together. Each builder step returns the index of what it added, which the caller puts into
 * later JSON, so accessors come before the primitives that use them and meshes before nodes. The
 * packer skips the builder: it joins the buffers of an existing document into one, shifts the view
 * offsets and then uses the middle layer.
 */
#include "glb_builder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tarvik_test {

using nlohmann::json;

namespace {

// Shifts instead of copying memory, so the bytes are little-endian on any host: 0x46546C67 comes
// out as 67 6C 54 46, which reads "glTF".
void AppendU32(std::string& Out, std::uint32_t Value)
{
    for (int Shift = 0; Shift < 32; Shift += 8)
        Out.push_back(static_cast<char>((Value >> Shift) & 0xFF));
}

// Text already at a multiple of 4 stays as it is; 5 bytes grow to 8.
void PadTo4(std::string& Text, char Fill)
{
    while (Text.size() % 4 != 0)
        Text.push_back(Fill);
}

// A member of another type is replaced by an empty array, so callers can push at once. The
// reference points into Doc, and what is pushed through it lands in the document.
json& ArrayMember(json& Doc, const char* Key)
{
    if (!Doc.contains(Key) || !Doc[Key].is_array())
        Doc[Key] = json::array();
    return Doc[Key];
}

bool ReadWholeFile(const std::filesystem::path& Path, std::string& Out)
{
    std::ifstream Stream(Path, std::ios::binary);
    if (!Stream)
        return false;
    Out.assign(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
    return !Stream.bad();
}

// Collects 6 bits per character and emits a byte as soon as 8 are there. "TWFu" gives 19, 22, 5
// and 46, which come out as "Man". Decoding ends at the first '='; line breaks and spaces make it
// fail, and Out may then hold a partial result.
bool DecodeBase64(const std::string& Text, std::string& Out)
{
    Out.clear();
    std::uint32_t Accumulator = 0;
    int Bits = 0;
    for (const char C : Text) {
        int Value;
        if (C >= 'A' && C <= 'Z')
            Value = C - 'A';
        else if (C >= 'a' && C <= 'z')
            Value = C - 'a' + 26;
        else if (C >= '0' && C <= '9')
            Value = C - '0' + 52;
        else if (C == '+')
            Value = 62;
        else if (C == '/')
            Value = 63;
        else if (C == '=')
            break;
        else
            return false;
        // Old bits fall off the top of the unsigned value without harm, since at most the lowest
        // 12 are still needed.
        Accumulator = (Accumulator << 6) | static_cast<std::uint32_t>(Value);
        Bits += 6;
        if (Bits >= 8) {
            Bits -= 8;
            Out.push_back(static_cast<char>((Accumulator >> Bits) & 0xFF));
        }
    }
    return true;
}

// The bytes a URI names: a base64 data: URI or a file relative to Base. MimeType is set from
// the data URI or the file extension.
bool ReadUri(const std::string& Uri, const std::filesystem::path& Base, std::string& Out, std::string& MimeType,
             std::string& Err)
{
    if (Uri.rfind("data:", 0) == 0) {
        const std::size_t Comma = Uri.find(',');
        const std::size_t Semicolon = Uri.find(';');
        if (Comma == std::string::npos || Uri.find(";base64", 0) == std::string::npos) {
            Err = "unsupported data URI";
            return false;
        }
        // The type lies between "data:" and the first separator: in "data:image/png;base64,..."
        // the semicolon is at 14, and 14 - 5 takes the nine characters of "image/png".
        MimeType = Uri.substr(5, std::min(Comma, Semicolon) - 5);
        if (!DecodeBase64(Uri.substr(Comma + 1), Out)) {
            Err = "bad base64 in data URI";
            return false;
        }
        return true;
    }
    const std::filesystem::path Path = Base / Uri;
    if (!ReadWholeFile(Path, Out)) {
        Err = "cannot read " + Path.string();
        return false;
    }
    const std::string Ext = Path.extension().string();
    // The comparison is case-sensitive. An unknown extension gives an empty type, which PackGLTF
    // takes as leave the image's own mimeType alone.
    MimeType = Ext == ".png" ? "image/png" : (Ext == ".jpg" || Ext == ".jpeg") ? "image/jpeg" : "";
    return true;
}

} // namespace


std::string BuildGLBChunks(const std::vector<GLBChunk>& Chunks, const GLBHeader& Header)
{
    std::string Body;
    for (const GLBChunk& Chunk : Chunks) {
        // A replaced length changes this field only; Data is still written whole, and the total
        // below counts its real size.
        AppendU32(Body, Chunk.LengthField.value_or(static_cast<std::uint32_t>(Chunk.Data.size())));
        AppendU32(Body, Chunk.Type);
        Body += Chunk.Data;
    }
    std::string Out;
    AppendU32(Out, Header.Magic);
    AppendU32(Out, Header.Version);
    // 12 is the header itself. One chunk with 4 data bytes makes 12 + 8 + 4 = 24.
    AppendU32(Out, Header.DeclaredLength.value_or(static_cast<std::uint32_t>(12 + Body.size())));
    return Out + Body;
}

std::string BuildGLB(const json& Document, const std::string& Bin, const GLBOptions& Options)
{
    GLBChunk JsonChunk{kGLBChunkJson, Document.dump(), Options.JsonLengthField};
    // Padding comes before the chunk is measured, so its length includes the fill: {"a":1} has 7
    // bytes and is declared as 8. JSON allows trailing spaces, which is why it isn't filled with
    // zeros.
    PadTo4(JsonChunk.Data, ' ');
    GLBChunk BinChunk{kGLBChunkBin, Bin, std::nullopt};
    PadTo4(BinChunk.Data, '\0');

    std::vector<GLBChunk> Chunks;
    // An empty Bin gives no BIN chunk at all, and bBinFirst then has no effect: JSON comes first
    // and ChunksBetween follows it directly.
    const bool bWithBin = !Options.bOmitBin && !Bin.empty();
    if (Options.bBinFirst && bWithBin)
        Chunks.push_back(BinChunk);
    else
        Chunks.push_back(JsonChunk);
    Chunks.insert(Chunks.end(), Options.ChunksBetween.begin(), Options.ChunksBetween.end());
    if (Options.bBinFirst && bWithBin)
        Chunks.push_back(JsonChunk);
    else if (bWithBin)
        Chunks.push_back(BinChunk);
    Chunks.insert(Chunks.end(), Options.ChunksAfter.begin(), Options.ChunksAfter.end());
    return BuildGLBChunks(Chunks, Options.Header);
}

GLTFBuilder::GLTFBuilder()
    : Doc{{"asset", {{"version", "2.0"}}}}
{
}

int GLTFBuilder::AddView(const void* Bytes, std::size_t Size, std::optional<int> ByteStride)
{
    // Must run before byteOffset is taken. After a 6-byte view the next one starts at 8, while the
    // first keeps a byteLength of 6.
    PadTo4(Bin, '\0');
    json View = {{"buffer", 0}, {"byteOffset", Bin.size()}, {"byteLength", Size}};
    if (ByteStride)
        View["byteStride"] = *ByteStride;
    Bin.append(static_cast<const char*>(Bytes), Size);
    json& Views = ArrayMember(Doc, "bufferViews");
    Views.push_back(View);
    // Rewritten on each call to match the grown Bin, so a test that wants a wrong buffer length
    // has to set it after the last view is added.
    Doc["buffers"] = json::array({{{"byteLength", Bin.size()}}});
    return static_cast<int>(Views.size()) - 1;
}

// A negative View leaves bufferView out, which glTF allows for sparse accessors or ones that read
// as zeros. View and Count aren't checked against the data, so a test can describe an accessor
// that overruns its view.
int GLTFBuilder::AddAccessor(int View, int ComponentType, std::int64_t Count, const std::string& Type,
                             const json& Extra)
{
    json Accessor = {{"componentType", ComponentType}, {"count", Count}, {"type", Type}};
    if (View >= 0)
        Accessor["bufferView"] = View;
    // Merged last, so Extra can also replace componentType, count, type or bufferView.
    Accessor.update(Extra);
    json& Accessors = ArrayMember(Doc, "accessors");
    Accessors.push_back(Accessor);
    return static_cast<int>(Accessors.size()) - 1;
}

int GLTFBuilder::AddFloats(const std::vector<float>& Values, const std::string& Type)
{
    // Components per element, used to turn the number of floats into a count: 9 floats as "VEC3"
    // give 3. A Type not named here counts as 4, and a remainder is dropped by the division.
    const int Comps = Type == "SCALAR" ? 1 : Type == "VEC2" ? 2 : Type == "VEC3" ? 3 : Type == "VEC4" ? 4
                    : Type == "MAT4" ? 16 : Type == "MAT3" ? 9 : 4;
    const int View = AddView(Values.data(), Values.size() * sizeof(float));
    return AddAccessor(View, 5126, static_cast<std::int64_t>(Values.size()) / Comps, Type);
}

int GLTFBuilder::AddIndices(const std::vector<std::uint32_t>& Values, int ComponentType)
{
    std::string Bytes;
    for (const std::uint32_t Value : Values) {
        // Values too large for the type lose their high bytes: 70000 as 5123 is stored as 4464. A
        // type other than 5121 and 5123 takes 4 bytes.
        const int Size = ComponentType == 5121 ? 1 : ComponentType == 5123 ? 2 : 4;
        for (int B = 0; B < Size; ++B)
            Bytes.push_back(static_cast<char>((Value >> (8 * B)) & 0xFF));
    }
    const int View = AddView(Bytes.data(), Bytes.size());
    return AddAccessor(View, ComponentType, static_cast<std::int64_t>(Values.size()), "SCALAR");
}

// The bytes are neither decoded nor compared with MimeType, so broken or mislabelled images can be
// embedded too.
int GLTFBuilder::AddImage(const std::string& Encoded, const std::string& MimeType)
{
    const int View = AddView(Encoded.data(), Encoded.size());
    json& Images = ArrayMember(Doc, "images");
    Images.push_back({{"bufferView", View}, {"mimeType", MimeType}});
    return static_cast<int>(Images.size()) - 1;
}

int GLTFBuilder::AddTexture(int Image, int Sampler)
{
    json Texture = {{"source", Image}};
    if (Sampler >= 0)
        Texture["sampler"] = Sampler;
    json& Textures = ArrayMember(Doc, "textures");
    Textures.push_back(Texture);
    return static_cast<int>(Textures.size()) - 1;
}

// Primitives has to be a JSON array already; a single primitive needs wrapping by the caller.
int GLTFBuilder::AddMesh(const json& Primitives)
{
    json& Meshes = ArrayMember(Doc, "meshes");
    Meshes.push_back({{"primitives", Primitives}});
    return static_cast<int>(Meshes.size()) - 1;
}

int GLTFBuilder::AddNode(const json& Node)
{
    json& Nodes = ArrayMember(Doc, "nodes");
    Nodes.push_back(Node);
    return static_cast<int>(Nodes.size()) - 1;
}

// Adds the data to Bin and the accessors to Doc but no mesh, so the caller can still add
// attributes or a material before passing the result to AddMesh.
json GLTFBuilder::TrianglePrimitive(bool bIndexed)
{
    json Primitive = {{"attributes", {{"POSITION", AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3")}}}};
    if (bIndexed)
        Primitive["indices"] = AddIndices({0, 1, 2}, 5123);
    return Primitive;
}

// Replaces scenes set earlier, so the last call decides the roots.
void GLTFBuilder::SetScene(const std::vector<int>& Roots)
{
    Doc["scene"] = 0;
    Doc["scenes"] = json::array({{{"nodes", Roots}}});
}

// Leaves Doc and Bin untouched, so one builder can be written several times with different
// options.
std::string GLTFBuilder::Build(const GLBOptions& Options) const
{
    return BuildGLB(Doc, Bin, Options);
}

// Both counts must be at least 1, as U and V divide by them. Neighbouring cells share vertices: 2
// x 1 cells give 3 x 2 = 6 vertices and 12 indices.
std::string BuildGridGLB(int CellsX, int CellsY)
{
    const int VX = CellsX + 1, VY = CellsY + 1;
    std::vector<float> Positions, Normals, UVs, Tangents;
    Positions.reserve(std::size_t(VX) * VY * 3);
    for (int Y = 0; Y < VY; ++Y)
        for (int X = 0; X < VX; ++X) {
            const float U = float(X) / CellsX, V = float(Y) / CellsY;
            // The height follows a repeating pattern from 0 to 0.20, so the grid isn't flat: X =
            // 1, Y = 0 gives 7 % 5 = 2 and thus 0.10.
            Positions.insert(Positions.end(), {U, V, 0.05f * float((X * 7 + Y * 3) % 5)});
            Normals.insert(Normals.end(), {0, 0, 1});
            // glTF counts V from the top of the image while Y grows upwards here, hence the flip.
            UVs.insert(UVs.end(), {U, 1 - V});
            Tangents.insert(Tangents.end(), {1, 0, 0, 1});
        }
    std::vector<std::uint32_t> Indices;
    Indices.reserve(std::size_t(CellsX) * CellsY * 6);
    for (int Y = 0; Y < CellsY; ++Y)
        for (int X = 0; X < CellsX; ++X) {
            // A and B are the lower corners, C and D the ones a row above. Both triangles run
            // counter-clockwise seen from +Z, the side the normals face. With 2 x 1 cells the
            // second cell has A = 1, B = 2, C = 4, D = 5 and gives 1 2 5 and 1 5 4.
            const std::uint32_t A = Y * VX + X, B = A + 1, C = A + VX, D = C + 1;
            Indices.insert(Indices.end(), {A, B, D, A, D, C});
        }
    GLTFBuilder Builder;
    json Primitive = {{"attributes",
                       {{"POSITION", Builder.AddFloats(Positions, "VEC3")},
                        {"NORMAL", Builder.AddFloats(Normals, "VEC3")},
                        {"TEXCOORD_0", Builder.AddFloats(UVs, "VEC2")},
                        {"TANGENT", Builder.AddFloats(Tangents, "VEC4")}}},
                      {"indices", Builder.AddIndices(Indices, 5125)}};
    Builder.AddMesh(json::array({Primitive}));
    Builder.SetScene({Builder.AddNode({{"mesh", 0}})});
    return Builder.Build();
}

bool PackGLTF(const std::string& GltfPath, std::string& OutGLB, std::string& Err)
{
    std::string Text;
    if (!ReadWholeFile(GltfPath, Text)) {
        Err = "cannot read " + GltfPath;
        return false;
    }
    // The false turns off exceptions: malformed text comes back as a discarded value, which the
    // next test catches.
    json Doc = json::parse(Text, nullptr, false);
    if (Doc.is_discarded() || !Doc.is_object()) {
        Err = "not a glTF document: " + GltfPath;
        return false;
    }
    const std::filesystem::path Base = std::filesystem::path(GltfPath).parent_path();

    // Every buffer goes into one BIN chunk, 4-byte aligned; views are rebased onto it.
    std::string Bin;
    std::vector<std::size_t> BufferBase;
    if (Doc.contains("buffers") && Doc["buffers"].is_array()) {
        for (const json& Buffer : Doc["buffers"]) {
            std::string Bytes, Mime;
            // A buffer without a URI adds no bytes but still gets an entry in BufferBase, which
            // keeps the indices in step with the document.
            if (Buffer.contains("uri") && !ReadUri(Buffer["uri"].get<std::string>(), Base, Bytes, Mime, Err))
                return false;
            PadTo4(Bin, '\0');
            // Taken after padding: buffers of 5 and 4 bytes start at 0 and 8, so a view at offset
            // 2 of the second moves to 10.
            BufferBase.push_back(Bin.size());
            Bin += Bytes;
        }
    }
    if (Doc.contains("bufferViews") && Doc["bufferViews"].is_array())
        for (json& View : Doc["bufferViews"]) {
            const std::size_t Buffer = View.value("buffer", 0);
            if (Buffer < BufferBase.size())
                View["byteOffset"] = View.value("byteOffset", std::size_t(0)) + BufferBase[Buffer];
            // Only after the old index has been used above, since it selects the base.
            View["buffer"] = 0;
        }

    // Images named by URI become buffer views of the same chunk.
    if (Doc.contains("images") && Doc["images"].is_array())
        for (json& Image : Doc["images"]) {
            if (!Image.contains("uri"))
                continue;
            std::string Bytes, Mime;
            if (!ReadUri(Image["uri"].get<std::string>(), Base, Bytes, Mime, Err))
                return false;
            PadTo4(Bin, '\0');
            // These views are added after the rebasing loop because their offsets already count
            // from the start of Bin; rebasing them would shift them twice. Adding the member
            // during the loop over images is fine, as the default json object is a std::map and
            // its other members stay in place.
            json& Views = ArrayMember(Doc, "bufferViews");
            Views.push_back({{"buffer", 0}, {"byteOffset", Bin.size()}, {"byteLength", Bytes.size()}});
            Bin += Bytes;
            // glTF allows an image either a uri or a bufferView, not both.
            Image.erase("uri");
            Image["bufferView"] = Views.size() - 1;
            if (!Mime.empty())
                Image["mimeType"] = Mime;
        }
    // Waits until the images are in, as they lengthen Bin as well. The old buffer entries, with
    // their URIs, are dropped here.
    Doc["buffers"] = json::array({{{"byteLength", Bin.size()}}});
    // The first write to OutGLB, so a failed call leaves it unchanged.
    OutGLB = BuildGLB(Doc, Bin);
    return true;
}

std::string BuildTexturedTriangleGLB(const std::string& Encoded, const std::string& MimeType)
{
    GLTFBuilder B;
    nlohmann::json Primitive = B.TrianglePrimitive();
    // One UV pair for each of the triangle's three positions.
    Primitive["attributes"]["TEXCOORD_0"] = B.AddFloats({0, 0, 1, 0, 0, 1}, "VEC2");
    // Refers to the material written further down; the order doesn't matter, because indices are
    // looked up only in the finished document. The fixed zeros for mesh, texture and material hold
    // because the builder starts empty.
    Primitive["material"] = 0;
    B.AddMesh(nlohmann::json::array({Primitive}));
    B.SetScene({B.AddNode({{"mesh", 0}})});
    B.AddTexture(B.AddImage(Encoded, MimeType));
    B.Doc["materials"] =
        nlohmann::json::array({{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}});
    return B.Build();
}

} // namespace tarvik_test
