// Received user, channel and chat lines: one rank query per identity for the window's life,
// the ranks of "USERINFO", "FAILED" and "CLIENTSTATUS" reaching users and battle records,
// channel membership, channel lines of battle channels copied to "battle", the ring word rule
// of chat lines and the 2 s gap of rings, and rings whose audio start hangs. Bad server data
// (huge, empty or punctuation-only names, invalid UTF-8, 5,000 members) is taken without harm.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "lobbychat_fixture.h"

namespace {

using lobbywin_test::gLobbyWinTicks;

// Lookups for users and battle records in the window's state, so tests can send one protocol line
// and compare the result. A battle record is held twice, in the participant list and in
// KnownBattleStatuses, and the rank tests check both copies.
class chat_lines : public lobbychat_test::LobbyChatTest
{
protected:
    // Compares names exactly, case and punctuation included, so "Bob" and "bob" are two users
    // here. The pointer refers into the window's user list, and a line that adds or removes users
    // may invalidate it, so tests look the user up again instead of keeping it.
    const springlobby::UserInfo* User(const std::string& Name) const
    {
        for (const springlobby::UserInfo& U : Window->State.Users)
            if (U.Name == Name)
                return &U;
        return nullptr;
    }
    // The value -100 stands for a missing user. It differs from -1, the rank of a user whose rank
    // is not yet known, so a failed check shows which of the two happened.
    int RankOf(const std::string& Name) const
    {
        const springlobby::UserInfo* U = User(Name);
        return U ? U->Rank : -100;
    }
    int ParticipantRank(const std::string& Name) const
    {
        for (const springlobby::BattleParticipant& P : Window->State.BattleParticipants)
            if (P.Name == Name)
                return P.Rank;
        return -100;
    }
    // Fills both places that hold a battle record, because a rank line has to reach each of them.
    // Adding the same name again would make a second list entry but overwrite the one in the map.
    void AddParticipant(const std::string& Name, int Rank)
    {
        springlobby::BattleParticipant P;
        P.Name = Name;
        P.Rank = Rank;
        Window->State.BattleParticipants.push_back(P);
        Window->KnownBattleStatuses[Name] = P;
    }
};

TEST_F(chat_lines, EachIdentityIsAskedForItsRankOnce)
{
    const std::string Long(10 * 1024, 'z');
    // The script lists the expected queries in order. Six ADDUSER lines follow, but only three
    // queries: the dotted spelling shares Alice's identity, "!!!" has none, and the second Alice
    // was asked for before. The 10 KB name must be sent uncut.
    SpringLobbyWindow& W = Online("C: GETUSERINFO Alice\nC: GETUSERINFO " + Long + "\nC: GETUSERINFO bob\nN: 300\n");
    W.ApplyProtocolLine("ADDUSER Alice 0 1234 lobby client 1.0");
    W.ApplyProtocolLine("ADDUSER a.l.i.c.e 0"); // the same identity
    W.ApplyProtocolLine("ADDUSER !!! 0");      // no identity at all
    W.ApplyProtocolLine("ADDUSER " + Long);
    W.ApplyProtocolLine("REMOVEUSER Alice");
    // Removal deletes the user but not the memory of having asked, which is why adding Alice again
    // sends nothing.
    EXPECT_EQ(User("Alice"), nullptr);
    W.ApplyProtocolLine("ADDUSER Alice 0"); // asked before its removal
    W.ApplyProtocolLine("ADDUSER bob");
    ExpectScriptPassed();
    EXPECT_EQ(Sent(), (std::vector<std::string>{"GETUSERINFO Alice", "GETUSERINFO " + Long, "GETUSERINFO bob"}));

    ASSERT_NE(User("bob"), nullptr);
    // The rank is -1 until an answer arrives. A line with only a name leaves the description
    // empty.
    EXPECT_EQ(User("bob")->Rank, -1);
    EXPECT_EQ(User("bob")->ClientDescription, "");
    ASSERT_NE(User("!!!"), nullptr) << "a name without identity is still a user";
    // The words after the name are joined with single spaces, so the double space and the tab do
    // not survive.
    W.ApplyProtocolLine("ADDUSER carol 0 1234 lobby  client\t1.0");
    ASSERT_NE(User("carol"), nullptr);
    EXPECT_EQ(User("carol")->ClientDescription, "0 1234 lobby client 1.0");
    EXPECT_FALSE(User("carol")->InGame);
}

TEST_F(chat_lines, UserInfoRanksReachUsersAndBattleRecords)
{
    struct Case
    {
        const char* Line;
        int UserRank, ParticipantRank; // -100: no such user
    };
    // A valid line creates the user if there is none, so bob has rank 3 without any ADDUSER. A
    // negative rank, a word, a number too large for an int and a missing rank all leave everything
    // as it was: no user is created, and the battle record stays at -1.
    const Case Cases[] = {
        {"USERINFO bob a b 3", 3, 3},
        {"USERINFO B.O.B a b 5", -100, 5}, // a new record by that name; bob's battle records by identity
        {"USERINFO bob a b 0", 0, 0},
        {"USERINFO bob a b -2", -100, -1},
        {"USERINFO bob a b rank", -100, -1},
        {"USERINFO bob a b 99999999999", -100, -1},
        {"USERINFO bob a b", -100, -1}, // too few arguments
    };
    for (const Case& C : Cases) {
        SpringLobbyWindow& W = Offline();
        AddParticipant("bob", -1);
        W.ApplyProtocolLine(C.Line);
        EXPECT_EQ(RankOf("bob"), C.UserRank) << C.Line;
        EXPECT_EQ(ParticipantRank("bob"), C.ParticipantRank) << C.Line;
        EXPECT_EQ(W.KnownBattleStatuses["bob"].Rank, C.ParticipantRank) << C.Line;
    }
}

TEST_F(chat_lines, ARefusedRankQueryTurnsUnknownRanksToZero)
{
    struct Case
    {
        const char* Line;
        bool Switches;
    };
    // Two things are needed: the failed command is GETUSERINFO, in any letter case and with or
    // without a colon, and the reason is a lasting refusal. A flood limit says nothing about
    // whether ranks exist, so it must not switch.
    const Case Cases[] = {
        {"FAILED GETUSERINFO permission denied", true},
        {"FAILED getuserinfo: Unsupported by TechServer", true},
        {"FAILED GetUserInfo NOT AUTHORIZED", true},
        {"FAILED JOIN permission denied", false},
        {"FAILED GETUSERINFO flood limit", false},
        {"FAILED", false},
    };
    for (const Case& C : Cases) {
        SpringLobbyWindow& W = Offline();
        W.ApplyProtocolLine("ADDUSER bob");
        W.ApplyProtocolLine("ADDUSER carol");
        // carol's rank is known before the refusal arrives. She must keep her 4, since only
        // unknown ranks are turned to 0.
        W.ApplyProtocolLine("USERINFO carol a b 4");
        AddParticipant("bob", -1);
        W.ApplyProtocolLine(C.Line);
        // dave arrives after the refusal. His rank shows that the switch lasts and is not just one
        // pass over the users present at the time.
        W.ApplyProtocolLine("ADDUSER dave");
        const int Unknown = C.Switches ? 0 : -1;
        EXPECT_EQ(W.ServerUsesTechServerRankZeroFallback, C.Switches) << C.Line;
        EXPECT_EQ(RankOf("bob"), Unknown) << C.Line;
        EXPECT_EQ(RankOf("carol"), 4) << C.Line;
        EXPECT_EQ(RankOf("dave"), Unknown) << C.Line << ": a later user";
        EXPECT_EQ(ParticipantRank("bob"), Unknown) << C.Line;
        EXPECT_EQ(W.KnownBattleStatuses["bob"].Rank, Unknown) << C.Line;
        EXPECT_EQ(Logged("TechServer does not expose user ranks; showing its default rank 0"), C.Switches) << C.Line;
    }
}

TEST_F(chat_lines, ClientStatusBitsSetInGameAwayAndRank)
{
    struct Case
    {
        const char* Status;
        bool InGame, Away;
        int Rank;
    };
    // Bit 0 is in game, bit 1 is away, and bits 2 to 4 are the rank. 20 is binary 10100, which
    // gives rank 5 with both flags clear; 31 sets all five bits. A word reads as 0, and -1 has
    // every bit set, hence both flags and rank 7.
    const Case Cases[] = {
        {"0", false, false, 0}, {"1", true, false, 0},  {"2", false, true, 0},
        {"20", false, false, 5}, {"31", true, true, 7}, {"96", false, false, 0}, // bits 5 and 6 are not ours
        {"status", false, false, 0}, {"-1", true, true, 7},
    };
    for (const Case& C : Cases) {
        SpringLobbyWindow& W = Offline();
        W.ApplyProtocolLine("ADDUSER Bob 0 1234 client");
        AddParticipant("Bob", -1);
        AddParticipant("bob", -1); // another spelling: only the exact name's records change
        W.ApplyProtocolLine(std::string("CLIENTSTATUS Bob ") + C.Status);
        const springlobby::UserInfo* U = User("Bob");
        ASSERT_NE(U, nullptr);
        EXPECT_EQ(U->InGame, C.InGame) << C.Status;
        EXPECT_EQ(U->Away, C.Away) << C.Status;
        EXPECT_EQ(U->Rank, C.Rank) << C.Status;
        EXPECT_EQ(U->ClientDescription, "0 1234 client") << C.Status;
        EXPECT_EQ(ParticipantRank("Bob"), C.Rank) << C.Status;
        EXPECT_EQ(W.KnownBattleStatuses["Bob"].Rank, C.Rank) << C.Status;
        EXPECT_EQ(ParticipantRank("bob"), -1) << C.Status;
    }
}

TEST_F(chat_lines, ChannelWordsKeepChannelsAndMembers)
{
    SpringLobbyWindow& W = Offline();
    // The selection has to be empty for JOIN to fill it. The later CHANNEL line finds "dev"
    // selected and leaves it.
    W.State.SelectedChannel.clear();
    W.ApplyProtocolLine("JOIN dev");
    EXPECT_EQ(W.State.SelectedChannel, "dev");
    W.ApplyProtocolLine("CHANNEL ops 3 topic");
    EXPECT_EQ(W.State.SelectedChannel, "dev") << "only an empty selection is filled";
    W.ApplyProtocolLine("CHANNELS main newbies \xff\xfe");
    for (const char* Name : {"dev", "ops", "main", "newbies", "\xff\xfe"})
        EXPECT_TRUE(HasChannel(Name)) << Name;

    const auto Members = [&](const std::string& Name) {
        // The lambda returns the member list by value, so each check compares a copy taken at that
        // moment and later lines cannot change it.
        return springlobby::EnsureChannel(W.State, Name).Users;
    };
    W.ApplyProtocolLine("CLIENTS dev bob carol");
    W.ApplyProtocolLine("JOINED dev dave");
    // bob is already a member, so this must not list him twice. The words after carol's name in
    // the next line are a reason and not further names.
    W.ApplyProtocolLine("JOINED dev bob");
    W.ApplyProtocolLine("LEFT dev carol reason text");
    EXPECT_EQ(Members("dev"), (std::vector<std::string>{"bob", "dave"}));
    W.ApplyProtocolLine("CLIENTS dev erin");
    EXPECT_EQ(Members("dev"), (std::vector<std::string>{"erin"})) << "a member list replaces the old one";
    // Leaving an unknown channel must not create it as a side effect.
    W.ApplyProtocolLine("LEFT nowhere erin");
    EXPECT_FALSE(HasChannel("nowhere"));
    W.ApplyProtocolLine("CLIENTS dev"); // too few arguments
    EXPECT_EQ(Members("dev"), (std::vector<std::string>{"erin"}));

    // One line with 5,000 names has to be read to its end; the last name is checked to show that
    // nothing was cut off.
    std::string Many = "CLIENTS big";
    for (int i = 0; i < 5000; ++i)
        Many += " user" + std::to_string(i);
    W.ApplyProtocolLine(Many);
    ASSERT_EQ(Members("big").size(), 5000u);
    EXPECT_EQ(Members("big").back(), "user4999");
}

TEST_F(chat_lines, BattleChannelLinesAreCopiedToBattle)
{
    SpringLobbyWindow& W = Offline();
    W.ApplyProtocolLine("SAID __battle__12 bob hello  there");
    W.ApplyProtocolLine("SAIDEX __battle__12 bob waves");
    W.ApplyProtocolLine("SAID main bob plain");
    // One underscore after "battle" is missing, so this is an ordinary channel and is not copied.
    // Only the prefix "__battle__" marks a battle channel.
    W.ApplyProtocolLine("SAID __battle_12 bob not a battle channel");
    // A line sent to "battle" itself is stored once and not copied onto itself.
    W.ApplyProtocolLine("SAID battle carol once");
    W.ApplyProtocolLine("SAIDBATTLE dave in the room");
    W.ApplyProtocolLine("SAIDBATTLEEX dave sighs");
    W.ApplyProtocolLine("SAID main bob"); // too few arguments

    EXPECT_EQ(ChannelLines("__battle__12"), (std::vector<std::string>{"bob: hello  there", "bob: * waves"}));
    EXPECT_EQ(ChannelLines("battle"),
              (std::vector<std::string>{"bob: hello  there", "bob: * waves", "carol: once", "dave: in the room",
                                        "dave: * sighs"}));
    EXPECT_EQ(ChannelLines("main"), (std::vector<std::string>{"bob: plain"}));
    EXPECT_EQ(ChannelLines("__battle_12"), (std::vector<std::string>{"bob: not a battle channel"}));
    // Seven lines had enough arguments. The copies in "battle" are not counted again, and the
    // first message keeps the channel it was sent to. A change that copied the line earlier,
    // before the chat model is filled, would show up here as nine.
    ASSERT_EQ(W.Chat.Messages.size(), 7u) << "the chat model has each received line once";
    EXPECT_EQ(W.Chat.Messages[0].Channel, "__battle__12");
    EXPECT_EQ(W.Chat.Messages[0].Timestamp.size(), 8u);
    EXPECT_FALSE(W.Chat.Messages[0].IsServer);
}

TEST_F(chat_lines, ChatLinesRingTheLocalUserByTheWordRule)
{
    struct Case
    {
        const char* Line;
        bool Rings;
        // Most cases leave this out and are judged for "alice"; two override it to test names
        // without an identity.
        const char* Local = "alice";
    };
    // A line rings when a ring word and the local name both stand in it as words, in any letter
    // case and order. "bringing" only contains one, so it does not count. The edges are uneven and
    // fixed by these cases: "!ring" and "ALICE." match, while "ring!" and "a.l.i.c.e" do not.
    const Case Cases[] = {
        {"SAID main bob hey alice ring", true},
        {"SAID main bob ring !", false, ""},   // no local name: "!" has no identity either
        {"SAID main bob ring !!", false, "!!"}, // a local name without identity never rings
        {"SAID main bob alice ring!", false},
        {"SAID main bob alice: bringing it", false},
        {"SAID main alice alice ring", false}, // one's own line
        {"SAID main bob Alice: !ring", true},
        {"SAID main bob RANG Alice", true},
        {"SAID main bob rung-alice", true},
        {"SAID main bob rings a.l.i.c.e", false},
        {"SAID main bob ringing ALICE.", true},
        {"SAID main bob ring", false},
        {"SAID main bob alice", false},
        {"SAIDEX main bob rings alice", true},
        {"SAIDBATTLE bob alice ring", true},
        {"SAIDPRIVATE bob alice ring", false}, // private lines alert of their own
    };
    for (const Case& C : Cases) {
        SpringLobbyWindow& W = Offline();
        W.State.Username = W.Settings.Username = C.Local;
        W.ApplyProtocolLine(C.Line);
        std::vector<Tarvik::Notification> Rings;
        // Notifications are filtered by title because a private line raises one of its own, which
        // must not be taken for a ring.
        for (const Tarvik::Notification& N : Notes())
            if (N.Title == "Ring")
                Rings.push_back(N);
        EXPECT_EQ(Rings.size(), C.Rings ? 1u : 0u) << C.Line;
        EXPECT_EQ(LoggedPrefix("ring notification from "), C.Rings) << C.Line;
        EXPECT_FALSE(ToneFailedBeyondItsWait()) << C.Line;
    }

    SpringLobbyWindow& W = Offline();
    const std::string Long(200, 'x');
    W.ApplyProtocolLine("SAID main bob alice ring " + Long);
    // Notes() hands out what has come since its last call, so each check below sees only the
    // notifications of the line just before it.
    const std::vector<Tarvik::Notification> First = Notes();
    ASSERT_EQ(First.size(), 1u);
    EXPECT_EQ(First[0].Type, Tarvik::NotificationInfo);
    EXPECT_EQ(First[0].DurationMs, 7000);
    // The limit of 96 bytes applies to the message without the sender: "alice ring " is 11 bytes,
    // which leaves 85 of the 200 x's.
    EXPECT_EQ(First[0].Text, "bob: " + ("alice ring " + Long).substr(0, 96));
    EXPECT_TRUE(Logged("ring notification from bob: " + ("alice ring " + Long).substr(0, 96)));
    gLobbyWinTicks += 1999;
    W.ApplyProtocolLine("SAID main carol alice ring");
    EXPECT_TRUE(Notes().empty()) << "within 2 s of the last tone";
    // Exactly 2000 ms after the first ring the next one passes. The ring suppressed at 1999 ms
    // must not have restarted the gap, or this one would be silent too.
    gLobbyWinTicks += 1;
    W.ApplyProtocolLine("SAID main carol alice ring");
    EXPECT_EQ(Notes().size(), 1u);
}

TEST_F(chat_lines, RingsNotifyOnceWithinTwoSeconds)
{
    SpringLobbyWindow& W = Offline();
    W.State.Username = "alice";
    W.ApplyProtocolLine("RING bob");
    std::vector<Tarvik::Notification> Got = Notes();
    ASSERT_EQ(Got.size(), 1u);
    EXPECT_EQ(Got[0].Title, "Ring");
    EXPECT_EQ(Got[0].Text, "bob rang you");
    EXPECT_EQ(Got[0].DurationMs, 7000);
    EXPECT_EQ(LogCount("ring notification from bob"), 1);
    EXPECT_TRUE(W.RingAudio.IsOpen()) << "the tone played";

    // The gap is shared by all senders: at 1500 ms neither bob nor carol gets a notification or a
    // log line.
    gLobbyWinTicks += 1500;
    W.ApplyProtocolLine("RING bob");
    W.ApplyProtocolLine("RING carol");
    EXPECT_TRUE(Notes().empty());
    EXPECT_EQ(LogCount("ring notification from bob"), 1);

    gLobbyWinTicks += 500;
    // A ring from the local name or without a name is ignored. Neither may start a new gap, since
    // carol's ring at the same moment has to pass.
    W.ApplyProtocolLine("RING alice"); // the local name
    W.ApplyProtocolLine("RING");
    EXPECT_TRUE(Notes().empty());
    W.ApplyProtocolLine("RING carol");
    EXPECT_EQ(Notes().size(), 1u);
}

TEST_F(chat_lines, WithoutAToneRingsStillNotify)
{
    // SDL knows no driver of this name, so starting audio fails. The variable must be set before
    // the first ring, which is what starts the audio.
    tarvik_test::ScopedEnv NoDriver("SDL_AUDIODRIVER", "tarvik-no-such-driver");
    SpringLobbyWindow& W = Offline();
    W.ApplyProtocolLine("RING bob");
    EXPECT_EQ(Notes().size(), 1u);
    EXPECT_TRUE(LoggedPrefix("private message sound unavailable: audio initialization failed: "));
    EXPECT_EQ(W.LastRingSoundSeconds, 0.0) << "no tone played, so no gap begins";
}

// With SDL's audio start hanging, the ring still notifies, its tone is given up with the log's
// line for an unavailable sound, and the window goes on taking lines and ticking meanwhile,
// starting no second open; once the start ends, a later ring sounds.
TEST_F(chat_lines, ARingWhoseAudioStartHangsStillNotifies)
{
    // Created before the first ring so that the audio start it triggers already hangs.
    lobbywin_test::HeldAudioStart Held;
    const std::string GivenUp = "private message sound unavailable: the audio device did not open in time";

    SpringLobbyWindow& W = Offline();
    W.State.Username = "alice";
    W.ApplyProtocolLine("RING bob");
    EXPECT_EQ(LogCount(GivenUp), 1);
    EXPECT_FALSE(W.RingAudio.IsOpen());
    EXPECT_EQ(W.LastRingSoundSeconds, 0.0) << "no tone played, so no gap begins";
    const std::vector<Tarvik::Notification> Rung = Notes();
    ASSERT_EQ(Rung.size(), 1u);
    EXPECT_EQ(Rung[0].Text, "bob rang you");

    // The start still hangs: rings and private messages are taken at once and the window ticks.
    W.ApplyProtocolLine("RING carol");
    // The clock has not moved since bob's ring, yet carol's notifies. The gap begins with a played
    // tone, and none has played.
    EXPECT_EQ(Notes().size(), 1u);
    EXPECT_EQ(LogCount(GivenUp), 2);
    W.ActiveTab = 3;
    W.ApplyProtocolLine("SAIDPRIVATE bob are you there");
    EXPECT_EQ(Notes().size(), 1u);
    EXPECT_TRUE(W.ShouldFlashChatButton());
    EXPECT_EQ(LogCount(GivenUp), 3);
    for (int i = 0; i < 20; ++i)
        W.BackgroundTick();
    // Two rings, a private message and twenty ticks have passed while the first start hangs. Each
    // one that wanted a tone gave up instead of starting audio again.
    EXPECT_EQ(Held.Starts(), 1) << "one start at a time";

    // Let go, the start fails; the next ring starts audio afresh and sounds.
    Held.LetGo();
    bool bSounded = false;
    // The held start may take a moment to end, so rings are repeated for up to 100 tries with 50
    // ms between them, about five seconds. The clock moves 2000 ms each time so that the gap can
    // never be what keeps a ring silent.
    for (int Try = 0; Try < 100 && !bSounded; ++Try) {
        gLobbyWinTicks += 2000;
        W.ApplyProtocolLine("RING bob");
        bSounded = W.RingAudio.IsOpen();
        if (!bSounded)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(bSounded) << LogTexts().back();
    EXPECT_NE(W.LastRingSoundSeconds, 0.0);
}

TEST_F(chat_lines, BadChatDataIsTakenWithoutHarm)
{
    SpringLobbyWindow& W = Offline();
    const std::string Huge(10 * 1024, 'n');
    // The lines mix names of 10 KB, truncated UTF-8 and missing arguments. The checks afterwards
    // ask for more than the absence of an exception: long names and broken bytes must be stored
    // unchanged, and the private line without text must not open a channel.
    const std::string Lines[] = {
        "SAID " + Huge + " " + Huge + " " + Huge,
        "SAID main bob \xff\xfe\xc3",
        "SAIDPRIVATE " + Huge + " hi",
        "SAIDPRIVATE bob", // no text: too few arguments
        "SAIDBATTLE bob",
        "JOIN \xc3",
        "RING " + Huge,
        "CLIENTSTATUS " + Huge + " 1",
        "USERINFO " + Huge + " a b 2",
    };
    for (const std::string& Line : Lines)
        EXPECT_NO_THROW(W.ApplyProtocolLine(Line)) << Line.substr(0, 40);
    EXPECT_EQ(ChannelLines(Huge), (std::vector<std::string>{Huge + ": " + Huge}));
    EXPECT_EQ(ChannelLines("main"), (std::vector<std::string>{"bob: \xff\xfe\xc3"}));
    EXPECT_EQ(ChannelLines("pm:" + Huge), (std::vector<std::string>{Huge + ": hi"}));
    EXPECT_FALSE(HasChannel("pm:bob"));
    EXPECT_EQ(RankOf(Huge), 2);

    // The chat model keeps the newest lines like the channels do.
    for (std::size_t i = 0; i < springlobby::kLobbyKeptLines + 10; ++i)
        W.ApplyProtocolLine("SAID flood bob line " + std::to_string(i));
    // Ten lines more than the limit are sent, numbered from 0, so the last one is the limit plus
    // 9. The oldest messages make room, including those left from the lines above.
    ASSERT_EQ(W.Chat.Messages.size(), springlobby::kLobbyKeptLines);
    EXPECT_EQ(W.Chat.Messages.back().Text, "line " + std::to_string(springlobby::kLobbyKeptLines + 9));
    EXPECT_EQ(ChannelLines("flood").size(), springlobby::kLobbyKeptLines);
}

} // namespace
