// Plug-in fonts: one glyph atlas per font of a fixed code point list, rasterised from the
// desktop's monospace font with two fallbacks. Each code point's list position is its atlas
// cell (64 columns); every glyph of a font has the cell's size and shares one baseline.
// Plug-ins read glyph rectangles and metrics and draw the quads themselves.
//
// Cost: the whole atlas is built in one call (up to 3184 glyph renders and one upload);
// lookups afterwards are one hash-map find.
#include <algorithm>
#include <array>
#include <string>

#include "gfx/render_api_entries.h"
#include "gfx/render_backend.h"
#include "platform/sdl_compat_ttf_atlas.h"
#include "services/app_paths.h"

namespace tarvik::render {
namespace {

constexpr int kAtlasColumns = 64;
constexpr std::uint32_t kQuestionMark = 0x3F;
constexpr std::uint32_t kSpace = 0x20;
// Larger sizes give atlases no context can hold (and int sizes that overflow).
constexpr std::uint32_t kMaxPixelSize = 256;

// Built on first use and then shared. MeasureAtlas and RasteriseGlyphs must walk the same order,
// because position alone decides the cell: 0x00A0 follows 128 earlier entries, so it sits at
// position 128, column 0 of row 2.
const std::vector<std::uint32_t>& RenderFontCodepoints()
{
    static const std::vector<std::uint32_t> list = [] {
        constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 7> ranges = {{
            {0x0000, 0x007F}, {0x00A0, 0x024F}, {0x0370, 0x052F}, {0x2000, 0x27BF},
            {0x2C60, 0x2C7F}, {0xA640, 0xA69F}, {0x3000, 0x303F},
        }};
        std::vector<std::uint32_t> out;
        // Both ends of a range are included, so 0x0000 to 0x007F adds 128 entries. The seven
        // ranges do not overlap, which gives each code point exactly one cell.
        for (auto [first, last] : ranges)
            for (std::uint32_t c = first; c <= last; ++c)
                out.push_back(c);
        return out;
    }();
    return list;
}

using sdl_compat::AtlasFont;

struct OpenedFonts
{
    std::vector<std::unique_ptr<AtlasFont>> list; // primary first

