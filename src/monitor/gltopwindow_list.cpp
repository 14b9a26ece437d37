// DOZazView: the process list panel, its scrolling and the process actions.
//
// The list draws only its visible rows, but it measures its columns over every process and,
// in the video memory order, sorts a copy of the table on every frame. The buttons of the
// last drawn frame (ProcessButtonHits) are what the next clicks act on, so a click always
// names a row that was on screen; and while the pointer is on the panel the rows hold still
// (ArrangeProcessRows), so the row on screen is the one the user aimed at, not one that a new
// sample slid under a resting pointer. Buttons name their process by pid and start time.

#include "monitor/gltopwindow_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <utility>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "monitor/desktop_process_control_service.h"
#include "monitor/systemstatssampler_internal.h"
#include "text/gltheme.h"
#include "ui/glwindow.h"

namespace {

const GLColor kRowBand(0.04f, 0.052f, 0.066f, 0.72f);
const GLColor kTrackFill(0.03f, 0.05f, 0.065f, 1.0f);
const GLColor kTrackEdge(0.1f, 0.24f, 0.3f, 1.0f);
const GLColor kThumbHot(0.22f, 0.78f, 0.92f, 1.0f);
const GLColor kThumb(0.12f, 0.48f, 0.62f, 1.0f);
const GLColor kThumbEdge(0.7f, 0.98f, 1.0f, 0.78f);
const GLColor kTerminateFill(0.82f, 0.48f, 0.06f, 1.0f);
const GLColor kTerminateHot(1.0f, 0.68f, 0.12f, 1.0f);
const GLColor kKillFill(0.7f, 0.05f, 0.06f, 1.0f);
const GLColor kKillHot(1.0f, 0.1f, 0.1f, 1.0f);
const GLColor kButtonTopHot(1.0f, 0.9f, 0.72f, 1.0f);
const GLColor kButtonTop(1.0f, 0.9f, 0.72f, 0.58f);
const GLColor kButtonBottom(0.1f, 0.04f, 0.03f, 1.0f);
const GLColor kButtonCross(1.0f, 1.0f, 1.0f, 1.0f);
const GLColor kButtonLabel(1.0f, 0.96f, 0.74f, 1.0f);
const GLColor kButtonWordBack(0.02f, 0.03f, 0.04f, 1.0f);
const GLColor kEndedFill(0.26f, 0.28f, 0.3f, 1.0f);
const GLColor kEndedHot(0.36f, 0.38f, 0.4f, 1.0f);

// The button reacts a little beyond its drawn rectangle.
constexpr double kHitPadX = 0.012;
// A drawn button is 0.021 high (0.011 above the row's centre, 0.01 below), 0.033 with this pad on
// both sides. That stays under the least row pitch of 0.035, so buttons of neighbouring rows never
// share a point; a larger pad needs a larger pitch.
constexpr double kHitPadY = 0.006;
constexpr int kWheelRows = 3;
// Ended rows a hold keeps out of sight before it lets them go: a pointer resting for long
// over a busy machine must not grow the list without bound.
constexpr std::size_t kMaxHeldRows = 4096;

// Identity of a process across samples. The system hands out pids again, so the start time is part
// of the key: a new process under an old pid counts as another row.
struct ProcessKey
{
    int Pid = 0;
    std::uint64_t StartTime = 0;
    bool operator==(const ProcessKey&) const = default;
};

struct ProcessKeyHash
{
    std::size_t operator()(const ProcessKey& Key) const
    {
        // The product wraps around by design and spreads the start time over all 64 bits before
        // the pid is mixed in. The cast to 32 bits keeps a negative pid from setting the upper
        // half.
        return std::hash<std::uint64_t>{}(Key.StartTime * 0x9e3779b97f4a7c15ull ^
                                          static_cast<std::uint32_t>(Key.Pid));
    }
};

ProcessKey KeyOf(const SystemProcessStats& Row)
{
    return {Row.Pid, Row.StartTime};
}

// Tests the padded rectangle, not the drawn one. Y grows upwards, so the top is the larger value,
// and the borders count as inside.
bool InsideHit(const DOZazView::ProcessButtonHit& Hit, double X, double Y)
{
    return X >= Hit.HitX1 && X <= Hit.HitX2 && Y <= Hit.HitYTop && Y >= Hit.HitYBottom;
}

// One decimal, matching the "XXX.X" sample that sizes the CPU% column.
std::string FormatCpu(double Percent)
{
    char Text[32];
    std::snprintf(Text, sizeof(Text), "%.1f", Percent);
    return Text;
}

// Line widths are pixels.
constexpr double kOnePx = 1.0;

} // namespace

