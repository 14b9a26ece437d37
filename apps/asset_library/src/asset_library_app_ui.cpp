// The asset library's 2D interface and its font.
#include "asset_library_app.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "asset_library_app_layout.h"
#include "asset_library_ui_format.h"
#include "platform/sdl_compat_window.h"
#include "services/fallback_fonts.h"
#include "ui/glutf8.h"

namespace tarvik::asset_library_app {

using namespace tarvik::asset_library;

namespace {

using Ui = mesh_splitter::MeshSplitterUI;

// A colour passed as one argument to the text lambdas in RenderUI. It is built with positional
// braces, so the order red, green, blue, alpha must stay.
struct Colour
{
    float r, g, b, a;
};

// Fixed-point text with the given number of decimals, rounded by snprintf. The buffer holds 63
// characters and snprintf cuts anything longer, so a huge value loses its last digits instead of
// overrunning the array.
std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace

// Puts a comma before each group of three digits counted from the right: for 1234567 there are 6
// digits left at i = 1 and 3 left at i = 4, which gives "1,234,567".
std::string FormatCount(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // The test on i keeps a comma from leading the text when the number of digits is itself a
        // multiple of three, as in 123456.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string FormatFps(double value)
{
    if (!std::isfinite(value) || value <= 0.0)
        return "-";
    return Fixed(value, value < 100.0 ? 1 : 0);
}

// Treats unusable values as FormatFps does. Short times get a second decimal: 4.2 gives "4.20 ms"
// and 16.67 gives "16.7 ms".
std::string FormatMilliseconds(double value)
{
    if (!std::isfinite(value) || value <= 0.0)
        return "-";
    return Fixed(value, value < 10.0 ? 2 : 1) + " ms";
}

// Cuts a text to at most maxLength bytes, not characters, with the dots counted in: ten ASCII
// letters with a limit of 8 keep five letters and "...". A limit of 3 or less leaves no place for
// dots, so the text is then simply cut.
std::string Shorten(const std::string& text, std::size_t maxLength)
{
    if (text.size() <= maxLength)
        return text;
    const bool dots = maxLength > 3;
    std::size_t cut = dots ? maxLength - 3 : maxLength;
    // Back off to the start of the character the cut falls into (a UTF-8 character has at
    // most three continuation bytes; longer runs are not UTF-8 and are cut where they are).
    std::size_t start = cut;
    // Reading text[start] is in range because the text is longer than maxLength here, so cut lies
    // before its end. Bytes of the form 10xxxxxx continue a character: with a limit of 4, three
    // two-byte characters give cut 1, which falls inside the first one, and the result is just
    // "...".
    for (int back = 0; back < 3 && start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80; ++back)
        --start;
    // If the byte reached is still a continuation byte after the steps back, the original cut
    // stands.
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80)
        cut = start;
    return text.substr(0, cut) + (dots ? "..." : "");
}

// Builds the caption of one tile: its number counted from 1, the selection mark, the mode and then
// the name, cut at its end to the room that is left.
std::string ViewportLabelText(std::size_t slot, bool selected, const std::string& mode, const std::string& name,
                              float tileWidth)
{
    const std::string prefix = std::to_string(slot + 1) + (selected ? "  SELECTED  " : "  ") + mode + "  ";
    // Allows one byte of text for every 8 pixels, and at least 8. A 320 pixel tile has room for
    // 40: the prefix "1  Solid  " takes 10 and leaves 30 for the name. A prefix that fills the
    // room still leaves the name 4, which is one letter and "...".
    const std::size_t room = static_cast<std::size_t>(std::max(8.0f, tileWidth * 0.125f));
    return prefix + Shorten(name, prefix.size() < room ? room - prefix.size() : 4);
}

// The same caption, but a name that has to be cut is compared with the names in others, so that
// two names differing only in their middle do not end up with the same caption.
std::string ViewportLabelText(std::size_t slot, bool selected, const std::string& mode, const std::string& name,
                              float tileWidth, const std::vector<std::string>& others)
{
    const std::string plain = ViewportLabelText(slot, selected, mode, name, tileWidth);
    const std::vector<std::string> alike = WithAlikeTexts({name}, others.size(), [&](std::size_t i) -> const std::string& {
        return others[i];
    });
    // The plain caption is enough when no other name resembles this one, or when it ends with the
    // whole name and so nothing was cut.
    if (alike.size() < 2 || plain.ends_with(name))
        return plain;
    // The prefix and the room must be worked out exactly as in the overload above, or the caption
    // would change its layout depending on which way the name was cut.
    const std::string prefix = std::to_string(slot + 1) + (selected ? "  SELECTED  " : "  ") + mode + "  ";
    const std::size_t room = static_cast<std::size_t>(std::max(8.0f, tileWidth * 0.125f));
    const int columns = static_cast<int>(prefix.size() < room ? room - prefix.size() : 4);
    // The name was put first into alike, so front() is its own shortened form. It gets at least 8
    // columns, against 4 in the plain caption, because a middle cut needs space for a start, the
    // differing part and an end.
    return prefix + GLUtf8::ElideMiddleApart(alike, std::max(columns, 8)).front();
}

// Returns the given texts in their order, followed by those of the count texts from textAt that
// resemble one of them. Callers rely on that order: they read their own results from the front and
// ignore the rest, which only influence where the cut falls.
std::vector<std::string> WithAlikeTexts(std::vector<std::string> shown, std::size_t count,
                                        const std::function<const std::string&(std::size_t)>& textAt)
{
    const std::size_t own = shown.size();
    // Two different texts are alike when their first four and last four bytes agree, such as
    // "chair_red_v01" and "chair_old_v01". Texts shorter than four bytes are never alike, and the
    // length test also keeps a.size() - n from wrapping below zero.
    const auto alike = [](const std::string& a, const std::string& b) {
        constexpr std::size_t n = 4;
        return a != b && a.size() >= n && b.size() >= n && a.compare(0, n, b, 0, n) == 0 &&
               a.compare(a.size() - n, n, b, b.size() - n, n) == 0;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& text = textAt(i);
        // Computed anew in each round, because push_back may move the vector's storage and leave
        // an older iterator dangling. It ends after the caller's own texts, so a text is compared
        // with those only and additions do not draw in further ones.
        const auto end = shown.begin() + static_cast<std::ptrdiff_t>(own);
        // The search covers the additions too, so a text occurring several times in the source is
        // added once.
        if (std::find(shown.begin(), shown.end(), text) == shown.end() &&
            std::any_of(shown.begin(), end, [&](const std::string& s) { return alike(s, text); }))
            shown.push_back(text);
    }
    return shown;
}

// The total number of entries is not known while scanning, so the fraction only approaches its
// end: 0 entries give 0, 512 give 0.5, and from 8022 on it stays at 0.94. Only a ready result
// fills the bar.
float ScanProgressFraction(std::uint64_t entriesScanned, bool resultReady)
{
    if (resultReady)
        return 1.0f;
    const double entries = static_cast<double>(entriesScanned);
    return static_cast<float>(std::min(0.94, entries / (entries + 512.0)));
}

// The order is the order of preference, since FirstRegularFile takes the first match: the font
// beside the executable, then the one in the share directory next to the executable's own, then
// system fonts.
std::vector<std::filesystem::path> AssetFontCandidates(const std::filesystem::path& executable)
{
    const std::filesystem::path fontName = "JetBrainsMono-Medium.ttf";
    std::vector<std::filesystem::path> candidates;
    // Relative candidates would resolve against the current directory, where any file may
    // lie: without an absolute executable path they are skipped.
    if (executable.is_absolute()) {
        const std::filesystem::path directory = executable.parent_path();
        candidates.push_back(directory / "assets" / fontName);
        candidates.push_back(directory / ".." / "share" / "tarvik" / "assets" / fontName);
    }
    candidates.emplace_back("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    candidates.emplace_back("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf");
    return candidates;
}

// Returns one inner list per fallback font, in the order of UnicodeFallbackFonts, each with the
// application's own copies ahead of the system's.
std::vector<std::vector<std::filesystem::path>> AssetFallbackFontCandidates(const std::filesystem::path& executable)
{
    std::vector<std::vector<std::filesystem::path>> fonts;
    for (const tarvik_io::FallbackFont& font : tarvik_io::UnicodeFallbackFonts()) {
        // This reference is valid only until the next emplace_back on fonts, which comes in the
        // next round of the loop.
        std::vector<std::filesystem::path>& candidates = fonts.emplace_back();
        if (executable.is_absolute()) {
            const std::filesystem::path directory = executable.parent_path();
            candidates.push_back(directory / "assets" / font.FileName);
            candidates.push_back(directory / ".." / "share" / "tarvik" / "assets" / font.FileName);
        }
        candidates.push_back(std::filesystem::path(font.SystemDirectory) / font.FileName);
    }
    return fonts;
}

namespace {

// Resolves the running program through Linux's /proc. On failure the path is empty and therefore
// not absolute, so the candidate functions above offer system fonts only.
std::filesystem::path ExecutablePath()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : executable;
}

// The first candidate that is a file; empty when none is. A candidate whose status cannot be
// read (a directory without access) is skipped.
std::string FirstRegularFile(const std::vector<std::filesystem::path>& candidates)
{
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate.string();
    }
    return {};
}

} // namespace

// An override replaces the whole candidate list: if none of its entries is a file, the result is
// empty and the standard places are not tried. An empty result means that no font was found.
std::string AssetLibraryApp::FindFontPath() const
{
    return FirstRegularFile(fontCandidatesOverride ? *fontCandidatesOverride : AssetFontCandidates(ExecutablePath()));
}

// A font with no file in any of its places is dropped, so positions in the result need not match
// those in the fallback list. The override used by FindFontPath plays no part here.
std::vector<std::string> AssetLibraryApp::FindFallbackFontPaths() const
{
    std::vector<std::string> paths;
    for (const std::vector<std::filesystem::path>& candidates : AssetFallbackFontCandidates(ExecutablePath()))
        if (std::string path = FirstRegularFile(candidates); !path.empty())
            paths.push_back(std::move(path));
    return paths;
}

// Draws the fill first, then the border, then the caption, so that each lies over the one before.
void AssetLibraryApp::RenderButton(const std::string& label, const UiRect& rect, bool active, int fontPx)
{
    if (active)
        ui.Rect(rect, 0.16f, 0.28f, 0.36f, 1.0f);
    else
        ui.Rect(rect, 0.1f, 0.14f, 0.19f, 1.0f);
    if (active)
        ui.Outline(rect, 0.32f, 0.62f, 0.92f, 1.0f, 1.0f);
    else
        ui.Outline(rect, 0.22f, 0.3f, 0.42f, 1.0f, 1.0f);
    // The common 13 pixel caption has fixed offsets suited to the 28 pixel header buttons. Other
    // sizes are centred by height, but never closer than 4 pixels to the top edge.
    const float x = fontPx == 13 ? rect.x1 + 8.0f : rect.x1 + 10.0f;
    const float y = fontPx == 13 ? rect.y1 + 5.0f
                                 : rect.y1 + std::max(4.0f, (rect.y2 - rect.y1 - static_cast<float>(fontPx)) * 0.5f);
    // A caption wider than its button ends in "..." inside it.
    ui.Text(ui.FitText(label, fontPx, rect.x2 - x - 4.0f), x, y, fontPx, 0.82f, 0.88f, 0.96f, 1.0f,
            Ui::TextRole::Caption);
}

// Draws the whole interface between one ui.Begin and ui.End. Later calls paint over earlier ones,
// so backgrounds come before their contents, and each PushClip needs its PopClip before the next
// section or that section would be cut to the wrong area.
void AssetLibraryApp::RenderUI()
{
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    const AssetPreviewLayout layout = ComputeAssetPreviewLayout(width, height, kInspectorWidth);
    // The time is read once per frame and serves both the timed look and the cinema bar, so the
    // seconds shown and the bar's length describe the same moment.
    const std::uint64_t ticks = sdl_compat::GetTicks();
    drawnTimedLook = TimedLookAt(ticks);
    ui.Begin(width, height);

    // Header.
    ui.Rect(UiRect{0.0f, 0.0f, W, H}, 0.025f, 0.035f, 0.055f, 1.0f);
    ui.Rect(UiRect{0.0f, 0.0f, W, 70.0f}, 0.055f, 0.075f, 0.11f, 1.0f);
    ui.Text("GL ASSET LIBRARY", 18.0f, 14.0f, 17, 0.88f, 0.94f, 1.0f, 1.0f);
    // All header buttons share the same height span. The left group has fixed positions, while the
    // right group is measured back from W and so follows the window's right edge.
    const auto headerRect = [](float x1, float x2) { return UiRect{x1, 16.0f, x2, 44.0f}; };
    RenderButton("Rescan", headerRect(202.0f, 278.0f), false, 13);
    RenderButton("Folder", headerRect(284.0f, 356.0f), false, 13);

    // The search field, or in its place the typed asset path.
    const UiRect searchRect = SearchFieldRect();
    if (searchActive || pathEntryActive) {
        ui.Rect(searchRect, 0.1f, 0.1f, 0.15f, 1.0f);
        ui.Outline(searchRect, 0.28f, 0.56f, 0.86f, 1.0f, 1.0f);
    } else {
        ui.Rect(searchRect, 0.075f, 0.1f, 0.15f, 1.0f);
        ui.Outline(searchRect, 0.16f, 0.25f, 0.36f, 1.0f, 1.0f);
    }
    // Path entry takes precedence if both modes are on. The search text lives in its own string,
    // so it shows again once path entry ends.
    const std::string& fieldText = pathEntryActive ? assetPathInput : search;
    ui.PushClip(searchRect);
    if (!fieldText.empty()) {
        // The highlight starts 2 pixels before the text and ends 2 pixels after it. It is drawn
        // first, so that the text stays readable on top.
        if (textFieldAllSelected && (searchActive || pathEntryActive))
            ui.Rect(UiRect{searchRect.x1 + 7.0f, 20.0f, searchRect.x1 + 11.0f + ui.TextWidth(fieldText, 13), 40.0f},
                    0.2f, 0.42f, 0.72f, 1.0f);
        ui.Text(fieldText, searchRect.x1 + 9.0f, 22.0f, 13, 0.88f, 0.92f, 0.98f, 1.0f, Ui::TextRole::Field);
    } else if (pathEntryActive) {
        // The keys' hint is left out where the field is too narrow for it.
        std::string hint = "Folder or .glb path (Enter applies, Esc cancels)";
        // The 18 pixels are the 9 pixel margin at which the text starts, taken once for each side.
        if (ui.TextWidth(hint, 13) > searchRect.x2 - searchRect.x1 - 18.0f)
            hint = "Folder or .glb path";
        ui.Text(hint, searchRect.x1 + 9.0f, 22.0f, 13, 0.5f, 0.56f, 0.66f, 1.0f, Ui::TextRole::Field);
    } else {
        ui.Text("Search assets (Ctrl+F)", searchRect.x1 + 9.0f, 22.0f, 13, 0.5f, 0.56f, 0.66f, 1.0f,
                Ui::TextRole::Field);
    }
    ui.PopClip();

    RenderButton(category, headerRect(W - 628.0f, W - 516.0f), false, 13);
    const char* viewLabel = viewMode == ViewMode::Textured ? "Textured" : viewMode == ViewMode::Solid ? "Solid" : "Wire";
    RenderButton(viewLabel, headerRect(W - 508.0f, W - 426.0f), viewMode == ViewMode::Textured, 13);
    RenderButton("Frame", headerRect(W - 418.0f, W - 350.0f), false, 13);
    const bool cinemaOn = cinemaCycle.Enabled();
    RenderButton(cinemaOn ? "Cinema*" : "Cinema", headerRect(W - 342.0f, W - 250.0f), cinemaOn, 13);

    if (cinemaOn) {
        const bool paused = cinemaCycle.PausedForLoading();
        ui.Rect(UiRect{0.0f, 42.0f, W, 68.0f}, 0.035f, 0.07f, 0.105f, 1.0f);
        ui.Text(paused ? "CINEMA PAUSED" : "CINEMA NEXT ASSET", 16.0f, 49.0f, 11, 0.56f, 0.76f, 0.94f, 1.0f);
        const UiRect track = CinemaTrackRect();
        ui.Rect(track, 0.025f, 0.045f, 0.072f, 1.0f);
        const double progress = cinemaCycle.ProgressFraction(ticks);
        // No fill is drawn at zero, which leaves the empty track visible.
        if (progress > 0.0)
            ui.Rect(UiRect{track.x1, track.y1, track.x1 + (track.x2 - track.x1) * static_cast<float>(progress),
                           track.y2},
                    0.16f, 0.64f, 0.98f, 1.0f);
        ui.Outline(track, 0.2f, 0.48f, 0.74f, 1.0f, 1.0f);
        // The seconds come from the look computed at the start of this frame. While the cycle is
        // paused for loading, a word stands in their place.
        const std::string left = paused ? "LOAD" : std::to_string(drawnTimedLook.countdown.secondsLeft) + "s";
        ui.Text(left, track.x2 + 9.0f, 49.0f, 11, 0.82f, 0.9f, 0.98f, 1.0f);
    }

    // While the benchmark is on, its own rotation setting decides, so the button shows what
    // applies then and not the ordinary switch.
    const bool rotating = benchmarkSettings.enabled ? benchmarkSettings.autoRotate : autoRotate;
    RenderButton(rotating ? "Rotate*" : "Rotate", headerRect(W - 242.0f, W - 154.0f), rotating, 13);
    RenderButton(showGrid ? "Grid*" : "Grid", headerRect(W - 146.0f, W - 76.0f), showGrid, 13);
    RenderButton(showLighting ? "Light*" : "Light", headerRect(W - 72.0f, W - 8.0f), showLighting, 13);

    // Thumbnail rail: only the visible cards are visited, whatever the catalogue's size.
    const UiRect rail = ToUiRect(layout.Rail);
    ui.Rect(rail, 0.035f, 0.05f, 0.075f, 1.0f);
    ui.Outline(rail, 0.13f, 0.22f, 0.34f, 1.0f, 1.0f);
    const UiRect cards = ToUiRect(layout.Cards);
    // The range is half open, from first up to but not including end, and counts positions in the
    // filtered list, not record indices.
    const auto [first, end] = VerticalCardRange(thumbnailScroll, thumbnailScroll + ThumbnailViewportHeight(),
                                                kCardStep, filteredIndices.size());
    ui.PushClip(cards);
    // A card scrolled partly out of the list shows only the lines that fit whole: half a line
    // cut by the list's edge is not read.
    const auto cardText = [&](const std::string& text, float x, float y, int size, const Colour& c,
                              Ui::TextRole role = Ui::TextRole::Plain) {
        // The height is measured for the actual text, and a line must lie wholly between the top
        // and bottom of the list to be drawn.
        if (y >= cards.y1 && y + ui.TextHeight(text, size) <= cards.y2)
            ui.Text(text, x, y, size, c.r, c.g, c.b, c.a, role);
    };
    const std::vector<AssetRecord>& records = index.Records();
    // The names and categories of the cards in sight are cut together: each keeps its start
    // and end, and two alike but for their middle keep the part where they differ.
    constexpr float cardWidth = 152.0f;
    // Leaves 7 pixels on each side of the card, matching the x + 7 at which the names and
    // categories are drawn.
    const float textRoom = cardWidth - 14.0f;
    // The catalogue's names alike to one in sight are cut with them, so a lone search result
    // reads apart from the models the search left out.
    std::vector<std::string> names, categories;
    for (std::size_t position = first; position < end; ++position) {
        names.push_back(records[filteredIndices[position]].name);
        categories.push_back(records[filteredIndices[position]].category);
    }
    // Taking a pointer to the member lets the same code serve names and categories.
    const auto catalogue = [&](std::string AssetRecord::*field, std::vector<std::string> shown) {
        return WithAlikeTexts(std::move(shown), records.size(),
                              [&](std::size_t i) -> const std::string& { return records[i].*field; });
    };
    // The visible cards' texts stay at the front of the result, so position - first finds the
    // right one below. The alike names behind them are fitted too but not drawn.
    const std::vector<std::string> shownNames = ui.FitTextMiddleApart(catalogue(&AssetRecord::name, names), 12, textRoom);
    const std::vector<std::string> shownCategories =
        ui.FitTextMiddleApart(catalogue(&AssetRecord::category, categories), 10, textRoom);
    // Plain copies for the nameLine lambda further down, because first and end are structured
    // bindings, which not every compiler lets a lambda capture.
    const std::size_t firstCard = first, endCard = end;
    for (std::size_t position = first; position < end; ++position) {
        // Two numberings meet here: position is the place in the filtered list and sets the height
        // on screen, while recordIndex is the place in the whole catalogue and is what
        // selectedIndex refers to.
        const std::uint64_t recordIndex = filteredIndices[position];
        const AssetRecord& record = records[recordIndex];
        const float x = cards.x1;
        const float y = static_cast<float>(position) * kCardStep + cards.y1 - thumbnailScroll;
        const UiRect card{x, y, x + cardWidth, y + 142.0f};
        // The sign is tested before the cast, because a negative selectedIndex would turn into a
        // huge unsigned number.
        if (selectedIndex >= 0 && static_cast<std::uint64_t>(selectedIndex) == recordIndex) {
            ui.Rect(card, 0.1f, 0.16f, 0.24f, 1.0f);
            ui.Outline(card, 0.25f, 0.62f, 0.96f, 1.0f, 2.0f);
        } else {
            ui.Rect(card, 0.065f, 0.085f, 0.12f, 1.0f);
            ui.Outline(card, 0.13f, 0.23f, 0.34f, 1.0f, 1.0f);
        }
        const UiRect image{x + 3.0f, y + 3.0f, x + 149.0f, y + 85.0f};
        // A texture of 0 means there is no picture to draw. The card then shows the model's
        // failure if one is recorded, and otherwise says that the picture is still being rendered.
        if (const std::uint32_t texture = LoadThumbnailTexture(record.thumbnailPath)) {
            ui.Image(texture, image, 1.0f);
        } else if (const std::string* failure = ModelFailure(record.path)) {
            ui.Rect(image, 0.08f, 0.11f, 0.16f, 1.0f);
            cardText("failed", x + 28.0f, y + 30.0f, 11, Colour{0.92f, 0.5f, 0.56f, 1.0f});
            cardText(ui.FitText(*failure, 9, card.x2 - card.x1 - 14.0f), x + 7.0f, y + 52.0f, 9,
                     Colour{0.78f, 0.56f, 0.6f, 1.0f});
        } else {
            ui.Rect(image, 0.08f, 0.11f, 0.16f, 1.0f);
            cardText("rendering", x + 28.0f, y + 37.0f, 11, Colour{0.48f, 0.6f, 0.72f, 1.0f});
        }
        // Inside the card's border.
        cardText(shownNames[position - first], x + 7.0f, y + 94.0f, 12, Colour{0.86f, 0.91f, 0.98f, 1.0f},
                 Ui::TextRole::List);
        cardText(shownCategories[position - first], x + 7.0f, y + 113.0f, 10, Colour{0.5f, 0.64f, 0.78f, 1.0f},
                 Ui::TextRole::List);
    }
    ui.PopClip();

    const UiRect bar = ThumbnailScrollBarRect();
    ui.Rect(UiRect{bar.x1, bar.y1 + 1.0f, bar.x2, bar.y2 - 1.0f}, 0.018f, 0.028f, 0.045f, 1.0f);
    ui.Outline(bar, 0.12f, 0.22f, 0.34f, 1.0f, 1.0f);
    const UiRect thumb = ThumbnailScrollThumbRect();
    const float thumbOutline = thumbnailScrollbarDragging ? 2.0f : 1.0f;
    // With nothing to scroll the thumb is still drawn, but in dull colours.
    if (ThumbnailMaxScroll() > 0.0f) {
        ui.Rect(thumb, 0.18f, 0.38f, 0.62f, 1.0f);
        ui.Outline(thumb, 0.38f, 0.72f, 0.98f, 1.0f, thumbOutline);
    } else {
        ui.Rect(thumb, 0.075f, 0.11f, 0.16f, 1.0f);
        ui.Outline(thumb, 0.14f, 0.22f, 0.3f, 1.0f, thumbOutline);
    }

    // Preview area: the background the 3D previews are drawn over later in the frame.
    const UiRect viewport = ToUiRect(layout.Viewport);
    ui.Rect(viewport, 0.045f, 0.06f, 0.09f, 1.0f);
    ui.Outline(viewport, 0.13f, 0.22f, 0.34f, 1.0f, 1.0f);
    const std::vector<PreviewRect> tiles = ComputeAssetViewportTiles(layout.Viewport, viewportCount, 6.0f);
    for (const PreviewRect& tile : tiles)
        ui.Outline(ToUiRect(tile), 0.18f, 0.34f, 0.5f, 1.0f, 1.0f);
    // A model that failed to load leaves its tile empty: the tile says why.
    if (const AssetRecord* shown = SelectedAsset(); shown && !tiles.empty() && !model.IsLoaded()) {
        // Without a recorded failure the tile stays empty, since the model may still be loading.
        if (const std::string* failure = ModelFailure(shown->path))
            RenderTileFailure(ToUiRect(tiles.front()), shown->name, *failure);
    }
    // Slot 0 is the main model, handled above. Slot n uses entry n - 1 of the additional models,
    // and both lengths are checked because there can be more tiles than entries.
    for (std::size_t slot = 1; slot < tiles.size() && slot - 1 < additionalViewportModels.size(); ++slot) {
        const AdditionalViewportModel& entry = additionalViewportModels[slot - 1];
        if (const AssetRecord* shown = ViewportAssetAtSlot(slot); shown && !entry.model && !entry.failure.empty())
            RenderTileFailure(ToUiRect(tiles[slot]), shown->name, entry.failure);
    }

    // Inspector.
    const UiRect inspector = ToUiRect(layout.Inspector);
    const float x0 = inspector.x1 + 12.0f;
    ui.Rect(inspector, 0.045f, 0.06f, 0.09f, 1.0f);
    ui.Outline(inspector, 0.13f, 0.22f, 0.34f, 1.0f, 1.0f);
    ui.Text("INSPECTOR", x0, inspector.y1 + 12.0f, 15, 0.55f, 0.76f, 0.94f, 1.0f);
    const UiRect deleteButton = DeleteButtonRect();
    // A rectangle without width means there is no delete button in this layout.
    if (deleteButton.x2 > deleteButton.x1) {
        const bool viewportChosen = SelectedViewportAsset() != nullptr;
        RenderButton(viewportChosen ? "Delete selected" : "Delete", deleteButton, viewportChosen, 13);
    }
    RenderButton(benchmarkSettings.enabled ? "Benchmark*" : "Benchmark", BenchmarkButtonRect(),
                 benchmarkSettings.enabled, 13);

    const AssetRecord* selected = SelectedAsset();
    if (!selected) {
        ui.Text("Select a GLB to inspect it.", x0, inspector.y1 + 48.0f, 14, 0.58f, 0.68f, 0.8f, 1.0f);
    } else if (benchmarkSettings.enabled) {
        RenderBenchmarkInspector(inspector, *selected);
    } else {
        const AssetRecord& s = *selected;
        const Colour plain{0.88f, 0.9f, 0.96f, 1.0f};
        const Colour heading{0.55f, 0.76f, 0.94f, 1.0f};
        // Each line cut to the column; a line that would reach the controls below the
        // inspector (viewports, cinema, frame limit) is left out rather than drawn under them.
        const float textRight = inspector.x2 - 12.0f;
        const float textBottom = ViewportPanelRect().y1 - 2.0f;
        // Takes 1.2 times the font size as the line's height: a 13 pixel line needs 15.6 pixels
        // above textBottom.
        const auto fits = [&](float y, int size) { return y + static_cast<float>(size) * 1.2f <= textBottom; };
        const auto line = [&](const std::string& text, float y, int size, const Colour& c) {
            if (fits(y, size))
                ui.Text(ui.FitText(text, size, textRight - x0), x0, y, size, c.r, c.g, c.b, c.a);
        };
        // A name, a category or a path loses its middle, so that its end shows; what follows
        // it on the line (a size) shows whole. It is cut together with the same line of the
        // cards in sight and of the catalogue's models alike to it: a model alike but for its
        // middle to one of them keeps the part where they differ, scrolled away or not.
        const auto nameLine = [&](std::string AssetRecord::*field, const std::string& after, float y, int size,
                                  const Colour& c) {
            if (!fits(y, size))
                return;
            // The selected asset's own text goes in first, so front() below is its shortened form
            // whatever else is added.
            std::vector<std::string> lines{s.*field};
            for (std::size_t position = firstCard; position < endCard; ++position)
                if (const AssetRecord& card = records[filteredIndices[position]]; &card != &s)
                    lines.push_back(card.*field);
            lines = WithAlikeTexts(std::move(lines), records.size(),
                                   [&](std::size_t i) -> const std::string& { return records[i].*field; });
            const float room = textRight - x0 - ui.TextWidth(after, size);
            ui.Text(ui.FitTextMiddleApart(lines, size, room).front() + after, x0, y, size, c.r, c.g, c.b, c.a,
                    Ui::TextRole::List);
        };
        const float y = inspector.y1 + 47.0f;
        nameLine(&AssetRecord::name, {}, y, 18, Colour{0.9f, 0.95f, 1.0f, 1.0f});
        // A megabyte is 1024 times 1024 bytes here, so 5767168 bytes show as 5.5 MB.
        nameLine(&AssetRecord::category, "   |   " + Fixed(static_cast<double>(s.fileSize) / 1048576.0, 1) + " MB",
                 y + 33.0f, 13, Colour{0.68f, 0.78f, 0.88f, 1.0f});
        nameLine(&AssetRecord::relativePath, {}, y + 58.0f, 12, Colour{0.52f, 0.64f, 0.76f, 1.0f});
        line("LOD QUALITY", y + 89.0f, 14, heading);

        const float selectorTop = LODSelectorTop();
        // Option 0 is Auto and option n stands for level n - 1, so the third button after Auto is
        // labelled 2. LODOptionRect takes the option number, not the level.
        for (int option = 0; option < 8; ++option)
            RenderButton(option == 0 ? "Auto" : std::to_string(option - 1), LODOptionRect(option),
                         requestedLOD == (option == 0 ? AssetLODLevel::Auto : static_cast<AssetLODLevel>(option - 1)),
                         13);
        line("Active " + AssetLODLevelName(activeLOD), selectorTop + 42.0f, 13, plain);

        const float actionTop = LODActionTop();
        RenderButton("Generate LODs", UiRect{x0, actionTop, x0 + 145.0f, actionTop + 30.0f}, false, 13);
        RenderButton("Regenerate", UiRect{x0 + 151.0f, actionTop, inspector.x2 - 12.0f, actionTop + 30.0f}, false, 13);

        // Without a manifest, lodManifestLoaded separates a cache that failed from one that is
        // missing. A queued, running or failed job then overrides this, so a cache being
        // regenerated shows "Generating" even though a manifest is present.
        std::string cacheState = hasLODManifest ? "Ready" : lodManifestLoaded ? "Failed" : "Missing";
        if (lodGenerator) {
            const AssetLODJobState job = lodGenerator->Query(s.path).state;
            if (job == AssetLODJobState::Queued || job == AssetLODJobState::Generating)
                cacheState = "Generating";
            else if (job == AssetLODJobState::Failed)
                cacheState = "Failed";
        }
        line("Cache " + cacheState, actionTop + 44.0f, 13,
             cacheState == "Ready" ? Colour{0.55f, 0.82f, 0.68f, 1.0f} : Colour{0.82f, 0.56f, 0.62f, 1.0f});

        const InspectorFigures figures = SelectedInspectorFigures();
        // An empty notLoaded is the sign that the other figures are filled in. The same test
        // guards the geometry lines below.
        if (!figures.notLoaded.empty()) {
            line("Not loaded", actionTop + 69.0f, 14, Colour{0.92f, 0.5f, 0.56f, 1.0f});
            line(figures.notLoaded, actionTop + 94.0f, 12, Colour{0.82f, 0.62f, 0.66f, 1.0f});
        } else {
            line(figures.lodTriangles, actionTop + 69.0f, 13, plain);
            line(figures.reduction, actionTop + 94.0f, 13, Colour{0.62f, 0.78f, 0.92f, 1.0f});
        }

        // On a short window the geometry lines close up (down to 17 pixels apart) before the
        // last ones are left out.
        const float fullGeometry = actionTop + 132.0f;
        // The 27 pixels lead from the heading to the first line, and the last line needs 16, which
        // leaves four steps between five lines. With 119 pixels below fullGeometry the step is
        // (119 - 27 - 16) / 4 = 19. It is 24 from 139 pixels upwards and 17 at 111 or fewer.
        const float step = std::clamp((textBottom - (fullGeometry + 27.0f) - 16.0f) / 4.0f, 17.0f, 24.0f);
        // The heading moves up by as much as one step shrank, at most 7 pixels, which wins a
        // little more room for the lines below it.
        const float geometry = fullGeometry - (24.0f - step);
        line("GEOMETRY", geometry, 14, heading);
        // This position applies while the geometry lines are missing. Once they are drawn it is
        // replaced by one that follows the last line and the step in use.
        float metadataY = geometry + 133.0f;
        if (figures.notLoaded.empty()) {
            line(figures.vertices, geometry + 27.0f, 13, plain);
            line(figures.sourceTriangles, geometry + 27.0f + step, 13, plain);
            line(figures.drawnTriangles, geometry + 27.0f + 2.0f * step, 13, plain);
            line(std::to_string(s.stats.primitives) + " primitives   " + std::to_string(s.stats.materials) +
                     " materials",
                 geometry + 27.0f + 3.0f * step, 13, plain);
            line(std::to_string(s.stats.textures) + " textures", geometry + 27.0f + 4.0f * step, 13, plain);
            metadataY = geometry + 27.0f + 5.0f * step + 10.0f;
        }
        if (!s.metadata.creator.empty()) {
            line("Creator  " + Shorten(s.metadata.creator, 32), metadataY, 13, plain);
            metadataY += 24.0f;
        }
        // Without a creator metadataY has not moved, so the licence takes the creator's place and
        // leaves no gap.
        if (!s.metadata.license.empty())
            line("License  " + Shorten(s.metadata.license, 32), metadataY, 13, plain);
    }
    RenderViewportControl();
    RenderCinemaIntervalControl();
    RenderFpsLimitControl();

    // Status bar.
    ui.Rect(UiRect{0.0f, H - 38.0f, W, H}, 0.055f, 0.075f, 0.11f, 1.0f);
    RenderButton("Path", UiRect{16.0f, H - 33.0f, 96.0f, H - 5.0f}, false, 13);
    // The status line comes first: the key help, right-aligned, shows only where the whole
    // status leaves it room, and the status is cut only where the bar ends (an error's
    // figures at its end are what it is read for).
    const char* const keyHelp =
        "Ctrl+P path   F5 rescan   LMB select/orbit   Del delete   F frame   B benchmark   M cinema   A rotate";
    const float statusLeft = 108.0f;
    // The room given here must equal the width passed to FitText below, or a status shortened to
    // fit would be cut a second time.
    const std::string statusText = StatusLineText(W - 16.0f - statusLeft);
    const float helpLeft = W - 16.0f - ui.TextWidth(keyHelp, 10);
    // The help needs a window of at least 900 pixels and 24 free pixels after the status. When it
    // does not fit it is left out whole, not shortened.
    const bool helpShown = W >= 900.0f && statusLeft + ui.TextWidth(statusText, 11) + 24.0f <= helpLeft;
    ui.Text(ui.FitText(statusText, 11, W - 16.0f - statusLeft), statusLeft, H - 27.0f, 11, 0.63f, 0.75f, 0.86f,
            1.0f);
    if (helpShown)
        ui.Text(keyHelp, helpLeft, H - 27.0f, 10, 0.45f, 0.58f, 0.7f, 1.0f);
    ui.End();
}

// Returns the status unchanged when it fits, or when there is no path in it to shorten. The result
// may still be wider than room, so the caller has to cut it to the line.
std::string AssetLibraryApp::StatusLineText(float room)
{
    // A status too long for its line loses the middle of its path first, so that what
    // follows the path (an opener's cause) stays whole; only then is it cut at its end.
    const std::size_t at = statusPath.empty() ? std::string::npos : status.find(statusPath);
    if (at == std::string::npos || ui.TextWidth(status, 11) <= room)
        return status;
    // Rebuilds the status with its path reduced to the given number of columns, keeping the text
    // before and after it. Only the first occurrence of the path is replaced.
    const auto with = [&](int columns) {
        return status.substr(0, at) + GLUtf8::ElideMiddle(statusPath, columns) + status.substr(at + statusPath.size());
    };
    int fits = 0;
    // A binary search for the widest path that fits, relying on the text growing with its columns.
    // It starts one column below the full width, which is known not to fit. A 40 column path is
    // searched from 8 to 39, beginning with 23, and if that fits the search goes on from 24.
    for (int low = 8, high = GLUtf8::DisplayWidth(statusPath) - 1; low <= high;) {
        const int middle = (low + high) / 2;
        if (ui.TextWidth(with(middle), 11) <= room)
            fits = middle, low = middle + 1;
        else
            high = middle - 1;
    }
    // If no width fitted, or the path has 8 columns or fewer so that the loop never ran, the 8
    // column form is used.
    return fits > 0 ? with(fits) : with(8);
}

// Collects the inspector's texts for the selected asset. With no selection all of them are empty,
// notLoaded included, so a caller must check the selection itself before taking an empty notLoaded
// to mean that the model is loaded.
AssetLibraryApp::InspectorFigures AssetLibraryApp::SelectedInspectorFigures() const
{
    InspectorFigures figures;
    const AssetRecord* selected = SelectedAsset();
    if (!selected)
        return figures;
    const AssetRecord& s = *selected;
    // The record changes as soon as another asset is selected, but the model only once it is
    // loaded. Comparing the paths keeps the drawn count of one model from appearing beside the
    // file figures of another.
    if (inspectedModelPath.empty() || inspectedModelPath != s.path) {
        const std::string* failure = ModelFailure(s.path);
        figures.notLoaded = failure ? *failure : "the model is loading";
        return figures;
    }
    // The cache's levels count every drawn instance of a mesh, the file's statistics each
    // mesh once: with a cache both counts come from its levels, so that LOD0 shows no
    // reduction.
    std::uint64_t source = s.stats.triangles;
    std::uint64_t current = source;
    const int activeIndex = AssetLODIndex(activeLOD);
    if (hasLODManifest && !lodManifest.levels.empty()) {
        source = lodManifest.levels.front().triangles;
        current = source;
        // An index that is negative or beyond the cached levels leaves current at the count of
        // LOD0, which shows as no reduction.
        if (activeIndex >= 0 && static_cast<std::size_t>(activeIndex) < lodManifest.levels.size())
            current = lodManifest.levels[static_cast<std::size_t>(activeIndex)].triangles;
    }
    figures.lodTriangles = "LOD0 " + FormatCount(source) + "   Current LOD " + FormatCount(current) + " triangles";
    // Going from 10000 to 2500 triangles gives 75.0%. A source of zero is handled apart, because
    // the division would otherwise yield NaN.
    const double reduction =
        source == 0 ? 0.0 : (1.0 - static_cast<double>(current) / static_cast<double>(source)) * 100.0;
    figures.reduction = Fixed(reduction, 1) + "% reduction";
    figures.vertices = FormatCount(s.stats.vertices) + " vertices";
    figures.sourceTriangles = "Source file " + FormatCount(s.stats.triangles) + " triangles";
    figures.drawnTriangles = "Drawn " + FormatCount(CountDrawnTriangles(model.GetPrimitives())) + " triangles";
    return figures;
}

// Draws a panel over the window in its own Begin and End pair, so it must be called outside the
// pair in RenderUI, and after it to lie on top.
void AssetLibraryApp::RenderScanProgress()
{
    const bool ready = scanResultReady.load();
    // The panel also stays up while a finished result waits to be taken over. The bar is then
    // full.
    if (!scanInProgress.load() && !ready)
        return;
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    // The panel keeps 20 pixels free on each side, within its limits: a 400 pixel window gives
    // 360, and from 500 on it stays at 460. The lower limit wins in a narrow window, so 300 pixels
    // give 280.
    const float panelWidth = std::clamp(W - 40.0f, 280.0f, 460.0f);
    const UiRect panel{(W - panelWidth) / 2.0f, (H - 142.0f) / 2.0f, (W + panelWidth) / 2.0f, (H + 142.0f) / 2.0f};
    const UiRect bar{panel.x1 + 20.0f, panel.y1 + 82.0f, panel.x2 - 20.0f, panel.y1 + 102.0f};
    // The counter can advance during a scan, so it is read once and the number and the bar agree
    // within a frame.
    const std::uint64_t entries = scanEntriesScanned.load();
    const float progress = ScanProgressFraction(entries, ready);

    ui.Begin(width, height);
    // The alpha of 0.8 darkens the interface underneath while leaving it faintly visible. The
    // panel itself is opaque.
    ui.Rect(UiRect{0.0f, 0.0f, W, H}, 0.01f, 0.015f, 0.025f, 0.8f);
    ui.Rect(panel, 0.07f, 0.11f, 0.17f, 1.0f);
    ui.Outline(panel, 0.26f, 0.58f, 0.9f, 1.0f, 2.0f);
    ui.Text("RESCANNING ASSET LIBRARY", panel.x1 + 20.0f, panel.y1 + 20.0f, 16, 0.76f, 0.9f, 1.0f, 1.0f);
    ui.Text(std::to_string(entries) + " entries checked  |  " + std::to_string(scanAssetsFound.load()) +
                " GLB models found",
            panel.x1 + 20.0f, panel.y1 + 50.0f, 12, 0.7f, 0.8f, 0.9f, 1.0f);
    ui.Rect(bar, 0.035f, 0.055f, 0.085f, 1.0f);
    ui.Rect(UiRect{bar.x1, bar.y1, bar.x1 + (bar.x2 - bar.x1) * progress, bar.y2}, 0.18f, 0.56f, 0.9f, 1.0f);
    ui.Outline(bar, 0.34f, 0.66f, 0.94f, 1.0f, 1.0f);
    ui.End();
}

} // namespace tarvik::asset_library_app
