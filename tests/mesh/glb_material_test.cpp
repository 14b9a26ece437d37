// GLB materials and embedded textures through the CPU load: the material table, texture
// slots, samplers and images, with the failures of each slot; pending uploads shared per
// colour space; assimp-testmodels' wrongTypes files packed into GLB.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "build_paths.h"
#include "gfx/image_decode.h"
#include "glb_builder.h"
#include "mesh/glbimporter.h"
#include "temp_dir.h"

using nlohmann::json;
using tarvik_test::GLTFBuilder;

namespace {

// Ends in a slash, because the test that uses it appends the rest of the path directly.
const std::string kAssimpModels = "/usr/share/assimp/models/";

// 2 x 2 pixels, top row red and green, bottom row blue and white.
const std::vector<std::uint8_t> kChecker = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};

// A quad with UVs on one node using material 0, one embedded 2 x 2 PNG as image 0 and
// texture 0 over it with sampler 0 (glTF defaults). Material 0 is given by the caller.
GLTFBuilder TexturedQuad(const json& Material)
{
    GLTFBuilder B;
    // glTF puts the UV origin at the top left of the image, so v runs against y: the corner (-1,
    // -1) has UV (0, 1) and the corner (1, 1) has (1, 0). The indices split the quad along the
    // diagonal from corner 0 to corner 2.
    const json Primitive = {
        {"attributes",
         {{"POSITION", B.AddFloats({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, "VEC3")},
          {"TEXCOORD_0", B.AddFloats({0, 1, 1, 1, 1, 0, 0, 0}, "VEC2")}}},
        {"indices", B.AddIndices({0, 1, 2, 0, 2, 3}, 5123)},
        {"material", 0}};
    B.AddMesh(json::array({Primitive}));
    B.SetScene({B.AddNode({{"mesh", 0}})});
    // An empty object, not a missing sampler: every value falls back to its default, and the cases
    // below have an entry they can edit.
    B.Doc["samplers"] = json::array({json::object()});
    B.AddTexture(B.AddImage(tarvik_test::EncodePNG(2, 2, kChecker)), 0);
    B.Doc["materials"] = json::array({Material});
    // Returned unbuilt, so a caller can still change Doc or add views before calling Build.
    return B;
}

// Fills the base colour slot and nothing else, so one texture is referenced and a failure carries
// the base colour prefix.
json BaseColor(int Index = 0)
{
    return {{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", Index}}}}}};
}

// Keeps the model's directory and the importer together. Each object has its own directory, so a
// test can hold several at once although they all write the same file name.
class Loaded
{
public:
    // Returns the importer's own verdict. No GL context exists in these tests, so only the CPU
    // load can be used here.
    bool Load(const std::string& Bytes)
    {
        const std::string Path = Dir / "model.glb";
        tarvik_test::WriteFile(Path, Bytes);
        return Importer.LoadFileCpu(Path);
    }
    // at(0) throws when nothing was loaded, instead of reading past the end of an empty list. The
    // reference lasts only as long as the importer keeps its primitives.
    const GLBMaterial& Material() const { return Importer.GetPrimitives().at(0).Material; }

    tarvik_test::TempDir Dir;
    GLBImporter Importer;
};

} // namespace

TEST(glb_material, FactorsModesAndFlags)
{
    Loaded M;
    ASSERT_TRUE(M.Load(TexturedQuad({{"doubleSided", true},
                                     {"alphaMode", "MASK"},
                                     {"alphaCutoff", 0.25},
                                     {"emissiveFactor", {0.1, 0.2, 0.3}},
                                     {"extensions", {{"KHR_materials_unlit", json::object()}}},
                                     {"normalTexture", {{"index", 0}, {"scale", 0.5}}},
                                     {"occlusionTexture", {{"index", 0}, {"strength", 0.75}}},
                                     {"pbrMetallicRoughness",
                                      {{"baseColorFactor", {0.5, 0.25, 1.0, 0.4}},
                                       {"metallicFactor", 0.3},
                                       {"roughnessFactor", 0.6},
                                       {"metallicRoughnessTexture", {{"index", 0}}}}}})
                           .Build()))
        << M.Importer.GetLastError();
    // The factors are given values other than their defaults, so one that is not read shows up:
    // metallic 0.3 and roughness 0.6 both default to 1, and they differ from each other, so
    // swapping them shows too.
    const GLBMaterial& Mat = M.Material();
    EXPECT_TRUE(Mat.bPBR);
    EXPECT_TRUE(Mat.bDoubleSided);
    EXPECT_TRUE(Mat.bAlphaMask);
    EXPECT_FALSE(Mat.bAlphaBlend);
    EXPECT_FLOAT_EQ(Mat.AlphaCutoff, 0.25f);
    EXPECT_TRUE(Mat.bUnlit);
    EXPECT_FLOAT_EQ(Mat.EmissiveFactor[2], 0.3f);
    EXPECT_FLOAT_EQ(Mat.BaseColorFactor[0], 0.5f);
    EXPECT_FLOAT_EQ(Mat.BaseColorFactor[3], 0.4f);
    EXPECT_FLOAT_EQ(Mat.MetallicFactor, 0.3f);
    EXPECT_FLOAT_EQ(Mat.RoughnessFactor, 0.6f);
    EXPECT_FLOAT_EQ(Mat.NormalScale, 0.5f);
    EXPECT_FLOAT_EQ(Mat.OcclusionStrength, 0.75f);
    // The Source fields hold a glTF texture index, where 0 is valid and -1 means no texture. Base
    // colour stays at -1 although its pbrMetallicRoughness object is present, because that object
    // names no base colour texture.
    EXPECT_EQ(Mat.BaseColorTextureSource, -1);
    EXPECT_EQ(Mat.MetallicRoughnessTextureSource, 0);
    EXPECT_EQ(Mat.NormalTextureSource, 0);
    EXPECT_EQ(Mat.OcclusionTextureSource, 0);
    EXPECT_EQ(Mat.EmissiveTextureSource, -1);
    // Deferred: no names yet, one linear upload shared by the three linear slots.
    EXPECT_EQ(Mat.NormalTextureID, 0u);
    ASSERT_EQ(M.Importer.GetPendingTextureUploads().size(), 1u);
    EXPECT_FALSE(M.Importer.GetPendingTextureUploads()[0].SRGB);
}

// Each case edits the textured quad; Error empty means it loads and Check looks at the result.
TEST(glb_material, EdgeCases)
{
    // One row of the table. Edit damages or changes a fresh textured quad, and Error decides what
    // is expected. An Error ending in a space is only a prefix; any other must match the whole
    // message.
    struct Case
    {
        const char* Name;
        std::function<void(GLTFBuilder&)> Edit;
        std::string Error;
        // Null by default, so rows that expect a failure, or only that the file loads, can leave
        // it out.
        std::function<void(const GLBImporter&)> Check = nullptr;
    };
    // The explicit return type matters: without it the lambda would return a copy of the material
    // on every call. The Check lambdas capture it by reference, which holds because the table is
    // used up within this scope.
    const auto Mat = [](const GLBImporter& I) -> const GLBMaterial& { return I.GetPrimitives().at(0).Material; };
    // Everything that goes wrong while a slot is resolved is reported under that slot's prefix, a
    // texture index of the wrong JSON type included. A factor or alpha mode of the wrong type is
    // no slot failure, so those rows expect the bare message.
    const std::string Base = "Failed loading base-color texture: ";
    const Case Cases[] = {
        {"no pbrMetallicRoughness keeps the defaults", [](GLTFBuilder& B) { B.Doc["materials"][0] = json::object(); },
         "",
         [&](const GLBImporter& I) {
             EXPECT_TRUE(Mat(I).bPBR);
             EXPECT_FLOAT_EQ(Mat(I).BaseColorFactor[3], 1.0f);
             EXPECT_FLOAT_EQ(Mat(I).MetallicFactor, 1.0f);
             EXPECT_FLOAT_EQ(Mat(I).RoughnessFactor, 1.0f);
             // The file still contains a texture and an image, but no material refers to them, so
             // nothing is decoded.
             EXPECT_TRUE(I.GetPendingTextureUploads().empty());
         }},
        {"lower-case blend is opaque", [](GLTFBuilder& B) { B.Doc["materials"][0]["alphaMode"] = "blend"; }, "",
         [&](const GLBImporter& I) { EXPECT_FALSE(Mat(I).bAlphaBlend || Mat(I).bAlphaMask); }},
        {"BLEND blends", [](GLTFBuilder& B) { B.Doc["materials"][0]["alphaMode"] = "BLEND"; }, "",
         [&](const GLBImporter& I) { EXPECT_TRUE(Mat(I).bAlphaBlend); }},
        {"three-number base colour factor is ignored",
         [](GLTFBuilder& B) { B.Doc["materials"][0]["pbrMetallicRoughness"]["baseColorFactor"] = {0.1, 0.2, 0.3}; },
         "", [&](const GLBImporter& I) { EXPECT_FLOAT_EQ(Mat(I).BaseColorFactor[0], 1.0f); }},
        {"index -1 leaves the slot empty",
         [](GLTFBuilder& B) { B.Doc["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["index"] = -1; }, "",
         [&](const GLBImporter& I) {
             // Only -1 is tested as an empty slot; an index of 5, with one texture present, is the
             // out-of-range error further down.
             EXPECT_EQ(Mat(I).BaseColorTextureSource, -1);
             EXPECT_TRUE(I.GetPendingTextureUploads().empty());
         }},
        {"mipmap magnifying filter is recorded",
         [](GLTFBuilder& B) { B.Doc["samplers"][0] = {{"magFilter", 9987}, {"minFilter", 9728}}; }, "",
         [&](const GLBImporter& I) {
             // The CPU load records the magnifying filter as the file gives it, and any
             // replacement is left to the GL upload. Whether mipmaps are wanted follows from
             // minFilter alone: 9728 needs none, even with 9987 as magFilter.
             const auto& P = I.GetPendingTextureUploads().at(0);
             EXPECT_EQ(P.MagFilter, 9987);
             EXPECT_EQ(P.MinFilter, 9728);
             EXPECT_FALSE(P.GenerateMipmaps);
         }},
        {"negative filter takes the default",
         [](GLTFBuilder& B) { B.Doc["samplers"][0] = {{"minFilter", -4}, {"wrapT", 33648}}; }, "",
         [&](const GLBImporter& I) {
             // The unusable minFilter of -4 turns into the default 9987, which also switches
             // mipmaps on. magFilter and wrapS are absent and take their defaults, while the given
             // wrapT is kept. Wrap modes are stricter: a negative one is an error in a later row.
             const auto& P = I.GetPendingTextureUploads().at(0);
             EXPECT_EQ(P.MinFilter, 9987);
             EXPECT_EQ(P.MagFilter, 9729);
             EXPECT_EQ(P.WrapS, 10497);
             EXPECT_EQ(P.WrapT, 33648);
             EXPECT_TRUE(P.GenerateMipmaps);
         }},
        {"uri image unused by any material loads",
         [](GLTFBuilder& B) {
             // Adds image 1 and texture 1 beside the embedded ones. Images are resolved only
             // through a material's slot, so this URI is never looked at; the same URI on image 0,
             // which is in use, makes the load fail.
             B.Doc["images"].push_back({{"uri", "CesiumLogoFlat.png"}});
             B.Doc["textures"].push_back({{"source", 1}});
         },
         ""},
        {"wrap 10496", [](GLTFBuilder& B) { B.Doc["samplers"][0]["wrapS"] = 10496; }, Base + "Unsupported texture wrap mode"},
        {"negative wrap", [](GLTFBuilder& B) { B.Doc["samplers"][0]["wrapT"] = -1; }, Base + "Unsupported texture wrap mode"},
        {"filter outside the table", [](GLTFBuilder& B) { B.Doc["samplers"][0]["minFilter"] = 9730; },
         Base + "Unsupported texture filter mode"},
        {"sampler out of range", [](GLTFBuilder& B) { B.Doc["textures"][0]["sampler"] = 3; },
         Base + "Texture sampler index out of range"},
        {"texture index out of range",
         [](GLTFBuilder& B) { B.Doc["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["index"] = 5; },
         Base + "Texture index out of range"},
        {"no textures array", [](GLTFBuilder& B) { B.Doc.erase("textures"); }, Base + "Texture index out of range"},
        {"texture without source", [](GLTFBuilder& B) { B.Doc["textures"][0].erase("source"); },
         Base + "Texture has no image source"},
        {"no images array", [](GLTFBuilder& B) { B.Doc.erase("images"); }, Base + "Missing images"},
        {"image index out of range", [](GLTFBuilder& B) { B.Doc["textures"][0]["source"] = 4; },
         Base + "Image index out of range"},
        {"uri image used", [](GLTFBuilder& B) { B.Doc["images"][0] = {{"uri", "CesiumLogoFlat.png"}}; },
         Base + "External image URIs are not supported in GLB-only mode"},
        {"data uri image used", [](GLTFBuilder& B) { B.Doc["images"][0] = {{"uri", "data:image/png;base64,AAAA"}}; },
         Base + "External image URIs are not supported in GLB-only mode"},
        {"image with neither", [](GLTFBuilder& B) { B.Doc["images"][0] = json::object(); },
         Base + "Image has no bufferView/uri"},
        {"image view out of range", [](GLTFBuilder& B) { B.Doc["images"][0]["bufferView"] = 40; },
         Base + "Image bufferView out of range"},
        {"normal image beyond the chunk",
         [](GLTFBuilder& B) {
             // Replaces the whole material, so the normal slot is the only one that touches the
             // image and its name must appear in the error.
             B.Doc["materials"][0] = {{"normalTexture", {{"index", 0}}}};
             // The view's number is read from the image, so only the image's bytes are affected
             // and the geometry stays valid. 1 << 20 is 1048576 bytes, far more than this small
             // model's chunk holds.
             B.Doc["bufferViews"][B.Doc["images"][0]["bufferView"].get<int>()]["byteLength"] = 1 << 20;
         },
         "Failed loading normal texture: Image bytes exceed BIN chunk"},
        {"occlusion image at a negative offset",
         [](GLTFBuilder& B) {
             B.Doc["materials"][0] = {{"occlusionTexture", {{"index", 0}}}};
             // A negative offset must be caught as out of range. Converted to an unsigned type
             // without a check, -8 would become a huge offset.
             B.Doc["bufferViews"][B.Doc["images"][0]["bufferView"].get<int>()]["byteOffset"] = -8;
         },
         "Failed loading occlusion texture: Image bytes exceed BIN chunk"},
        {"emissive image that is no image",
         [](GLTFBuilder& B) {
             B.Doc["materials"][0] = {{"emissiveTexture", {{"index", 0}}}};
             // Offset 0 stays inside the chunk but points at the geometry, which was added before
             // the image. The range check passes, so it is the decoder that has to refuse these
             // bytes.
             B.Doc["bufferViews"][B.Doc["images"][0]["bufferView"].get<int>()]["byteOffset"] = 0;
         },
         "Failed loading emissive texture: "},
        {"metallic-roughness image of length 0",
         [](GLTFBuilder& B) {
             B.Doc["materials"][0] = {{"pbrMetallicRoughness", {{"metallicRoughnessTexture", {{"index", 0}}}}}};
             // An empty range lies within the chunk, so this passes the bounds check and needs a
             // refusal of its own.
             B.Doc["bufferViews"][B.Doc["images"][0]["bufferView"].get<int>()]["byteLength"] = 0;
         },
         "Failed loading metallic-roughness texture: invalid image bytes"},
        {"image too large",
         [](GLTFBuilder& B) {
             // 70000 x 1 pixels take only 280000 bytes as RGBA, so it is the length of one side
             // that makes the image too large, not the memory it needs.
             const std::string Wide = tarvik_test::SolidPNG(70000, 1, 1, 2, 3);
             B.Doc["images"][0]["bufferView"] = B.AddView(Wide.data(), Wide.size());
         },
         Base + "image too large"},
        {"string metallic factor", [](GLTFBuilder& B) { B.Doc["materials"][0]["pbrMetallicRoughness"]["metallicFactor"] = "1"; },
         "Wrong JSON type for materials[0].pbrMetallicRoughness.metallicFactor"},
        {"string texture index",
         [](GLTFBuilder& B) { B.Doc["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["index"] = "0"; },
         Base + "Wrong JSON type for materials[0].pbrMetallicRoughness.baseColorTexture.index"},
        {"numeric alpha mode", [](GLTFBuilder& B) { B.Doc["materials"][0]["alphaMode"] = 2; },
         "Wrong JSON type for materials[0].alphaMode"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Built anew for each row, so an edit cannot leak into the next one.
        GLTFBuilder B = TexturedQuad(BaseColor());
        C.Edit(B);
        Loaded M;
        const bool bLoaded = M.Load(B.Build());
        if (C.Error.empty()) {
            // Ends the whole test, not just this row, because Check would read primitives that do
            // not exist after a failed load.
            ASSERT_TRUE(bLoaded) << M.Importer.GetLastError();
            if (C.Check)
                C.Check(M.Importer);
            continue;
        }
        EXPECT_FALSE(bLoaded);
        EXPECT_FALSE(M.Importer.IsLoaded());
        // The decoder's own text follows a prefix that ends in ": ".
        if (C.Error.back() == ' ')
            EXPECT_EQ(M.Importer.GetLastError().rfind(C.Error, 0), 0u) << M.Importer.GetLastError();
        else
            EXPECT_EQ(M.Importer.GetLastError(), C.Error);
        // Error is not empty on this path, so size() - 1 cannot wrap around. The message must be
        // at least as long as the expected text.
        EXPECT_GT(M.Importer.GetLastError().size(), C.Error.size() - 1);
    }
}

// An embedded image decodes as any raster format the image library reads from memory, told
// by its bytes whatever its mimeType says, and the texture holds its pixels. SVG in any
// disguise is refused before the library sees it (its SVG loader leaks, and rasterises what
// a few bytes claim); bytes the library does not know fail with its own reason.
TEST(glb_material, EmbeddedImageFormats)
{
    const std::string Jpeg = tarvik_test::ReadFile(std::string(tarvik_test::SourcePath("tests/gfx/data")) + "/tiny.jpg");
    // Without this, an unreadable sample would reach the importer as an image of length 0 and fail
    // for a reason that has nothing to do with JPEG.
    ASSERT_FALSE(Jpeg.empty());
    // 2 x 2 red, lossless.
    const std::string Webp("RIFF\x1c\0\0\0WEBPVP8L\x0f\0\0\0\x2f\x01\x40\0\0\x07\x10\xfd\x8f\xfe\x07\x22\xa2\xff\x01\0",
                           36);
    // A text header followed by raw RGB bytes. The loop drops every fourth byte, which loses
    // nothing because each alpha in kChecker is 255, so decoding 12 bytes of RGB must give back
    // the 16 bytes of kChecker.
    std::string Pnm = "P6\n2 2\n255\n";
    for (std::size_t At = 0; At < kChecker.size(); At += 4)
        Pnm += {char(kChecker[At]), char(kChecker[At + 1]), char(kChecker[At + 2])};
    // A complete picture with a size, so the refusal is due to the format and not to a defect in
    // the file.
    const std::string Svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2\" height=\"2\">"
                            "<rect width=\"2\" height=\"2\" fill=\"#ff0000\"/></svg>";
    const std::string SvgRefused = "Failed loading base-color texture: SVG images are decoded only from .svg and .svgz files";
    const std::vector<std::uint8_t> Red(16, 0);
    struct Case
    {
        const char* Name;
        std::string Bytes;
        std::string MimeType;
        std::string Error;                 // empty: decodes
        std::vector<std::uint8_t> Pixels;  // what the texture holds; empty: the image decoded alone
    };
    // JPEG is lossy, so its row lists no pixels and is compared with a direct decode; the other
    // rows that load state exact bytes. The mimeType is wrong on purpose in some rows, to show
    // that it has no influence. The GIF with a wrong signature replaces just the first six bytes
    // and keeps the rest intact, so recognising the format is what has to fail.
    const Case Cases[] = {
        {"PNG", tarvik_test::EncodePNG(2, 2, kChecker), "image/png", "", kChecker},
        {"JPEG", Jpeg, "image/jpeg", "", {}},
        {"WebP", Webp, "image/webp", "", {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}},
        {"BMP", tarvik_test::EncodeBMP(2, 2, kChecker), "image/bmp", "", kChecker},
        {"GIF", tarvik_test::EncodeGIF(2, 2, kChecker), "image/gif", "", kChecker},
        {"BMP claiming to be PNG", tarvik_test::EncodeBMP(2, 2, kChecker), "image/png", "", kChecker},
        {"PNM", Pnm, "image/x-portable-pixmap", "", kChecker},
        {"SVG", Svg, "image/svg+xml", SvgRefused, {}},
        {"SVG claiming to be PNG", Svg, "image/png", SvgRefused, {}},
        {"SVG without a size", "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>", "image/png", SvgRefused, {}},
        {"SVG after an XML declaration", "<?xml version=\"1.0\"?>\n" + Svg, "image/png", SvgRefused, {}},
        {"SVG after white space and a byte order mark", "\xEF\xBB\xBF \n\t" + Svg, "image/png", SvgRefused, {}},
        {"SVGZ", tarvik_test::Gzip(Svg), "image/svg+xml", SvgRefused, {}},
        {"KTX2", std::string("\xabKTX 20\xbb\r\n\x1a\n", 12) + std::string(68, '\0'), "image/ktx2",
         "Failed loading base-color texture: ", {}},
        {"BMP cut short", tarvik_test::EncodeBMP(2, 2, kChecker).substr(0, 30), "image/bmp",
         "Failed loading base-color texture: ", {}},
        {"GIF with a wrong signature", "GIF00a" + tarvik_test::EncodeGIF(2, 2, kChecker).substr(6), "image/gif",
         "Failed loading base-color texture: ", {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        GLTFBuilder B = TexturedQuad(BaseColor());
        // Points image 0 at the new bytes. The PNG from TexturedQuad stays in the chunk, but
        // nothing refers to it any more.
        B.Doc["images"][0]["bufferView"] = B.AddView(C.Bytes.data(), C.Bytes.size());
        B.Doc["images"][0]["mimeType"] = C.MimeType;
        Loaded M;
        const bool bLoaded = M.Load(B.Build());
        if (!C.Error.empty()) {
            EXPECT_FALSE(bLoaded);
            // The library's own text follows a prefix that ends in ": ".
            if (C.Error.back() == ' ') {
                // The message must be longer than the prefix, which shows that a reason was
                // appended.
                EXPECT_GT(M.Importer.GetLastError().size(), C.Error.size());
            }
            // rfind with position 0 looks only at the start of the string, so this is a
            // starts-with test. It serves both kinds of Error, the full SVG text and the bare
            // prefix.
            EXPECT_EQ(M.Importer.GetLastError().rfind(C.Error, 0), 0u) << M.Importer.GetLastError();
            continue;
        }
        ASSERT_TRUE(bLoaded) << M.Importer.GetLastError();
        ASSERT_EQ(M.Importer.GetPendingTextureUploads().size(), 1u);
        const GLBImporter::PendingTextureUpload& Upload = M.Importer.GetPendingTextureUploads()[0];
        EXPECT_GT(Upload.Width, 0);
        // The cast comes first, so the product is computed in size_t and not in int. Pixels are
        // tightly packed RGBA: 2 x 2 x 4 = 16 bytes.
        EXPECT_EQ(Upload.Pixels.size(), static_cast<std::size_t>(Upload.Width) * Upload.Height * 4);
        if (!C.Pixels.empty()) {
            EXPECT_EQ(Upload.Width, 2);
            EXPECT_EQ(Upload.Height, 2);
            EXPECT_EQ(Upload.Pixels, C.Pixels);
        } else {
            std::vector<std::uint8_t> Alone;
            int Width = 0, Height = 0;
            // Decodes the same bytes without a GLB around them. Equal pixels show that the
            // importer neither flips nor converts what the decoder returns.
            ASSERT_TRUE(LoadImageRGBAFromMemory(C.Bytes.data(), C.Bytes.size(), Alone, Width, Height));
            EXPECT_EQ(Upload.Width, Width);
            EXPECT_EQ(Upload.Pixels, Alone);
        }
    }
}

// A texture is decoded once per colour space: base colour and emissive share one sRGB
// upload; base colour and occlusion need an sRGB and a linear one.
TEST(glb_material, PendingUploadsPerColourSpace)
{
    Loaded Shared;
    json Material = BaseColor();
    Material["emissiveTexture"] = {{"index", 0}};
    ASSERT_TRUE(Shared.Load(TexturedQuad(Material).Build())) << Shared.Importer.GetLastError();
    const auto& One = Shared.Importer.GetPendingTextureUploads();
    ASSERT_EQ(One.size(), 1u);
    EXPECT_TRUE(One[0].SRGB);
    EXPECT_EQ(One[0].TextureIndex, 0);
    EXPECT_EQ(One[0].Width, 2);
    EXPECT_EQ(One[0].Height, 2);
    EXPECT_EQ(One[0].Pixels, kChecker);
    EXPECT_EQ(Shared.Material().BaseColorTextureSource, 0);
    EXPECT_EQ(Shared.Material().EmissiveTextureSource, 0);
    // For a GL name 0 means none yet, whereas the Source value of 0 just above is a real texture
    // index. The two fields must not be tested for emptiness in the same way.
    EXPECT_EQ(Shared.Material().BaseColorTextureID, 0u);

    Loaded Split;
    // Assigns a whole new object, so the emissive slot from the first half is gone and occlusion
    // is the only other slot.
    Material = BaseColor();
    Material["occlusionTexture"] = {{"index", 0}};
    ASSERT_TRUE(Split.Load(TexturedQuad(Material).Build())) << Split.Importer.GetLastError();
    const auto& Two = Split.Importer.GetPendingTextureUploads();
    ASSERT_EQ(Two.size(), 2u);
    // Base colour is queued before occlusion, so the sRGB upload comes first.
    EXPECT_TRUE(Two[0].SRGB);
    EXPECT_FALSE(Two[1].SRGB);
    // The linear upload holds the same bytes as the source image: the colour space is only a flag
    // on the upload, and no pixel is converted on the CPU.
    EXPECT_EQ(Two[1].Pixels, kChecker);

    // Two materials naming the same texture still decode it once.
    GLTFBuilder B = TexturedQuad(BaseColor());
    B.Doc["materials"].push_back(BaseColor());
    // The copied primitive shares the first one's accessors and differs only in its material, set
    // on the next line. The result is two primitives that reach texture 0 through two separate
    // materials.
    B.Doc["meshes"][0]["primitives"].push_back(B.Doc["meshes"][0]["primitives"][0]);
    B.Doc["meshes"][0]["primitives"][1]["material"] = 1;
    Loaded Twice;
    ASSERT_TRUE(Twice.Load(B.Build())) << Twice.Importer.GetLastError();
    EXPECT_EQ(Twice.Importer.GetPendingTextureUploads().size(), 1u);
    EXPECT_EQ(Twice.Importer.GetPrimitives().size(), 2u);
}

// Every wrongTypes file, its external PNG embedded into the BIN chunk, loads or fails with a
// message; none throws. A missing sample is a failure.
TEST(glb_material, PackedWrongTypes)
{
    const struct
    {
        const char* File;
        const char* Error; // empty: loads
        // Counted for failed loads too. Materials are read before geometry, so a texture that was
        // already decoded stays in the pending list even when the load then fails, as with
        // badArray and badNumber.
        std::size_t Uploads;
    } Cases[] = {
        {"badArray.gltf", "No renderable primitives were extracted from GLB", 1}, // materials come first
        {"badExtension.gltf", "", 1},
        {"badNumber.gltf", "Wrong JSON type for materials[0].normalTexture.scale", 1},
        {"badObject.gltf", "", 0}, // pbrMetallicRoughness is an array: no base colour slot
        {"badString.gltf", "", 1},
        {"badUint.gltf", "", 0}, // index -1
    };
    tarvik_test::TempDir Dir;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.File);
        const std::string Path = kAssimpModels + "glTF2/wrongTypes/" + Case.File;
        ASSERT_TRUE(std::filesystem::is_regular_file(Path)) << "missing sample (assimp-testmodels): " << Path;
        std::string Bytes, Err;
        // PackGLTF reports its own failures through Err, so a sample that could not be packed is
        // not mistaken for a file the importer rejected.
        ASSERT_TRUE(tarvik_test::PackGLTF(Path, Bytes, Err)) << Err;
        const std::string Out = Dir / (std::string(Case.File) + ".glb");
        tarvik_test::WriteFile(Out, Bytes);
        GLBImporter Importer;
        // Set beforehand because EXPECT_NO_THROW reports an exception and carries on, and the
        // checks after it still read this value.
        bool bLoaded = false;
        EXPECT_NO_THROW(bLoaded = Importer.LoadFileCpu(Out));
        EXPECT_EQ(Importer.GetLastError(), Case.Error);
        // Compares the first character with the terminator, so an empty Error means the load must
        // succeed.
        EXPECT_EQ(bLoaded, *Case.Error == '\0');
        // Must stop the test on a mismatch, since the block below reads element 0.
        ASSERT_EQ(Importer.GetPendingTextureUploads().size(), Case.Uploads);
        if (Case.Uploads == 1) {
            // The Cesium logo, decoded as the base colour (sRGB) with the file's sampler.
            const auto& Logo = Importer.GetPendingTextureUploads()[0];
            EXPECT_TRUE(Logo.SRGB);
            EXPECT_GT(Logo.Width, 1);
            EXPECT_EQ(Logo.Pixels.size(), std::size_t(Logo.Width) * Logo.Height * 4);
            // These three values differ from the defaults 9987 and 10497, so they prove that the
            // file's sampler was read and not replaced by the fallback.
            EXPECT_EQ(Logo.MinFilter, 9986);
            EXPECT_EQ(Logo.WrapS, 33648);
            EXPECT_EQ(Logo.WrapT, 33071);
        }
    }
}
