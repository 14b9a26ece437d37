// The console's log view: selecting the shown entries, the status line, and drawing the rows
// as coloured columns from cached text runs.
#include "tools/debug_console_window.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "ui/glutf8.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glscrollbarv.h"
#include "widgets/glsearchbox.h"
#include "widgets/gltextarea.h"
#include "widgets/gltextinput.h"
#include "widgets/gltogglebutton.h"
#include "widgets/glwidget_draw.h"

namespace {

size_t LevelIndex(Log::Level Level)
{
    return size_t(std::clamp(int(Level), 0, 5));
}

GLColor ColorValueForLevel(size_t Level)
{
    static const GLColor Colours[6] = {
        GLColor(0.54f, 0.56f, 0.60f, 1.0f), GLColor(0.46f, 0.72f, 1.00f, 1.0f), GLColor(1.00f, 1.00f, 1.00f, 1.0f),
        GLColor(1.00f, 0.84f, 0.35f, 1.0f), GLColor(1.00f, 0.41f, 0.41f, 1.0f), GLColor(1.00f, 0.19f, 0.19f, 1.0f),
    };
    return Colours[std::min<size_t>(Level, 5)];
}

GLColor TimeColor()
{
    return GLColor(0.50f, 0.84f, 1.00f, 1.0f);
}
GLColor FrameColor()
{
    return GLColor(0.75f, 0.66f, 1.00f, 1.0f);
}
GLColor CategoryColor()
{
    return GLColor(0.47f, 0.88f, 0.56f, 1.0f);
}

const char* ShortLevelName(size_t Level)
{
    static const char* Names[6] = {"Trace", "Debug", "Info", "Warn", "Error", "Crit"};
    return Names[std::min<size_t>(Level, 5)];
}

std::string LowerBytes(std::string Text)
{
    for (char& C : Text)
        C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Text;
}

// Braces would start inline colour tokens elsewhere; here they are blanked.
std::string EscapeInlineColorText(std::string Text)
{
    std::replace(Text.begin(), Text.end(), '{', ' ');
    std::replace(Text.begin(), Text.end(), '}', ' ');
    return Text;
}

std::uint64_t NewestSequence(const std::vector<Log::Entry>& Entries)
{
    return Entries.empty() ? 0 : Entries.back().Sequence;
}

// What command handlers and the console itself log under; their replies wrap always, so that
// nothing a command printed is lost.
constexpr const char* kConsoleCategory = "Console";

// The status label's style size, and the smallest it is given.
constexpr int kStatusLabelTextPx = 14;
constexpr int kMinStatusLabelTextPx = 10;

enum class Column
{
    Time,
    Frame,
    Severity,
    Category,
};
constexpr size_t kColumnCount = 4;
using ColumnCells = std::array<size_t, kColumnCount>;

// The category as its column shows it: "[" + category + "] ", cut with "..." past 22 bytes.
std::string CategoryText(const Log::Entry& Entry)
{
    std::string Shown = "[" + Entry.Category + "] ";
    if (Shown.size() > 22)
        Shown = DebugConsoleWindow::CutUtf8(Shown, 17) + "...] ";
    return Shown;
}

// The time without padding: its column pads it to the widest of the shown entries.
std::string TimeNumber(const Log::Entry& Entry)
{
    char Stamp[32];
    std::snprintf(Stamp, sizeof Stamp, "%.3f", Entry.TimestampSeconds);
    return Stamp;
}

// Each column's cells: its widest text among Entries ("[" and "] " included), so that no
// column keeps blank cells that every row leaves empty.
ColumnCells MeasureColumns(const std::vector<Log::Entry>& Entries)
{
    ColumnCells Cells{};
    for (const Log::Entry& Entry : Entries) {
        Cells[size_t(Column::Time)] = std::max(Cells[size_t(Column::Time)], TimeNumber(Entry).size() + 3);
        Cells[size_t(Column::Frame)] =
            std::max(Cells[size_t(Column::Frame)], std::to_string(Entry.Frame).size() + 4);
        Cells[size_t(Column::Severity)] =
            std::max(Cells[size_t(Column::Severity)], std::strlen(Log::LevelName(Entry.Level)) + 3);
        Cells[size_t(Column::Category)] = std::max(Cells[size_t(Column::Category)], CategoryText(Entry).size());
    }
    return Cells;
}

// Calls Place(column, text, first cell) for each shown column before the message, left to right,
// and returns the cell where the message starts. Each column is Cells wide; the time is
// right-aligned in its brackets.
template <typename Fn>
size_t LayOutColumns(const Log::Entry& Entry, const ColumnCells& Cells, bool bShowTime, bool bShowSeverity,
                     bool bShowCategory, Fn&& Place)
{
    size_t Cell = 0;
    const auto Add = [&](Column Kind, std::string Text) {
        const size_t Width = std::max(Cells[size_t(Kind)], Text.size());
        Place(Kind, std::move(Text), Cell);
        Cell += Width;
    };
    if (bShowTime) {
        const std::string Number = TimeNumber(Entry);
        const size_t Digits = Cells[size_t(Column::Time)] > 3 ? Cells[size_t(Column::Time)] - 3 : 0;
        Add(Column::Time, "[" + std::string(Digits > Number.size() ? Digits - Number.size() : 0, ' ') + Number + "] ");
    }
    Add(Column::Frame, "[F" + std::to_string(Entry.Frame) + "] ");
    if (bShowSeverity)
        Add(Column::Severity, std::string("[") + Log::LevelName(Entry.Level) + "] ");
    if (bShowCategory)
        Add(Column::Category, CategoryText(Entry));
    return Cell;
}

// The message as drawn rows in a column Room cells wide: wrapped (at spaces where it can) when
// bWrap, else one row, its lines joined, its middle left out for "..." when it is wider: the
// start and the end (a path, a figure) both show.
std::vector<std::string> MessageRows(const std::string& Message, int Room, bool bWrap)
{
    const std::string Shown = EscapeInlineColorText(Message);
    if (bWrap)
        return WrapLabelLines(Shown, Room);
    std::string One;
    for (const std::string& Line : SplitLabelLines(Shown))
        One += (One.empty() ? "" : " ") + Line;
    return {GLUtf8::ElideMiddle(One, Room)};
}

} // namespace

