// The battle room's chat column on the recording renderer (no font: texts are not drawn, but
// their lines, hits, fills and underlines are): wrapped lines under a repeated prefix, sender
// cuts, host and system marks, link lines opened through the pointer handling, the scroll
// clamp and thumb, the wrap cache's keys, the line and input geometry, the clip's pixel box,
// and server text of any bytes and length.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "room_fixture.h"
#include "spring/lobbystate.h"

namespace {

using namespace lobbyview_test;
using Layout = SpringLobbyView::RoomLayout;

// The tests put messages, a host or a layout into the window's state, draw the chat through
// RoomChatDraw, then read what the view left behind: its line cache, selectable lines, hits and
// scroll fields, and the renderer's recorded calls. The geometry helpers work out the expected
// slots from the layout on their own, so a changed constant in the view shows up as a mismatch
// here. State carries over between draws within a test, above all the cache and the scroll
// position, so the order of draws matters.
class room_chat : public RoomPageFixture<LobbyViewTest>
{
protected:
    // The base fixture has to come first, since the rest uses the Window and View it provides. The
    // battle joined here is the one Battle() later finds at the back of the list.
    void SetUp() override
    {
        RoomPageFixture<LobbyViewTest>::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the lines below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        // Addresses are collected instead of reaching a browser, so a test can compare exactly
        // what a click would have opened.
        Window->OnOpenUrlInBrowser = [this](const std::string& Url) { Opened.push_back(Url); };
        JoinRoom({{"me"}, {"Host"}, {"bob"}});
        // One whole frame, so that the view knows its rectangle for the pointer.
        Draw();
    }
    // Needs at least one battle in the state, which JoinRoom in SetUp provides. The reference is
    // writable, so tests can change the host or title between two draws.
    springlobby::BattleInfo& Battle() { return Window->State.Battles.back(); }
    // The view's own scales and split ratio go in, so the result is comparable with the positions
    // the view computes. The defaults span the full width and leave the strip above 0.9 free.
    Layout RoomChatLayout(double X1 = -1.0, double YTop = 0.9, double X2 = 1.0, double YBottom = -1.0) const
    {
        return SpringLobbyView::ComputeRoomLayout(X1, YTop, X2, YBottom, View->LayoutScaleX, View->LayoutScaleY,
                                                  View->RoomChatSplitRatio, Screen.Width,
                                                  2.0 * View->HalfCellHeight(13));
    }
    // What the room page does for its chat within one frame.
    void RoomChatDraw(const Layout& L)
    {
        // Recorded calls, hits, selectable lines and the id counter are emptied before each draw,
        // so counts and ids belong to this one frame. The line cache and the scroll position are
        // left alone on purpose: the cache and clamp tests depend on them surviving from draw to
        // draw.
        Rend.Clear();
        View->Hits.clear();
        View->SelectableChatLines.clear();
        View->NextSelectableChatLineId = 0;
        Rend.beginFrame();
        View->DrawRoomChat(L, Battle());
        Rend.endFrame();
    }
    // Adds the message straight to the "battle" channel, past the protocol parser. The fixed
    // default time makes prefixes predictable: sender "bob" gives "[09:15:00] bob: ".
    void RoomChatSay(const std::string& Sender, const std::string& Text, bool bServer = false,
                     const std::string& Timestamp = "09:15:00")
    {
        springlobby::ChatMessage M;
        M.Channel = "battle";
        M.Sender = Sender;
        M.Text = Text;
        M.IsServer = bServer;
        M.Timestamp = Timestamp;
        springlobby::AddChannelMessage(Window->State, M);
    }
    // One slot is the wrapped text height at size 13 plus a gap of 0.006. The slot counts and line
    // positions expected below are multiples of this.
    double RoomChatLineH() const { return View->WrappedTextLineHeight(13) + 0.006; }
    // The first line's centre: its slot starts at the chat area's top.
    double RoomChatFirstY(const Layout& L) const { return L.ChatTop - RoomChatLineH() / 2.0; }
    // As many slots as lie between the area's top and 0.028 (or half a slot) above its bottom.
    int RoomChatVisible(const Layout& L) const
    {
        // The area's bottom edge is YBottom + 0.141, above the input row. A line's centre must
        // stay at least 0.028 above it, or half a slot where that is more.
        const double Lowest = L.YBottom + 0.141 + std::max(0.028, RoomChatLineH() / 2.0);
        // The quotient counts the steps below the first centre, and the first slot itself adds
        // one: room for 5.4 steps gives 5 + 1 = 6 lines. Truncation goes towards zero, so -0.5
        // still gives one line, while -1.5 gives none.
        return std::max(0, static_cast<int>(std::trunc((RoomChatFirstY(L) - Lowest) / RoomChatLineH())) + 1);
    }
    // A test that edits Messages through this reference must also raise MessageRevision, or the
    // view goes on drawing its cached lines.
    springlobby::ChannelState& RoomChatChannel()
    {
        return springlobby::EnsureChannel(Window->State, "battle");
    }
    // The corners are compared exactly after conversion to float, without a tolerance, so callers
    // must build them from the same expressions as the view.
    bool RoomChatHasRect(const GLColor& Colour, double X1, double YTop, double X2, double YBottom) const
    {
        for (const RendCall& Call : CallsIn("drawRect", Colour))
            if (Call.Args == std::vector<float>{float(X1), float(YTop), float(X2), float(YBottom)})
                return true;
        return false;
    }
    // The order is the drawing order, from the top slot down, so the newest visible line comes
    // last.
    std::vector<std::string> RoomChatShown() const
    {
        std::vector<std::string> Texts;
        for (const SpringLobbyView::SelectableChatLine& Line : View->SelectableChatLines)
            Texts.push_back(Line.Text);
        return Texts;
    }

