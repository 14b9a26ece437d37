// SpringLobbyView: the battle room page. The header band, the player table with its scroll
// bar, the split line, the local controls row and the pickers are drawn here; the chat below
// the split (springlobbywindow_view_roomchat.cpp) and the right column
// (springlobbywindow_view_roomside.cpp) have their own files and are called in between.
//
// Index
//   Geometry       ComputeRoomLayout
//   Page           RoomReceiveAgeOutdated, DrawRoom (header, player table, split, controls row,
//                  pickers)
//
// Titles, names and side names are outside text of any length and any bytes: each is cut to a
// byte count that fits its cell, never inside a UTF-8 character. Only the visible rows of the
// player table are drawn, however many participants the room has.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "spring/lobbystate.h"
#include "spring/springlobbywindow.h"
#include "spring/springlobbywindow_text.h"
#include "text/glcolor.h"
#include "widgets/ndc_draw.h"

namespace {

using springlobby::Utf8Head;

// 0xRRGGBB, each byte divided by 255.
GLColor LobbyRoomColour(int Rgb)
{
    return GLColor(((Rgb >> 16) & 0xFF) / 255.0f, ((Rgb >> 8) & 0xFF) / 255.0f, (Rgb & 0xFF) / 255.0f, 1.0f);
}

// "Allies 2v1": players per ally team in ascending order; spectators and negative ally teams
// are not counted.
std::string LobbyRoomAlliesText(const std::vector<springlobby::BattleParticipant>& Participants)
{
    std::map<int, int> Counts;
    for (const springlobby::BattleParticipant& P : Participants)
        if (!P.IsSpectator && P.AllyTeam >= 0)
            ++Counts[P.AllyTeam];
    std::string Text = "Allies ";
    if (Counts.empty())
        return Text + "0";
    for (auto It = Counts.begin(); It != Counts.end(); ++It) {
        if (It != Counts.begin())
            Text += 'v';
        Text += std::to_string(It->second);
    }
    return Text;
}

// The receive age in whole seconds as the header shows it; -1 when it is not a number.
long long LobbyRoomShownAge(double Age)
{
    if (!std::isfinite(Age))
        return -1;
    // The cap only keeps the conversion defined; no session lives that long.
    return static_cast<long long>(std::min(std::max(0.0, std::floor(Age)), 1e15));
}

} // namespace

// [SECTION] Geometry

SpringLobbyView::RoomLayout SpringLobbyView::ComputeRoomLayout(double x1, double yTop, double x2, double yBottom,
                                                               double Sx, double Sy, double SplitRatio,
                                                               int ScreenWidthPx, double TextCell)
{
    RoomLayout L;
    L.X1 = x1, L.YTop = yTop, L.X2 = x2, L.YBottom = yBottom;
    L.Sx = Sx, L.Sy = Sy;
    L.R = std::min(0.56 * Sx, std::max(0.4 * Sx, 0.3 * std::min(2.0 * Sx, x2 - x1)));
    L.Xr = x2 - L.R;
    L.Xl = L.Xr - 0.014 * Sx;
    L.Xi = L.Xl - 0.022;
    L.W = L.Xi - x1;
    L.H = std::max(yTop - yBottom, 0.001);
    // Held between the chat's least height and the table's; the chat's wins on a short page.
    L.S = std::min(std::max(yTop - 0.185, yBottom + 0.284), std::max(yBottom + 0.284, yBottom + L.H * SplitRatio));
    L.Ct = L.S + 0.058;
    L.Cb = L.S + 0.018;
    // Texts reach half a line above and below their line. The row's captions go 0.006 above
    // its middle, its labels 0.006 below: the table ends above the captions, the heading's
    // line starts below the labels, and the chat area starts below the heading.
    const double Captions = (L.Ct + L.Cb) / 2.0 + 0.006;
    L.Labels = L.Ct - 0.026;
    L.TableBottom = std::max(L.S + 0.092, Captions + TextCell / 2.0);
    L.Heading = L.Labels - std::max(0.032, TextCell);
    L.ChatTop = L.Heading - std::max(0.026, TextCell / 2.0);
    L.P = ScreenWidthPx >= 1 ? 20.0 / ScreenWidthPx : 0.02;
    return L;
}

// [SECTION] Page

bool SpringLobbyView::RoomReceiveAgeOutdated() const
{
    // "?" and "Net down" change only with lobby traffic, which asks for its own frame.
    return Window && RoomShownReceiveAge >= 0 && Window->State.Connected
        && LobbyRoomShownAge(Window->Client.SecondsSinceLastReceive()) != RoomShownReceiveAge;
}

