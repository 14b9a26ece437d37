#pragma once
// The asset program's immediate-mode 2D interface: every frame the program calls Begin,
// queues filled rectangles, outlines, text and textured images in window pixels (origin at
// the top left, y downward), optionally inside nested clip rectangles, and calls End.
//
// End draws by kind, not by call: all rectangles, then all text (one draw per text texture),
// then all images (one draw per image texture), so text always lies over rectangles and
// images over text. Each string is rendered once per (point size, string) into a white
// texture whose alpha is the glyph coverage; the cache keeps at most 512 textures between
// frames and drops back to the 384 most recently used when it grows past that.
//
// One instance lives on the thread that owns its GL context (3.3 core or later).

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sdl_compat_ttf_surface.h" // TTF_Font

namespace tarvik::mesh_splitter {

// A rectangle in window pixels: (x1, y1) the top-left corner, (x2, y2) the bottom-right.
struct UiRect
{
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;

    // Edges included.
    bool Contains(float x, float y) const { return x1 <= x && x <= x2 && y1 <= y && y <= y2; }
};

class MeshSplitterUI
{
public:
    struct ColorVertex
    {
        float x, y, r, g, b, a;
    };
    struct TextVertex
    {
        float x, y, u, v, r, g, b, a;
    };
    using ImageVertex = TextVertex;
    struct TextTexture
    {
        unsigned int texture = 0; // GL name
        int width = 0;            // pixels
        int height = 0;
        std::uint64_t lastUse = 0; // textTextureUseClock at the latest use
        int missingGlyphs = 0;     // characters neither the font nor a fallback has
    };
    // What a queued text is to the one who reads it, for a layout check: a button's caption,
    // a field's own text, a name or path of a list (elided in the middle), or anything else.
    enum class TextRole
    {
        Plain,
        Caption,
        Field,
        List,
    };
    struct TextDraw
    {
        unsigned int texture = 0;
        std::vector<TextVertex> vertices;
    };
    struct ImageDraw
    {
        unsigned int texture = 0;
        std::vector<ImageVertex> vertices;
    };

    MeshSplitterUI() = default;
    ~MeshSplitterUI();
    MeshSplitterUI(const MeshSplitterUI&) = delete;
    MeshSplitterUI& operator=(const MeshSplitterUI&) = delete;

    // ---- Life ----------------------------------------------------------------------------
    // Opens the TrueType font at fontPath at 16 points and builds the three GL programs,
    // vertex arrays and buffers on the current context. False when the font library cannot
    // start, the font cannot be opened or a program does not build; nothing is printed, and
    // whatever was made stays until Destroy. A character the font has no glyph for is drawn
    // with the first of fallbackPaths that has one (each opened on first need; files that do
    // not open are passed over), its baseline on the font's.
    bool Init(const std::string& fontPath, std::vector<std::string> fallbackPaths = {});
    // Deletes every GL object and font of this instance. Needs the Init context current when
    // anything was made; safe to call twice.
    void Destroy();

    // ---- Frame ---------------------------------------------------------------------------
    // Starts a frame of width x height pixels (values below 1 count as 1), drops last
    // frame's queue and evicts least recently used text textures past the cache bound.
    void Begin(int width, int height);
    // Draws everything queued since Begin. Leaves depth testing and blending off.
    void End();
    int Width() const { return width; }
    int Height() const { return height; }

    // ---- Clipping ------------------------------------------------------------------------
    // Pushes rect intersected with the clip in force; an empty intersection clips everything.
    void PushClip(const UiRect& rect);
    void PopClip();

