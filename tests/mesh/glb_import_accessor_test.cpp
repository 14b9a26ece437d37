// glTF accessor decoding against a binary chunk: values, strides, sparse data and every
// refusal, called directly on a parsed document.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "mesh/glbimporter_internal.h"

using nlohmann::json;
using namespace GLBImporterInternal;

namespace {

// Takes ints so that a case can list values such as 0x80 or 255 directly; the cast keeps the low 8
// bits. 0x80 is stored as 128, which a signed byte accessor reads back as -128.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> Values)
{
    std::vector<std::uint8_t> Out;
    for (const int V : Values)
        Out.push_back(static_cast<std::uint8_t>(V));
    return Out;
}

// Copies the floats as they lie in memory, four bytes apiece and in the host's byte order, so {1,
// 2, 3, 4} becomes a chunk of 16 bytes. The bit patterns are kept, including the sign of a zero.
std::vector<std::uint8_t> FloatBytes(std::initializer_list<float> Values)
{
    std::vector<std::uint8_t> Out(Values.size() * 4);
    std::memcpy(Out.data(), Values.begin(), Out.size());
    return Out;
}

// What one read returned, so that a test can check flag, values, shape and message after the call.
// Count is in elements and Comps in floats per element, so a VEC3 accessor with two elements has
// Count 2, Comps 3 and six Values.
struct FloatResult
{
    bool bOk = false;
    std::vector<float> Values;
    int Count = 0, Comps = 0;
    std::string Err;
};

// Reads through ReadAccessorAsFloats, and checks on the way that ViewAccessorAsFloats (which
// the load uses) gives the same floats, shape and message.
FloatResult ReadFloats(const json& Gltf, const std::vector<std::uint8_t>& Bin, int Index = 0)
{
    FloatResult R;
    // A refusal is expected as a false result with a message. Nothing here catches an exception,
    // so one thrown over a malformed document would fail the test.
    R.bOk = ReadAccessorAsFloats(Gltf, Index, Bin, R.Values, R.Count, R.Comps, R.Err);

    FloatView View;
    std::string ViewErr;
    // The view gets the same document, index and chunk. Flag and message are compared on refusals
    // too, so the refusal tables of the float tests cover both functions.
    const bool bViewOk = ViewAccessorAsFloats(Gltf, Index, Bin, View, ViewErr);
    EXPECT_EQ(bViewOk, R.bOk) << "view of accessor " << Index;
    EXPECT_EQ(ViewErr, R.Err) << "view of accessor " << Index;
    // Shape and values are compared when both calls succeeded. If they disagree, the flag check
    // above has already failed and the view is not read.
    if (bViewOk && R.bOk) {
        EXPECT_EQ(View.Count, R.Count);
        EXPECT_EQ(View.Comps, R.Comps);
        // At(I, C) takes the element first and the component second. Walking it in that order
        // flattens the view into the tight layout of R.Values, whatever stride lies beneath.
        std::vector<float> Viewed;
        for (int I = 0; I < View.Count; ++I)
            for (int C = 0; C < View.Comps; ++C)
                Viewed.push_back(View.At(I, C));
        // Compares bits, not numbers: -0 and +0 count as different here, while a NaN matches a NaN
        // with the same bits. EXPECT_EQ on the floats would do the opposite in both cases.
        EXPECT_EQ(std::memcmp(Viewed.data(), R.Values.data(), Viewed.size() * sizeof(float)), 0);
        EXPECT_EQ(Viewed.size(), R.Values.size());
        // Dense floats are read where they lie, not copied.
        if (View.Owned.empty()) {
            // An empty Owned marks a view that points into the caller's chunk, so Bin has to
            // outlive View. Where Owned holds floats, as it may after conversion, Base is not
            // checked.
            EXPECT_TRUE(View.Base >= Bin.data() && View.Base < Bin.data() + Bin.size());
        }
    }
    return R;
}

// One accessor over view 0 of the whole chunk, with Extra merged in.
json OneAccessor(const json& Accessor, const json& View = json::object())
{
    // The defaults describe one valid float scalar, so a case names just the members it changes or
    // breaks.
    json Full = {{"bufferView", 0}, {"componentType", 5126}, {"count", 1}, {"type", "SCALAR"}};
    // update throws when its argument is not an object, hence the check before merging. Members of
    // Accessor replace the defaults of the same name, and new ones such as byteOffset or sparse
    // are added.
    if (Accessor.is_object()) // {} arrives as null
        Full.update(Accessor);
    // json::array is spelled out because a bare braced list can be taken for an object or a copy
    // instead of a one-element array. A null View becomes an empty object, which leaves offset and
    // stride unset.
    return {{"accessors", json::array({Full})}, {"bufferViews", json::array({View.is_null() ? json::object() : View})}};
}

} // namespace

