// The LOD data file and the manifest: exact bytes and text, every check of the reader with its
// message, and the manifest's validation against the model file as it is now.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "assets/asset_lod.h"
#include "assets/asset_lod_internal.h"
#include "lod_cache_fixture.h"
#include "lod_fixtures.h"

namespace al = tarvik::asset_library;
namespace fs = std::filesystem;
using al::AssetLODLevelData;
using nlohmann::json;

namespace {

// The length of 16 is built into the fixed offsets below: three 4-byte words, the key and the
// level count make a 32-byte header.
const std::string kKey = "0123456789abcdef";

// A file written field by field, each field remembering the reader's message for a file that
// ends right before it.
struct CacheWriter
{
    std::vector<std::uint8_t> bytes;
    std::vector<std::pair<std::size_t, std::string>> fields; // start offset, message when cut there

    // Notes the offset before appending, so the recorded position is where the field starts. Bytes
    // go out lowest first whatever the host's byte order: 2 becomes 02 00 00 00.
    CacheWriter& U32(std::uint32_t Value, const std::string& Message)
    {
        fields.emplace_back(bytes.size(), Message);
        for (int Shift = 0; Shift < 32; Shift += 8)
            bytes.push_back(std::uint8_t(Value >> Shift));
        return *this;
    }
    // Writes the float's bit pattern through U32, which also records it as a field. 1.0f has the
    // bits 0x3F800000 and is stored as 00 00 80 3f.
    CacheWriter& F32(float Value, const std::string& Message)
    {
        std::uint32_t Bits;
        std::memcpy(&Bits, &Value, 4);
        return U32(Bits, Message);
    }
    // Key and Levels can be replaced to forge a header that is well formed but wrong.
    CacheWriter& Header(const std::string& Key = kKey, std::uint32_t Levels = 7)
    {
        U32(0x444F4C47, "invalid LOD data cache header").U32(2, "invalid LOD data cache header");
        U32(std::uint32_t(Key.size()), "invalid LOD data cache header");
        // The key does not pass through U32, so its field is recorded by hand. A file ending right
        // after the key length still gets the header message; one ending after the key gets the
        // level count message.
        fields.emplace_back(bytes.size(), "invalid LOD data cache header");
        bytes.insert(bytes.end(), Key.begin(), Key.end());
        return U32(Levels, "LOD data cache has an unexpected level count");
    }
    // Twelve bytes. Primitives is just the declared count: nothing ties it to what follows, so a
    // caller appends that many with Primitive or leaves them out to forge a file.
    CacheWriter& Level(int Number, float Ratio, std::uint32_t Primitives)
    {
        const char* Message = "invalid LOD level header";
        return U32(std::uint32_t(Number), Message).F32(Ratio, Message).U32(Primitives, Message);
    }
    // Seven 32-bit words, then 48 bytes per vertex and 4 per index. The triangle below therefore
    // takes 28 + 144 + 12 = 184 bytes. A nodeIndex of -1 is written as ffffffff.
    CacheWriter& Primitive(const al::AssetLODPrimitive& P)
    {
        const char* Message = "invalid LOD primitive header";
        U32(std::uint32_t(P.mode), Message).U32(P.sourcePrimitive, Message).U32(std::uint32_t(P.nodeIndex), Message);
        U32(std::uint32_t(P.meshIndex), Message).U32(P.materialSlot, Message);
        U32(std::uint32_t(P.vertices.size()), Message).U32(std::uint32_t(P.indices.size()), Message);
        // Twelve floats per vertex, in the order of the file layout. Each is a field of its own,
        // so the truncation test also cuts inside a vertex.
        for (const al::AssetLODVertex& V : P.vertices)
            for (float F : {V.px, V.py, V.pz, V.nx, V.ny, V.nz, V.u, V.v, V.tx, V.ty, V.tz, V.tw})
                F32(F, "truncated LOD vertex data");
        for (std::uint32_t I : P.indices)
            U32(I, "invalid LOD index data");
        return *this;
    }
};

// Mode, source primitive, node, mesh and material slot all hold different values, so swapping any
// two of them while encoding or decoding shows up in the tests.
al::AssetLODPrimitive Triangle()
{
    al::AssetLODPrimitive P;
    P.mode = 4;
    P.sourcePrimitive = 2;
    P.nodeIndex = -1;
    P.meshIndex = 5;
    P.materialSlot = 1;
    P.vertices = {lod_test::Vertex(0, 0), lod_test::Vertex(1, 0), lod_test::Vertex(0, 1)};
    P.indices = {0, 1, 2};
    return P;
}

// Seven levels: level 0 holds a primitive in memory (never stored), level 2 a triangle.
std::vector<AssetLODLevelData> TinyLevels()
{
    std::vector<AssetLODLevelData> Levels(7);
    for (int L = 0; L < 7; ++L) {
        Levels[L].level = L;
        Levels[L].targetRatio = al::DefaultAssetLODProfile().triangleRatios[L];
    }
    // Gives the encoder something to drop: TinyFile declares zero primitives for level 0, and the
    // two must still match byte for byte.
    Levels[0].primitives = {Triangle()};
    Levels[2].primitives = {Triangle()};
    return Levels;
}

// The file of TinyLevels as the reader expects it, field by field.
CacheWriter TinyFile()
{
    CacheWriter W;
    W.Header();
    for (int L = 0; L < 7; ++L) {
        // Level 2 alone declares a primitive, so its geometry lies between two plain level
        // headers. The whole file is 32 + 7 * 12 + 184 = 300 bytes.
        W.Level(L, al::DefaultAssetLODProfile().triangleRatios[L], L == 2 ? 1 : 0);
        if (L == 2)
            W.Primitive(Triangle());
    }
    return W;
}

// Folds the outcome into one string, so a table row can name either "ok" or the reader's message.
// A successful decode with a number of levels other than seven is reported as a failure too.
std::string Decode(const std::vector<std::uint8_t>& Bytes, const std::string& Key = kKey)
{
    std::vector<AssetLODLevelData> Levels;
    std::string Error;
    if (!al::DecodeAssetLODCache(Bytes, Key, Levels, &Error))
        return Error;
    return Levels.size() == 7 ? "ok" : "wrong level count";
}

std::string Hex(const std::vector<std::uint8_t>& Bytes, std::size_t From, std::size_t Count)
{
    static const char* Digits = "0123456789abcdef";
    std::string Text;
    // Stops at the end of the buffer as well, so output that is too short gives shorter text and a
    // failed comparison instead of a read past the end.
    for (std::size_t I = From; I < From + Count && I < Bytes.size(); ++I) {
        // A space goes before every fourth byte except the first, giving groups such as "474c4f44
        // 02000000" with none at either end.
        if (I > From && (I - From) % 4 == 0)
            Text += ' ';
        Text += Digits[Bytes[I] >> 4];
        Text += Digits[Bytes[I] & 15];
    }
    return Text;
}

// A private cache root; MakeModel builds the cache of a small model whose files the tests
// then damage or replace.
class cache : public lod_test::CacheTest
{
protected:
    // An ASSERT in a helper returns from the helper alone, so callers wrap this in
    // ASSERT_NO_FATAL_FAILURE to stop as well. DataPath is set last and stays empty if generation
    // fails.
    void MakeModel()
    {
        Model = WriteGrid("grid.glb", 12, 12);
        const al::AssetLODGenerationReport Report = al::GenerateNowImpl(Model, false);
        ASSERT_TRUE(Report.success) << Report.error;
        DataPath = Report.manifest.dataPath;
    }
    // EXPECT is used because ASSERT cannot appear in a function that returns a value. If reading
    // fails, the failure is recorded and whatever Value holds is returned.
    json Written() const
    {
        json Value;
        EXPECT_TRUE(al::ReadJson(Manifest(), Value, nullptr));
        return Value;
    }
    // Derived from DataPath, so it is meaningful only after MakeModel has succeeded.
    fs::path Manifest() const { return DataPath.parent_path() / "manifest.json"; }
    // Replaces the manifest and leaves the model alone. The cache key stays the same, so the next
    // load finds the edited text.
    void Rewrite(const std::string& Text) const { tarvik_test::WriteFile(Manifest(), Text); }
    std::string LoadError() const
    {
        al::AssetLODManifest Loaded;
        std::string Error;
        return al::LoadAssetLODManifest(Model, Loaded, &Error) ? "ok" : Error;
    }