void DebugConsoleWindow::SetStatus(const std::string& text)
{
    if (pStatus)
        pStatus->sText = text;
    SetStatusBarText(text);
}

void DebugConsoleWindow::ShowNotice(const std::string& text)
{
    SetStatus(text);
    NoticeUntilMs = sdl_compat::SDL_GetTicks() + kNoticeMs;
    bNoticeFresh = true;
}

bool DebugConsoleWindow::EndNotice()
{
    if (NoticeUntilMs == 0)
        return false;
    NoticeUntilMs = 0;
    bNoticeFresh = false;
    ShowCounts();
    return true;
}

void DebugConsoleWindow::ShowCounts()
{
    LastStatusUpdateMs = sdl_compat::SDL_GetTicks();
    bCountsStale = false;
    std::string Status = std::to_string(FilteredEntries.size());
    if (FilteredEntries.size() < LastFilteredCount)
        Status += " latest";
    Status += " shown / " + std::to_string(LastFilteredCount) + " matching / " + std::to_string(LastSourceCount) +
              " total | " + Log::Get().CurrentLogFilePath();
    SetStatus(Status);
}

void DebugConsoleWindow::UpdateFilterButtons()
{
    GLToggleButton* Levels[6] = {pTrace, pDebug, pInfo, pWarning, pError, pCritical};
    for (size_t Level = 0; Level < 6; ++Level) {
        if (!Levels[Level])
            continue;
        Levels[Level]->SetChecked(SeverityEnabled[Level], false);
        Levels[Level]->sText = ShortLevelName(Level);
    }
    if (pCategoryFilter)
        pCategoryFilter->sText = CategoryFilter.empty() ? "Cat: All" : "Cat: " + CategoryFilter;
}