    // ---- Queueing (window pixels, colours 0..1) ------------------------------------------
    void Rect(const UiRect& rect, float r, float g, float b, float a);
    // Four bars of thickness t along the inside of rect: top, bottom, left, right.
    void Outline(const UiRect& rect, float r, float g, float b, float a, float thickness);
    // text (UTF-8) with its top-left corner at (x, y); a clipped string shows exactly its
    // visible part. Text whose texture cannot be made is not drawn. role only goes to the
    // frame log.
    void Text(const std::string& text, float x, float y, int size, float r, float g, float b,
              float a, TextRole role = TextRole::Plain);
    // The width text takes at size in pixels (its texture's), 0 when it cannot be drawn.
    float TextWidth(const std::string& text, int size);
    // The height of the box Text queues for text at size (its texture's), 0 when it cannot
    // be drawn.
    float TextHeight(const std::string& text, int size);
    // text when it is at most maxWidth wide at size, else its longest prefix (whole UTF-8
    // characters) with "..." that is; empty when not even "..." fits.
    std::string FitText(const std::string& text, int size, float maxWidth);
    // The same keeping both ends: the longest start and end (whole UTF-8 characters, the start
    // one longer when they differ) with "..." between that fit. For names, whose endings
    // tell them apart.
    std::string FitTextMiddle(const std::string& text, int size, float maxWidth);
    // The texts of rows in sight that share one width, each fitted as FitTextMiddle, except
    // that where two would read alike while the texts differ, both keep the part where they
    // differ (GLUtf8::ElideMiddleApart on the font's cells): "aaaa...alpha...differs", not
    // "aaaa lon... differs" twice. Each answer is at most maxWidth wide.
    std::vector<std::string> FitTextMiddleApart(const std::vector<std::string>& texts, int size, float maxWidth);
    // The whole of texture stretched over rect, its first row at the top; opacity is passed
    // to the shader as it is. Nothing for texture 0.
    void Image(unsigned int texture, const UiRect& rect, float opacity);

    // ---- Inspection (read-only) ----------------------------------------------------------
    // What a frame queued, for a layout check: each text with its texture's box and the clip
    // in force, each image's rectangle and each outlined box (a field's, a button's, a
    // panel's border). Recorded while pFrameLog is set; Begin clears it.
    struct QueuedText
    {
        std::string text;
        UiRect box;
        bool clipped = false;
        UiRect clip;
        TextRole role = TextRole::Plain;
        // Characters drawn as the font's missing-glyph box.
        int missingGlyphs = 0;
    };
    struct FrameLog
    {
        std::vector<QueuedText> texts;
        std::vector<UiRect> images;
        std::vector<UiRect> outlines;
    };
    FrameLog* pFrameLog = nullptr;
    std::size_t TextTextureCount() const { return textTextures.size(); }
    // The texture of (text, size) when cached, else 0; does not count as a use.
    unsigned int CachedTextTexture(const std::string& text, int size) const;

private:
    TTF_Font* FontForSize(int size);
    std::string Fit(const std::string& text, int size, float maxWidth, bool keepEnd);
    // Fallback index at size; null when it does not open (tried again at the next need).
    TTF_Font* FallbackFontForSize(std::size_t index, int size);
    const TextTexture* TextureForText(const std::string& text, int size);
    void EvictTextTextures();

    unsigned int colorProgram = 0;
    unsigned int colorVao = 0;
    unsigned int colorVbo = 0;
    unsigned int textProgram = 0;
    unsigned int textVao = 0;
    unsigned int textVbo = 0;
    int colorSizeLocation = -1;
    int textSizeLocation = -1;
    int textTextureLocation = -1;
    unsigned int imageProgram = 0;
    unsigned int imageVao = 0;
    unsigned int imageVbo = 0;
    int imageSizeLocation = -1;
    int imageTextureLocation = -1;

    TTF_Font* baseFont = nullptr; // 16 points
    std::string fontPath;
    std::map<int, TTF_Font*> fonts; // point size -> font, sizes other than 16
    std::vector<std::string> fallbackPaths;
    std::map<int, std::vector<TTF_Font*>> fallbackFonts; // point size -> one per path, null until opened
    bool ttfStarted = false;        // this instance holds a font library reference

    int width = 1;
    int height = 1;
    // FitText's answers by size, width and text.
    std::unordered_map<std::string, std::string> fittedTexts;
    // FitTextMiddleApart's, by size, width and texts.
    std::unordered_map<std::string, std::vector<std::string>> fittedApart;

    std::vector<ColorVertex> colorVertices;
    std::vector<TextDraw> textDraws;   // entries persist across frames, emptied by Begin
    std::vector<ImageDraw> imageDraws; // likewise, one per image texture ever drawn
    std::unordered_map<unsigned int, std::size_t> textDrawIndices;
    std::unordered_map<unsigned int, std::size_t> imageDrawIndices;

    std::unordered_map<std::string, TextTexture> textTextures; // "size:text" -> texture
    std::uint64_t textTextureUseClock = 0;

    std::vector<UiRect> clipStack; // top is the clip in force
};

} // namespace tarvik::mesh_splitter
