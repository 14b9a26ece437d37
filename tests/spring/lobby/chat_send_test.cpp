// Sending chat: trailing blanks cut and leading ones kept, the destination (the battle room on
// the Room page, the selected channel, else "main"), the local echo of private lines only,
// texts that are not sent keep the field, the history the field browses (newest 1,000), own
// battle lines (start commands, the split preview), channel selection, and what an incoming
// private message does: a flash of 4 s, the tone and a notification, or only the
// notification when its conversation is open.
#include <string>
#include <vector>

#include "core/rend.h"
#include "lobbychat_fixture.h"
#include "recording_rend.h"

namespace {

using lobbywin_test::gLobbyWinTicks;
using Box = SpringLobbyWindow::StartBox;

class chat_send : public lobbychat_test::LobbyChatTest
{
protected:
    // Compares field by field and in list order, so the same boxes in another order count as
    // different. The size check comes first and keeps B[i] in range in the loop.
    static bool SameBoxes(const std::vector<Box>& A, const std::vector<Box>& B)
    {
        if (A.size() != B.size())
            return false;
        for (std::size_t i = 0; i < A.size(); ++i)
            if (A[i].AllyTeam != B[i].AllyTeam || A[i].Left != B[i].Left || A[i].Top != B[i].Top
                || A[i].Right != B[i].Right || A[i].Bottom != B[i].Bottom)
                return false;
        return true;
    }

