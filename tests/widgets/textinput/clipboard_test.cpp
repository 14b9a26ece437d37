// GLTextInput's clipboard: copy and cut through the write provider, and the asynchronous
// paste through a fake read provider, collected at the next render.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "services/desktop_clipboard.h"
#include "textinput_env.h"
#include "ui/glutf8.h"

namespace {

using namespace textinput_test;
using A = GLTextInputAccess;

std::string gClipboard;
std::atomic<int> gReads{0};
std::atomic<bool> gRelease{false};
std::atomic<bool> gBlockUntilStopping{false};

class clipboard : public TextInputTest
{
protected:
    void SetUp() override
    {
        TextInputTest::SetUp();
        gClipboard.clear();
        gReads = 0;
        gRelease = true;
        gBlockUntilStopping = false;
        DesktopClipboard::SetWriteTextProvider([this](const std::string& S) {
            Written.push_back(S);
            return true;
        });
        DesktopClipboard::SetReadTextProvider([](const std::atomic<bool>& Stopping, std::string& Out) {
            ++gReads;
            while (!Stopping && (!gRelease || gBlockUntilStopping))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (Stopping)
                return false;
            Out = gClipboard;
            return true;
        });
        Place();
    }
    void TearDown() override
    {
        gRelease = true;
        TextInputTest::TearDown();
        DesktopClipboard::SetWriteTextProvider(nullptr);
        DesktopClipboard::SetReadTextProvider(nullptr);
    }
    void Render()
    {
        Rend.beginFrame();
        T->Render(-0.5, 0.1, 0.5, -0.1, 0.0, 0.0);
        Rend.endFrame();
    }
    // Ctrl+V, then waits (generously) until the read has finished without collecting it.
    void Paste(const std::string& Clip)
    {
        gClipboard = Clip;
        ASSERT_TRUE(Key(keys::SDLK_V, false, true));
        WaitIdle();
    }
    void WaitIdle()
    {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (A::ReadRunning(*T) && std::chrono::steady_clock::now() < Deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(A::ReadRunning(*T));
    }
    Strings Written;
};

TEST_F(clipboard, PasteLandsAtTheNextRender)
{
    T->SetText("<>", false);
    T->CursorPos = 1;
    Paste("xyz");
    EXPECT_EQ(T->Text, "<>");
    EXPECT_EQ(Take(), Strings{});
    gTicks = 5000;
    Render();
    EXPECT_EQ(T->Text, "<xyz>");
    EXPECT_EQ(T->CursorPos, 4);
    EXPECT_TRUE(A::CaretVisible(*T));
    EXPECT_EQ(Take(), Strings({"clipboard:xyz", "changed:<xyz>"}));
    Render(); // collected once
    EXPECT_EQ(T->Text, "<xyz>");
}

TEST_F(clipboard, FilteredReplacingAndCut)
{
    struct Case { std::string Clip; int MaxLength; std::string Want; };
    const Case Cases[] = {
        {"a\tb\nc", 256, "abc"},
        {"\r\n\t", 256, ""},
        {"", 256, ""},
        {"\xE6\x97\xA5\xE6\x97\xA5", 4, "\xE6\x97\xA5"}, // the limit cuts at a whole character
        {"ok\xFF" "no", 256, "ok"},                      // malformed bytes stop the insertion
    };
    for (const Case& C : Cases) {
        T->MaxLength = C.MaxLength;
        T->SetText("", false);
        Paste(C.Clip);
        Render();
        EXPECT_EQ(T->Text, C.Want) << C.Clip;
    }
    // A selection is replaced.
    T->MaxLength = 256;
    T->SetText("hello", false);
    T->SelectAll();
    Take();
    Paste("bye");
    Render();
    EXPECT_EQ(T->Text, "bye");
    EXPECT_EQ(Take(), Strings({"clipboard:bye", "changed:bye"}));
}

TEST_F(clipboard, UnfocusedOrReadOnlyDropsThePaste)
{
    T->SetText("keep", false);
    Paste("x");
    T->bHasFocus = false;
    Render();
    EXPECT_EQ(T->Text, "keep");
    T->bHasFocus = true;
    T->bReadOnly = true;
    Paste("y");
    Render();
    EXPECT_EQ(T->Text, "keep");
    EXPECT_EQ(Take(), Strings({"clipboard:x", "clipboard:y"}));
}

TEST_F(clipboard, CtrlVWhileAReadRuns)
{
    gRelease = false;
    gClipboard = "once";
    ASSERT_TRUE(Key(keys::SDLK_V, false, true));
    ASSERT_TRUE(Key(keys::SDLK_V, false, true)); // consumed, starts nothing new
    Render();                                     // still running: nothing collected
    EXPECT_EQ(T->Text, "");
    gRelease = true;
    WaitIdle();
    EXPECT_EQ(gReads.load(), 1);
    // The next Ctrl+V collects the finished read first, then starts another.
    gClipboard = "twice";
    ASSERT_TRUE(Key(keys::SDLK_V, false, true));
    EXPECT_EQ(T->Text, "once");
    WaitIdle();
    Render();
    EXPECT_EQ(T->Text, "oncetwice");
    EXPECT_EQ(gReads.load(), 2);
}

TEST_F(clipboard, DestroyStopsABlockedRead)
{
    gBlockUntilStopping = true;
    ASSERT_TRUE(Key(keys::SDLK_V, false, true));
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (gReads.load() == 0 && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(gReads.load(), 1);
    T->Destroy(); // returns once the provider saw Stopping; the worker is joined
    EXPECT_FALSE(A::ReadRunning(*T));
    EXPECT_EQ(T->pBackColor, nullptr);
    delete T;
    T = new GLTextInput(); // for TearDown
    T->Init();
    // The destructor alone stops a read as well.
    auto* Other = new GLTextInput();
    Other->Init();
    Other->bHasFocus = true;
    ASSERT_TRUE(Other->HandleGlobalKey(int(keys::SDLK_V), false, true, false));
    Other->Destroy();
    delete Other;
}

// A password never reaches the clipboard or the debug signal; pasting into one works.
TEST_F(clipboard, PasswordMode)
{
    T->bPasswordMode = true;
    T->SetText("secret", false);
    T->SelectAll();
    EXPECT_TRUE(Key(keys::SDLK_C, false, true));
    EXPECT_TRUE(Key(keys::SDLK_X, false, true));
    EXPECT_EQ(T->Text, "secret");
    EXPECT_TRUE(Written.empty());
    T->SetCursorToEnd();
    Paste("!2");
    Render();
    EXPECT_EQ(T->Text, "secret!2");
    EXPECT_EQ(Take(), Strings{"changed:secret!2"});
}

// Erasing the bytes between a stray lead byte and a stray continuation byte joins them into one
// character: after cut, Delete, Backspace and a paste over a selection, of every run of
// characters in texts of broken sequences, the caret lies on a character boundary, no
// selection is left, and exactly the chosen bytes went (a paste lands where the selection
// started).
TEST_F(clipboard, EveryEditLeavesTheCaretOnACharacter)
{
    const std::string Texts[] = {
        "\xC3" "a" "\xA9",                        // lead, letter, continuation: U+00E9 once joined
        "\xE2\x82" "xy" "\xAC",                   // a cut-off three-byte sequence and its last byte
        "\xF0\x9F" "\xC3\xA9" "\x98\x80",         // halves of U+1F600 around a whole character
        "a\x80\xC3" "\xFF" "\x80\x80",            // one continuation joins, the next stays stray
        "\xE6\x97\xA5\xE6" "b" "\x97\xA5",
    };
    enum class Edit { Cut, Delete, Backspace, Paste };
    struct Op { Edit Kind; const char* Name; };
    const Op Ops[] = {{Edit::Cut, "cut"}, {Edit::Delete, "delete"}, {Edit::Backspace, "backspace"},
                      {Edit::Paste, "paste"}};
    const auto CheckCaret = [this] {
        const int Length = int(T->Text.size());
        for (int Offset : {T->CursorPos, A::Anchor(*T), A::Caret(*T)}) {
            EXPECT_GE(Offset, 0);
            EXPECT_LE(Offset, Length);
            EXPECT_EQ(A::Normalize(*T, Offset), Offset) << "inside a character at " << Offset;
        }
        EXPECT_FALSE(A::HasSelection(*T));
    };
    for (const std::string& Text : Texts) {
        T->SetText(Text, false);
        std::vector<int> Bounds{0};
        while (Bounds.back() < int(Text.size()))
            Bounds.push_back(GLUtf8::NextCharIndex(Text, Bounds.back()));
        const int Count = int(Bounds.size());
        for (const Op& O : Ops)
            for (int First = 0; First < Count; ++First)
                for (int Last = First + 1; Last < Count; ++Last) {
                    // Delete and Backspace take one character, at the caret.
                    const bool bOneKey = O.Kind == Edit::Delete || O.Kind == Edit::Backspace;
                    if (bOneKey && Last != First + 1)
                        continue;
                    const int From = Bounds[First], To = Bounds[Last];
                    SCOPED_TRACE(testing::Message() << O.Name << " of bytes " << From << ".." << To << " of "
                                                    << testing::PrintToString(Text));
                    T->SetText(Text, false);
                    Key(keys::SDLK_HOME);
                    for (int Step = 0; Step < (O.Kind == Edit::Backspace ? Last : First); ++Step)
                        Key(keys::SDLK_RIGHT);
                    for (int Step = First; !bOneKey && Step < Last; ++Step)
                        Key(keys::SDLK_RIGHT, true);
                    std::string Want = Text.substr(0, From) + Text.substr(To);
                    switch (O.Kind) {
                    case Edit::Cut: EXPECT_TRUE(Key(keys::SDLK_X, false, true)); break;
                    case Edit::Delete: EXPECT_TRUE(Key(keys::SDLK_DELETE)); break;
                    case Edit::Backspace: EXPECT_TRUE(Key(keys::SDLK_BACKSPACE)); break;
                    case Edit::Paste:
                        Paste("<");
                        Render();
                        Want.insert(std::size_t(From), "<");
                        EXPECT_EQ(T->CursorPos, From + 1);
                        break;
                    }
                    EXPECT_EQ(T->Text, Want);
                    if (O.Kind != Edit::Paste)
                        EXPECT_LE(T->CursorPos, From);
                    CheckCaret();
                }
    }
    // The first text's cut joins U+00E9, with the caret before it.
    T->SetText(Texts[0], false);
    Key(keys::SDLK_HOME);
    Key(keys::SDLK_RIGHT);
    Key(keys::SDLK_RIGHT, true);
    Key(keys::SDLK_X, false, true);
    EXPECT_EQ(T->Text, "\xC3\xA9");
    EXPECT_EQ(T->CursorPos, 0);
}

} // namespace
