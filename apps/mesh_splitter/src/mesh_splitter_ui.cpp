// MeshSplitterUI: the GLSL programs for colour, text and image quads, the clip and vertex
// helpers, then life cycle, the frame (Begin, and End drawing all rectangles, then text, then
// images), nested clips, the queueing calls and the text-texture cache with its eviction. One
// file, since every queued primitive ends in the same per-frame batches that End draws.
//
// Sections, in order: [Life], [Frame], [Clipping], [Queueing], [Text textures]
#include "mesh_splitter_ui.h"

#include <algorithm>
#include <cstddef>
#include <unordered_set>

#include <GL/gl.h>
#include <GL/glext.h>

#include "gfx/gl_program.h"
#include "platform/sdl_compat_image.h"
#include "platform/sdl_compat_ttf_surface.h"
#include "services/utf8_decode.h"
#include "ui/glutf8.h"

namespace tarvik::mesh_splitter {
namespace {

constexpr int kBaseFontSize = 16;
// Eviction starts above the first bound and stops at the second, so that it runs rarely and
// in batches instead of once per new string.
constexpr std::size_t kTextTextureLimit = 512;
constexpr std::size_t kTextTextureKeep = 384;

// Window pixels to clip space: (2x / w - 1, 1 - 2y / h).
constexpr const char* kColorVertexSource = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec4 aColor;
uniform vec2 uSize;
out vec4 vColor;
void main()
{
    gl_Position = vec4(2.0 * aPosition.x / uSize.x - 1.0, 1.0 - 2.0 * aPosition.y / uSize.y, 0.0, 1.0);
    vColor = aColor;
}
)";

constexpr const char* kColorFragmentSource = R"(#version 330 core
in vec4 vColor;
out vec4 FragColor;
void main()
{
    FragColor = vColor;
}
)";

// Shared by the text and image programs.
constexpr const char* kTexturedVertexSource = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uSize;
out vec2 vUV;
out vec4 vColor;
void main()
{
    gl_Position = vec4(2.0 * aPosition.x / uSize.x - 1.0, 1.0 - 2.0 * aPosition.y / uSize.y, 0.0, 1.0);
    vUV = aUV;
    vColor = aColor;
}
)";

// Text textures are white: the vertex colour is the text colour, the texture's alpha the
// glyph coverage.
constexpr const char* kTextFragmentSource = R"(#version 330 core
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uText;
out vec4 FragColor;
void main()
{
    FragColor = vec4(vColor.rgb, vColor.a * texture(uText, vUV).a);
}
)";

constexpr const char* kImageFragmentSource = R"(#version 330 core
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uImage;
out vec4 FragColor;
void main()
{
    FragColor = texture(uImage, vUV) * vColor;
}
)";

bool IsEmpty(const UiRect& rect)
{
    return rect.x1 >= rect.x2 || rect.y1 >= rect.y2;
}

UiRect Intersect(const UiRect& a, const UiRect& b)
{
    return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

// A textured quad cut down to the clip: texture coordinates follow the cut, so the visible
// part of the texture stays where it was.
struct ClippedQuad
{
    UiRect box;
    float u1, v1, u2, v2;
};

ClippedQuad ClipTexturedQuad(const UiRect& box, const std::vector<UiRect>& clipStack)
{
    ClippedQuad result{box, 0.0f, 0.0f, 1.0f, 1.0f};
    if (clipStack.empty())
        return result;
    result.box = Intersect(box, clipStack.back());
    const float boxWidth = box.x2 - box.x1;
    const float boxHeight = box.y2 - box.y1;
    result.u1 = (result.box.x1 - box.x1) / boxWidth;
    result.v1 = (result.box.y1 - box.y1) / boxHeight;
    result.u2 = (result.box.x2 - box.x1) / boxWidth;
    result.v2 = (result.box.y2 - box.y1) / boxHeight;
    return result;
}

// Two triangles (x1, y1) (x2, y1) (x2, y2) and (x1, y1) (x2, y2) (x1, y2).
void AppendQuad(std::vector<MeshSplitterUI::TextVertex>& out, const ClippedQuad& quad, float r,
                float g, float b, float a)
{
    const UiRect& q = quad.box;
    const MeshSplitterUI::TextVertex topLeft{q.x1, q.y1, quad.u1, quad.v1, r, g, b, a};
    const MeshSplitterUI::TextVertex topRight{q.x2, q.y1, quad.u2, quad.v1, r, g, b, a};
    const MeshSplitterUI::TextVertex bottomRight{q.x2, q.y2, quad.u2, quad.v2, r, g, b, a};
    const MeshSplitterUI::TextVertex bottomLeft{q.x1, q.y2, quad.u1, quad.v2, r, g, b, a};
    out.insert(out.end(), {topLeft, topRight, bottomRight, topLeft, bottomRight, bottomLeft});
}

// The entry of texture in draws, appended when the texture has none yet.
template <typename Draw>
Draw& DrawFor(unsigned int texture, std::vector<Draw>& draws,
              std::unordered_map<unsigned int, std::size_t>& indices)
{
    const auto [it, inserted] = indices.try_emplace(texture, draws.size());
    if (inserted)
        draws.push_back(Draw{texture, {}});
    return draws[it->second];
}

// Binds vao and vbo and replaces the buffer's contents with vertices (re-sent every frame).
template <typename Vertex>
void UploadStream(GLuint vao, GLuint vbo, const std::vector<Vertex>& vertices)
{
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                 vertices.data(), GL_STREAM_DRAW);
}

