// SpringLobbyView: the Battles page. A tool row (join, sync, launch, the two filters, the sort
// button), the summary line and the battle table with seven columns whose widths the column
// drag changes. Filter and sort run every frame over row indices, never over copies.
//
// Index
//   Helpers        FitBattleText, BattlePlayersText, BattlePassesFilters, SortedBattleRows
//   Page           DrawBattles
//
// Hosts, map, game and engine names are outside text of any length: they lose their middle
// to fit their columns, never inside a UTF-8 character. There is no scrolling: only the rows that
// fit are drawn.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/tarvik.h"
#include "spring/springlobbywindow.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "ui/glutf8.h"

namespace {

bool LobbyBattlesLessLower(const std::string& A, const std::string& B)
{
    return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) < std::tolower(static_cast<unsigned char>(b));
    });
}

// Ready first, then Unknown, missing engine, map, game, partially synced.
int LobbyBattlesSyncRank(springlobby::BattleSyncStatus Status)
{
    return Status == springlobby::BattleSyncStatus::Ready ? 0 : static_cast<int>(Status) + 1;
}

const char* const kLobbyBattlesSortCaptions[5] = {"Sort: host", "Sort: players", "Sort: map", "Sort: game",
                                                  "Sort: sync"};

} // namespace

// [SECTION] Helpers

std::string SpringLobbyView::FitBattleText(const std::string& text, double maxWidth) const
{
    if (text.empty() || maxWidth <= 0.0)
        return {};
    if (MeasureTextAdvance(text, 13) <= maxWidth)
        return text;
    if (MeasureTextAdvance("...", 13) > maxWidth)
        return {};
    const double Cell = MeasureTextAdvance("M", 13);
    std::size_t Lo = 0, Hi = text.size();
    while (Lo < Hi) {
        const std::size_t Mid = (Lo + Hi + 1) / 2;
        if (double(Mid + 3) * Cell <= maxWidth)
            Lo = Mid;
        else
            Hi = Mid - 1;
    }
    const std::size_t Cut = static_cast<std::size_t>(GLUtf8::CharStart(text, static_cast<int>(Lo)));
    return text.substr(0, Cut) + "...";
}

void SpringLobbyView::ShareBattleColumns(const double (&Need)[7], const double (&Fill)[7])
{
    static constexpr double kDefault[7] = {0.045, 0.16, 0.22, 0.24, 0.145, 0.095, 0.095};
    double* Widths = BattleColumnWidths;
    // The sync square's, players' and sync columns first: they show whole.
    double Room = 1.0;
    for (const int i : {0, 5, 6}) {
        Widths[i] = Need[i];
        Room -= Need[i];
    }
    // The name columns share the rest. Where it holds all their texts, what is left over
    // goes to them as their usual widths divide it. Otherwise the host and map, which tell
    // battles apart, are served first: each column gets its widest value up to a level, the
    // game and engine up to three quarters of it (the level below), none narrower than its heading, so a
    // short name still shows whole.
    double Wanted = 0.0, Usual = 0.0;
    for (int i = 1; i <= 4; ++i)
        Wanted += Fill[i], Usual += kDefault[i];
    if (Wanted <= Room) {
        for (int i = 1; i <= 4; ++i)
            Widths[i] = Fill[i] + (Room - Wanted) * kDefault[i] / Usual;
        return;
    }
    const auto Given = [&](int i, double Level) {
        return std::max(Need[i], std::min(Fill[i], i <= 2 ? Level : Level * 0.75));
    };
    double Lo = 0.0, Hi = 2.0;
    for (int Step = 0; Step < 50; ++Step) {
        const double Mid = (Lo + Hi) / 2.0;
        double Sum = 0.0;
        for (int i = 1; i <= 4; ++i)
            Sum += Given(i, Mid);
        (Sum <= Room ? Lo : Hi) = Mid;
    }
    double Sum = 0.0;
    for (int i = 1; i <= 4; ++i)
        Sum += Widths[i] = Given(i, Lo);
    // Headings alone wider than the room (a very narrow table): all seven scaled to fit.
    const double Total = Sum + 1.0 - Room;
    if (Total > 1.0)
        for (int i = 0; i < 7; ++i)
            Widths[i] /= Total;
}