namespace {

constexpr std::string_view kSlowRenderCategory = "Performance";
constexpr std::string_view kSlowRenderPrefix = "DebugConsole render slow: ";

// The console's own timing warning: shown, it would be drawn, timed and logged again.
bool IsOwnSlowRenderEntry(const Log::Entry& Entry)
{
    return Entry.Category == kSlowRenderCategory && Entry.Message.rfind(kSlowRenderPrefix, 0) == 0;
}

} // namespace

bool DebugConsoleWindow::EntryPassesFilter(const Log::Entry& entry) const
{
    if (IsOwnSlowRenderEntry(entry))
        return false;
    if (!SeverityEnabled[LevelIndex(entry.Level)])
        return false;
    if (!CategoryFilter.empty() && entry.Category != CategoryFilter)
        return false;
    if (SearchText.empty())
        return true;
    const std::string Haystack =
        LowerBytes(entry.Category + " " + Log::LevelName(entry.Level) + " " + entry.Message + " " + entry.File);
    return Haystack.find(SearchText) != std::string::npos;
}

void DebugConsoleWindow::RebuildLog(bool force)
{
    const bool bPausedView = ToggleOn(pPause) && bPausedSnapshotValid;
    if (!force) {
        const std::uint64_t Newest = bPausedView ? NewestSequence(PausedSnapshot) : Log::Get().LatestSequence();
        if (Newest == LastSequence)
            return;
    }
    const std::vector<Log::Entry> Source = bPausedView ? PausedSnapshot : Log::Get().Entries();
    const std::uint64_t Newest = NewestSequence(Source);
    if (!force && Newest == LastSequence)
        return;
    LastSequence = Newest;
    FilteredEntries.clear();
    size_t Matching = 0, Own = 0;
    for (auto It = Source.rbegin(); It != Source.rend(); ++It) {
        // The console's own timing warnings are logged after its frame and ask for none: the
        // total leaves them out as the view does, or it would be stale until the next input.
        Own += IsOwnSlowRenderEntry(*It) ? 1 : 0;
        if (!EntryPassesFilter(*It))
            continue;
        ++Matching;
        if (FilteredEntries.size() < kMaxVisibleConsoleEntries)
            FilteredEntries.push_back(*It);
    }
    std::reverse(FilteredEntries.begin(), FilteredEntries.end());
    ++LogRenderRevision;
    LastSourceCount = Source.size() - Own;
    LastFilteredCount = Matching;
    if (pScroll && ToggleOn(pAutoScroll))
        pScroll->Value = 0.0;

    // A shown notice keeps the line until it ends; the counts follow then.
    const std::uint64_t Now = sdl_compat::SDL_GetTicks();
    if (NoticeUntilMs == 0 && (force || Now - LastStatusUpdateMs >= kStatusRefreshMs || Now < LastStatusUpdateMs))
        ShowCounts();
    else
        bCountsStale = true;
}

void DebugConsoleWindow::CatchUpCounts()
{
    if (!bCountsStale || NoticeUntilMs != 0)
        return;
    const std::uint64_t Now = sdl_compat::SDL_GetTicks();
    const std::uint64_t Due = LastStatusUpdateMs + kStatusRefreshMs;
    if (Now >= Due || Now < LastStatusUpdateMs)
        ShowCounts();
    else if (Rend* R = p ? p->pRend : nullptr)
        R->invalidateFullFrameAt(Rend::Clock::now() + std::chrono::milliseconds(Due - Now),
                                 RenderDamageReason::Telemetry);
}

