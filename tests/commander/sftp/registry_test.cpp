// The process-wide SFTP connection registry: storing, looking up, comparing connections and
// the shortcuts it offers. Each case starts from an empty registry and leaves the one it
// found, so the cases run in any order within one program.
#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "commander/divazaduvudremote.h"
#include "commander/divazaduvudremote_internal.h"
#include "sftp_fixture.h"
#include "temp_dir.h"

using namespace divazaduvudremote_internal;
using tarvik_test::ScopedEnv;

namespace {

constexpr const char kNotConnected[] = "SFTP connection is no longer active. Press F11 to reconnect.";

StoredConnection Connection(const std::string& User, const std::string& Host, std::uint16_t Port,
                            const std::string& Password, const std::string& Root)
{
    StoredConnection Stored;
    Stored.Request = {Host, User, Password, "~", Port, false};
    Stored.RootPath = Root;
    return Stored;
}

class registry : public testing::Test
{
protected:
    sftp_test::ScopedRegistry Registry;
};

} // namespace

TEST_F(registry, AnEmptyRegistryOffersNoShortcutsAndFindsNothing)
{
    EXPECT_TRUE(DIVazaduvudRemoteMountShortcuts().empty());
    ParsedRemotePath Parsed;
    StoredConnection Found;
    std::string Error;
    EXPECT_FALSE(LookupConnection("sftp://u@h/x", Parsed, Found, Error));
    EXPECT_EQ(Error, kNotConnected);
}

TEST_F(registry, StoringAgainUnderOneKeyReplacesEveryField)
{
    StoredConnection First = Connection("u", "replace.example", 22, "old secret", "/home/u");
    First.Request.TrustUnknownHostKey = true;
    StoreConnection(First);

    StoredConnection Second = Connection("u", "replace.example", 22, "new secret", "/srv/data");
    Second.Request.RemotePath = "/srv/data/";
    Second.Request.TrustUnknownHostKey = false;
    StoreConnection(Second);

    ParsedRemotePath Parsed;
    StoredConnection Found;
    std::string Error;
    ASSERT_TRUE(LookupConnection("sftp://u@replace.example:22/anywhere", Parsed, Found, Error)) << Error;
    EXPECT_EQ(Parsed.Path, "/anywhere");
    EXPECT_EQ(Found.Request.Password, "new secret");
    EXPECT_EQ(Found.Request.RemotePath, "/srv/data/");
    EXPECT_FALSE(Found.Request.TrustUnknownHostKey);
    EXPECT_EQ(Found.RootPath, "/srv/data");
    EXPECT_EQ(Found.Request.User, "u");
    EXPECT_EQ(Found.Request.Host, "replace.example");
    EXPECT_EQ(Found.Request.Port, 22);
    const std::vector<DIVazaduvudMountShortcut> Shortcuts = DIVazaduvudRemoteMountShortcuts();
    EXPECT_EQ(std::count_if(Shortcuts.begin(), Shortcuts.end(),
                            [](const DIVazaduvudMountShortcut& Shortcut) { return Shortcut.Label == "SSH u@replace.example"; }),
              1);
}

TEST_F(registry, ShortcutsFollowTheKeyOrder)
{
    StoreConnection(Connection("o", "h", 80, "", "/srv"));
    StoreConnection(Connection("o", "h", 22, "", "/home/o"));
    StoreConnection(Connection("o", "h", 2222, "", "/"));
    StoreConnection(Connection("o b", "fe80::1", 22, "", "/x y"));
    StoreConnection(Connection("o", "g", 22, "", ""));

    // Only this case's users, should other cases have stored theirs in this process.
    std::vector<DIVazaduvudMountShortcut> Shortcuts = DIVazaduvudRemoteMountShortcuts();
    std::erase_if(Shortcuts, [](const DIVazaduvudMountShortcut& Shortcut) { return Shortcut.Label.rfind("SSH o", 0) != 0; });
    // Users, then hosts, then the ports' decimal texts: 2222 comes before 80.
    const std::vector<std::pair<std::string, std::string>> Expected = {
        {"SSH o@g", "sftp://o@g:22/"},
        {"SSH o@h", "sftp://o@h:22/home/o"},
        {"SSH o@h", "sftp://o@h:2222/"},
        {"SSH o@h", "sftp://o@h:80/srv"},
        {"SSH o b@fe80::1", "sftp://o%20b@[fe80::1]:22/x%20y"},
    };
    ASSERT_EQ(Shortcuts.size(), Expected.size());
    for (std::size_t Index = 0; Index < Expected.size(); ++Index) {
        EXPECT_EQ(Shortcuts[Index].Label, Expected[Index].first) << Index;
        EXPECT_EQ(Shortcuts[Index].TargetPath, Expected[Index].second) << Index;
        EXPECT_EQ(Shortcuts[Index].DevicePath, "") << Index;
        EXPECT_FALSE(Shortcuts[Index].bMountableDevice) << Index;
        EXPECT_FALSE(Shortcuts[Index].bCddaDevice) << Index;
    }
}