// Brings ProcessRows up to date with Fresh. Without a hold the rows simply become Fresh; with one,
// they are matched by key so that none moves on screen. May change ProcessScroll, so the caller
// works out its scroll limits afterwards.
void DOZazView::ArrangeProcessRows(const std::vector<SystemProcessStats>& Fresh, bool bHold, int VisibleRows)
{
    // Rows are assigned in place, so their strings keep their storage from frame to frame.
    auto Refresh = [](ShownProcess& Row, const SystemProcessStats& Stats) {
        Row.Stats = Stats;
        Row.bEnded = false;
    };
    // Without a hold this starts true and the comparison is skipped. With a hold it stays true
    // only when both lists have the same keys in the same order, and then refreshing in place
    // moves nothing.
    bool bSameRows = !bHold || ProcessRows.size() == Fresh.size();
    for (std::size_t Index = 0; bHold && bSameRows && Index < Fresh.size(); ++Index)
        bSameRows = KeyOf(ProcessRows[Index].Stats) == KeyOf(Fresh[Index]);
    // Empty rows have no places to keep, so even a hold takes the fresh order. SetSortMode relies
    // on this.
    if (bSameRows || ProcessRows.empty()) {
        ProcessRows.resize(Fresh.size());
        for (std::size_t Index = 0; Index < Fresh.size(); ++Index)
            Refresh(ProcessRows[Index], Fresh[Index]);
        return;
    }

    // Held: every row keeps its place, refreshed or marked ended; newcomers join at the end.
    std::unordered_map<ProcessKey, std::size_t, ProcessKeyHash> FreshIndex;
    FreshIndex.reserve(Fresh.size());
    for (std::size_t Index = 0; Index < Fresh.size(); ++Index)
        FreshIndex.emplace(KeyOf(Fresh[Index]), Index);
    // Marks the fresh entries that found their held row; what stays unmarked is a newcomer.
    std::vector<bool> Placed(Fresh.size(), false);
    for (ShownProcess& Held : ProcessRows) {
        if (const auto Found = FreshIndex.find(KeyOf(Held.Stats)); Found != FreshIndex.end()) {
            Refresh(Held, Fresh[Found->second]);
            Placed[Found->second] = true;
        } else {
            // Stats keep the last figures seen, so the row can still show its pid and name. If the
            // key turns up again, Refresh clears the mark.
            Held.bEnded = true;
        }
    }
    // With A, B, C held and C, A, D fresh, the result is A, B (ended), C, D.
    for (std::size_t Index = 0; Index < Fresh.size(); ++Index)
        if (!Placed[Index])
            ProcessRows.push_back({Fresh[Index], false});

    // Live rows and ended rows on screen are never dropped, so the list can stay above the limit
    // when those alone exceed it.
    if (ProcessRows.size() > kMaxHeldRows) {
        // Only ended rows out of sight go; those above the view take the scroll with them,
        // so the rows on screen stay where they are.
        const std::size_t First = static_cast<std::size_t>(std::max(ProcessScroll, 0));
        const std::size_t End = First + static_cast<std::size_t>(VisibleRows);
        std::size_t Kept = 0;
        int Scroll = ProcessScroll;
        // Compacts in place: Kept is the next slot to write and never runs ahead of Index. Each
        // dropped row above the view lowers the scroll by one: at scroll 100 with 30 ended rows
        // above, the scroll becomes 70 and the same row still tops the view.
        for (std::size_t Index = 0; Index < ProcessRows.size(); ++Index) {
            if (ProcessRows[Index].bEnded && (Index < First || Index >= End)) {
                if (Index < First)
                    --Scroll;
                continue;
            }
            // A row already in its slot is skipped, since moving a string onto itself may lose its
            // text.
            if (Kept != Index)
                ProcessRows[Kept] = std::move(ProcessRows[Index]);
            ++Kept;
        }
        ProcessRows.resize(Kept);
        ProcessScroll = std::max(Scroll, 0);
    }
}