// Both tables answer 0 for what they do not support, and callers can refuse on that. Type names
// are case-sensitive, so "vec3" gives 0, and so does the signed int code 5124.
TEST(glb_import_accessor, TypeTables)
{
    const std::pair<const char*, int> Types[] = {{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4},
                                                 {"MAT2", 4},   {"MAT3", 9}, {"MAT4", 16}, {"vec3", 0}, {"", 0}};
    for (const auto& [Type, Count] : Types)
        EXPECT_EQ(ComponentCountFromType(Type), Count) << Type;
    const std::pair<int, int> Sizes[] = {{5120, 1}, {5121, 1}, {5122, 2}, {5123, 2}, {5124, 0},
                                         {5125, 4}, {5126, 4}, {0, 0},    {5127, 0}};
    for (const auto& [Code, Size] : Sizes)
        EXPECT_EQ(ComponentByteSize(Code), Size) << Code;
}

TEST(glb_import_accessor, DecodesComponentTypes)
{
    const struct
    {
        const char* Name;
        int ComponentType;
        bool bNormalized;
        std::vector<std::uint8_t> Bin;
        // Compared exactly, so each fraction is written as the float nearest to the true quotient.
        // 51 / 255 is 0.2f, and -1 / 127 is worked out in double and then narrowed. For a signed
        // byte, -128 / 127 would be about -1.008, so the result has to be clamped to -1.
        std::vector<float> Expected;
    } Cases[] = {
        {"signed byte normalised -128 is -1", 5120, true, Bytes({0x80, 0x7f, 0, 0xff}), {-1.0f, 1.0f, 0.0f, float(-1.0 / 127)}},
        {"signed byte raw", 5120, false, Bytes({0x80, 0x7f, 0, 0xff}), {-128, 127, 0, -1}},
        {"unsigned byte normalised", 5121, true, Bytes({0, 255, 51, 1}), {0.0f, 1.0f, 0.2f, float(1.0 / 255)}},
        {"signed short normalised", 5122, true, Bytes({0x00, 0x80, 0xff, 0x7f, 0, 0, 0, 0}), {-1.0f, 1.0f, 0, 0}},
        {"unsigned short 65535 is exactly 1", 5123, true, Bytes({0xff, 0xff, 0, 0, 0, 0, 0, 0}), {1.0f, 0, 0, 0}},
        {"unsigned short raw", 5123, false, Bytes({0xff, 0xff, 1, 0, 0, 1, 0, 0}), {65535, 1, 256, 0}},
        {"unsigned int ignores normalised", 5125, true,
         Bytes({1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}), {1, 65536, 0, 0}},
        {"float ignores normalised", 5126, true, FloatBytes({1.5f, -2.0f, 0, 3}), {1.5f, -2.0f, 0, 3}},
    };
    for (const auto& Case : Cases) {
        // Four scalars are read in each case, so Bin must hold at least 4 bytes for the byte
        // types, 8 for the shorts and 16 for the 32-bit types.
        const FloatResult R = ReadFloats(
            OneAccessor({{"componentType", Case.ComponentType}, {"count", 4}, {"normalized", Case.bNormalized}}),
            Case.Bin);
        // ASSERT ends the whole test at the first refused case, because its shape and values would
        // mean nothing.
        ASSERT_TRUE(R.bOk) << Case.Name << ": " << R.Err;
        EXPECT_EQ(R.Count, 4) << Case.Name;
        EXPECT_EQ(R.Comps, 1) << Case.Name;
        EXPECT_EQ(R.Values, Case.Expected) << Case.Name;
    }
}

