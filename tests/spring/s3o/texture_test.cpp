// The texture search and the team-colour bake, without OpenGL: the candidate order on a
// temporary tree, names the model file must not steer outside it, entries that are not
// regular files, the bake table and the warning line.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "dds_writer.h"
#include "log_watch.h"
#include "services/app_paths.h"
#include "spring/s3oviewerwindow.h"
#include "spring/s3oviewerwindow_texture.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A temporary tree with the runtime directory at <tmp>/rt.
class texture : public testing::Test
{
protected:
    void SetUp() override
    {
        Root = fs::canonical(Dir.Path()).string();
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Root, "", Root + "/rt");
        AppPaths::ConfigureFromCLI(0, nullptr);
    }
    void TearDown() override { AppPaths::SetDefaultRoots("", "", ""); }

    // A 4 x 4 DXT5 texture of one colour (565) at Path, folders made. Its alpha is 0, so the
    // team colour leaves the colour as it is.
    static void PutTexture(const std::string& Path, std::uint16_t Colour = 0xF800)
    {
        fs::create_directories(fs::path(Path).parent_path());
        tarvik_test::DDSWriterHeader Header;
        Header.FourCC = "DXT5";
        tarvik_test::WriteFile(Path, tarvik_test::WriteDDSBytes(Header, tarvik_test::DXT5Block(0, 0, 0, Colour, 0, 0)));
    }

    tarvik_test::ScopedEnv NoRuntimeEnv{"TARVIK_RUNTIME_DIR", std::nullopt};
    tarvik_test::TempDir Dir;
    std::string Root;
};

} // namespace

TEST_F(texture, CandidatesComeInTheirOrder)
{
    const std::string Model = Root + "/game/objects3d/unit.s3o";
    const std::string Runtime = AppPaths::RuntimeDir();
    ASSERT_EQ(Runtime, Root + "/rt");
    std::vector<std::string> Expected;
    auto Four = [&](const std::string& Base) {
        for (const char* Middle : {"/", "/unittextures/", "/unittextures/tatex/", "/textures/"})
            Expected.push_back(Base + Middle + "arm.dds");
    };
    Four(Root + "/game/objects3d");
    // The walk up from the model's folder to the root of the file system.
    for (fs::path Folder = Root + "/game/objects3d";; Folder = Folder.parent_path()) {
        const std::string Base = Folder == "/" ? "" : Folder.string();
        Expected.push_back(Base + "/unittextures/arm.dds");
        Expected.push_back(Base + "/unittextures/tatex/arm.dds");
        if (Folder == "/")
            break;
    }
    Four(Runtime + "/s3o");
    Four(Runtime);
    Expected.push_back(Root + "/cache/unittextures/arm.dds");
    Expected.push_back(Root + "/cache/unittextures/tatex/arm.dds");
    Expected.push_back(Root + "/cache/textures/arm.dds");
    EXPECT_EQ(tarvik_spring::TextureCandidates("arm.dds", Model, Root + "/cache"), Expected);

    // Without a cache path its three are left out; a relative model path walks up to its
    // first component only.
    const std::vector<std::string> Relative = tarvik_spring::TextureCandidates("arm.dds", "models/unit.s3o", "");
    ASSERT_GE(Relative.size(), 6u);
    EXPECT_EQ(Relative[0], "models/arm.dds");
    EXPECT_EQ(Relative[4], "models/unittextures/arm.dds");
    EXPECT_EQ(Relative[5], "models/unittextures/tatex/arm.dds");
    EXPECT_EQ(Relative[6], Runtime + "/s3o/arm.dds");
    EXPECT_EQ(Relative.size(), 6u + 8u);
}

TEST_F(texture, NamesThatLeaveTheirFoldersAreNotFollowed)
{
    // The model file names its texture; it must not reach any file it likes.
    PutTexture(Root + "/secret.dds");
    PutTexture(Root + "/game/objects3d/fine.dds");
    for (const std::string Name : {Root + "/secret.dds", std::string("../secret.dds"), std::string("tex/../../secret.dds"),
                                   std::string("..")}) {
        SCOPED_TRACE(Name);
        EXPECT_TRUE(tarvik_spring::TextureCandidates(Name, Root + "/game/objects3d/unit.s3o", Root).empty());
        TechAUnitBrowserWindow Window(0);
        Window.LoadedModel.FilePath = Root + "/game/objects3d/unit.s3o";
        Window.LoadedModel.Texture1 = Name;
        EXPECT_FALSE(Window.LoadDiffuseTexture());
        EXPECT_TRUE(Window.DiffuseTexturePixels.empty());
    }
    // A name with a folder of its own inside the base is fine.
    PutTexture(Root + "/game/objects3d/tex/sub.dds");
    TechAUnitBrowserWindow Window(0);
    Window.LoadedModel.FilePath = Root + "/game/objects3d/unit.s3o";
    Window.LoadedModel.Texture1 = "tex/sub.dds";
    EXPECT_TRUE(Window.LoadDiffuseTexture());
}