TEST_F(registry, LookupsNeedTheSameUserHostAndPort)
{
    StoreConnection(Connection("u", "host", 22, "pw", "/home/u"));
    struct Case
    {
        std::string Uri;
        std::optional<std::string> EnvUser;
        std::string Error; // empty: found
    };
    const std::vector<Case> Cases = {
        {"sftp://u@host/a", std::nullopt, ""},
        {"sftp://u@host:22/", std::nullopt, ""},
        {"sftp://host/a", "u", ""},
        {"sftp://other@host/a", "u", kNotConnected},
        {"sftp://host/a", "other", kNotConnected},
        {"sftp://u@host:2222/a", std::nullopt, kNotConnected},
        {"sftp://u@HOST/a", std::nullopt, kNotConnected},
        {"sftp://host/a", std::nullopt, "SFTP path is missing a username."},
        {"/home/u", std::nullopt, "Not an SFTP path."},
    };
    for (const Case& Test : Cases) {
        ScopedEnv User("USER", Test.EnvUser);
        ParsedRemotePath Parsed;
        StoredConnection Found;
        std::string Error;
        EXPECT_EQ(LookupConnection(Test.Uri, Parsed, Found, Error), Test.Error.empty()) << Test.Uri;
        EXPECT_EQ(Error, Test.Error) << Test.Uri;
        if (Test.Error.empty()) {
            EXPECT_EQ(Found.Request.Password, "pw") << Test.Uri;
        }
    }
}

TEST_F(registry, SameRemoteConnection)
{
    ScopedEnv User("USER", "u");
    const std::vector<std::tuple<std::string, std::string, bool>> Cases = {
        {"sftp://u@h/a", "sftp://u@h:22/b", true},
        {"sftp://u@h/a", "sftp://u@h:2222/a", false},
        {"sftp://h/a", "sftp://u@h/b", true},
        {"sftp://v@h/a", "sftp://u@h/a", false},
        {"sftp://u@h/a", "sftp://u@H/a", false},
        {"sftp://u@[::1]/a", "sftp://u@::1/b", true},
        {"sftp://u@h/a", "sftp://u@h:0/a", false},
        {"not a uri", "not a uri", false},
        {"", "sftp://u@h/a", false},
    };
    for (const auto& [A, B, Expected] : Cases) {
        EXPECT_EQ(SameRemoteConnection(A, B), Expected) << A << " | " << B;
        EXPECT_EQ(SameRemoteConnection(B, A), Expected) << B << " | " << A;
    }
    EXPECT_EQ(ConnectionKey("u", "h", 22), "u\nh\n22");
}

TEST_F(registry, StoresLookupsAndShortcutsFromManyThreads)
{
    constexpr int kThreads = 6;
    constexpr int kRounds = 300;
    std::atomic<int> Failures{0};
    std::vector<std::thread> Threads;
    for (int Thread = 0; Thread < kThreads; ++Thread) {
        Threads.emplace_back([Thread, &Failures] {
            for (int Round = 0; Round < kRounds; ++Round) {
                const std::string User = std::string("t") + std::to_string(Thread);
                const std::string Password = std::string("pw") + std::to_string(Round);
                const auto Port = static_cast<std::uint16_t>(1 + Round % 7);
                StoreConnection(Connection(User, "busy", Port, Password, "/r"));
                ParsedRemotePath Parsed;
                StoredConnection Found;
                std::string Error;
                const std::string Uri = "sftp://" + User + "@busy:" + std::to_string(Port) + "/x";
                // Only this thread writes under its user, so it reads back its own store.
                if (!LookupConnection(Uri, Parsed, Found, Error) || Found.Request.Password != Password)
                    ++Failures;
                if (DIVazaduvudRemoteMountShortcuts().empty())
                    ++Failures;
                if (!SameRemoteConnection(Uri, "sftp://" + User + "@busy:" + std::to_string(Port) + "/y"))
                    ++Failures;
            }
        });
    }
    for (std::thread& Thread : Threads)
        Thread.join();
    EXPECT_EQ(Failures.load(), 0);
    const std::vector<DIVazaduvudMountShortcut> Shortcuts = DIVazaduvudRemoteMountShortcuts();
    const auto Busy = std::count_if(Shortcuts.begin(), Shortcuts.end(), [](const DIVazaduvudMountShortcut& Shortcut) {
        return Shortcut.Label.size() > 5 && Shortcut.Label.compare(Shortcut.Label.size() - 5, 5, "@busy") == 0;
    });
    EXPECT_EQ(Busy, kThreads * 7);
}
