// GLTerminalView's control-sequence interpreter: an xterm subset, one byte at a time.
// Shell output is outside data (a `cat` of any file): every buffer is bounded, every number
// clamped, and nothing here writes to the shell or the clipboard; replies and OSC 52 texts
// wait in the view's queues.
//
// Sections, in order: [Bytes], [Escape], [Parameters], [CSI], [SGR], [OSC]
#include "tools/glterminalwindow.h"

#include <algorithm>
#include <array>

#include "tools/terminal_osc52.h"

// ----
// [Bytes]
// ----
// ProcessBytes, ProcessByte, UTF-8 assembly.

void GLTerminalView::ProcessBytes(const char* Data, std::size_t Size)
{
    if (!Data)
        return;
    const auto* Bytes = reinterpret_cast<const unsigned char*>(Data);
    // Runs of what ProcessByte would take one at a time are handed on whole: printable ASCII
    // in the normal state and the parameter bytes of a CSI sequence.
    const auto Printable = [](unsigned char Ch) { return Ch >= 0x20 && Ch <= 0x7F; };
    DeferRowMoves = true;
    std::size_t i = 0;
    while (i < Size) {
        if (State == ParserState::Normal && Utf8ContinuationRemaining == 0 && Printable(Bytes[i])) {
            std::size_t End = i + 1;
            while (End < Size && Printable(Bytes[End]))
                ++End;
            PutAsciiRun(Bytes + i, End - i);
            i = End;
            continue;
        }
        if (State == ParserState::Csi && (Bytes[i] < 0x40 || Bytes[i] > 0x7E)) {
            std::size_t End = i + 1;
            while (End < Size && (Bytes[End] < 0x40 || Bytes[End] > 0x7E))
                ++End;
            // Bytes past the buffer's bound are dropped without ending the sequence.
            const std::size_t Room = kCsiBufferBytes - std::min(CsiBuffer.size(), kCsiBufferBytes);
            CsiBuffer.append(Data + i, std::min(End - i, Room));
            i = End;
            continue;
        }
        ProcessByte(Bytes[i]);
        ++i;
    }
    SettleRows();
    DeferRowMoves = false;
}

void GLTerminalView::ProcessByte(unsigned char Ch)
{
    switch (State) {
    case ParserState::Normal:
        switch (Ch) {
        case 0x07:
            return;
        case 0x08:
            Backspace();
            return;
        case 0x09:
            Tab();
            return;
        case 0x0A:
            NewLine();
            return;
        case 0x0D:
            CarriageReturn();
            return;
        case 0x0E:
            UseG1Charset = true;
            return;
        case 0x0F:
            UseG1Charset = false;
            return;
        case 0x1B:
            State = ParserState::Escape;
            return;
        default:
            ProcessUtf8Byte(Ch);
            return;
        }
    case ParserState::Escape:
        EscapeByte(Ch);
        return;
    case ParserState::CharsetSelect:
        if (CharsetSelectTarget == '(')
            G0SpecialGraphics = Ch == '0';
        else if (CharsetSelectTarget == ')')
            G1SpecialGraphics = Ch == '0';
        State = ParserState::Normal;
        return;
    case ParserState::Csi:
        if (Ch >= 0x40 && Ch <= 0x7E) {
            ExecuteCsi(static_cast<char>(Ch));
            CsiBuffer.clear();
            State = ParserState::Normal;
        } else if (CsiBuffer.size() < kCsiBufferBytes) {
            CsiBuffer.push_back(static_cast<char>(Ch));
        }
        return;
    case ParserState::Osc:
        if (Ch == 0x07)
            FinishOsc();
        else if (Ch == 0x1B)
            State = ParserState::OscEscape;
        else if (OscBuffer.size() < kOscBufferBytes)
            OscBuffer.push_back(static_cast<char>(Ch));
        return;
    case ParserState::OscEscape:
        if (Ch == '\\') {
            FinishOsc();
            return;
        }
        if (OscBuffer.size() + 2 <= kOscBufferBytes) {
            OscBuffer.push_back('\x1b');
            OscBuffer.push_back(static_cast<char>(Ch));
        }
        State = ParserState::Osc;
        return;
    }
}

