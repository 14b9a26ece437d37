// SpringLobbyView: the Sync page (local content counts, rescan, sync and the rapid cache
// cleanup with its warning, the selected battle's sync state and missing items, the engine
// table) and the Downloads page (the map mirror browser: toolbar, search, the filtered and
// scrolled table with local presence, the newest job's record and log).
//
// Index
//   Local presence IsMirrorMapLocal
//   Sync page      DrawSync
//   Downloads page DrawDownloads
//
// Mirror file names and engine paths are outside text: one-line fields cut with "...", and
// however long the mirror list only the visible rows are drawn.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "spring/battle_rejoin.h"
#include "spring/runtime_platform.h"
#include "spring/springlobby_paths.h"
#include "spring/springlobbywindow.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"

namespace {

namespace fs = std::filesystem;

// Two pixels of the drawable in NDC; 1280 px wide before the window has a size.
double LobbySyncPxW()
{
    // NDC runs from -1 to 1, so one pixel is 2 / Width: 0.0015625 at 1280 pixels. The Width test
    // keeps a window without a size from dividing by zero.
    return p && p->pCoreSDL && p->pCoreSDL->Width > 0 ? 2.0 / p->pCoreSDL->Width : 2.0 / 1280.0;
}

double LobbySyncPxH()
{
    return p && p->pCoreSDL && p->pCoreSDL->Height >= 1 ? 2.0 / p->pCoreSDL->Height : 2.0 / 720.0;
}

// The two table columns drawn straight with the font.
void LobbySyncFontText(const std::string& Text, double X, double Y, const GLColor& Colour)
{
    // Every pointer on the way to the font is tested, so a draw before the renderer or its font
    // exists leaves the text out instead of crashing.
    TTF* Font = p && p->pRend ? p->pRend->pTTF : nullptr;
    if (Font && !Text.empty())
        Font->Text3DL(Text.c_str(), float(X), float(Y), 0.0f, GLTheme::ScaleTextPx(20, 8, 96), Colour);
}

// At most Count characters (bytes that start a character count; cut on a boundary): a longer
// text keeps Count - 3 and ends in "...", as every cut text of the desktop does.
std::string LobbySyncHead(const std::string& Text, std::size_t Count)
{
    // Turns a number of characters into a byte offset. Bytes of the form 10xxxxxx continue a UTF-8
    // character, so the inner loop swallows them with their lead byte: "é" (0xC3 0xA9) counts as
    // one character and two bytes. A text that ends early gives its full size.
    const auto HeadBytes = [&](std::size_t Wanted) {
        std::size_t Bytes = 0, Characters = 0;
        while (Bytes < Text.size() && Characters < Wanted) {
            ++Bytes;
            while (Bytes < Text.size() && (static_cast<unsigned char>(Text[Bytes]) & 0xC0) == 0x80)
                ++Bytes;
            ++Characters;
        }
        return Bytes;
    };
    // The whole text comes back when its first Count characters already cover it. With Count 48, a
    // text of 50 characters keeps 45 and gains the dots, 48 in all.
    if (HeadBytes(Count) >= Text.size())
        return Text;
    // Count is unsigned, so Count - 3 would wrap round to a huge number below 3; limits of 3 or
    // less are therefore cut without dots.
    return Count > 3 ? Text.substr(0, HeadBytes(Count - 3)) + "..." : Text.substr(0, HeadBytes(Count));
}

bool LobbySyncPointerIn(double X1, double YTop, double X2, double YBottom)
{
    // Without a mouse the answer is false, so nothing counts as hovered. YTop is the larger y, as
    // y grows upwards on these pages.
    const Mouse* M = p ? p->pMouse : nullptr;
    return M && SpringLobbyView::PointIn(M->X3D, M->Y3D, X1, YTop, X2, YBottom);
}

} // namespace

// [SECTION] Local presence