    // The first font in the list that has the glyph wins, so fallbacks fill gaps and never replace
    // a primary glyph. The pointer belongs to the list and dies when the list is cleared.
    const AtlasFont* For(std::uint32_t code_point) const
    {
        for (const auto& font : list)
            if (font->HasGlyph(code_point))
                return font.get();
        return nullptr;
    }
};

// True guarantees at least one font in the list, which MeasureAtlas relies on when it takes the
// front. If the configured font does not open, the bundled one takes its place as primary.
bool OpenFonts(int size, OpenedFonts& fonts)
{
    const std::string primary = AppPaths::FontFileMedium();
    const std::string assets = AppPaths::AssetsDir();
    auto font = AtlasFont::Open(primary.c_str(), size);
    if (!font)
        font = AtlasFont::Open((assets + "/JetBrainsMono-Medium.ttf").c_str(), size);
    if (!font)
        return false;
    fonts.list.push_back(std::move(font));
    for (const char* name : {"NotoSansMono-Regular.ttf", "NotoSansSymbols-Regular.ttf"}) {
        const std::string path = assets + "/" + name;
        // A fallback that is itself the configured font is skipped, as a second copy could not add
        // any glyph.
        if (path == primary)
            continue;
        // Fallbacks are optional: one that does not open only leaves its glyphs out of the atlas.
        if (auto fallback = AtlasFont::Open(path.c_str(), size))
            fonts.list.push_back(std::move(fallback));
    }
    return true;
}

struct AtlasLayout
{
    int cellWidth = 1, cellHeight = 1, lineHeight = 1;
    int atlasBaseline = 1, textOffsetY = 0;
    std::uint64_t texW = 0, texH = 0;
};

// Finds one cell size that suits all listed glyphs in whichever font supplies them. The floors of
// 1 keep the sizes positive, so CellEntry never divides by zero.
AtlasLayout MeasureAtlas(const OpenedFonts& fonts, int pixel_size)
{
    const AtlasFont& primary = *fonts.list.front();
    const int primaryAscent = std::max(1, primary.Ascent());
    const int lineSkip = std::max(1, primary.LineSkip());
    const int fontHeight = std::max(1, primary.Height());
    int maxFaceAscent = 0, maxFaceDescent = 0;
    for (const auto& font : fonts.list) {
        maxFaceAscent = std::max(maxFaceAscent, std::max(1, font->Ascent()));
        // Descent is taken as negative below the baseline, so it is negated to get a depth; a
        // positive value counts as no depth.
        maxFaceDescent = std::max(maxFaceDescent, std::max(0, -font->Descent()));
    }
    int maxAdvance = 0, maxGlyphW = 0, maxGlyphH = 0, maxAbove = 0, maxBelow = 0;
    for (std::uint32_t cp : RenderFontCodepoints()) {
        sdl_compat::GlyphBox box;
        const AtlasFont* font = fonts.For(cp);
        if (!font || !font->Metrics(cp, box))
            continue;
        maxAdvance = std::max(maxAdvance, box.Advance);
        maxGlyphW = std::max(maxGlyphW, box.MaxX - box.MinX);
        maxGlyphH = std::max(maxGlyphH, box.MaxY - box.MinY);
        // Height above and depth below the baseline are tracked apart, because the tallest and the
        // deepest glyph may differ and must fit the same row together.
        maxAbove = std::max(maxAbove, box.MaxY);
        maxBelow = std::max(maxBelow, -box.MinY);
    }
    AtlasLayout layout;
    // Two extra pixels leave one on each side. With a largest advance of 10 and a widest glyph of
    // 12, the cell is 14 wide.
    layout.cellWidth = std::max(1, std::max(maxAdvance, maxGlyphW) + 2);
    const int innerH =
        std::max({pixel_size, lineSkip, fontHeight, maxGlyphH, maxAbove + maxBelow, maxFaceAscent + maxFaceDescent});
    layout.cellHeight = std::max(1, innerH + 2);
    // Rounds up so that a partly filled last row is kept: 3184 code points in 64 columns give 50
    // rows.
    const std::uint64_t rows = (RenderFontCodepoints().size() + kAtlasColumns - 1) / kAtlasColumns;
    // Multiplied in 64 bits so the true size reaches the texture limit check in Api_CreateFont.
    layout.texW = std::uint64_t(kAtlasColumns) * std::uint64_t(layout.cellWidth);
    layout.texH = rows * std::uint64_t(layout.cellHeight);
    layout.lineHeight = lineSkip;
    layout.atlasBaseline = maxFaceAscent + 1; // one pixel of padding above the tallest face
    // Zero or negative. With a primary ascent of 15 and a tallest ascent of 18, the baseline is
    // 19, primary glyphs start at row 4 and the offset is -3, which brings them back to the single
    // pixel of padding.
    layout.textOffsetY = primaryAscent - maxFaceAscent;
    return layout;
}

// Describes the whole cell, not just the inked part, which is why offset_x can be 0 and all glyphs
// of a font share one size.
GlyphData CellEntry(const AtlasLayout& l, std::uint64_t cellX, std::uint64_t cellY, float advance)
{
    GlyphData g;
    // Half a texel is taken off each side so linear filtering does not blend in the neighbouring
    // cell. For a 12-pixel cell in column 1, u runs from 12.5 / 768 to 23.5 / 768.
    g.u0 = float((double(cellX) + 0.5) / double(l.texW));
    g.v0 = float((double(cellY) + 0.5) / double(l.texH));
    g.u1 = float((double(cellX) + l.cellWidth - 0.5) / double(l.texW));
    g.v1 = float((double(cellY) + l.cellHeight - 0.5) / double(l.texH));
    g.width = std::uint32_t(l.cellWidth);
    g.height = std::uint32_t(l.cellHeight);
    g.advance_x = advance;
    g.offset_x = 0;
    g.offset_y = float(l.textOffsetY);
    return g;
}

void RasteriseGlyphs(const OpenedFonts& fonts, const AtlasLayout& l, std::vector<std::uint8_t>& coverage,
                     std::unordered_map<std::uint32_t, GlyphData>& glyphs)
{
    const auto& list = RenderFontCodepoints();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::uint32_t cp = list[i];
        // Control codes get no entry and their cells stay blank, so Api_FontGetGlyph answers them
        // with the question mark.
        const AtlasFont* font = cp < kSpace ? nullptr : fonts.For(cp);
        if (!font)
            continue;
        // The list position splits into column and row: position 65 lands in column 1 of row 1.
        const std::uint64_t cellX = std::uint64_t(l.cellWidth) * (i % kAtlasColumns);
        const std::uint64_t cellY = std::uint64_t(l.cellHeight) * (i / kAtlasColumns);
        sdl_compat::GlyphBox box;
        const bool haveMetrics = font->Metrics(cp, box);
        sdl_compat::GlyphCoverage glyph;
        const sdl_compat::GlyphRender rendered = font->Render(cp, glyph);
        if (rendered == sdl_compat::GlyphRender::NoSurface) {
            // A space may render to nothing yet still needs its advance. Without this entry,
            // lookups of a space would return the question mark.
            if (cp == kSpace && haveMetrics)
                glyphs[cp] = CellEntry(l, cellX, cellY, float(box.Advance));
            continue;
        }
        if (rendered != sdl_compat::GlyphRender::Ok)
            continue;

        // Centres the glyph between the padding columns: 8 pixels in a 14-pixel cell start at (14
        // - 2 - 8) / 2 + 1 = 3. A 16-pixel glyph would start at -1 and is clamped to 0, so it
        // spills only to the right.
        int x0 = (l.cellWidth - 2 - glyph.Width) / 2 + 1;
        x0 = std::clamp(x0, 0, std::max(0, l.cellWidth - glyph.Width));
        // Subtracting the font's own ascent puts every face's baseline on the same atlas row.
        // Without metrics the glyph is centred vertically instead.
        int y0 = haveMetrics ? l.atlasBaseline - font->Ascent() : (l.cellHeight - 2 - glyph.Height) / 2 + 1;
        y0 = std::clamp(y0, 0, std::max(0, l.cellHeight - glyph.Height));
        glyphs[cp] = CellEntry(l, cellX, cellY, haveMetrics ? float(box.Advance) : float(l.cellWidth));

        // Wide glyphs spill into the next cell; the larger value keeps both.
        for (int row = 0; row < glyph.Height; ++row) {
            for (int column = 0; column < glyph.Width; ++column) {
                const std::uint8_t alpha = glyph.Alpha[std::size_t(row) * glyph.Width + column];
                if (!alpha)
                    continue;
                const std::uint64_t ax = cellX + std::uint64_t(x0 + column);
                const std::uint64_t ay = cellY + std::uint64_t(y0 + row);
                // A spill from the last column or row has no next cell. Without this test it would
                // wrap onto the following texel row or run past the end of the buffer.
                if (ax >= l.texW || ay >= l.texH)
                    continue;
                std::uint8_t& texel = coverage[ay * l.texW + ax];
                texel = std::max(texel, alpha);
            }
        }
    }
}

// Uploads the coverage as white RGBA with alpha; 0 when GL gives no texture name.
GLuint UploadAtlas(const AtlasLayout& l, const std::vector<std::uint8_t>& coverage)
{
    // Colour is white everywhere, even where alpha is 0, so filtered glyph edges do not darken and
    // a tint multiplies cleanly.
    std::vector<std::uint8_t> rgba(coverage.size() * 4, 255);
    for (std::size_t i = 0; i < coverage.size(); ++i)
        rgba[i * 4 + 3] = coverage[i];
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (!texture)
        return 0;
    // Unpack alignment and the 2D texture binding are shared context state, so both are read here
    // and put back after the upload.
    const GLint previous_alignment = GetGLInt(GL_UNPACK_ALIGNMENT);
    const GLint previous_texture = GetGLInt(GL_TEXTURE_BINDING_2D);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // GL's default minifying filter uses mip levels, and this texture has a single one.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, GLsizei(l.texW), GLsizei(l.texH));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(l.texW), GLsizei(l.texH), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(previous_texture));
    glPixelStorei(GL_UNPACK_ALIGNMENT, previous_alignment);
    return texture;
}

// Checks arguments, then the device, then the fonts, and registers nothing until the GL texture
// exists. An earlier failure therefore leaves no handle behind, and the local owners free the
// rest.
TVK_Result Api_CreateFont(TVK_DeviceHandle device, const TVK_FontDesc* desc, TVK_FontHandle* out_handle)
{
    if (!desc || !out_handle || desc->struct_size < 12 || desc->pixel_size == 0 || desc->pixel_size > kMaxPixelSize)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    RenderDevice* dev = LookupDevice(device);
    if (!dev)
        return TVK_RESULT_ERROR_INVALID_HANDLE;
    if (!sdl_compat::EnsureTTFInit())
        return TVK_RESULT_ERROR_INTERNAL_ERROR;

    const int pixel_size = int(desc->pixel_size);
    OpenedFonts fonts;
    if (!OpenFonts(pixel_size, fonts))
        return TVK_RESULT_ERROR_INTERNAL_ERROR;
    // Applied to all opened fonts before measuring, so metrics and rendered glyphs come from the
    // same settings. Only the two lowest style bits are passed on.
    for (auto& font : fonts.list)
        font->Configure(int(desc->style & 3));

    const AtlasLayout layout = MeasureAtlas(fonts, pixel_size);
    // Checked before any pixel is made: an atlas GL cannot hold would come out empty.
    const std::uint64_t max_side = std::uint64_t(std::max(0, GetGLInt(GL_MAX_TEXTURE_SIZE)));
    if (layout.texW > max_side || layout.texH > max_side)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;

    auto record = std::make_unique<FontResource>();
    // One byte per texel, and safe to size now that both sides are within the texture limit.
    std::vector<std::uint8_t> coverage(layout.texW * layout.texH, 0);
    RasteriseGlyphs(fonts, layout, coverage, record->glyphs);
    fonts.list.clear(); // no font stays open

    const GLuint texture = UploadAtlas(layout, coverage);
    if (!texture)
        return TVK_RESULT_ERROR_OUT_OF_MEMORY;
    auto atlas = std::make_unique<TextureResource>();
    atlas->glTexture = texture;
    atlas->target = GL_TEXTURE_2D;
    atlas->internal_format = GL_RGBA8;
    atlas->width = std::uint32_t(layout.texW);
    atlas->height = std::uint32_t(layout.texH);
    atlas->depth_or_layers = 0;
    atlas->mip_levels = 1;
    atlas->sample_count = 1;
    atlas->format = TVK_TEXTURE_FORMAT_RGBA8_UNORM;
    atlas->usage = TVK_TEXTURE_SAMPLED;
    // The atlas becomes an ordinary texture of the device, with its handle written into the font
    // record. This has to happen before the record is moved into the last Register call.
    Register(*dev, HDL_TEXTURE, dev->textures_, std::move(atlas), &record->atlas_texture);

    record->atlasGLTexture = texture;
    record->pixelHeight = pixel_size;
    record->cellWidth = layout.cellWidth;
    record->cellHeight = layout.cellHeight;
    record->lineHeight = layout.lineHeight;
    return Register(*dev, HDL_FONT, dev->fonts_, std::move(record), out_handle);
}

// Device lookup and owner check of a font argument.
FontResource* FindFont(TVK_DeviceHandle device, TVK_FontHandle font, TVK_Result& result)
{
    RenderDevice* dev = LookupDevice(device);
    if (!dev) {
        result = TVK_RESULT_ERROR_INVALID_HANDLE;
        return nullptr;
    }
    // A null return always comes with an error in result, and a record always with OK, so callers
    // can hand result straight back.
    result = CheckOwned(font, HDL_FONT, dev);
    FontResource* record = result == TVK_RESULT_OK ? dev->GetFont(font) : nullptr;
    if (result == TVK_RESULT_OK && !record)
        result = TVK_RESULT_ERROR_INVALID_HANDLE;
    return record;
}

TVK_Result Api_FontGetGlyph(TVK_DeviceHandle device, TVK_FontHandle font, std::uint32_t codepoint,
                            TVK_GlyphInfo* out_glyph)
{
    // A struct declared smaller than 40 bytes is refused before anything is written to it.
    if (!out_glyph || out_glyph->struct_size < 40)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    TVK_Result result;
    const FontResource* record = FindFont(device, font, result);
    if (!record)
        return result;
    auto found = record->glyphs.find(codepoint);
    // Unknown code points fall back to the question mark's glyph. The call fails only if the font
    // has no entry for that either.
    if (found == record->glyphs.end())
        found = record->glyphs.find(kQuestionMark);
    if (found == record->glyphs.end())
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    const GlyphData& g = found->second;
    out_glyph->u0 = g.u0;
    out_glyph->v0 = g.v0;
    out_glyph->u1 = g.u1;
    out_glyph->v1 = g.v1;
    out_glyph->width = g.width;
    out_glyph->height = g.height;
    out_glyph->advance_x = g.advance_x;
    out_glyph->offset_x = g.offset_x;
    out_glyph->offset_y = g.offset_y;
    return TVK_RESULT_OK;
}

// On failure out_texture is left as the caller had it; only the result tells the two cases apart.
TVK_Result Api_FontGetAtlasTexture(TVK_DeviceHandle device, TVK_FontHandle font, TVK_TextureHandle* out_texture)
{
    if (!out_texture)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    TVK_Result result;
    if (const FontResource* record = FindFont(device, font, result))
        *out_texture = record->atlas_texture;
    return result;
}

// Gives the primary font's line skip, at least 1. It is smaller than the glyph quads, since the
// cell height is at least the line skip plus 2, so quads of adjacent lines may overlap.
TVK_Result Api_FontGetLineHeight(TVK_DeviceHandle device, TVK_FontHandle font, std::uint32_t* out_height)
{
    if (!out_height)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    TVK_Result result;
    if (const FontResource* record = FindFont(device, font, result))
        *out_height = std::uint32_t(record->lineHeight);
    return result;
}

void Api_DestroyFont(TVK_DeviceHandle device, TVK_FontHandle font)
{
    RenderDevice* dev = LookupDevice(device);
    if (!dev || CheckOwned(font, HDL_FONT, dev) != TVK_RESULT_OK)
        return;
    const auto found = dev->fonts_.find(font);
    if (found == dev->fonts_.end())
        return;
    // The plug-in may have destroyed the atlas already; then its GL name is gone too.
    const TVK_TextureHandle atlas = found->second->atlas_texture;
    if (dev->GetTexture(atlas)) {
        dev->textures_.erase(atlas);
        GetGlobalHandleRegistry()->Free(atlas, HDL_TEXTURE);
        // The name comes from the font record because the texture record has just been erased.
        const GLuint name = found->second->atlasGLTexture;
        glDeleteTextures(1, &name);
    }
    // Erasing ends the life of the record and of the iterator, so everything needed from it is
    // read before this point.
    dev->fonts_.erase(found);
    GetGlobalHandleRegistry()->Free(font, HDL_FONT);
}

} // namespace

// Sets only the five font entries, the way into this code for plug-ins.
void FillFontEntries(TVK_RenderAPI_v1& api)
{
    api.create_font = Api_CreateFont;
    api.font_get_glyph = Api_FontGetGlyph;
    api.font_get_atlas_texture = Api_FontGetAtlasTexture;
    api.font_get_line_height = Api_FontGetLineHeight;
    api.destroy_font = Api_DestroyFont;
}

} // namespace tarvik::render