void SpringLobbyView::DrawRoom(double x1, double yTop, double x2, double yBottom)
{
    static const GLColor HeaderFill(0.018f, 0.036f, 0.046f, 0.96f), CellOk(0.02f, 0.1f, 0.05f, 1.0f),
        CellUnknown(0.045f, 0.052f, 0.06f, 1.0f), CellMissing(0.13f, 0.026f, 0.022f, 1.0f),
        TitleFill(0.035f, 0.048f, 0.06f, 1.0f), StaleFill(0.17f, 0.03f, 0.025f, 0.94f),
        LocalRowFill(0.06f, 0.18f, 0.2f, 1.0f), EvenRowFill(0.02f, 0.03f, 0.038f, 1.0f),
        InGameFill(0.01f, 0.018f, 0.024f, 1.0f), NoColour(0.03f, 0.04f, 0.048f, 1.0f),
        PendingFill(0.035f, 0.045f, 0.055f, 1.0f), ValueFill(0.028f, 0.052f, 0.066f, 1.0f),
        TrackFill(0.018f, 0.032f, 0.042f, 1.0f), SummaryFill(0.018f, 0.035f, 0.046f, 1.0f);

    // 1. The battle chat refills these.
    SelectableChatLines.clear();
    NextSelectableChatLineId = 0;
    RoomShownReceiveAge = -1;

    // 2.
    const springlobby::BattleInfo* Current = Window ? Window->GetCurrentBattle() : nullptr;
    if (!Current) {
        MapViewerHover = false;
        MapViewerX1 = MapViewerYTop = MapViewerX2 = MapViewerYBottom = 0.0;
        DrawText("Join or select a battle in the Battles tab.", x1, yTop, 16, kDim);
        return;
    }
    const springlobby::BattleInfo& Battle = *Current;
    const SpringLobbyWindow& Win = *Window;
    const springlobby::LobbyState& State = Win.State;
    const std::vector<springlobby::BattleParticipant>& Participants = State.BattleParticipants;

    // 3.
    const RoomLayout L = ComputeRoomLayout(x1, yTop, x2, yBottom, LayoutScaleX, LayoutScaleY, RoomChatSplitRatio,
                                           p && p->pCoreSDL ? p->pCoreSDL->Width : 0, 2.0 * HalfCellHeight(13));
    const double t = yTop, xl = L.Xl, xi = L.Xi, W = L.W, S = L.S, sx = L.Sx;
    const std::vector<std::string> SideNames = Win.GetBattleSideNames();
    const std::string LocalSideLabel = Win.GetLocalSideName();
    int PlayerCount = 0, SpectatorCount = 0;
    for (const springlobby::BattleParticipant& Part : Participants)
        ++(Part.IsSpectator ? SpectatorCount : PlayerCount);

    // 4. Header band: two lines of text, taller than its usual 0.084 where the font needs it.
    const double Line = 2.0 * HalfCellHeight(14), Cell = MeasureTextAdvance("M", 12);
    const double y1 = t - 0.004 - std::max(0.022, Line / 2.0 + 0.004);
    const double y2 = y1 - std::max(0.04, Line + 0.004);
    const double hb = std::min(t - 0.088, y2 - Line / 2.0 - 0.004);
    // How far the taller header and title band push the table down.
    const double tb = std::max(0.042, Line + 0.006);
    const double dh = t - 0.088 - hb, d = dh + tb - 0.042;
    const double xh = x1 + 0.485 * W;
    DrawRect(x1, t - 0.004, xl, hb, HeaderFill);
    DrawLine(x1, t - 0.004, xl, t - 0.004, kBorder, 1.0);
    DrawLine(x1, hb, xl, hb, kBorder, 1.0);

    // 5. Each cell after the one before it, all cut at the column's edge.
    const auto HeaderText = [&](const std::string& Text, double x, double y, int px, const GLColor& Colour,
                                double Right) {
        const std::string Shown = FitText(Text, Right - x, px);
        DrawText(Shown, x, y, px, Colour);
        return x + MeasureTextAdvance(Shown, px) + 0.5 * Cell;
    };
    HeaderText(Battle.Title.empty() ? std::string("(untitled battle)") : Battle.Title, x1 + 0.01, y1, 14, kHot,
               xh - Cell);
    HeaderText("Host " + Battle.Host, x1 + 0.01, y2, 12, kText, xh - Cell);
    double hx = HeaderText("Players " + std::to_string(PlayerCount) + "/" + std::to_string(std::max(Battle.MaxPlayers, 0)),
                           xh, y1, 12, kText, xl);
    hx = HeaderText("Specs " + std::to_string(SpectatorCount), std::max(hx, xh + 0.27), y1, 12, kDim, xl);
    hx = std::max(hx, xh + 0.392);
    const bool bRunning = Win.BattleAlreadyRunning();
    HeaderText(bRunning ? "Running" : "Idle", xh, y2, 12, bRunning ? kText : kDim, xl);
    // The longest age text, so the damage covers any number that replaces the one drawn.
    RoomNetX1 = std::min(hx, xl), RoomNetYTop = t - 0.004, RoomNetYBottom = hb;
    RoomNetX2 = std::max(xl, RoomNetX1 + MeasureTextAdvance("Net RX 0000000000000000s", 12));
    if (!State.Connected) {
        HeaderText("Net down", RoomNetX1, y1, 12, kRed, xl);
    } else {
        const double Age = Win.Client.SecondsSinceLastReceive();
        RoomShownReceiveAge = LobbyRoomShownAge(Age);
        if (RoomShownReceiveAge < 0)
            HeaderText("Net RX ?", RoomNetX1, y1, 12, kText, xl);
        else
            HeaderText("Net RX " + std::to_string(RoomShownReceiveAge) + "s", RoomNetX1, y1, 12,
                       Age > 35.0 ? kHot : kText, xl);
    }

    // 6. Content cells, each as wide as its longest text; the renderer's font at the size
    // DrawText uses up to 20.
    const double cw = std::max(0.086, MeasureTextAdvance("Eng NO", 20) + 0.012);
    double cx = xh + std::max(0.11, MeasureTextAdvance("Running", 12) + Cell);
    const auto ContentCell = [&](const char* Label, const std::string& Value, bool bPresent) {
        const bool bBlank = springlobby::TrimCopy(Value).empty();
        const double Right = std::min(cx + cw, xl);
        if (Right - cx < 0.012)
            return;
        DrawRect(cx, y2 + 0.011, Right, y2 - 0.011, bPresent ? CellOk : (bBlank ? CellUnknown : CellMissing));
        DrawText(FitText(std::string(Label) + " " + (bPresent ? "OK" : (bBlank ? "?" : "NO")), Right - cx - 0.012, 20),
                 cx + 0.006, y2, 20, bPresent ? kText : (bBlank ? kDim : kRed));
        cx += cw + 0.008;
    };
    ContentCell("Eng", Battle.EngineVersion, Battle.HasEngine);
    ContentCell("Mod", Battle.GameName, Battle.HasGame);
    ContentCell("Map", Battle.MapName, Battle.HasMap);
    if (Win.RoomStateStale)
        HeaderText("Restoring", cx, y2, 12, kRed, xl);

    // 7. Player table: visible rows and the list fields the input handling reads. A row is
    // at least as tall as its text; the lowest one, shading included, ends above the table's edge.
    const double Pitch = std::max(0.036, 2.0 * HalfCellHeight(13) + 0.002), Half = Pitch / 2.0;
    const double r0 = std::min(t - 0.162 - d, t - 0.1 - dh - tb - Half - 0.002);
    const int Count = static_cast<int>(std::min<std::size_t>(Participants.size(), 1u << 30));
    const double Tb = L.TableBottom;
    const int V = std::max(1, static_cast<int>(std::floor((r0 - (Tb + std::max(0.026, Half))) / Pitch)) + 1);
    RoomPlayerListX1 = x1, RoomPlayerListYTop = t - 0.1 - dh, RoomPlayerListX2 = xl, RoomPlayerListYBottom = Tb;
    RoomPlayerMaxScrollRows = std::max(0, Count - V);
    RoomPlayerScrollRows = std::clamp(RoomPlayerScrollRows, 0, RoomPlayerMaxScrollRows);
    RoomPlayerScrollX1 = xl - 0.016, RoomPlayerScrollX2 = xl - 0.002;
    RoomPlayerScrollTrackTop = t - 0.146 - d, RoomPlayerScrollTrackBottom = Tb;
    const int First = RoomPlayerScrollRows, End = std::min(Count, First + V);

    // 8. Columns as wide as what their rows show, half a cell apart; the nickname takes what
    // is left and Team and Ally keep the right edge.
    const auto SideLabel = [&](const springlobby::BattleParticipant& Part) {
        if (Part.Side < 0)
            return std::string("-");
        return SideNames.empty() ? "Side " + std::to_string(Part.Side)
                                 : SideNames[static_cast<std::size_t>(Part.Side) % SideNames.size()];
    };
    const auto SkillText = [](double Skill) {
        // Wide enough for any double in fixed notation; a longer one would only be cut.
        char Text[64];
        std::snprintf(Text, sizeof Text, "%.2f", Skill);
        return std::string(Text);
    };
    const auto BonusText = [](int Bonus) { return std::to_string(std::clamp(Bonus, 0, 127)) + "%"; };
    double SideW = MeasureTextAdvance(LocalSideLabel, 12), SkillW = MeasureTextAdvance("-", 12),
           BonusW = MeasureTextAdvance("0%", 12), WidestName = 0.0;
    for (int i = First; i < End; ++i) {
        const springlobby::BattleParticipant& Part = Participants[static_cast<std::size_t>(i)];
        SideW = std::max(SideW, MeasureTextAdvance(SideLabel(Part), 12));
        if (Part.Skill >= 0.0)
            SkillW = std::max(SkillW, MeasureTextAdvance(SkillText(Part.Skill), 12));
        BonusW = std::max(BonusW, MeasureTextAdvance(BonusText(Part.Bonus), 12));
        WidestName = std::max(WidestName, MeasureTextAdvance(Part.Name, 13));
    }
    // Every column is also as wide as its heading, which shows whole, and as what its rows in
    // sight show (a bonus as wide as the widest shown, not as "127%"). Where the full headings
    // leave the nickname too narrow for a name in sight, or for its own heading in an empty
    // table, the columns whose values say what they are (a swatch, a side's icon and name, a
    // rank's icon, a percentage, team numbers) take short ones, and where those still do, the
    // skill takes its short one: names are cut only as far as the columns with room to spare
    // cannot give. Where even the shortest leave the nickname less than its heading and a few
    // cells of a name, columns go whole, the least needed first, so no heading runs into the next.
    static const char* const kFullTitles[11] = {"Status", "In",   "Sync",     "Color", "Faction", "Rank",
                                                "Skill",  "Bonus", "Nickname", "Team",  "Ally"};
    static const char* const kShortTitles[11] = {"Status", "In", "Sync", "C", "Side", "R",
                                                 "Skill",  "%",  "Name", "T", "A"};
    static const char* const kShortestTitles[11] = {"Status", "In", "Sync", "C", "Side", "R",
                                                    "Sk",     "%",  "Name", "T", "A"};
    enum RoomColumn { kStatus, kIn, kSync, kColour, kFaction, kRank, kSkill, kBonus, kName, kTeam, kAlly };
    static const RoomColumn kDropOrder[] = {kBonus, kRank, kSkill, kIn, kSync};
    const double cg = 0.5 * Cell;
    const double ColStatus = x1 + 0.006 * W;
    double StatusW = 0, ColIn = 0, ColSync = 0, ColColour = 0, ColFaction = 0, FactionW = 0, ColRank = 0, ColSkill = 0,
           ColBonus = 0, ColName = 0, BoxW = 0, ColAlly = 0, ColTeam = 0, NameW = 0, NameHeadingW = 0;
    bool Dropped[11] = {};
    const char* const* Headings = kFullTitles;
    const auto LayColumns = [&](const char* const* Titles) {
        Headings = Titles;
        const auto Heading = [&](int i) { return MeasureTextAdvance(Titles[i], 13); };
        // A column's start after the one before it: that one's width and a gap, none when it went.
        const auto After = [&](double X, RoomColumn Column, double Width) {
            return Dropped[Column] ? X : X + Width + cg;
        };
        // The local Ready toggle: indicator, gaps and its whole caption.
        StatusW = std::max({0.112, MeasureTextAdvance("ready", 12), ToggleButtonWidth("Ready"), Heading(kStatus)});
        ColIn = ColStatus + StatusW + cg;
        ColSync = After(ColIn, kIn, std::max(0.022, Heading(kIn)));
        ColColour = After(ColSync, kSync, std::max(Heading(kSync), 0.004 + MeasureTextAdvance("ENG", 12)));
        ColFaction = ColColour + std::max(0.036, Heading(kColour)) + cg;
        FactionW = std::max(0.036 + std::min(SideW, 8.0 * Cell), Heading(kFaction));
        ColRank = ColFaction + FactionW + cg;
        ColSkill = After(ColRank, kRank, std::max(0.036, Heading(kRank)));
        ColBonus = After(ColSkill, kSkill, std::max(SkillW, Heading(kSkill)));
        ColName = After(ColBonus, kBonus, std::max(0.004 + BonusW, Heading(kBonus)));
        // The last heading ends half a cell before the table's inner edge.
        BoxW = std::max({0.062, MeasureTextAdvance("16", 12) + 0.014, Heading(kTeam), Heading(kAlly) + cg});
        ColAlly = xi - BoxW, ColTeam = ColAlly - cg - BoxW;
        NameW = std::max(0.0, ColTeam - cg - ColName);
        NameHeadingW = Heading(kName);
    };
    bool bFits = false;
    for (const char* const* Titles : {kFullTitles, kShortTitles, kShortestTitles}) {
        LayColumns(Titles);
        if ((bFits = NameW >= std::max(WidestName, NameHeadingW)))
            break;
    }
    const double NameLeast = std::max(NameHeadingW, std::min(WidestName, 8.0 * Cell));
    for (const RoomColumn Column : kDropOrder) {
        if (bFits || NameW >= NameLeast)
            break;
        Dropped[Column] = true;
        LayColumns(kShortestTitles);
    }
    const double ht = t - 0.1 - dh, h = ht - tb / 2.0;
    DrawRect(x1, ht, xl, ht - tb, TitleFill);
    if (Win.RoomStateStale) {
        DrawRect(x1, ht + 0.002, xl, ht - tb - 0.002, StaleFill);
        DrawText(FitText("Room state stale - reconnecting and restoring membership", xl - x1 - 0.024, 13), x1 + 0.012,
                 h, 13, kHot);
    } else {
        const struct
        {
            const char* Title;
            double X, Right;
        } Titles[11] = {{Headings[0], ColStatus, ColIn},   {Headings[1], ColIn, ColSync},
                        {Headings[2], ColSync, ColColour},   {Headings[3], ColColour, ColFaction},
                        {Headings[4], ColFaction, ColRank},  {Headings[5], ColRank, ColSkill},
                        {Headings[6], ColSkill, ColBonus},   {Headings[7], ColBonus, ColName},
                        {Headings[8], ColName, ColTeam},     {Headings[9], ColTeam, ColAlly},
                        {Headings[10], ColAlly, xi}};
        for (int i = 0; i < 11; ++i) {
            if (Dropped[i])
                continue;
            const auto& Title = Titles[i];
            NoteCaption(Title.Title, Title.X, ht, Title.Right, ht - tb);
            DrawText(FitText(Title.Title, Title.Right - Title.X - cg, 13), Title.X, h, 13, kDim);
        }
    }
    NoteList(x1, ht - tb, xi, Tb);

    // 9. Rows, list order from the scroll position; shading follows the list index. Names
    // alike but for their ends lose their middle; names alike but for their middle keep it.
    std::vector<std::string> Names;
    for (int i = First; i < End; ++i)
        Names.push_back(Participants[static_cast<std::size_t>(i)].Name);
    const std::vector<std::string> ShownNames = FitTextsMiddleApart(Names, NameW, 13);
    PendingRankTooltip = false;
    const std::string& SessionName = State.Username;
    const std::string& SettingsName = Win.Settings.Username;
    for (int i = First; i < End; ++i) {
        const springlobby::BattleParticipant& Part = Participants[static_cast<std::size_t>(i)];
        const double y = r0 - Pitch * (i - First);
        // An empty name is nobody's, also before the session or the settings name one.
        const bool bLocal = !Part.Name.empty() && (Part.Name == SessionName || Part.Name == SettingsName);

        if (bLocal)
            DrawRect(x1, y + Half, xi, y - Half + 0.002, LocalRowFill);
        else if (i % 2 == 0)
            DrawRect(x1, y + Half, xi, y - Half + 0.002, EvenRowFill);

        if (bLocal) {
            if (Win.LocalSpectator)
                DrawText("spec", ColStatus, y, 12, kHot);
            else
                DrawToggleButton("Ready", Win.LocalReady, ColStatus, y + 0.017, ColStatus + StatusW, y - 0.017,
                                 Action::LocalReady, false);
        } else if (Part.IsSpectator) {
            DrawText("spec", ColStatus, y, 12, kHot);
        } else {
            DrawText(Part.Ready ? "ready" : "wait", ColStatus, y, 12, Part.Ready ? kText : kRed);
        }

        if (!Dropped[kIn]) {
            DrawRect(ColIn, y + 0.012, ColIn + 0.022, y - 0.01, InGameFill);
            DrawLine(ColIn, y + 0.012, ColIn + 0.022, y + 0.012, kBorder, 1.0);
            DrawLine(ColIn, y - 0.01, ColIn + 0.022, y - 0.01, kBorder, 1.0);
            DrawLine(ColIn, y + 0.012, ColIn, y - 0.01, kBorder, 1.0);
            DrawLine(ColIn + 0.022, y + 0.012, ColIn + 0.022, y - 0.01, kBorder, 1.0);
            if (const springlobby::UserInfo* User = springlobby::FindUserByName(State, Part.Name); User && User->InGame)
                DrawText("X", ColIn + 0.006, y, 11, kText);
        }

        if (Dropped[kSync]) {
            // Gone with its column.
        } else if (bLocal) {
            static const char* const kLocalSync[6] = {"?", "OK", "ENG", "MAP", "MOD", "NO"};
            const int Sync = static_cast<int>(Battle.SyncStatus);
            const bool bKnown = Sync >= 0 && Sync <= 5;
            DrawText(bKnown ? kLocalSync[Sync] : "?", ColSync + 0.004, y, 12,
                     Sync == 1 ? kText : (Sync == 0 ? kDim : kRed));
        } else {
            DrawText(Part.SyncStatus == 1 ? "OK" : (Part.SyncStatus == 2 ? "NO" : "?"), ColSync + 0.004, y, 12,
                     Part.SyncStatus == 1 ? kText : (Part.SyncStatus == 2 ? kRed : kDim));
        }

        if (bLocal)
            DrawButton("", ColColour, y + 0.017, ColColour + 0.036, y - 0.017, Action::LocalColor, 0);
        const double Sw1 = ColColour + 0.006, SwTop = y + 0.012, Sw2 = ColColour + 0.03, SwBottom = y - 0.012;
        DrawRect(Sw1, SwTop, Sw2, SwBottom, Part.Color < 0 ? NoColour : LobbyRoomColour(Part.Color));
        DrawLine(Sw1, SwTop, Sw2, SwTop, kBorder, 1.0);
        DrawLine(Sw1, SwBottom, Sw2, SwBottom, kBorder, 1.0);
        DrawLine(Sw1, SwTop, Sw1, SwBottom, kBorder, 1.0);
        DrawLine(Sw2, SwTop, Sw2, SwBottom, kBorder, 1.0);

        if (bLocal) {
            DrawButton("", ColFaction, y + 0.017, ColFaction + FactionW, y - 0.017, Action::LocalSide, 0);
            DrawFactionIcon(LocalSideLabel, ColFaction + 0.004, y + 0.013, ColFaction + 0.026, y - 0.013);
            DrawText(FitTextMiddle(LocalSideLabel, FactionW - 0.036, 12), ColFaction + 0.032, y, 12, kText);
        } else {
            const std::string Label = SideLabel(Part);
            if (Label != "-")
                DrawFactionIcon(Label, ColFaction + 0.004, y + 0.013, ColFaction + 0.026, y - 0.013);
            DrawText(FitTextMiddle(Label, FactionW - 0.036, 12), ColFaction + 0.032, y, 12,
                     Part.IsSpectator ? kDim : kText);
        }

        if (!Dropped[kRank])
            DrawRankIcon(Part.Rank, ColRank + 0.01, y + 0.014, ColRank + 0.036, y - 0.012);
        if (Dropped[kSkill]) {
            // Gone with its column.
        } else if (Part.Skill >= 0.0) {
            DrawText(SkillText(Part.Skill), ColSkill, y, 12, kText);
        } else {
            DrawText("-", ColSkill, y, 12, kDim);
        }
        if (!Dropped[kBonus])
            DrawText(BonusText(Part.Bonus), ColBonus + 0.004, y, 12, kDim);
        DrawText(ShownNames[static_cast<std::size_t>(i - First)], ColName, y, 13, bLocal ? kRed : kText);

        if (!bLocal) {
            DrawText(std::to_string(static_cast<long long>(Part.Team) + 1), ColTeam + 0.014, y, 12, kDim);
            DrawText(std::to_string(static_cast<long long>(Part.AllyTeam) + 1), ColAlly + 0.014, y, 12, kDim);
            continue;
        }
        const struct
        {
            double X;
            int Value;
            Action What;
        } Boxes[2] = {{ColTeam, Win.LocalTeam, Action::LocalTeam}, {ColAlly, Win.LocalAllyTeam, Action::LocalAlly}};
        for (const auto& Box : Boxes) {
            const std::string Number = std::to_string(static_cast<long long>(Box.Value) + 1);
            if (Win.PendingTeamAllyEdit) {
                // Waiting for the host: shown, not clickable; as tall as its digits' ink, as
                // the button it stands for.
                double Top = y + 0.017, Bottom = y - 0.017;
                const double TextY = FitCaptionBox(TextPx(12), Top, Bottom);
                DrawRect(Box.X, Top, Box.X + BoxW, Bottom, PendingFill);
                DrawLine(Box.X, Top, Box.X + BoxW, Top, kBorder, 1.0);
                DrawLine(Box.X, Bottom, Box.X + BoxW, Bottom, kBorder, 1.0);
                NoteField(Number, false, Box.X, Top, Box.X + BoxW, Bottom);
                DrawText(Number, Box.X + 0.006, TextY, 12, kDim);
            } else {
                DrawRect(Box.X, y + 0.017, Box.X + BoxW, y - 0.017, ValueFill);
                DrawButton(Number, Box.X, y + 0.017, Box.X + BoxW, y - 0.017, Box.What, 0);
            }
        }
    }

    // 10.
    if (PendingRankTooltip)
        DrawRankTooltip(PendingRankTooltipRank, PendingRankTooltipX, PendingRankTooltipY);

    // 11. Scroll bar; row 0 at the top.
    {
        const double TrackTop = RoomPlayerScrollTrackTop, TrackBottom = RoomPlayerScrollTrackBottom;
        DrawRect(xl - 0.016, TrackTop, xl - 0.002, TrackBottom, TrackFill);
        double ThumbTop = TrackTop, ThumbBottom = TrackBottom;
        if (RoomPlayerMaxScrollRows >= 1) {
            const double Length = std::max(TrackTop - TrackBottom, 0.001);
            const double ThumbH = std::max(0.05, V * Length / std::max(Count, V));
            const double c =
                std::clamp(static_cast<double>(RoomPlayerScrollRows) / RoomPlayerMaxScrollRows, 0.0, 1.0);
            ThumbTop = TrackTop - std::max(Length - ThumbH, 0.001) * c;
            ThumbBottom = ThumbTop - ThumbH;
        }
        DrawRect(xl - 0.014, ThumbTop, xl - 0.004, ThumbBottom, RoomPlayerMaxScrollRows >= 1 ? kHot : kDim);
        RoomPlayerScrollThumbTop = ThumbTop;
        RoomPlayerScrollThumbBottom = ThumbBottom;
    }

    // 12.
    DrawLine(x1, Tb, xl, Tb, kBorder, 1.0);

    // 13. Split line: the band a press grabs, highlighted while transform mode allows the drag.
    RoomSplitX1 = x1, RoomSplitYTop = S + 0.022, RoomSplitX2 = xl, RoomSplitYBottom = S - 0.01;
    RoomSplitLayoutTop = yTop, RoomSplitLayoutBottom = yBottom;
    if (p && p->pTarvik && p->pTarvik->bAllowTransformEdit) {
        const double m = (x1 + xl) / 2.0;
        DrawLine(x1, S + 0.006, xl, S + 0.006, kHot, 1.4);
        DrawLine(m - 0.04, S + 0.015, m + 0.04, S + 0.015, kHot, 1.2);
        DrawLine(m - 0.04, S - 0.003, m + 0.04, S - 0.003, kHot, 1.2);
    }

    // 14. Local controls row sizes.
    const double ct = L.Ct, cb = L.Cb, Mid = (ct + cb) / 2.0;
    const double A = std::max(xl - x1, 0.001);
    const bool bStandalone = Win.StandaloneShellMode;
    const double g = bStandalone ? std::max(0.01 * sx, 0.008) : std::max(0.008 * sx, 0.006);
    const double k = bStandalone ? std::clamp(0.82 * sx, 0.38, 0.82) : std::clamp(0.62 * sx, 0.3, 0.62);
    const double v = bStandalone ? std::min(0.21 * k, std::max(0.15 * k, 0.18 * A))
                                 : std::min(0.18 * k, std::max(0.12 * k, 0.16 * A));
    const double q = bStandalone ? std::max(0.0035 * sx, 0.0025) : std::max(0.002 * sx, 0.0015);
    const double e = bStandalone ? std::max(0.003 * sx, 0.002) : std::max(0.0018 * sx, 0.0012);
    // The team and ally fields hold their widest value, "16", at the size their caption is
    // drawn after the caption's 0.006 inset, its ink clear of the right edge.
    const double nw = std::max({MeasureTextAdvance("16", 20) + 0.007,
                                bStandalone ? std::max(MeasureTextAdvance("16", 13) + 0.01 * k, 0.031 * k)
                                            : std::max(MeasureTextAdvance("16", 14) + 0.01 * k, 0.026 * k)});
    const double fw = bStandalone ? 0.062 * k
                                  : std::max(MeasureTextAdvance(LocalSideLabel, 12) + 0.025 * k + 0.008 * k, 0.05 * k);
    const std::vector<std::string> SpecLabels =
        bStandalone ? std::vector<std::string>{"P", "S"} : std::vector<std::string>{"Player", "Spec"};
    const double sw = std::max(MeasureTextAdvance("Start", 14) + 0.012, 0.07 * k);
    // Each segment its caption and 0.008 either side of it (the standalone letters keep their
    // narrow segments).
    const double pw = MeasureTextAdvance(SpecLabels[0], 13) + MeasureTextAdvance(SpecLabels[1], 13)
                      + (bStandalone ? 0.02 : 0.032);
    const double rw = std::max(ToggleButtonWidth("Ready"), 0.092 * k);
    const double aw = std::max(ToggleButtonWidth("Auto"), 0.064 * k);

    // 15.
    const double TeamGroup = MeasureTextAdvance("Team", 13) + e + nw;
    const double AllyGroup = MeasureTextAdvance("Ally", 13) + e + nw;
    const double FactionGroup = MeasureTextAdvance("Side", 13) + e + fw;
    const double T = TeamGroup + q + AllyGroup + q + FactionGroup + q + pw + g + rw + q + aw + q + sw;
    const bool bSummary = A >= T + g + v;

    // 16. Left to right; each step leaves x past what it drew plus q.
    double x = x1;
    const auto LabelledValue = [&](const char* Label, int Value, double Width, Action What) {
        DrawText(Label, x, L.Labels, 13, kDim);
        x += MeasureTextAdvance(Label, 13) + e;
        const std::string Text = std::to_string(static_cast<long long>(Value) + 1);
        if (Win.PendingTeamAllyEdit) {
            double Top = ct, Bottom = cb;
            const double TextY = FitCaptionBox(TextPx(13), Top, Bottom);
            DrawRect(x, Top, x + Width, Bottom, PendingFill);
            DrawLine(x, Top, x + Width, Top, kBorder, 1.0);
            DrawLine(x, Bottom, x + Width, Bottom, kBorder, 1.0);
            NoteField(Text, false, x, Top, x + Width, Bottom);
            DrawText(Text, x + 0.005 * k, TextY, 13, kDim);
        } else {
            DrawRect(x, ct, x + Width, cb, ValueFill);
            DrawButton(Text, x, ct, x + Width, cb, What, 0);
        }
        x += Width + q;
    };
    LabelledValue("Team", Win.LocalTeam, nw, Action::LocalTeam);
    LabelledValue("Ally", Win.LocalAllyTeam, nw, Action::LocalAlly);

    DrawText("Side", x, L.Labels, 13, kDim);
    x += MeasureTextAdvance("Side", 13) + e;
    DrawButton("", x, ct, x + fw, cb, Action::LocalSide, 0);
    DrawFactionIcon(LocalSideLabel, x + 0.003 * k, ct - 0.005 * k, x + 0.021 * k, cb + 0.005 * k);
    DrawText(bStandalone ? Utf8Head(LocalSideLabel, k < 0.65 ? 2 : 3) : LocalSideLabel, x + 0.025 * k, Mid + 0.006,
             12, kText);
    x += fw + q;

    DrawMultiToggleButton(SpecLabels, Win.LocalSpectator ? 1 : 0, x, ct, x + pw, cb, Action::SelectSpectatorMode, true);
    x += pw + q;

    double ReadyX, AutoX, StartX;
    if (bStandalone && A >= T) {
        const double E = bSummary ? xl - v - g : xl;
        StartX = E - sw;
        AutoX = StartX - q - aw;
        ReadyX = AutoX - q - rw;
    } else {
        ReadyX = x;
        AutoX = ReadyX + rw + q;
        StartX = AutoX + aw + q;
    }
    // Held to the column: a control that has no room left is not drawn, a caption that does
    // not fit ends in "…".
    if (xl - ReadyX >= 0.06)
        DrawToggleButton("Ready", Win.LocalReady, ReadyX, ct,
                         std::min(ReadyX + rw, xl), cb, Action::LocalReady, true);
    if (xl - AutoX >= 0.06)
        DrawToggleButton("Auto", Win.AutoLaunchOnStart, AutoX, ct,
                         std::min(AutoX + aw, xl), cb, Action::AutoLaunch, true);
    if (xl - StartX >= 0.03)
        DrawButton("Start", StartX, ct, std::min(StartX + sw, xl), cb,
                   Action::LaunchStart, 0);

    // 17, 18. The ally summary, only where the whole row and it fit.
    if (bSummary) {
        const double SummaryX = bStandalone ? xl - v : StartX + sw + q;
        DrawRect(SummaryX, ct, xl, cb, SummaryFill);
        DrawLine(SummaryX, ct, xl, ct, kBorder, 1.0);
        DrawLine(SummaryX, cb, xl, cb, kBorder, 1.0);
        DrawText(FitText(LobbyRoomAlliesText(Participants), xl - SummaryX - 0.012, 20), SummaryX + 0.008, Mid + 0.006,
                 20, kHot);
    }

    // A team the host would refuse is said below the controls that picked it, beside the
    // chat's heading, until the next request or another room.
    if (!Win.TeamRefusal.Text.empty() && Win.TeamRefusal.BattleID == Win.CurrentBattleID
        && Win.IsTeamTakenByOther(Win.TeamRefusal.Team)) {
        const double nx = x1 + MeasureTextAdvance("Battle chat", 15) + 2.0 * MeasureTextAdvance("M", 15);
        if (xl - nx >= 0.05)
            DrawText(FitText(Win.TeamRefusal.Text, xl - nx, 13), nx, L.Heading, 13, kRed);
    }

    // 19, 20.
    DrawRoomChat(L, Battle);
    DrawRoomSideColumn(L, Battle);

    // 28-30. The open picker, over everything else. It stands by the button that opened it:
    // a page that moved or changed its size since (the window resized) closes it.
    const bool bPageMoved = RoomPickerPageSet && (RoomPickerPage[0] != x1 || RoomPickerPage[1] != yTop
                                                   || RoomPickerPage[2] != x2 || RoomPickerPage[3] != yBottom);
    RoomPickerPage[0] = x1, RoomPickerPage[1] = yTop, RoomPickerPage[2] = x2, RoomPickerPage[3] = yBottom;
    RoomPickerPageSet = true;
    if (bPageMoved)
        DropdownOpen = false;
    if (DropdownOpen)
        DrawRoomPicker(x1, yTop, x2, yBottom);

}