bool SpringLobbyView::IsMirrorMapLocal(const std::string& FileName, const springlobby::LocalContentDatabase& Content)
{
    // Two tests run against each local map: the full file name must equal the archive or map name,
    // while the name without its last extension need only occur inside one of them. All sides go
    // through the same normalisation first, or the comparisons would not line up.
    const std::string Wanted = springlobby::NormalizeLobbyIdentity(FileName);
    const std::string Stem = springlobby::NormalizeLobbyIdentity(fs::path(FileName).stem().string());
    for (const springlobby::LocalMap& Map : Content.Maps) {
        const std::string Archive = springlobby::NormalizeLobbyIdentity(Map.archiveName);
        const std::string Name = springlobby::NormalizeLobbyIdentity(Map.name);
        if (!Wanted.empty() && (Wanted == Archive || Wanted == Name))
            return true;
        // The emptiness test matters: find with an empty string succeeds at position 0, so a file
        // name whose stem normalises to nothing would match every local map. Containment goes one
        // way only: the local name may be longer than the stem, not shorter.
        if (!Stem.empty() && (Archive.find(Stem) != std::string::npos || Name.find(Stem) != std::string::npos))
            return true;
    }
    return false;
}

// [SECTION] Sync page

void SpringLobbyView::DrawSync(double x1, double yTop, double x2, double yBottom)
{
    static const GLColor HeaderFill(0.035f, 0.048f, 0.06f, 1.0f), DefaultFill(0.06f, 0.13f, 0.08f, 1.0f),
        OddFill(0.012f, 0.022f, 0.032f, 1.0f), EvenFill(0.018f, 0.03f, 0.04f, 1.0f), TipOuter(0.008f, 0.01f, 0.012f, 1.0f),
        TipInner(0.075f, 0.018f, 0.012f, 1.0f);
    if (!Window)
        return;
    const springlobby::LocalContentDatabase& Db = Window->ContentDb;
    const double lineH15 = WrappedTextLineHeight(15), lineH13 = WrappedTextLineHeight(13),
                 lineH12 = WrappedTextLineHeight(12);
    // The floor keeps wrapping widths positive on a very narrow page, where the plain difference
    // could reach zero or less.
    const double contentW = std::max(x2 - x1 - 0.024, 0.08);
    const double buttonH = std::max(lineH13 + 0.016, 0.046);
    // Three text lines stand above the buttons: the heading, the path count and the content
    // counts. The progress text and the cleanup warning below both hang from actionBottom, so
    // another line up here has to be added to this sum.
    const double actionTop = yTop - 3 * lineH15 - 0.026, actionBottom = actionTop - buttonH;

    DrawText("Local content", x1, yTop, 18, kHot);
    double y = yTop - lineH15 - 0.004;
    DrawText("Scanned paths: " + std::to_string(Db.ScannedPaths.size()), x1, y, 15, kText);
    DrawText("Engines: " + std::to_string(Db.Engines.size()) + "  Maps: " + std::to_string(Db.Maps.size())
                 + "  Games/mods: " + std::to_string(Db.Games.size()),
             x1, y - lineH15, 15, kText);

    // Each button as wide as its caption needs; all shrink together on a narrow page.
    int ActionSize = 0;
    // The 0.258 is what the first two buttons and both gaps take: 0.12 + 0.11 + 2 * 0.014. The
    // cleanup button gets the rest within its limits, so a contentW of 0.5 asks for 0.242.
    // LayoutRow hands back the common text size in ActionSize.
    const std::vector<RowBox> ActionBoxes = LayoutRow(
        {{"Rescan", 0.12, 0.012}, {"Sync", 0.11, 0.012}, {"Clean rapid cache", std::clamp(contentW - 0.258, 0.205, 0.28), 0.012}},
        x1, x2, 0.014, 20, ActionSize);
    // The size is held in a member while the row's three buttons are drawn, with 0 meaning that
    // the captions kept their ordinary size.
    RowTextSize = ActionSize == TextPx(20) ? 0 : ActionSize;
    DrawButton("Rescan", ActionBoxes[0].X1, actionTop, ActionBoxes[0].X2, actionBottom, Action::Scan, 0);
    DrawButton("Sync", ActionBoxes[1].X1, actionTop, ActionBoxes[1].X2, actionBottom, Action::Sync, 0);
    const double cleanupX1 = ActionBoxes[2].X1, cleanupX2 = ActionBoxes[2].X2;
    DrawButton("Clean rapid cache", cleanupX1, actionTop, cleanupX2, actionBottom, Action::DeleteRapidPoolCache, 0);
    // Put back at once, or the shrunk size would carry over to the buttons drawn later on the
    // page.
    RowTextSize = 0;
    // Only the test is made here. The warning itself is drawn at the end of the function, because
    // it lies over the text and table that are still to come.
    const bool bCleanupHover = LobbySyncPointerIn(cleanupX1, actionTop, cleanupX2, actionBottom);

    y = actionBottom - 0.026;
    // From here y is a running position: each wrapped text returns where the next one may start,
    // and a section that is left out takes no room.
    if (!Window->LastSyncMessage.empty())
        y = DrawWrappedText("Progress: " + Window->LastSyncMessage, x1, y, contentW, 14, kHot, 2) - 0.016;

    // A null battle means that the selected index gives none; the whole block is then skipped and
    // the engine manager moves up.
    if (const springlobby::BattleInfo* Battle = Window->Battles.GetBattleByIndex(Window->Battles.SelectedIndex)) {
        const bool bReady = Battle->SyncStatus == springlobby::BattleSyncStatus::Ready;
        // The text gives up 0.205 of the width on the right, more than the 0.185 of the download
        // button, so on a page of ordinary width the two do not meet.
        DrawWrappedText("Selected battle sync: " + springlobby::SyncStatusText(Battle->SyncStatus), x1, y,
                        std::max(contentW - 0.205, 0.08), 15, bReady ? kText : kHot, 1);
        // Offered only when the battle names an engine version that is not present locally;
        // without a version there would be nothing to ask for.
        if (!Battle->HasEngine && !Battle->EngineVersion.empty())
            DrawButton("Download engine", x2 - 0.185, y + 0.016, x2, y + 0.016 - buttonH, Action::DownloadBattleEngine, 0);
        // The step allows for the button whether or not it is drawn, so the items below keep their
        // place when the engine arrives.
        y -= std::max(buttonH, lineH15) + 0.01;
        for (const std::string& Item : Battle->MissingItems) {
            if (y < yBottom + 0.02)
                break;
            y = DrawWrappedText(Item, x1 + 0.02, y, std::max(contentW - 0.02, 0.06), 14, kRed, 2) - 0.008;
        }
    }

    y -= 0.018;
    DrawText("Engine manager", x1, y, 16, kHot);
    y -= WrappedTextLineHeight(16) + 0.01;
    std::string Shown = springlobby::ResolveDisplayedEnginePath(Window->Settings, Db);
    if (Shown.empty())
        Shown = "(auto)";
    y = DrawWrappedText("Default: " + Shown, x1, y, contentW, 13, kDim, 2) - 0.014;

    if (Db.Engines.empty()) {
        DrawWrappedText("No local Spring/Recoil engines detected. Rescan content or sync a selected battle engine.",
                        x1 + 0.012, y, std::max(contentW - 0.012, 0.06), 13, kRed, 2);
    } else {
        const double rowH = std::max(lineH12 + 0.02, 0.05);
        DrawRect(x1, y, x2, y - rowH, HeaderFill);
        const double HeaderTextY = y - 0.5 * (rowH - lineH13) - 0.01;
        // Whole rows that fit under the header: with 0.27 of room and rows of 0.05, 5.4 becomes 5.
        // The lower limit of 0 is needed when the sections above have used up the page, since the
        // next line converts the number to an unsigned type, where a negative one would become
        // huge.
        const int maxRows = std::max(static_cast<int>(std::floor((y - rowH - yBottom) / rowH)), 0);
        const int rows = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(maxRows), Db.Engines.size()));
        // The version column as wide as the longest shown version (versions are numbers: whole
        // where the page allows), at most 45 % of the page; the path starts after it.
        double VersionW = 0.23;
        // Only the rows about to be drawn are measured; a long version further down the list does
        // not widen the column.
        for (int i = 0; i < rows; ++i)
            VersionW = std::max(VersionW, MeasureTextAdvance(Db.Engines[static_cast<std::size_t>(i)].version, 12) + 0.024);
        // The cap itself does not fall below the usual 0.23. On a page 1.2 wide it is 0.54, and a
        // longer version is shortened in its row.
        VersionW = std::min(VersionW, std::max(0.23, 0.45 * (x2 - x1)));
        // The row's button as wide as its longer caption ("Default"), 0.086 at least.
        const double UseW = std::max(0.086, MeasureTextAdvance("Default", 20) + 0.012);
        const double pathW = std::max(x2 - (x1 + VersionW) - UseW - 0.03, 0.06);
        // These boxes repeat the edges used for drawing the header and rows below; a change to the
        // column layout has to be made in both.
        NoteCaption("Version", x1 + 0.006, y, x1 + VersionW - 0.006, y - rowH);
        NoteCaption("Executable", x1 + VersionW - 0.006, y, x1 + VersionW + pathW, y - rowH);
        NoteList(x1, y - rowH, x2, y - rowH - rows * rowH);
        DrawText("Version", x1 + 0.012, HeaderTextY, 13, kRed);
        DrawText("Executable", x1 + VersionW, HeaderTextY, 13, kRed);
        const bool bWindows = springlobby::ForceWindowsRules();
        const std::string& Configured = Window->Settings.EngineExecutable;
        for (int i = 0; i < rows; ++i) {
            const springlobby::LocalEngine& Engine = Db.Engines[static_cast<std::size_t>(i)];
            const double top = y - rowH - i * rowH;
            // With nothing configured no row is marked as the default. The comparison of paths is
            // by their text and does not touch the disk, so the same executable spelled another
            // way is not recognised.
            const bool bDefault = !Configured.empty() && Engine.path == fs::path(Configured);
            // An engine of unknown platform is given the benefit of the doubt. A mismatch changes
            // the row's colours only; its button is drawn all the same.
            const bool bPlatformOk = Engine.platform == springlobby::EnginePlatform::Unknown
                                     || Engine.platform
                                            == (bWindows ? springlobby::EnginePlatform::Windows
                                                         : springlobby::EnginePlatform::Linux);
            DrawRect(x1, top, x2, top - rowH, bDefault ? DefaultFill : (i % 2 == 1 ? OddFill : EvenFill));
            const double TextY = top - 0.5 * (rowH - lineH12) - 0.01;
            // A version still too long for its column loses its middle, its start and end kept.
            LobbySyncFontText(FitTextMiddle(Engine.version, VersionW - 0.024, 12), x1 + 0.012, TextY,
                              !bPlatformOk ? kRed : (bDefault ? kHot : kText));
            // A long path loses its middle: its start and the executable's name show.
            DrawText(FitTextMiddle(springlobby::EnginePlatformText(Engine.platform) + "  " + Engine.path.string(), pathW,
                                   12),
                     x1 + VersionW, TextY, 12, bPlatformOk ? kDim : kRed);
            // The row number goes out as the engine's index in ContentDb.Engines. That holds
            // because this table starts at the first engine and is neither sorted nor filtered;
            // scrolling it would need an offset here.
            DrawButton(bDefault ? "Default" : "Use", x2 - 0.01 - UseW, top - 0.006, x2 - 0.01, top - rowH + 0.006,
                       Action::SelectEngine, i);
        }
    }

    if (bCleanupHover) {
        const double tipW = std::clamp((x2 - x1) - 0.03, 0.46, 0.76);
        double tipX1 = cleanupX1, tipX2 = tipX1 + tipW;
        // A tip that would cross the right edge moves left until it ends there, but not beyond x1.
        // On a page narrower than the tip's minimum of 0.46 the left edge wins and the tip runs
        // out on the right.
        if (tipX2 > x2) {
            tipX1 = std::max(x2 - tipW, x1);
            tipX2 = tipX1 + tipW;
        }
        // The height is fixed and does not follow the text, which is why the body below is limited
        // to five lines.
        const double tipTop = actionBottom - 0.012, tipBottom = tipTop - 0.178;
        DrawRect(tipX1, tipTop, tipX2, tipBottom, TipOuter);
        DrawRect(tipX1 + 0.004, tipTop - 0.004, tipX2 - 0.004, tipBottom + 0.004, TipInner);
        DrawLine(tipX1, tipTop, tipX2, tipTop, kRed, 2.0);
        DrawLine(tipX1, tipBottom, tipX2, tipBottom, kBorder, 1.2);
        DrawLine(tipX1, tipTop, tipX1, tipBottom, kBorder, 1.2);
        DrawLine(tipX2, tipTop, tipX2, tipBottom, kBorder, 1.2);
        DrawText("Delete rapid/pool/cache", tipX1 + 0.014, tipTop - 0.022, 16, kRed);
        // The folder the cleanup clears is where downloads go, not always the engine's own.
        const fs::path Folder = Window->RapidCleanupFolder();
        const std::string Body = "Warning: this deletes Spring RTS rapid data files under " + Folder.string() + ". "
                                 + "Use only when you need to resynchronize game/mod files, for example after a hash "
                                   "mismatch or switching rapid repos. "
                                 + "Folders affected: " + (Folder / "rapid").string() + ", " + (Folder / "pool").string()
                                 + ", " + (Folder / "cache").string() + ".";
        DrawWrappedText(Body, tipX1 + 0.014, tipTop - 0.058, tipW - 0.028, 15, kHot, 5);
    }
}