// Draws the panel and, on the way, records the button rectangles and the scroll bar geometry that
// MouseProcessing and EventMouseClick read afterwards. Those must therefore match what was drawn,
// so any change of position here has to go into the recorded values too.
void DOZazView::DrawProcessPanel(const SystemStatsSnapshot& Snapshot, double X1, double YTop, double X2,
                                 double YBottom)
{
    DrawPanel(X1, YTop, X2, YBottom, "PROCESSES");
    // Buttons of rows that are no longer drawn must not take clicks. The scroll bar likewise
    // counts as hidden until the end of this method finds that the rows do not fit.
    ProcessButtonHits.clear();
    ProcessScrollbarVisible = false;

    // ---- The rows, in the chosen order ----
    const std::vector<SystemProcessStats>* List = &Snapshot.ProcessesByCpu;
    // Declared outside the switch because List may point to it until ArrangeProcessRows has copied
    // the rows.
    std::vector<SystemProcessStats> VramSorted;
    switch (CurrentSortMode) {
    case SortMode::Memory: List = &Snapshot.ProcessesByMemory; break;
    case SortMode::Pid: List = &Snapshot.ProcessesByPid; break;
    case SortMode::Name: List = &Snapshot.ProcessesByName; break;
    case SortMode::Vram:
        // The snapshot is const and has no list in this order: the video memory figures come from
        // the view's own cache, keyed by pid.
        VramSorted = Snapshot.Processes;
        std::sort(VramSorted.begin(), VramSorted.end(),
                  [this](const SystemProcessStats& A, const SystemProcessStats& B) {
                      return system_stats::ProcessesByVramOrder(A, B, CachedGpuProcessVramBytes);
                  });
        List = &VramSorted;
        break;
    case SortMode::Cpu:
    default: break;
    }
    // An empty list for the chosen order falls back to the plain table, so the processes still
    // show, only unsorted.
    if (List->empty())
        List = &Snapshot.Processes;

    // ---- Geometry ----
    const int Font = X2 - X1 < 0.82 ? 14 : 16;
    // Pixels become view units by 2 / screen height. A text height of 16 px on a 1000 px screen
    // gives 2 * 20 / 1000 = 0.04; on 1200 px it would be 0.033, which the floor raises to 0.035.
    const double RowPitch = std::max(2.0 * (GLTheme::ScaleTextPx(Font, 8, 128) + 4) / ScreenHeightPx(), 0.035);
    // The columns that can lie under the title; the sort note right of NAME lies far from it.
    const TextLine Header = {"PID CPU% MEM VRAM S USER TERM KILL NAME", Font};
    const double HeaderY = LineBelow(PanelTitleY(YTop), PanelTitleLine("PROCESSES"), YTop - 0.052, Header);
    // With the header at 0.5, the panel's bottom at -0.5 and a pitch of 0.04 this is floor(0.942 /
    // 0.04) = 23 rows. At least one row is assumed even in a panel too low for it, which keeps the
    // later sizes above zero.
    const int VisibleRows =
        std::max(static_cast<int>(std::floor((HeaderY - RowPitch - (YBottom + 0.018)) / RowPitch)), 1);

    const Mouse* Pointer = p ? p->pMouse : nullptr;
    // Without a mouse the pointer is put far outside the panel, so nothing is hovered and no hold
    // begins.
    const double MouseX = Pointer ? Pointer->X3D : 999.0;
    const double MouseY = Pointer ? Pointer->Y3D : 999.0;
    // A drag holds the rows as well, because the pointer may leave the panel while the thumb is
    // still held.
    const bool bHold =
        ProcessScrollbarDragging || (MouseX >= X1 && MouseX <= X2 && MouseY <= YTop && MouseY >= YBottom);
    // Comes before the row count and the scroll limit: a held list can be longer than the table,
    // and dropping ended rows can shift ProcessScroll.
    ArrangeProcessRows(*List, bHold, VisibleRows);
    const std::vector<ShownProcess>& Rows = ProcessRows;
    const int RowCount = static_cast<int>(Rows.size());
    ProcessScrollMax = std::max(RowCount - VisibleRows, 0);
    // The list may have become shorter since the last frame, which would leave the old scroll
    // beyond its end.
    ProcessScroll = std::clamp(ProcessScroll, 0, ProcessScrollMax);
    // Keeps a strip free on the right for the scroll bar, which is drawn from X2 - 0.02 to X2 -
    // 0.01.
    const double ContentRight = RowCount > VisibleRows ? X2 - 0.03 : X2 - 0.008;
    const double Gap = LabelGap(Font);

    // A pid without an entry in the GPU figures shows a dash.
    auto VramText = [this](int Pid) {
        const auto Found = CachedGpuProcessVramBytes.find(Pid);
        return Found == CachedGpuProcessVramBytes.end() ? std::string("-") : FormatProcessVram(Found->second);
    };
    const double UserCap = MeasureTextNdc("123456789", Font);
    double PidW = MeasureTextNdc("PID", Font);
    const double CpuW = std::max(MeasureTextNdc("XXX.X", Font), MeasureTextNdc("CPU%", Font));
    double MemW = MeasureTextNdc("MEM", Font);
    double VramW = MeasureTextNdc("VRAM", Font);
    const double StateW = MeasureTextNdc("S", Font);
    double UserW = MeasureTextNdc("USER", Font);
    // Measured over all rows rather than the visible ones, so the columns do not shift while
    // scrolling. User names count only up to the width of nine digits and are cut beyond it.
    for (const ShownProcess& Shown : Rows) {
        const SystemProcessStats& Row = Shown.Stats;
        PidW = std::max(PidW, MeasureTextNdc(std::to_string(Row.Pid), Font));
        MemW = std::max(MemW, MeasureTextNdc(FormatProcessMemory(Row.RssKb), Font));
        VramW = std::max(VramW, MeasureTextNdc(VramText(Row.Pid), Font));
        UserW = std::max(UserW, std::min(MeasureTextNdc(Row.User, Font), UserCap));
    }
    UserW = std::min(UserW, UserCap);
    // Never narrower than 0.02, the width of the drawn button below the heading.
    const double TermW = std::max(MeasureTextNdc("TERM", Font), 0.02);
    const double KillW = std::max(MeasureTextNdc("KILL", Font), 0.02);

    const double PidX = X1 + 0.012;
    const double CpuX = PidX + PidW + Gap;
    const double MemX = CpuX + CpuW + Gap;
    const double VramX = MemX + MemW + Gap;
    const double StateX = VramX + VramW + Gap;
    const double UserX = StateX + StateW + Gap;
    const double TermX = UserX + UserW + Gap;
    const double KillX = TermX + TermW + Gap;
    const double NameX = KillX + KillW + Gap;
    // The name gets whatever the other columns leave, and 0 rather than a negative width in a
    // narrow panel.
    const double NameW = std::max(ContentRight - NameX - 0.006, 0.0);

    // ---- Header ----
    DrawText("PID", PidX, HeaderY, Font, kTopTextHeader);
    DrawText("CPU%", CpuX, HeaderY, Font, kTopTextHeader);
    DrawText("MEM", MemX, HeaderY, Font, kTopTextHeader);
    DrawText("VRAM", VramX, HeaderY, Font, kTopTextHeader);
    DrawText("S", StateX, HeaderY, Font, kTopTextHeader);
    DrawText("USER", UserX, HeaderY, Font, kTopTextHeader);
    DrawText("TERM", TermX, HeaderY, Font, kTopTextHeader);
    DrawText("KILL", KillX, HeaderY, Font, kTopTextHeader);
    DrawText(ElideText(std::string("NAME [sort: ") + SortModeName() + "]", Font, NameW), NameX, HeaderY, Font,
             kTopTextHeader);

    // ---- Rows ----
    // The NAME column cuts a name (a command line) at its end; told to a renderer that
    // watches the layout, with the names in sight.
    if (Rend* R = p ? p->pRend : nullptr) {
        const int Shown = std::clamp(RowCount - ProcessScroll, 0, VisibleRows);
        std::string Names;
        for (int Line = 0; Line < Shown; ++Line)
            (Names += Rows[static_cast<std::size_t>(ProcessScroll + Line)].Stats.Name) += '\n';
        // The rectangle reaches from half a pitch above the first row's centre to half a pitch
        // below the last: for 3 rows, from 0.5 to 3.5 pitches under the header.
        if (Shown > 0)
            R->NoteControl(float(NameX), float(HeaderY - 0.5 * RowPitch), float(NameX + NameW),
                           float(HeaderY - (Shown + 0.5) * RowPitch), Rend::ControlKind::Column, Names);
    }
    // Remembered during the loop and drawn after it, so that later rows do not paint over the
    // word.
    std::optional<ProcessButtonHit> HoveredButton;
    for (int Line = 0; Line < VisibleRows; ++Line) {
        const int Index = ProcessScroll + Line;
        if (Index >= RowCount)
            break;
        const SystemProcessStats& Row = Rows[static_cast<std::size_t>(Index)].Stats;
        const bool bEnded = Rows[static_cast<std::size_t>(Index)].bEnded;
        const double Y = HeaderY - (Line + 1) * RowPitch;
        // Bands follow the line on screen, not the row's index, so they stand still while the list
        // scrolls.
        if (Line % 2 == 0)
            DrawRect(X1 + 0.008, Y + 0.011, ContentRight, Y - 0.011, kRowBand);

        // The hit carries its own copy of pid, start time, name and ended mark, so a click handled
        // later does not depend on the rows still being the same.
        for (const ProcessAction Action : {ProcessAction::Terminate, ProcessAction::Kill}) {
            ProcessButtonHit Hit;
            Hit.X1 = Action == ProcessAction::Terminate ? TermX : KillX;
            Hit.YTop = Y + 0.011;
            Hit.X2 = Hit.X1 + 0.02;
            Hit.YBottom = Y - 0.01;
            Hit.Pid = Row.Pid;
            Hit.Action = Action;
            Hit.Name = Row.Name;
            Hit.StartTime = Row.StartTime;
            Hit.bEnded = bEnded;
            Hit.HitX1 = Hit.X1 - kHitPadX;
            Hit.HitYTop = Hit.YTop + kHitPadY;
            Hit.HitX2 = Hit.X2 + kHitPadX;
            Hit.HitYBottom = Hit.YBottom - kHitPadY;
            const bool bHovered = InsideHit(Hit, MouseX, MouseY);
            DrawProcessActionButton(Hit, bHovered);
            // Copied here because the push below moves the name out of Hit.
            if (bHovered)
                HoveredButton = Hit;
            ProcessButtonHits.push_back(std::move(Hit));
        }

        // An ended row is grey throughout and says "ended" where its CPU share was.
        const GLColor& RowColour = bEnded ? kTopTextEnded : Line == 0 ? kTopTextHot : kTopTextPrimary;
        const GLColor& ValueColour = bEnded ? kTopTextEnded : kTopTextValue;
        DrawText(std::to_string(Row.Pid), PidX, Y, Font, ValueColour);
        DrawText(bEnded ? std::string("ended") : FormatCpu(Row.CpuPercent), CpuX, Y, Font, ValueColour);
        DrawText(FormatProcessMemory(Row.RssKb), MemX, Y, Font, ValueColour);
        DrawText(VramText(Row.Pid), VramX, Y, Font, ValueColour);
        DrawText(std::string(1, Row.State), StateX, Y, Font, RowColour);
        DrawText(ElideText(Row.User, Font, UserW), UserX, Y, Font, RowColour);
        DrawText(ElideText(Row.Name, Font, NameW), NameX, Y, Font, RowColour);
    }
    // The hovered button's word: right of the row's last button, so that it hides neither of
    // them, and over the name, which it would otherwise run through.
    if (HoveredButton)
        DrawProcessActionWord(*HoveredButton, KillX + 0.02 + 0.005);

    // ---- Scroll bar ----
    if (ProcessScrollMax <= 0)
        return;
    ProcessScrollbarVisible = true;
    ProcessScrollbarX1 = X2 - 0.02;
    ProcessScrollbarX2 = X2 - 0.01;
    ProcessScrollbarYTop = HeaderY - 0.052;
    ProcessScrollbarYBottom = YBottom + 0.02;
    DrawRect(ProcessScrollbarX1, ProcessScrollbarYTop, ProcessScrollbarX2, ProcessScrollbarYBottom, kTrackFill);
    DrawLine(ProcessScrollbarX1, ProcessScrollbarYTop, ProcessScrollbarX1, ProcessScrollbarYBottom, kTrackEdge,
             kOnePx);
    const double TrackH = std::max(ProcessScrollbarYTop - ProcessScrollbarYBottom, 0.001);
    // The thumb's share of the track is the visible share of the rows: 20 of 100 rows on a track
    // of 0.8 give 0.16. With 1000 rows it would be 0.016, which is raised to 0.05 to stay easy to
    // grab, but never beyond the track itself.
    const double ThumbH = std::min(
        std::max(TrackH * VisibleRows / std::max(RowCount, VisibleRows), std::min(TrackH, 0.05)), TrackH);
    const double Travel = std::max(TrackH - ThumbH, 0.0);
    // ProcessScrollMax is above 0 here because of the return above. With a travel of 0.64 and a
    // scroll of 40 out of 80, the thumb's top lies 0.32 below the track's top.
    ProcessScrollbarThumbYTop =
        ProcessScrollbarYTop - Travel * static_cast<double>(ProcessScroll) / static_cast<double>(ProcessScrollMax);
    ProcessScrollbarThumbYBottom = ProcessScrollbarThumbYTop - ThumbH;
    const bool bThumbHot = ProcessScrollbarDragging ||
                           (MouseX >= ProcessScrollbarX1 && MouseX <= ProcessScrollbarX2 &&
                            MouseY <= ProcessScrollbarThumbYTop && MouseY >= ProcessScrollbarThumbYBottom);
    DrawRect(ProcessScrollbarX1, ProcessScrollbarThumbYTop, ProcessScrollbarX2, ProcessScrollbarThumbYBottom,
             bThumbHot ? kThumbHot : kThumb);
    DrawLine(ProcessScrollbarX1, ProcessScrollbarThumbYTop, ProcessScrollbarX2, ProcessScrollbarThumbYTop,
             kThumbEdge, kOnePx);
}

