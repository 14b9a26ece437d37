// Bytes from the clipboard, from SetText and from typing driven through the text input's
// editing: the input is split into an initial text, a pasted text and a key script. After
// every step the caret and both selection ends lie on character boundaries inside the text,
// the text fits MaxLength and every walk over it ends.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "../tests/widgets/textinput/textinput_access.h"
#include "platform/sdl_compat_keys.h"
#include "services/desktop_clipboard.h"

namespace {

namespace keys = sdl_compat;
using A = GLTextInputAccess;

// The read provider copies this, so it is filled before the first paste of a run. Paste waits for
// its read to end, so none is still copying when the next run writes here.
std::string gPasted;

void Check(const GLTextInput& T)
{
    const int Length = static_cast<int>(T.Text.size());
    // A limit below 1 is not held against the text, since it is only a value waiting to be
    // corrected.
    if (Length > T.MaxLength && T.MaxLength >= 1)
        std::abort();
    for (int Offset : {T.CursorPos, A::Anchor(T), A::Caret(T)})
        if (Offset < 0 || Offset > Length || A::Normalize(T, Offset) != Offset)
            std::abort();
    // The caret is kept twice, in CursorPos and as the selection's moving end; the two must agree
    // while something is selected.
    if (A::HasSelection(T) && T.CursorPos != A::Caret(T))
        std::abort();
    // Covers every byte offset, including those inside a character: Next must move strictly right
    // and Previous strictly left, which is what makes every walk end.
    for (int i = 0; i < Length; ++i)
        if (A::Next(T, i) <= i || A::Previous(T, i + 1) > i)
            std::abort();
    const std::string Masks = A::Display(T);
    // At most two mask bytes per text byte, so empty text must display as empty even when a prefix
    // is set.
    if (T.bPasswordMode && Masks.size() > 2 * T.Text.size())
        std::abort();
    // The point moves right with the length: at the left edge for empty text, and past the right
    // edge at 1.0 from six bytes on (1.22).
    const int Hit = A::Hit(T, -1.0 + 0.37 * Length);
    if (Hit < 0 || Hit > Length)
        std::abort();
}

void Paste(GLTextInput& T)
{
    // The key must count as handled even when bReadOnly is set.
    if (!T.HandleGlobalKey(int(keys::SDLK_V), false, true, false))
        std::abort();
    // Without this wait Collect could run before the text has arrived, and the same input would
    // give different results from run to run.
    while (A::ReadRunning(T))
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    A::Collect(T);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static const bool Providers = [] {
        DesktopClipboard::SetReadTextProvider([](const std::atomic<bool>&, std::string& Out) {
            Out = gPasted;
            return true;
        });
        DesktopClipboard::SetWriteTextProvider([](const std::string&) { return true; });
        return true;
    }();
    (void)Providers;
    if (Size < 4)
        return 0;
    // With sizes 10 and 6 the initial text starts at byte 4, the pasted text at 14 and the key
    // script at 20.
    const std::size_t InitialSize = Data[0] % 64, PastedSize = Data[1] % 64;
    const int MaxLength = Data[2] % 48 - 4; // below 1 too: corrected by the clamp
    const std::uint8_t Flags = Data[3];
    std::size_t Pos = 4;
    const auto Take = [&](std::size_t N) {
        N = std::min(N, Size - Pos);
        std::string S(reinterpret_cast<const char*>(Data + Pos), N);
        Pos += N;
        return S;
    };
    const std::string Initial = Take(InitialSize);
    gPasted = Take(PastedSize);

    GLTextInput T;
    T.Init();
    T.bHasFocus = true;
    T.LX1 = -1.0, T.LY1 = 1.0, T.LX2 = 1.0, T.LY2 = -1.0;
    T.bPasswordMode = (Flags & 1) != 0;
    T.bReadOnly = (Flags & 2) != 0;
    // The prefix starts with a three-byte character, so its byte count differs from its character
    // count.
    T.sPrefix = (Flags & 4) ? "\xE6\x97\xA5:" : "";
    T.MaxLength = MaxLength;
    T.SetText(Initial, false);
    // Runs after SetText, so SetText also meets uncorrected limits down to -4.
    A::Clamp(T);
    Check(T);

    while (Pos < Size) {
        const std::uint8_t Op = Data[Pos++];
        const bool Shift = (Op & 0x80) != 0;
        // The low four bits choose the step and the high bits its details: 0xAA types the next 10
        // bytes, with Shift unused there.
        switch (Op % 16) {
        case 0: T.HandleGlobalKey(int(keys::SDLK_HOME), Shift, false, false); break;
        case 1: T.HandleGlobalKey(int(keys::SDLK_END), Shift, false, false); break;
        case 2: T.HandleGlobalKey(int(keys::SDLK_LEFT), Shift, false, false); break;
        case 3: T.HandleGlobalKey(int(keys::SDLK_RIGHT), Shift, false, false); break;
        case 4: T.HandleGlobalKey(int(keys::SDLK_BACKSPACE), false, false, false); break;
        case 5: T.HandleGlobalKey(int(keys::SDLK_DELETE), false, false, false); break;
        case 6: T.HandleGlobalKey(int(keys::SDLK_A), false, true, false); break;
        case 7: T.HandleGlobalKey(int(keys::SDLK_C), false, true, false); break;
        case 8: T.HandleGlobalKey(int(keys::SDLK_X), false, true, false); break;
        case 9: Paste(T); break;
        case 10: T.HandleTextInput(Take(Op >> 4).c_str()); break;
        case 11: T.HandleTextInputChar(static_cast<char>(Pos < Size ? Data[Pos++] : 0)); break;
        case 12: {
            // Bytes up to 32 land between the widget's edges, larger ones to the right of it, as
            // far as 14.9375.
            const double X = -1.0 + (Pos < Size ? Data[Pos++] : 0) / 16.0;
            // The click takes no modifier argument and SDL's state is global, so it is set both
            // ways; otherwise one Shift would stick for later clicks and runs.
            keys::SDL_SetModState(Shift ? keys::SDL_KMOD_LSHIFT : keys::SDL_KMOD_NONE);
            T.EventMouseClick(0, X, 0.0);
            break;
        }
        case 13: T.SetText(Take(Op >> 4), (Op & 0x40) != 0); break;
        case 14: A::Clamp(T); break;
        // Restores focus that an earlier click may have taken away.
        default: T.bHasFocus = true; break;
        }
        Check(T);
    }
    T.Destroy();
    return 0;
}
