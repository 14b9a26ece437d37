// The lobby's record types: start values, the name identity key and the rejoin target.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spring/battle_rejoin.h"
#include "spring/springlobby_models.h"

namespace {

using namespace springlobby;

// Judged by these cases, the key keeps ASCII letters in lower case and digits and drops everything
// else, so "Host_Name[12]" becomes "hostname12". A name made of separators alone has the empty
// key, the same as the empty name.
TEST(models, IdentityKeys)
{
    struct IdentityCase
    {
        std::string Input, Key;
    };
    // The last literal is split before the 9 because a hex escape takes in as many hex digits as
    // follow it: "\x809" would be one escape too large for a char. Bytes from 0x80 up leave no
    // trace in the key.
    const std::vector<IdentityCase> Cases = {
        {"", ""},
        {" .-_[]() !?", ""},
        {"ABC", "abc"},
        {"abc", "abc"},
        {"A-B-C", "abc"},
        {"A B C", "abc"},
        {"Host_Name[12]", "hostname12"},
        {"Alpha Ridge 3.1", "alpharidge31"},
        {"Caf\xc3\xa9 \xff\x80" "9", "caf9"},
    };
    for (const IdentityCase& Case : Cases)
        EXPECT_EQ(NormalizeLobbyIdentity(Case.Input), Case.Key) << "'" << Case.Input << "'";
}

TEST(models, RejoinTargetRestore)
{
    struct RejoinCase
    {
        std::string Host;
        bool bEnabled;
    };
    // HostName keeps the text exactly as given; the flag alone tells whether it holds a letter or
    // digit to match on.
    const std::vector<RejoinCase> Cases = {{"", false}, {"-- ..", false}, {"[Host]_1", true}, {"x", true}};
    for (const RejoinCase& Case : Cases) {
        BattleRejoinTarget Target;
        Target.Restore(Case.Host);
        EXPECT_EQ(Target.HostName, Case.Host);
        EXPECT_EQ(Target.Enabled, Case.bEnabled) << "'" << Case.Host << "'";
    }
    // Restore replaces an earlier host and its flag.
    BattleRejoinTarget Target;
    Target.Restore("Alice");
    Target.Restore("...");
    EXPECT_EQ(Target.HostName, "...");
    EXPECT_FALSE(Target.Enabled);
}

TEST(models, StartValues)
{
    // Skill, Color and Rank start at -1, which leaves 0 free to be a real value.
    const BattleParticipant Participant;
    EXPECT_EQ(Participant.Skill, -1.0);
    EXPECT_EQ(Participant.Color, -1);
    EXPECT_EQ(Participant.Rank, -1);
    EXPECT_FALSE(Participant.Ready);
    EXPECT_EQ(UserInfo{}.Rank, -1);

    const LobbyState State;
    EXPECT_FALSE(State.Connected);
    EXPECT_FALSE(State.LoggedIn);
    EXPECT_EQ(State.ServerPort, 8200);
    EXPECT_EQ(State.SelectedChannel, "main");
    EXPECT_TRUE(State.Battles.empty() && State.Users.empty() && State.ServerLog.empty());

    const BattleInfo Battle;
    EXPECT_EQ(Battle.BattleID, -1);
    EXPECT_EQ(Battle.SyncStatus, BattleSyncStatus::Unknown);
    EXPECT_FALSE(Battle.HasEngine || Battle.HasMap || Battle.HasGame);
    EXPECT_EQ(Battle.Port, 0);
    EXPECT_TRUE(Battle.MissingItems.empty() && Battle.ScriptTags.empty());
    EXPECT_EQ(ChannelState{}.MessageRevision, 0u);
    EXPECT_EQ(LocalEngine{}.platform, EnginePlatform::Unknown);

    // Pins the numeric values, so inserting or reordering enumerators ahead of these fails here.
    EXPECT_EQ(int(EnginePlatform::Windows), 1);
    EXPECT_EQ(int(EnginePlatform::Linux), 2);
    EXPECT_EQ(int(BattleSyncStatus::PartiallySynced), 5);
}

} // namespace
