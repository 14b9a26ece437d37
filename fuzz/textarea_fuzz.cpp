// Text from files, logs and the clipboard driven through the text area's model and editing:
// the first bytes give a colour mode, a row width in columns, a byte limit and a text, the
// rest an edit script (inserts, typed text, deletions, selections, SetText, keys). After every
// step the line index matches the text, the caret and selection ends lie on character
// boundaries inside it, the text fits MaxLength and stays valid UTF-8 while every input
// was, and every query returns.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../tests/widgets/textarea/textarea_access.h"
#include "core/core.h"
#include "platform/sdl_compat_keys.h"
#include "services/desktop_clipboard.h"

namespace {

using A = GLTextAreaAccess;

// Tests structure only: the lead byte gives the length and the bytes after it must be continuation
// bytes. Overlong forms and encoded surrogates therefore count as valid, and so does an empty
// string.
bool ValidUtf8(const std::string& S)
{
    for (size_t i = 0; i < S.size();) {
        const auto c = static_cast<unsigned char>(S[i]);
        // 0xE6 >> 4 is 14, so three bytes follow from it; a stray continuation byte such as 0x80
        // fits no case and gives 0.
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Tested before the inner loop, so that S[i + k] stays inside the string when the last
        // sequence is cut short.
        if (n == 0 || i + n > S.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(S[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// bAllValid must be false once any input of the run was malformed, because the text may then
// rightly hold broken sequences.
void Check(const GLTextArea& T, bool bAllValid)
{
    const int Size = static_cast<int>(T.Text.size());
    if (Size > T.MaxLength)
        std::abort();
    if (bAllValid && !ValidUtf8(T.Text))
        std::abort();
    // The expected index is rebuilt from the text alone: "a\n" gives 0 and 2, the last being an
    // empty line that starts at the text's end, and empty text gives just 0.
    std::vector<int> Starts{0};
    for (int i = 0; i < Size; ++i)
        if (T.Text[static_cast<size_t>(i)] == '\n')
            Starts.push_back(i + 1);
    if (A::LineStarts(T) != Starts)
        std::abort();
    // An offset is on a boundary when Normalize leaves it unchanged. The range tests come first,
    // so Normalize is not asked about offsets outside the text.
    for (int Offset : {T.CursorPos, A::Anchor(T), A::Caret(T)})
        if (Offset < 0 || Offset > Size || A::Normalize(T, Offset) != Offset)
            std::abort();
    // Queries: walks end, rows cover each line, mappings stay inside the text.
    int Steps = 0;
    // Each step must cover at least one byte, so a walk needing more than Size steps has stalled;
    // the counter turns a hang into an abort.
    for (int i = 0; i < Size; i = A::Next(T, i))
        if (++Steps > Size)
            std::abort();
    const int Rows = A::RowCount(T);
    // A row holds at least one byte or belongs to an empty line, so "a\n" may have at most 2 + 2
    // rows.
    if (Rows < 1 || Rows > Size + static_cast<int>(Starts.size()))
        std::abort();
    // Column 3 can lie beyond the end of a short row; the mapping must still land in the text.
    for (int Row : {0, Rows / 2, Rows - 1}) {
        const int Raw = A::RawFromRowCol(T, Row, 3);
        if (Raw < 0 || Raw > Size)
            std::abort();
    }
    const auto RowCol = A::RowCol(T, T.CursorPos);
    if (RowCol.first < 0 || RowCol.first >= Rows || RowCol.second < 0)
        std::abort();
    for (int Raw : {T.CursorPos, Size / 2}) {
        // -1 stands for no such character. On empty text it is the only result that passes.
        const int Prev = A::PrevDisplayChar(T, Raw), Next = A::NextDisplayChar(T, Raw);
        if (Prev < -1 || Prev >= Size || Next < -1 || Next >= Size)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size < 4)
        return 0;
    static const bool bProviders = [] {
        DesktopClipboard::SetWriteTextProvider([](const std::string&) { return true; });
        return true;
    }();
    (void)bProviders;
    static CoreSDL Screen;
    static Core Root;
    Screen.Width = 1000;
    Screen.Height = 500;
    Root.pCoreSDL = &Screen;
    p = &Root;

    const auto Mode = static_cast<GLTextArea::InlineColorMode>(Data[0] % 3);
    const int Columns = 1 + Data[1] % 24;
    const int MaxLength = Data[2] % 96 - 4; // below 1 too: raised by the clamp
    const std::size_t TextSize = Data[3] % 64;
    std::size_t Pos = 4;
    // N is cut to what is left, so Pos never passes Size and the subtraction cannot wrap; a
    // used-up input yields an empty string.
    const auto Take = [&](std::size_t N) {
        N = std::min(N, Size - Pos);
        std::string S(reinterpret_cast<const char*>(Data + Pos), N);
        Pos += N;
        return S;
    };
    const auto Byte = [&]() -> int { return Pos < Size ? Data[Pos++] : 0; };
    const std::string Initial = Take(TextSize);
    bool bAllValid = ValidUtf8(Initial);

    GLTextArea T;
    T.Init();
    T.bHasFocus = true;
    T.FontPx = 20;
    T.PaddingPx = 0.0;
    T.ColorMode = Mode;
    // Bit 7 shares its byte with the column count: 200 gives 1 + 200 % 24 = 9 columns with
    // wrapping off.
    T.bWordWrap = (Data[1] & 0x80) == 0;
    // A column counts as 0.02 here, so 9 columns make the width 0.19. The half column keeps it off
    // an exact multiple, where rounding could lose a column.
    T.LX1 = -1.0, T.LX2 = -1.0 + (Columns + 0.5) * 0.02, T.LY1 = 1.0, T.LY2 = -1.0;
    T.MaxLength = MaxLength;
    // Must precede the first Check: with MaxLength left at -4, even an empty text would be too
    // long.
    A::Clamp(T);
    T.SetText(Initial, false);
    Check(T, bAllValid);

    while (Pos < Size) {
        const int Op = Byte();
        // The 2 extra values let offsets reach just outside: for 5 bytes of text, Byte() % 7 - 1
        // runs from -1 to 5.
        const int Size8 = static_cast<int>(T.Text.size()) + 2;
        // The same byte also supplies lengths and flags: 0x34 is 52, which selects case 0, takes 3
        // bytes and passes true.
        switch (Op % 13) {
        case 0: {
            const std::string S = Take(Op >> 4);
            bAllValid = bAllValid && ValidUtf8(S);
            A::Insert(T, S, (Op & 0x10) != 0);
            break;
        }
        case 1: {
            const std::string S = Take(Op >> 4);
            bAllValid = bAllValid && ValidUtf8(S);
            // Typing stops at the first zero byte while validity is judged on all of S; a valid
            // string cut at a zero is still valid.
            T.HandleTextInput(S.c_str());
            break;
        }
        case 2: {
            const int c = Byte();
            // One byte is a whole character only below 0x80, so a higher one ends the UTF-8 check
            // for the rest of the run.
            bAllValid = bAllValid && c < 0x80;
            T.HandleTextInputChar(static_cast<char>(c));
            break;
        }
        case 3: A::DeleteSelection(T, true); break;
        case 4: A::DeleteCharAt(T, Byte() % Size8 - 1, true); break;
        case 5: {
            const int a = Byte() % Size8 - 1;
            // The end may pass the text by up to 7 bytes, and the start may be -1.
            A::DeleteRange(T, a, a + Byte() % 8, true);
            break;
        }
        case 6: T.SetTextSelection(Byte() % Size8 - 1, Byte() % Size8 - 1); break;
        case 7: A::MoveTo(T, Byte() % Size8 - 1, (Op & 0x80) != 0); break;
        case 8: {
            const std::string S = Take(Op >> 3);
            bAllValid = bAllValid && ValidUtf8(S);
            T.SetText(S, (Op & 0x80) != 0);
            break;
        }
        case 9: {
            const std::string S = Take(Op >> 4);
            bAllValid = bAllValid && ValidUtf8(S);
            T.ReplaceTextSelection(S, true);
            break;
        }
        case 10: {
            // Keys of the caller: a step over one visible character, then a deletion there.
            const int Prev = A::PrevDisplayChar(T, T.CursorPos);
            if (Prev >= 0)
                A::DeleteCharAt(T, Prev, true);
            break;
        }
        case 11: {
            using namespace sdl_compat;
            static constexpr SDL_Keycode kKeys[] = {SDLK_LEFT,     SDLK_RIGHT,  SDLK_UP,     SDLK_DOWN,
                                                    SDLK_PAGEUP,   SDLK_PAGEDOWN, SDLK_HOME, SDLK_END,
                                                    SDLK_BACKSPACE, SDLK_DELETE, SDLK_TAB,   SDLK_RETURN,
                                                    SDLK_A,        SDLK_C,      SDLK_X,      SDLK_ESCAPE};
            const int k = Byte();
            // Bits 4 and 5 of k are the modifiers: 44 sends SDLK_A with only the third argument
            // true.
            T.HandleGlobalKey(int(kKeys[k % 16]), (k & 0x10) != 0, (k & 0x20) != 0, false);
            // A key such as Escape may drop the focus; later typing and keys need it back.
            T.bHasFocus = true;
            break;
        }
        default:
            T.ColorMode = static_cast<GLTextArea::InlineColorMode>(Op % 3);
            T.bReadOnly = (Op & 0x40) != 0;
            // Offsets settled under the old colour mode are settled again before Check compares
            // them with Normalize.
            A::Clamp(T);
            break;
        }
        Check(T, bAllValid);
    }
    T.Destroy();
    p = nullptr;
    return 0;
}
