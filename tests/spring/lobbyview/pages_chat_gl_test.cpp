// The Chat and Log pages on the recording renderer with the real text renderer: the roster's
// row caps and overflow rows, the public "pm:" channel, the collapsed and scrolled channel
// list, long addresses cut into link pieces, the link pieces of a line, the prefix on every
// continuation line, the wheel's clamps, the Log page's newest entries, cuts on character
// boundaries, and the wrap cache giving the lines a fresh wrap gives.
#include <string>
#include <vector>

#include "lobbyview_fixture.h"
#include "text_match.h"
#include "ui/glutf8.h"

namespace {

using namespace lobbyview_test;
using Lines = std::vector<SpringLobbyView::ChatWrapLine>;

class ChatPagesTest : public LobbyViewGLTest
{
protected:
    double Cell() const { return View->MeasureTextAdvance("M", 13); }
    springlobby::ChannelState& AddChannel(const std::string& Name, int Users = 0)
    {
        springlobby::ChannelState Channel;
        Channel.Name = Name;
        for (int i = 0; i < Users; ++i)
            Channel.Users.push_back("u" + std::to_string(i));
        Window->State.Channels.push_back(Channel);
        return Window->State.Channels.back();
    }
    void Say(springlobby::ChannelState& Channel, const std::string& Sender, const std::string& Text)
    {
        springlobby::ChatMessage M;
        M.Channel = Channel.Name;
        M.Sender = Sender;
        M.Text = Text;
        Channel.Messages.push_back(M);
        ++Channel.MessageRevision;
    }
    void AddUsers(int Count)
    {
        for (int i = 0; i < Count; ++i) {
            springlobby::UserInfo U;
            U.Name = "user" + std::to_string(i);
            Window->State.Users.push_back(U);
        }
    }
    void DrawChatPage()
    {
        Window->ActiveTab = 2;
        Draw();
    }
    std::vector<std::string> SelectTargets() const
    {
        std::vector<std::string> Out;
        for (const Hit& H : HitsOf(Action::SelectChannel))
            Out.push_back(H.Text);
        return Out;
    }
};

class pages_chat : public ChatPagesTest
{};
class pages_log : public ChatPagesTest
{};

TEST_F(pages_chat, RosterCapsPrivateRowsAndUsersWithOverflowRows)
{
    for (int i = 0; i < 7; ++i)
        AddChannel("pm:peer" + std::to_string(i));
    AddChannel("pm:", 3); // "pm:" alone names no peer: a public channel
    AddChannel("main", 2);
    AddUsers(12);
    View->ChatChannelsCollapsed = false;
    // Rows advance by the font's own line, so the caps show only on a drawable tall enough for
    // every row: 6 private, their overflow, 10 users, theirs and two channels.
    Screen.Height = 1080;
    DrawChatPage();
    const double RowH = View->WrappedTextLineHeight(13) + 0.006;
    ASSERT_GE(View->ChatChannelListYTop - View->ChatChannelListYBottom, RowH) << "room for both channel rows";

    std::vector<std::string> Expected;
    for (int i = 0; i < 6; ++i)
        Expected.push_back("pm:peer" + std::to_string(i));
    for (int i = 0; i < 10; ++i)
        Expected.push_back("pm:user" + std::to_string(i));
    Expected.push_back("pm:");
    Expected.push_back("main");
    EXPECT_EQ(SelectTargets(), Expected);
    EXPECT_TRUE(Drew("+1 private"));
    EXPECT_TRUE(Drew("+2 online"));
    EXPECT_TRUE(Drew("Online 12"));
    EXPECT_TRUE(Drew("Channels 2"));
    EXPECT_TRUE(Drew("@peer0"));
    EXPECT_FALSE(Drew("@peer6"));
    EXPECT_TRUE(Drew("#pm: (3)"));
    EXPECT_TRUE(Drew("#main (2)"));
    EXPECT_TRUE(Drew("Channel #main"));
    EXPECT_TRUE(Drew("Enter sends to #main."));

    // The selected conversation's band and heading.
    Window->State.SelectedChannel = "pm:peer2";
    DrawChatPage();
    EXPECT_EQ(CallsIn("drawRect", GLColor(0.08f, 0.15f, 0.08f, 1.0f)).size(), 1u);
    EXPECT_TRUE(Drew("Private @peer2"));
    EXPECT_TRUE(Drew("Enter sends private message to @peer2."));
}

TEST_F(pages_chat, CrowdedRosterKeepsRoomForTheChannelSection)
{
    // On a view three quarters of the drawable high, six private rows and twelve users do not
    // all fit: the users stop early, their overflow row counts the rest, and the first public
    // channel still gets its row.
    for (int i = 0; i < 6; ++i)
        AddChannel("pm:peer" + std::to_string(i));
    AddChannel("main", 2);
    AddChannel("dev", 1);
    AddUsers(12);
    View->ChatChannelsCollapsed = false;
    Window->ActiveTab = 2;
    Draw(-1.0, 1.0, 1.0, -0.5);

    std::size_t Peers = 0, Users = 0;
    std::vector<std::string> Channels;
    for (const std::string& Target : SelectTargets()) {
        if (Target.starts_with("pm:peer"))
            ++Peers;
        else if (Target.starts_with("pm:user"))
            ++Users;
        else
            Channels.push_back(Target);
    }
    EXPECT_EQ(Peers, 6u);
    ASSERT_LT(Users, 10u) << "the page is too short for the cap";
    EXPECT_TRUE(Drew("+" + std::to_string(12 - Users) + " online"));
    ASSERT_FALSE(Channels.empty());
    EXPECT_EQ(Channels[0], "main");
    EXPECT_TRUE(Drew("#main (2)"));
    for (const Hit& H : HitsOf(Action::SelectChannel))
        if (H.Text == "main") {
            EXPECT_GE((H.YTop + H.YBottom) / 2, View->ChatChannelListYBottom);
        }
}

TEST_F(pages_chat, ChannelListCollapsesAndScrolls)
{
    for (int i = 0; i < 60; ++i)
        AddChannel("chan" + std::to_string(i));
    DrawChatPage();
    EXPECT_TRUE(SelectTargets().empty()) << "folded away at first";
    EXPECT_TRUE(Drew("+"));
    EXPECT_EQ(View->ChatChannelMaxScrollRows, 0);

    const std::vector<Hit> Toggle = HitsOf(Action::ToggleChatChannels);
    ASSERT_EQ(Toggle.size(), 1u);
    Click(Toggle[0].X1 + 0.01, (Toggle[0].YTop + Toggle[0].YBottom) / 2);
    EXPECT_FALSE(View->ChatChannelsCollapsed);
    DrawChatPage();
    std::vector<std::string> Shown = SelectTargets();
    ASSERT_FALSE(Shown.empty());
    ASSERT_LT(Shown.size(), 60u) << "only the rows that fit";
    EXPECT_EQ(Shown.front(), "chan0");
    const int Visible = int(Shown.size());
    EXPECT_EQ(View->ChatChannelMaxScrollRows, 60 - Visible);
    EXPECT_EQ(CallsIn("drawRect", SpringLobbyView::kHot).size(), 1u) << "the thumb";
    EXPECT_NEAR(View->ChatChannelScrollThumbTop, View->ChatChannelScrollTrackTop, 1e-9) << "at the top";
    for (const Hit& H : HitsOf(Action::SelectChannel))
        EXPECT_LT(H.X2, View->ChatChannelScrollX1) << "rows stop short of the bar";

    View->ChatChannelScrollRows = 5;
    DrawChatPage();
    Shown = SelectTargets();
    EXPECT_EQ(Shown.front(), "chan5");
    View->ChatChannelScrollRows = 1000;
    DrawChatPage();
    EXPECT_EQ(View->ChatChannelScrollRows, View->ChatChannelMaxScrollRows);
    EXPECT_EQ(SelectTargets().back(), "chan59");
    EXPECT_NEAR(View->ChatChannelScrollThumbBottom, View->ChatChannelScrollTrackBottom, 1e-9) << "at the bottom";

    View->ChatChannelsCollapsed = true;
    DrawChatPage();
    EXPECT_TRUE(SelectTargets().empty());
    EXPECT_EQ(View->ChatChannelScrollRows, 0);
}

TEST_F(pages_chat, ManyChannelsAndUsersDrawOnlyWhatFits)
{
    for (int i = 0; i < 10000; ++i)
        AddChannel("c" + std::to_string(i));
    AddUsers(10000);
    View->ChatChannelsCollapsed = false;
    DrawChatPage();
    EXPECT_LT(HitsOf(Action::SelectChannel).size(), 60u);
    EXPECT_TRUE(Drew("+9990 online"));
}

TEST_F(pages_chat, LongAddressIsCutIntoPiecesThatEachOpenTheWholeAddress)
{
    const std::string Address = "https://example.com/" + std::string(300, 'a');
    springlobby::ChannelState& Main = AddChannel("main");
    Say(Main, "bob", "see " + Address + " now");
    DrawChatPage();
    const std::vector<Hit> Links = HitsOf(Action::OpenUrl);
    ASSERT_GE(Links.size(), 3u);
    for (const Hit& H : Links)
        EXPECT_EQ(H.Text, Address);
    // Each piece in the link colour, underlined.
    EXPECT_GE(CallsIn("drawLine", SpringLobbyView::kLinkPurple).size(), Links.size());
    std::size_t Purple = 0;
    for (const RendCall& Call : Rend.CallsNamed("drawTexturedQuads"))
        Purple += SameColour(Call.Color, SpringLobbyView::kLinkPurple);
    EXPECT_GE(Purple, Links.size());
    Click((Links[0].X1 + Links[0].X2) / 2, (Links[0].YTop + Links[0].YBottom) / 2);
}

TEST_F(pages_chat, LinkPiecesOfALine)
{
    using Piece = SpringLobbyView::ChatTextPiece;
    struct Case
    {
        const char* Text;
        std::vector<std::pair<std::string, bool>> Pieces;
    };
    const Case Cases[] = {
        {"no address here", {{"no address here", false}}},
        {"go http://a.example/x.", {{"go ", false}, {"http://a.example/x", true}, {".", false}}},
        {"(https://a.example/x) ok", {{"(", false}, {"https://a.example/x", true}, {") ok", false}}},
        {"https://a.example/x<b>", {{"https://a.example/x", true}, {"<b>", false}}},
        {"two http://a.b?! and https://c.d", {{"two ", false}, {"http://a.b", true}, {"?! and ", false}, {"https://c.d", true}}},
        {"HTTP://upper is plain", {{"HTTP://upper is plain", false}}},
        {"http://...", {{"http://", true}, {"...", false}}},
    };
    for (const Case& C : Cases) {
        std::vector<std::pair<std::string, bool>> Got;
        for (const Piece& P : SpringLobbyView::SplitChatLinkPieces(C.Text))
            Got.emplace_back(P.Text, P.Link);
        EXPECT_EQ(Got, C.Pieces) << C.Text;
    }

    // Drawn: a hit per address, the own name red wherever it stands.
    View->Hits.clear();
    Rend.Clear();
    View->DrawTextWithLinks(-0.5, 0.0, "hi BOBBY see http://x.example/p. bob", 13, SpringLobbyView::kText, "bob");
    const std::vector<Hit> Links = HitsOf(Action::OpenUrl);
    ASSERT_EQ(Links.size(), 1u);
    EXPECT_EQ(Links[0].Text, "http://x.example/p");
    EXPECT_NEAR(Links[0].X1, -0.5 + 13 * Cell(), 1e-9);
    EXPECT_NEAR(Links[0].X2, -0.5 + 31 * Cell(), 1e-9);
    std::vector<std::string> Red;
    for (const RendCall& Call : Rend.CallsNamed("drawTexturedQuads"))
        if (SameColour(Call.Color, SpringLobbyView::kRed))
            Red.push_back(video_test::ShowsText(Call, "BOB", *Font, 20) ? "BOB"
                          : video_test::ShowsText(Call, "bob", *Font, 20) ? "bob" : "?");
    EXPECT_EQ(Red, (std::vector<std::string>{"BOB", "bob"}));
}

TEST_F(pages_chat, WrapRepeatsThePrefixAndCutsOnCharacterBoundaries)
{
    const double C = Cell();
    struct Case
    {
        const char* What;
        std::string Prefix, Message;
        double Width; // in cells
        std::size_t MaxLines;
        Lines Expected;
    };
    const std::string Long = "https://h.example/" + std::string(12, 'z'); // 30 bytes
    const Case Cases[] = {
        {"words join under the prefix", "[m] a: ", "one two three four", 16, 0,
         {{"[m] a: one two", ""}, {"[m] a: three", ""}, {"[m] a: four", ""}}},
        {"blanks collapse", "> ", "  one\t\ttwo \n three  ", 40, 0, {{"> one two three", ""}}},
        {"a long word is cut at the last fitting byte", "> ", "abcdefghijkl", 7, 0,
         {{"> abcde", ""}, {"> fghij", ""}, {"> kl", ""}}},
        {"a word's fitting rest goes on with the next words", "> ", "abcdefg hi", 7, 0,
         {{"> abcde", ""}, {"> fg hi", ""}}},
        {"address pieces carry the whole address, the last too", "> ", Long + " x", 12, 0,
         {{"> " + Long.substr(0, 10), Long}, {"> " + Long.substr(10, 10), Long}, {"> " + Long.substr(20), Long},
          {"> x", ""}}},
        {"the limit holds after a piece", "> ", "abcdefghijkl more", 7, 2, {{"> abcde", ""}, {"> fghij", ""}}},
        {"the limit holds after a line", "> ", "aa bb cc", 5, 1, {{"> aa", ""}}},
        {"no width: the message as it came", "> ", "a  b", 0, 0, {{"> a  b", ""}}},
        {"an empty message is the prefix", "> ", " \t ", 10, 0, {{"> ", ""}}},
        {"a prefix wider than two thirds of the line is cut in its middle to that",
         "[a-very-long-channel] bob: ", "one two three four five", 20, 0,
         {{"[a-...] bob: one two", ""}, {"[a-...] bob: three", ""}, {"[a-...] bob: four", ""},
          {"[a-...] bob: five", ""}}},
        {"a line too narrow for an ellipsis keeps the prefix's head", "[very long] ", "abc", 4, 0,
         {{"[vab", ""}, {"[vc", ""}}},
        // Ours: never inside a character.
        {"three-byte characters stay whole", "> ", "日本語日本語", 9, 0, {{"> 日本", ""}, {"> 語日", ""}, {"> 本語", ""}}},
        {"a too narrow line takes one whole character", "> ", "日本", 3, 0, {{"> 日", ""}, {"> 本", ""}}},
    };
    for (const Case& K : Cases) {
        EXPECT_EQ(View->WrapChatMessageToWidth(K.Prefix, K.Message, K.Width * C, 13, K.MaxLines), K.Expected)
            << K.What;
    }
}

TEST_F(pages_chat, AHugeChannelNameAndMessageWrapToTextOfTheirOwnSize)
{
    // A server may send a channel name and a message of any length: the lines of one message
    // must grow with the message, not with the message times its line prefix.
    const std::string Name(32 * 1024, 'c');
    springlobby::ChannelState& Channel = AddChannel(Name, 1);
    Say(Channel, "bob", std::string(32 * 1024, 't'));
    Window->State.SelectedChannel = Name;
    DrawChatPage();
    std::size_t Bytes = 0;
    for (const SpringLobbyView::ChatWrapLine& Line : View->MainChatWrapCache)
        Bytes += Line.first.size() + Line.second.str().size();
    EXPECT_LT(Bytes, std::size_t(1) << 20);
    ASSERT_FALSE(View->MainChatWrapCache.empty());
    // Every line still names the channel and the sender.
    for (const SpringLobbyView::ChatWrapLine& Line : View->MainChatWrapCache) {
        ASSERT_TRUE(Line.first.starts_with("[ccc")) << Line.first.substr(0, 40);
        ASSERT_NE(Line.first.find("bob: t"), std::string::npos) << Line.first.substr(0, 40);
    }
    // The message is all there, line after line.
    std::size_t Message = 0;
    for (const SpringLobbyView::ChatWrapLine& Line : View->MainChatWrapCache)
        Message += Line.first.size() - (Line.first.find("bob: t") + 5);
    EXPECT_EQ(Message, 32u * 1024u);

    // A huge address too: its pieces share one copy of it.
    Say(Channel, "bob", "https://h.example/" + std::string(32 * 1024, 'z'));
    DrawChatPage();
    const SpringLobbyView::ChatWrapLine& Last = View->MainChatWrapCache.back();
    ASSERT_FALSE(Last.second.empty());
    EXPECT_EQ(&Last.second.str(), &View->MainChatWrapCache[View->MainChatWrapCache.size() - 2].second.str());
}

TEST_F(pages_chat, RosterNamesEndOnACharacterBoundary)
{
    AddChannel("pm:" + std::string(19, 'p') + "é" + "tail");
    springlobby::UserInfo U;
    U.Name = std::string(19, 'u') + "日本";
    Window->State.Users.push_back(U);
    AddChannel(std::string(18, 'c') + "é" + "x");
    View->ChatChannelsCollapsed = false;
    DrawChatPage();
    // Each row loses the middle of a name too long for the roster's width, so it never runs
    // into the messages and its end shows; the cut is never inside a character.
    const std::vector<Hit> Rows = HitsOf(Action::SelectChannel);
    ASSERT_FALSE(Rows.empty());
    const double Width = Rows[0].X2 - (Rows[0].X1 + 0.004) - 0.012;
    const std::string Peer = "@" + std::string(19, 'p') + "é" + "tail", User = std::string(19, 'u') + "日本",
                      Channel = "#" + std::string(18, 'c') + "é" + "x (0)";
    for (const std::string& Name : {Peer, User, Channel}) {
        const std::string Shown = View->FitTextMiddle(Name, Width, 20);
        EXPECT_NE(Shown, Name) << Name;
        EXPECT_TRUE(Drew(Shown)) << Shown;
        EXPECT_LE(View->MeasureTextAtSize(Shown, SpringLobbyView::TextPx(13)), Width) << Shown;
        // The name's start and end, each ending or starting on a character's first byte.
        const std::size_t Mark = Shown.find("...");
        ASSERT_NE(Mark, std::string::npos) << Shown;
        const std::string Head = Shown.substr(0, Mark), Tail = Shown.substr(Mark + 3);
        ASSERT_FALSE(Tail.empty()) << Shown;
        EXPECT_EQ(Name.compare(0, Head.size(), Head), 0) << Shown;
        EXPECT_EQ(Name.compare(Name.size() - Tail.size(), Tail.size(), Tail), 0) << Shown;
        EXPECT_EQ(GLUtf8::CharStart(Name, int(Head.size())), int(Head.size())) << Shown;
        EXPECT_EQ(GLUtf8::CharStart(Name, int(Name.size() - Tail.size())), int(Name.size() - Tail.size())) << Shown;
    }
}

TEST_F(pages_chat, WheelScrollingStopsAtBothEnds)
{
    springlobby::ChannelState& Main = AddChannel("main");
    for (int i = 0; i < 200; ++i)
        Say(Main, "bob", "line " + std::to_string(i));
    DrawChatPage();
    ASSERT_GT(View->MainChatMaxScrollLines, 100);
    EXPECT_TRUE(Drew("[main] bob: line 199"));
    const double X = (View->MainChatX1 + View->MainChatX2) / 2, Y = (View->MainChatYTop + View->MainChatYBottom) / 2;
    int Before = View->MainChatScrollLines;
    // A wheel step is a press; each is followed by a frame without it.
    for (int i = 0; i < 200; ++i) {
        Frame(X, Y, {3});
        Frame(X, Y);
        DrawChatPage();
    }
    EXPECT_GT(View->MainChatScrollLines, Before);
    EXPECT_EQ(View->MainChatScrollLines, View->MainChatMaxScrollLines);
    EXPECT_TRUE(Drew("[main] bob: line 0"));
    EXPECT_NEAR(View->MainChatScrollThumbTop, View->MainChatScrollTrackTop, 1e-9) << "the oldest: thumb at the top";
    for (int i = 0; i < 200; ++i) {
        Frame(X, Y, {4});
        Frame(X, Y);
        DrawChatPage();
    }
    EXPECT_EQ(View->MainChatScrollLines, 0);
    EXPECT_TRUE(Drew("[main] bob: line 199"));

    // The selectable lines are the drawn ones, in reading order.
    ASSERT_FALSE(View->SelectableChatLines.empty());
    EXPECT_EQ(View->SelectableChatLines.back().Text, "[main] bob: line 199");
    for (std::size_t k = 0; k < View->SelectableChatLines.size(); ++k)
        EXPECT_EQ(View->SelectableChatLines[k].Id, int(k));
}

TEST_F(pages_chat, CachedLinesEqualAFreshWrap)
{
    springlobby::ChannelState& Main = AddChannel("main");
    for (int i = 0; i < 50; ++i)
        Say(Main, "bob", "message " + std::to_string(i) + " with http://x.example/" + std::string(i * 3, 'q'));
    DrawChatPage();
    const std::vector<SpringLobbyView::SelectableChatLine> Cached = View->SelectableChatLines;
    View->MainChatWrapCacheEnabled = false;
    DrawChatPage();
    ASSERT_EQ(View->SelectableChatLines.size(), Cached.size());
    for (std::size_t k = 0; k < Cached.size(); ++k)
        EXPECT_EQ(View->SelectableChatLines[k].Text, Cached[k].Text);
    // A new message shows at once.
    View->MainChatWrapCacheEnabled = true;
    DrawChatPage();
    Say(Main, "eve", "newest");
    DrawChatPage();
    EXPECT_EQ(View->SelectableChatLines.back().Text, "[main] eve: newest");
    // A channel list rebuilt after a reconnect counts its revisions again.
    Window->State.Channels.clear();
    springlobby::ChannelState& Again = AddChannel("main");
    for (int i = 0; i < 51; ++i)
        Say(Again, "amy", "after the reconnect " + std::to_string(i));
    ASSERT_EQ(Again.MessageRevision, 51u);
    DrawChatPage();
    EXPECT_EQ(View->SelectableChatLines.back().Text, "[main] amy: after the reconnect 50");
    // A selected channel the list lacks shows the chat model's messages.
    springlobby::ChatMessage M;
    M.Channel = "gone";
    M.Sender = "srv";
    M.Text = "from the model";
    Window->Chat.Messages.push_back(M);
    Window->State.SelectedChannel = "gone";
    DrawChatPage();
    ASSERT_FALSE(View->SelectableChatLines.empty());
    EXPECT_EQ(View->SelectableChatLines.back().Text, "[gone] srv: from the model");
}

TEST_F(pages_log, NewestEntriesWithAnEllipsisForLongOnes)
{
    for (int i = 0; i < 300; ++i) {
        springlobby::ChatMessage M;
        M.Text = "entry " + std::to_string(i);
        M.IsServer = i % 2 == 1;
        Window->State.ServerLog.push_back(M);
    }
    Window->State.ServerLog.back().Text = "entry 299 " + std::string(400, 'w');
    Window->ActiveTab = 1;
    Draw();
    EXPECT_FALSE(Drew("entry 0"));
    EXPECT_TRUE(Drew("entry 298"));
    const std::vector<RendCall> Hot = TextCalls("entry 298");
    ASSERT_EQ(Hot.size(), 1u);
    EXPECT_TRUE(SameColour(Hot[0].Color, SpringLobbyView::kHot)) << "the lobby's own line";
    const std::vector<RendCall> Server = TextCalls("entry 297");
    ASSERT_EQ(Server.size(), 1u);
    EXPECT_TRUE(SameColour(Server[0].Color, SpringLobbyView::kText)) << "a server line";
    // The long one is one line ending in "...": the word that does not fit is left out.
    EXPECT_TRUE(Drew("entry 299..."));
    // Rows: one per entry from the top, as many as fit.
    const std::size_t Texts = Rend.CallsNamed("drawTexturedQuads").size();
    EXPECT_GT(Texts, 10u);
    EXPECT_LT(Texts, 60u);
}

} // namespace
