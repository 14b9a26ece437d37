// The console's log view: selecting the shown entries, the status line, and drawing the rows
// as coloured columns from cached text runs.
#include "tools/debug_console_window.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/core.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltextarea.h"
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

} // namespace

void DebugConsoleWindow::SetStatus(const std::string& text)
{
    if (pStatus)
        pStatus->sText = text;
    SetStatusBarText(text);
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

bool DebugConsoleWindow::EntryPassesFilter(const Log::Entry& entry) const
{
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
    size_t Matching = 0;
    for (auto It = Source.rbegin(); It != Source.rend(); ++It) {
        if (!EntryPassesFilter(*It))
            continue;
        ++Matching;
        if (FilteredEntries.size() < kMaxVisibleConsoleEntries)
            FilteredEntries.push_back(*It);
    }
    std::reverse(FilteredEntries.begin(), FilteredEntries.end());
    ++LogRenderRevision;
    LastSourceCount = Source.size();
    LastFilteredCount = Matching;
    if (pScroll && ToggleOn(pAutoScroll))
        pScroll->Value = 0.0;

    const std::uint64_t Now = sdl_compat::SDL_GetTicks();
    if (force || Now - LastStatusUpdateMs >= kStatusRefreshMs || Now < LastStatusUpdateMs) {
        LastStatusUpdateMs = Now;
        std::string Status = std::to_string(FilteredEntries.size());
        if (FilteredEntries.size() < Matching)
            Status += " latest";
        Status += " shown / " + std::to_string(Matching) + " matching / " + std::to_string(Source.size()) +
                  " total | " + Log::Get().CurrentLogFilePath();
        SetStatus(Status);
    }
}

void DebugConsoleWindow::Render(double deltaX, double deltaY)
{
    const auto T0 = SteadyNow();
    RebuildLog(false);
    const auto T1 = SteadyNow();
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
        Log::Get().Debug("Performance", std::string("DebugConsole render slow: ") + Times +
                                            " lines=" + std::to_string(FilteredEntries.size()) +
                                            " wrap=" + (pLog && pLog->bWordWrap ? "on" : "off"));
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

        if (pScroll) {
            pScroll->ThumbRatio = std::clamp(double(VisibleRows) / double(std::max(TotalRows, 1)), 0.03, 1.0);
            pScroll->PageStep = 0.9 * pScroll->ThumbRatio;
            if (!pScroll->bDragging && !pScroll->bLeftDown && bAuto)
                pScroll->Value = 0.0;
            pScroll->ClampValue();
        }

        if (TotalRows == 0) {
            const GLColor Placeholder = pLog->pPlaceholderColor ? *pLog->pPlaceholderColor : GLColor(0.6f, 0.6f, 0.6f, 1.0f);
            Text->Text3DL("No log messages", float(X1 + PadX), float(Y1 - PadY - LineH / 2.0), 0.02f, Px, Placeholder);
        } else {
            const int MaxFirst = std::max(TotalRows - VisibleRows, 0);
            int FirstRow = MaxFirst;
            if (!bAuto) {
                const double T = pScroll ? std::clamp(pScroll->Value, 0.0, 1.0) : 0.0;
                const double Rounded = std::round((1.0 - T) * MaxFirst);
                FirstRow = Rounded < 0.0 ? 0 : std::min(MaxFirst, int(Rounded));
            }
            const int LastRow = std::min(TotalRows, FirstRow + VisibleRows);
            const bool bShowTime = ToggleOn(pTimestamp);
            const bool bShowSeverity = ToggleOn(pSeverity);
            const bool bShowCategory = ToggleOn(pCategory);

            const bool bHit = CachedRenderRevision == LogRenderRevision && CachedFirstRow == FirstRow &&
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
                for (int Row = FirstRow; Row < LastRow; ++Row, Y -= LineH) {
                    const Log::Entry& Entry = FilteredEntries[size_t(Row)];
                    const size_t Level = LevelIndex(Entry.Level);
                    double X = X1 + PadX;
                    const auto Run = [&](std::string Shown) { return TTF::TextRun{std::move(Shown), float(X), float(Y), 0.02f}; };
                    if (bShowTime) {
                        char Stamp[32];
                        std::snprintf(Stamp, sizeof Stamp, "[%9.3f] ", Entry.TimestampSeconds);
                        CachedTimeRuns.push_back(Run(Stamp));
                        X += 12.0 * CharW;
                    }
                    const std::string FrameText = "[F" + std::to_string(Entry.Frame) + "] ";
                    CachedFrameRuns.push_back(Run(FrameText));
                    X += double(std::max<size_t>(FrameText.size(), 8)) * CharW;
                    if (bShowSeverity) {
                        CachedSeverityRuns[Level].push_back(Run(std::string("[") + Log::LevelName(Entry.Level) + "] "));
                        X += 10.0 * CharW;
                    }
                    if (bShowCategory) {
                        std::string Shown = "[" + Entry.Category + "] ";
                        if (Shown.size() > 22)
                            Shown = CutUtf8(Shown, 20) + "] ";
                        CachedCategoryRuns.push_back(Run(Shown));
                        X += double(std::max<size_t>(Shown.size(), 22)) * CharW;
                    }
                    const double Room = std::floor((X2 - X - PadX) / CharW);
                    const size_t MaxBytes = size_t(std::max(12.0, std::isfinite(Room) ? Room : 12.0));
                    CachedMessageRuns[Level].push_back(Run(CutUtf8(EscapeInlineColorText(Entry.Message), MaxBytes)));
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