void DOZazView::DrawProcessActionButton(const ProcessButtonHit& Hit, bool bHovered) const
{
    const bool bKill = Hit.Action == ProcessAction::Kill;
    if (Hit.bEnded) {
        // Grey and without its cross: there is nothing left to signal.
        DrawRect(Hit.X1, Hit.YTop, Hit.X2, Hit.YBottom, bHovered ? kEndedHot : kEndedFill);
        DrawLine(Hit.X1, Hit.YBottom, Hit.X2, Hit.YBottom, kButtonBottom, kOnePx);
        return;
    }
    const GLColor& Fill = bKill ? (bHovered ? kKillHot : kKillFill) : (bHovered ? kTerminateHot : kTerminateFill);
    // The cross stays clear of the button's edges by a share of its size, within bounds. A button
    // 0.02 wide would give 0.0032 and is held to 0.0022.
    const double InsetX = std::clamp(0.16 * (Hit.X2 - Hit.X1), 0.0008, 0.0022);
    const double InsetY = std::clamp(0.2 * (Hit.YTop - Hit.YBottom), 0.0008, 0.003);
    DrawRect(Hit.X1, Hit.YTop, Hit.X2, Hit.YBottom, Fill);
    DrawLine(Hit.X1, Hit.YTop, Hit.X2, Hit.YTop, bHovered ? kButtonTopHot : kButtonTop, kOnePx);
    DrawLine(Hit.X1, Hit.YBottom, Hit.X2, Hit.YBottom, kButtonBottom, kOnePx);
    DrawLine(Hit.X1 + InsetX, Hit.YTop - InsetY, Hit.X2 - InsetX, Hit.YBottom + InsetY, kButtonCross, 1.7);
    DrawLine(Hit.X2 - InsetX, Hit.YTop - InsetY, Hit.X1 + InsetX, Hit.YBottom + InsetY, kButtonCross, 1.7);
}

