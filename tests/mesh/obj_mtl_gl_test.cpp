// MTL libraries: path helpers, the reader and its name heuristics as tables, and the
// fallback checkerboard texture read back from a headless context.
#include <sstream>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "mesh/objimporter.h"
#include "mesh/objimporter_internal.h"
#include "temp_dir.h"

namespace {

using namespace OBJImporterInternal;
using tarvik_test::HeadlessGL;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

// The base folder "lib" shows up in the expected texture paths, such as "lib/wood.png".
MaterialLibrary Read(const std::string& Text)
{
    std::istringstream In(Text);
    return ParseMTL(In, "lib");
}

// Leaves out the fourth component, the opacity, which ReaderCommands checks by itself.
std::vector<float> Rgb(const OBJMaterial& M)
{
    return {M.Diffuse[0], M.Diffuse[1], M.Diffuse[2]};
}

// The path is cut at its last separator, slash or backslash, whichever comes later: "a/b\\c" gives
// "a/b". Without a separator the result is ".", while a file in the root gives an empty string.
TEST(obj_mtl, ParentDir)
{
    const std::pair<const char*, const char*> Cases[] = {
        {"models/car.obj", "models"}, {"car.obj", "."},  {"", "."},
        {"/car.obj", ""},             {"C:\\m\\car.obj", "C:\\m"}, {"a/b\\c", "a/b"},
    };
    for (const auto& [Path, Expected] : Cases)
        EXPECT_EQ(ParentDir(Path), Expected) << Path;
}

// A name that starts with a slash, a backslash or a drive is absolute and returned unchanged. A
// folder of "." or "" adds nothing, and otherwise one slash goes in between even if the folder
// already ends in one.
TEST(obj_mtl, JoinPath)
{
    struct Case
    {
        const char* Dir;
        const char* Name;
        const char* Expected;
    };
    const Case Cases[] = {
        {"models", "tex/wood.png", "models/tex/wood.png"},
        {".", "a.mtl", "a.mtl"},
        {"", "a.mtl", "a.mtl"},
        {"models", "/abs/a.png", "/abs/a.png"},
        {"models", "\\abs\\a.png", "\\abs\\a.png"},
        {"models", "C:\\t\\a.png", "C:\\t\\a.png"},
        {"models", "", "models"},
        {"models/", "a", "models//a"},
        {"models", ".\\SpiderTex.jpg", "models/.\\SpiderTex.jpg"}, // no separator is converted
    };
    for (const Case& C : Cases)
        EXPECT_EQ(JoinPath(C.Dir, C.Name), C.Expected) << C.Dir << " + " << C.Name;
}

// A colour is guessed from the name only when the material is grey and has no map_Kd. Keywords are
// tried in a fixed order and match inside longer words, so reordering them would change names that
// contain two.
TEST(obj_mtl, NameHeuristicsOnGreyUntexturedMaterials)
{
    struct Case
    {
        const char* Text;
        const char* Name;
        std::vector<float> Expected;
    };
    // The second row differs from the first only by its map_Kd and keeps its grey. Skyblue has no
    // Kd line, so the default grey is enough for the guess to apply, while the last row already
    // has a colour and keeps it.
    const Case Cases[] = {
        {"newmtl Red_Paint\nKd 0.8 0.8 0.8\n", "Red_Paint", {0.86f, 0.22f, 0.22f}},
        {"newmtl Red_Paint\nKd 0.8 0.8 0.8\nmap_Kd paint.png\n", "Red_Paint", {0.8f, 0.8f, 0.8f}},
        {"newmtl Skyblue\n", "Skyblue", {0.22f, 0.45f, 0.88f}},   // "blue" comes before "sky"
        {"newmtl DarkerRed\n", "DarkerRed", {0.86f, 0.22f, 0.22f}}, // "red" before "darker"
        {"newmtl StreetLight\n", "StreetLight", {0.92f, 0.78f, 0.34f}},
        {"newmtl Outline\n", "Outline", {0.11f, 0.11f, 0.13f}},
        {"newmtl Stone\nKd 0.5 0.51 0.52\n", "Stone", {0.5f, 0.51f, 0.52f}},
        {"newmtl Red_Coloured\nKd 0.8 0.5 0.2\n", "Red_Coloured", {0.8f, 0.5f, 0.2f}},
    };
    for (const Case& C : Cases) {
        const MaterialLibrary Library = Read(C.Text);
        ASSERT_EQ(Library.count(C.Name), 1u) << C.Text;
        const std::vector<float> Got = Rgb(Library.at(C.Name));
        for (int K = 0; K < 3; ++K)
            EXPECT_FLOAT_EQ(Got[K], C.Expected[K]) << C.Text;
    }
}

// One text covers the commands, with a block for each rule, so a value leaking from one block into
// the next would also show up in these checks.
TEST(obj_mtl, ReaderCommands)
{
    const MaterialLibrary Library = Read("# comment\n"
                                         "newmtl Glass\nTr 0.25\nKs 0.1 0.2\nNs 7\n"
                                         "newmtl Later\nTr 0.25\nd 0.4\nKd 0.1 x 0.3\n"
                                         "newmtl Opts\nmap_Kd -s 1 1 1 -o 0 0 0 wood.png\nmap_Kd -clamp -on\n"
                                         "newmtl Bump\nmap_Kd -bm 0.5\n"
                                         "newmtl Spaced\nmap_Kd my wood.png\n"
                                         "newmtl\nKd 0.1 0.2 0.9\n"
                                         "newmtl Twice\nKd 0.1 0.9 0.1\nnewmtl Twice\nKd 0.9 0.1 0.1\n"
                                         "newmtl Spaced Name  \nkd 0.1 0.5 0.9\n");
    // The seven are Glass, Later, Opts, Bump, Spaced, Twice and Spaced Name. Twice appears two
    // times in the text but has one entry.
    EXPECT_EQ(Library.size(), 7u); // the nameless block is never stored
    // Tr is transparency and d is opacity, so Tr 0.25 is stored as 1 - 0.25 = 0.75. Both write the
    // same component, and in Later the d that follows replaces the value from Tr.
    EXPECT_FLOAT_EQ(Library.at("Glass").Diffuse[3], 0.75f);
    EXPECT_FLOAT_EQ(Library.at("Glass").Specular[1], 0.2f);
    EXPECT_FLOAT_EQ(Library.at("Glass").Specular[2], 0.2f); // missing: keeps the default
    EXPECT_FLOAT_EQ(Library.at("Glass").Shininess, 7.0f);
    EXPECT_FLOAT_EQ(Library.at("Later").Diffuse[3], 0.4f);
    // "x" is unreadable: stored as 0, and blue keeps its default.
    EXPECT_EQ(Rgb(Library.at("Later")), (std::vector<float>{0.1f, 0.0f, 0.8f}));
    EXPECT_EQ(Library.at("Opts").DiffuseMapPath, "lib/wood.png"); // an all-option line keeps it
    EXPECT_EQ(Library.at("Bump").DiffuseMapPath, "lib/0.5");
    // The last word that is not an option becomes the file name, so "my wood.png" loses its first
    // word.
    EXPECT_EQ(Library.at("Spaced").DiffuseMapPath, "lib/wood.png");
    // Within one library the later block replaces the earlier one, the reverse of the rule between
    // libraries, where the first definition stays.
    EXPECT_EQ(Rgb(Library.at("Twice")), (std::vector<float>{0.9f, 0.1f, 0.1f}));
    // Commands compare case-sensitively: "kd" is not Kd.
    EXPECT_EQ(Rgb(Library.at("Spaced Name")), (std::vector<float>{0.8f, 0.8f, 0.8f}));
    EXPECT_TRUE(Library.at("Glass").bDoubleSided);
}

TEST(obj_mtl, UnopenableLibraryIsEmpty)
{
    TempDir Dir("obj-mtl");
    EXPECT_TRUE(LoadMTL(Dir / "missing.mtl").empty());
    // A directory is treated like a missing file: the result is an empty library and no error.
    EXPECT_TRUE(LoadMTL(Dir.Path()).empty());
    WriteFile(Dir / "sub.mtl", "newmtl A\nmap_Kd a.png\n");
    // The texture path is relative to the folder of the library, not to the working directory.
    EXPECT_EQ(LoadMTL(Dir / "sub.mtl").at("A").DiffuseMapPath, Dir / "a.png");
}

TEST(obj_mtl, FallbackCheckerboardTexture)
{
    // Declared before the importer and therefore destroyed after it, so the context outlives the
    // textures.
    HeadlessGL GL(3, 3, 16, 16);
    ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
    TempDir Dir("obj-mtl");
    // The image does not exist, so the importer must build its own texture. White at half opacity
    // makes the two shades and the alpha easy to predict.
    WriteFile(Dir / "a.mtl", "newmtl Half\nKd 1 1 1\nd 0.5\nmap_Kd missing.png\n");
    WriteFile(Dir / "m.obj", "mtllib a.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Half\nf 1 2 3\n");
    OBJImporter Importer;
    ASSERT_TRUE(Importer.LoadFile(Dir / "m.obj")) << Importer.GetLastError();
    const GLuint Texture = Importer.GetPrimitives().at(0).Material.DiffuseTextureID;
    ASSERT_NE(Texture, 0u);

    glBindTexture(GL_TEXTURE_2D, Texture);
    GLint Width = 0, Height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &Width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &Height);
    // Both dimensions are asserted before the read, because glGetTexImage writes the whole level
    // and Pixels has room for exactly 32 x 32 x 4 = 4096 bytes.
    ASSERT_EQ(Width, 32);
    ASSERT_EQ(Height, 32);
    std::vector<std::uint8_t> Pixels(32 * 32 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, Pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    for (int Y = 0; Y < 32; ++Y) {
        for (int X = 0; X < 32; ++X) {
            // Cells are 4 x 4 pixels and the one at the origin is dark. Pixel (5, 0) has 1 + 0,
            // which is odd and bright; pixel (5, 4) has 1 + 1, which is even and dark.
            const bool Bright = (X / 4 + Y / 4) % 2 == 1;
            const std::uint8_t* P = &Pixels[(Y * 32 + X) * 4];
            const std::uint8_t Shade = Bright ? 255 : 184;
            // The opacity 0.5 becomes 127.5 on the byte scale and is stored as 128, the same in
            // bright and dark cells.
            ASSERT_EQ((std::vector<int>{P[0], P[1], P[2], P[3]}), (std::vector<int>{Shade, Shade, Shade, 128}))
                << X << "," << Y;
        }
    }
    Importer.Clear();
    // The importer owns the fallback texture like any other, so Clear has to delete it.
    EXPECT_FALSE(glIsTexture(Texture));
}

} // namespace