// Position, texture coordinates and colour of TextVertex (32-byte stride).
void SetTexturedAttributes()
{
    constexpr GLsizei stride = sizeof(MeshSplitterUI::TextVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(16));
}

// One draw per texture entry with vertices, in entry order.
template <typename Draw>
void DrawTextured(GLuint program, GLint sizeLocation, GLint samplerLocation, GLuint vao, GLuint vbo,
                  const std::vector<Draw>& draws, int width, int height)
{
    glUseProgram(program);
    glUniform2f(sizeLocation, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(samplerLocation, 0);
    glActiveTexture(GL_TEXTURE0);
    for (const Draw& draw : draws) {
        if (draw.vertices.empty())
            continue;
        glBindTexture(GL_TEXTURE_2D, draw.texture);
        UploadStream(vao, vbo, draw.vertices);
        SetTexturedAttributes();
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(draw.vertices.size()));
    }
    glBindVertexArray(0);
}

} // namespace

static_assert(sizeof(MeshSplitterUI::ColorVertex) == 24);
static_assert(sizeof(MeshSplitterUI::TextVertex) == 32);

MeshSplitterUI::~MeshSplitterUI()
{
    Destroy();
}

// ----
// [Life]
// ----

bool MeshSplitterUI::Init(const std::string& path, std::vector<std::string> fallbacks)
{
    fontPath = path;
    fallbackPaths = std::move(fallbacks);
    if (!ttfStarted) {
        if (!sdl_compat::InitTTF())
            return false;
        ttfStarted = true;
    }
    baseFont = sdl_compat::OpenFont(fontPath.c_str(), kBaseFontSize);
    if (!baseFont)
        return false;

    struct ProgramSource
    {
        const char* vertex;
        const char* fragment;
        unsigned int* program;
    };
    const ProgramSource sources[] = {
        {kColorVertexSource, kColorFragmentSource, &colorProgram},
        {kTexturedVertexSource, kTextFragmentSource, &textProgram},
        {kTexturedVertexSource, kImageFragmentSource, &imageProgram},
    };
    for (const ProgramSource& source : sources) {
        *source.program = BuildGLProgram(source.vertex, source.fragment);
        if (*source.program == 0)
            return false;
    }

    colorSizeLocation = glGetUniformLocation(colorProgram, "uSize");
    textSizeLocation = glGetUniformLocation(textProgram, "uSize");
    textTextureLocation = glGetUniformLocation(textProgram, "uText");
    imageSizeLocation = glGetUniformLocation(imageProgram, "uSize");
    imageTextureLocation = glGetUniformLocation(imageProgram, "uImage");

    GLuint vertexArrays[3] = {};
    GLuint buffers[3] = {};
    glGenVertexArrays(3, vertexArrays);
    glGenBuffers(3, buffers);
    colorVao = vertexArrays[0];
    textVao = vertexArrays[1];
    imageVao = vertexArrays[2];
    colorVbo = buffers[0];
    textVbo = buffers[1];
    imageVbo = buffers[2];
    return true;
}