void SpringLobbyView::KeepBattleColumnsNeeds(const double (&Need)[7], const double (&Fill)[7])
{
    // Widths dragged by hand stay, but for what the sync square's, players' and sync columns
    // lack: that comes first from the name columns' room beyond their own widest value, then
    // from their room beyond their headings.
    double Lack = 0.0;
    for (const int i : {0, 5, 6})
        Lack += std::max(0.0, Need[i] - BattleColumnWidths[i]);
    double Given = 0.0;
    for (const double* Keep : {static_cast<const double*>(Fill), static_cast<const double*>(Need)}) {
        double Spare = 0.0;
        for (int i = 1; i <= 4; ++i)
            Spare += std::max(0.0, BattleColumnWidths[i] - Keep[i]);
        const double Take = std::min(Lack - Given, Spare);
        if (Take <= 1e-9)
            continue;
        for (int i = 1; i <= 4; ++i)
            BattleColumnWidths[i] -= std::max(0.0, BattleColumnWidths[i] - Keep[i]) * Take / Spare;
        Given += Take;
    }
    if (Given > 1e-9)
        for (const int i : {0, 5, 6})
            BattleColumnWidths[i] += std::max(0.0, Need[i] - BattleColumnWidths[i]) * Given / Lack;
}

std::string SpringLobbyView::BattlePlayersText(const springlobby::BattleInfo& Battle)
{
    const std::string Max = std::to_string(std::max(Battle.MaxPlayers, 0));
    std::string Text = Battle.PlayerCount > 0 || Battle.SpectatorCount == 0
                           ? std::to_string(std::max(Battle.PlayerCount, 0)) + "/" + Max
                           : "?/" + Max;
    if (Battle.SpectatorCount > 0)
        Text += "+" + std::to_string(Battle.SpectatorCount);
    return Text;
}

bool SpringLobbyView::BattlePassesFilters(const springlobby::BattleInfo& Battle) const
{
    if (BattleFilterSyncedOnly && Battle.SyncStatus != springlobby::BattleSyncStatus::Ready)
        return false;
    if (BattleFilterJoinableOnly
        && (Battle.Locked || Battle.Passworded || (Battle.MaxPlayers >= 1 && Battle.PlayerCount >= Battle.MaxPlayers)))
        return false;
    return true;
}

std::vector<int> SpringLobbyView::SortedBattleRows() const
{
    std::vector<int> Rows;
    if (!Window)
        return Rows;
    const std::vector<springlobby::BattleInfo>& All = Window->Battles.Rows;
    for (std::size_t k = 0; k < All.size(); ++k)
        if (BattlePassesFilters(All[k]))
            Rows.push_back(static_cast<int>(k));
    const auto At = [&](int k) -> const springlobby::BattleInfo& { return All[static_cast<std::size_t>(k)]; };
    switch (BattleSortMode) {
    case 1:
        std::stable_sort(Rows.begin(), Rows.end(), [&](int a, int b) {
            if (At(a).PlayerCount != At(b).PlayerCount)
                return At(a).PlayerCount > At(b).PlayerCount;
            return At(a).Host < At(b).Host;
        });
        break;
    case 2:
        std::stable_sort(Rows.begin(), Rows.end(),
                         [&](int a, int b) { return LobbyBattlesLessLower(At(a).MapName, At(b).MapName); });
        break;
    case 3:
        std::stable_sort(Rows.begin(), Rows.end(),
                         [&](int a, int b) { return LobbyBattlesLessLower(At(a).GameName, At(b).GameName); });
        break;
    case 4:
        std::stable_sort(Rows.begin(), Rows.end(), [&](int a, int b) {
            const int Ra = LobbyBattlesSyncRank(At(a).SyncStatus), Rb = LobbyBattlesSyncRank(At(b).SyncStatus);
            if (Ra != Rb)
                return Ra < Rb;
            return At(a).Host < At(b).Host;
        });
        break;
    default:
        std::stable_sort(Rows.begin(), Rows.end(),
                         [&](int a, int b) { return LobbyBattlesLessLower(At(a).Host, At(b).Host); });
        break;
    }
    return Rows;
}

// [SECTION] Page