void DebugConsoleWindow::Render(double deltaX, double deltaY)
{
    // The action that made a notice has had its frame: the next one ends it.
    bNoticeFresh = false;
    const auto T0 = SteadyNow();
    RebuildLog(false);
    CatchUpCounts();
    const auto T1 = SteadyNow();
    FitStatusText();
    LayoutToolbar();
    GLWindow::Render(deltaX, deltaY);
    RenderLogBody(deltaX, deltaY);
    const auto T2 = SteadyNow();
    DrawnSequence = Log::Get().LatestSequence();

    const double RebuildMs = std::chrono::duration<double, std::milli>(T1 - T0).count();
    const double RenderMs = std::chrono::duration<double, std::milli>(T2 - T1).count();
    const std::uint64_t Now = sdl_compat::SDL_GetTicks();
    if (RebuildMs + RenderMs >= 8.0 && Now - LastSlowRenderLogMs > 999) {
        LastSlowRenderLogMs = Now;
        char Times[160];
        std::snprintf(Times, sizeof Times, "rebuild=%fms render=%fms", RebuildMs, RenderMs);
        const std::uint64_t Written =
            Log::Get().Debug(kSlowRenderCategory, std::string(kSlowRenderPrefix) + Times +
                                                      " lines=" + std::to_string(FilteredEntries.size()) +
                                                      " wrap=" + (pLog && pLog->bWordWrap ? "on" : "off"));
        // Nothing else arrived since this frame read the log: the warning alone asks for no
        // frame.
        if (Written == DrawnSequence + 1)
            DrawnSequence = Written;
    }
}

// The label centres a line box half again as high as its text, with the glyphs low in it: the
// style's 14 px (a 21 px box) ran over the bottom border of the 20 px label the window has at
// its minimum height and hid the descenders. The text gets the largest size up to 14 whose box
// fits inside the border, so it grows back in a taller window.
void DebugConsoleWindow::FitStatusText()
{
    TTF* Text = p && p->pRend ? p->pRend->pTTF : nullptr;
    if (!pStatus || !Text || !p->pCoreSDL)
        return;
    double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
    GetChildRectScaling(pStatus, X1, Y1, X2, Y2);
    // Half of the border line lies inside the label, on each edge.
    const double RoomPx = std::fabs(Y1 - Y2) * std::max(p->pCoreSDL->Height, 1) / 2.0 - pStatus->BorderWidth;
    int Px = kStatusLabelTextPx;
    while (Px > kMinStatusLabelTextPx && Text->GetCellHeight(GLTheme::ScaleTextPx(Px, 8, 256)) > RoomPx)
        Px -= 2; // sizes come in even buckets
    pStatus->FontPx = Px;
}

