/*
 * Edits a byte string and moves a cursor over it through a scrolled window of cells. StrData holds
 * the text, and StrMap is a copy split into lines that ParseStringMap must rebuild after a change.
 * Cursor counts from the view's corner, so the place in the text is always Scroll plus Cursor.
 * GetStrPos turns that place into StrPos, the byte index at which the edits work. An edit
 * therefore relies on the StrPos left by the call before it, then changes StrData and lets a move
 * refresh map, cursor and index.
 */
#include "viewport/quadrix.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "core/core.h"
#include "services/app_paths.h"
#include "services/json_file_utils.h"

namespace {

// Bytes 0 to 127 in order.
std::string TestPattern()
{
    std::string Pattern;
    // Byte 10 is a newline, so the pattern maps to two lines: bytes 0 to 9, then bytes 11 to 127.
    for (int Byte = 0; Byte < 128; ++Byte)
        Pattern.push_back(char(Byte));
    return Pattern;
}

std::string SaveFilePath()
{
    return AppPaths::LocalShareDir() + "/quadrix.txt";
}

// The saved text ends at the first zero byte: what follows it is the tail of the start-up
// pattern, never shown as the user's text.
std::size_t QxTextEnd(const std::string& Text)
{
    // Without a zero byte find returns npos, the largest size_t, and min falls back to the full
    // size.
    return std::min(Text.find('\0'), Text.size());
}

} // namespace

Quadrix::Quadrix()
{
    // The grid size holds only until a render, since PrepareFrame overwrites Grid_X and Grid_Y.
    Grid_X = 32;
    Grid_Y = 8;
    Cell_X = 16;
    Cell_Y = 32;
    bRender3D = false;
}

Quadrix::~Quadrix() = default;

bool Quadrix::Init()
{
    CalcSize();
    StrData += TestPattern();
    ParseStringMap();
    tCursor.Start();
    return true;
}

void Quadrix::ParseStringMap()
{
    StrMap.clear();
    // Empty text gives an empty map, not one blank line, so callers must handle a line count of 0.
    if (StrData.empty())
        return;
    int Line = 0;
    std::size_t From = 0;
    for (;;) {
        const std::size_t Newline = StrData.find('\n', From);
        const std::size_t To = Newline == std::string::npos ? StrData.size() : Newline;
        // The added blank makes every line at least 1 long: "ab\ncd" becomes "ab " and "cd ", and
        // a final newline yields one more line holding just the blank.
        StrMap[Line++] = StrData.substr(From, To - From) + ' ';
        if (Newline == std::string::npos)
            break;
        From = Newline + 1;
    }
}

int Quadrix::LineLength(int Line) const
{
    const auto It = StrMap.find(Line);
    return It == StrMap.end() ? 0 : int(It->second.size());
}

void Quadrix::GetStrPos()
{
    const int Line = std::max(0, Scroll_Y + Cursor.Y);
    unsigned int Pos = unsigned(std::max(0, Scroll_X + Cursor.X));
    for (const auto& [Number, Text] : StrMap) {
        if (Number >= Line)
            break;
        Pos += unsigned(Text.size());
    }
    StrPos = Pos;
}

void Quadrix::ClampCursor()
{
    const int Lines = LineCount();
    if (Grid_X < 1 || Grid_Y < 1)
        return;
    if (Lines == 0) {
        Cursor = {};
        Scroll_X = Scroll_Y = 0;
        return;
    }
    // Absolute position first, then the smallest scroll change that shows it.
    const int Line = std::clamp(Scroll_Y + Cursor.Y, 0, Lines - 1);
    // The upper bound cannot fall below 0, because each mapped line has its end blank.
    const int Column = std::clamp(Scroll_X + Cursor.X, 0, LineLength(Line) - 1);
    Scroll_Y = std::clamp(Scroll_Y, std::max(0, Line - (Grid_Y - 1)), Line);
    Scroll_X = std::clamp(Scroll_X, std::max(0, Column - (Grid_X - 1)), Column);
    Cursor.Y = Line - Scroll_Y;
    Cursor.X = Column - Scroll_X;
}

