// GLTerminalView's shell (construction, Init, the palette, the outgoing queues) and the
// terminal window.
#include "tools/glterminalwindow.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

// Maps palette indexes and RGB values to the 16 terminal colours, sets up and tears down the
// terminal view, and runs the window around it. Status replies and clipboard texts collect in
// queues on the view; the take methods empty them, and the caller must hold the view's Mutex for
// that. The window's per-frame hook polls the view for a finished shell and then asks the owner to
// close, or hides the window. Saving and loading state carries one setting, the clipboard
// permission, which is read and written under the same Mutex.
GLColor AnsiColor(int Index, bool Bold)
{
    static const GLColor kPalette[16] = {
        {0.02f, 0.02f, 0.03f, 1.0f}, {0.78f, 0.10f, 0.12f, 1.0f}, {0.0f, 0.78f, 0.0f, 1.0f},
        {0.86f, 0.70f, 0.18f, 1.0f}, {0.22f, 0.44f, 0.96f, 1.0f}, {0.76f, 0.26f, 0.88f, 1.0f},
        {0.16f, 0.78f, 0.88f, 1.0f}, {0.82f, 0.86f, 0.88f, 1.0f}, {0.36f, 0.38f, 0.42f, 1.0f},
        {1.0f, 0.28f, 0.28f, 1.0f},  {0.0f, 1.0f, 0.0f, 1.0f},    {1.0f, 0.88f, 0.30f, 1.0f},
        {0.42f, 0.62f, 1.0f, 1.0f},  {1.0f, 0.46f, 1.0f, 1.0f},   {0.42f, 1.0f, 1.0f, 1.0f},
        {1.0f, 1.0f, 1.0f, 1.0f}};
    // Clamping comes before the bold shift, so the result stays in 0..15: index 2 with Bold gives
    // 10, index 12 with Bold stays 12, and index 20 gives 15.
    int i = std::clamp(Index, 0, 15);
    if (Bold && i < 8)
        i += 8;
    return kPalette[i];
}

int NearestAnsiColor(int R, int G, int B)
{
    int Best = 0;
    long BestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        const long dr = R - kRgb[i][0];
        const long dg = G - kRgb[i][1];
        const long db = B - kRgb[i][2];
        const long Distance = dr * dr + dg * dg + db * db;
        // The negative start value makes entry 0 the first candidate. Pure green (0, 255, 0) lies
        // 6833 from entry 2 and 18818 from entry 10, so it becomes 2, the darker green.
        if (BestDistance < 0 || Distance < BestDistance) {
            BestDistance = Distance;
            Best = i;
        }
    }
    return Best;
}

GLTerminalView::GLTerminalView(unsigned long ChildID) : GLChildWindow(ChildID) {}

GLTerminalView::~GLTerminalView()
{
    StopClipboardRequest();
    StopShell();
    // Closed only after StopShell has ended the reader thread, whose poll uses this descriptor.
    if (WakeFd >= 0)
        close(WakeFd);
}

void GLTerminalView::Destroy()
{
    // Both stops come before the base teardown, so the reader thread is no longer working on the
    // view by then. The destructor repeats them for a view deleted without Destroy.
    StopClipboardRequest();
    StopShell();
    GLChildWindow::Destroy();
}

bool GLTerminalView::Init()
{
    if (!GLChildWindow::Init())
        return false;
    if (pColor) {
        pColor->R = 0.008f;
        pColor->G = 0.01f;
        pColor->B = 0.014f;
        pColor->Alpha = 1.0f;
    }
    std::lock_guard<std::mutex> Lock(Mutex);
    ResizeGrid(Rows, Cols);
    return true;
}

// The caller holds Mutex. With 4090 bytes waiting, a 6-byte reply still fits and a 7-byte one does
// not; a shorter reply arriving later can still be queued.
void GLTerminalView::QueueReply(const std::string& Reply)
{
    // A half reply would read as garbage to the program; drop it whole instead.
    if (ReplyQueue.size() + Reply.size() <= kReplyQueueBytes)
        ReplyQueue += Reply;
}

std::string GLTerminalView::TakeReplies()
{
    std::string Replies;
    Replies.swap(ReplyQueue);
    return Replies;
}

bool GLTerminalView::TakeClipboardWrite(std::string& Text)
{
    // Cleared before the test, so a false return never leaves old text with the caller. The
    // separate flag lets an accepted empty text still return true.
    Text.clear();
    if (!HasPendingClipboardWrite)
        return false;
    Text.swap(PendingClipboardWrite);
    PendingClipboardWrite.clear();
    HasPendingClipboardWrite = false;
    return true;
}

void GLTerminalView::SetClipboardWriteAllowed(bool Allowed)
{
    ClipboardWriteAllowed = Allowed;
    // Withdrawing permission also discards a text accepted earlier but not yet taken; otherwise it
    // could still reach the clipboard.
    if (!Allowed) {
        HasPendingClipboardWrite = false;
        PendingClipboardWrite.clear();
    }
}

// ----
// [GLTerminalWindow]
// ----

namespace {

constexpr const char* kAllowOsc52Key = "allow_osc52_clipboard";

} // namespace