void DebugConsoleWindow::LayoutToolbar()
{
    TTF* Text = p && p->pRend ? p->pRend->pTTF : nullptr;
    GLTextInput* Input = pSearch ? pSearch->GetInput() : nullptr;
    if (!Input || !Text || !p->pCoreSDL)
        return;
    double CX1 = 0.0, CY1 = 0.0, CX2 = 0.0, CY2 = 0.0;
    GetChildContentRect(CX1, CY1, CX2, CY2);
    const double W = std::max(p->pCoreSDL->Width, 1), H = std::max(p->pCoreSDL->Height, 1);
    const double ContentPx = (CX2 - CX1) * W / 2.0;
    if (!(ContentPx > 1.0))
        return;
    double BX1 = 0.0, BY1 = 0.0, BX2 = 0.0, BY2 = 0.0;
    GetChildRectScaling(pSearch, BX1, BY1, BX2, BY2);
    const double BoxPx = (BX2 - BX1) * W / 2.0;
    // The input's place in the box as last drawn: the box's padding on each side, the rest
    // shared with the Clear button. Before the first frame, the box's height and a guess.
    const bool bDrawn = Input->LX2 > Input->LX1 && Input->LY1 > Input->LY2;
    const double InsetPx = bDrawn ? std::max((Input->LX1 - pSearch->LX1) * W / 2.0, 0.0) : 0.0;
    const double InputPx = bDrawn ? (Input->LX2 - Input->LX1) * W / 2.0 : 0.83 * BoxPx;
    const double Share = BoxPx - 2.0 * InsetPx > 1.0 ? InputPx / (BoxPx - 2.0 * InsetPx) : 0.83;
    const double InputHeightPx = (bDrawn ? Input->LY1 - Input->LY2 : BY1 - BY2) * H / 2.0;
    // The input's font follows its height (FontPx 0), as GLTextInput sizes it.
    const int Px = std::clamp(int(std::floor(0.62 * InputHeightPx)), 8, 220);
    const double NeedInputPx = 2.0 * Input->PaddingPx +
                               double(GLUtf8::DisplayWidth(pSearch->Placeholder) + 1) * GLWidgetDraw::CellWidth(Text, Px);
    const double NeedBoxPx = NeedInputPx / std::max(Share, 0.1) + 2.0 * InsetPx;
    pSearch->SX2 = std::max(pSearch->SX1 + NeedBoxPx / ContentPx, 0.42);

    // The row's toggles keep their widths and gaps from Init, shifted to after the field.
    constexpr double kGap = 0.01, kRowEnd = 0.988;
    GLToggleButton* const Row[] = {pAutoScroll, pPause, pTimestamp, pCategory, pSeverity};
    constexpr double Widths[] = {0.075, 0.075, 0.075, 0.065, 0.075};
    double Total = kGap * double(std::size(Row) - 1);
    for (double Width : Widths)
        Total += Width;
    const double Start = pSearch->SX2 + 0.02;
    const double Scale = Start + Total > kRowEnd ? std::max(kRowEnd - Start, 0.0) / Total : 1.0;
    double X = Start;
    for (size_t Index = 0; Index < std::size(Row); ++Index) {
        if (!Row[Index])
            continue;
        Row[Index]->SX1 = X;
        Row[Index]->SX2 = X + Widths[Index] * Scale;
        X = Row[Index]->SX2 + kGap * Scale;
    }
}

