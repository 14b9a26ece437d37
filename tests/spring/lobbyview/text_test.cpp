// The lobby view's text machinery on the recording renderer without a font, where one byte is
// 20 / 1280 = 1/64 wide: the cuts of DrawWrappedText (words, line breaks, the separator rule,
// the ellipsis, server text of any length and any bytes, cuts on character boundaries), the
// chat line selection with its highlight and copy, the thumb mapping, the chat viewport's
// damage and whole UTF-8 typing.
#include <string>
#include <vector>

#include "lobbyview_fixture.h"
#include "spring/springlobby_chat_scroll.h"

namespace {

using namespace lobbyview_test;
using Lines = std::vector<std::string>;

constexpr double kCell = 1.0 / 64.0; // one byte at any size up to 20 px on 1280 pixels

class text : public LobbyViewTest
{
protected:
    // Two registered chat lines with a gap between them, text starting at x 0.
    void RegisterTwoLines(const std::string& Upper = "hello world", const std::string& Lower = "second line")
    {
        View->SelectableChatLines = {{0, -0.5, 0.50, 0.9, 0.45, 0.0, Upper}, {1, -0.5, 0.44, 0.9, 0.39, 0.0, Lower}};
    }
};

TEST_F(text, WrapCutTable)
{
    struct Case
    {
        const char* What;
        std::string Text;
        int WidthBytes;
        int MaxLines;
        Lines Expected;
    };
    const Case Cases[] = {
        {"words join while they fit", "alpha beta gamma", 11, 5, {"alpha beta", "gamma"}},
        {"one line keeps the words that fit and an ellipsis", "alpha beta gamma", 14, 1, {"alpha beta..."}},
        {"the ellipsis shortens the line when it does not fit", "alpha beta gamma", 10, 1, {"alpha b..."}},
        {"a slash in the second half of the part ends it", "abcdefgh/ijklmnop", 12, 5, {"abcdefgh/", "ijklmnop"}},
        {"a separator in the first half is not used", "ab/cdefghijklmnop", 12, 5, {"ab/cdefghijk", "lmnop"}},
        {"query separators count too", "https://h.example/p?q=1&r=2", 20, 5, {"https://h.example/p?", "q=1&r=2"}},
        {"a short part keeps more than one byte", "a/bcdef", 3, 5, {"a/", "bcd", "ef"}},
        {"a line feed starts a line with room left", "one\ntwo", 20, 5, {"one", "two"}},
        {"a carriage return too, runs of breaks once", "one\r\n\r\ntwo three", 20, 5, {"one", "two three"}},
        {"a cut word that reaches the limit is truncated", "abcdefghijklmnopqrstuvwxyz", 10, 2, {"abcdefghij", "klmnopq..."}},
        {"a break at the limit truncates", "one\ntwo", 20, 1, {"one..."}},
        {"trailing whitespace is not text", "one two \n ", 20, 1, {"one two"}},
        {"empty text", "", 20, 3, {}},
        {"only line feeds", "\n\n\n", 20, 3, {}},
        {"no width", "abc", 0, 3, {}},
        {"a negative width", "abc", -4, 3, {}},
        {"no lines", "abc", 20, 0, {}},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(View->WrapTextLines(C.Text, C.WidthBytes * kCell, 13, C.MaxLines), C.Expected) << C.What;
}

// Ours: cuts never split a UTF-8 character; a byte that starts no complete character is one.
TEST_F(text, WrapCutsFallOnCharacterBoundaries)
{
    EXPECT_EQ(View->WrapTextLines("日本語日本語", 10 * kCell, 13, 5), (Lines{"日本語", "日本語"}));
    EXPECT_EQ(View->WrapTextLines("ééééé", 5 * kCell, 13, 5), (Lines{"éé", "éé", "é"}));
    EXPECT_EQ(View->WrapTextLines("日本語日本語", 10 * kCell, 13, 1), (Lines{"日本..."}));
    // A width below one character still takes one whole character a line.
    EXPECT_EQ(View->WrapTextLines("日本", 1 * kCell, 13, 5), (Lines{"日", "本"}));
    const Lines Invalid = View->WrapTextLines(std::string("\xff\xfe\xe6\x97\xa5\xe6\x97", 7), 2 * kCell, 13, 9);
    EXPECT_EQ(Invalid, (Lines{"\xff\xfe", "\xe6\x97\xa5", "\xe6\x97"}));
}

TEST_F(text, WrapOfServerTextIsBounded)
{
    const std::string Word(100000, 'x');
    const Lines All = View->WrapTextLines(Word, 10 * kCell, 13, 1 << 30);
    ASSERT_EQ(All.size(), 10000u);
    for (const std::string& Line : All)
        ASSERT_EQ(Line.size(), 10u);
    const Lines Three = View->WrapTextLines(Word, 10 * kCell, 13, 3);
    EXPECT_EQ(Three, (Lines{std::string(10, 'x'), std::string(10, 'x'), std::string(7, 'x') + "..."}));

    std::string Noise;
    for (int i = 0; i < 30000; ++i)
        Noise += static_cast<char>((i * 37 + 11) % 256);
    std::size_t Bytes = 0;
    for (const std::string& Line : View->WrapTextLines(Noise, 7 * kCell, 13, 1 << 30)) {
        ASSERT_FALSE(Line.empty());
        ASSERT_LE(Line.size(), 7u);
        Bytes += Line.size();
    }
    EXPECT_GT(Bytes, 0u);
    EXPECT_LE(Bytes, Noise.size());
}

TEST_F(text, DrawWrappedTextReturnsTheYBelowItsLines)
{
    const double LineH = 20.0 / 720.0 * 1.62;
    EXPECT_DOUBLE_EQ(View->WrappedTextLineHeight(13), LineH);
    EXPECT_DOUBLE_EQ(View->DrawWrappedText("alpha beta gamma", 0.0, 0.5, 11 * kCell, 13, SpringLobbyView::kText, 5),
                     0.5 - 2 * LineH);
    EXPECT_DOUBLE_EQ(View->DrawWrappedText("", 0.0, 0.5, 11 * kCell, 13, SpringLobbyView::kText, 5), 0.5);
    // Without a drawable size the pitch assumes 720 pixels and never goes below 0.032.
    Root.pCoreSDL = nullptr;
    EXPECT_DOUBLE_EQ(View->WrappedTextLineHeight(13), LineH);
    Screen.Height = 20000;
    Root.pCoreSDL = &Screen;
    EXPECT_DOUBLE_EQ(View->WrappedTextLineHeight(13), 0.032);
}

TEST_F(text, SelectionAcrossTwoLinesHighlightsAndCopiesBothParts)
{
    static const GLColor Band(0.15f, 0.26f, 0.34f, 0.62f);
    RegisterTwoLines();
    std::vector<std::string>& Copied = CaptureClipboard();
    View->BeginChatSelection(0, 6);
    View->UpdateChatSelection(1, 6);
    EXPECT_TRUE(View->IsChatLineSelected(0));
    EXPECT_TRUE(View->IsChatLineSelected(1));
    EXPECT_FALSE(View->IsChatLineSelected(2));
    EXPECT_EQ(View->SelectedChatText(), "world\nsecond");

    Rend.Clear();
    Rend.beginFrame();
    for (const auto& Line : View->SelectableChatLines)
        View->DrawChatSelectionHighlight(Line);
    Rend.endFrame();
    const std::vector<RendCall> Bands = CallsIn("drawRect", Band);
    ASSERT_EQ(Bands.size(), 2u);
    EXPECT_EQ(Bands[0].Args, (std::vector<float>{float(6 * kCell), 0.5f, float(11 * kCell), 0.45f}));
    EXPECT_EQ(Bands[1].Args, (std::vector<float>{0.0f, 0.44f, float(6 * kCell), 0.39f}));

    EXPECT_TRUE(View->CopySelectedChatToClipboard());
    EXPECT_EQ(Copied, (std::vector<std::string>{"world\nsecond"}));

    // Dragged upward: the upper line still starts the selection.
    View->BeginChatSelection(1, 6);
    View->UpdateChatSelection(0, 6);
    EXPECT_EQ(View->SelectedChatText(), "world\nsecond");

    View->ClearChatSelection();
    EXPECT_FALSE(View->IsChatLineSelected(0));
    EXPECT_FALSE(View->CopySelectedChatToClipboard());
    EXPECT_EQ(Copied.size(), 1u);
}

TEST_F(text, SelectionWithinOneLineIsTheSameInBothDirections)
{
    RegisterTwoLines();
    View->BeginChatSelection(0, 2);
    View->UpdateChatSelection(0, 8);
    const std::string Forward = View->SelectedChatText();
    View->BeginChatSelection(0, 8);
    View->UpdateChatSelection(0, 2);
    EXPECT_EQ(View->SelectedChatText(), Forward);
    EXPECT_EQ(Forward, "llo wo");
    // An empty span copies nothing; offsets past the end stop at it.
    View->BeginChatSelection(0, 4);
    EXPECT_FALSE(View->CopySelectedChatToClipboard());
    View->UpdateChatSelection(0, 400);
    EXPECT_EQ(View->SelectedChatText(), "o world");
    // Negative ids are ignored, negative offsets count as 0.
    View->BeginChatSelection(-1, 3);
    EXPECT_EQ(View->ChatSelectionAnchor, 0);
    View->BeginChatSelection(1, -5);
    View->UpdateChatSelection(1, 3);
    EXPECT_EQ(View->SelectedChatText(), "sec");
}

TEST_F(text, LineAndCharacterLookup)
{
    RegisterTwoLines();
    EXPECT_EQ(View->ChatLineAt(0.1, 0.47), 0);
    EXPECT_EQ(View->ChatLineAt(0.1, 0.45), 0) << "edges count";
    EXPECT_EQ(View->ChatLineAt(0.1, 0.445), -1) << "between the lines";
    EXPECT_EQ(View->ChatLineAt(0.1, 0.40), 1);
    EXPECT_EQ(View->ChatLineAt(0.95, 0.47), -1);
    EXPECT_EQ(View->ChatCharAt(0, -0.4), 0);
    EXPECT_EQ(View->ChatCharAt(0, 0.85), 11);
    EXPECT_EQ(View->ChatCharAt(0, 3.4 * kCell), 3);
    EXPECT_EQ(View->ChatCharAt(0, 3.6 * kCell), 4);
    EXPECT_EQ(View->ChatCharAt(7, 0.1), 0) << "no such line";
}

// Ours: selection offsets fall on UTF-8 character boundaries.
TEST_F(text, SelectionOffsetsFallOnCharacterBoundaries)
{
    RegisterTwoLines("日本語abc", "é-x");
    EXPECT_EQ(View->ChatCharAt(0, 1 * kCell), 0);
    EXPECT_EQ(View->ChatCharAt(0, 2 * kCell), 3);
    EXPECT_EQ(View->ChatCharAt(0, 10 * kCell), 10);
    EXPECT_EQ(View->ChatCharAt(1, 1 * kCell), 0);
    View->BeginChatSelection(0, 1);
    View->UpdateChatSelection(0, 5);
    EXPECT_EQ(View->SelectedChatText(), "日");
    View->BeginChatSelection(0, 4);
    View->UpdateChatSelection(1, 1);
    EXPECT_EQ(View->SelectedChatText(), "本語abc\n");
}

TEST_F(text, ThumbTopMapsToTheScrollPosition)
{
    struct Case
    {
        double ThumbTop;
        int Max;
        int Expected;
    };
    // Track 0.5 .. -0.5, thumb 0.1 high: 0.9 of travel.
    const Case Cases[] = {
        {0.5, 10, 10}, {-0.4, 10, 0}, {0.05, 10, 5}, {0.9, 10, 10}, {-0.9, 10, 0}, {0.5, 0, 0}, {0.5, -3, 0},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(SpringLobbyChatScrollFromThumbTop(0.5, -0.5, 0.1, C.ThumbTop, C.Max), C.Expected)
            << C.ThumbTop << " of " << C.Max;
}

TEST_F(text, ChatViewportDamageCoversTheShownChat)
{
    View->MainChatX1 = -0.5, View->MainChatYTop = 0.5, View->MainChatX2 = 0.5, View->MainChatYBottom = -0.5;
    View->RoomChatX1 = 0.1, View->RoomChatYTop = 0.2, View->RoomChatX2 = 0.3, View->RoomChatYBottom = 0.0;
    View->InvalidateChatViewport();
    Window->ActiveTab = 4;
    View->InvalidateChatViewport();
    View->RoomChatX2 = 0.1;
    View->InvalidateChatViewport();
    const std::vector<RendCall> Damage = Rend.CallsNamed("invalidateRectNDC");
    ASSERT_EQ(Damage.size(), 3u);
    EXPECT_EQ(Damage[0].Args, (std::vector<float>{-0.5f, 0.5f, 0.5f, -0.5f}));
    EXPECT_EQ(Damage[1].Args, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f}));
    EXPECT_EQ(Damage[2].Args, (std::vector<float>{float(Window->X1), float(Window->Y1), float(Window->X2),
                                                  float(Window->Y2)}));
    for (const RendCall& Call : Damage)
        EXPECT_EQ(Call.Reason, RenderDamageReason::Input);
}

// Ours, after the project's text input ruling: the window offers non-ASCII typing only as
// whole text, so the view hands the text whole to the window, which inserts each character
// whole; ASCII arrives once.
TEST_F(text, WholeUtf8TypingReachesTheActiveFieldInOnePiece)
{
    Window->SetActiveLoginField(SpringLobbyWindow::LoginField::Chat);
    if (!Window->HandleLoginTextInputChar('x'))
        GTEST_SKIP() << "the lobby's text fields take no typing yet";
    Window->ChatDraft.clear();
    Window->ChatDraftCursor = 0;
    EXPECT_TRUE(Window->DispatchTextInput("é"));
    EXPECT_EQ(Window->ChatDraft, "é");
    EXPECT_TRUE(Window->DispatchTextInput("日本"));
    EXPECT_EQ(Window->ChatDraft, "é日本");
    EXPECT_EQ(Window->ChatDraftCursor, 8);
    EXPECT_TRUE(Window->DispatchTextInput("a"));
    EXPECT_EQ(Window->ChatDraft, "é日本a") << "ASCII is inserted once";
}

TEST_F(text, TextReachesTheWindowOnlyWithAWindow)
{
    SpringLobbyView Orphan(nullptr);
    EXPECT_FALSE(Orphan.HandleTextInputChar('a'));
    EXPECT_FALSE(Orphan.HandleTextInput("é"));
}

} // namespace