GLTerminalWindow::GLTerminalWindow(std::uint64_t InWindowID, CloseRequestFn InCloseRequest)
    : GLWindow(InWindowID), CloseRequest(std::move(InCloseRequest))
{
}

GLTerminalWindow::~GLTerminalWindow()
{
    CloseRequest = nullptr;
}

bool GLTerminalWindow::Init()
{
    if (!GLWindow::Init())
        return false;
    sTitleBarText = "Terminal";
    bOcclusionOpaque = true;
    bHasStatusBar = true;
    BorderWidth = 8;
    MinWidthPx = 520;
    MinHeightPx = 340;
    TitleBarHeight = 0.06;
    if (pTitleBarColor) {
        pTitleBarColor->R = 0.75f;
        pTitleBarColor->G = 0.75f;
        pTitleBarColor->B = 0.0f;
    }
    if (pTitleBarTextColor) {
        pTitleBarTextColor->R = 0.0f;
        pTitleBarTextColor->G = 0.0f;
        pTitleBarTextColor->B = 0.0f;
    }
    if (pBorderColor) {
        pBorderColor->R = 0.2f;
        pBorderColor->G = 0.55f;
        pBorderColor->B = 0.32f;
    }
    SetStatusBarText(GLTerminalView::kStatusText);
    GLTerminalView* View = EmplaceChild<GLTerminalView>(kViewKey, kViewChildID);
    View->SX1 = 0.0;
    View->SY1 = 0.0;
    View->SX2 = 1.0;
    View->SY2 = 1.0;
    return true;
}

void GLTerminalWindow::Destroy()
{
    GLWindow::Destroy();
}

// Null when no child sits under kViewKey or it has another type, so callers test the result.
GLTerminalView* GLTerminalWindow::GetView() const
{
    return dynamic_cast<GLTerminalView*>(const_cast<GLTerminalWindow*>(this)->GetChild(kViewKey));
}

void GLTerminalWindow::Render(double DeltaX, double DeltaY)
{
    // The hints a narrow bar drops first come last: the grab's state and release, the
    // clipboard keys, scrolling, completion.
    static const char* const kHintsByNeed[] = {"Keyboard grab ON", "Ctrl+Shift+G release", "Ctrl+Shift+C copy",
                                               "Ctrl+Shift+V paste", "Wheel or Shift+PgUp/PgDn scroll",
                                               "Tab completion"};
    std::vector<std::string> Parts;
    // The <= yields one empty part for an empty text. "A | B" has size 5: the first pass takes "A"
    // and moves to 4, the second takes "B" and moves to 8, which ends the loop.
    for (size_t Start = 0; Start <= sStatusBarText.size();) {
        const size_t Bar = std::min(sStatusBarText.find(" | ", Start), sStatusBarText.size());
        Parts.push_back(sStatusBarText.substr(Start, Bar - Start));
        Start = Bar + 3;
    }
    // Part 0 is never listed here. kStatusText gives the order 3, 4, 2, 1: copy, paste, scroll,
    // completion. Matching is by exact text, so rewording a hint there without changing
    // kHintsByNeed loses its rank.
    std::vector<size_t> KeepOrder;
    for (const char* Hint : kHintsByNeed)
        for (size_t Index = 1; Index < Parts.size(); ++Index)
            if (Parts[Index] == Hint)
                KeepOrder.push_back(Index);
    // Parts that match no known hint follow in their original order.
    for (size_t Index = 1; Index < Parts.size(); ++Index)
        if (std::find(KeepOrder.begin(), KeepOrder.end(), Index) == KeepOrder.end())
            KeepOrder.push_back(Index);
    FitStatusBarParts(Parts, KeepOrder);
    GLWindow::Render(DeltaX, DeltaY);
}

void GLTerminalWindow::RenderBeforeChildWindows(double DeltaX, double DeltaY)
{
    (void)DeltaX, (void)DeltaY;
    if (ShellCloseRequested)
        return;
    GLTerminalView* View = GetView();
    if (!View || !View->HasShellExited())
        return;
    // Set before the callback runs, so later frames, or a callback that leads back here, do not
    // ask again.
    ShellCloseRequested = true;
    if (CloseRequest) {
        CloseRequest(WindowID);
        return;
    }
    SetActive(false);
    SetVisible(false);
}

void GLTerminalWindow::SerializeExtraState(nlohmann::json& State) const
{
    const GLTerminalView* View = GetView();
    // Without a view the key is not written, which loads back as off.
    if (!View)
        return;
    std::lock_guard<std::mutex> Lock(View->Mutex);
    State[kAllowOsc52Key] = View->IsClipboardWriteAllowed();
}

void GLTerminalWindow::ApplyExtraState(const nlohmann::json& State)
{
    GLTerminalView* View = GetView();
    if (!View)
        return;
    // Anything but a saved true leaves programs without clipboard access.
    const auto It = State.is_object() ? State.find(kAllowOsc52Key) : State.end();
    // The type is tested before the conversion, so a saved 1 or "true" counts as off instead of
    // throwing.
    const bool Allowed = It != State.end() && It->is_boolean() && It->get<bool>();
    std::lock_guard<std::mutex> Lock(View->Mutex);
    View->SetClipboardWriteAllowed(Allowed);
}
