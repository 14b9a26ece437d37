// Plug-in fonts built from the Debian fonts in a private assets directory: the atlas grid,
// glyph fallbacks, the size bound and the atlas's life beside its font.
#include <filesystem>

#include <gtest/gtest.h>

#include "draw_kit.h"
#include "services/app_paths.h"
#include "temp_dir.h"

namespace {

using namespace tarvik_test;

constexpr const char* kJetBrains = "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Medium.ttf";
constexpr const char* kNotoMono = "/usr/share/fonts/truetype/noto/NotoSansMono-Regular.ttf";
constexpr const char* kNotoSymbols = "/usr/share/fonts/truetype/noto/NotoSansSymbols-Regular.ttf";

// Each test gets its own assets directory and decides which font files are in it, so the fonts
// found do not depend on what else is set up on the machine.
class font : public DrawTest
{
protected:
    // The configured font file is missing, so the primary comes from the assets directory.
    void UseAssets(bool with_fallbacks)
    {
        // copy_file throws when the source is missing or the destination exists, so the Debian
        // fonts must be installed and a test can call this just once.
        std::filesystem::copy_file(kJetBrains, Assets / "JetBrainsMono-Medium.ttf");
        if (with_fallbacks) {
            std::filesystem::copy_file(kNotoMono, Assets / "NotoSansMono-Regular.ttf");
            std::filesystem::copy_file(kNotoSymbols, Assets / "NotoSansSymbols-Regular.ttf");
        }
        AssetsEnv = std::make_unique<ScopedEnv>("TARVIK_ASSETS_DIR", Assets.Path());
        FontEnv = std::make_unique<ScopedEnv>("TARVIK_FONT_FILE", Assets / "missing.ttf");
        // Comes last, once both variables are in place.
        AppPaths::ConfigureFromCLI(0, nullptr);
    }

    // Returns the raw result so that tests can expect refusals. The struct_size parameter changes
    // only the size that is declared, not the struct that is passed.
    TVK_Result Create(std::uint32_t size, TVK_FontHandle* out, std::uint32_t style = 0, std::uint32_t struct_size = 16)
    {
        TVK_FontDesc desc{struct_size, size, style, 0};
        return Api().create_font(Dev(), &desc, out);
    }

    // Expects OK for any code point: one that no font has is not an error but gets the glyph of
    // '?'.
    TVK_GlyphInfo Glyph(TVK_FontHandle f, std::uint32_t code_point)
    {
        TVK_GlyphInfo g{};
        g.struct_size = sizeof g;
        EXPECT_EQ(Api().font_get_glyph(Dev(), f, code_point, &g), OK) << code_point;
        return g;
    }

    // Comparing the top-left corner is enough, because each cell of the atlas grid starts at a
    // different one.
    static bool Same(const TVK_GlyphInfo& a, const TVK_GlyphInfo& b) { return a.u0 == b.u0 && a.v0 == b.v0; }