void MeshSplitterUI::Destroy()
{
    for (auto& [key, entry] : textTextures)
        glDeleteTextures(1, &entry.texture);
    textTextures.clear();
    textDraws.clear();
    imageDraws.clear();
    textDrawIndices.clear();
    imageDrawIndices.clear();

    for (auto& [size, font] : fonts)
        sdl_compat::CloseFont(font);
    fonts.clear();
    for (auto& [size, opened] : fallbackFonts)
        for (TTF_Font* font : opened)
            sdl_compat::CloseFont(font);
    fallbackFonts.clear();
    sdl_compat::CloseFont(baseFont);
    baseFont = nullptr;

    for (unsigned int* buffer : {&colorVbo, &textVbo, &imageVbo}) {
        if (*buffer != 0)
            glDeleteBuffers(1, buffer);
        *buffer = 0;
    }
    for (unsigned int* vertexArray : {&colorVao, &textVao, &imageVao}) {
        if (*vertexArray != 0)
            glDeleteVertexArrays(1, vertexArray);
        *vertexArray = 0;
    }
    for (unsigned int* program : {&colorProgram, &textProgram, &imageProgram}) {
        if (*program != 0)
            glDeleteProgram(*program);
        *program = 0;
    }

    // Only the reference this instance took: another user of the font library (a second
    // instance, the desktop's text) keeps its fonts working.
    if (ttfStarted)
        sdl_compat::QuitTTF();
    ttfStarted = false;
}

// ----
// [Frame]
// ----

void MeshSplitterUI::Begin(int frameWidth, int frameHeight)
{
    width = frameWidth > 0 ? frameWidth : 1;
    height = frameHeight > 0 ? frameHeight : 1;
    clipStack.clear();
    if (pFrameLog)
        *pFrameLog = {};
    colorVertices.clear();
    for (TextDraw& draw : textDraws)
        draw.vertices.clear();
    for (ImageDraw& draw : imageDraws)
        draw.vertices.clear();
    // Before anything of the new frame is queued, so no queued text loses its texture.
    EvictTextTextures();
}

void MeshSplitterUI::End()
{
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    if (!colorVertices.empty()) {
        glUseProgram(colorProgram);
        glUniform2f(colorSizeLocation, static_cast<float>(width), static_cast<float>(height));
        UploadStream(colorVao, colorVbo, colorVertices);
        constexpr GLsizei stride = sizeof(ColorVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(8));
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(colorVertices.size()));
        glBindVertexArray(0);
    }
    if (!textDraws.empty())
        DrawTextured(textProgram, textSizeLocation, textTextureLocation, textVao, textVbo, textDraws,
                     width, height);
    if (!imageDraws.empty())
        DrawTextured(imageProgram, imageSizeLocation, imageTextureLocation, imageVao, imageVbo,
                     imageDraws, width, height);

    glBindTexture(GL_TEXTURE_2D, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glDisable(GL_BLEND);
}

// ----
// [Clipping]
// ----

void MeshSplitterUI::PushClip(const UiRect& rect)
{
    clipStack.push_back(clipStack.empty() ? rect : Intersect(rect, clipStack.back()));
}

void MeshSplitterUI::PopClip()
{
    if (!clipStack.empty())
        clipStack.pop_back();
}

// ----
// [Queueing]
// ----

void MeshSplitterUI::Rect(const UiRect& rect, float r, float g, float b, float a)
{
    const UiRect q = clipStack.empty() ? rect : Intersect(rect, clipStack.back());
    if (IsEmpty(q))
        return;
    const ColorVertex topLeft{q.x1, q.y1, r, g, b, a};
    const ColorVertex topRight{q.x2, q.y1, r, g, b, a};
    const ColorVertex bottomRight{q.x2, q.y2, r, g, b, a};
    const ColorVertex bottomLeft{q.x1, q.y2, r, g, b, a};
    colorVertices.insert(colorVertices.end(),
                         {topLeft, topRight, bottomRight, topLeft, bottomRight, bottomLeft});
}