void DebugConsoleWindow::RenderLogBody(double deltaX, double deltaY)
{
    Rend* R = p ? p->pRend : nullptr;
    TTF* Text = R ? R->pTTF : nullptr;
    if (!pLog || !pLog->pBackColor || !pLog->pBorderColor || !Text || !bVisible || bIconified)
        return;
    // The window's own drawing follows the application's pan offset; the rows do too.
    if (const Tarvik* App = p->pTarvik) {
        deltaX += App->UiPanOffsetX;
        deltaY += App->UiPanOffsetY;
    }
    double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
    GetChildRectScaling(pLog, X1, Y1, X2, Y2);
    X1 += deltaX, X2 += deltaX, Y1 += deltaY, Y2 += deltaY;
    if (!(X1 < X2 && Y1 > Y2))
        return;
    if (!R->beginFrame())
        return;

    const bool bDepth = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    if (bDepth) {
        R->flushFrame();
        glDisable(GL_DEPTH_TEST);
    }
    R->drawRect(float(X1), float(Y1), float(X2), float(Y2), *pLog->pBackColor);
    R->drawPolyline({float(X1), float(Y1), float(X2), float(Y1), float(X2), float(Y2), float(X1), float(Y2)},
                    *pLog->pBorderColor, float(pLog->BorderWidth), true);
    {
        GLWidgetDraw::StencilClip Clip(X1, Y1, X2, Y2);

        const int Px = pLog->FontPx < 1 ? 15 : pLog->FontPx;
        const int CellW = std::max(Text->GetCellWidth(Px), 1);
        const int CellH = std::max(Text->GetCellHeight(Px), 1);
        const double W = std::max(p->pCoreSDL ? p->pCoreSDL->Width : 1, 1);
        const double H = std::max(p->pCoreSDL ? p->pCoreSDL->Height : 1, 1);
        const double PadX = pLog->PaddingPx / W;
        const double PadY = pLog->PaddingPx / H;
        const double CharW = 2.0 * CellW / W;
        const double LineH = std::max(2.0 * CellH / H * pLog->LineSpacing, 10.0 / H);
        const int VisibleRows = std::max(1, int(std::floor(std::max(Y1 - Y2 - 2.0 * PadY, 1e-9) / LineH)));
        const int TotalRows = int(FilteredEntries.size());
        const bool bAuto = ToggleOn(pAutoScroll);
        const bool bShowTime = ToggleOn(pTimestamp);
        const bool bShowSeverity = ToggleOn(pSeverity);
        const bool bShowCategory = ToggleOn(pCategory);
        const bool bWrap = pLog->bWordWrap;

        const double Width = X2 - X1;
        const bool bLayoutHit = LayoutRevision == LogRenderRevision && LayoutPx == Px &&
                                LayoutShowTime == bShowTime && LayoutShowSeverity == bShowSeverity &&
                                LayoutShowCategory == bShowCategory && LayoutWrap == bWrap &&
                                std::fabs(LayoutWidth - Width) <= 1e-9 &&
                                EntryMessageRows.size() == FilteredEntries.size();
        if (!bLayoutHit) {
            LayoutRevision = LogRenderRevision, LayoutPx = Px, LayoutWidth = Width, LayoutWrap = bWrap;
            LayoutShowTime = bShowTime, LayoutShowSeverity = bShowSeverity, LayoutShowCategory = bShowCategory;
            const double Cells = (Width - 2.0 * PadX) / CharW;
            EntryMessageRows.clear();
            EntryMessageRows.reserve(FilteredEntries.size());
            LayoutColumnCells = MeasureColumns(FilteredEntries);
            for (const Log::Entry& Entry : FilteredEntries) {
                const size_t MessageCell = LayOutColumns(Entry, LayoutColumnCells, bShowTime, bShowSeverity,
                                                         bShowCategory, [](Column, std::string, size_t) {});
                const double Room = std::floor(Cells - double(MessageCell));
                const int RoomCells = std::isfinite(Room) ? int(std::clamp(Room, 1.0, 65536.0)) : 1;
                const bool bWrapEntry = bWrap || Entry.Category == kConsoleCategory;
                EntryMessageRows.push_back(MessageRows(Entry.Message, RoomCells, bWrapEntry));
            }
        }
        const auto RowsOf = [&](int Entry) { return int(EntryMessageRows[size_t(Entry)].size()); };
        int TotalLines = 0;
        for (int Entry = 0; Entry < TotalRows; ++Entry)
            TotalLines += RowsOf(Entry);

        if (pScroll) {
            pScroll->ThumbRatio = std::clamp(double(VisibleRows) / double(std::max(TotalLines, 1)), 0.03, 1.0);
            pScroll->PageStep = 0.9 * pScroll->ThumbRatio;
            if (!pScroll->bDragging && !pScroll->bLeftDown && bAuto)
                pScroll->Value = 0.0;
            pScroll->ClampValue();
        }

        if (TotalRows == 0) {
            const GLColor Placeholder = pLog->pPlaceholderColor ? *pLog->pPlaceholderColor : GLColor(0.6f, 0.6f, 0.6f, 1.0f);
            Text->Text3DL("No log messages", float(X1 + PadX), float(Y1 - PadY - LineH / 2.0), 0.02f, Px, Placeholder);
        } else {
            // The first entry from which the newest ones fill the rows; the newest alone when
            // it is taller than the view.
            int MaxFirst = TotalRows;
            for (int Used = 0; MaxFirst > 0 && Used + RowsOf(MaxFirst - 1) <= VisibleRows; --MaxFirst)
                Used += RowsOf(MaxFirst - 1);
            MaxFirst = std::min(MaxFirst, TotalRows - 1);
            int FirstRow = MaxFirst;
            if (!bAuto) {
                const double T = pScroll ? std::clamp(pScroll->Value, 0.0, 1.0) : 0.0;
                const double Rounded = std::round((1.0 - T) * MaxFirst);
                FirstRow = Rounded < 0.0 ? 0 : std::min(MaxFirst, int(Rounded));
            }
            int LastRow = FirstRow;
            for (int Used = 0; LastRow < TotalRows && (LastRow == FirstRow || Used + RowsOf(LastRow) <= VisibleRows);
                 ++LastRow)
                Used += RowsOf(LastRow);

            const bool bHit = bLayoutHit && CachedRenderRevision == LogRenderRevision && CachedFirstRow == FirstRow &&
                              CachedLastRow == LastRow && CachedPx == Px && CachedShowTime == bShowTime &&
                              CachedShowSeverity == bShowSeverity && CachedShowCategory == bShowCategory &&
                              std::fabs(CachedX1 - X1) <= 1e-9 && std::fabs(CachedY1 - Y1) <= 1e-9 &&
                              std::fabs(CachedX2 - X2) <= 1e-9 && std::fabs(CachedY2 - Y2) <= 1e-9;
            if (!bHit) {
                CachedRenderRevision = LogRenderRevision;
                CachedFirstRow = FirstRow, CachedLastRow = LastRow, CachedPx = Px;
                CachedShowTime = bShowTime, CachedShowSeverity = bShowSeverity, CachedShowCategory = bShowCategory;
                CachedX1 = X1, CachedY1 = Y1, CachedX2 = X2, CachedY2 = Y2;
                CachedTimeRuns.clear(), CachedFrameRuns.clear(), CachedCategoryRuns.clear();
                for (size_t Level = 0; Level < 6; ++Level)
                    CachedSeverityRuns[Level].clear(), CachedMessageRuns[Level].clear();
                double Y = Y1 - PadY - LineH / 2.0;
                for (int Row = FirstRow; Row < LastRow; ++Row) {
                    const Log::Entry& Entry = FilteredEntries[size_t(Row)];
                    const size_t Level = LevelIndex(Entry.Level);
                    const auto Place = [&](Column Kind, std::string Shown, size_t Cell) {
                        TTF::TextRun Run{std::move(Shown), float(X1 + PadX + double(Cell) * CharW), float(Y), 0.02f};
                        switch (Kind) {
                        case Column::Time: CachedTimeRuns.push_back(std::move(Run)); break;
                        case Column::Frame: CachedFrameRuns.push_back(std::move(Run)); break;
                        case Column::Severity: CachedSeverityRuns[Level].push_back(std::move(Run)); break;
                        case Column::Category: CachedCategoryRuns.push_back(std::move(Run)); break;
                        }
                    };
                    const size_t MessageCell =
                        LayOutColumns(Entry, LayoutColumnCells, bShowTime, bShowSeverity, bShowCategory, Place);
                    const float X = float(X1 + PadX + double(MessageCell) * CharW);
                    // Continuation rows leave the other columns empty.
                    for (const std::string& Piece : EntryMessageRows[size_t(Row)]) {
                        CachedMessageRuns[Level].push_back(TTF::TextRun{Piece, X, float(Y), 0.02f});
                        Y -= LineH;
                    }
                }
            }
            Text->Text3DLBatch(CachedTimeRuns, Px, TimeColor());
            Text->Text3DLBatch(CachedFrameRuns, Px, FrameColor());
            Text->Text3DLBatch(CachedCategoryRuns, Px, CategoryColor());
            for (size_t Level = 0; Level < 6; ++Level) {
                Text->Text3DLBatch(CachedSeverityRuns[Level], Px, ColorValueForLevel(Level));
                Text->Text3DLBatch(CachedMessageRuns[Level], Px, ColorValueForLevel(Level));
            }
        }
    }
    if (bDepth) {
        R->flushFrame();
        glEnable(GL_DEPTH_TEST);
        R->invalidateGLStateCache();
    }
    R->endFrame();
}
