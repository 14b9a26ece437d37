// Shell output is outside data (a `cat` of any file): chunks of it go through the terminal's
// interpreter with grid resizes between them, and the screen model's invariants are checked
// after every chunk, with the bounds of the CSI and OSC buffers and of the reply queue.
//
// Input: records. A byte below 0xEE starts a chunk of that many bytes plus one; 0xEE takes the
// queued replies and clipboard text; 0xEF switches clipboard writes; 0xF0 and above resize to
// the next two bytes (rows, then columns halved, so both clamps are reached).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/glterminalwindow.h"

namespace {

void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

void CheckInvariants(const GLTerminalView& V)
{
    Check(V.Rows >= 4 && V.Rows <= 200 && V.Cols >= 20 && V.Cols <= 300);
    Check(V.Grid.size() == static_cast<size_t>(V.Rows) * static_cast<size_t>(V.Cols));
    Check(V.CursorRow >= 0 && V.CursorRow < V.Rows && V.CursorCol >= 0 && V.CursorCol < V.Cols);
    Check(V.ScrollTop >= 0 && V.ScrollTop <= V.ScrollBottom && V.ScrollBottom <= V.Rows - 1);
    Check(V.Scrollback.size() <= static_cast<size_t>(V.MaxScrollbackLines));
    Check(V.ScrollbackOffset >= 0 && V.ScrollbackOffset <= static_cast<int>(V.Scrollback.size()));
    Check(V.CsiBuffer.size() <= GLTerminalView::kCsiBufferBytes);
    Check(V.OscBuffer.size() <= GLTerminalView::kOscBufferBytes);
    Check(V.ReplyQueue.size() <= GLTerminalView::kReplyQueueBytes);
    Check(V.PendingClipboardWrite.size() <= 1048576);
    Check(V.AlternateScreen || V.MainGrid.empty());
    Check(V.CurrentFg < 16 && V.CurrentBg < 16);
}

// Every cell holds a palette colour and a width; once per input, as it walks the whole grid.
void CheckCells(const GLTerminalView& V)
{
    for (const GLTerminalView::Cell& C : V.Grid)
        Check(C.Fg < 16 && C.Bg < 16 && C.Width <= 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    GLTerminalView View(1);
    View.ResizeGrid(24, 80);
    std::string Taken;
    size_t i = 0;
    while (i < Size) {
        const std::uint8_t Op = Data[i++];
        if (Op >= 0xF0) {
            const int Rows = i < Size ? Data[i++] : 0;
            const int Cols = i < Size ? Data[i++] * 2 : 0;
            View.ResizeGrid(Rows, Cols);
        } else if (Op == 0xEF) {
            View.SetClipboardWriteAllowed(!View.IsClipboardWriteAllowed());
        } else if (Op == 0xEE) {
            Taken = View.TakeReplies();
            View.TakeClipboardWrite(Taken);
        } else {
            const size_t Length = std::min<size_t>(static_cast<size_t>(Op) + 1, Size - i);
            View.ProcessBytes(reinterpret_cast<const char*>(Data + i), Length);
            i += Length;
        }
        CheckInvariants(View);
    }
    CheckCells(View);
    return 0;
}