void MeshSplitterUI::Outline(const UiRect& rect, float r, float g, float b, float a, float thickness)
{
    const float t = thickness;
    // What shows of it: a box scrolled partly out of its list is cut at the list's edge.
    if (pFrameLog) {
        UiRect shown = rect;
        if (!clipStack.empty()) {
            const UiRect& clip = clipStack.back();
            shown = {std::max(shown.x1, clip.x1), std::max(shown.y1, clip.y1), std::min(shown.x2, clip.x2),
                     std::min(shown.y2, clip.y2)};
        }
        if (shown.x2 > shown.x1 && shown.y2 > shown.y1)
            pFrameLog->outlines.push_back(shown);
    }
    Rect({rect.x1, rect.y1, rect.x2, rect.y1 + t}, r, g, b, a);
    Rect({rect.x1, rect.y2 - t, rect.x2, rect.y2}, r, g, b, a);
    Rect({rect.x1, rect.y1, rect.x1 + t, rect.y2}, r, g, b, a);
    Rect({rect.x2 - t, rect.y1, rect.x2, rect.y2}, r, g, b, a);
}

void MeshSplitterUI::Text(const std::string& text, float x, float y, int size, float r, float g,
                          float b, float a, TextRole role)
{
    const TextTexture* entry = TextureForText(text, size);
    if (!entry)
        return;
    const UiRect box{x, y, x + static_cast<float>(entry->width), y + static_cast<float>(entry->height)};
    if (pFrameLog)
        pFrameLog->texts.push_back({text, box, !clipStack.empty(),
                                    clipStack.empty() ? UiRect{} : clipStack.back(), role,
                                    entry->missingGlyphs});
    const ClippedQuad quad = ClipTexturedQuad(box, clipStack);
    if (IsEmpty(quad.box))
        return;
    AppendQuad(DrawFor(entry->texture, textDraws, textDrawIndices).vertices, quad, r, g, b, a);
}

float MeshSplitterUI::TextWidth(const std::string& text, int size)
{
    if (text.empty())
        return 0.0f;
    const TextTexture* entry = TextureForText(text, size);
    return entry ? static_cast<float>(entry->width) : 0.0f;
}

float MeshSplitterUI::TextHeight(const std::string& text, int size)
{
    if (text.empty())
        return 0.0f;
    const TextTexture* entry = TextureForText(text, size);
    return entry ? static_cast<float>(entry->height) : 0.0f;
}

std::string MeshSplitterUI::FitText(const std::string& text, int size, float maxWidth)
{
    return Fit(text, size, maxWidth, false);
}

std::string MeshSplitterUI::FitTextMiddle(const std::string& text, int size, float maxWidth)
{
    return Fit(text, size, maxWidth, true);
}

std::string MeshSplitterUI::Fit(const std::string& text, int size, float maxWidth, bool keepEnd)
{
    if (TextWidth(text, size) <= maxWidth)
        return text;
    const std::string key =
        std::to_string(size) + (keepEnd ? ":m" : ":") + std::to_string(maxWidth) + ":" + text;
    if (const auto it = fittedTexts.find(key); it != fittedTexts.end())
        return it->second;
    // k characters kept, all at the start or split between start and end; a cut never
    // splits a UTF-8 sequence.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    const auto at = [&](std::size_t k) { return k < starts.size() ? starts[k] : text.size(); };
    const auto kept = [&](std::size_t k) {
        if (!keepEnd)
            return text.substr(0, at(k)) + "...";
        const std::size_t tail = k / 2;
        return text.substr(0, at(k - tail)) + "..." + text.substr(at(starts.size() - tail));
    };
    std::size_t lo = 0, hi = starts.empty() ? 0 : starts.size() - 1;
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (TextWidth(kept(mid), size) <= maxWidth)
            lo = mid;
        else
            hi = mid - 1;
    }
    std::string fitted = kept(lo);
    if (TextWidth(fitted, size) > maxWidth)
        fitted.clear();
    // The texts of a frame repeat frame after frame; a bound keeps changing ones from growing it.
    if (fittedTexts.size() >= 1024)
        fittedTexts.clear();
    fittedTexts.emplace(key, fitted);
    return fitted;
}