// [SECTION] Pickers

SpringLobbyView::OpenListPlace SpringLobbyView::PlaceOpenList(double WantedTop, double EntryH, int Count, double Floor,
                                                              double Ceiling, int First, int Keep)
{
    OpenListPlace Place;
    const double Needed = EntryH * Count;
    const double Top = std::min(WantedTop, Ceiling);
    if (Top - Needed >= Floor - 1e-9 || Ceiling - Needed < Floor - 1e-9) {
        Place.Top = Top - Needed >= Floor - 1e-9 ? Top : Ceiling;
    } else {
        Place.Top = Floor + Needed;
    }
    const double Room = Place.Top - Floor;
    Place.Shown = std::clamp(static_cast<int>(std::floor(Room / std::max(EntryH, 1e-9) + 1e-6)), 1, std::max(Count, 1));
    const int Last = std::max(Count - Place.Shown, 0);
    Place.First = First >= 0 ? std::clamp(First, 0, Last) : std::clamp(Keep - Place.Shown / 2, 0, Last);
    return Place;
}

int SpringLobbyView::PickerEntryCount() const
{
    if (!Window)
        return 0;
    switch (OpenDropdown) {
    case Action::LocalTeam:
    case Action::LocalAlly:
        return Window->PendingTeamAllyEdit ? 0 : 16;
    case Action::LocalSide: return std::max<int>(static_cast<int>(Window->GetBattleSideNames().size()), 1);
    case Action::LocalColor: return 16;
    default: return 0;
    }
}