void GLTerminalView::ProcessUtf8Byte(unsigned char Ch)
{
    if (Utf8ContinuationRemaining == 0) {
        if (Ch >= 0xC2 && Ch <= 0xDF) {
            Utf8ContinuationRemaining = 1;
            Utf8Codepoint = Ch & 0x1Fu;
            return;
        }
        if (Ch >= 0xE0 && Ch <= 0xEF) {
            Utf8ContinuationRemaining = 2;
            Utf8Codepoint = Ch & 0x0Fu;
            return;
        }
        if (Ch >= 0xF0 && Ch <= 0xF4) {
            Utf8ContinuationRemaining = 3;
            Utf8Codepoint = Ch & 0x07u;
            return;
        }
    } else {
        if (Ch >= 0x80 && Ch <= 0xBF) {
            Utf8Codepoint = (Utf8Codepoint << 6) | (Ch & 0x3Fu);
            if (--Utf8ContinuationRemaining == 0) {
                PutCodepoint(TranslatePrintableCodepoint(Utf8Codepoint));
                Utf8Codepoint = 0;
            }
            return;
        }
        // A broken sequence is dropped; the byte that broke it is judged alone and never
        // starts a new one.
        Utf8ContinuationRemaining = 0;
        Utf8Codepoint = 0;
    }
    if (Ch >= 0x20 && Ch <= 0x7F)
        PutCodepoint(TranslatePrintableCodepoint(Ch));
}

// ----
// [Escape]
// ----
// ESC finals and the reset (ESC c).

void GLTerminalView::EscapeByte(unsigned char Ch)
{
    State = ParserState::Normal;
    switch (Ch) {
    case '(':
    case ')':
        CharsetSelectTarget = static_cast<char>(Ch);
        State = ParserState::CharsetSelect;
        break;
    case '7':
        SavedCursorCol = CursorCol;
        SavedCursorRow = CursorRow;
        break;
    case '8':
        MoveCursor(SavedCursorRow, SavedCursorCol);
        break;
    case 'D':
        NewLine();
        break;
    case 'E':
        CarriageReturn();
        NewLine();
        break;
    case 'M':
        if (CursorRow == ScrollTop)
            ScrollDownOneLine();
        else if (CursorRow > 0)
            --CursorRow;
        break;
    case '[':
        CsiBuffer.clear();
        State = ParserState::Csi;
        break;
    case ']':
        OscBuffer.clear();
        State = ParserState::Osc;
        break;
    case 'c':
        Reset();
        break;
    default:
        break;
    }
}

void GLTerminalView::Reset()
{
    // Blanked in the attributes in force when the reset arrived.
    ClearScreen(2);
    CurrentFg = 10;
    CurrentBg = 0;
    CurrentBold = false;
    CurrentReverse = false;
    CurrentUnderline = false;
    InsertMode = false;
    CursorVisible = true;
    ApplicationCursorKeys = false;
    BracketedPaste = false;
    MouseBasicTracking = false;
    MouseTracking = false;
    MouseButtonMotion = false;
    MouseAnyMotion = false;
    MouseSgrMode = false;
    G0SpecialGraphics = false;
    G1SpecialGraphics = false;
    UseG1Charset = false;
    LastPrintedCodepoint = 0;
}

// ----
// [Parameters]
// ----
// ParseCsiParams, HasPrivateMode.

namespace {

// The numbers of a CSI parameter string into Out (cleared first; at least one element).
// Fields end at ';' and ':'; '<', '>' and '?' are skipped; an empty field is DefaultValue;
// any other is read as a decimal after leading spaces and an optional sign, up to its first
// byte that is not a digit. Values saturate while read and are clamped to 0..MaxValue, so
// that no sum the final bytes form (row + n, base + row - 1) can overflow. Read in one pass
// without building the fields, so a sequence allocates nothing once Out has grown.
void ParseCsiParamsInto(const std::string& Buffer, int DefaultValue, int MaxValue, std::vector<int>& Out)
{
    Out.clear();
    enum class Phase
    {
        Empty,   // nothing of the field yet
        Leading, // spaces so far
        Digits,  // after the sign, reading digits
        Done,    // a byte that ended the number; the rest of the field is ignored
    };
    Phase At = Phase::Empty;
    bool Negative = false;
    long Value = 0;
    const auto Finish = [&]() {
        if (At == Phase::Empty)
            Out.push_back(DefaultValue);
        else
            Out.push_back(Negative ? 0 : static_cast<int>(Value));
        At = Phase::Empty;
        Negative = false;
        Value = 0;
    };
    for (const char c : Buffer) {
        if (c == ';' || c == ':') {
            Finish();
            continue;
        }
        if (c == '<' || c == '>' || c == '?')
            continue;
        switch (At) {
        case Phase::Empty:
        case Phase::Leading:
            if (c == ' ') {
                At = Phase::Leading;
            } else if (c == '+' || c == '-') {
                Negative = c == '-';
                At = Phase::Digits;
            } else if (c >= '0' && c <= '9') {
                Value = c - '0';
                At = Phase::Digits;
            } else {
                At = Phase::Done;
            }
            break;
        case Phase::Digits:
            if (c >= '0' && c <= '9')
                Value = std::min<long>(Value * 10 + (c - '0'), MaxValue);
            else
                At = Phase::Done;
            break;
        case Phase::Done:
            break;
        }
    }
    Finish();
}

} // namespace