std::vector<std::string> MeshSplitterUI::FitTextMiddleApart(const std::vector<std::string>& texts, int size,
                                                            float maxWidth)
{
    std::string key = std::to_string(size) + ":" + std::to_string(maxWidth);
    for (const std::string& text : texts)
        key += '\0' + text;
    if (const auto it = fittedApart.find(key); it != fittedApart.end())
        return it->second;
    std::vector<std::string> fitted(texts.size());
    std::vector<std::string> cut; // the texts too wide, cut together
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (TextWidth(texts[i], size) <= maxWidth) {
            fitted[i] = texts[i];
        } else {
            cut.push_back(texts[i]);
            rows.push_back(i);
        }
    }
    // The rule counts cells; the interface font's cell is its digit's width. A cut text that
    // is still too wide (a fallback face's wider letters) takes one cell less for all.
    const float cell = TextWidth("0", size);
    int columns = cell > 0.0f ? static_cast<int>(maxWidth / cell) : 0;
    std::vector<std::string> apart;
    for (; columns > 3 && !cut.empty(); --columns) {
        apart = GLUtf8::ElideMiddleApart(cut, columns);
        if (std::all_of(apart.begin(), apart.end(),
                        [&](const std::string& text) { return TextWidth(text, size) <= maxWidth; }))
            break;
    }
    for (std::size_t j = 0; j < rows.size(); ++j)
        fitted[rows[j]] = columns > 3 ? apart[j] : FitTextMiddle(cut[j], size, maxWidth);
    if (fittedApart.size() >= 256)
        fittedApart.clear();
    fittedApart.emplace(std::move(key), fitted);
    return fitted;
}

void MeshSplitterUI::Image(unsigned int texture, const UiRect& rect, float opacity)
{
    if (texture == 0 || IsEmpty(rect))
        return;
    const ClippedQuad quad = ClipTexturedQuad(rect, clipStack);
    if (IsEmpty(quad.box))
        return;
    if (pFrameLog)
        pFrameLog->images.push_back(quad.box);
    AppendQuad(DrawFor(texture, imageDraws, imageDrawIndices).vertices, quad, 1.0f, 1.0f, 1.0f,
               opacity);
}

// ----
// [Text textures]
// ----

unsigned int MeshSplitterUI::CachedTextTexture(const std::string& text, int size) const
{
    const auto it = textTextures.find(std::to_string(size) + ":" + text);
    return it == textTextures.end() ? 0 : it->second.texture;
}

TTF_Font* MeshSplitterUI::FontForSize(int size)
{
    if (size == kBaseFontSize)
        return baseFont;
    if (const auto it = fonts.find(size); it != fonts.end())
        return it->second;
    // A failed open is not remembered, so the next request tries again.
    TTF_Font* font = sdl_compat::OpenFont(fontPath.c_str(), size);
    if (font)
        fonts.emplace(size, font);
    return font;
}

TTF_Font* MeshSplitterUI::FallbackFontForSize(std::size_t index, int size)
{
    std::vector<TTF_Font*>& opened = fallbackFonts[size];
    opened.resize(fallbackPaths.size(), nullptr);
    if (!opened[index])
        opened[index] = sdl_compat::OpenFont(fallbackPaths[index].c_str(), size);
    return opened[index];
}