    std::string Model;
    fs::path DataPath;
};

TEST_F(cache, EncoderWritesTheGoldenBytesAndTheDecoderReadsThemBack)
{
    const std::vector<std::uint8_t> Bytes = al::EncodeAssetLODCache(kKey, TinyLevels());
    // "GLOD", schema 2, key length 16, the key, 7 levels: a 32-byte header.
    EXPECT_EQ(Hex(Bytes, 0, 12), "474c4f44 02000000 10000000");
    // The key starts after three 4-byte words, at byte 12, and ends at 28, where the level count
    // follows.
    EXPECT_EQ(std::string(Bytes.begin() + 12, Bytes.begin() + 28), kKey);
    EXPECT_EQ(Hex(Bytes, 28, 4), "07000000");
    // Level 0 keeps no geometry although it had a primitive in memory.
    EXPECT_EQ(Hex(Bytes, 32, 12), "00000000 0000803f 00000000");
    // Level 1 starts at 32 + 12 = 44 because level 0 has no geometry behind its header. 0.5f is
    // 0x3F000000, stored as 0000003f.
    EXPECT_EQ(Hex(Bytes, 44, 12), "01000000 0000003f 00000000");
    EXPECT_EQ(Hex(Bytes, 56, 12), "02000000 0000803e 01000000");
    // The primitive header at 56 + 12 = 68, in the order mode, source primitive, node, mesh,
    // material slot, vertex count, index count.
    EXPECT_EQ(Hex(Bytes, 68, 28), "04000000 02000000 ffffffff 05000000 01000000 03000000 03000000");
    // Compares the rest of the file, vertices and indices included, with bytes that were built
    // without the encoder.
    EXPECT_EQ(Bytes, TinyFile().bytes);

    std::vector<AssetLODLevelData> Levels;
    std::string Error;
    ASSERT_TRUE(al::DecodeAssetLODCache(Bytes, kKey, Levels, &Error)) << Error;
    ASSERT_EQ(Levels.size(), 7u);
    EXPECT_TRUE(Levels[0].primitives.empty());
    ASSERT_EQ(Levels[2].primitives.size(), 1u);
    const al::AssetLODPrimitive& P = Levels[2].primitives[0];
    EXPECT_EQ(P.sourcePrimitive, 2u);
    EXPECT_EQ(P.nodeIndex, -1);
    EXPECT_EQ(P.meshIndex, 5);
    EXPECT_EQ(P.materialSlot, 1u);
    EXPECT_EQ(P.indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(P.vertices[2].py, 1.0f);
    EXPECT_EQ(P.vertices[2].tw, 1.0f);
    // The file stores no triangle or vertex totals for a level, so the decoder has to work them
    // out from the geometry: three indices make one triangle.
    EXPECT_EQ(Levels[2].triangles, 1u);
    EXPECT_EQ(Levels[2].vertices, 3u);
    EXPECT_FLOAT_EQ(Levels[6].targetRatio, 0.003f);
}

TEST_F(cache, FileCutAtEveryFieldBoundaryFailsWithThatFieldsMessage)
{
    const CacheWriter File = TinyFile();
    // The uncut file must decode first; otherwise the failures below would prove nothing about the
    // cuts.
    ASSERT_EQ(Decode(File.bytes), "ok");
    for (const auto& [Offset, Message] : File.fields) {
        // Keeps the bytes before Offset, so the field there is missing entirely. The first cut, at
        // 0, is an empty file. There are 72 cuts: 5 in the header, 21 in the level headers and 46
        // in the triangle.
        const std::vector<std::uint8_t> Cut(File.bytes.begin(), File.bytes.begin() + std::ptrdiff_t(Offset));
        EXPECT_EQ(Decode(Cut), Message) << "cut at byte " << Offset;
    }
}

TEST_F(cache, DamagedFilesFailWithTheReadersMessages)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string expected;
    };
    // Overwrites four bytes, lowest first, in a new copy of the valid file. The length does not
    // change, so a failure comes from the value and not from truncation. Offset + 3 must lie
    // inside the file.
    auto Patched = [](std::size_t Offset, std::uint32_t Value) {
        std::vector<std::uint8_t> Bytes = TinyFile().bytes;
        for (int Shift = 0; Shift < 32; Shift += 8)
            Bytes[Offset + Shift / 8] = std::uint8_t(Value >> Shift);
        return Bytes;
    };
    // Level 0, then level 1 declaring Primitives, then (optionally) one primitive header.
    auto Declaring = [](std::uint32_t Primitives, std::uint32_t Vertices = 1, std::uint32_t Indices = 0,
                        bool WithPrimitive = false) {
        // The file ends right after the last header it declares. Without WithPrimitive the reader
        // runs out at the primitive header; with it, at the vertex or index data, unless a count
        // is refused earlier.
        CacheWriter W;
        W.Header().Level(0, 1.0f, 0).Level(1, 0.5f, Primitives);
        if (WithPrimitive)
            W.U32(4, "").U32(0, "").U32(0, "").U32(0, "").U32(0, "").U32(Vertices, "").U32(Indices, "");
        return W.bytes;
    };
    // 32 bytes of header, three level headers of 12 and a primitive header of 28 add up to 96.
    const std::size_t VertexStart = 96; // first float of level 2's triangle
    const std::size_t IndexStart = VertexStart + 3 * 48;
    std::vector<std::uint8_t> Trailing = TinyFile().bytes;
    Trailing.push_back(0);
    std::vector<std::uint8_t> NaNVertex = TinyFile().bytes;
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    // Offset 100 is 2 * 48 + 4, the second float of the third vertex. A value that is not finite
    // is refused with the same message as missing vertex data.
    std::memcpy(NaNVertex.data() + VertexStart + 100, &NaN, 4);