int SpringLobbyView::PickerSelectedEntry() const
{
    if (!Window)
        return -1;
    switch (OpenDropdown) {
    case Action::LocalTeam: return Window->LocalTeam;
    case Action::LocalAlly: return Window->LocalAllyTeam;
    case Action::LocalSide: return Window->LocalSide;
    case Action::LocalColor:
        for (int j = 0; j < 16; ++j)
            if (SpringLobbyWindow::kBattleColorPalette[j] == Window->LocalColor)
                return j;
        return -1;
    default: return -1;
    }
}

void SpringLobbyView::DrawRoomPicker(double PageX1, double PageTop, double PageX2, double PageBottom)
{
    static const GLColor PickerFill(0.018f, 0.03f, 0.04f, 1.0f), NumberShadow(0.006f, 0.012f, 0.016f, 0.98f),
        Shadow(0.004f, 0.01f, 0.014f, 1.0f), EntryFill(0.024f, 0.044f, 0.056f, 1.0f),
        EntryLine(0.045f, 0.085f, 0.105f, 1.0f), SelectedFill(0.06f, 0.18f, 0.2f, 1.0f),
        TrackFill(0.01f, 0.018f, 0.024f, 1.0f);
    const int Count = PickerEntryCount();
    if (!Window || Count < 1)
        return;
    const SpringLobbyWindow& Win = *Window;
    const Action Open = OpenDropdown;
    const bool bNumbers = Open == Action::LocalTeam || Open == Action::LocalAlly;
    const bool bColours = Open == Action::LocalColor;
    const int Selected = PickerSelectedEntry();
    // Over everything the page drew: what it covers of the page is no fault of either.
    if (Rend* R = p ? p->pRend : nullptr)
        R->BeginCoveringLayer();

    // Entries at least as tall as their text with two pixels either side, so that no entry's
    // text touches another's.
    const double Px = p && p->pCoreSDL ? 2.0 / std::max(1, p->pCoreSDL->Height) : 0.0;
    const double TextLine = 2.0 * HalfCellHeight(13), TextH = TextLine + 4.0 * Px;
    const double EntryH = bColours ? 0.04 : std::max(bNumbers ? 0.03 : 0.04, TextH);
    const int Rows = bColours ? 4 : Count;
    const int Keep = DropdownKeyEntry >= 0 ? DropdownKeyEntry : std::max(Selected, 0);
    const OpenListPlace Place =
        PlaceOpenList(DropdownTop, EntryH, Rows, PageBottom, PageTop, bColours ? 0 : DropdownFirst, bColours ? 0 : Keep);
    const int First = bColours ? 0 : Place.First, Shown = bColours ? 4 : Place.Shown;
    DropdownFirst = First, DropdownShown = Shown;
    const bool bScrolls = Shown < Rows;
    const double ScrollW = bScrolls ? 0.014 : 0.0;

    // The labels first: the list is as wide as its widest, within the page.
    std::vector<std::string> Names;
    std::vector<bool> Taken;
    const std::vector<std::string> Sides = Open == Action::LocalSide ? Win.GetBattleSideNames() : std::vector<std::string>();
    for (int j = 0; j < Count && !bColours; ++j) {
        if (bNumbers) {
            Names.push_back(std::to_string(j + 1));
            Taken.push_back(Open == Action::LocalTeam && Win.IsTeamTakenByOther(j));
        } else {
            const std::size_t k = static_cast<std::size_t>(j);
            Names.push_back(k < Sides.size() ? Utf8Head(Sides[k], 18) : "Side " + std::to_string(j));
            Taken.push_back(false);
        }
    }
    const double TextX = bNumbers ? 0.014 : 0.05;
    const std::string TakenMark = "taken";
    double Widest = 0.0;
    for (std::size_t j = 0; j < Names.size(); ++j)
        Widest = std::max(Widest, MeasureTextAdvance(Names[j] + (Taken[j] ? " " + TakenMark : ""), 13));
    double X1 = DropdownX1;
    const double Least = bColours ? 0.16 : std::max(DropdownX2 - X1, bNumbers ? 0.072 : 0.17);
    double Right = X1 + (bColours ? 0.16 : std::max(Least, TextX + Widest + 0.012 + ScrollW));
    if (Right > PageX2) {
        const double Shift = std::min(Right - PageX2, std::max(X1 - PageX1, 0.0));
        X1 -= Shift, Right -= Shift;
    }
    const double Top = Place.Top, Bottom = Top - EntryH * Shown;
    DropdownListX1 = X1, DropdownListYTop = Top, DropdownListX2 = Right, DropdownListYBottom = Bottom;

    const GLColor& ShadowColour = bNumbers ? NumberShadow : Shadow;
    DrawRect(X1 - 0.004, Top + 0.004, Right + 0.004, Bottom - 0.004, ShadowColour);
    DrawRect(X1, Top, Right, Bottom, PickerFill);
    DrawLine(X1, Top, Right, Top, kBorder, 1.3);
    DrawLine(X1, Bottom, Right, Bottom, kBorder, 1.3);
    DrawLine(X1, Top, X1, Bottom, kBorder, 1.0);
    DrawLine(Right, Top, Right, Bottom, kBorder, 1.0);
    // A press on the frame between entries reaches nothing below it.
    Hits.push_back({X1, Top, Right, Bottom, Action::None, 0, {}});

    if (bColours) {
        for (int j = 0; j < 16; ++j) {
            const double Left = X1 + 0.04 * (j % 4), CellTop = Top - 0.04 * (j / 4);
            const int Colour = SpringLobbyWindow::kBattleColorPalette[j];
            DrawRect(Left + 0.006, CellTop - 0.006, Left + 0.034, CellTop - 0.034, LobbyRoomColour(Colour));
            if (Colour == Win.LocalColor)
                DrawLine(Left + 0.004, CellTop - 0.004, Left + 0.036, CellTop - 0.004, kHot, 1.5);
            if (j == DropdownKeyEntry)
                DrawOutlineNdc(float(Left + 0.002), float(CellTop - 0.002), float(Left + 0.038), float(CellTop - 0.038),
                               kHot, 1.0f);
            Hits.push_back({Left, CellTop, Left + 0.04, CellTop - 0.04, Action::SelectColor, j, {}});
        }
        return;
    }

    const double EntryRight = Right - ScrollW;
    const Action Item = Open == Action::LocalTeam ? Action::SelectTeam
                        : Open == Action::LocalAlly ? Action::SelectAlly
                                                    : Action::SelectSide;
    std::vector<std::string> Shows;
    // Every fill, then every text: no entry's fill lies over the text of the one above.
    for (int j = First; j < First + Shown; ++j) {
        const double EntryTop = Top - EntryH * (j - First);
        DrawRect(X1, EntryTop, EntryRight, EntryTop - EntryH, j == Selected ? SelectedFill : EntryFill);
        DrawLine(X1, EntryTop - EntryH, EntryRight, EntryTop - EntryH, EntryLine, 1.0);
        if (j == DropdownKeyEntry)
            DrawOutlineNdc(float(X1 + 0.002), float(EntryTop - 0.002), float(EntryRight - 0.002),
                           float(EntryTop - EntryH + 0.002), kHot, 1.0f);
    }
    const double Room = std::max(EntryRight - X1 - TextX - 0.006, 0.0);
    for (int j = First; j < First + Shown; ++j) {
        const double EntryTop = Top - EntryH * (j - First);
        const std::size_t k = static_cast<std::size_t>(j);
        const bool bSelected = j == Selected;
        // A little above the middle, as far as the text's line stays inside the entry.
        const double TextY =
            EntryTop - EntryH / 2.0 + std::min(bNumbers ? 0.005 : 0.006, std::max(0.0, (EntryH - TextLine) / 2.0));
        if (!bNumbers) {
            const double Mid = EntryTop - EntryH / 2.0;
            DrawFactionIcon(Names[k], X1 + 0.007, Mid + 0.015, X1 + 0.039, Mid - 0.015);
        }
        const std::string Name = FitTextMiddle(Names[k], Room, 13);
        DrawText(Name, X1 + TextX, TextY, 13, bSelected ? kHot : kText);
        Shows.push_back(Name);
        if (Taken[k]) {
            DrawText(TakenMark, X1 + TextX + MeasureTextAdvance(Name + " ", 13), TextY, 13, kDim);
            Shows.back() += " " + TakenMark;
        }
        // Reaches a fifth of an entry into the one below, whose later hit wins there.
        Hits.push_back({X1, EntryTop, EntryRight, EntryTop - EntryH * (bNumbers ? 1.2 : 1.0), Item, j, {}});
    }
    NoteList(X1, Top, EntryRight, Bottom, Shows);

    if (bScrolls) {
        const double TrackX1 = Right - 0.012, TrackX2 = Right - 0.004, Length = std::max(Top - Bottom, 0.001);
        DrawRect(TrackX1, Top - 0.002, TrackX2, Bottom + 0.002, TrackFill);
        const double ThumbH = std::max(0.03, Length * Shown / Count);
        const double ThumbTop =
            Top - std::max(Length - ThumbH, 0.0) * First / std::max(Count - Shown, 1);
        DrawRect(TrackX1 + 0.001, ThumbTop, TrackX2 - 0.001, ThumbTop - ThumbH, kHot);
    }
}