const MeshSplitterUI::TextTexture* MeshSplitterUI::TextureForText(const std::string& text, int size)
{
    std::string key = std::to_string(size) + ":" + text;
    if (const auto it = textTextures.find(key); it != textTextures.end()) {
        it->second.lastUse = ++textTextureUseClock;
        return &it->second;
    }

    TTF_Font* font = FontForSize(size);
    if (!font)
        return nullptr;

    // Runs of characters by the font that draws them: the interface font where it has the
    // glyph, else the first fallback that has it (else the interface font's missing box).
    struct Run
    {
        TTF_Font* font = nullptr;
        std::string text;
    };
    std::vector<Run> runs;
    int missingGlyphs = 0;
    const char* cursor = text.c_str();
    for (;;) {
        const char* begin = cursor;
        std::uint32_t codepoint = 0;
        if (!tarvik_io::DecodeUtf8(cursor, codepoint))
            break;
        TTF_Font* drawer = font;
        if (codepoint >= 0x80 && !sdl_compat::FontHasGlyph(font, codepoint)) {
            for (std::size_t index = 0; index < fallbackPaths.size(); ++index) {
                TTF_Font* candidate = FallbackFontForSize(index, size);
                if (candidate && sdl_compat::FontHasGlyph(candidate, codepoint)) {
                    drawer = candidate;
                    break;
                }
            }
            missingGlyphs += drawer == font;
        }
        if (runs.empty() || runs.back().font != drawer)
            runs.push_back(Run{drawer, {}});
        runs.back().text.append(begin, cursor);
    }

    // Each run drawn on its own and laid side by side, every baseline on the interface
    // font's: the texture keeps that font's top, so mixed text sits where plain text does
    // (a taller fallback loses rows above that top, which its glyphs rarely reach).
    struct Piece
    {
        SDL_Surface* surface = nullptr;
        int top = 0;
    };
    std::vector<Piece> pieces;
    int canvasWidth = 0;
    int canvasHeight = 0;
    const int ascent = sdl_compat::FontAscent(font);
    for (const Run& run : runs) {
        SDL_Surface* rendered = sdl_compat::RenderTextBlended(run.font, run.text);
        if (!rendered && run.font != font)
            rendered = sdl_compat::RenderTextBlended(font, run.text); // a fallback that cannot draw
        if (!rendered)
            continue;
        SDL_Surface* converted = sdl_compat::ConvertToRGBA32(rendered);
        sdl_compat::DestroySurface(rendered);
        if (!converted)
            continue;
        const sdl_compat::SurfacePixels piece = sdl_compat::PixelsOf(converted);
        const int top = run.font == font ? 0 : ascent - sdl_compat::FontAscent(run.font);
        canvasWidth += piece.Width;
        canvasHeight = std::max(canvasHeight, top + piece.Height);
        pieces.push_back(Piece{converted, top});
    }
    if (pieces.empty())
        return nullptr;
    std::vector<unsigned char> canvas;
    sdl_compat::SurfacePixels pixels = sdl_compat::PixelsOf(pieces.front().surface);
    if (pieces.size() > 1 || pieces.front().top != 0) {
        canvas.assign(static_cast<std::size_t>(canvasWidth) * static_cast<std::size_t>(canvasHeight) * 4, 0);
        int left = 0;
        for (const Piece& piece : pieces) {
            const sdl_compat::SurfacePixels source = sdl_compat::PixelsOf(piece.surface);
            for (int row = 0; row < source.Height; ++row) {
                const int y = piece.top + row;
                if (y < 0 || y >= canvasHeight)
                    continue;
                std::copy_n(source.Pixels + static_cast<std::ptrdiff_t>(row) * source.Pitch,
                            static_cast<std::size_t>(source.Width) * 4,
                            canvas.data() + (static_cast<std::size_t>(y) * canvasWidth + left) * 4);
            }
            left += source.Width;
        }
        pixels = sdl_compat::SurfacePixels{canvas.data(), canvasWidth, canvasHeight, canvasWidth * 4};
    }

    TextTexture entry;
    entry.width = pixels.Width;
    entry.height = pixels.Height;
    entry.missingGlyphs = missingGlyphs;
    glGenTextures(1, &entry.texture);
    glBindTexture(GL_TEXTURE_2D, entry.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Left at 1 for the rest of the program. Rows may be padded past width x 4 bytes; the
    // row length covers that and is put back to its default after the upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pixels.Pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixels.Width, pixels.Height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels.Pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    for (const Piece& piece : pieces)
        sdl_compat::DestroySurface(piece.surface);

    entry.lastUse = ++textTextureUseClock;
    return &textTextures.emplace(std::move(key), entry).first->second;
}

void MeshSplitterUI::EvictTextTextures()
{
    if (textTextures.size() <= kTextTextureLimit)
        return;
    // Use stamps are unique, so the oldest (size - keep) entries are exactly those that
    // evicting the least recently used one at a time would remove.
    std::vector<std::pair<std::uint64_t, std::string>> byUse;
    byUse.reserve(textTextures.size());
    for (const auto& [key, entry] : textTextures)
        byUse.emplace_back(entry.lastUse, key);
    const std::size_t evictCount = textTextures.size() - kTextTextureKeep;
    std::nth_element(byUse.begin(), byUse.begin() + static_cast<std::ptrdiff_t>(evictCount - 1),
                     byUse.end());

    std::unordered_set<unsigned int> evicted;
    for (std::size_t i = 0; i < evictCount; ++i) {
        const auto it = textTextures.find(byUse[i].second);
        evicted.insert(it->second.texture);
        glDeleteTextures(1, &it->second.texture);
        textTextures.erase(it);
    }

    std::erase_if(textDraws, [&](const TextDraw& draw) { return evicted.count(draw.texture) != 0; });
    textDrawIndices.clear();
    for (std::size_t i = 0; i < textDraws.size(); ++i)
        textDrawIndices[textDraws[i].texture] = i;
}

} // namespace tarvik::mesh_splitter