    // A test that looks at frame requests must hang this on Root.pRend itself; SetUp is not
    // overridden here.
    tarvik_test::RecordingRend Rend;
};

// One window serves the whole table, so the order of the rows matters: the expected commands are
// matched as one sequence, and the checks after the loop see the state the last row left.
TEST_F(chat_send, LinesGoWhereThePageSaysWithoutTrailingBlanks)
{
    SpringLobbyWindow& W = Online("C: SAY main hi\n"
                                  "C: SAY main   lead\n"
                                  "C: SAY dev x\n"
                                  "C: SAYBATTLE go\n"
                                  "C: SAYPRIVATE bob psst\n"
                                  "N: 300\n");
    struct Case
    {
        int Tab;
        const char* Selected;
        int Battle;
        const char* Draft;
    };
    // An empty selection falls back to "main". The fourth row has "dev" selected but is on tab 4
    // with battle 12, and the battle room wins: SAYBATTLE, not SAY dev. For "  lead" the command's
    // own blank and the two kept ones give the three blanks in "SAY main   lead".
    const Case Cases[] = {
        {2, "main", -1, "hi  \t"}, {2, "", -1, "  lead"}, {2, "dev", -1, "x"},
        {4, "dev", 12, "go "},     {2, "pm:bob", -1, "psst"},
    };
    for (const Case& C : Cases) {
        W.ActiveTab = C.Tab;
        W.State.SelectedChannel = C.Selected;
        W.CurrentBattleID = C.Battle;
        W.ChatDraft = C.Draft;
        // Starts away from 0, so the check below proves that sending moved the caret back.
        W.ChatDraftCursor = 2;
        W.SendChatMessage();
        EXPECT_EQ(W.ChatDraft, "") << C.Draft;
        EXPECT_EQ(W.ChatDraftCursor, 0) << C.Draft;
    }
    ExpectScriptPassed();
    EXPECT_EQ(Sent(), (std::vector<std::string>{"SAY main hi", "SAY main   lead", "SAY dev x", "SAYBATTLE go",
                                                "SAYPRIVATE bob psst"}));
    EXPECT_TRUE(HasChannel("battle")) << "the battle room's record is made for it";
    // Only the private line is echoed; the server repeats the others.
    EXPECT_EQ(ChannelLines("pm:bob"), (std::vector<std::string>{"alice: psst"}));
    EXPECT_TRUE(ChannelLines("main").empty());
    EXPECT_TRUE(ChannelLines("battle").empty());
    EXPECT_EQ(W.State.SelectedChannel, "pm:bob");
    EXPECT_EQ(W.ActiveTab, 2);
    EXPECT_TRUE(Notes().empty()) << "one's own line raises no notification";
    // The history stores the text as it was sent: "hi  \t" is kept as "hi", while "  lead" keeps
    // its leading blanks.
    EXPECT_EQ(W.ChatHistory, (std::vector<std::string>{"hi", "  lead", "x", "go", "psst"}));
}

TEST_F(chat_send, TextsNotSentKeepTheField)
{
    struct Case
    {
        const char* Name;
        bool Connected, LoggedIn;
        int Tab;
        const char* Draft;
        const char* Logged; // empty: nothing logged
    };
    // Blank drafts are dropped silently; a blocked send logs its reason. Connected alone is not
    // enough, as the fourth row shows: the login must be complete too. In the last row the
    // connection is fine, but tab 4 needs a joined battle.
    const Case Cases[] = {
        {"blanks only", true, true, 2, " \t ", ""},
        {"empty", true, true, 2, "", ""},
        {"disconnected", false, false, 2, "hello", "chat blocked: lobby is reconnecting"},
        {"not logged in", true, false, 2, "hello", "chat blocked: lobby is reconnecting"},
        {"room without battle", true, true, 4, "hello", "room chat blocked: not joined to a battle room yet"},
    };
    for (const Case& C : Cases) {
        SpringLobbyWindow& W = Offline();
        W.State.Connected = C.Connected;
        W.State.LoggedIn = C.LoggedIn;
        W.ActiveTab = C.Tab;
        W.ChatDraft = C.Draft;
        W.ChatDraftCursor = 1;
        // Taken just before the send, because a silent refusal is checked by the log not growing
        // at all rather than by looking for a certain text.
        const std::size_t LogBefore = W.State.ServerLog.size();
        W.SendChatMessage();
        EXPECT_EQ(W.ChatDraft, C.Draft) << C.Name;
        EXPECT_EQ(W.ChatDraftCursor, 1) << C.Name;
        EXPECT_TRUE(W.ChatHistory.empty()) << C.Name;
        if (*C.Logged) {
            EXPECT_TRUE(Logged(C.Logged)) << C.Name;
        } else {
            EXPECT_EQ(W.State.ServerLog.size(), LogBefore) << C.Name;
        }
    }
}

// A ChatHistoryCursor of -1 means that the field is not browsing. The draft being typed when
// browsing starts is set aside and comes back when the user steps past the newest line.
TEST_F(chat_send, HistoryBrowsesOlderAndNewerLines)
{
    SpringLobbyWindow& W = Offline();
    W.State.Connected = W.State.LoggedIn = true; // the lines go nowhere; the history is what counts
    EXPECT_TRUE(W.NavigateChatHistory(-1)) << "an empty history";
    for (const char* Line : {"A", "A", "B", "C"}) {
        W.ChatDraft = Line;
        W.SendChatMessage();
    }
    ASSERT_EQ(W.ChatHistory, (std::vector<std::string>{"A", "B", "C"})) << "a repeated line is kept once";
    W.ChatDraft = "X";
    W.ChatDraftCursor = 0;
    EXPECT_TRUE(W.NavigateChatHistory(1));
    EXPECT_EQ(W.ChatDraft, "X") << "Down while not browsing";
    EXPECT_EQ(W.ChatHistoryCursor, -1);

    // With A, B, C in the history and "X" in the field, three steps back show C, B, A, and a
    // fourth stays on A. Forward goes B, C, then the draft X again; one more step forward changes
    // nothing.
    const std::pair<int, const char*> Steps[] = {{-1, "C"}, {-1, "B"}, {-1, "A"}, {-1, "A"},
                                                 {1, "B"},  {1, "C"},  {1, "X"},  {1, "X"}};
    for (const auto& [Direction, Shown] : Steps) {
        EXPECT_TRUE(W.NavigateChatHistory(Direction));
        EXPECT_EQ(W.ChatDraft, Shown);
        EXPECT_EQ(W.ChatDraftCursor, int(W.ChatDraft.size())) << "the caret goes to the end";
    }
    EXPECT_EQ(W.ChatHistoryCursor, -1);

    // The last entry is C, so this A is added although an older A exists; the comparison is with
    // the newest entry alone.
    W.ChatDraft = "A";
    W.SendChatMessage();
    EXPECT_EQ(W.ChatHistory.size(), 4u) << "A, B, C, A: only a repeat of the last line is dropped";

    for (int i = 0; i < 1100; ++i) {
        W.ChatDraft = "line " + std::to_string(i);
        W.SendChatMessage();
    }
    ASSERT_EQ(W.ChatHistory.size(), SpringLobbyWindow::kChatHistoryKept);
    EXPECT_EQ(W.ChatHistory.front(), "line 100");
    EXPECT_EQ(W.ChatHistory.back(), "line 1099");
}

// Boxes lie on a 200 by 200 field, so a size of n covers 2n units: "h 30" gives a band from 0 to
// 60 and one from 140 to 200. A missing number counts as 20, a negative or unreadable one becomes
// 1, and 80 for corners is lowered to 50, where the four boxes meet in the middle at 100. Corners
// come in the order top left, bottom right, top right, bottom left.
TEST_F(chat_send, SplitCommandsPreviewStartBoxes)
{
    struct Case
    {
        const char* Line;
        std::vector<Box> Boxes; // empty: nothing changes
        const char* Logged;
    };
    // Values that no split command in the table produces, so a line that must be ignored is seen
    // to have left the old boxes alone.
    const std::vector<Box> Old = {{5, 1, 2, 3, 4}};
    const Case Cases[] = {
        {"!split h 30", {{0, 0, 0, 200, 60}, {1, 0, 140, 200, 200}}, "h 30"},
        {"split v", {{0, 0, 0, 40, 200}, {1, 160, 0, 200, 200}}, "v 20"},
        {"!SPLIT C 80", {{0, 0, 0, 100, 100}, {1, 100, 100, 200, 200}, {2, 100, 0, 200, 100}, {3, 0, 100, 100, 200}},
         "c 50"},
        {"  !split   Horizontal -5  ", {{0, 0, 0, 200, 2}, {1, 0, 198, 200, 200}}, "horizontal 1"},
        {"!split corners many", {{0, 0, 0, 2, 2}, {1, 198, 198, 200, 200}, {2, 198, 0, 200, 2}, {3, 0, 198, 2, 200}},
         "corners 1"},
        {"!!split h 30", {}, ""},
        {"!split", {}, ""},
        {"!split diagonal 30", {}, ""},
        {"!splits h 30", {}, ""},
        {"", {}, ""},
    };
    for (const Case& C : Cases) {
        SpringLobbyWindow& W = Offline();
        // Set again for each line, since a matching command replaces the whole list rather than
        // adding to it.
        W.StartBoxes = Old;
        W.ApplySplitCommandFromChat(C.Line);
        EXPECT_TRUE(SameBoxes(W.StartBoxes, C.Boxes.empty() ? Old : C.Boxes)) << C.Line;
        // The log line and the change of boxes go together: an ignored line must not claim a new
        // preview. The logged text carries the type in lower case and the size after limiting,
        // such as "c 50" for "C 80".
        EXPECT_EQ(LoggedPrefix("start boxes preview updated from split command: "), *C.Logged != 0) << C.Line;
        if (*C.Logged) {
            EXPECT_TRUE(Logged(std::string("start boxes preview updated from split command: ") + C.Logged)) << C.Line;
        }
    }
}

// The first word decides, with or without one "!", in any case and after leading blanks. It must
// match as a whole, so "restart" is no start command. Rows expecting false follow rows expecting
// true, so the test relies on Offline() giving a window without the earlier pending start.
TEST_F(chat_send, OwnBattleLinesStartAndSplit)
{
    struct Case
    {
        const char* Line;
        bool Start;
    };
    const Case Cases[] = {
        {"!forcestart now", true}, {"!START", true},   {"  Start please", true},
        {"!stop", false},          {"restart", false}, {"!split h 30", false},
    };
    for (const Case& C : Cases) {
        SpringLobbyWindow& W = Offline();
        W.State.Connected = W.State.LoggedIn = true;
        W.ActiveTab = 4;
        // Without a battle the line would be refused as room chat before it could count as a
        // command.
        W.CurrentBattleID = 7;
        W.ChatDraft = C.Line;
        W.SendChatMessage();
        EXPECT_EQ(W.PendingStartLaunch, C.Start) << C.Line;
        EXPECT_EQ(Logged("start command sent; waiting for SPADS start confirmation before launching"), C.Start)
            << C.Line;
    }
    // Window is still the one from the last row, "!split h 30", which makes two bands.
    EXPECT_EQ(Window->StartBoxes.size(), 2u) << "an own split line previews its boxes";
}

TEST_F(chat_send, SelectingChannelsAndConversations)
{
    SpringLobbyWindow& W = Offline();
    // The own name must be known before the loop: "pm:alice" is refused because it would be a
    // conversation with oneself.
    W.State.Username = "alice";
    W.ActiveTab = 3;
    for (const char* Ignored : {"", "pm:alice"}) {
        W.SelectChannel(Ignored);
        EXPECT_EQ(W.State.SelectedChannel, "main") << Ignored;
        EXPECT_EQ(W.ActiveTab, 3) << Ignored;
    }
    EXPECT_FALSE(HasChannel("pm:alice"));
    W.SelectChannel("pm:bob");
    EXPECT_EQ(W.State.SelectedChannel, "pm:bob");
    EXPECT_EQ(W.ActiveTab, 2);
    EXPECT_TRUE(HasChannel("pm:bob"));
    W.SelectChannel("pm:");
    EXPECT_EQ(W.State.SelectedChannel, "pm:") << "too short to be private: an ordinary name";

    // The selections above left the window on tab 2; moving it away makes visible that the two
    // refused calls do not switch pages.
    W.ActiveTab = 0;
    W.OpenPrivateChat("alice");
    W.OpenPrivateChat("");
    EXPECT_EQ(W.ActiveTab, 0);
    W.OpenPrivateChat("carol");
    EXPECT_EQ(W.State.SelectedChannel, "pm:carol");
    EXPECT_EQ(W.ActiveTab, 2);
}

// Time comes from the counter gLobbyWinTicks, so the flash can be checked to the millisecond
// without waiting.
TEST_F(chat_send, PrivateMessagesFlashSoundAndNotify)
{
    Root.pRend = &Rend;
    SpringLobbyWindow& W = Offline();
    W.ActiveTab = 2;
    W.State.SelectedChannel = "main";
    // Longer than the 96 characters the notification takes from the message. The conversation
    // keeps all 120, while the notification shows "bob: " and 96 of them, 101 characters in total.
    const std::string Text(120, 'q');
    W.ApplyProtocolLine("SAIDPRIVATE bob " + Text);

    EXPECT_EQ(W.State.SelectedChannel, "main") << "the selection stays";
    EXPECT_EQ(W.ActiveTab, 2);
    EXPECT_EQ(ChannelLines("pm:bob"), (std::vector<std::string>{"bob: " + Text}));
    ASSERT_EQ(W.Chat.Messages.size(), 1u);
    EXPECT_TRUE(W.RingAudio.IsOpen()) << "the tone played";
    EXPECT_FALSE(LoggedPrefix("private message sound unavailable"));
    std::vector<Tarvik::Notification> Got = Notes();
    ASSERT_EQ(Got.size(), 1u);
    EXPECT_EQ(Got[0].Type, Tarvik::NotificationInfo);
    EXPECT_EQ(Got[0].Title, "Private message");
    EXPECT_EQ(Got[0].Text, "bob: " + Text.substr(0, 96));
    EXPECT_EQ(Got[0].DurationMs, 7000);
    EXPECT_TRUE(Rend.ConsumeDamage().bAny) << "a received line asks for a frame";
    EXPECT_TRUE(W.ShouldFlashChatButton());
    // The end is exclusive: at 3,999 ms after the message the button still flashes, at 4,000 ms it
    // does not.
    gLobbyWinTicks += 3999;
    EXPECT_TRUE(W.ShouldFlashChatButton());
    gLobbyWinTicks += 1;
    EXPECT_FALSE(W.ShouldFlashChatButton()) << "4 s of flashing";

    // The open conversation: only the notification.
    W.RingAudio.Reset();
    W.State.SelectedChannel = "pm:bob";
    W.ApplyProtocolLine("SAIDPRIVATEEX bob waves");
    EXPECT_FALSE(W.ShouldFlashChatButton());
    // The device opened by the first message was closed by the Reset above, so an open one here
    // could only come from this second line.
    EXPECT_FALSE(W.RingAudio.IsOpen()) << "no tone for a conversation in view";
    Got = Notes();
    // One again, not two: the count relies on Notes() having handed over the first notification
    // when it was called before.
    ASSERT_EQ(Got.size(), 1u);
    EXPECT_EQ(Got[0].Text, "bob: * waves");
    EXPECT_EQ(W.State.SelectedChannel, "pm:bob");

    // A line the server reports as our own is the echo: it opens its conversation.
    W.ActiveTab = 3;
    W.ApplyProtocolLine("SAIDPRIVATE alice note to self");
    EXPECT_EQ(W.State.SelectedChannel, "pm:alice");
    EXPECT_EQ(W.ActiveTab, 2);
    EXPECT_TRUE(Notes().empty());
}

TEST_F(chat_send, WithoutAToneAPrivateMessageIsStillKeptAndNotified)
{
    // Must stand before the message arrives, since the tone is what makes the window try this
    // driver.
    tarvik_test::ScopedEnv NoDriver("SDL_AUDIODRIVER", "tarvik-no-such-driver");
    SpringLobbyWindow& W = Offline();
    W.ActiveTab = 3;
    W.ApplyProtocolLine("SAIDPRIVATE bob hi");
    // Just the beginning is compared; the rest after the colon is the reason reported for the
    // failure and is not fixed here.
    EXPECT_TRUE(LoggedPrefix("private message sound unavailable: audio initialization failed: "));
    EXPECT_EQ(ChannelLines("pm:bob"), (std::vector<std::string>{"bob: hi"}));
    EXPECT_EQ(Notes().size(), 1u);
    EXPECT_TRUE(W.ShouldFlashChatButton());

    // No application object: no notification, the rest happens.
    Root.pTarvik = nullptr;
    W.ApplyProtocolLine("SAIDPRIVATE bob again");
    EXPECT_EQ(ChannelLines("pm:bob").size(), 2u);
    Root.pTarvik = &App;
    // The first message's notification was already taken by the Notes() call above, so anything
    // found here would come from the message that arrived without an application object.
    EXPECT_TRUE(Notes().empty());
}

} // namespace
