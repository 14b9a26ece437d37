#pragma once
// GLTerminalView: a character-cell terminal showing a shell on a pseudo-terminal.
//
//   [Palette]       AnsiColor, kRgb, NearestAnsiColor: every colour is stored as one of 16
//   [Cells]         Cell, BlankCell, CodepointCellWidth (the terminal's own width table)
//   [Screen model]  printing with pending wrap and wide-character repair, C0 actions, scroll
//                   region and a 2000-line scrollback, erase and edit, alternate screen,
//                   resize (glterminalwindow_model.cpp)
//   [Interpreter]   the byte state machine with UTF-8 assembly, ESC, CSI (parameters
//                   clamped to 0..65535), modes, SGR, DECSTBM, DSR, REP and OSC 52
//                   (glterminalwindow_interp.cpp)
//   [Session]       /bin/bash on a pseudo-terminal, the reader thread, the outgoing queue,
//                   window size, stopping with escalating signals (glterminalwindow_session.cpp)
//   [Input]         keys and typed text to bytes, keyboard grab, mouse reports, wheel,
//                   scroll bar and selection, copy and the asynchronous paste
//                   (glterminalwindow_input.cpp)
//   [Geometry]      cell metrics, pointer to cell, the selection test and drawing
//                   (glterminalwindow_view.cpp)
//   [Window]        GLTerminalWindow: the view under key 0, closing when the shell ends, the
//                   saved OSC 52 setting (glterminalwindow.cpp)
//
// The interface never waits on the pseudo-terminal: every outgoing byte (keys, text, pastes,
// mouse reports, status replies) goes into one bounded queue per view (8 MiB; a write that
// does not fit is dropped whole, never half a paste). WriteToPty writes what the descriptor
// takes at once and returns; the reader thread flushes the rest whenever it is writable.
//
// Everything from Cols down to the outgoing queues is guarded by Mutex: the reader thread
// holds it around ProcessBytes, the interface thread while it reads or changes the model.
// Nothing here writes to the shell or the clipboard directly: status replies and accepted
// OSC 52 texts wait in queues that the owner takes under the mutex and hands on after
// releasing it, so the interpreter never blocks while holding the lock.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/desktop_clipboard.h"
#include "text/glcolor.h"
#include "ui/glchildwindow.h"
#include "ui/glwindow.h"

// ----
// [Palette]
// ----

// The drawn colour of palette index 0..15 (clamped); Bold brightens indexes 0..7.
GLColor AnsiColor(int Index, bool Bold);
// The palette as 0..255 triples, used only to reduce 256-colour and 24-bit colours (entries
// 2 and 10 differ from the drawn palette on purpose).
inline constexpr std::uint8_t kRgb[16][3] = {
    {5, 5, 8},     {199, 26, 31},  {46, 209, 51},  {219, 179, 46}, {56, 112, 245},  {194, 66, 224},
    {41, 199, 224}, {209, 219, 224}, {92, 97, 107}, {255, 71, 71},  {97, 255, 97},   {255, 224, 77},
    {107, 158, 255}, {255, 117, 255}, {107, 255, 255}, {255, 255, 255}};
// The kRgb index with the smallest squared distance; the lowest index on ties.
int NearestAnsiColor(int R, int G, int B);

// The UTF-8 form of a code point (surrogates not checked); "?" above U+10FFFF.
std::string CodepointToUtf8(std::uint32_t Codepoint);

// Whether a CSI parameter string names Mode inside a '?' section.
bool HasPrivateMode(const std::string& Params, int Mode);

class GLTerminalView : public GLChildWindow
{
public:
    struct Cell
    {
        std::uint32_t Codepoint = 32; // 0 in the right half of a wide character
        std::uint8_t Fg = 10;
        std::uint8_t Bg = 0;
        bool Bold = false;
        bool Reverse = false;
        std::uint8_t Width = 1; // 1 normal, 2 left half of a wide character, 0 right half
        bool Underline = false;
    };

    enum class ParserState : int
    {
        Normal = 0,
        Escape = 1,
        Csi = 2,
        Osc = 3,
        OscEscape = 4,
        CharsetSelect = 5,
    };

    // Bounds of the interpreter's buffers and of the reply queue, in bytes.
    static constexpr std::size_t kCsiBufferBytes = 64;
    static constexpr std::size_t kOscBufferBytes = 2097152;
    static constexpr std::size_t kReplyQueueBytes = 4096;
    // CSI parameters are clamped to this when parsed, so cursor arithmetic cannot overflow.
    static constexpr int kMaxCsiParam = 65535;

