// GLB textures on a headless 3.3 context: the immediate load, the CPU load handed over with
// AdoptLoadedData and UploadPendingTextures, Clear deleting what the importer owns, the
// hand-over's refusals, and images of every raster format uploaded as they are.
#include <gtest/gtest.h>

#include <filesystem>

#include "gl_fixture.h"
#include "glb_builder.h"
#include "mesh/glbimporter.h"
#include "mesh/glbrenderer.h"
#include "temp_dir.h"

using nlohmann::json;
using tarvik_test::GLTFBuilder;

namespace {

const std::string kBoxTextured = "/usr/share/assimp/models/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb";

// Holds what GL itself reports about a texture, so the tests compare driver state and not the
// importer's own records.
struct TextureInfo
{
    GLint InternalFormat = 0;
    GLint Width = 0;
    GLint Level1Width = 0; // 0 without mipmaps
    GLint MagFilter = 0;
    GLint MinFilter = 0;
};

// Needs a current context. It leaves texture 0 bound, not whatever was bound before. A query that
// fails writes nothing, so its field stays 0 and the comparison in the test fails.
TextureInfo Inspect(GLuint Name)
{
    TextureInfo Info;
    glBindTexture(GL_TEXTURE_2D, Name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &Info.InternalFormat);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &Info.Width);
    // An image 4 pixels wide with mipmaps gives 2 here. A level that was never specified reports
    // width 0.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &Info.Level1Width);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &Info.MagFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &Info.MinFilter);
    glBindTexture(GL_TEXTURE_2D, 0);
    return Info;
}

// A quad using every texture slot: base colour and emissive from texture 0, the three
// linear slots from texture 1 (same 4 x 4 image, sampler magFilter 9987).
std::string AllSlotsModel()
{
    GLTFBuilder B;
    const json Primitive = {
        {"attributes",
         {{"POSITION", B.AddFloats({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, "VEC3")},
          {"TEXCOORD_0", B.AddFloats({0, 1, 1, 1, 1, 0, 0, 0}, "VEC2")}}},
        {"indices", B.AddIndices({0, 1, 2, 0, 2, 3}, 5123)},
        {"material", 0}};
    B.AddMesh(json::array({Primitive}));
    B.SetScene({B.AddNode({{"mesh", 0}})});
    B.Doc["samplers"] = json::array({{{"magFilter", 9987}}});
    const int Image = B.AddImage(tarvik_test::SolidPNG(4, 4, 200, 100, 50));
    // Texture 0 names no sampler and so takes the defaults, while texture 1 uses sampler 0. Both
    // point to the same image, so any difference between the two GL textures comes from the slot
    // or the sampler, not from the pixels.
    B.AddTexture(Image);
    B.AddTexture(Image, 0);
    B.Doc["materials"] = json::array({{{"pbrMetallicRoughness",
                                        {{"baseColorTexture", {{"index", 0}}},
                                         {"metallicRoughnessTexture", {{"index", 1}}}}},
                                       {"normalTexture", {{"index", 1}}},
                                       {"occlusionTexture", {{"index", 1}}},
                                       {"emissiveTexture", {{"index", 0}}}}});
    return B.Build();
}

// GoogleTest builds a new fixture for each test, so every test starts with its own context and
// directory and no texture carries over from another one.
class glb_material : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test goes on to make GL calls
        // without a context.
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        Path = Dir / "slots.glb";
        tarvik_test::WriteFile(Path, AllSlotsModel());
    }
    // Runs before the members are destroyed, so the context in GL still exists while the
    // renderer's cache is released.
    void TearDown() override { GLBRenderer::ReleaseCurrentContextCache(); }

    tarvik_test::HeadlessGL GL{3, 3, 64, 64};
    tarvik_test::TempDir Dir;
    std::string Path;
};

} // namespace