    // Byte 48 is level 1's ratio (32 + 12 + 4), and 0x7F800000 is infinity. Index 3 is refused
    // because three vertices allow 0 to 2. The count limits are tested around their edges: 1048576
    // primitives are accepted and fail only at the absent primitive header, one more fails at
    // once. 60000000 vertices are within the limit, so they have to be caught by comparing them
    // with the bytes left in the file.
    const Case Cases[] = {
        {"magic", Patched(0, 0x444F4C48), "invalid LOD data cache header"},
        {"schema 3", Patched(4, 3), "invalid LOD data cache header"},
        {"key length beyond the file", Patched(8, 5000), "invalid LOD data cache header"},
        {"another model's key", CacheWriter().Header("fedcba9876543210").bytes, "LOD data cache key does not match source"},
        {"level count 6", CacheWriter().Header(kKey, 6).bytes, "LOD data cache has an unexpected level count"},
        {"NaN vertex", NaNVertex, "truncated LOD vertex data"},
        {"infinite ratio", Patched(48, 0x7F800000), "invalid LOD level header"},
        {"index equal to the vertex count", Patched(IndexStart + 4, 3), "invalid LOD index data"},
        {"one trailing byte", Trailing, "LOD data cache has trailing bytes"},
        {"1048576 primitives pass the level header", Declaring(1048576), "invalid LOD primitive header"},
        {"1048577 primitives", Declaring(1048577), "invalid LOD level header"},
        {"67108865 vertices", Declaring(1, 67108865, 0, true), "invalid LOD primitive header"},
        {"201326593 indices", Declaring(1, 3, 201326593, true), "invalid LOD primitive header"},
        {"vertices beyond the file", Declaring(1, 60000000, 0, true), "truncated LOD vertex data"},
        {"indices beyond the file", Declaring(1, 0, 60000000, true), "invalid LOD index data"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Decode(C.bytes), C.expected) << C.name;
}

TEST_F(cache, ForgedCountsNeverReserveMemoryTheFileCannotHold)
{
    ASSERT_NO_FATAL_FAILURE(MakeModel());
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers reserve more address space than the limit allows";
#endif
    CacheWriter Forged;
    // The header carries the model's real key, so the reader gets past the key check and reaches
    // the forged vertex count.
    Forged.Header(al::ComputeAssetLODCacheKey(Model, al::kAssetLODProfileVersion))
        .Level(0, 1.0f, 0)
        .Level(1, 0.5f, 1);
    Forged.U32(4, "").U32(0, "").U32(0, "").U32(0, "").U32(0, "").U32(60000000, "").U32(0, "");
    // The content so far is 32 + 12 + 12 + 28 = 84 bytes. Sixteen bytes of padding leave some data
    // after the header, but less than one 48-byte vertex.
    while (Forged.bytes.size() < 100)
        Forged.bytes.push_back(0);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the child reads it.
    std::ofstream(DataPath, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(Forged.bytes.data()), std::streamsize(Forged.bytes.size()));

    // A child process takes the memory limit, because a lowered hard limit would stay with the
    // test program for all later tests.
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        // 512 MiB of address space. The declared 60000000 vertices of 48 bytes would need
        // 2880000000 bytes, so reserving by the declared count cannot succeed here.
        const rlimit Limit{512ull << 20, 512ull << 20};
        ::setrlimit(RLIMIT_AS, &Limit);
        AssetLODLevelData Data;
        std::string Error;
        // The child reports through its exit code: 0 for a refusal with exactly this message, 1
        // for anything else. It leaves with _exit, so neither the test framework nor exit handlers
        // run a second time.
        const bool Loaded = al::LoadAssetLODLevel(Model, al::AssetLODLevel::LOD1, Data, &Error);
        ::_exit(!Loaded && Error == "truncated LOD vertex data" ? 0 : 1);
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    // An allocation failure that nobody catches would abort the child, which shows up here as a
    // signal. WEXITSTATUS below has a meaning only after a normal exit.
    ASSERT_TRUE(WIFEXITED(Status)) << "the reader died (signal " << WTERMSIG(Status) << ")";
    EXPECT_EQ(WEXITSTATUS(Status), 0);
}

TEST_F(cache, ReaderChecksTheWholeFileAndLeavesDataAloneOnFailure)
{
    ASSERT_NO_FATAL_FAILURE(MakeModel());
    AssetLODLevelData Data;
    std::string Error;
    ASSERT_TRUE(al::LoadAssetLODLevel(Model, al::AssetLODLevel::LOD6, Data, &Error)) << Error;
    EXPECT_EQ(Data.level, 6);

    // A damaged level 1 fails a request for level 6 as well.
    std::vector<std::uint8_t> Bytes(fs::file_size(DataPath));
    std::ifstream(DataPath, std::ios::binary).read(reinterpret_cast<char*>(Bytes.data()), std::streamsize(Bytes.size()));
    // The extra byte lies behind the last level. It is noticed even though level 6 itself is
    // intact, because the reader goes through to the end of the file before it succeeds.
    Bytes.push_back(7);
    std::ofstream(DataPath, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
    // A marker that no real level has: if it is still 42 after the failed call, the output was not
    // touched.
    Data.level = 42;
    EXPECT_FALSE(al::LoadAssetLODLevel(Model, al::AssetLODLevel::LOD6, Data, &Error));
    EXPECT_EQ(Error, "LOD data cache has trailing bytes");
    EXPECT_EQ(Data.level, 42);

    // The manifest is still there and valid; the missing data file alone makes the cache
    // incomplete.
    fs::remove(DataPath);
    EXPECT_FALSE(al::LoadAssetLODLevel(Model, al::AssetLODLevel::LOD2, Data, &Error));
    EXPECT_EQ(Error, "LOD cache is incomplete");
}

TEST_F(cache, AutoAndValuesAboveSixAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(MakeModel());
    // The cache is ready at this point, so the refusal comes from the requested level and not from
    // a missing file.
    for (const al::AssetLODLevel Level : {al::AssetLODLevel::Auto, static_cast<al::AssetLODLevel>(9)}) {
        AssetLODLevelData Data;
        std::string Error;
        EXPECT_FALSE(al::LoadAssetLODLevel(Model, Level, Data, &Error));
        EXPECT_EQ(Error, "Auto is not a concrete cache level");
    }
}

TEST_F(cache, LevelZeroComesFromTheModelWithoutAnyCache)
{
    // Nothing is generated for this model, so level 0 has to be read from the model file. The 3 by
    // 2 grid has six cells of two triangles each, hence the 12 below.
    const std::string Other = WriteGrid("other.glb", 3, 2);
    AssetLODLevelData Data;
    std::string Error;
    ASSERT_TRUE(al::LoadAssetLODLevel(Other, al::AssetLODLevel::LOD0, Data, &Error)) << Error;
    EXPECT_EQ(Data.level, 0);
    EXPECT_EQ(Data.targetRatio, 1.0f);
    EXPECT_EQ(Data.triangles, 12u);
    ASSERT_EQ(Data.primitives.size(), 1u);
    EXPECT_EQ(Data.primitives[0].materialSlot, 0u);

    EXPECT_FALSE(al::LoadAssetLODLevel(Other, al::AssetLODLevel::LOD1, Data, &Error));
    // Only the start is compared, since the path of the manifest follows it.
    EXPECT_EQ(Error.rfind("could not open LOD manifest: ", 0), 0u) << Error;
    EXPECT_EQ(Data.level, 0) << "untouched";

    const std::string Broken = Temp / "broken.glb";
    // Eleven bytes, less than the 12-byte header of a GLB file. The model reader's message comes
    // through unchanged.
    tarvik_test::WriteFile(Broken, "not a model");
    EXPECT_FALSE(al::LoadAssetLODLevel(Broken, al::AssetLODLevel::LOD0, Data, &Error));
    EXPECT_EQ(Error, "GLB file too small");
}

// ---------------------------------------------------------------------------------------------
// Manifest.

TEST_F(cache, ManifestTextHasSortedKeysAndShortestWidenedFloats)
{
    al::AssetLODManifest Manifest;
    Manifest.cacheKey = kKey;
    Manifest.sourcePath = "/models/\xc3\xa9t\xc3\xa9 \"q\".glb";
    Manifest.sourceSize = 1234;
    Manifest.sourceModified = -5;
    // The largest unsigned 64-bit value; going through a signed type would print it as -1.
    Manifest.sourceFingerprint = 18446744073709551615ull;
    // Only the file name reaches "data_file"; the directory is left out.
    Manifest.dataPath = "/cache/" + kKey + "/lod.bin";
    Manifest.levels.resize(2);
    Manifest.levels[0].triangles = 12;
    Manifest.levels[0].vertices = 9;
    Manifest.levels[0].status = "ready";
    // The second entry is numbered 3, which shows that "level" comes from this field and not from
    // the position in the list.
    Manifest.levels[1].level = 3;
    Manifest.levels[1].targetRatio = 0.1f;
    Manifest.levels[1].status = "failed";
    // The byte ff is never valid UTF-8. It has to be replaced by U+FFFD, because the JSON
    // library's default is to throw when it writes such a string.
    Manifest.levels[1].error = "bad \xff byte";

    // Floats are widened to double before printing, so 0.1f reads 0.10000000149011612. The profile
    // block is written although the test sets nothing for it, and the text ends with a newline.
    const std::string Expected = R"({
  "cache_key": "0123456789abcdef",
  "data_file": "lod.bin",
  "levels": [
    {
      "error": "",
      "level": 0,
      "status": "ready",
      "target_ratio": 1.0,
      "triangles": 12,
      "vertices": 9
    },
    {
      "error": "bad � byte",
      "level": 3,
      "status": "failed",
      "target_ratio": 0.10000000149011612,
      "triangles": 0,
      "vertices": 0
    }
  ],
  "profile": {
    "hysteresis": 0.11999999731779099,
    "pixel_thresholds": [
      300.0,
      150.0,
      60.0,
      20.0,
      8.0,
      3.0
    ],
    "ratios": [
      1.0,
      0.5,
      0.25,
      0.10000000149011612,
      0.029999999329447746,
      0.009999999776482582,
      0.003000000026077032
    ],
    "version": "tarvik-default-lod-v2"
  },
  "schema_version": 2,
  "simplifier": "qem-edge-collapse-v1",
  "source": {
    "fingerprint": 18446744073709551615,
    "modified": -5,
    "path": "/models/été \"q\".glb",
    "size": 1234
  }
}
)";
    EXPECT_EQ(al::ManifestText(Manifest), Expected);
}