void Quadrix::SetCursorPos(double X, double Y)
{
    ParseStringMap();
    if (Grid_X < 1 || Grid_Y < 1)
        return;
    const int Lines = LineCount();
    if (Lines == 0) {
        ClampCursor();
        GetStrPos();
        return;
    }
    // Y may lie outside the view. Past the last line the cursor goes to that line, shown on the
    // bottom row if the text fills the grid; above the view, Scroll_Y takes the target line
    // itself.
    const int Target = Scroll_Y + int(Y);
    if (Target > Lines - 1) {
        if (Lines >= Grid_Y) {
            Scroll_Y = Lines - Grid_Y;
            Cursor.Y = Grid_Y - 1;
        } else {
            Scroll_Y = 0;
            Cursor.Y = Lines - 1;
        }
    } else if (Target < 0) {
        Cursor.Y = 0;
        Scroll_Y = 0;
    } else if (Y >= Grid_Y) {
        Cursor.Y = Grid_Y - 1;
        Scroll_Y = int(Y - Grid_Y - 1);
    } else if (Y < 0) {
        Scroll_Y = Target;
        Cursor.Y = 0;
    } else {
        Cursor.Y = int(Y);
    }

    const int Length = LineLength(Scroll_Y + Cursor.Y);
    const double Column = Scroll_X + X;
    // X is relative to the view, while Length is absolute, hence the sum. A column past the end
    // lands on the end blank, with the view scrolled just far enough to show it.
    if (Column < Length) {
        Cursor.X = int(X);
        if (Cursor.X > Grid_X - 1) {
            Cursor.X = Grid_X - 1;
            Scroll_X = int(Column) - Grid_X + 1;
        }
    } else if (Grid_X > Length) {
        Scroll_X = 0;
        Cursor.X = Length - 1;
    } else {
        Cursor.X = Grid_X - 1;
        Scroll_X = Length - Grid_X;
    }
    ClampCursor();
    GetStrPos();
}

// ---- Moves ----

void Quadrix::CursorLeft()
{
    ParseStringMap();
    tCursor.Start();
    if (Grid_X < 1 || Grid_Y < 1)
        return;
    const int Line = Scroll_Y + Cursor.Y;
    if (Scroll_X + Cursor.X > 0) {
        if (Cursor.X > 0)
            SetCursorPos(Cursor.X - 1, Cursor.Y);
        else
            --Scroll_X;
    } else if (Line > 0) {
        const int Above = LineLength(Line - 1);
        if (Cursor.Y > 0) {
            if (Above <= Grid_X) {
                SetCursorPos(Above - 1, Cursor.Y - 1);
            } else {
                Scroll_X = Above - Grid_X;
                // Column Grid_X is one past the view on purpose. With Above 40 and Grid_X 32,
                // Scroll_X is 8 and the sum 40 is past the end, so SetCursorPos settles on cursor
                // 31, the end blank at column 39.
                SetCursorPos(Grid_X, Cursor.Y - 1);
            }
        } else {
            // Scrolling first makes row 0 the line above, so the call below measures the right
            // line.
            --Scroll_Y;
            SetCursorPos(Above - 1, 0);
        }
    }
    ClampCursor();
    GetStrPos();
}

void Quadrix::CursorRight()
{
    ParseStringMap();
    tCursor.Start();
    if (Grid_X < 1 || Grid_Y < 1)
        return;
    const int Line = Scroll_Y + Cursor.Y;
    if (Scroll_X + Cursor.X < LineLength(Line) - 1) {
        if (Cursor.X < Grid_X - 1)
            SetCursorPos(Cursor.X + 1, Cursor.Y);
        else
            ++Scroll_X;
    } else if (Line < LineCount() - 1) {
        Cursor.X = 0;
        Scroll_X = 0;
        if (Cursor.Y < Grid_Y - 1)
            ++Cursor.Y;
        else
            ++Scroll_Y;
    }
    ClampCursor();
    GetStrPos();
}

