// The lobby state's operations and the two models: upserts by name and by battle id, channels
// made on demand, message revisions, and the 5,000-line caps of channels and the log.
#include <string>

#include <gtest/gtest.h>

#include "spring/lobbystate.h"
#include "spring/springlobbywindow_text.h"

namespace {

using namespace springlobby;

// Exercises the lobby state as plain data, with no window, server or clock: a test builds a
// LobbyState, applies the free functions to it and inspects its vectors, often by position, since
// order is part of what is kept. Users and battles are replaced where they stand, while channels
// and the log append and drop their oldest lines. The chat lines come from this helper with a
// fixed sender, so only channel and text vary.
ChatMessage StateTestLine(const std::string& Channel, const std::string& Text)
{
    ChatMessage M;
    M.Channel = Channel;
    M.Sender = "bob";
    M.Text = Text;
    return M;
}

} // namespace

// A replaced entry keeps its position, so bob is still at index 0 after the second upsert and
// battle 5 is still ahead of 6. Removing a name that is not there changes nothing. The list model
// answers an index outside 0 to size - 1 with null.
TEST(proto_state, UpsertsReplaceByNameOrIdAndRemovalsDropOne)
{
    LobbyState State;
    UpsertUser(State, {"bob", "DE", false, false, 1});
    UpsertUser(State, {"alice", "", false, false, -1});
    UpsertUser(State, {"bob", "DE 1.0", true, false, 3});
    ASSERT_EQ(State.Users.size(), 2u);
    EXPECT_EQ(State.Users[0].ClientDescription, "DE 1.0");
    EXPECT_EQ(State.Users[0].Rank, 3);
    RemoveUser(State, "bob");
    RemoveUser(State, "nobody");
    ASSERT_EQ(State.Users.size(), 1u);
    EXPECT_EQ(State.Users[0].Name, "alice");

    BattleInfo A;
    A.BattleID = 5;
    A.Title = "first";
    BattleInfo B = A;
    B.BattleID = 6;
    UpsertBattle(State, A);
    UpsertBattle(State, B);
    A.Title = "renamed";
    UpsertBattle(State, A);
    ASSERT_EQ(State.Battles.size(), 2u);
    EXPECT_EQ(State.Battles[0].Title, "renamed");

    BattleParticipant P;
    P.Name = "alice";
    P.Team = 1;
    UpsertBattleParticipant(State, P);
    P.Team = 4;
    UpsertBattleParticipant(State, P);
    ASSERT_EQ(State.BattleParticipants.size(), 1u);
    EXPECT_EQ(State.BattleParticipants[0].Team, 4);
    RemoveBattleParticipant(State, "alice");
    EXPECT_TRUE(State.BattleParticipants.empty());

    BattleListModel Battles;
    Battles.SetBattles(State.Battles);
    ASSERT_NE(Battles.GetBattleByIndex(1), nullptr);
    EXPECT_EQ(Battles.GetBattleByIndex(1)->BattleID, 6);
    EXPECT_EQ(Battles.GetBattleByIndex(2), nullptr);
    EXPECT_EQ(Battles.GetBattleByIndex(-1), nullptr);
    ChatModel Chat;
    Chat.AddMessage(StateTestLine("battle", "gl"));
    ASSERT_EQ(Chat.Messages.size(), 1u);
}

// Users are found through an index; it must follow removals (which move later users up),
// names of one identity in other letter case, and lists changed without the operations.
TEST(proto_state, UserLookupsFollowRemovalsCaseAndDirectChanges)
{
    LobbyState State;
    // Looks the key up afresh on each call and returns the stored spelling, which tells apart
    // users who share an identity, such as "Bob" and "bob_".
    const auto Named = [&](const std::string& Key) {
        const UserInfo* User = FindUserByIdentity(State, Key);
        return User ? User->Name : std::string("none");
    };
    UpsertUser(State, {"Bob", "", false, false, 1});
    UpsertUser(State, {"bob_", "", false, false, 2});
    UpsertUser(State, {"carol", "", false, false, 3});
    UpsertUser(State, {"[]", "", false, false, 4});
    EXPECT_EQ(Named("bob"), "Bob") << "the first of the identity";
    ASSERT_NE(FindUserByName(State, "bob_"), nullptr);
    EXPECT_EQ(FindUserByName(State, "bob_")->Rank, 2);
    EXPECT_EQ(FindUserByName(State, "bob"), nullptr) << "exact names only";
    EXPECT_EQ(FindUserRank(State, "BOB"), 1);
    EXPECT_EQ(Named(""), "none");
    EXPECT_EQ(FindUserRank(State, "[]"), -1) << "a name of punctuation only has no identity";
    UpsertUser(State, {"[]", "x", false, false, 5});
    EXPECT_EQ(State.Users.size(), 4u) << "the same exact name is replaced";

    // Removing index 0 moves bob_ from 1 to 0 and carol from 2 to 1, so positions remembered from
    // before the removal would now point at the wrong users.
    RemoveUser(State, "Bob");
    EXPECT_EQ(Named("bob"), "bob_");
    EXPECT_EQ(FindUserRank(State, "Carol"), 3);
    UpsertUser(State, {"BOB", "", false, false, 6});
    EXPECT_EQ(Named("bob"), "bob_") << "a later name of the identity stays behind the first";
    // Replaced in place, bob_ stays ahead of BOB and still answers for the identity, now with rank
    // 7. Only its removal lets BOB, with rank 6, take over.
    UpsertUser(State, {"bob_", "", false, false, 7});
    EXPECT_EQ(FindUserRank(State, "bob"), 7);
    RemoveUser(State, "bob_");
    EXPECT_EQ(FindUserRank(State, "bob"), 6);
    UpsertUser(State, {"carol", "DE", true, false, 2});
    ASSERT_EQ(State.Users.size(), 3u);
    EXPECT_EQ(State.Users[0].Name, "carol");
    EXPECT_EQ(State.Users[0].ClientDescription, "DE");

    // Changed directly: added to, assigned whole, renamed in place, copied.
    State.Users.push_back({"Dave", "", false, false, 0});
    EXPECT_EQ(FindUserRank(State, "dave"), 0);
    State.Users = {{"erin", "", false, false, 4}};
    EXPECT_EQ(Named("bob"), "none");
    EXPECT_EQ(FindUserRank(State, "ERIN"), 4);
    // A rename leaves the list's size and storage as they were, so neither can reveal the change.
    // The lookup has to notice that the name at the remembered position no longer matches.
    State.Users[0].Name = "frank";
    EXPECT_EQ(Named("erin"), "none");
    EXPECT_EQ(Named("frank"), "frank");
    EXPECT_EQ(FindUserByName(State, "erin"), nullptr);
    EXPECT_EQ(FindUserByName(State, "frank"), &State.Users[0]);
    const LobbyState Copy = State;
    ASSERT_NE(FindUserByIdentity(Copy, "frank"), nullptr);
    // The result must point into the copy's own list; a pointer carried over with the index would
    // lead into State.
    EXPECT_EQ(FindUserByIdentity(Copy, "frank"), &Copy.Users[0]);
    UpsertUser(State, {"frank", "", false, false, 1});
    EXPECT_EQ(State.Users.size(), 1u);
}