TEST_F(cache, FreshCacheManifestNamesThisProgramAndSevenReadyLevels)
{
    ASSERT_NO_FATAL_FAILURE(MakeModel());
    const json Value = Written();
    EXPECT_EQ(Value["schema_version"], 2);
    EXPECT_EQ(Value["simplifier"], "qem-edge-collapse-v1");
    EXPECT_EQ(Value["data_file"], "lod.bin");
    EXPECT_EQ(Value["profile"]["version"], "tarvik-default-lod-v2");
    EXPECT_TRUE(Value["source"]["fingerprint"].is_number_unsigned());
    // The raw text is needed here: parsing would hide both how a float was printed and the final
    // newline.
    const std::string Text = tarvik_test::ReadFile(Manifest());
    EXPECT_NE(Text.find("\"target_ratio\": 0.003000000026077032"), std::string::npos);
    EXPECT_EQ(Text.back(), '\n');

    al::AssetLODManifest Loaded;
    std::string Error;
    ASSERT_TRUE(al::IsAssetLODCacheReady(Model, &Loaded, &Error)) << Error;
    ASSERT_EQ(Loaded.levels.size(), 7u);
    for (int L = 0; L < 7; ++L) {
        EXPECT_EQ(Loaded.levels[L].level, L);
        EXPECT_EQ(Loaded.levels[L].status, "ready");
    }
    // 12 * 12 cells of two triangles each.
    EXPECT_EQ(Loaded.levels[0].triangles, 288u);
    EXPECT_EQ(Loaded.manifestPath, Manifest());
}