void Quadrix::CursorDown()
{
    ParseStringMap();
    tCursor.Start();
    if (Grid_X < 1 || Grid_Y < 1)
        return;
    const int Line = Scroll_Y + Cursor.Y;
    if (Line >= LineCount() - 1)
        return;
    const int Next = LineLength(Line + 1);
    // A shorter next line pulls the cursor back to its end blank: from column 20 to a line of 5
    // characters, Next is 6 and the cursor lands on column 5.
    const bool bPastEnd = Scroll_X + Cursor.X >= Next;
    if (Cursor.Y == Grid_Y - 1) {
        ++Scroll_Y;
        if (bPastEnd) {
            if (Grid_X >= Next) {
                Cursor.X = Next - 1;
                Scroll_X = 0;
            } else {
                Cursor.X = Grid_X - 1;
                Scroll_X = Next - Grid_X;
            }
        }
    } else {
        SetCursorPos(bPastEnd ? Next - 1 : Cursor.X, Cursor.Y + 1);
    }
    ClampCursor();
    GetStrPos();
}

void Quadrix::CursorUp()
{
    ParseStringMap();
    tCursor.Start();
    if (Grid_X < 1 || Grid_Y < 1)
        return;
    const int Line = Scroll_Y + Cursor.Y;
    if (Line <= 0 || LineCount() == 0)
        return;
    const int Prev = LineLength(Line - 1);
    const bool bPastEnd = Scroll_X + Cursor.X >= Prev;
    if (Cursor.Y == 0) {
        --Scroll_Y;
        if (bPastEnd) {
            if (Grid_X >= Prev) {
                Cursor.X = Prev - 1;
                Scroll_X = 0;
            } else {
                Cursor.X = Grid_X - 1;
                Scroll_X = Prev - Grid_X;
            }
        }
    } else {
        SetCursorPos(bPastEnd ? Prev - 1 : Cursor.X, Cursor.Y - 1);
    }
    ClampCursor();
    GetStrPos();
}

void Quadrix::Home()
{
    if (Grid_X < 1 || Grid_Y < 1)
        return;
    // In a scrolled line the first press goes to the view's left edge and the second to the line's
    // start.
    if (Cursor.X == 0)
        Scroll_X = 0;
    else
        SetCursorPos(0, Cursor.Y);
    ClampCursor();
    GetStrPos();
}

void Quadrix::End()
{
    ParseStringMap();
    if (Grid_X < 1 || Grid_Y < 1)
        return;
    // In a scrolled view this overshoots, which SetCursorPos turns into the line's end: length 40,
    // Grid_X 32 and Scroll_X 8 ask for column 47 and get 39.
    SetCursorPos(LineLength(Scroll_Y + Cursor.Y) - 1, Cursor.Y);
}

void Quadrix::PageUp()
{
    if (Grid_X < 1 || Grid_Y < 1)
        return;
    // From any lower row this goes to the top row; only from there does it scroll up a page.
    SetCursorPos(Cursor.X, Cursor.Y != 0 ? 0 : -Grid_Y);
}

void Quadrix::PageDown()
{
    if (Grid_X < 1 || Grid_Y < 1)
        return;
    // SetCursorPos takes Grid_Y + 1 off a row below the view, so the two formulas belong together.
    // With Grid_Y 8 and Scroll_Y 0, row 17 gives Scroll_Y 8 if the text has that many lines.
    SetCursorPos(Cursor.X, Cursor.Y != Grid_Y - 1 ? Grid_Y - 1 : Scroll_Y + 2 * Grid_Y + 1);
}

// ---- Edits ----

void Quadrix::AddCharacter(const char* pC)
{
    if (!pC || Grid_X < 1 || Grid_Y < 1)
        return;
    if (StrPos < StrData.size())
        StrData.insert(StrData.begin() + StrPos, pC[0]);
    else if (StrPos == StrData.size())
        StrData.push_back(pC[0]);
    else
        return;
    // This also rebuilds the map. An inserted newline leaves the cursor on the shortened line's
    // end blank, from which the step right goes to the next line.
    CursorRight();
}

