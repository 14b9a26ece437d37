// The TechA asset lookups of the ground set-up on headless GL, run by LoadSpringMap: where
// each of the five unit models is searched and what passes to the next candidate, the
// animations bound to the Krog and Corak models, a cache without mirrored sources, the seven
// effect textures (bitmaps made with ImageMagick) with their filter and wrap settings read
// back, made once per viewport, and a bitmap too large to decode left for the next set-up.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gfx/image_decode.h"
#include "image_bytes.h"
#include "mapscene_env.h"

namespace fs = std::filesystem;

namespace {

using mapscene_test::ModelBytes;

struct LkTexture
{
    GLuint GLViewport::*Field;
    const char* File; // below the sources' bitmaps folder
    bool bWrap;       // GL_REPEAT / GL_CLAMP_TO_EDGE, else the GL defaults
};

// The table of effect textures, in loading order.
const LkTexture kLkTextures[] = {
    {&GLViewport::PlasmaSpriteTexture, "plasmaball/plasmaball01.tga", false},
    {&GLViewport::KrogBeamTexture, "Type4Beam.tga", true},
    {&GLViewport::AbsolutorBeamTexture, "beamrifle.tga", true},
    {&GLViewport::FlameSpriteTexture, "flame1.tga", true},
    {&GLViewport::LaserFlareTexture, "flare.tga", true},
    {&GLViewport::KrogPlasmaImpactTexture, "gpl/groundflash.tga", true},
    {&GLViewport::KrogPlasmaImpactRingTexture, "gpl/lups/groundring.png", true},
};

class lookup : public mapscene_test::SceneTest
{
protected:
    // A Width x Height bitmap of one colour ("#rrggbb") made by ImageMagick, the format from
    // the name's extension.
    static void Bitmap(const std::string& Path, const char* Colour, int Width = 4, int Height = 2)
    {
        fs::create_directories(fs::path(Path).parent_path());
        const std::string Command = "convert -size " + std::to_string(Width) + "x" + std::to_string(Height) +
                                    " 'xc:" + Colour + "' '" + Path + "' 2>&1";
        ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
    }
    std::string BitmapPath(const char* File) const { return Source + "/bitmaps/" + File; }