TEST_F(cache, EditedOrForgedManifestsFailWithTheirReason)
{
    ASSERT_NO_FATAL_FAILURE(MakeModel());
    struct Case
    {
        const char* name;
        std::function<void(json&)> edit;
        std::string expected;
    };
    const std::string Type = "LOD manifest member has an unexpected type: ";
    // Members that are absent or wrong give the message of the check they fail: without "profile"
    // the identity is stale, without "data_file" the file is invalid. Numbers must also fit their
    // type, so -1 vertices and a "modified" of 18446744073709551615, too large for a signed 64-bit
    // value, are type errors. The order of the levels is free.
    const Case Cases[] = {
        {"size edited", [](json& M) { M["source"]["size"] = 1; }, "LOD manifest source or generator identity is stale"},
        {"other simplifier", [](json& M) { M["simplifier"] = "qem-edge-collapse-v2"; },
         "LOD manifest source or generator identity is stale"},
        {"other path", [](json& M) { M["source"]["path"] = "/elsewhere.glb"; },
         "LOD manifest source or generator identity is stale"},
        {"no profile", [](json& M) { M.erase("profile"); }, "LOD manifest source or generator identity is stale"},
        {"other data file", [](json& M) { M["data_file"] = "other.bin"; }, "LOD manifest data file is invalid"},
        {"no data file", [](json& M) { M.erase("data_file"); }, "LOD manifest data file is invalid"},
        {"six levels", [](json& M) { M["levels"].erase(6); }, "LOD manifest has an invalid level list"},
        {"levels not a list", [](json& M) { M["levels"] = json::object(); }, "LOD manifest has an invalid level list"},
        {"level 7", [](json& M) { M["levels"][3]["level"] = 7; }, "LOD manifest level index is invalid"},
        {"level missing", [](json& M) { M["levels"][3].erase("level"); }, "LOD manifest level index is invalid"},
        {"level not an object", [](json& M) { M["levels"][2] = 5; }, "LOD manifest level is not an object"},
        {"schema 3", [](json& M) { M["schema_version"] = 3; }, "LOD manifest schema or cache key mismatch"},
        {"other key", [](json& M) { M["cache_key"] = "0000000000000000"; }, "LOD manifest schema or cache key mismatch"},
        {"not an object", [](json& M) { M = json::array(); }, "LOD manifest schema or cache key mismatch"},
        {"schema as text", [](json& M) { M["schema_version"] = "2"; }, Type + "schema_version"},
        {"source as a list", [](json& M) { M["source"] = json::array(); }, Type + "source"},
        {"triangles as text", [](json& M) { M["levels"][1]["triangles"] = "many"; }, Type + "triangles"},
        {"negative vertices", [](json& M) { M["levels"][1]["vertices"] = -1; }, Type + "vertices"},
        {"huge modified", [](json& M) { M["source"]["modified"] = 18446744073709551615ull; }, Type + "modified"},
        {"reversed levels", [](json& M) { std::reverse(M["levels"].begin(), M["levels"].end()); }, "ok"},
    };
    const json Original = Written();
    for (const Case& C : Cases) {
        // A new copy for each row, so the edits do not pile up and a row fails for its own reason.
        json Edited = Original;
        C.edit(Edited);
        Rewrite(Edited.dump(2));
        EXPECT_EQ(LoadError(), C.expected) << C.name;
    }

    // Levels written 6..0 come back as 0..6.
    json Reversed = Original;
    std::reverse(Reversed["levels"].begin(), Reversed["levels"].end());
    Rewrite(Reversed.dump(2));
    al::AssetLODManifest Loaded;
    ASSERT_TRUE(al::LoadAssetLODManifest(Model, Loaded));
    for (int L = 0; L < 7; ++L)
        EXPECT_EQ(Loaded.levels[L].level, L);

    // Parsing ends with the first complete value; text behind it is ignored, even with an
    // unmatched brace.
    Rewrite(Original.dump(2) + " trailing text {");
    EXPECT_EQ(LoadError(), "ok");
    const std::string Text = Original.dump(2);
    // Dropping the last closing brace leaves an unfinished object. The parser's own wording
    // follows the prefix, so only the prefix is checked.
    Rewrite(Text.substr(0, Text.rfind('}')));
    EXPECT_EQ(LoadError().rfind("invalid LOD manifest: ", 0), 0u) << LoadError();
}