    // The window's status bar hint, without and with the keyboard grab.
    static constexpr const char* kStatusText =
        "PTY /bin/bash | Tab completion | Wheel or Shift+PgUp/PgDn scroll | Ctrl+Shift+C copy | Ctrl+Shift+V paste";
    static constexpr const char* kStatusTextGrab =
        "PTY /bin/bash | Keyboard grab ON | Tab completion | Wheel or Shift+PgUp/PgDn scroll | Ctrl+Shift+G release";
    // Outgoing bytes waiting for the shell, at most this many.
    static constexpr std::size_t kOutgoingQueueBytes = 8u * 1024u * 1024u;
    // While the shell writes without pause, damage is reported at most this often (a frame
    // shows everything read since the last one); output that stops is reported at once.
    static constexpr int kFloodDamageMs = 33;
    // 4096-byte reads per poll wake-up at most.
    static constexpr int kReadsPerWake = 16;

    explicit GLTerminalView(unsigned long ChildID);
    // Stops the clipboard read and the shell.
    ~GLTerminalView() override;

    // The base's Init, the view colour and the 24 x 80 grid.
    bool Init() override;
    // Stops the clipboard read and the shell, then the base's Destroy.
    void Destroy() override;

    // ---- Screen model --------------------------------------------------------------------
    static Cell BlankCell(std::uint8_t Fg, std::uint8_t Bg, bool Bold, bool Reverse);
    static int CodepointCellWidth(std::uint32_t Codepoint);
    std::uint32_t TranslatePrintableCodepoint(std::uint32_t Codepoint) const;
    void PutCodepoint(std::uint32_t Codepoint);
    void NewLine();
    void CarriageReturn();
    void Backspace();
    void Tab();
    void ScrollUpOneLine();
    void ScrollDownOneLine();
    void ScrollRegionUp(int Top, int Bottom, int Count);
    void ScrollRegionDown(int Top, int Bottom, int Count);
    void ClearScreen(int Mode);
    void EraseLine(int Mode);
    void InsertLines(int Count);
    void DeleteLines(int Count);
    void InsertChars(int Count);
    void DeleteChars(int Count);
    void EraseChars(int Count);
    void EnterAlternateScreen();
    void LeaveAlternateScreen();
    void MoveCursor(int Row, int Col);
    void ResizeGrid(int NewRows, int NewCols);

    // ---- Interpreter ---------------------------------------------------------------------
    void ProcessBytes(const char* Data, std::size_t Size);
    void ProcessByte(unsigned char Ch);
    std::vector<int> ParseCsiParams(int DefaultValue) const;
    void ExecuteCsi(char Final);
    void ApplySgr(const std::vector<int>& Params);
    void FinishOsc();

    // ---- Outgoing queues (Mutex held) ----------------------------------------------------
    // The status replies gathered since the last call, oldest first.
    std::string TakeReplies();
    // The newest accepted OSC 52 text since the last call; false when there is none.
    bool TakeClipboardWrite(std::string& Text);
    // OSC 52 writes reach the clipboard only while this is on (off by default): output of
    // any program, a `cat` of a file included, could otherwise replace what the user copied.
    void SetClipboardWriteAllowed(bool Allowed);
    bool IsClipboardWriteAllowed() const { return ClipboardWriteAllowed; }

    // ---- Session -------------------------------------------------------------------------
    // Starts /bin/bash when none runs; true when one runs afterwards.
    bool StartShell();
    // Ends the shell (SIGHUP, SIGTERM after 1 s, SIGKILL after 1.5 s), the reader thread and
    // the descriptor; drops what is queued.
    void StopShell();
    void ReaderLoop();
    // Queues Text whole (or drops it whole when the queue would pass 8 MiB) and writes what
    // the descriptor takes now, never waiting.
    void WriteToPty(const std::string& Text);
    // Tells the pseudo-terminal and the shell the grid size.
    void ResizePty();
    bool SuspendForegroundJob();
    bool HasShellExited() const { return ShellExited.load(); }
    // Bytes queued for the shell and not yet written.
    std::size_t QueuedOutputBytes() const;