std::vector<int> GLTerminalView::ParseCsiParams(int DefaultValue) const
{
    std::vector<int> Params;
    ParseCsiParamsInto(CsiBuffer, DefaultValue, kMaxCsiParam, Params);
    return Params;
}

bool HasPrivateMode(const std::string& Params, int Mode)
{
    bool Private = false;
    bool Building = false;
    long Number = 0;
    for (const char c : Params) {
        if (c == '?') {
            Private = true;
            Building = false;
            Number = 0;
            continue;
        }
        if (!Private)
            continue;
        if (c >= '0' && c <= '9') {
            Number = std::min<long>(Number * 10 + (c - '0'), 1L << 30);
            Building = true;
            continue;
        }
        if (Building && Number == Mode)
            return true;
        Building = false;
        Number = 0;
        if (c != ';' && c != ':')
            Private = false;
    }
    return Private && Building && Number == Mode;
}

// ----
// [CSI]
// ----
// ExecuteCsi, the modes, the scroll region.

void GLTerminalView::ExecuteCsi(char Final)
{
    ParseCsiParamsInto(CsiBuffer, 0, kMaxCsiParam, CsiParams);
    const std::vector<int>& Params = CsiParams;
    const int P1 = Params[0];
    const int P2 = Params.size() > 1 ? Params[1] : 0;
    const int N = std::max(P1, 1);
    const int Base = OriginMode ? ScrollTop : 0;
    switch (Final) {
    case '@':
        InsertChars(N);
        break;
    case 'A':
        MoveCursor(CursorRow - N, CursorCol);
        break;
    case 'B':
        MoveCursor(CursorRow + N, CursorCol);
        break;
    case 'C':
        MoveCursor(CursorRow, CursorCol + N);
        break;
    case 'D':
        MoveCursor(CursorRow, CursorCol - N);
        break;
    case 'E':
        MoveCursor(CursorRow + N, 0);
        break;
    case 'F':
        MoveCursor(CursorRow - N, 0);
        break;
    case 'G':
        MoveCursor(CursorRow, N - 1);
        break;
    case 'H':
    case 'f':
        MoveCursor(Base + std::max(P1, 1) - 1, std::max(P2, 1) - 1);
        break;
    case 'J':
        ClearScreen(P1);
        break;
    case 'K':
        EraseLine(P1);
        break;
    case 'L':
        InsertLines(N);
        break;
    case 'M':
        DeleteLines(N);
        break;
    case 'P':
        DeleteChars(N);
        break;
    case 'S':
        ScrollRegionUp(ScrollTop, ScrollBottom, N);
        break;
    case 'T':
        ScrollRegionDown(ScrollTop, ScrollBottom, N);
        break;
    case 'X':
        EraseChars(N);
        break;
    case 'b':
        // REP: ncurses emits it for runs of one character under xterm-256color.
        if (LastPrintedCodepoint != 0)
            for (int i = 0; i < N; ++i)
                PutCodepoint(LastPrintedCodepoint);
        break;
    case 'd':
        MoveCursor(Base + N - 1, CursorCol);
        break;
    case 'h':
    case 'l':
        SetModes(Final == 'h');
        break;
    case 'm':
        ApplySgr(Params);
        break;
    case 'n':
        if (CsiBuffer.find('?') != std::string::npos)
            break;
        if (P1 == 5)
            QueueReply("\x1b[0n");
        else if (P1 == 6)
            QueueReply("\x1b[" + std::to_string(CursorRow + 1) + ";" + std::to_string(CursorCol + 1) + "R");
        break;
    case 'r':
        SetScrollRegion(Params);
        break;
    case 's':
        SavedCursorCol = CursorCol;
        SavedCursorRow = CursorRow;
        break;
    case 'u':
        MoveCursor(SavedCursorRow, SavedCursorCol);
        break;
    default:
        break;
    }
}

void GLTerminalView::SetModes(bool Set)
{
    if (CsiBuffer.find('?') == std::string::npos) {
        for (const int Param : CsiParams)
            if (Param == 4)
                InsertMode = Set;
        return;
    }
    const auto Has = [this](int Mode) { return HasPrivateMode(CsiBuffer, Mode); };
    if (Has(1049) || Has(1047) || Has(47)) {
        if (Set)
            EnterAlternateScreen();
        else
            LeaveAlternateScreen();
    }
    if (Has(1))
        ApplicationCursorKeys = Set;
    if (Has(25))
        CursorVisible = Set;
    if (Has(6)) {
        OriginMode = Set;
        MoveCursor(OriginMode ? ScrollTop : 0, 0);
    }
    if (Has(2004))
        BracketedPaste = Set;
    if (Has(1000))
        MouseBasicTracking = Set;
    if (Has(1002))
        MouseButtonMotion = Set;
    if (Has(1003))
        MouseAnyMotion = Set;
    if (Has(1006))
        MouseSgrMode = Set;
    MouseTracking = MouseBasicTracking || MouseButtonMotion || MouseAnyMotion;
}