TEST_F(cache, ReadinessNeedsTheDataFileAndTheModelAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(MakeModel());
    fs::remove(DataPath);
    // Loading the manifest does not look for the data file; that is the extra condition of
    // IsAssetLODCacheReady.
    EXPECT_EQ(LoadError(), "ok");
    std::string Error;
    EXPECT_FALSE(al::IsAssetLODCacheReady(Model, nullptr, &Error));
    EXPECT_EQ(Error, "LOD cache is incomplete");

    // A new modification time gives a new key, under which there is no manifest yet.
    fs::last_write_time(Model, fs::last_write_time(Model) + std::chrono::seconds(5));
    // The path is computed from the model as it is now, so it points into a directory for the new
    // key. The old manifest still exists but is no longer consulted.
    const std::string NewManifest = al::AssetLODManifestPathForAsset(Model, "").string();
    EXPECT_EQ(LoadError(), "could not open LOD manifest: " + NewManifest);
}

TEST_F(cache, ModelPathThatIsNotUtf8StillValidates)
{
    // e9 and ff are legal in a Linux file name but do not form valid UTF-8 here.
    const std::string Odd = WriteGrid("caf\xe9-\xff.glb", 2, 2);
    const al::AssetLODGenerationReport Report = al::GenerateNowImpl(Odd, false);
    ASSERT_TRUE(Report.success) << Report.error;
    const std::string Text = tarvik_test::ReadFile(Report.manifest.manifestPath);
    EXPECT_NE(Text.find("caf\xef\xbf\xbd-\xef\xbf\xbd.glb"), std::string::npos);
    std::string Error;
    // The stored path differs from the real one, so validation succeeds only if it compares the
    // path with the same replacements made. A plain comparison would call this cache stale on
    // every run.
    EXPECT_TRUE(al::IsAssetLODCacheReady(Odd, nullptr, &Error)) << Error;
    EXPECT_TRUE(al::GenerateNowImpl(Odd, false).cacheHit);
}

} // namespace