// [SECTION] Downloads page

void SpringLobbyView::DrawDownloads(double x1, double yTop, double x2, double yBottom)
{
    static const GLColor HeaderFill(0.035f, 0.048f, 0.06f, 1.0f), SelectedFill(0.06f, 0.15f, 0.12f, 1.0f),
        OddFill(0.012f, 0.022f, 0.032f, 1.0f), EvenFill(0.018f, 0.03f, 0.04f, 1.0f), RowLine(0.03f, 0.065f, 0.085f, 1.0f),
        Track(0.018f, 0.032f, 0.042f, 1.0f);
    if (!Window)
        return;
    const double pxW = LobbySyncPxW(), pxH = LobbySyncPxH();
    const double buttonH = std::max(WrappedTextLineHeight(13) + 0.016, 0.046);
    const double buttonTop = yTop - WrappedTextLineHeight(18) - 0.02, buttonBottom = buttonTop - buttonH;
    const double gap = 14 * pxW;
    // Caption plus 14 pixels on either side, and not below the given minimum. At 1280 pixels wide
    // a minimum of 150 pixels is 0.234375.
    const auto TextButtonW = [&](const std::string& Caption, double MinPx) {
        return std::max(MeasureTextAdvance(Caption, 14) + 28 * pxW, MinPx * pxW);
    };
    const std::set<int>& Selected = Window->SelectedDownloadMapIndices;

    DrawText("Trunmel map downloads", x1, yTop, 18, kHot);
    double X = x1;
    // The number appears from two maps on; a single selected map leaves the plain caption, and the
    // status line still tells that one is selected.
    const std::string DownloadCaption =
        Selected.size() >= 2 ? "Download " + std::to_string(Selected.size()) : std::string("Download");
    const struct
    {
        std::string Caption;
        double MinPx;
        Action What;
    } Buttons[] = {{"Refresh index", 150, Action::RefreshDownloads},
                   {DownloadCaption, 122, Action::DownloadMap},
                   {"Battle map", 128, Action::DownloadBattleMap}};
    for (const auto& B : Buttons) {
        const double W = TextButtonW(B.Caption, B.MinPx);
        DrawButton(B.Caption, X, buttonTop, X + W, buttonBottom, B.What, 0);
        X += W + gap;
    }
    const double SwitchW = std::max(72 * pxW + MeasureTextAdvance("Missing", 13), 154 * pxW);
    DrawToggleButton("Missing", DownloadMissingOnly, X, buttonTop, X + SwitchW, buttonBottom,
                     Action::ToggleDownloadMissing, false);
    const double searchX = X + SwitchW + gap;
    double controlsBottom = buttonBottom;
    // The search stays on the toolbar's line only if its 0.13 and another 210 pixels fit, about
    // 0.458 together at 1280 pixels wide. Otherwise it takes a line of its own over the full
    // width.
    if (x2 >= searchX + 0.13 + 210 * pxW) {
        DrawInput("Search", Window->DownloadSearch, false, SpringLobbyWindow::LoginField::DownloadSearch, searchX,
                  buttonTop, x2, 0.13, InputBoxHeight());
    } else {
        const double Top = buttonBottom - std::max(12 * pxH, 0.016);
        DrawInput("Search", Window->DownloadSearch, false, SpringLobbyWindow::LoginField::DownloadSearch, x1, Top, x2,
                  0.13, InputBoxHeight());
        // The status line and the table are placed from controlsBottom, so this moves both down
        // below the search box.
        controlsBottom = Top - InputBoxHeight();
    }

    const double statusY = controlsBottom - 0.028;
    if (!Window->LastSyncMessage.empty())
        DrawWrappedText(Window->LastSyncMessage, x1, statusY, std::max(x2 - x1 - 0.02, 0.08), 13, kDim, 1);
    if (!Selected.empty())
        DrawText(std::to_string(Selected.size()) + " selected", x2 - 130 * pxW, statusY, 13, kHot);

    const double tableTop = controlsBottom - 0.064;
    const double rowH = WrappedTextLineHeight(13) + 0.012;
    // Keeps the 14 pixels of the scroll bar and a gap of 8 free at the right. The columns are then
    // placed from right to left, and the archive names get what remains.
    const double listX2 = x2 - 14 * pxW - 8 * pxW;
    // The two right columns as wide as their widest text and a gap, at least their usual widths.
    const double SourceX = listX2 - std::max(95 * pxW, MeasureTextAdvance("Trunmel", 13) + 10 * pxW);
    const double LocalX = SourceX - std::max(75 * pxW, MeasureTextAdvance("Local", 13) + 12 * pxW);
    const double ArchiveX = x1 + 12 * pxW;
    // Each row's text has its ink centred in the row, inside the row's box.
    double InkUp = 0.0, InkDown = 0.0;
    // The later "- TextOffset - 0.01" cancels the 0.01 taken off here. With a row of 0.06, 0.03 of
    // ink above the baseline and 0.01 below, the offset is 0.03 and the baseline lies 0.04 under
    // the row's top: the ink spans 0.01 to 0.05, centred. Without ink measurements the line height
    // is centred instead.
    const double TextOffset =
        CaptionInk(TextPx(13), InkUp, InkDown) ? 0.5 * rowH + 0.5 * (InkUp - InkDown) - 0.01
                                               : 0.5 * (rowH - WrappedTextLineHeight(13));
    DrawRect(x1, tableTop, listX2, tableTop - rowH, HeaderFill);
    NoteCaption("Map archive", x1, tableTop, LocalX, tableTop - rowH);
    NoteCaption("Local", LocalX, tableTop, SourceX, tableTop - rowH);
    NoteCaption("Source", SourceX, tableTop, listX2, tableTop - rowH);
    DrawText("Map archive", ArchiveX, tableTop - TextOffset - 0.01, 13, kRed);
    DrawText("Local", LocalX, tableTop - TextOffset - 0.01, 13, kRed);
    DrawText("Source", SourceX, tableTop - TextOffset - 0.01, 13, kRed);

    // The "local" answers cost every local map per mirror row; they hold until the mirror
    // list or the scanned content changes.
    const std::vector<springlobby::DownloadManager::MapMirrorEntry> Entries = Window->Downloader.GetMapMirrorEntries();
    const springlobby::LocalContentDatabase& Db = Window->ContentDb;
    // The scan generation and the number of maps stand for the local content; the mirror list is
    // compared entry by entry, since the cached answers are matched to it by position alone.
    const bool bCacheHit = DownloadLocalCacheEnabled && DownloadLocalCacheValid
                           && DownloadLocalCacheScan == Window->LocalScanGeneration
                           && DownloadLocalCacheMaps == Db.Maps.size() && DownloadLocalCacheEntries == Entries;
    if (!bCacheHit) {
        // One slot for each mirror row, so an index into Entries is also valid in the cache.
        DownloadLocalCache.assign(Entries.size(), 2); // 2: not asked yet
        DownloadLocalCacheEntries = Entries;
        DownloadLocalCacheScan = Window->LocalScanGeneration;
        DownloadLocalCacheMaps = Db.Maps.size();
        // While the cache is switched off it stays invalid, so switching it on starts from a fresh
        // fill and not from old answers.
        DownloadLocalCacheValid = DownloadLocalCacheEnabled;
    }
    // Answers are worked out on first request. With the missing-only filter off, only visible rows
    // ask; with it on, every row that passes the search does.
    const auto IsLocal = [&](std::size_t K) {
        if (!DownloadLocalCacheEnabled)
            return IsMirrorMapLocal(Entries[K].FileName, Db);
        if (DownloadLocalCache[K] == 2)
            DownloadLocalCache[K] = IsMirrorMapLocal(Entries[K].FileName, Db) ? 1 : 0;
        return DownloadLocalCache[K] == 1;
    };

    const std::string Query = springlobby::NormalizeLobbyIdentity(Window->DownloadSearch);
    std::vector<int> Filtered;
    for (std::size_t K = 0; K < Entries.size(); ++K) {
        // The search comes before the local test, so rows it drops do not cost a pass over all
        // local maps. An empty query lets everything through.
        if (!Query.empty() && springlobby::NormalizeLobbyIdentity(Entries[K].FileName).find(Query) == std::string::npos)
            continue;
        if (DownloadMissingOnly && IsLocal(K))
            continue;
        // Filtered holds positions in the mirror list, not file names or table rows; the
        // selection, the cache and the click targets all use these same positions.
        Filtered.push_back(static_cast<int>(K));
    }

    const double listTop = tableTop - rowH, listBottom = yBottom + 0.178;
    DownloadListX1 = x1, DownloadListYTop = listTop, DownloadListX2 = listX2, DownloadListYBottom = listBottom;
    // Rows that end above the log's line, 0.02 under the list; no row's text runs into the log.
    const int visibleRows = std::max(static_cast<int>(std::floor((listTop - listBottom + 0.02) / rowH + 1e-9)), 0);
    const int FilteredCount = static_cast<int>(Filtered.size());
    // The furthest first row: 40 matches with 12 visible give 28, and a list that fits gives 0.
    DownloadMaxScrollRows = std::max(FilteredCount - visibleRows, 0);
    // A search or a finished download can shorten the list while it is scrolled down. If 15
    // matches remain of those 40, row 28 becomes row 3. This has to come before the first use of
    // the scroll position as an index.
    DownloadScrollRows = std::clamp(DownloadScrollRows, 0, DownloadMaxScrollRows);
    const int End = std::min(FilteredCount, DownloadScrollRows + visibleRows);
    NoteList(x1, listTop, listX2, listTop - visibleRows * rowH);
    // Archive names alike but for their versions lose their middle; names alike but for
    // their middle keep it.
    std::vector<std::string> Archives;
    for (int r = DownloadScrollRows; r < End; ++r)
        Archives.push_back(Entries[static_cast<std::size_t>(Filtered[static_cast<std::size_t>(r)])].FileName);
    // The visible names are shortened together because each result depends on its neighbours. The
    // row loop reads them back by position, counted from the first visible row. The 20 pixels are
    // the 12 of the left inset and 8 before the next column.
    Archives = FitTextsMiddleApart(Archives, std::max(LocalX - x1 - 20 * pxW, 0.06), 13);
    for (int r = DownloadScrollRows; r < End; ++r) {
        const int K = Filtered[static_cast<std::size_t>(r)];
        const double y = listTop - (r - DownloadScrollRows) * rowH;
        const bool bLocal = IsLocal(static_cast<std::size_t>(K));
        // The stripe follows the row's number in the filtered list, so the colours travel with the
        // rows while scrolling. A selected row hides its stripe.
        DrawRect(x1, y, listX2, y - rowH, Selected.count(K) ? SelectedFill : (r % 2 == 1 ? OddFill : EvenFill));
        DrawLine(x1, y - rowH, listX2, y - rowH, RowLine, 1.0);
        const double TextY = y - TextOffset - 0.01;
        DrawText(Archives[static_cast<std::size_t>(r - DownloadScrollRows)], ArchiveX, TextY, 13,
                 bLocal ? kHot : kText);
        LobbySyncFontText(bLocal ? "yes" : "no", LocalX, TextY, bLocal ? kText : kHot);
        LobbySyncFontText("Trunmel", SourceX, TextY, kDim);
        // The click target carries the mirror index K and not the row r, so a click picks the
        // right map however the list is filtered or scrolled.
        Hits.push_back({x1, y, listX2, y - rowH, Action::SelectDownloadMap, K, {}});
    }

    DownloadScrollX1 = x2 - 14 * pxW;
    DownloadScrollX2 = x2;
    DownloadScrollTrackTop = listTop;
    DownloadScrollTrackBottom = listBottom;
    DrawRect(DownloadScrollX1, listTop, DownloadScrollX2, listBottom, Track);
    // Everything fits, so the thumb fills the track. The branch also keeps the division by
    // DownloadMaxScrollRows below away from zero.
    if (DownloadMaxScrollRows < 1) {
        DownloadScrollThumbTop = listTop;
        DownloadScrollThumbBottom = listBottom;
        DrawRect(DownloadScrollX1 + 0.002, listTop - 0.004, DownloadScrollX2 - 0.002, listBottom + 0.004, kDim);
    } else {
        const double trackH = std::max(listTop - listBottom, 0.001);
        // The thumb's share of the track is the visible share of the rows: 12 of 40 on a track of
        // 0.8 gives 0.24. The minimum keeps it large enough to grab in a long list.
        const double thumbH = std::max(double(visibleRows) / double(std::max(visibleRows, FilteredCount)) * trackH, 0.04);
        // The thumb travels over what it leaves free of the track. Continuing the example, row 14
        // of 28 puts its top 0.28 below the track's top, and at row 28 its bottom meets the
        // track's end.
        DownloadScrollThumbTop = listTop - (trackH - thumbH) * DownloadScrollRows / DownloadMaxScrollRows;
        DownloadScrollThumbBottom = DownloadScrollThumbTop - thumbH;
        DrawRect(DownloadScrollX1 + 0.002, DownloadScrollThumbTop, DownloadScrollX2 - 0.002, DownloadScrollThumbBottom,
                 kHot);
    }

    // Hints end at the list's edge, clear of the scroll bar; a long mirror address wraps.
    // Their first line sits in the list's first row, below the heading's row whatever the
    // font's height.
    const double HintW = std::max(listX2 - x1 - 0.024, 0.05);
    const double HintY = listTop - 0.5 * WrappedTextLineHeight(14) - 0.008;
    // An empty mirror list also leaves Filtered empty, so it has to be tested first; otherwise the
    // page would blame the filter when no index has been loaded.
    if (Entries.empty())
        DrawWrappedText("Press Refresh index to list maps from " + Window->Settings.MapMirrorUrl, x1 + 0.012,
                        HintY, HintW, 14, kDim, 3);
    else if (Filtered.empty())
        DrawWrappedText(DownloadMissingOnly ? "No missing maps match the filter." : "No maps match the search.",
                        x1 + 0.012, HintY, HintW, 14, kDim, 2);

    // The log: one line of text a row, each cut to the page, as many as the room below the
    // list holds.
    DrawLine(x1, listBottom - 0.02, x2, listBottom - 0.02, kBorder, 1.0);
    const double LogLineH = WrappedTextLineHeight(12), LogW = std::max(x2 - x1 - 0.024, 0.02);
    const double LogTop = listBottom - 0.02 - 0.5 * LogLineH;
    DrawText("Sync log", x1, LogTop, 14, kDim);
    const std::vector<springlobby::DownloadManager::JobRecord> Jobs = Window->Downloader.GetJobRecords();
    // Leaves the function, so only the log may follow this point: anything added below would
    // vanish while there are no jobs. It also guards the call of front().
    if (Jobs.empty()) {
        DrawText("No download jobs yet.", x1 + 0.012, LogTop - LogLineH, 12, kDim);
        return;
    }
    const springlobby::DownloadManager::JobRecord& Job = Jobs.front();
    // Measured with the trailing space, which becomes the gap between the heading and the job's
    // title on the same line.
    const double TitleX = x1 + MeasureTextAdvance("Sync log ", 14);
    // The name is first held to 48 characters, so that a long one leaves room in the line, and the
    // whole title is then cut to the width that remains.
    DrawText(FitBattleText("#" + std::to_string(Job.Id) + " " + Job.Kind + ": " + LobbySyncHead(Job.Name, 48),
                           x2 - TitleX),
             TitleX, LogTop, 12, kHot);
    double LineY = LogTop - LogLineH;
    DrawText(FitBattleText("Status: " + LobbySyncHead(Job.Message, 90), LogW), x1 + 0.012, LineY, 12,
             Job.Status == springlobby::DownloadManager::State::Failed ? kRed : kText);
    const std::size_t LogCount = std::min<std::size_t>(Job.LogLines.size(), 4);
    // Reads the log from its end backwards: of ten lines it shows indices 9, 8, 7 and 6 from top
    // to bottom, with the last one highlighted.
    for (std::size_t k = 0; k < LogCount; ++k) {
        LineY -= LogLineH;
        // Stops before a line whose lower half would cross the page's bottom, so a low page shows
        // fewer than four.
        if (LineY - 0.5 * LogLineH < yBottom)
            break;
        DrawText(FitBattleText(LobbySyncHead(Job.LogLines[Job.LogLines.size() - 1 - k], 120), LogW), x1 + 0.012,
                 LineY, 11, k == 0 ? kHot : kDim);
    }
}