TEST_F(texture, OnlyRegularFilesCountAndTheFirstThatDecodesWins)
{
    const std::string Model = Root + "/game/objects3d/unit.s3o";
    // In the model's folder a FIFO, in its unittextures a folder, in tatex a broken file, and
    // the real texture only at the cache's unittextures/tatex.
    fs::create_directories(Root + "/game/objects3d/unittextures/arm.dds");
    ASSERT_EQ(::mkfifo((Root + "/game/objects3d/arm.dds").c_str(), 0600), 0);
    fs::create_directories(Root + "/game/objects3d/unittextures/tatex");
    tarvik_test::WriteFile(Root + "/game/objects3d/unittextures/tatex/arm.dds", "not a texture");
    // A candidate below a regular file cannot be looked up; it counts as missing.
    tarvik_test::WriteFile(Root + "/game/unittextures", "a file where a folder would be");
    PutTexture(Root + "/cache/unittextures/tatex/arm.dds", 0x07E0);

    TechAUnitBrowserWindow Window(0);
    Window.TechACachePath = Root + "/cache";
    Window.LoadedModel.FilePath = Model;
    Window.LoadedModel.Texture1 = "arm.dds";
    ASSERT_TRUE(Window.LoadDiffuseTexture());
    EXPECT_EQ(Window.DiffuseTexturePath, Root + "/cache/unittextures/tatex/arm.dds");
    EXPECT_EQ(Window.DiffuseTextureWidth, 4);
    EXPECT_EQ(Window.DiffuseTextureHeight, 4);
    EXPECT_TRUE(Window.bDiffuseTextureDirty);
    ASSERT_EQ(Window.DiffuseTexturePixels.size(), 64u);
    EXPECT_EQ(Window.DiffuseTexturePixels[0], 0);
    EXPECT_EQ(Window.DiffuseTexturePixels[1], 255);
    EXPECT_EQ(Window.DiffuseTexturePixels[3], 255);

    // Other formats go to the image decoder, whatever the case of the extension.
    ASSERT_EQ(std::system(("convert -size 3x2 xc:'#10203000' '" + Root + "/game/objects3d/png.PNG'").c_str()), 0);
    Window.LoadedModel.Texture1 = "png.PNG";
    ASSERT_TRUE(Window.LoadDiffuseTexture());
    EXPECT_EQ(Window.DiffuseTextureWidth, 3);
    EXPECT_EQ(Window.DiffuseTextureHeight, 2);
    EXPECT_EQ(Window.DiffuseTexturePixels[0], 0x10);
}

TEST_F(texture, TheWarningLineEndsWithTheLastError)
{
    const std::string Model = Root + "/game/objects3d/unit.s3o";
    fs::create_directories(Root + "/game/objects3d");
    tarvik_test::LogWatch Log;
    TechAUnitBrowserWindow Window(0);
    Window.LoadedModel.FilePath = Model;
    Window.LoadedModel.Texture1 = "none.dds";
    EXPECT_FALSE(Window.LoadDiffuseTexture());
    Window.LoadedModel.Texture1 = "flat.dds";
    tarvik_test::DDSWriterHeader Header;
    Header.WidthField = 0;
    tarvik_test::WriteFile(Root + "/game/objects3d/flat.dds", tarvik_test::WriteDDSBytes(Header, std::string(8, '\0')));
    EXPECT_FALSE(Window.LoadDiffuseTexture());
    // No texture name: nothing is tried and nothing logged.
    Window.LoadedModel.Texture1.clear();
    EXPECT_FALSE(Window.LoadDiffuseTexture());
    EXPECT_EQ(Log.Lines(), (std::vector<std::string>{
                               "(WW) S3O diffuse texture 'none.dds' could not be loaded for '" + Model + "'",
                               "(WW) S3O diffuse texture 'flat.dds' could not be loaded for '" + Model +
                                   "': DDS has invalid dimensions",
                           }));
}

TEST_F(texture, TeamColourFollowsAlpha)
{
    struct Case
    {
        const char* Name;
        std::vector<std::uint8_t> Pixel;
        GLColor Team;
        std::vector<std::uint8_t> Expected;
    } Cases[] = {
        {"alpha 255 is the team colour", {10, 20, 30, 255}, GLColor(0.18f, 0.88f, 0.30f, 1.0f), {46, 224, 77, 255}},
        {"alpha 0 keeps the colour", {10, 20, 30, 0}, GLColor(1, 1, 1, 1), {10, 20, 30, 255}},
        {"transparent black becomes opaque black", {0, 0, 0, 0}, GLColor(1, 0, 0, 1), {0, 0, 0, 255}},
        // 128/255 of the way: 100 * 127/255 + 255 * 128/255 = 177.8
        {"alpha 128 almost even", {100, 0, 255, 128}, GLColor(1, 0, 0, 1), {178, 0, 127, 255}},
        // 0.5 * 255 = 127.5 rounds away from zero
        {"halves round away from zero", {0, 0, 0, 255}, GLColor(0.5f, 0.5f, 0.5f, 1), {128, 128, 128, 255}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::vector<std::uint8_t> Pixels = C.Pixel;
        tarvik_spring::BakeTeamColor(Pixels, C.Team);
        EXPECT_EQ(Pixels, C.Expected);
    }
}
