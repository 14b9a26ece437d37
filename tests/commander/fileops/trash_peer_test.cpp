// Our trash as a real reader sees it: trash-cli lists what we trashed with its original
// paths and puts it back.
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "commander/divazaduvudops.h"
#include "fileops_fixture.h"

namespace {

using namespace fileops_test;
using tarvik_test::ReadFile;
using tarvik_test::WriteFile;

// In single quotes a POSIX shell expands nothing, but a quote mark cannot be escaped there. Each
// one therefore closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string Quote(const std::string& Text)
{
    std::string Quoted = "'";
    for (const char Character : Text)
        Quoted += Character == '\'' ? std::string("'\\''") : std::string(1, Character);
    return Quoted + "'";
}

// Captures standard output only, so callers append 2>&1 to see error text. The exit status is
// dropped, and a failed popen gives an empty string; the tests judge by output and by the files
// left behind.
std::string RunShell(const std::string& Command)
{
    std::string Output;
    if (FILE* Pipe = ::popen(Command.c_str(), "r")) {
        char Buffer[4096];
        std::size_t Count;
        while ((Count = std::fread(Buffer, 1, sizeof(Buffer), Pipe)) > 0)
            Output.append(Buffer, Count);
        ::pclose(Pipe);
    }
    return Output;
}

using trash_peer = FileopsTest;

TEST_F(trash_peer, TrashCliListsAndRestoresWhatWeTrashed)
{
    ASSERT_EQ(::access("/usr/bin/trash-list", X_OK), 0) << "trash-cli is not installed (scripts/install-deps.sh)";
    ASSERT_EQ(::access("/usr/bin/trash-restore", X_OK), 0) << "trash-cli is not installed (scripts/install-deps.sh)";
    const std::string Home = At("home");
    fs::create_directory(Home);
    // Both variables lead to the same trash, since .local/share under HOME is also the default
    // data directory. Our code and trash-cli meet there whichever variable they read.
    tarvik_test::ScopedEnv HomeEnv("HOME", Home);
    tarvik_test::ScopedEnv DataEnv("XDG_DATA_HOME", Home + "/.local/share");

    fs::create_directory(At("items"));
    // Each file holds its own name as content, so a restore that mixed up two items would fail the
    // content check at the end.
    const std::vector<std::string> Names = {"with space.txt", "hash#1.txt", "100% done.txt", "\xC3\xA9t\xC3\xA9.txt"};
    std::vector<DIVazaduvudOperationEntry> Entries;
    for (const std::string& Name : Names) {
        WriteFile(At("items/" + Name), Name);
        Entries.push_back({Name, At("items/" + Name), false});
    }
    fs::create_directory(At("items/folder"));
    WriteFile(At("items/folder/inner"), "inner");
    Entries.push_back({"folder", At("items/folder"), true});
    std::string Message;
    ASSERT_TRUE(DIVazaduvudDeleteEntries(Entries, true, Message)) << Message;

    const std::string Listed = RunShell("trash-list 2>&1");
    for (const DIVazaduvudOperationEntry& Entry : Entries) {
        // The leading space and the newline pin down the whole path, so a longer path with the
        // same beginning cannot match.
        EXPECT_NE(Listed.find(" " + Entry.Path + "\n"), std::string::npos) << Entry.Path << " in\n" << Listed;
        EXPECT_FALSE(Exists(Entry.Path));
    }
    // trash-restore numbers its matches and reads the choice from standard input; the piped 0
    // takes the first.
    for (const DIVazaduvudOperationEntry& Entry : Entries) {
        // Run from the items' directory so that only that item's path matches.
        RunShell("cd " + Quote(At("items")) + " && echo 0 | trash-restore " + Quote(Entry.Path) + " 2>&1");
        EXPECT_TRUE(Exists(Entry.Path)) << Entry.Path;
    }
    for (const std::string& Name : Names)
        EXPECT_EQ(ReadFile(At("items/" + Name)), Name);
    EXPECT_EQ(ReadFile(At("items/folder/inner")), "inner");
    const std::string Left = RunShell("trash-list 2>&1");
    for (const DIVazaduvudOperationEntry& Entry : Entries)
        EXPECT_EQ(Left.find(" " + Entry.Path + "\n"), std::string::npos) << Left;
}

} // namespace
