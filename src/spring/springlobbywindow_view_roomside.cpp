// The battle room's right column: map preview, content, downloads, options and buttons.
//
// Index
//   Map preview      the rectangle, its hover, the preview or the placeholder, the frame
//   Content lines    engine, game (wrapped without a line limit), map
//   Downloads        one progress band per running download
//   Missing content  the items with the buttons that fetch them, cut off above the options
//   Map options      eight rows from the script tags with their fallbacks
//   Buttons          vote while a vote is open, re-sync, leave, start, spectator selector
//
// Every value shown comes from the server or the content folders: cut to its column in bytes,
// never inside a UTF-8 character.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "core/mouse.h"
#include "spring/springlobbywindow.h"
#include "spring/springlobbywindow_text.h"
#include "text/glcolor.h"

namespace {

// The font's own size: DrawText draws every size up to 20 at it.
constexpr int kRoomSideFontPx = 20;

const char* const kRoomSideOptionLabels[8] = {"Size",        "Windspeed", "Metal Extraction", "Gravity",
                                              "Water Level", "Max Units", "Start Energy",     "Start Metal"};
// Left out rather than shown unknown when no tag and no fallback gives it.
constexpr int kRoomSideWaterRow = 4;

bool RoomSidePointerIn(double X1, double YTop, double X2, double YBottom)
{
    const Mouse* M = p ? p->pMouse : nullptr;
    return M && SpringLobbyView::PointIn(M->X3D, M->Y3D, X1, YTop, X2, YBottom);
}

} // namespace