void GLTerminalView::SetScrollRegion(const std::vector<int>& Params)
{
    const int Top = std::max(Params[0], 1);
    const int Bottom = Params.size() > 1 && Params[1] != 0 ? Params[1] : Rows;
    if (Bottom <= 1 || Top >= Bottom || Bottom > Rows) {
        ScrollTop = 0;
        ScrollBottom = Rows - 1;
    } else {
        ScrollTop = Top - 1;
        ScrollBottom = Bottom - 1;
    }
    MoveCursor(OriginMode ? ScrollTop : 0, 0);
}

// ----
// [SGR]
// ----
// ApplySgr with the 256-colour and 24-bit reduction.

namespace {

// A 256-colour index reduced to the palette: the 16 themselves, the 6x6x6 cube, the greys.
int Reduce256Uncached(int Index)
{
    if (Index < 16)
        return Index;
    if (Index < 232) {
        const int v = Index - 16;
        const auto Level = [](int L) { return L == 0 ? 0 : 55 + 40 * L; };
        return NearestAnsiColor(Level(v / 36), Level((v / 6) % 6), Level(v % 6));
    }
    const int Grey = 10 * Index - 2312;
    return NearestAnsiColor(Grey, Grey, Grey);
}

// Reduce256Uncached for every index, worked out once: programs that paint in 256 colours
// name one for nearly every cell.
int Reduce256(int Index)
{
    static const auto kTable = []() {
        std::array<std::uint8_t, 256> Table{};
        for (int i = 0; i < 256; ++i)
            Table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(Reduce256Uncached(i));
        return Table;
    }();
    return kTable[static_cast<std::size_t>(std::clamp(Index, 0, 255))];
}

} // namespace

void GLTerminalView::ApplySgr(const std::vector<int>& Params)
{
    if (Params.empty()) {
        ApplySgr(std::vector<int>{0});
        return;
    }
    const std::size_t Count = Params.size();
    for (std::size_t i = 0; i < Count; ++i) {
        const int v = Params[i];
        if (v == 38 || v == 48) {
            int Colour = -1;
            if (i + 2 < Count && Params[i + 1] == 5) {
                Colour = Reduce256(Params[i + 2]);
                i += 2;
            } else if (i + 4 < Count && Params[i + 1] == 2) {
                Colour = NearestAnsiColor(std::clamp(Params[i + 2], 0, 255), std::clamp(Params[i + 3], 0, 255),
                                          std::clamp(Params[i + 4], 0, 255));
                i += 4;
            }
            if (Colour >= 0)
                (v == 38 ? CurrentFg : CurrentBg) = static_cast<std::uint8_t>(Colour);
            continue;
        }
        if (v == 0) {
            CurrentFg = 10;
            CurrentBg = 0;
            CurrentBold = false;
            CurrentReverse = false;
            CurrentUnderline = false;
        } else if (v == 1) {
            CurrentBold = true;
        } else if (v == 4) {
            // TERM says xterm-256color, whose smul programs use for emphasis (man, less).
            CurrentUnderline = true;
        } else if (v == 24) {
            CurrentUnderline = false;
        } else if (v == 7) {
            CurrentReverse = true;
        } else if (v == 22) {
            CurrentBold = false;
        } else if (v == 27) {
            CurrentReverse = false;
        } else if (v >= 30 && v <= 37) {
            CurrentFg = static_cast<std::uint8_t>(v - 30);
        } else if (v == 39) {
            CurrentFg = 10;
        } else if (v >= 40 && v <= 47) {
            CurrentBg = static_cast<std::uint8_t>(v - 40);
        } else if (v == 49) {
            CurrentBg = 0;
        } else if (v >= 90 && v <= 97) {
            CurrentFg = static_cast<std::uint8_t>(v - 82);
        } else if (v >= 100 && v <= 107) {
            CurrentBg = static_cast<std::uint8_t>(v - 92);
        }
    }
}

// ----
// [OSC]
// ----
// FinishOsc.

void GLTerminalView::FinishOsc()
{
    std::string Text;
    if (GLTerminalOsc52::DecodeClipboardWrite(OscBuffer, Text) && ClipboardWriteAllowed) {
        // Newest wins: the owner hands on at most one text per block of output.
        PendingClipboardWrite.swap(Text);
        HasPendingClipboardWrite = true;
    }
    // A long OSC string leaves a large buffer behind; give it back.
    if (OscBuffer.capacity() > 65536)
        std::string().swap(OscBuffer);
    else
        OscBuffer.clear();
    State = ParserState::Normal;
}