    // ---- Input ---------------------------------------------------------------------------
    std::string KeyToSequence(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) const;
    bool WantsPriorityGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) const override;
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    bool HandleTextInput(const char* Text) override;
    bool HandleTextInputChar(char c) override;
    bool HasTerminalFocus() const;
    void SetKeyboardGrab(bool Enabled);
    void UpdateParentStatusText() const;
    void MouseProcessing() override;
    void SendMouseReport(int ButtonCode, bool Pressed, int Row, int Col);
    void CopySelectedTextToClipboard() const;
    void CopyVisibleTextToClipboard() const;
    void PasteClipboardToPty();
    void ApplyClipboardRequest();
    void StopClipboardRequest();
    void SetEscapeHandler(std::function<bool()> Handler) { EscapeHandler = std::move(Handler); }
    void SetBackgroundOpacity(float Opacity) { BackgroundOpacity = Opacity; }
    // Typed text as the keyboard would send it.
    void SendText(const std::string& Text) { WriteToPty(Text); }

    // ---- Drawing and geometry ------------------------------------------------------------
    // Delivers a finished paste, sizes the grid to the content area (telling the shell only
    // when the size changed), starts the shell the first time, then draws backgrounds, text,
    // glyphs, box lines, the scroll bar and the cursor from lists built under Mutex.
    void Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY) override;
    using GLChildWindow::Render;
    void EventMouseClick(int ButtonID, double x, double y) override;
    bool ContainsPoint(double X, double Y) const override;
    void GetCellMetrics(double& OutCharW, double& OutRowH) const;
    bool MouseToCell(double X, double Y, int& OutRow, int& OutCol) const;
    bool IsCellSelected(int Row, int Col) const;
    void ClearSelection();

    // Start-up files tried in order for bash's --rcfile; none readable: --norc. Tests replace
    // the list to reach both branches.
    std::vector<std::string> StartupFileCandidates = {"/usr/share/bash-completion/bash_completion",
                                                      "/etc/bash_completion"};

    // ---- Session state -------------------------------------------------------------------
    int PtyFd = -1;
    pid_t ChildPid = -1;
    std::thread ReaderThread;
    std::atomic<bool> Running{false};
    std::atomic<bool> ShellExited{false};
    DesktopClipboard::TextRequest ClipboardRequest;
    bool ShellStartAttempted = false;
    // Guards every member from Cols to PendingClipboardWrite.
    mutable std::mutex Mutex;

    // ---- Screen --------------------------------------------------------------------------
    int Cols = 80;
    int Rows = 24;
    int CursorCol = 0;
    int CursorRow = 0;
    bool PendingAutoWrap = false;
    int SavedCursorCol = 0;
    int SavedCursorRow = 0;
    int ScrollTop = 0;
    int ScrollBottom = 23;
    bool OriginMode = false;
    std::uint8_t CurrentFg = 10;
    std::uint8_t CurrentBg = 0;
    bool CurrentBold = false;
    bool CurrentReverse = false;
    bool CurrentUnderline = false;
    bool InsertMode = false;
    bool CursorVisible = true;
    bool AlternateScreen = false;
    bool ApplicationCursorKeys = false;
    bool BracketedPaste = false;
    bool KeyboardGrab = false;
    bool MouseBasicTracking = false;
    bool MouseTracking = false;
    bool MouseButtonMotion = false;
    bool MouseAnyMotion = false;
    bool MouseSgrMode = false;
    bool G0SpecialGraphics = false;
    bool G1SpecialGraphics = false;
    bool UseG1Charset = false;
    char CharsetSelectTarget = '(';
    // Rows x Cols cells, row-major.
    std::vector<Cell> Grid;
    // The main screen while the alternate one is shown; empty otherwise.
    std::vector<Cell> MainGrid;
    // Lines scrolled off the top, oldest first, each as wide as it was. A deque so that
    // dropping the oldest of 2000 lines does not shift the others.
    std::deque<std::vector<Cell>> Scrollback;
    int MainCursorCol = 0;
    int MainCursorRow = 0;
    // Lines the view is scrolled back; 0 is the live screen.
    int ScrollbackOffset = 0;
    int MaxScrollbackLines = 2000;

    // ---- Interpreter state ---------------------------------------------------------------
    ParserState State = ParserState::Normal;
    std::string CsiBuffer;
    std::string OscBuffer;
    int Utf8ContinuationRemaining = 0;
    std::uint32_t Utf8Codepoint = 0;
    // What PutCodepoint last stored, for REP; 0 before the first print and after a reset.
    std::uint32_t LastPrintedCodepoint = 0;
    // Status replies for the shell, at most kReplyQueueBytes (a reply that does not fit is
    // dropped whole).
    std::string ReplyQueue;
    bool ClipboardWriteAllowed = false;
    bool HasPendingClipboardWrite = false;
    std::string PendingClipboardWrite;
    // Where the reader thread reports damage: the parent window's rectangle, copied under
    // Mutex by the interface thread (the reader never reads the window itself).
    bool DamageRectValid = false;
    double DamageX1 = 0.0, DamageY1 = 0.0, DamageX2 = 0.0, DamageY2 = 0.0;

    // ---- Layout of the last frame, scroll bar and selection ------------------------------
    double LastContentX1 = 0.0;
    double LastContentYTop = 0.0;
    double LastContentX2 = 0.0;
    double LastContentYBottom = 0.0;
    double LastCellWidthNdc = 0.0;
    double LastRowHeightNdc = 0.0;
    double LastTextX2 = 0.0;
    bool ScrollbarDragging = false;
    double ScrollbarDragOffsetY = 0.0;
    double ScrollbarX1 = 0.0;
    double ScrollbarYTop = 0.0;
    double ScrollbarX2 = 0.0;
    double ScrollbarYBottom = 0.0;
    double ScrollbarThumbYTop = 0.0;
    double ScrollbarThumbYBottom = 0.0;
    bool Selecting = false;
    bool HaveSelection = false;
    std::function<bool()> EscapeHandler;
    float BackgroundOpacity = 1.0f;
    int SelectionAnchorRow = 0;
    int SelectionAnchorCol = 0;
    int SelectionFocusRow = 0;
    int SelectionFocusCol = 0;