TEST(glb_import_accessor, StrideAndOffsets)
{
    // VEC3 floats, stride 16, two elements: bytes 0-11 and 16-27, so 28 bytes suffice.
    const std::vector<std::uint8_t> Bin = FloatBytes({1, 2, 3, 99, 4, 5, 6});
    // The 99 fills the gap at bytes 12 to 15. A reader that ignored the stride would return it as
    // the fourth value.
    FloatResult R = ReadFloats(OneAccessor({{"count", 2}, {"type", "VEC3"}}, {{"byteStride", 16}}), Bin);
    ASSERT_TRUE(R.bOk) << R.Err;
    EXPECT_EQ(R.Values, (std::vector<float>{1, 2, 3, 4, 5, 6}));

    // A stride of 0 means tightly packed.
    R = ReadFloats(OneAccessor({{"count", 2}, {"type", "VEC2"}}, {{"byteStride", 0}}), Bin);
    ASSERT_TRUE(R.bOk) << R.Err;
    // Tightly packed VEC2 elements start at bytes 0 and 8, so the same 99 is now ordinary data.
    // Using the 0 literally would give {1, 2, 1, 2}.
    EXPECT_EQ(R.Values, (std::vector<float>{1, 2, 3, 99}));

    // View and accessor offsets add up; the view's byteLength is not a limit, the chunk is.
    R = ReadFloats(OneAccessor({{"count", 2}, {"byteOffset", 4}}, {{"byteOffset", 16}, {"byteLength", 4}}), Bin);
    ASSERT_TRUE(R.bOk) << R.Err;
    // The read starts at byte 16 + 4 = 20, where 5 and 6 lie, and ends at 28, the size of the
    // chunk. The 8 bytes read are more than the view's byteLength of 4.
    EXPECT_EQ(R.Values, (std::vector<float>{5, 6}));
}

TEST(glb_import_accessor, FloatAccessorRefusals)
{
    // Sixteen bytes, which just hold four scalars. A count of 5 needs 20, and one scalar at offset
    // 13 would end at byte 17.
    const std::vector<std::uint8_t> Bin = FloatBytes({1, 2, 3, 4});
    // Adding or doubling this value overflows a signed 64-bit integer. If the range check wrapped,
    // the end could come out negative and seem to lie inside the chunk.
    const std::int64_t Huge = std::numeric_limits<std::int64_t>::max();
    const struct
    {
        const char* Name;
        // A whole document and not just an accessor, so that a case can leave out or mistype the
        // top-level lists as well.
        json Gltf;
        int Index;
        std::string Message;
    } Cases[] = {
        {"no accessors", json::object(), 0, "Missing accessors"},
        {"accessors an object", {{"accessors", json::object()}}, 0, "Missing accessors"},
        {"index past the end", OneAccessor({}), 1, "Accessor index out of range"},
        {"negative index", OneAccessor({}), -1, "Accessor index out of range"},
        {"signed int", OneAccessor({{"componentType", 5124}}), 0, "Unsupported accessor format"},
        {"unknown type", OneAccessor({{"type", "VEC5"}}), 0, "Unsupported accessor format"},
        {"count 0", OneAccessor({{"count", 0}}), 0, "Unsupported accessor format"},
        {"negative count", OneAccessor({{"count", -3}}), 0, "Unsupported accessor format"},
        {"no bufferViews", {{"accessors", OneAccessor({})["accessors"]}}, 0, "Missing bufferViews"},
        {"view out of range", OneAccessor({{"bufferView", 1}}), 0, "BufferView index out of range"},
        {"negative view", OneAccessor({{"bufferView", -1}}), 0, "BufferView index out of range"},
        {"past the chunk", OneAccessor({{"count", 5}}), 0, "Accessor range exceeds BIN chunk"},
        {"offset past the chunk", OneAccessor({{"byteOffset", 13}}), 0, "Accessor range exceeds BIN chunk"},
        {"huge offset does not wrap", OneAccessor({{"count", 2}, {"byteOffset", Huge}}, {{"byteOffset", Huge}}), 0,
         "Accessor range exceeds BIN chunk"},
        {"huge stride does not wrap", OneAccessor({{"count", 3}}, {{"byteStride", Huge}}), 0,
         "Accessor range exceeds BIN chunk"},
        {"stride 0 with a huge count", OneAccessor({{"count", 2000000000}}, {{"byteStride", 0}}), 0,
         "Accessor range exceeds BIN chunk"},
        {"negative accessor offset", OneAccessor({{"byteOffset", -4}}), 0,
         "Negative byteOffset or byteStride in bufferViews[0]"},
        {"negative view offset", OneAccessor({}, {{"byteOffset", -4}}), 0,
         "Negative byteOffset or byteStride in bufferViews[0]"},
        {"negative stride", OneAccessor({{"count", 2}}, {{"byteStride", -4}}), 0,
         "Negative byteOffset or byteStride in bufferViews[0]"},
        {"no data at all", {{"accessors", {{{"componentType", 5126}, {"count", 1}, {"type", "SCALAR"}}}}}, 0,
         "Accessor has no bufferView or sparse data"},
        {"bufferView as text", OneAccessor({{"bufferView", "0"}}), 0, "Wrong JSON type for accessors[0].bufferView"},
        {"count as text", OneAccessor({{"count", "1"}}), 0, "Wrong JSON type for accessors[0]"},
        {"count as float", OneAccessor({{"count", 1.0}}), 0, "Wrong JSON type for accessors[0]"},
        {"type as number", OneAccessor({{"type", 3}}), 0, "Wrong JSON type for accessors[0]"},
        {"normalized as number", OneAccessor({{"normalized", 1}}), 0, "Wrong JSON type for accessors[0]"},
        {"stride as text", OneAccessor({}, {{"byteStride", "4"}}), 0, "Wrong JSON type for bufferViews[0].byteStride"},
        {"view not an object", {{"accessors", OneAccessor({})["accessors"]}, {"bufferViews", {1}}}, 0,
         "Wrong JSON type for bufferViews[0]"},
        {"accessor not an object", {{"accessors", {1}}}, 0, "Wrong JSON type for accessors[0]"},
    };
    for (const auto& Case : Cases) {
        // Cases that could break several rules also fix which message is given. An accessor with
        // neither a bufferView nor sparse data is refused for that, though its document has no
        // bufferViews list either.
        const FloatResult R = ReadFloats(Case.Gltf, Bin, Case.Index);
        EXPECT_FALSE(R.bOk) << Case.Name;
        // The full text must match, including the path to the offending member. A number with a
        // fraction part, such as a count of 1.0, is a wrong type and is not rounded.
        EXPECT_EQ(R.Err, Case.Message) << Case.Name;
    }
}