void SpringLobbyView::DrawRoomSideColumn(const RoomLayout& L, const springlobby::BattleInfo& Battle)
{
    static const GLColor PreviewFill(0.025f, 0.03f, 0.034f, 1.0f), PlaceholderFill(0.045f, 0.032f, 0.026f, 0.92f),
        BandFill(0.012f, 0.02f, 0.028f, 1.0f), BarFill(1.0f, 0.02f, 0.02f, 1.0f);
    if (!Window)
        return;
    const double sx = L.Sx, sy = L.Sy, xr = L.Xr, x2 = L.X2, R = L.R, yBottom = L.YBottom;

    // [SECTION] Map preview
    DrawLine(xr - 0.007 * sx, L.YTop, xr - 0.007 * sx, yBottom + 0.022, kBorder, 1.0);
    const double mt = L.YTop - 0.006 * sy;
    const double mb = mt - std::max(0.5 * std::min(2.0 * sy, L.H), 0.24 * sy);
    DrawRect(xr, mt, x2, mb, PreviewFill);
    MapViewerX1 = xr, MapViewerYTop = mt, MapViewerX2 = x2, MapViewerYBottom = mb;
    const bool bHover = RoomSidePointerIn(xr, mt, x2, mb);

    const bool bShown = EnsureMapViewer(Battle);
    // The pointer input counts a hover only over a preview it can move and asks for a redraw
    // whenever the field disagrees; set over the placeholder too, the field would flip every
    // frame and keep the desktop drawing while the pointer rests there.
    MapViewerHover = bHover && bShown;
    if (bShown) {
        RenderMapViewer(MapViewerX1, MapViewerYTop, MapViewerX2, MapViewerYBottom, Battle);
        if (bHover)
            DrawText("Drag to orbit. Middle-drag to pan. Wheel to zoom.", MapViewerX1 + 0.01 * sx,
                     MapViewerYBottom + 0.02 * sy, 12, kText);
    } else {
        DrawRect(xr + 0.02, mt - 0.03, x2 - 0.02, mb + 0.03, PlaceholderFill);
        const double tx = xr + 0.025, tw = std::max(0.05, x2 - tx - 0.025);
        const std::string Reason = !MapViewerError.empty() ? MapViewerError
                                   : Battle.HasMap         ? std::string("map viewer unavailable")
                                                           : std::string("missing local map");
        // The reason on as many lines as the placeholder holds above the map's name (two
        // lines at most) and the last line.
        const double NameH = WrappedTextLineHeight(14) * double(std::max<std::size_t>(
                                 WrapTextLines(Battle.MapName, tw, 14, 2).size(), 1));
        const double ReasonRoom = (mt - 0.06) - (mb + 0.04) - 0.024 - NameH;
        const int ReasonLines = std::max(2, static_cast<int>(std::floor(ReasonRoom / WrappedTextLineHeight(12) + 1e-6)));
        double ty = DrawWrappedText(Reason, tx, mt - 0.06, tw, 12, Battle.HasMap ? kHot : kRed, ReasonLines);
        ty = DrawWrappedText(Battle.MapName, tx, ty - 0.012, tw, 14, Battle.HasMap ? kText : kRed, 2);
        DrawText(FitText(Battle.HasMap ? "local map detected" : "missing local map", tw, 12), tx,
                 std::max(ty - 0.012, mb + 0.04), 12, Battle.HasMap ? kDim : kRed);
    }
    const GLColor& Frame = bHover ? kHot : kBorder;
    DrawLine(xr, mt, x2, mt, Frame, 1.1);
    DrawLine(xr, mb, x2, mb, Frame, 1.1);
    DrawLine(xr, mt, xr, mb, Frame, 1.1);
    DrawLine(x2, mt, x2, mb, Frame, 1.1);

    // [SECTION] Content lines
    // Lines at least as far apart as the font is tall; values right of the widest label.
    const double Cell = MeasureTextAdvance("M", 13);
    const double lp = std::max(0.032, 2.0 * HalfCellHeight(13) + 0.004);
    const double xv = xr + std::max(0.2 * R, MeasureTextAdvance("Engine", 13) + Cell);
    const auto Shown = [](const std::string& Value) { return Value.empty() ? std::string("(unknown)") : Value; };
    const double y0 = mb - std::max(0.036, lp);
    DrawText("Engine", xr, y0, 13, kHot);
    DrawText(FitText(Shown(Battle.EngineVersion), x2 - xv, 13), xv, y0, 13, Battle.HasEngine ? kText : kRed);
    DrawText("Mod", xr, y0 - lp, 13, kHot);
    const std::string Game = Shown(Battle.GameName);
    const GLColor& GameColour = Battle.HasGame ? kText : kRed;
    const double GameW = std::max(0.05, x2 - xv - 0.006);
    double y = y0 - 2.0 * lp;
    if (MeasureTextAdvance(Game, 13) <= GameW)
        DrawText(Game, xv, y0 - lp, 13, GameColour);
    else
        y = DrawWrappedText(Game, xv, y0 - lp, GameW, 13, GameColour, std::numeric_limits<int>::max()) - 0.004;
    DrawText("Map", xr, y, 13, kHot);
    DrawText(FitText(Shown(Battle.MapName), x2 - xv, 13), xv, y, 13, Battle.HasMap ? kText : kRed);

    // [SECTION] Downloads
    y -= std::max(0.036, lp);
    static const char* const kDownloadLabels[3] = {"Downloading engine", "Downloading mod", "Downloading map"};
    const int Progress[3] = {Window->EngineDownloadProgress, Window->GameDownloadProgress, Window->MapDownloadProgress};
    bool bAnyDownload = false;
    for (int i = 0; i < 3; ++i) {
        if (Progress[i] < 0)
            continue;
        const int Percent = std::clamp(Progress[i], 0, 100);
        DrawRect(xr, y, x2, y - 0.026, BandFill);
        DrawRect(xr, y, xr + Percent / 100.0 * (x2 - xr), y - 0.026, BarFill);
        DrawLine(xr, y, x2, y, kBorder, 1.0);
        DrawLine(xr, y - 0.026, x2, y - 0.026, kBorder, 1.0);
        DrawText(kDownloadLabels[i], xr + 0.006, y - 0.018, 12, kHot);
        DrawText(std::to_string(Percent) + "%", x2 - 0.06, y - 0.018, 12, kHot);
        y -= 0.054;
        bAnyDownload = true;
    }
    if (bAnyDownload)
        y -= 0.008;

    // The battle buttons' row, level with the chat's Send, is drawn as tall as its captions;
    // the vote row stands above the box it is drawn in, and what the column shows above
    // ends over both.
    const double RowTop = yBottom + 0.074, RowBottom = yBottom + 0.03;
    double DrawnTop = RowTop, DrawnBottom = RowBottom;
    FitCaptionBox(TextPx(kRoomSideFontPx), DrawnTop, DrawnBottom);
    const double vb = DrawnTop + 0.008, vt = vb + std::max(0.04, DrawnTop - DrawnBottom);
    const double ButtonsTop = Window->IsVoteInProgress() ? vt : DrawnTop;

    // [SECTION] Missing content
    const double ip = std::max(0.048, 2.0 * HalfCellHeight(20) + 0.01);
    const double iy0 = y - std::max(0.032, HalfCellHeight(13) + ip / 2.0);
    // Left out whole where not even its first item would end above the buttons.
    if (!Battle.MissingItems.empty() && iy0 - ip / 2.0 >= ButtonsTop + 0.004) {
        DrawText("Missing content", xr, y, 13, kDim);
        // Buttons as wide as their captions from the right edge; a caption naming the kind
        // ("Download map") gives way to the verb alone where the column is too narrow for it.
        const auto CaptionW = [&](const std::string& Caption) { return MeasureTextAdvance(Caption, 20) + 0.012; };
        const auto Named = [&](const char* Full) {
            return CaptionW(Full) <= 0.48 * R ? std::string(Full) : std::string("Download");
        };
        double iy = iy0;
        const auto Fits = [&](double Row) { return Row - ip / 2.0 >= ButtonsTop + 0.004; };
        for (const std::string& Item : Battle.MissingItems) {
            if (!Fits(iy))
                break;
            std::vector<std::pair<std::string, Action>> Buttons;
            if (Item.starts_with("engine:")) {
                Buttons = {{Named("Download engine"), Action::DownloadBattleEngine}};
            } else if (Item.starts_with("map:")) {
                Buttons = {{"Find", Action::FindBattleMap}, {Named("Download map"), Action::DownloadBattleMap}};
            } else if (Item.starts_with("game/mod:")) {
                Buttons = {{"Sync game", Action::Sync}};
            }
            double Left = x2;
            for (const auto& Entry : Buttons)
                Left = std::max(Left - CaptionW(Entry.first), xr + 0.006) - 0.008;
            // Its kind ("engine: ") goes first where the value does not fit left of the
            // buttons; a value still too long gets a line of its own above them where the
            // column has room for both above the battle buttons (the map options below give
            // way), and loses its middle only where it has not.
            const double ItemW = std::max(Left - 0.006 - xr - 0.006, 0.0);
            std::string Shown = Item;
            if (const std::size_t Colon = Item.find(':');
                MeasureTextAdvance(Item, 12) > ItemW && Colon != std::string::npos)
                Shown = springlobby::TrimCopy(Item.substr(Colon + 1));
            const bool bOwnLine = !Buttons.empty() && MeasureTextAdvance(Shown, 12) > ItemW && Fits(iy - ip);
            if (bOwnLine) {
                DrawText(FitTextMiddle(Item, std::max(x2 - xr - 0.012, 0.0), 12), xr + 0.006, iy, 12, kRed);
                iy -= ip;
            }
            const double bt = iy + ip / 2.0 - 0.004, bb = iy - ip / 2.0 + 0.004;
            double Right = x2;
            for (const auto& [Caption, What] : Buttons) {
                const double X1 = std::max(Right - CaptionW(Caption), xr + 0.006);
                DrawButton(Caption, X1, bt, Right, bb, What, 0);
                Right = X1 - 0.008;
            }
            if (!bOwnLine)
                DrawText(FitTextMiddle(Shown, ItemW, 12), xr + 0.006, iy, 12, kRed);
            iy -= ip;
            // What stays below belongs to the map options, the vote and the battle buttons.
            if (iy < yBottom + 0.274)
                break;
        }
        y = iy - 0.012;
    }

    // [SECTION] Map options
    const std::string Found[8] = {
        springlobby::FindScriptTagValue(Battle, {"game/mapoptions/size", "game/modoptions/size", "game/size"}),
        springlobby::FindScriptTagValue(Battle, {"game/mapoptions/windspeed", "game/mapoptions/wind",
                                                 "game/modoptions/windspeed", "game/modoptions/wind", "game/windspeed",
                                                 "game/wind"}),
        springlobby::FindScriptTagValue(Battle, {"game/mapoptions/metalextraction", "game/mapoptions/metalextractor",
                                                 "game/modoptions/metalextraction", "game/modoptions/metalextractor",
                                                 "game/metalextraction"}),
        springlobby::FindScriptTagValue(Battle, {"game/mapoptions/gravity", "game/modoptions/gravity", "game/gravity"}),
        springlobby::FindScriptTagValue(Battle, {"game/mapoptions/waterlevel", "game/mapoptions/water_level",
                                                 "game/modoptions/waterlevel", "game/options/waterlevel",
                                                 "game/waterlevel"}),
        springlobby::FindScriptTagValue(Battle, {"game/modoptions/maxunits", "game/mapoptions/maxunits",
                                                 "game/maxunits", "game/options/maxunits"}),
        springlobby::FindScriptTagValue(Battle, {"game/modoptions/startenergy", "game/mapoptions/startenergy",
                                                 "game/startenergy", "game/options/startenergy"}),
        springlobby::FindScriptTagValue(Battle, {"game/modoptions/startmetal", "game/mapoptions/startmetal",
                                                 "game/startmetal", "game/options/startmetal"}),
    };
    // The preview's map decides the water row: only a map with a water plane has a level to show.
    const bool bWaterMap =
        MapViewer.GetMap().IsLoaded() && MapViewer.GetIndexCount() > 0 && MapViewer.GetMap().HasWaterPlane();
    const char* const Fallbacks[8] = {"14x30", "11-19", "4.7", "150", bWaterMap ? "0" : nullptr, nullptr, nullptr,
                                      nullptr};
    // Rows as far apart as the font is tall, values right of the widest label, and only the
    // rows that end above the vote and battle buttons.
    const double op = std::max(0.032, 2.0 * HalfCellHeight(kRoomSideFontPx) + 0.004);
    double LabelW = 0.0;
    for (const char* Label : kRoomSideOptionLabels)
        LabelW = std::max(LabelW, MeasureTextAdvance(Label, kRoomSideFontPx));
    const double OptionCell = MeasureTextAdvance("M", kRoomSideFontPx);
    const double ox = std::min(xr + std::max(0.5 * R, LabelW + OptionCell), x2);
    const double yo = y - std::max(0.03, op - 0.002);
    int Row = 0;
    for (int i = 0; i < 8; ++i) {
        const std::string Value = Found[i].empty() && Fallbacks[i] ? std::string(Fallbacks[i]) : Found[i];
        if (i == kRoomSideWaterRow && Value.empty())
            continue;
        const double ry = yo - op * Row++;
        if (ry - op / 2.0 < ButtonsTop + 0.004)
            break;
        DrawText(FitText(kRoomSideOptionLabels[i], ox - xr - OptionCell, kRoomSideFontPx), xr, ry, kRoomSideFontPx,
                 kHot);
        DrawText(FitText(Value.empty() ? std::string("(unknown)") : Value, x2 - ox, kRoomSideFontPx), ox, ry,
                 kRoomSideFontPx, Value.empty() ? kDim : kText);
    }

    // [SECTION] Buttons
    // Each at least its usual width and as wide as its caption, the caption cut where the
    // column ends first.
    const auto Button = [&](const char* Caption, double X1, double MinW, double Right, double Top, double Bottom,
                            Action What) {
        const double X2 = std::min(X1 + std::max(MinW, MeasureTextAdvance(Caption, 20) + 0.012), Right);
        if (X2 - X1 >= 0.012)
            DrawButton(Caption, X1, Top, X2, Bottom, What, 0);
        return X2;
    };
    if (Window->IsVoteInProgress()) {
        Button("Vote Yes", xr, 0.48 * R, xr + 0.48 * R, vt, vb, Action::VoteYes);
        Button("Vote No", xr + 0.52 * R, 0.48 * R, x2, vt, vb, Action::VoteNo);
    }
    const double br = Window->StandaloneShellMode ? x2 - 0.23 : x2;
    const char* const Captions[3] = {"Re-sync", "Leave", "Start"};
    const Action Actions[3] = {Action::Sync, Action::Leave, Action::LaunchStart};
    double Widths[3] = {0.095, 0.08, 0.08}, Sum = 0.0;
    for (int i = 0; i < 3; ++i)
        Sum += Widths[i] = std::max(Widths[i], MeasureTextAdvance(Captions[i], 20) + 0.012);
    // Where the row is too narrow for all three, each gives up its share, so none is lost.
    const double Scale = std::min(1.0, std::max(br - xr - 0.02, 0.0) / Sum);
    double bx = xr;
    for (int i = 0; i < 3; ++i)
        bx = Button(Captions[i], bx, Widths[i] * Scale, bx + Widths[i] * Scale, RowTop, RowBottom, Actions[i]) + 0.01;
    if (Window->StandaloneShellMode)
        DrawMultiToggleButton({"Player", "Spec"}, Window->LocalSpectator ? 1 : 0, x2 - 0.22, RowTop, x2, RowBottom,
                              Action::SelectSpectatorMode);
}