// X is where the text starts; the backing reaches 0.003 further on both sides and is opaque, so
// the name beneath does not show through.
void DOZazView::DrawProcessActionWord(const ProcessButtonHit& Hit, double X) const
{
    const char* Word = Hit.bEnded ? "Ended" : Hit.Action == ProcessAction::Kill ? "Kill" : "Terminate";
    DrawRect(X - 0.003, Hit.YTop, X + MeasureTextNdc(Word, 14) + 0.003, Hit.YBottom, kButtonWordBack);
    DrawText(Word, X, 0.5 * (Hit.YTop + Hit.YBottom) + 0.005, 14, kButtonLabel);
}

// Handles only scrolling, by wheel and scroll bar, against the geometry DrawProcessPanel last
// recorded. Clicks on the buttons come in through EventMouseClick.
void DOZazView::MouseProcessing()
{
    if (!bActive || !bVisible || !p || !p->pMouse)
        return;
    const Mouse& Pointer = *p->pMouse;
    const double MouseX = Pointer.X3D;
    const double MouseY = Pointer.Y3D;
    // A drag goes on when the pointer leaves the view; otherwise its release outside would go
    // unnoticed.
    if (!ContainsPoint(MouseX, MouseY) && !ProcessScrollbarDragging)
        return;

    const bool bLeft = Pointer.pButton[0];
    const bool bLeftBefore = Pointer.pPrevButton[0];
    // True only in the frame the button goes down, so dragging a held button onto the bar does not
    // grab it.
    const bool bPress = bLeft && !bLeftBefore;
    // Every notch of the frame counts.
    const int WheelUp = Pointer.Presses(Mouse::kWheelUp), WheelDown = Pointer.Presses(Mouse::kWheelDown);

    // The thumb's top at T, as a scroll position.
    auto ScrollToThumbTop = [this](double T) {
        // The inverse of the thumb placement in DrawProcessPanel. On a track from 0.5 down to -0.3
        // with a thumb of 0.16, a top at 0.18 gives 0.32 / 0.64 = 0.5, which is row 40 of 80.
        const double ThumbH = std::max(ProcessScrollbarThumbYTop - ProcessScrollbarThumbYBottom, 0.001);
        // T is the thumb's top, so its lowest place is one thumb height above the track's bottom.
        // The max keeps the upper bound from falling below the lower one, which std::clamp does
        // not allow.
        T = std::clamp(T, ProcessScrollbarYBottom + ThumbH, std::max(ProcessScrollbarYTop, ProcessScrollbarYBottom + ThumbH));
        const double Fraction = std::clamp(
            (ProcessScrollbarYTop - T) / std::max(ProcessScrollbarYTop - ProcessScrollbarYBottom - ThumbH, 0.001), 0.0,
            1.0);
        ProcessScroll = std::clamp(static_cast<int>(std::lround(Fraction * ProcessScrollMax)), 0, ProcessScrollMax);
    };

    bool bScrollbarAction = false;
    if (ProcessScrollbarVisible && bLeft) {
        const bool bOnTrackX = MouseX >= ProcessScrollbarX1 && MouseX <= ProcessScrollbarX2;
        if (bOnTrackX) {
            if (bPress && MouseY <= ProcessScrollbarThumbYTop && MouseY >= ProcessScrollbarThumbYBottom) {
                ProcessScrollbarDragging = true;
                // Keeps the grabbed point of the thumb under the pointer; without it the thumb's
                // top would jump to the pointer.
                ProcessScrollbarDragOffset = ProcessScrollbarThumbYTop - MouseY;
                bScrollbarAction = true;
            } else if (bPress && MouseY <= ProcessScrollbarYTop && MouseY >= ProcessScrollbarYBottom) {
                // A press beside the thumb centres the thumb on the pointer. It does not begin a
                // drag, so a new press on the thumb is needed for that.
                const double ThumbH = ProcessScrollbarThumbYTop - ProcessScrollbarThumbYBottom;
                ScrollToThumbTop(MouseY + ThumbH / 2.0);
                bScrollbarAction = true;
            } else if (ProcessScrollbarDragging) {
                ScrollToThumbTop(MouseY + ProcessScrollbarDragOffset);
                bScrollbarAction = true;
            }
        } else if (ProcessScrollbarDragging) {
            // Beside the track only the pointer's height counts, so the drag survives sideways
            // movement.
            ScrollToThumbTop(MouseY + ProcessScrollbarDragOffset);
            bScrollbarAction = true;
        }
    }
    if (bLeftBefore && !bLeft)
        ProcessScrollbarDragging = false;

    bool bWheelStep = false;
    if (!bScrollbarAction && (WheelUp > 0 || WheelDown > 0)) {
        // Opposite notches cancel out: three down and one up in a frame move the list by 6 rows.
        // Wheel input is left out in a frame where the scroll bar already set the position.
        ProcessScroll = std::clamp(ProcessScroll + (WheelDown - WheelUp) * kWheelRows, 0, ProcessScrollMax);
        bWheelStep = true;
    }
    if ((bScrollbarAction || bWheelStep) && p->pTarvik)
        p->pTarvik->MarkChildWindowProcessed();
}