TEST_F(glb_material, LoadFileUploadsBoxTexturedAsSrgbWithMipmaps)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(kBoxTextured)) << "missing sample (assimp-testmodels): " << kBoxTextured;
    GLBImporter Box;
    ASSERT_TRUE(Box.LoadFile(kBoxTextured)) << Box.GetLastError();
    ASSERT_EQ(Box.GetUploadedTextureIDs().size(), 1u);
    EXPECT_TRUE(Box.GetPendingTextureUploads().empty());
    // Copied out before Clear empties the list, because the name is needed afterwards to ask GL
    // whether the texture is gone.
    const GLuint Name = Box.GetUploadedTextureIDs()[0];
    EXPECT_EQ(Box.GetPrimitives().at(0).Material.BaseColorTextureID, Name);
    const TextureInfo Info = Inspect(Name);
    EXPECT_EQ(Info.InternalFormat, GL_SRGB8_ALPHA8);
    EXPECT_GT(Info.Level1Width, 0) << "mipmaps generated";
    // Starts at -1, which no binding query returns, so a query that writes nothing cannot pass for
    // 0.
    GLint Bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &Bound);
    EXPECT_EQ(Bound, 0);
    Box.Clear();
    EXPECT_FALSE(glIsTexture(Name));
    // GL keeps an error until it is read, so this one check at the end also covers the calls
    // before it, deletions included.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(glb_material, ImmediateAndDeferredGiveTheSameSlots)
{
    GLBImporter Immediate;
    ASSERT_TRUE(Immediate.LoadFile(Path)) << Immediate.GetLastError();
    // One sRGB texture for base colour and emissive, one linear for the other three.
    ASSERT_EQ(Immediate.GetUploadedTextureIDs().size(), 2u);

    // Worker and Main share this one thread. The test checks how the work is split between the two
    // importers, not concurrency.
    GLBImporter Worker;
    ASSERT_TRUE(Worker.LoadFileCpu(Path)) << Worker.GetLastError();
    EXPECT_EQ(Worker.GetPendingTextureUploads().size(), 2u);
    GLBImporter Main;
    // The hand-over moves the data: the checks below find Worker back in its unloaded state, with
    // its path, primitives, uploads and bounds reset, and Main holding them instead. The quad
    // reaches x = 1, so BoundsMax[0] is 1 in Main and 0 in Worker.
    ASSERT_TRUE(Main.AdoptLoadedData(Worker));
    EXPECT_FALSE(Worker.IsLoaded());
    EXPECT_TRUE(Worker.GetPrimitives().empty());
    EXPECT_TRUE(Worker.GetPendingTextureUploads().empty());
    EXPECT_TRUE(Worker.GetUploadedTextureIDs().empty());
    EXPECT_TRUE(Worker.GetSourcePath().empty());
    EXPECT_EQ(Main.GetSourcePath(), Path);
    EXPECT_EQ(Main.BoundsMax[0], 1.0f);
    EXPECT_EQ(Worker.BoundsMax[0], 0.0f);

    ASSERT_TRUE(Main.UploadPendingTextures()) << Main.GetLastError();
    EXPECT_TRUE(Main.GetPendingTextureUploads().empty());
    ASSERT_EQ(Main.GetUploadedTextureIDs().size(), 2u);

    // Both importers must meet the same expectations, which is how the two load paths are shown to
    // agree. Their texture names are not compared with each other, since each importer creates its
    // own.
    for (const GLBImporter* Importer : {&Immediate, &Main}) {
        const GLBMaterial& M = Importer->GetPrimitives().at(0).Material;
        const GLuint Slots[5] = {M.BaseColorTextureID, M.MetallicRoughnessTextureID, M.NormalTextureID,
                                 M.OcclusionTextureID, M.EmissiveTextureID};
        // glIsTexture is false for 0, so a slot left empty fails here as well.
        for (const GLuint Name : Slots)
            EXPECT_TRUE(glIsTexture(Name)) << Name;
        EXPECT_EQ(M.BaseColorTextureID, M.EmissiveTextureID);
        EXPECT_EQ(M.NormalTextureID, M.MetallicRoughnessTextureID);
        EXPECT_EQ(M.OcclusionTextureID, M.MetallicRoughnessTextureID);
        EXPECT_NE(M.BaseColorTextureID, M.NormalTextureID);
        const TextureInfo Srgb = Inspect(M.BaseColorTextureID);
        const TextureInfo Linear = Inspect(M.NormalTextureID);
        EXPECT_EQ(Srgb.InternalFormat, GL_SRGB8_ALPHA8);
        EXPECT_EQ(Linear.InternalFormat, GL_RGBA8);
        EXPECT_EQ(Srgb.Width, 4);
        // Sampler 0's mipmap magnifying filter becomes GL_LINEAR; the default one is kept.
        EXPECT_EQ(Linear.MagFilter, GL_LINEAR);
        EXPECT_EQ(Linear.MinFilter, GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(Srgb.MagFilter, GL_LINEAR);
    }

    // A copy, not a reference, since Clear empties the importer's list and the names are checked
    // after it.
    const std::vector<std::uint32_t> Owned = Main.GetUploadedTextureIDs();
    Main.Clear();
    Immediate.Clear();
    for (const GLuint Name : Owned)
        EXPECT_FALSE(glIsTexture(Name));
    EXPECT_FALSE(Main.IsLoaded());
    EXPECT_TRUE(Main.GetPrimitives().empty());
    EXPECT_TRUE(Main.GetUploadedTextureIDs().empty());
    EXPECT_EQ(Main.BoundsMax[0], 0.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(glb_material, HandOverRefusals)
{
    GLBImporter Loaded;
    ASSERT_TRUE(Loaded.LoadFileCpu(Path));

    // Adopting itself or an unloaded importer changes neither.
    EXPECT_FALSE(Loaded.AdoptLoadedData(Loaded));
    // The self-adoption must be refused before anything is moved, or the importer would empty
    // itself.
    EXPECT_TRUE(Loaded.IsLoaded());
    GLBImporter Empty;
    EXPECT_FALSE(Loaded.AdoptLoadedData(Empty));
    EXPECT_TRUE(Loaded.IsLoaded());
    EXPECT_EQ(Loaded.GetPendingTextureUploads().size(), 2u);

    // Uploading while unloaded creates nothing.
    GLuint Probe = 0;
    // Probe and Next bracket the refused upload. If Probe is 1, Next must be 2; had the upload
    // generated two names in between, Next would be 4.
    glGenTextures(1, &Probe);
    EXPECT_FALSE(Empty.UploadPendingTextures());
    GLuint Next = 0;
    glGenTextures(1, &Next);
    EXPECT_EQ(Next, Probe + 1) << "no texture name was taken in between";
    glDeleteTextures(1, &Probe);
    glDeleteTextures(1, &Next);

    // A CPU load on an importer that owns textures fails and keeps what it had.
    GLBImporter Owner;
    ASSERT_TRUE(Owner.LoadFile(Path));
    const std::vector<std::uint32_t> Owned = Owner.GetUploadedTextureIDs();
    // The refusal clears the loaded state but keeps primitives, texture names and bounds. IsLoaded
    // being false therefore does not mean that the importer owns nothing; Clear is still what
    // deletes its textures.
    EXPECT_FALSE(Owner.LoadFileCpu(Path));
    EXPECT_EQ(Owner.GetLastError(), "CPU GLB load cannot reuse an importer that owns OpenGL textures");
    EXPECT_FALSE(Owner.IsLoaded());
    EXPECT_EQ(Owner.GetPrimitives().size(), 1u);
    EXPECT_EQ(Owner.GetUploadedTextureIDs(), Owned);
    EXPECT_EQ(Owner.BoundsMax[0], 1.0f);
    // Nor does it take borrowed geometry.
    EXPECT_FALSE(Owner.SetBorrowedGeometry(Loaded.GetPrimitives()));

    // Borrowed geometry: names copied as plain numbers; an empty list leaves it unloaded.
    GLBImporter Viewer;
    // Owner is not loaded at this point, yet its primitives still name live textures, so they can
    // be lent out. Viewer lists none of them as uploaded, and that keeps its Clear from deleting
    // them.
    ASSERT_TRUE(Viewer.SetBorrowedGeometry(Owner.GetPrimitives()));
    EXPECT_TRUE(Viewer.IsLoaded());
    EXPECT_TRUE(Viewer.GetUploadedTextureIDs().empty());
    EXPECT_EQ(Viewer.GetPrimitives()[0].Material.BaseColorTextureID,
              Owner.GetPrimitives()[0].Material.BaseColorTextureID);
    // Only the primitives are passed in, so the bounds have to come from them: the quad's lowest y
    // is -1.
    EXPECT_EQ(Viewer.BoundsMin[1], -1.0f);
    // Returns true although the importer ends up unloaded, so a caller must ask IsLoaded to learn
    // whether there is anything to draw.
    ASSERT_TRUE(Viewer.SetBorrowedGeometry({}));
    EXPECT_FALSE(Viewer.IsLoaded());
    EXPECT_EQ(Viewer.BoundsMin[1], 0.0f);
    EXPECT_EQ(Viewer.BoundsMax[1], 0.0f);
    // Has to come before Owner.Clear, otherwise the textures would be gone anyway and the check
    // below could not tell who deleted them.
    Viewer.Clear();
    for (const GLuint Name : Owned)
        EXPECT_TRUE(glIsTexture(Name)) << "a viewer deletes no borrowed texture";

    Owner.Clear();
    for (const GLuint Name : Owned)
        EXPECT_FALSE(glIsTexture(Name));
}

// A base colour image of each raster format the image library reads reaches GL pixel for
// pixel: read back from the uploaded texture.
TEST_F(glb_material, EveryRasterFormatIsUploadedPixelForPixel)
{
    const std::vector<std::uint8_t>& Checker = tarvik_test::kCheckerRGBA;
    for (const auto& [Format, Encoded] : tarvik_test::EncodeEveryWrittenFormat(2, 2, Checker)) {
        SCOPED_TRACE(Format);
        // Format serves as both the trace label and the file name, so each encoding gets its own
        // model file.
        const std::string Model = Dir / (Format + ".glb");
        tarvik_test::WriteFile(Model, tarvik_test::BuildTexturedTriangleGLB(Encoded));

        GLBImporter Importer;
        ASSERT_TRUE(Importer.LoadFile(Model)) << Importer.GetLastError();
        ASSERT_EQ(Importer.GetUploadedTextureIDs().size(), 1u);
        glBindTexture(GL_TEXTURE_2D, Importer.GetPrimitives().at(0).Material.BaseColorTextureID);
        // Prefilled with 7 so that bytes the read-back does not write stand out in the comparison.
        std::vector<std::uint8_t> Read(Checker.size(), 7);
        // A row is 2 x 4 = 8 bytes, which the default alignment of 4 would pack without gaps too.
        // Alignment 1 rules out padding at any width, so the buffer can be compared as a whole.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // The texture is stored as sRGB, and this returns the stored values without converting
        // them to linear, so they can equal the source bytes.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, Read.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(Read, Checker);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        Importer.Clear();
    }
}