namespace {

// Accessor 0: VEC2 floats, 4 elements; sparse indices in view 1 (u8) and values in view 2.
json SparseDoc(const json& Sparse, bool bDense)
{
    // Four VEC2 floats take 32 bytes, which is why view 1 starts at 32. Sparse is stored as given,
    // so a case can pass an incomplete member.
    json Accessor = {{"componentType", 5126}, {"count", 4}, {"type", "VEC2"}, {"sparse", Sparse}};
    if (bDense)
        Accessor["bufferView"] = 0;
    // The offsets must match the layout SparseBin writes: 32 bytes of dense data, 4 index bytes,
    // then the values from byte 36.
    return {{"accessors", json::array({Accessor})},
            {"bufferViews", json::array({{{"byteOffset", 0}}, {{"byteOffset", 32}}, {{"byteOffset", 36}}})}};
}

// Count is written without regard to how many entries the chunk holds, so refusals can ask for -1
// or 5. The default index type is the unsigned byte that SparseBin stores.
json SparseMember(int Count, int IndexType = 5121)
{
    return {{"count", Count},
            {"indices", {{"bufferView", 1}, {"componentType", IndexType}}},
            {"values", {{"bufferView", 2}}}};
}

// Dense 1..8, then sparse indices {2, 0, 4, 2} and values (10,11) (20,21) (30,31) (40,41).
std::vector<std::uint8_t> SparseBin()
{
    // The chunk comes to 32 + 4 + 32 = 68 bytes. Changing the number of floats or indices here
    // moves the later parts and needs new offsets in SparseDoc.
    std::vector<std::uint8_t> Bin = FloatBytes({1, 2, 3, 4, 5, 6, 7, 8});
    for (const int Index : {2, 0, 4, 2})
        Bin.push_back(static_cast<std::uint8_t>(Index));
    const std::vector<std::uint8_t> Values = FloatBytes({10, 11, 20, 21, 30, 31, 40, 41});
    Bin.insert(Bin.end(), Values.begin(), Values.end());
    return Bin;
}

} // namespace