    std::vector<std::string> Opened;
};

TEST_F(room_chat, ContinuationLinesRepeatTheTimestampSenderAndColon)
{
    std::string Message;
    // The trailing space after each word matters: the check below puts one space after each
    // wrapped line, and so rebuilds the message including its end.
    for (int i = 0; i < 40; ++i)
        Message += "word" + std::to_string(i) + " ";
    RoomChatSay("bob", Message);
    const Layout L = RoomChatLayout();
    RoomChatDraw(L);

    const auto& Cache = View->RoomChatLineCache;
    // Three lines mean at least two continuations, so the prefix is checked beyond the first
    // break.
    ASSERT_GE(Cache.size(), 3u);
    std::string Joined;
    for (const SpringLobbyView::RoomChatDrawLine& Line : Cache) {
        EXPECT_EQ(Line.Prefix, "[09:15:00] bob: ");
        EXPECT_EQ(Line.Timestamp, "09:15:00");
        EXPECT_EQ(Line.Sender, "bob");
        ASSERT_TRUE(Line.Text.starts_with(Line.Prefix)) << Line.Text;
        // Text starts 0.008 inside the left edge and must end 0.028 before the right one, which
        // keeps it clear of the scroll bar. The prefix counts towards this width; 1e-9 allows for
        // rounding in the sums.
        EXPECT_LE(View->MeasureTextAdvance(Line.Text, 13), L.Xl - 0.028 - (L.X1 + 0.008) + 1e-9);
        // A break swallows the space it falls on, so cutting off the prefix and adding one space
        // gives back the original text.
        Joined += Line.Text.substr(Line.Prefix.size()) + " ";
    }
    EXPECT_EQ(Joined, Message) << "the lines hold the message's words in order";
    // Every line is drawn and selectable with its whole text, prefix included.
    std::vector<std::string> Expected;
    for (const SpringLobbyView::RoomChatDrawLine& Line : Cache)
        Expected.push_back(Line.Text);
    EXPECT_EQ(RoomChatShown(), Expected);

    // Without a timestamp the message shows the time of the rebuild.
    RoomChatSay("bob", "late", false, "");
    // The time now comes from the clock, so the test checks its shape, eight characters with a
    // colon at index 2, and that the prefix repeats the same value.
    RoomChatDraw(L);
    const SpringLobbyView::RoomChatDrawLine& Late = View->RoomChatLineCache.back();
    ASSERT_EQ(Late.Timestamp.size(), 8u);
    EXPECT_EQ(Late.Timestamp[2], ':');
    EXPECT_EQ(Late.Prefix, "[" + Late.Timestamp + "] bob: ");
}

TEST_F(room_chat, SendersAreCutToSixteenBytesInTheirMiddleOnCharacterBoundaries)
{
    // Senders alike but for their ends stay apart: the middle goes, marked.
    struct Case
    {
        std::string Sender, Shown;
    };
    const std::string Fifteen(15, 'a');
    const std::string Face = "\xF0\x9F\x98\x80";
    // A long name keeps 4 bytes in front, three dots and up to 9 bytes at the end, 16 in all:
    // "seventeen_chars_x" has 17 bytes and becomes "seve" + "..." + "n_chars_x". Five four-byte
    // faces are 20 bytes; 9 bytes from the end would begin inside a character, so the tail shrinks
    // to 8 and the result has 15 bytes.
    const Case Cases[] = {
        {"exactlysixteen16", "exactlysixteen16"},
        {"seventeen_chars_x", "seve...n_chars_x"},
        {Fifteen + "\xC3\xA9", "aaaa...aaaaaaa\xC3\xA9"}, // a two-byte letter kept whole at the end
        {std::string(11, 'b') + "\xE2\x82\xAC\xE2\x82\xAC", "bbbb...bbb\xE2\x82\xAC\xE2\x82\xAC"},
        {Face + Face + Face + Face + Face, Face + "..." + Face + Face},
        {"", ""},
    };
    for (const Case& C : Cases)
        RoomChatSay(C.Sender, "hi");
    RoomChatDraw(RoomChatLayout());
    // Each "hi" fits on one line, so cache line k belongs to case k. The size has to be asserted
    // before the loop indexes the cache.
    ASSERT_EQ(View->RoomChatLineCache.size(), std::size(Cases));
    for (std::size_t k = 0; k < std::size(Cases); ++k) {
        const SpringLobbyView::RoomChatDrawLine& Line = View->RoomChatLineCache[k];
        EXPECT_EQ(Line.Sender, Cases[k].Shown) << k;
        EXPECT_EQ(Line.Text, "[09:15:00] " + Cases[k].Shown + ": hi") << k;
    }
}

// Senders alike but for their middle would all read "Ünï...t_Indeed" cut to sixteen bytes;
// each keeps the part where it differs, while a sender whose cut reads as no other's keeps
// its usual cut.
TEST_F(room_chat, SendersAlikeButForTheirMiddleStayApart)
{
    // The literal is split because a hex escape takes in as many hex digits as follow it: "\xAF"
    // directly before "c", or "\xB8" directly before "d", would be read as one longer escape.
    const std::string U = "\xC3\x9Cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9_";
    const std::vector<std::string> Senders = {U + "Alpha1_of_the_front_Indeed", U + "Bravo2_of_the_front_Indeed",
                                              U + "Delta3_of_the_front_Indeed", "seventeen_chars_x"};
    for (const std::string& Sender : Senders)
        RoomChatSay(Sender, "hi");
    RoomChatDraw(RoomChatLayout());
    ASSERT_EQ(View->RoomChatLineCache.size(), Senders.size());
    for (std::size_t k = 0; k < Senders.size(); ++k) {
        const std::string& Shown = View->RoomChatLineCache[k].Sender;
        EXPECT_NE(Shown.find("..."), std::string::npos) << Shown;
        // Comparing each name with those before it covers each pair once, six comparisons for four
        // senders.
        for (std::size_t Other = 0; Other < k; ++Other)
            EXPECT_NE(Shown, View->RoomChatLineCache[Other].Sender) << Senders[k] << " / " << Senders[Other];
    }
    EXPECT_NE(View->RoomChatLineCache[0].Sender.find("Alpha1"), std::string::npos)
        << View->RoomChatLineCache[0].Sender;
    // This name is 17 bytes long and its ordinary cut clashes with none of the others, so it must
    // come out the same as when it stands alone.
    EXPECT_EQ(View->RoomChatLineCache[3].Sender, "seve...n_chars_x");
}

TEST_F(room_chat, HostServerAndSystemLinesAreMarked)
{
    struct Case
    {
        const char* Sender;
        bool bServer, bFromHost, bSystem;
    };
    // Two separate things make a system line: the server flag, whatever the name, as for
    // "ChanServ", or the exact name "system" without the flag. "System" with a capital is an
    // ordinary sender.
    const Case Cases[] = {
        {"Host", false, true, false},
        {"host", false, false, false}, // the host is compared byte for byte
        {"ChanServ", true, false, true},
        {"system", false, false, true},
        {"System", false, false, false},
        {"bob", false, false, false},
    };
    for (const Case& C : Cases)
        RoomChatSay(C.Sender, "a line", C.bServer);
    RoomChatDraw(RoomChatLayout());
    ASSERT_EQ(View->RoomChatLineCache.size(), std::size(Cases));
    for (std::size_t k = 0; k < std::size(Cases); ++k) {
        EXPECT_EQ(View->RoomChatLineCache[k].FromHost, Cases[k].bFromHost) << Cases[k].Sender;
        EXPECT_EQ(View->RoomChatLineCache[k].System, Cases[k].bSystem) << Cases[k].Sender;
    }

    // A battle without a host marks nobody, not even an empty sender.
    RoomChatSay("", "nameless");
    // With both names empty, a plain comparison of sender and host would match. The host must
    // therefore be non-empty before a line can be marked as the host's.
    Battle().Host.clear();
    RoomChatDraw(RoomChatLayout());
    for (const SpringLobbyView::RoomChatDrawLine& Line : View->RoomChatLineCache)
        EXPECT_FALSE(Line.FromHost) << Line.Text;
}

TEST_F(room_chat, LinkLinesOpenTheirWholeAddress)
{
    // Through the window's protocol handling, as the server sends it.
    const std::string Address = "https://example.com/maps/" + std::string(160, 'q');
    Window->ApplyProtocolLine("SAIDBATTLE Host get " + Address + " now");
    // The full stop after the x is sentence punctuation and must not become part of the link, as
    // the short hit below confirms.
    Window->ApplyProtocolLine("SAIDBATTLE bob see http://a.example/x. ok");
    const Layout L = RoomChatLayout();
    RoomChatDraw(L);

    std::size_t LinkLines = 0;
    // LinkOverride is set on the pieces of a broken address, each carrying the whole of it. The
    // short link fits on its line, so it has a hit but no override.
    for (const SpringLobbyView::RoomChatDrawLine& Line : View->RoomChatLineCache)
        if (!Line.LinkOverride.empty()) {
            EXPECT_EQ(Line.LinkOverride, Address);
            ++LinkLines;
        }
    ASSERT_GE(LinkLines, 2u) << "the address is too long for one line";

    // The hits are copied into these vectors, so they stay usable after a click draws a new frame
    // and replaces the view's own list.
    std::vector<Hit> Whole, Short;
    for (const Hit& H : HitsOf(Action::OpenUrl))
        (H.Text == Address ? Whole : Short).push_back(H);
    // Together with the check for at least two link lines, this makes Whole[1] below a valid
    // index.
    ASSERT_EQ(Whole.size(), LinkLines);
    ASSERT_EQ(Short.size(), 1u);
    EXPECT_EQ(Short[0].Text, "http://a.example/x");
    // Each piece is underlined in the link colour and its hit starts after the prefix.
    EXPECT_EQ(CallsIn("drawLine", SpringLobbyView::kLinkPurple).size(), LinkLines + 1);
    const double Cell = View->MeasureTextAdvance("M", 13);
    const std::string& Prefix = View->RoomChatLineCache.front().Prefix;
    // The long address starts on a fresh line after "get", so even its first piece begins directly
    // behind the prefix. Multiplying one cell by the prefix's byte count works because this prefix
    // is plain ASCII and each character is one cell wide.
    for (const Hit& H : Whole)
        EXPECT_NEAR(H.X1, L.X1 + 0.008 + Cell * double(Prefix.size()), 1e-9);

    // A click on a piece opens the whole address, not the piece shown.
    const Hit& Piece = Whole[1];
    Click((Piece.X1 + Piece.X2) / 2, (Piece.YTop + Piece.YBottom) / 2);
    EXPECT_EQ(Opened, (std::vector<std::string>{Address}));
    // Emptied so that the second click is compared on its own.
    Opened.clear();
    Click((Short[0].X1 + Short[0].X2) / 2, (Short[0].YTop + Short[0].YBottom) / 2);
    EXPECT_EQ(Opened, (std::vector<std::string>{"http://a.example/x"}));
}

TEST_F(room_chat, ScrollingShowsOlderLinesAndClamps)
{
    const Layout L = RoomChatLayout();
    const int V = RoomChatVisible(L);
    // The end of this test cuts the channel to two messages and expects spare slots, which takes
    // at least three.
    ASSERT_GE(V, 3);
    // Twenty more lines than fit make the largest scroll offset 20, whatever the slot count turns
    // out to be.
    const int Count = V + 20;
    for (int i = 0; i < Count; ++i)
        RoomChatSay("bob", "line " + std::to_string(i));
    const auto LineText = [](int i) { return "[09:15:00] bob: line " + std::to_string(i); };
    // The range is half-open: From is included, To is not.
    const auto ShownRange = [&](int From, int To) {
        std::vector<std::string> Texts;
        for (int i = From; i < To; ++i)
            Texts.push_back(LineText(i));
        return Texts;
    };
    const double lh = RoomChatLineH();

    RoomChatDraw(L);
    EXPECT_EQ(View->RoomChatMaxScrollLines, 20);
    EXPECT_EQ(RoomChatShown(), ShownRange(20, Count)) << "the newest V lines";
    ASSERT_EQ(View->SelectableChatLines.size(), static_cast<std::size_t>(V));
    // The lowest slot's centre lies V - 1 steps below the first. A line's selection box reaches
    // 0.46 of a slot above its centre.
    const double LowestY = RoomChatFirstY(L) - double(V - 1) * lh;
    EXPECT_NEAR(View->SelectableChatLines.back().YTop, LowestY + 0.46 * lh, 1e-9) << "the newest in the lowest slot";
    EXPECT_NEAR(View->RoomChatScrollThumbBottom, View->RoomChatScrollTrackBottom, 1e-9) << "thumb at the bottom";
    const double ThumbH = View->RoomChatScrollThumbTop - View->RoomChatScrollThumbBottom;
    const double Track = View->RoomChatScrollTrackTop - View->RoomChatScrollTrackBottom;
    // The thumb covers the visible share of the track but never less than 0.04: with 30 of 50
    // lines visible it would take 0.6 of the track.
    EXPECT_NEAR(ThumbH, std::max(0.04, double(V) / Count * Track), 1e-9);
    EXPECT_TRUE(RoomChatHasRect(SpringLobbyView::kHot, L.Xl - 0.016, View->RoomChatScrollThumbTop, L.Xl - 0.006,
                                View->RoomChatScrollThumbBottom));

    struct Case
    {
        int Stored, Clamped;
    };
    for (const Case C : {Case{7, 7}, Case{1000, 20}, Case{-5, 0}}) {
        View->RoomChatScrollLines = C.Stored;
        RoomChatDraw(L);
        EXPECT_EQ(View->RoomChatScrollLines, C.Clamped) << C.Stored;
        EXPECT_EQ(RoomChatShown(), ShownRange(20 - C.Clamped, Count - C.Clamped)) << C.Stored;
    }
    View->RoomChatScrollLines = 20;
    RoomChatDraw(L);
    EXPECT_NEAR(View->RoomChatScrollThumbTop, View->RoomChatScrollTrackTop, 1e-9) << "thumb at the top";

    // The wheel over the chat goes back three lines a step and stops at the oldest.
    View->RoomChatScrollLines = 0;
    RoomChatDraw(L);
    // The middle of the area as last drawn, so the wheel acts on the chat rather than on another
    // part of the page.
    const double Mx = (L.X1 + L.Xl) / 2, My = (View->RoomChatYTop + View->RoomChatYBottom) / 2;
    Frame(Mx, My, {Mouse::kWheelUp});
    Frame(Mx, My);
    RoomChatDraw(L);
    EXPECT_EQ(RoomChatShown(), ShownRange(17, Count - 3));
    // Ten more steps would bring the offset to 3 + 30 = 33, so the limit of 20 has to stop it.
    for (int i = 0; i < 10; ++i) {
        Frame(Mx, My, {Mouse::kWheelUp});
        Frame(Mx, My);
    }
    RoomChatDraw(L);
    EXPECT_EQ(RoomChatShown(), ShownRange(0, V));

    // Fewer lines than slots: nothing to scroll, the thumb is the whole track.
    RoomChatChannel().Messages.resize(2);
    // The messages were changed directly, so the revision must be raised by hand for the cache to
    // notice. The old offset is still at its limit here, and the next draw must bring it back to
    // 0.
    ++RoomChatChannel().MessageRevision;
    RoomChatDraw(L);
    EXPECT_EQ(View->RoomChatMaxScrollLines, 0);
    EXPECT_EQ(View->RoomChatScrollLines, 0);
    EXPECT_EQ(RoomChatShown(), ShownRange(0, 2));
    EXPECT_NEAR(View->SelectableChatLines.front().YTop, RoomChatFirstY(L) + 0.46 * lh, 1e-9) << "from the top slot";
    EXPECT_DOUBLE_EQ(View->RoomChatScrollThumbTop, View->RoomChatScrollTrackTop);
    EXPECT_DOUBLE_EQ(View->RoomChatScrollThumbBottom, View->RoomChatScrollTrackBottom);
    EXPECT_TRUE(RoomChatHasRect(SpringLobbyView::kDim, L.Xl - 0.016, View->RoomChatScrollTrackTop, L.Xl - 0.006,
                                View->RoomChatScrollTrackBottom));
}

TEST_F(room_chat, CacheIsRebuiltOnlyWhenAKeyChanges)
{
    RoomChatSay("Host", "from the host");
    RoomChatSay("Rehost", "from the new host");
    // A page whose wrap width is 0.05 thousandths above a whole number of thousandths.
    Layout L = RoomChatLayout(-1.0, 0.9, 0.9, -1.0);
    const double ww = L.Xl - 0.028 - (L.X1 + 0.008);
    // With a width of 1.23456 the target is 1.23505, so the edge moves by 0.00049; this relies on
    // the chat's right edge following X2 one for one. The cache key is the width rounded to
    // thousandths: 0.4 more gives 1235.45 and still rounds to 1235, while 0.6 more gives 1235.65
    // and rounds to 1236.
    const double Base = 0.9 + (std::round(ww * 1000.0) + 0.05) / 1000.0 - ww;
    const auto At = [&](double X2) { return RoomChatLayout(-1.0, 0.9, X2, -1.0); };
    RoomChatDraw(At(Base));
    ASSERT_EQ(View->RoomChatLineCache.size(), 2u);
    EXPECT_GE(View->RoomChatLineCache.capacity(), 2u);
    EXPECT_TRUE(View->RoomChatLineCache[0].FromHost);
    EXPECT_FALSE(View->RoomChatLineCache[1].FromHost);

    // A marked cache line shows whether the next frame drew from the cache or wrapped anew.
    const auto Mark = [&] { View->RoomChatLineCache[0].Text = "marked"; };
    const auto Reused = [&] { return !View->SelectableChatLines.empty() && View->SelectableChatLines[0].Text == "marked"; };
    struct Case
    {
        const char* What;
        std::function<void()> Change;
        bool bReused;
    };
    // The cases build on one another and must keep their order: "back by 0.6 thousandths" needs
    // the wider page before it, and the edit changes Messages[2], which the new message has just
    // added.
    const Case Cases[] = {
        {"nothing changed", [] {}, true},
        {"the width changed by 0.4 thousandths", [&] { L = At(Base + 0.0004); }, true},
        {"the width changed by 0.6 thousandths", [&] { L = At(Base + 0.0006); }, false},
        {"back by 0.6 thousandths", [&] { L = At(Base); }, false},
        {"a new message", [&] { RoomChatSay("bob", "more"); }, false},
        {"an edited message list of the same length",
         [&] {
             auto& Channel = RoomChatChannel();
             Channel.Messages[2].Text = "edited";
             // The number of messages stays the same, so the revision is what tells the view that
             // the text has changed.
             ++Channel.MessageRevision;
         },
         false},
        {"a rehost", [&] { Battle().Host = "Rehost"; }, false},
        {"the battle's other fields", [&] { Battle().Title = "renamed"; }, true},
    };
    // The same width as the draw that filled the cache, so that the first case really changes
    // nothing.
    L = At(Base);
    for (const Case& C : Cases) {
        // The mark must be set anew for each case, since a rebuild in the case before has
        // overwritten it.
        Mark();
        C.Change();
        RoomChatDraw(L);
        EXPECT_EQ(Reused(), C.bReused) << C.What;
    }
    // The rehost marked the new host's lines.
    ASSERT_EQ(View->RoomChatLineCache.size(), 3u);
    EXPECT_FALSE(View->RoomChatLineCache[0].FromHost);
    EXPECT_TRUE(View->RoomChatLineCache[1].FromHost);
    EXPECT_EQ(View->RoomChatLineCache[2].Text, "[09:15:00] bob: edited");
}

TEST_F(room_chat, LineAndInputGeometry)
{
    RoomChatSay("bob", "one");
    Window->ChatDraft = "draft";
    // A page set in from the screen's borders, so that a position measured from the screen instead
    // of the layout would not pass by chance.
    const Layout L = RoomChatLayout(-0.95, 0.85, 0.95, -0.9);
    RoomChatDraw(L);
    const double lh = RoomChatLineH();
    EXPECT_DOUBLE_EQ(View->RoomChatX1, L.X1);
    EXPECT_DOUBLE_EQ(View->RoomChatYTop, L.ChatTop);
    EXPECT_DOUBLE_EQ(View->RoomChatX2, L.Xl);
    EXPECT_DOUBLE_EQ(View->RoomChatYBottom, L.YBottom + 0.141);
    EXPECT_DOUBLE_EQ(View->RoomChatScrollX1, L.Xl - 0.018);
    EXPECT_DOUBLE_EQ(View->RoomChatScrollX2, L.Xl - 0.004);
    EXPECT_DOUBLE_EQ(View->RoomChatScrollTrackTop, View->RoomChatYTop - 0.01);
    EXPECT_DOUBLE_EQ(View->RoomChatScrollTrackBottom, View->RoomChatYBottom + 0.01);

    ASSERT_EQ(View->SelectableChatLines.size(), 1u);
    const SpringLobbyView::SelectableChatLine& Line = View->SelectableChatLines[0];
    EXPECT_EQ(Line.Id, 0);
    EXPECT_EQ(View->NextSelectableChatLineId, 1);
    EXPECT_DOUBLE_EQ(Line.X1, L.X1);
    EXPECT_DOUBLE_EQ(Line.X2, L.Xl - 0.022);
    EXPECT_DOUBLE_EQ(Line.TextX, L.X1 + 0.008);
    // The heading above the area, the first line's slot inside it from its top: the line's
    // selection and text stay under the heading and inside the area's clip.
    EXPECT_LT(L.ChatTop, L.Heading);
    // The centre is half a slot below the top and the box reaches 0.46 of a slot either way,
    // giving 0.04 and 0.96. Neighbouring lines' boxes are thus 0.08 of a slot apart and do not
    // overlap.
    EXPECT_NEAR(Line.YTop, L.ChatTop - 0.04 * lh, 1e-9);
    EXPECT_NEAR(Line.YBottom, L.ChatTop - 0.96 * lh, 1e-9);
    EXPECT_LE(Line.YTop, View->RoomChatYTop);
    EXPECT_GE(Line.YBottom, View->RoomChatYBottom);

    // The area's fill and its two edges.
    const GLColor Fill(0.01f, 0.018f, 0.026f, 0.72f), Edge(0.045f, 0.12f, 0.145f, 1.0f);
    const auto Fills = CallsIn("drawRect", Fill);
    ASSERT_EQ(Fills.size(), 1u);
    EXPECT_EQ(Fills[0].Args, (std::vector<float>{float(L.X1), float(L.ChatTop), float(L.Xl),
                                                 float(L.YBottom + 0.141)}));
    EXPECT_EQ(CallsIn("drawLine", Edge).size(), 2u);

    // The chat input uses the same action as the login fields, and the hit's Value tells which
    // field it is. It ends at Xl - 0.105 and the send button starts at Xl - 0.095, a gap of 0.01.
    const std::vector<Hit> Fields = HitsOf(Action::LoginField);
    ASSERT_EQ(Fields.size(), 1u);
    EXPECT_EQ(Fields[0].Value, static_cast<int>(SpringLobbyWindow::LoginField::Chat));
    EXPECT_DOUBLE_EQ(Fields[0].X2, L.Xl - 0.105);
    EXPECT_DOUBLE_EQ(Fields[0].YTop, L.YBottom + 0.074);
    const std::vector<Hit> Send = HitsOf(Action::Chat);
    ASSERT_EQ(Send.size(), 1u);
    EXPECT_EQ(Send[0].Value, 0);
    EXPECT_DOUBLE_EQ(Send[0].X1, L.Xl - 0.095);
    EXPECT_DOUBLE_EQ(Send[0].YTop, L.YBottom + 0.074);
    EXPECT_DOUBLE_EQ(Send[0].X2, L.Xl);
    EXPECT_DOUBLE_EQ(Send[0].YBottom, L.YBottom + 0.03);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
}

TEST_F(room_chat, WithoutABattleChannelOnlyTheFrameIsDrawn)
{
    // Removes the channel itself, not just its messages, so the draw has to cope with finding
    // none. The frame, the scroll bar and the send button must still appear.
    Window->State.Channels.clear();
    const Layout L = RoomChatLayout();
    RoomChatDraw(L);
    EXPECT_TRUE(View->RoomChatLineCache.empty());
    EXPECT_TRUE(View->SelectableChatLines.empty());
    EXPECT_EQ(View->RoomChatMaxScrollLines, 0);
    EXPECT_TRUE(RoomChatHasRect(SpringLobbyView::kDim, L.Xl - 0.016, View->RoomChatScrollTrackTop, L.Xl - 0.006,
                                View->RoomChatScrollTrackBottom))
        << "the whole-track thumb";
    EXPECT_EQ(HitsOf(Action::Chat).size(), 1u);
    EXPECT_TRUE(HitsOf(Action::OpenUrl).empty());

    // Another channel's messages are not the room's.
    springlobby::ChatMessage M;
    M.Channel = "main";
    M.Sender = "bob";
    M.Text = "elsewhere";
    springlobby::AddChannelMessage(Window->State, M);
    RoomChatDraw(RoomChatLayout());
    EXPECT_TRUE(View->SelectableChatLines.empty());
}

TEST_F(room_chat, ServerTextOfAnyBytesAndLength)
{
    std::string Bytes;
    // Takes in the zero byte, line breaks and bytes above 127, which do not form valid UTF-8 in
    // this order.
    for (int i = 0; i < 256; ++i)
        Bytes += static_cast<char>(i);
    std::string Huge;
    // 3000 overlapping windows of 40 bytes with a space after each, 123000 bytes in all. The
    // highest start is 199, so a window ends at byte 238 at the latest and is never cut short.
    for (int i = 0; i < 3000; ++i)
        Huge += Bytes.substr(static_cast<std::size_t>(i % 200), 40) + " ";
    RoomChatSay(std::string(5000, '\xFF'), Huge);
    RoomChatSay("bob", "x y", false, std::string(300, '\x80'));
    // Each 0xE2 announces a three-byte character that never follows, and there is no space to wrap
    // at, so both link detection and breaking have to get through malformed text.
    RoomChatSay(Bytes, "https://" + std::string(20000, '\xE2'));
    for (int i = 0; i < 200; ++i)
        RoomChatSay("p" + std::to_string(i), Bytes);
    const Layout L = RoomChatLayout();
    RoomChatDraw(L);
    for (const SpringLobbyView::RoomChatDrawLine& Line : View->RoomChatLineCache)
        ASSERT_LE(Line.Sender.size(), 16u);
    EXPECT_EQ(View->SelectableChatLines.size(), static_cast<std::size_t>(RoomChatVisible(L)));
    // Far beyond any real offset yet still within int, so the draw must bring it down to the
    // maximum.
    View->RoomChatScrollLines = 1 << 30;
    RoomChatDraw(L);
    EXPECT_EQ(View->RoomChatScrollLines, View->RoomChatMaxScrollLines);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();

    // A page too narrow to wrap in: each message is one line.
    const Layout Narrow = RoomChatLayout(-1.0, 0.9, -0.6, -1.0);
    // Confirms that the text's right limit is not to the right of its start, so the wrap width is
    // zero or negative and no character could fit.
    ASSERT_LE(Narrow.Xl - 0.028, Narrow.X1 + 0.008);
    RoomChatDraw(Narrow);
    EXPECT_EQ(View->RoomChatLineCache.size(), RoomChatChannel().Messages.size());
}

TEST_F(room_chat, ClipBoxInPixels)
{
    struct Case
    {
        const char* What;
        double X1, YTop, X2, YBottom;
        int W, H;
        bool bClip;
        // Left, bottom, width and height in pixels, with the origin at the lower left.
        int Box[4];
    };
    const double Nan = std::nan("");
    // An edge at v falls on pixel (v + 1) / 2 times the size; low edges round down and high edges
    // up. At 101 wide, -0.5 and 0.5 give 25.25 and 75.75, so the box runs from 25 to 76 and is 51
    // wide. At 51 high, 12.75 and 38.25 give 12 to 39, a height of 27. The 0 by 0 screen counts as
    // one pixel.
    const Case Cases[] = {
        {"edges rounded outward", -0.5, 0.5, 0.5, -0.5, 101, 51, true, {25, 12, 51, 27}},
        {"whole pixels stay", -1.0, 1.0, 0.0, 0.0, 100, 50, true, {0, 25, 50, 25}},
        {"held to the screen", -3.0, 5.0, 0.5, -0.5, 100, 100, true, {0, 25, 75, 75}},
        {"a sliver keeps a pixel", 0.125, 0.375, 0.1251, 0.25, 100, 100, true, {56, 62, 1, 7}},
        {"wholly left of the screen", -3.0, 0.5, -1.5, -0.5, 100, 100, false, {}},
        {"wholly right of the screen", 1.2, 0.5, 1.5, -0.5, 100, 100, false, {}},
        {"wholly above the screen", -0.5, 3.0, 0.5, 1.5, 100, 100, false, {}},
        {"empty width", 0.2, 0.5, 0.2, -0.5, 100, 100, false, {}},
        {"empty height", -0.5, 0.1, 0.5, 0.1, 100, 100, false, {}},
        {"not a number", Nan, 0.5, 0.5, -0.5, 100, 100, false, {}},
        {"no drawable size", -0.5, 0.5, 0.5, -0.5, 0, 0, true, {0, 0, 1, 1}},
    };
    for (const Case& C : Cases) {
        // Filled with a value that no expected box contains, so an element left unwritten is
        // noticed.
        int Box[4] = {-7, -7, -7, -7};
        EXPECT_EQ(SpringLobbyView::RoomChatClipPixels(C.X1, C.YTop, C.X2, C.YBottom, C.W, C.H, Box), C.bClip)
            << C.What;
        // The box has a meaning only when the function returns true, so its contents are not
        // compared for the rejected cases.
        if (C.bClip) {
            EXPECT_EQ(std::vector<int>(Box, Box + 4), std::vector<int>(C.Box, C.Box + 4)) << C.What;
        }
    }
}

} // namespace