private:
    void FlushOutgoingLocked();
    void WakeReader() const;
    std::string ShownRowText(int ViewRow, int FromCol, int ToCol) const;

    // The outgoing queue, under its own lock: writers never take the view's Mutex for it.
    mutable std::mutex OutgoingMutex;
    std::string Outgoing;
    std::size_t OutgoingSent = 0; // bytes of Outgoing already written
    // Wakes the reader thread's poll (stop, bytes queued).
    int WakeFd = -1;

    // The Grid row that holds each screen row; out of order only inside ProcessBytes, which
    // scrolls by turning it (DeferRowMoves) and settles the rows before it returns.
    std::vector<int> RowOrder;
    bool DeferRowMoves = false;
    std::vector<Cell> SettleScratch; // kept between blocks: settling allocates nothing
    // CSI parameters of the sequence being run, kept between sequences.
    std::vector<int> CsiParams;

    bool GridReady() const;
    // Screen row Row's cells, wherever the row lies while ProcessBytes runs.
    Cell* RowCells(int Row)
    {
        const std::size_t At = static_cast<std::size_t>(Row);
        const std::size_t Physical = At < RowOrder.size() ? static_cast<std::size_t>(RowOrder[At]) : At;
        return Grid.data() + Physical * static_cast<std::size_t>(Cols);
    }
    // Stores one printable character of Width 1 or 2 at the cursor (the grid is ready).
    void WriteCell(std::uint32_t Codepoint, int Width);
    // Rows Top..Bottom move up (or down) by Count; the rows left behind are blanked.
    void ShiftRows(int Top, int Bottom, int Count, bool Up);
    // Puts the rows of Grid back in screen order.
    void SettleRows();
    Cell CurrentBlank() const { return BlankCell(CurrentFg, CurrentBg, CurrentBold, CurrentReverse); }
    void AppendScrollbackLine(const Cell* Row);
    void ProcessUtf8Byte(unsigned char Ch);
    // Prints bytes 0x20..0x7F, one cell each.
    void PutAsciiRun(const unsigned char* Text, std::size_t Count);
    void EscapeByte(unsigned char Ch);
    void Reset();
    void SetModes(bool Set);
    void SetScrollRegion(const std::vector<int>& Params);
    void QueueReply(const std::string& Reply);
};

// The terminal window: one GLTerminalView filling the content area. When the shell ends the
// window asks its owner to close it (once), or hides itself when nobody listens.
class GLTerminalWindow : public GLWindow
{
public:
    // The registry name; stored in window-state files, so it stays.
    static constexpr const char* kRegistryName = "Terminal";
    static constexpr int kViewKey = 0;
    static constexpr unsigned long kViewChildID = 40001;

    using CloseRequestFn = std::function<void(std::uint64_t WindowID)>;

    GLTerminalWindow(std::uint64_t InWindowID, CloseRequestFn InCloseRequest);
    ~GLTerminalWindow() override;

    bool Init() override;
    void Destroy() override;
    // The status hints that fit the bar whole, then the window.
    void Render(double DeltaX, double DeltaY) override;
    void RenderBeforeChildWindows(double DeltaX, double DeltaY) override;
    // "allow_osc52_clipboard": whether programs may write the clipboard (off by default).
    void SerializeExtraState(nlohmann::json& State) const override;
    void ApplyExtraState(const nlohmann::json& State) override;

    GLTerminalView* GetView() const;

    CloseRequestFn CloseRequest;
    bool ShellCloseRequested = false;
};