TEST(glb_import_accessor, SparseData)
{
    const std::vector<std::uint8_t> Bin = SparseBin();
    // Over dense data: index 4 equals the element count and is skipped; index 2's later entry wins.
    FloatResult R = ReadFloats(SparseDoc(SparseMember(4), true), Bin);
    ASSERT_TRUE(R.bOk) << R.Err;
    // Entry 0 writes (10, 11) to element 2, entry 1 writes (20, 21) to element 0, entry 2 names
    // element 4 of 0 to 3 and is dropped, and entry 3 replaces element 2 with (40, 41).
    EXPECT_EQ(R.Values, (std::vector<float>{20, 21, 3, 4, 40, 41, 7, 8}));

    // Without a view the accessor starts from zeros; three entries.
    R = ReadFloats(SparseDoc(SparseMember(3), false), Bin);
    ASSERT_TRUE(R.bOk) << R.Err;
    // With three entries the second write to element 2 is not read, so (10, 11) stays there.
    // Elements 1 and 3 keep their zeros.
    EXPECT_EQ(R.Values, (std::vector<float>{20, 21, 0, 0, 10, 11, 0, 0}));
    EXPECT_EQ(R.Count, 4);
    EXPECT_EQ(R.Comps, 2);

    // A sparse count of 0 changes nothing.
    R = ReadFloats(SparseDoc({{"count", 0}}, true), Bin);
    // This sparse object has neither indices nor values, so a count of 0 must be accepted without
    // them.
    ASSERT_TRUE(R.bOk) << R.Err;
    EXPECT_EQ(R.Values[0], 1.0f);
}

TEST(glb_import_accessor, SparseRefusals)
{
    const std::vector<std::uint8_t> Bin = SparseBin();
    // The documents below start from a valid member and break one thing, so that the message can
    // be tied to that change.
    json NoIndexView = SparseMember(2);
    NoIndexView["indices"].erase("bufferView");
    json ViewOut = SparseMember(2);
    // SparseDoc has views 0 to 2, which makes 3 the first index out of range.
    ViewOut["values"]["bufferView"] = 3;
    json FarValues = SparseMember(2);
    // The view starts at 36, so the values would begin at byte 76 of a 68-byte chunk.
    FarValues["values"]["byteOffset"] = 40;
    json NegativeOffset = SparseMember(2);
    NegativeOffset["indices"]["byteOffset"] = -1;
    json NoViews = SparseDoc(SparseMember(2), false);
    NoViews.erase("bufferViews");
    json Huge = SparseDoc(SparseMember(1), false);
    // Without a view the chunk does not bound the count. Two billion VEC2 floats would need 16 GB
    // of zeros, so the reader has to apply a limit of its own.
    Huge["accessors"][0]["count"] = 2000000000;

    const struct
    {
        const char* Name;
        json Gltf;
        std::string Message;
    } Cases[] = {
        {"count above element count", SparseDoc(SparseMember(5), true), "Invalid sparse count"},
        {"negative count", SparseDoc(SparseMember(-1), true), "Invalid sparse count"},
        {"no values", SparseDoc({{"count", 1}, {"indices", SparseMember(1)["indices"]}}, true), "Invalid sparse accessor"},
        {"indices without view", SparseDoc(NoIndexView, true), "Sparse indices/values missing bufferView"},
        {"no bufferViews", NoViews, "Missing bufferViews"},
        {"view out of range", SparseDoc(ViewOut, true), "Sparse bufferView out of range"},
        {"float indices", SparseDoc(SparseMember(2, 5126), true), "Unsupported sparse index component type"},
        {"values beyond the chunk", SparseDoc(FarValues, true), "Sparse data exceeds BIN chunk"},
        {"negative offset", SparseDoc(NegativeOffset, true), "Negative byteOffset or byteStride in bufferViews[1]"},
        {"count as text", SparseDoc({{"count", "2"}}, true), "Wrong JSON type for accessors[0].sparse.count"},
        {"sparse-only accessor too large", Huge, "Sparse accessor without bufferView is too large"},
    };
    for (const auto& Case : Cases) {
        const FloatResult R = ReadFloats(Case.Gltf, Bin);
        EXPECT_FALSE(R.bOk) << Case.Name;
        EXPECT_EQ(R.Err, Case.Message) << Case.Name;
    }
}