    // The first texel of a texture, read back.
    static std::vector<std::uint8_t> FirstTexel(GLuint Texture)
    {
        GLint Width = 0, Height = 0;
        glBindTexture(GL_TEXTURE_2D, Texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &Width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &Height);
        std::vector<std::uint8_t> Pixels(std::size_t(std::max(Width, 1)) * std::size_t(std::max(Height, 1)) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, Pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        Pixels.resize(4);
        return Pixels;
    }
};

// corraid: the runtime directory's s3o folder, then the cache, then the sources; it is looked
// up again on every map. An empty file, a file that is no model and a model without vertices
// pass to the next candidate; with none left the flag stays false.
TEST_F(lookup, CorraidSearchOrderAndWhatPassesOn)
{
    const std::string InLocal = AppPaths::RuntimeDir() + "/s3o/corraid.s3o";
    const std::string InCache = Cache + "/objects3d/core/corraid.s3o";
    const std::string InSource = Source + "/objects3d/core/corraid.s3o";
    struct Case
    {
        const char* Name;
        std::optional<std::string> Local, InCacheBytes, InSourceBytes;
        std::optional<std::string> Want; // none: not loaded
    };
    const std::string Good = ModelBytes(40.0f);
    const Case Cases[] = {
        {"local wins over the cache", Good, Good, Good, InLocal},
        {"cache before the sources", std::nullopt, Good, Good, InCache},
        {"sources last", std::nullopt, std::nullopt, Good, InSource},
        {"empty local file", std::string(), Good, std::nullopt, InCache},
        {"local file no model", std::string("not an S3O model"), std::nullopt, Good, InSource},
        {"model without vertices", ModelBytes(40.0f, 0), std::nullopt, Good, InSource},
        {"nothing left after an empty file", std::string(), std::nullopt, std::nullopt, std::nullopt},
        {"nothing left after a model without vertices", std::nullopt, ModelBytes(9.0f, 0), std::nullopt,
         std::nullopt},
    };
    for (const Case& C : Cases) {
        for (const auto& [Path, Bytes] : {std::pair{InLocal, C.Local}, std::pair{InCache, C.InCacheBytes},
                                          std::pair{InSource, C.InSourceBytes}}) {
            fs::remove(Path);
            if (Bytes)
                Put(Path, *Bytes);
        }
        LoadMap(64, 64);
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(View.bVehicleModelLoaded, C.Want.has_value());
        if (C.Want) {
            EXPECT_EQ(View.VehicleAssetLoader.Model().FilePath, *C.Want);
            EXPECT_FALSE(View.VehicleAssetLoader.RenderVertices().empty());
        }
    }
}

// The other four come from the cache, then the sources (never the local folder), load once
// per viewport, and bind their animations when loaded.
TEST_F(lookup, OtherModelsLoadOnceAndBindTheirAnimations)
{
    tarvik_test::TechACacheBuilder CacheTree(Cache), SourceTree(Source);
    const std::string Krog = CacheTree.AddCubeModel("core/corkrog.s3o", "cube.dds", {"base", "torso", "eyeflare"});
    SourceTree.AddCubeModel("core/corkrog.s3o");
    const std::string Pyro = SourceTree.AddCubeModel("core/corpyro.s3o");
    Put(AppPaths::RuntimeDir() + "/s3o/corpyro.s3o", ModelBytes(5.0f));
    CacheTree.AddModel("core/corak.s3o", "garbage");
    const std::string Corak = SourceTree.AddCubeModel("core/corak.s3o", "cube.dds", {"base", "lleg", "rleg"});

    tarvik_test::LogWatch Log;
    LoadMap(64, 64);
    EXPECT_TRUE(View.bKrogModelLoaded);
    EXPECT_TRUE(View.bPyroModelLoaded);
    EXPECT_TRUE(View.bCorakModelLoaded);
    EXPECT_FALSE(View.bAbsolutorModelLoaded);
    EXPECT_EQ(View.KrogAssetLoader.Model().FilePath, Krog);
    EXPECT_EQ(View.PyroAssetLoader.Model().FilePath, Pyro);
    EXPECT_EQ(View.CorakAssetLoader.Model().FilePath, Corak);
    // The Krog's pieces, "eyeflare" among them, have animation states.
    const S3OPiece& KrogRoot = View.KrogAssetLoader.Model().RootPiece;
    ASSERT_EQ(KrogRoot.Children.size(), 2u);
    ASSERT_NE(View.KrogAnimation.StateForPiece(&KrogRoot.Children[1]), nullptr);
    EXPECT_EQ(View.KrogAnimation.StateForPiece(&KrogRoot.Children[1])->Name, "eyeflare");
    ASSERT_NE(View.CorakAnimation.StateForPiece(&View.CorakAssetLoader.Model().RootPiece.Children[0]), nullptr);
    const std::vector<std::string> FirstReads = LoadedModelPaths(Log);
    EXPECT_EQ(FirstReads, (std::vector<std::string>{Krog, Pyro, Cache + "/objects3d/core/corak.s3o", Corak}));

    // A second map reads only what is still missing: the Absolutor, now there.
    const std::string Absolutor = CacheTree.AddCubeModel("core/corabsolutor.s3o");
    Log.Reset();
    LoadMap(64, 64);
    EXPECT_EQ(LoadedModelPaths(Log), std::vector<std::string>{Absolutor});
    EXPECT_TRUE(View.bAbsolutorModelLoaded);
    EXPECT_EQ(View.KrogAssetLoader.Model().FilePath, Krog);
}

// Without ".source" the local folder and the cache's own objects3d supply the models, and no
// effect texture loads.
TEST_F(lookup, CacheWithoutSourcesGivesModelsAndNoTextures)
{
    tarvik_test::TechACacheBuilder CacheTree(Cache);
    for (const char* Name : {"corraid", "corkrog", "corpyro", "corak", "corabsolutor"})
        CacheTree.AddCubeModel(std::string("core/") + Name + ".s3o");
    ASSERT_FALSE(fs::exists(Source));
    LoadMap(64, 64);
    EXPECT_TRUE(View.bVehicleModelLoaded && View.bKrogModelLoaded && View.bPyroModelLoaded &&
                View.bCorakModelLoaded && View.bAbsolutorModelLoaded);
    for (const LkTexture& T : kLkTextures)
        EXPECT_EQ(View.*T.Field, 0u) << T.File;
}

TEST_F(lookup, EffectTexturesWithTheirFilterAndWrap)
{
    for (const LkTexture& T : kLkTextures)
        Bitmap(BitmapPath(T.File), "#ff8000");
    LoadMap(64, 64);
    for (const LkTexture& T : kLkTextures) {
        const GLuint Texture = View.*T.Field;
        SCOPED_TRACE(T.File);
        ASSERT_NE(Texture, 0u);
        ASSERT_TRUE(glIsTexture(Texture));
        GLint Min = 0, Mag = 0, WrapS = 0, WrapT = 0, Width = 0, Height = 0;
        glBindTexture(GL_TEXTURE_2D, Texture);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &Min);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &Mag);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &WrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &WrapT);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &Width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &Height);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(Min, GL_LINEAR);
        EXPECT_EQ(Mag, GL_LINEAR);
        EXPECT_EQ(WrapS, GL_REPEAT); // also the GL default
        EXPECT_EQ(WrapT, T.bWrap ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        EXPECT_EQ(Width, 4);
        EXPECT_EQ(Height, 2);
        EXPECT_EQ(FirstTexel(Texture), (std::vector<std::uint8_t>{0xff, 0x80, 0x00, 0xff}));
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A texture made once stays, even when its file changes; a missing one is tried again at the
// next set-up, without a message.
TEST_F(lookup, TexturesAreMadeOnceAndMissingOnesRetried)
{
    for (const LkTexture& T : kLkTextures)
        if (T.Field != &GLViewport::FlameSpriteTexture)
            Bitmap(BitmapPath(T.File), "#00ff00");
    tarvik_test::LogWatch Log;
    LoadMap(64, 64);
    EXPECT_EQ(View.FlameSpriteTexture, 0u);
    for (const std::string& Line : Log.Lines())
        EXPECT_EQ(Line.find("flame1"), std::string::npos) << Line;
    std::vector<GLuint> First;
    for (const LkTexture& T : kLkTextures)
        First.push_back(View.*T.Field);

    for (const LkTexture& T : kLkTextures)
        Bitmap(BitmapPath(T.File), "#0000ff");
    LoadMap(64, 64);
    for (std::size_t I = 0; I < std::size(kLkTextures); ++I) {
        const LkTexture& T = kLkTextures[I];
        SCOPED_TRACE(T.File);
        if (T.Field == &GLViewport::FlameSpriteTexture) {
            ASSERT_NE(View.*T.Field, 0u);
            EXPECT_EQ(FirstTexel(View.*T.Field), (std::vector<std::uint8_t>{0x00, 0x00, 0xff, 0xff}));
        } else {
            EXPECT_EQ(View.*T.Field, First[I]);
            EXPECT_EQ(FirstTexel(View.*T.Field), (std::vector<std::uint8_t>{0x00, 0xff, 0x00, 0xff}));
        }
    }
}

// A bitmap whose header claims more than the decoder's cap is refused before anything large
// is allocated, and an upload the GL refuses is undone: the texture stays 0, the others load,
// and a good file later loads.
TEST_F(lookup, OversizedBitmapIsRefusedAndTriedAgain)
{
    for (const LkTexture& T : kLkTextures)
        Bitmap(BitmapPath(T.File), "#ffffff");
    std::string Huge = tarvik_test::PngHeader(kMaxImageSide + 1, 1);
    tarvik_test::PutPngChunk(Huge, "IEND", "");
    Put(BitmapPath("gpl/lups/groundring.png"), Huge);
    Put(BitmapPath("flare.tga"), tarvik_test::PngHeader(20000, 20000)); // a PNG under another name
    LoadMap(64, 64);
    EXPECT_EQ(View.KrogPlasmaImpactRingTexture, 0u);
    EXPECT_EQ(View.LaserFlareTexture, 0u);
    EXPECT_NE(View.KrogPlasmaImpactTexture, 0u);
    EXPECT_NE(View.PlasmaSpriteTexture, 0u);

    Bitmap(BitmapPath("gpl/lups/groundring.png"), "#ffffff");
    LoadMap(64, 64);
    EXPECT_NE(View.KrogPlasmaImpactRingTexture, 0u);
    EXPECT_EQ(View.LaserFlareTexture, 0u);

    // An upload the GL refuses (here: an unpack buffer left bound, so the pixels would be
    // read from it) leaves no texture object behind and the field 0 for the next set-up.
    LoadMap(64, 64);
    ASSERT_EQ(View.LaserFlareTexture, 0u); // still the refused file
    Bitmap(BitmapPath("flare.tga"), "#ffffff");
    const auto LiveTextures = [] {
        int Count = 0;
        for (GLuint Name = 1; Name < 4096; ++Name)
            Count += glIsTexture(Name) ? 1 : 0;
        return Count;
    };
    GLuint Buffer = 0;
    glGenBuffers(1, &Buffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, Buffer);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 16, nullptr, GL_STATIC_DRAW);
    const int Before = LiveTextures();
    View.SetupSpringVehicle();
    EXPECT_EQ(View.LaserFlareTexture, 0u);
    EXPECT_EQ(LiveTextures(), Before);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glDeleteBuffers(1, &Buffer);
    View.SetupSpringVehicle();
    EXPECT_NE(View.LaserFlareTexture, 0u);
}

} // namespace