void Quadrix::Return()
{
    if (Grid_X < 1 || Grid_Y < 1 || StrPos > StrData.size())
        return;
    StrData.insert(StrData.begin() + StrPos, '\n');
    Scroll_X = 0;
    if (Cursor.Y + 1 < Grid_Y) {
        SetCursorPos(0, Cursor.Y + 1);
    } else {
        // This call rebuilds the map with the new line. Scrolling before it would let ClampCursor
        // pull the cursor back to the old last line.
        SetCursorPos(0, Cursor.Y);
        ++Scroll_Y;
        ClampCursor();
        GetStrPos();
    }
}

void Quadrix::Backspace()
{
    if (StrData.empty() || StrPos == 0 || StrPos > StrData.size() || Grid_X < 1 || Grid_Y < 1)
        return;
    const int Line = Scroll_Y + Cursor.Y;
    const bool bLineStart = Scroll_X + Cursor.X == 0;
    // The map as it stood before the erase.
    const int Above = LineLength(Line - 1);
    StrData.erase(StrPos - 1, 1);
    // Removing the newline joins two lines, and the old end blank's column is where they meet: in
    // "ab\ncd" Above is 3, so the cursor lands on column 2, now 'c'.
    if (bLineStart)
        SetCursorPos(Above - 1, Cursor.Y - 1);
    else
        CursorLeft();
}

void Quadrix::Delete()
{
    // On an end blank StrPos names the newline, so the erase joins the next line on. At the text's
    // end nothing is erased.
    if (StrPos < StrData.size())
        StrData.erase(StrPos, 1);
    ParseStringMap();
    ClampCursor();
    GetStrPos();
}

char Quadrix::GetChar() const
{
    if (StrPos < StrData.size())
        return StrData[StrPos];
    return StrPos == StrData.size() ? ' ' : '\0';
}

bool Quadrix::Load()
{
    const std::string Path = SaveFilePath();
    std::FILE* File = std::fopen(Path.c_str(), "rb");
    if (!File) {
        if (errno != ENOENT)
            Core::Info("quadrix.txt not loaded: %s\n", std::strerror(errno));
        return false;
    }
    std::string Text;
    char Buffer[65536];
    std::size_t Got = 0;
    while ((Got = std::fread(Buffer, 1, sizeof Buffer, File)) > 0)
        Text.append(Buffer, Got);
    const bool bFailed = std::ferror(File) != 0;
    // Taken before fclose, which can change errno.
    const int Cause = errno;
    std::fclose(File);
    if (bFailed) {
        Core::Info("quadrix.txt not loaded: %s\n", Cause ? std::strerror(Cause) : "read failed");
        return false;
    }
    // A file written before saves stopped at the zero byte still carries the pattern's tail.
    Text.resize(QxTextEnd(Text));
    StrData = std::move(Text);
    Cursor = {};
    Scroll_X = Scroll_Y = 0;
    ParseStringMap();
    ClampCursor();
    GetStrPos();
    tCursor.Start();
    return true;
}

bool Quadrix::Save()
{
    const std::string Path = SaveFilePath();
    // A grid that could not read the file (or started before another wrote it) still holds
    // the test pattern; writing that would destroy the text saved there.
    struct stat Existing;
    // lstat does not follow links, so even a dangling link counts as a file. Any error but ENOENT
    // also refuses the save, since a file may be there.
    if (StrData == TestPattern() && (::lstat(Path.c_str(), &Existing) == 0 || errno != ENOENT)) {
        Core::Info("quadrix.txt not saved: the untouched test pattern does not replace the saved text\n");
        return false;
    }
    // Cleared so that a failure that sets no errno is not logged with an older call's reason.
    errno = 0;
    if (!tarvik_io::WriteFileAtomically(Path, StrData.data(), QxTextEnd(StrData))) {
        const int Cause = errno;
        Core::Info("quadrix.txt not saved: %s\n", Cause ? std::strerror(Cause) : "write failed");
        return false;
    }
    Core::Info("quadrix.txt saved\n");
    return true;
}