TEST(glb_import_accessor, Indices)
{
    const std::vector<std::uint8_t> Bin = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // Fixes the chunk and leaves Out and Err to the caller, who reuses them between calls. A read
    // must therefore replace what the former one left in them.
    const auto Read = [&](const json& Gltf, int Index, std::vector<std::uint32_t>& Out, std::string& Err) {
        return ReadAccessorAsIndices(Gltf, Index, Bin, Out, Err);
    };
    std::vector<std::uint32_t> Out;
    std::string Err;

    // Unsigned bytes with a stride of 4 read every fourth byte.
    ASSERT_TRUE(Read(OneAccessor({{"componentType", 5121}, {"count", 3}}, {{"byteStride", 4}}), 0, Out, Err)) << Err;
    // Elements start at bytes 0, 4 and 8. The last one needs a single byte, so the chunk does not
    // have to hold a full stride after it.
    EXPECT_EQ(Out, (std::vector<std::uint32_t>{1, 5, 9}));
    ASSERT_TRUE(Read(OneAccessor({{"componentType", 5123}, {"count", 2}, {"byteOffset", 2}}), 0, Out, Err)) << Err;
    // Starting at byte 2, the pairs (3, 4) and (5, 6) are read low byte first. The vector now has
    // two items, so the three from the first read are gone.
    EXPECT_EQ(Out, (std::vector<std::uint32_t>{0x0403, 0x0605}));
    ASSERT_TRUE(Read(OneAccessor({{"componentType", 5125}, {"count", 3}}), 0, Out, Err)) << Err;
    EXPECT_EQ(Out, (std::vector<std::uint32_t>{0x04030201, 0x08070605, 0x0c0b0a09}));
    // A sparse member next to a view is ignored, as is normalized.
    ASSERT_TRUE(Read(OneAccessor({{"componentType", 5121}, {"count", 2}, {"normalized", true},
                                  {"sparse", SparseMember(1)}}),
                     0, Out, Err))
        << Err;
    // The sparse member points at views 1 and 2, which this document does not have, so following
    // it would lead to a refusal. Normalized would turn the indices into fractions.
    EXPECT_EQ(Out, (std::vector<std::uint32_t>{1, 2}));

    // An accessor without a view gets the message about sparse indices, though this one has no
    // sparse member.
    json NoView = OneAccessor({{"componentType", 5121}});
    NoView["accessors"][0].erase("bufferView");
    const struct
    {
        const char* Name;
        json Gltf;
        int Index;
        // A negative accessor index has a message of its own, unlike in the float reader, and a
        // count of 0 shares the message for a non-SCALAR type. The count of 4000000000 does not
        // fit a signed 32-bit int, so it must be kept in a wider type for the range check.
        std::string Message;
    } Cases[] = {
        {"negative accessor", OneAccessor({{"componentType", 5121}}), -1, "Invalid index accessor"},
        {"no accessors", json::object(), 0, "Missing accessors"},
        {"accessor out of range", OneAccessor({{"componentType", 5121}}), 1, "Index accessor out of range"},
        {"sparse only", NoView, 0, "Sparse index accessors not supported"},
        {"no bufferViews", {{"accessors", OneAccessor({{"componentType", 5121}})["accessors"]}}, 0, "Missing bufferViews"},
        {"view out of range", OneAccessor({{"componentType", 5121}, {"bufferView", 2}}), 0, "BufferView index out of range"},
        {"VEC2", OneAccessor({{"componentType", 5121}, {"type", "VEC2"}}), 0, "Index accessor must be SCALAR"},
        {"count 0", OneAccessor({{"componentType", 5121}, {"count", 0}}), 0, "Index accessor must be SCALAR"},
        {"float indices", OneAccessor({{"componentType", 5126}}), 0, "Unsupported index component type"},
        {"signed short indices", OneAccessor({{"componentType", 5122}}), 0, "Unsupported index component type"},
        {"beyond the chunk", OneAccessor({{"componentType", 5125}, {"count", 4}}), 0, "Index accessor exceeds BIN chunk"},
        {"stride 0, huge count", OneAccessor({{"componentType", 5125}, {"count", 4000000000ll}}, {{"byteStride", 0}}), 0,
         "Index accessor exceeds BIN chunk"},
        {"negative stride", OneAccessor({{"componentType", 5121}}, {{"byteStride", -1}}), 0,
         "Negative byteOffset or byteStride in bufferViews[0]"},
    };
    for (const auto& Case : Cases) {
        // Err still holds the message of the previous case. The exact match below passes only if
        // the refusal overwrites it.
        EXPECT_FALSE(Read(Case.Gltf, Case.Index, Out, Err)) << Case.Name;
        EXPECT_EQ(Err, Case.Message) << Case.Name;
    }
}