void SpringLobbyView::DrawBattles(double x1, double yTop, double x2, double yBottom)
{
    static const GLColor TableFill(0.012f, 0.02f, 0.03f, 0.92f), HeaderFill(0.035f, 0.052f, 0.066f, 1.0f),
        TableBottom(0.06f, 0.18f, 0.22f, 1.0f), Divider(0.045f, 0.095f, 0.12f, 1.0f),
        HandleBand(1.0f, 0.95f, 0.05f, 0.11f), EditBand(1.0f, 0.95f, 0.05f, 0.18f),
        SelectedFill(0.075f, 0.155f, 0.105f, 1.0f), OddFill(0.018f, 0.03f, 0.04f, 1.0f),
        EvenFill(0.012f, 0.022f, 0.032f, 1.0f), RowLine(0.03f, 0.065f, 0.085f, 1.0f);
    if (!Window)
        return;
    const springlobby::BattleListModel& Model = Window->Battles;

    // The tool row keeps the widths it was given while they fit; on a narrow page the
    // controls shrink together, each in a box of its own. The summary takes the room left at
    // the right end, at a smaller size when it needs to, or shrinks with the controls.
    const double ButtonBottom = yTop - 0.04, Gap = 0.01;
    const std::vector<int> Rows = SortedBattleRows();
    const std::string Summary =
        "Open battles: " + std::to_string(Model.Rows.size()) + "  Showing: " + std::to_string(Rows.size());
    const double TogglePad = 0.054, ButtonPad = 0.012;
    std::vector<RowItem> Tools = {
        {"Join", 0.085, ButtonPad},
        {"Sync Missing", 0.151, ButtonPad},
        {"Launch", 0.096, ButtonPad},
        {"Synced", 0.105, TogglePad},
        {"Joinable", 0.125, TogglePad},
        {kLobbyBattlesSortCaptions[std::clamp(BattleSortMode, 0, 4)], 0.14, ButtonPad},
    };
    int ToolSize = 0;
    std::vector<RowBox> Boxes = LayoutRow(Tools, x1, x2, Gap, 20, ToolSize);
    int SummarySize = std::min(ToolSize, FitTextSize(Summary, x2 - Boxes.back().X2 - Gap, 20));
    // The captions stay at the theme's text at least: where the summary would take them
    // below it in the row, it gets a line of its own under the row and the table moves down.
    const Rend* R = LobbyViewRend();
    const int LeastCaption = R ? GLTheme::ScaleTextPx(R->FontSmallerPx, 1, 256) : 9;
    double SummaryLineH = 0.0;
    if (SummarySize < 9) {
        std::vector<RowItem> WithSummary = Tools;
        WithSummary.push_back({Summary, 0.0, 0.0});
        int SharedSize = 0;
        std::vector<RowBox> Shared = LayoutRow(WithSummary, x1, x2, Gap, 20, SharedSize);
        if (SharedSize >= LeastCaption || ToolSize < LeastCaption) {
            Tools = std::move(WithSummary);
            Boxes = std::move(Shared);
            ToolSize = SummarySize = SharedSize;
        } else {
            SummarySize = std::min(ToolSize, FitTextSize(Summary, x2 - x1, 20));
            const double H = p && p->pCoreSDL ? std::max(1, p->pCoreSDL->Height) : 720.0;
            SummaryLineH = std::max(SummarySize * 1.3 * 2.0 / H, 0.02) + 0.008;
        }
    }
    RowTextSize = ToolSize == TextPx(20) ? 0 : ToolSize;
    DrawButton(Tools[0].Caption, Boxes[0].X1, yTop, Boxes[0].X2, ButtonBottom, Action::Join, 0);
    DrawButton(Tools[1].Caption, Boxes[1].X1, yTop, Boxes[1].X2, ButtonBottom, Action::Sync, 0);
    DrawButton(Tools[2].Caption, Boxes[2].X1, yTop, Boxes[2].X2, ButtonBottom, Action::Launch, 0);
    DrawToggleButton(Tools[3].Caption, BattleFilterSyncedOnly, Boxes[3].X1, yTop, Boxes[3].X2, ButtonBottom,
                     Action::ToggleBattleSyncedFilter, false);
    DrawToggleButton(Tools[4].Caption, BattleFilterJoinableOnly, Boxes[4].X1, yTop, Boxes[4].X2, ButtonBottom,
                     Action::ToggleBattleJoinableFilter, false);
    DrawButton(Tools[5].Caption, Boxes[5].X1, yTop, Boxes[5].X2, ButtonBottom, Action::SortBattles, 0);
    RowTextSize = 0;
    // The summary ends at the page's right edge, beside the row or on its own line.
    const double SummaryW = MeasureTextAtSize(Summary, SummarySize);
    if (SummaryLineH > 0.0)
        DrawTextAtSize(Summary, x2 - SummaryW, ButtonBottom - 0.004 - 0.5 * SummaryLineH, SummarySize, kHot);
    else if (SummaryW <= x2 - Boxes[5].X2)
        DrawTextAtSize(Summary, x2 - SummaryW, yTop - 0.02, SummarySize, kHot);

    // Header and rows are never lower than a line of their text, which would run into the next.
    const double LineH = WrappedTextLineHeight(13);
    const double HeaderH = std::max(0.046, LineH + 0.008), RowH = std::max(0.05, LineH + 0.006);
    const double TableTop = yTop - 0.06 - SummaryLineH, TableBottomY = yBottom + 0.014,
                 HeaderBottom = TableTop - HeaderH;
    const double W = std::max(x2 - x1, 0.001);
    BattleTableX1 = x1, BattleTableX2 = x2, BattleTableYTop = TableTop, BattleTableYBottom = TableBottomY;
    BattleHeaderYTop = TableTop, BattleHeaderYBottom = HeaderBottom;

    double Sum = 0.0;
    for (const double Width : BattleColumnWidths)
        Sum += Width;
    if (std::abs(Sum - 1.0) > 0.0001) {
        Sum = std::max(Sum, 0.001);
        for (double& Width : BattleColumnWidths)
            Width /= Sum;
    }
    // The rows that fit; the widths below are judged by their texts.
    std::size_t InSight = 0;
    while (InSight < Rows.size() && HeaderBottom - RowH * double(InSight + 1) > TableBottomY)
        ++InSight;
    // Each column at least as wide as its heading, the players and sync columns as their
    // widest value, the name columns wanting their widest value in sight (Fill).
    static const char* const kTitles[7] = {"", "Host", "Map", "Game/mod", "Engine", "Players", "Sync"};
    const double CellW = MeasureTextAdvance("M", 20);
    double Need[7], Fill[7];
    for (int i = 0; i < 7; ++i)
        Need[i] = Fill[i] = std::max(0.045, (MeasureTextAdvance(kTitles[i], 13) + 0.018) / W);
    const auto Widest = [&](double& Width, const std::string& Text) {
        Width = std::max(Width, (double(GLUtf8::DisplayWidth(Text)) * CellW + 0.018) / W);
    };
    for (std::size_t k = 0; k < InSight; ++k) {
        const springlobby::BattleInfo& B = Model.Rows[static_cast<std::size_t>(Rows[k])];
        Widest(Need[5], BattlePlayersText(B));
        Widest(Need[6], springlobby::SyncStatusText(B.SyncStatus));
        Widest(Fill[1], B.Host);
        Widest(Fill[2], B.MapName.empty() ? std::string("(unknown)") : B.MapName);
        Widest(Fill[3], B.GameName.empty() ? std::string("(unknown)") : B.GameName);
        Widest(Fill[4], B.EngineVersion.empty() ? std::string("(auto)") : B.EngineVersion);
    }
    if (!BattleColumnsSetByHand)
        ShareBattleColumns(Need, Fill);
    else
        KeepBattleColumnsNeeds(Need, Fill);
    double Left[7], Right[7];
    double Before = 0.0;
    for (int i = 0; i < 7; ++i) {
        Left[i] = x1 + W * Before;
        Before += BattleColumnWidths[i];
        Right[i] = x1 + W * Before;
        if (i < 6)
            BattleColumnSplitX[i] = Right[i];
    }

    DrawRect(x1, TableTop, x2, TableBottomY, TableFill);
    DrawRect(x1, TableTop, x2, HeaderBottom, HeaderFill);
    DrawLine(x1, TableTop, x2, TableTop, kBorder, 1.0);
    DrawLine(x1, HeaderBottom, x2, HeaderBottom, kBorder, 1.0);
    DrawLine(x1, TableBottomY, x2, TableBottomY, TableBottom, 1.0);
    // An empty table's notice lies on a band of its own that the column rules stop at: their
    // lines would run through its words.
    const std::string Notice =
        !Rows.empty() ? std::string()
                      : Model.Rows.empty() ? "No battles received yet." : "No battles match the active filters.";
    const double NoticeLineH = WrappedTextLineHeight(14), NoticeW = std::max(W - 0.036, 0.02);
    const std::vector<std::string> NoticeLines =
        Notice.empty() ? std::vector<std::string>() : WrapTextLines(Notice, NoticeW, 14, 2);
    const double NoticeH = NoticeLineH * double(NoticeLines.size());
    // Its first line 0.05 below the header, higher where the table is too short for that.
    const double NoticeY = std::min(std::max(HeaderBottom - 0.05, TableBottomY + NoticeH - 0.5 * NoticeLineH + 0.006),
                                    HeaderBottom - 0.5 * NoticeLineH - 0.006);
    const double BandTop = NoticeY + 0.5 * NoticeLineH + 0.004, BandBottom = BandTop - NoticeH - 0.008;
    const auto Rule = [&](double X, const GLColor& Colour, double Width) {
        if (NoticeLines.empty()) {
            DrawLine(X, TableTop, X, TableBottomY, Colour, Width);
            return;
        }
        DrawLine(X, TableTop, X, std::min(BandTop, TableTop), Colour, Width);
        if (BandBottom > TableBottomY)
            DrawLine(X, BandBottom, X, TableBottomY, Colour, Width);
    };
    for (int i = 0; i < 7; ++i) {
        Rule(Left[i], Divider, 1.0);
        NoteCaption(kTitles[i], Left[i], TableTop, Right[i], HeaderBottom);
        DrawText(FitBattleText(kTitles[i], std::max(Right[i] - Left[i] - 0.016, 0.001)), Left[i] + 0.008,
                 TableTop - HeaderH / 2.0, 13, kDim);
    }
    Rule(x2, Divider, 1.0);
    const bool bTransform = p && p->pTarvik && p->pTarvik->bAllowTransformEdit;
    for (const double Split : BattleColumnSplitX) {
        DrawRect(Split - 0.003, TableTop, Split + 0.003, HeaderBottom, HandleBand);
        DrawLine(Split, TableTop, Split, HeaderBottom, kHot, 1.0);
        if (bTransform) {
            // The faint band lies under the notice; only its line stops at it.
            DrawRect(Split - 0.004, TableTop, Split + 0.004, TableBottomY, EditBand);
            Rule(Split, kHot, 1.2);
        }
    }

    if (Rows.empty()) {
        DrawWrappedText(Notice, x1 + 0.018, NoticeY, NoticeW, 14, kDim, 2);
        return;
    }
    // Their hosts, maps, games and engines cut per column, so that names alike but for their
    // ends (versions, map revisions) lose their middle and names alike but for their middle
    // keep it.
    std::vector<std::string> Named[4];
    for (std::size_t k = 0; k < InSight; ++k) {
        const springlobby::BattleInfo& B = Model.Rows[static_cast<std::size_t>(Rows[k])];
        Named[0].push_back(B.Host);
        Named[1].push_back(B.MapName.empty() ? std::string("(unknown)") : B.MapName);
        Named[2].push_back(B.GameName.empty() ? std::string("(unknown)") : B.GameName);
        Named[3].push_back(B.EngineVersion.empty() ? std::string("(auto)") : B.EngineVersion);
    }
    std::vector<std::string> Texts;
    for (const std::vector<std::string>& Column : Named)
        Texts.insert(Texts.end(), Column.begin(), Column.end());
    NoteList(x1, HeaderBottom, x2, TableBottomY, Texts);
    for (int c = 1; c <= 4; ++c)
        Named[c - 1] = FitTextsMiddleApart(Named[c - 1], std::max(Right[c] - Left[c] - 0.016, 0.001), 20);
    double RowTop = HeaderBottom;
    int Drawn = 0;
    for (std::size_t k = 0; k < InSight; ++k) {
        const int Index = Rows[k];
        const double RowBottom = RowTop - RowH;
        const springlobby::BattleInfo& B = Model.Rows[static_cast<std::size_t>(Index)];
        DrawRect(x1, RowTop, x2, RowBottom, Index == Model.SelectedIndex ? SelectedFill : (Drawn % 2 == 0 ? OddFill : EvenFill));
        DrawLine(x1, RowBottom, x2, RowBottom, RowLine, 1.0);
        const bool bReady = B.SyncStatus == springlobby::BattleSyncStatus::Ready;
        DrawRect(Left[0] + 0.01, RowTop - 0.015, Left[0] + 0.024, RowTop - 0.029, bReady ? kText : kHot);
        const struct
        {
            std::string Text;
            const GLColor& Colour;
        } Cells[6] = {
            {Named[0][k], kText},
            {Named[1][k], B.HasMap ? kText : kRed},
            {Named[2][k], B.HasGame ? kText : kRed},
            {Named[3][k], B.HasEngine ? kText : kRed},
            {BattlePlayersText(B), kText},
            {springlobby::SyncStatusText(B.SyncStatus), bReady ? kText : kHot},
        };
        // The players count and the sync state show whole or end in "...".
        for (int c = 1; c < 7; ++c) {
            const double CellW = std::max(Right[c] - Left[c] - 0.016, 0.001);
            DrawText(c <= 4 ? Cells[c - 1].Text : FitBattleText(Cells[c - 1].Text, CellW), Left[c] + 0.008,
                     RowTop - RowH / 2.0, 20, Cells[c - 1].Colour);
        }
        Hits.push_back({x1, RowTop, x2, RowBottom, Action::SelectBattle, Index, {}});
        RowTop = RowBottom;
        ++Drawn;
    }
}