    TempDir Assets;
    // Declared after Assets, so both are destroyed before the directory they name.
    std::unique_ptr<ScopedEnv> AssetsEnv, FontEnv;
};

TEST_F(font, AtlasGridAndGlyphFallbacks)
{
    UseAssets(true);
    TVK_FontHandle f = 0;
    EXPECT_EQ(Create(0, &f), BAD_ARG);
    ASSERT_EQ(Create(16, &f, 0, 12), OK) << "struct_size 12 is enough";
    // A reference into the device's record, good only while the font lives.
    const FontResource& record = *Host->Device->GetFont(f);
    TVK_TextureHandle atlas = 0;
    ASSERT_EQ(Api().font_get_atlas_texture(Dev(), f, &atlas), OK);
    const TextureResource& texture = *Host->Device->GetTexture(atlas);
    // The grid is 64 columns by 50 rows whatever the font size. A cell of 10 x 20, for example,
    // makes an atlas of 640 x 1000.
    EXPECT_EQ(texture.width, 64u * record.cellWidth);
    EXPECT_EQ(texture.height, 50u * record.cellHeight);
    std::uint32_t line = 0;
    ASSERT_EQ(Api().font_get_line_height(Dev(), f, &line), OK);
    EXPECT_GE(line, 16u);

    // List position 65 is 'A': column 1, row 1, inset by half a texel.
    const TVK_GlyphInfo a = Glyph(f, 'A');
    // With a cell 10 wide in a 640 texture, u0 is 10.5/640 and u1 is 19.5/640. The half-texel
    // inset keeps linear filtering from picking up the neighbouring cells.
    EXPECT_FLOAT_EQ(a.u0, (record.cellWidth + 0.5f) / texture.width);
    EXPECT_FLOAT_EQ(a.v0, (record.cellHeight + 0.5f) / texture.height);
    EXPECT_FLOAT_EQ(a.u1, (2 * record.cellWidth - 0.5f) / texture.width);
    EXPECT_FLOAT_EQ(a.v1, (2 * record.cellHeight - 0.5f) / texture.height);

    const TVK_GlyphInfo question = Glyph(f, '?');
    // An ideograph, two control codes and the last Unicode code point, none of which the three
    // fonts supply.
    for (std::uint32_t missing : {0x4E00u, 0x000Au, 0x0000u, 0x10FFFFu}) {
        EXPECT_TRUE(Same(Glyph(f, missing), question)) << std::hex << missing;
    }
    const TVK_GlyphInfo space = Glyph(f, ' ');
    // A space looks empty but is a glyph of its own, so it must not turn into '?'.
    EXPECT_FALSE(Same(space, question));
    EXPECT_GT(space.advance_x, 0.0f);
    // The cell size holds for glyphs from the fallback fonts too, not just for those of the
    // primary.
    for (std::uint32_t cp : {std::uint32_t('A'), 0x3B1u, 0x2160u, 0x20u}) {
        const TVK_GlyphInfo g = Glyph(f, cp);
        EXPECT_EQ(g.width, std::uint32_t(record.cellWidth)) << cp;
        EXPECT_EQ(g.height, std::uint32_t(record.cellHeight)) << cp;
        EXPECT_EQ(g.offset_x, 0.0f);
    }
    // U+2160 (Roman numeral one) is only in the symbols fallback.
    EXPECT_FALSE(Same(Glyph(f, 0x2160), question)) << "the symbols fallback serves it";

    // The glyph's cell holds coverage: 'A' is not blank in the atlas.
    std::vector<RGBA8> pixels(std::size_t(texture.width) * texture.height);
    // GL takes the buffer size in bytes, hence 4 per pixel.
    glGetTextureImage(texture.glTexture, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(pixels.size() * 4), pixels.data());
    int covered = 0;
    // Walks the cell at column 1, row 1, where 'A' sits, and counts pixels whose alpha is above
    // 128.
    for (int y = record.cellHeight; y < 2 * record.cellHeight; ++y)
        for (int x = record.cellWidth; x < 2 * record.cellWidth; ++x)
            covered += pixels[std::size_t(y) * texture.width + x].A > 128;
    EXPECT_GT(covered, 10);

    TVK_GlyphInfo short_info{};
    // A struct declared too short is refused, even for a glyph that exists.
    short_info.struct_size = 39;
    EXPECT_EQ(Api().font_get_glyph(Dev(), f, 'A', &short_info), BAD_ARG);
}

TEST_F(font, WithoutFallbacksThePrimaryStillServes)
{
    UseAssets(false);
    TVK_FontHandle f = 0;
    // Style 3 succeeds although the directory holds nothing but the Medium face.
    ASSERT_EQ(Create(12, &f, 3), OK) << "bold italic";
    const TVK_GlyphInfo question = Glyph(f, '?');
    EXPECT_FALSE(Same(Glyph(f, 0x3B1), question)) << "the primary has Greek";
    EXPECT_TRUE(Same(Glyph(f, 0x2160), question)) << "no Roman numeral without the symbols font";
}

TEST_F(font, NoFontFileIsAnInternalError)
{
    // The same settings as UseAssets but with no file copied, so neither the configured path nor
    // the directory has a font.
    AssetsEnv = std::make_unique<ScopedEnv>("TARVIK_ASSETS_DIR", Assets.Path());
    FontEnv = std::make_unique<ScopedEnv>("TARVIK_FONT_FILE", Assets / "missing.ttf");
    AppPaths::ConfigureFromCLI(0, nullptr);
    TVK_FontHandle f = 0;
    EXPECT_EQ(Create(12, &f), TVK_RESULT_ERROR_INTERNAL_ERROR);
    // The failed call must leave no half-made font behind.
    EXPECT_TRUE(Host->Device->fonts_.empty());
}

// Sizes have an upper bound of 256, and the atlas must fit the context's texture size: an
// atlas GL cannot hold would otherwise come back as a success with an empty texture.
TEST_F(font, SizeBound)
{
    UseAssets(true);
    TVK_FontHandle f = 0;
    // The first size past the bound, then the largest the field can carry.
    EXPECT_EQ(Create(257, &f), BAD_ARG);
    EXPECT_EQ(Create(0xFFFFFFFFu, &f), BAD_ARG);
    // Either result can be right, depending on the context. At 50 rows, a cell height of 300 needs
    // 15000 texels and fits a limit of 16384, while 340 needs 17000 and does not.
    const TVK_Result at_256 = Create(256, &f);
    GLint max_side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
    if (at_256 == OK) {
        TVK_TextureHandle atlas = 0;
        ASSERT_EQ(Api().font_get_atlas_texture(Dev(), f, &atlas), OK);
        EXPECT_LE(Host->Device->GetTexture(atlas)->height, std::uint32_t(max_side));
    } else {
        EXPECT_EQ(at_256, BAD_ARG) << "only when the atlas outgrows " << max_side;
        // A refusal leaves neither a font record nor an atlas texture.
        EXPECT_TRUE(Host->Device->fonts_.empty());
        EXPECT_TRUE(Host->Device->textures_.empty());
    }
}

TEST_F(font, AtlasAndFontDestroyedInEitherOrder)
{
    UseAssets(false);
    TVK_FontHandle first = 0, second = 0;
    ASSERT_EQ(Create(10, &first), OK);
    ASSERT_EQ(Create(10, &second), OK);
    TVK_TextureHandle atlas = 0;
    ASSERT_EQ(Api().font_get_atlas_texture(Dev(), first, &atlas), OK);
    // Saved now, because the record that holds the GL name goes with the texture.
    const GLuint name = Host->Device->GetTexture(atlas)->glTexture;

    Api().destroy_texture(Dev(), atlas);
    EXPECT_FALSE(glIsTexture(name));
    // A texture made now may reuse the GL name; the font must not delete it.
    const auto other = MakeTexture(*Host);
    // GL may hand out a freed name again, so a font that deleted its atlas by a remembered name
    // would destroy this unrelated texture.
    const GLuint reused = Host->Device->GetTexture(other)->glTexture;
    Api().destroy_font(Dev(), first);
    EXPECT_TRUE(glIsTexture(reused));
    EXPECT_EQ(Host->Device->GetFont(first), nullptr);

    TVK_TextureHandle second_atlas = 0;
    ASSERT_EQ(Api().font_get_atlas_texture(Dev(), second, &second_atlas), OK);
    const GLuint second_name = Host->Device->GetTexture(second_atlas)->glTexture;
    // The other order: destroying the font takes its atlas along, both the GL texture and the
    // handle.
    Api().destroy_font(Dev(), second);
    EXPECT_FALSE(glIsTexture(second_name));
    EXPECT_EQ(Host->Device->GetTexture(second_atlas), nullptr);
    std::uint32_t line = 0;
    EXPECT_EQ(Api().font_get_line_height(Dev(), second, &line), BAD_HANDLE);
    Api().destroy_font(Dev(), second); // twice: nothing
}

} // namespace