// Adding a user or a message makes a missing channel, but removing a user from an unknown one does
// not: "nowhere" leaves the count at 2. A user added twice is listed once.
TEST(proto_state, ChannelsAreMadeOnDemandAndCountTheirRevisions)
{
    LobbyState State;
    EnsureChannel(State, "main");
    EnsureChannel(State, "main");
    ASSERT_EQ(State.Channels.size(), 1u);
    AddChannelUser(State, "main", "bob");
    AddChannelUser(State, "main", "bob");
    AddChannelUser(State, "dev", "alice"); // a channel not yet known is made
    ASSERT_EQ(State.Channels.size(), 2u);
    EXPECT_EQ(State.Channels[0].Users, std::vector<std::string>{"bob"});
    RemoveChannelUser(State, "main", "bob");
    RemoveChannelUser(State, "nowhere", "bob");
    EXPECT_TRUE(State.Channels[0].Users.empty());
    EXPECT_EQ(State.Channels.size(), 2u);

    const std::uint64_t Before = State.Channels[0].MessageRevision;
    AddChannelMessage(State, StateTestLine("main", "one"));
    // Only a difference is asked for, since the revision serves to show that something changed and
    // its step is not fixed here.
    EXPECT_NE(State.Channels[0].MessageRevision, Before);
    AddChannelMessage(State, StateTestLine("pm:bob", "hi"));
    ASSERT_EQ(State.Channels.size(), 3u);
    EXPECT_EQ(State.Channels[2].Name, "pm:bob");
    EXPECT_EQ(State.Channels[2].Messages.front().Text, "hi");
}

TEST(proto_state, ChannelsAndTheLogKeepTheirNewestLines)
{
    LobbyState State;
    std::uint64_t Last = 0;
    for (int I = 0; I < 5003; ++I) {
        AddChannelMessage(State, StateTestLine("main", std::to_string(I)));
        AddLog(State, "line " + std::to_string(I), I % 2 == 0);
        // Once the cap is reached the number of lines stays the same, so the revision must still
        // change with each message for a reader to notice the new one.
        EXPECT_NE(State.Channels[0].MessageRevision, Last);
        Last = State.Channels[0].MessageRevision;
    }
    ASSERT_EQ(State.Channels[0].Messages.size(), kLobbyKeptLines);
    EXPECT_EQ(State.Channels[0].Messages.front().Text, "3");
    EXPECT_EQ(State.Channels[0].Messages.back().Text, "5002");
    ASSERT_EQ(State.ServerLog.size(), kLobbyKeptLines);
    EXPECT_EQ(State.ServerLog.front().Text, "line 3");
    EXPECT_FALSE(State.ServerLog.front().IsServer);
    EXPECT_TRUE(State.ServerLog.back().IsServer);
    EXPECT_EQ(State.ServerLog.back().Timestamp.size(), 8u);
}

// Four times the cap keeps the trimming going long after the first drop, and each line is
// compared, not just the ends. The lines left must run from 15000 to 19999 without a gap.
TEST(proto_state, TwentyThousandLinesKeepTheNewestInOrder)
{
    LobbyState State;
    ChatModel Chat;
    for (int I = 0; I < 20000; ++I) {
        AddChannelMessage(State, StateTestLine("main", std::to_string(I)));
        Chat.AddMessage(StateTestLine("main", std::to_string(I)));
        AddLog(State, std::to_string(I), false);
    }
    // Takes its lines as auto so that one check serves the channel, the chat model and the log.
    // The failed ASSERT leaves only the lambda, so the other two lists are still checked.
    const auto Expect = [](const auto& Lines, const char* What) {
        ASSERT_EQ(Lines.size(), kLobbyKeptLines) << What;
        for (std::size_t I = 0; I < Lines.size(); ++I)
            if (Lines[I].Text != std::to_string(15000 + I)) {
                // Stops at the first wrong line, since one missing line shifts all that follow and
                // would report thousands of failures.
                ADD_FAILURE() << What << ": line " << I << " is " << Lines[I].Text;
                return;
            }
    };
    Expect(State.Channels.at(0).Messages, "channel");
    Expect(Chat.Messages, "chat model");
    Expect(State.ServerLog, "log");
}