void DOZazView::EventMouseClick(int ButtonID, double x, double y)
{
    GLChildWindow::EventMouseClick(ButtonID, x, y);
    if (ButtonID != 0)
        return;
    // The first match wins and ends the search, so one click sends at most one request. Each row's
    // Terminate comes before its Kill, so it is taken where the padded areas of the two meet.
    for (const ProcessButtonHit& Hit : ProcessButtonHits) {
        if (InsideHit(Hit, x, y)) {
            InvokeProcessAction(Hit);
            return;
        }
    }
}

// Ends with a sentence for the status bar in every case: nothing is sent for an ended row or
// without a control service, and otherwise the text is the service's own answer. The start time
// goes along with the pid, so the request names the very process that was drawn.
void DOZazView::InvokeProcessAction(const ProcessButtonHit& Hit)
{
    std::string Message = "Process-control policy unavailable.";
    if (Hit.bEnded) {
        Message = DesktopProcessControlService::Describe(Hit.Pid, Hit.Name) + " has ended; nothing sent.";
    } else if (ProcessControl) {
        const auto Action = Hit.Action == ProcessAction::Kill ? DesktopProcessControlService::Action::Kill
                                                              : DesktopProcessControlService::Action::Terminate;
        Message = ProcessControl->Request(Hit.Pid, Hit.StartTime, Hit.Name, Action).Message;
    }
    if (pParentGLWindow)
        pParentGLWindow->SetStatusBarText(Message);
}

const char* DOZazView::SortModeName() const
{
    switch (CurrentSortMode) {
    case SortMode::Memory: return "MEM";
    case SortMode::Vram: return "VRAM";
    case SortMode::Pid: return "PID";
    case SortMode::Name: return "NAME";
    case SortMode::Cpu:
    default: return "CPU";
    }
}

// The scroll goes back to the top, since the old position means nothing in another order. Setting
// the current mode again does the same.
void DOZazView::SetSortMode(SortMode Mode)
{
    CurrentSortMode = Mode;
    ProcessScroll = 0;
    // A new order is the user's own choice: it shows at once, under the pointer too.
    ProcessRows.clear();
}

DOZazView::SortMode DOZazView::GetSortMode() const
{
    return CurrentSortMode;
}
