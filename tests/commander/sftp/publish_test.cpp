// Publishing a finished upload over its target, against recording fakes of the three
// server operations, and the temporary names beside a target.
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commander/divazaduvudremote.h"
#include "commander/divazaduvudremote_internal.h"

using divazaduvudremote_internal::TemporaryRemoteReplacementPath;
using divazaduvudremote_internal::TemporaryRemoteUploadPath;

namespace {

// A server of named files; each operation is recorded and can be made to fail.
struct FakeServer
{
    // The paths that exist; contents are not modelled. The tests initialise the three members by
    // position, so their order matters.
    std::set<std::string> Files;
    // Refused attempts are recorded too, so a test sees what was tried and not just what
    // succeeded.
    std::vector<std::string> Calls;
    // Compared with the whole call text, so one rename can fail while another, even to the same
    // target, goes through.
    std::set<std::string> Refuse; // "rename <from> <to>", "atomic <from> <to>" or "remove <path>"

    DIVazaduvudRemoteFilePublishOperations Operations()
    {
        DIVazaduvudRemoteFilePublishOperations Ops;
        // The three callbacks hold a pointer to this object, so the server must outlive the
        // returned operations and must not be moved meanwhile.
        Ops.RenameNoReplace = [this](const std::string& From, const std::string& To, std::string& Error) {
            const std::string Call = "rename " + From + " " + To;
            Calls.push_back(Call);
            // Besides the planned refusals, an occupied target fails by itself. That is what
            // forces the publisher to move the old file aside first.
            if (Refuse.count(Call) || !Files.count(From) || Files.count(To)) {
                Error = "refused " + Call;
                return false;
            }
            Files.erase(From);
            Files.insert(To);
            return true;
        };
        Ops.AtomicReplace = [this](const std::string& From, const std::string& To, std::string& Error) {
            const std::string Call = "atomic " + From + " " + To;
            Calls.push_back(Call);
            // Unlike the plain rename, this one does not look at the target: inserting a name that
            // is already in the set changes nothing, which stands for overwriting it.
            if (Refuse.count(Call) || !Files.count(From)) {
                Error = "refused " + Call;
                return false;
            }
            Files.erase(From);
            Files.insert(To);
            return true;
        };
        Ops.Remove = [this](const std::string& Path, std::string& Error) {
            const std::string Call = "remove " + Path;
            Calls.push_back(Call);
            if (Refuse.count(Call) || !Files.count(Path)) {
                Error = "refused " + Call;
                return false;
            }
            Files.erase(Path);
            return true;
        };
        return Ops;
    }
};

// Shaped like the generated temporary names: the upload name ends in an attempt number, the backup
// name does not.
const std::string kUpload = "/d/f.tarvik-upload-1-2-0";
const std::string kTarget = "/d/f";
const std::string kBackup = "/d/f.tarvik-replaced-1-2";

struct Outcome
{
    bool bPublished;
    std::string Error;
    std::string Warning;
};

Outcome Publish(FakeServer& Server, bool bExists)
{
    // Both texts start out stale, so the tests that expect an empty string also prove that the
    // publisher clears them.
    std::string Error = "stale", Warning = "stale";
    const bool bPublished =
        DIVazaduvudPublishRemoteFile(kUpload, kTarget, kBackup, bExists, Server.Operations(), Error, Warning);
    return {bPublished, Error, Warning};
}

} // namespace

TEST(publish, ANewTargetIsOneRename)
{
    FakeServer Server{{kUpload}, {}, {}};
    const Outcome R = Publish(Server, false);
    EXPECT_TRUE(R.bPublished);
    EXPECT_EQ(R.Error, "");
    EXPECT_EQ(R.Warning, "");
    // With bExists false the atomic replace is not even tried: it would overwrite a file that
    // appeared in the meantime.
    EXPECT_EQ(Server.Calls, (std::vector<std::string>{"rename " + kUpload + " " + kTarget}));
    EXPECT_EQ(Server.Files, (std::set<std::string>{kTarget}));

    // The caller still says that the target does not exist, but the rename finds it. The refusal
    // is passed on word for word, and no backup is attempted.
    FakeServer Taken{{kUpload, kTarget}, {}, {}}; // someone else created it meanwhile
    const Outcome Refused = Publish(Taken, false);
    EXPECT_FALSE(Refused.bPublished);
    EXPECT_EQ(Refused.Error, "refused rename " + kUpload + " " + kTarget);
}

TEST(publish, AnAtomicReplaceMakesNoBackup)
{
    FakeServer Server{{kUpload, kTarget}, {}, {}};
    const Outcome R = Publish(Server, true);
    EXPECT_TRUE(R.bPublished);
    // One successful call is enough. The target is never absent and no backup name is used.
    EXPECT_EQ(Server.Calls, (std::vector<std::string>{"atomic " + kUpload + " " + kTarget}));
    EXPECT_EQ(Server.Files, (std::set<std::string>{kTarget}));
}

TEST(publish, WithoutAtomicReplaceTheOldFileIsMovedAsideAndRemoved)
{
    FakeServer Server{{kUpload, kTarget}, {}, {"atomic " + kUpload + " " + kTarget}};
    const Outcome R = Publish(Server, true);
    EXPECT_TRUE(R.bPublished);
    EXPECT_EQ(R.Error, "");
    // The refused atomic replace leaves no trace in either text once the fallback has worked.
    EXPECT_EQ(R.Warning, "");
    // The order is essential. The old file must leave before the upload can take its name, since
    // the rename refuses an occupied target, and the backup goes last because until then it is the
    // only copy of the original.
    EXPECT_EQ(Server.Calls, (std::vector<std::string>{"atomic " + kUpload + " " + kTarget,
                                                      "rename " + kTarget + " " + kBackup,
                                                      "rename " + kUpload + " " + kTarget, "remove " + kBackup}));
    EXPECT_EQ(Server.Files, (std::set<std::string>{kTarget}));
}

TEST(publish, ABackupThatCannotBeMadeChangesNothing)
{
    FakeServer Server{{kUpload, kTarget},
                      {},
                      {"atomic " + kUpload + " " + kTarget, "rename " + kTarget + " " + kBackup}};
    const Outcome R = Publish(Server, true);
    EXPECT_FALSE(R.bPublished);
    // Both failures are reported, the later one first, because either may be the reason why the
    // target cannot be replaced.
    EXPECT_EQ(R.Error, "Could not preserve the existing remote destination before replacement: refused rename " +
                           kTarget + " " + kBackup + ". Atomic replacement also failed: refused atomic " + kUpload +
                           " " + kTarget);
    EXPECT_EQ(Server.Calls.size(), 2u); // no restore of what was never moved
    // The upload stays under its temporary name: the publisher does not remove it after a failure.
    EXPECT_EQ(Server.Files, (std::set<std::string>{kUpload, kTarget}));
}

TEST(publish, AFailedPublishRestoresTheOriginal)
{
    // The old file can be moved aside, but the upload cannot take its place. Moving the backup
    // back has a different call text and is allowed.
    FakeServer Server{{kUpload, kTarget},
                      {},
                      {"atomic " + kUpload + " " + kTarget, "rename " + kUpload + " " + kTarget}};
    const Outcome R = Publish(Server, true);
    EXPECT_FALSE(R.bPublished);
    EXPECT_EQ(R.Error, "Could not publish the new remote file: refused rename " + kUpload + " " + kTarget +
                           ". The original destination was restored.");
    // The restore is the last call, so nothing is removed after it. The target is back, and the
    // upload is still there.
    EXPECT_EQ(Server.Calls.back(), "rename " + kBackup + " " + kTarget);
    EXPECT_EQ(Server.Files, (std::set<std::string>{kUpload, kTarget}));
}

TEST(publish, WhenTheRestoreFailsTooTheTextNamesTheBackup)
{
    // The third refusal blocks the way back as well, so the function ends with no file under the
    // target name.
    FakeServer Server{{kUpload, kTarget},
                      {},
                      {"atomic " + kUpload + " " + kTarget, "rename " + kUpload + " " + kTarget,
                       "rename " + kBackup + " " + kTarget}};
    const Outcome R = Publish(Server, true);
    EXPECT_FALSE(R.bPublished);
    // The original now exists only under the backup name, so the text has to give that path, along
    // with the reasons for both failures.
    EXPECT_EQ(R.Error, "Could not publish the new remote file: refused rename " + kUpload + " " + kTarget +
                           ". The original remains at '" + kBackup +
                           "' because restoring it also failed: refused rename " + kBackup + " " + kTarget);
    EXPECT_EQ(Server.Files, (std::set<std::string>{kUpload, kBackup}));
}

TEST(publish, ABackupLeftBehindIsAWarningNotAFailure)
{
    // Everything works except the last step. By then the new file is in place, so calling it a
    // failure would be wrong about the target.
    FakeServer Server{{kUpload, kTarget}, {}, {"atomic " + kUpload + " " + kTarget, "remove " + kBackup}};
    const Outcome R = Publish(Server, true);
    EXPECT_TRUE(R.bPublished);
    EXPECT_EQ(R.Error, "");
    // The warning names the leftover file, since nothing else tells the user where it is.
    EXPECT_EQ(R.Warning, "The destination was replaced, but its temporary backup '" + kBackup +
                             "' could not be removed: refused remove " + kBackup);
    EXPECT_EQ(Server.Files, (std::set<std::string>{kTarget, kBackup}));
}

TEST(publish, IncompleteOperationsAreRefusedBeforeAnyCall)
{
    // Three missing operations, each with and without an existing target. All six are refused,
    // even a missing AtomicReplace for a new target, which would not have used it.
    for (int Missing = 0; Missing < 3; ++Missing) {
        for (const bool bExists : {false, true}) {
            FakeServer Server{{kUpload}, {}, {}};
            DIVazaduvudRemoteFilePublishOperations Ops = Server.Operations();
            // Assigning nullptr empties the std::function. Calling an empty one throws, so the
            // check has to come before the first step; found halfway, it could leave the original
            // moved aside.
            if (Missing == 0)
                Ops.RenameNoReplace = nullptr;
            else if (Missing == 1)
                Ops.AtomicReplace = nullptr;
            else
                Ops.Remove = nullptr;
            std::string Error, Warning = "stale";
            EXPECT_FALSE(DIVazaduvudPublishRemoteFile(kUpload, kTarget, kBackup, bExists, Ops, Error, Warning));
            EXPECT_EQ(Error, "Remote file publication operations are incomplete.");
            EXPECT_EQ(Warning, "");
            // The server starts with the upload in place, so an empty call list shows that the
            // refusal came from the check and not from a failed operation.
            EXPECT_TRUE(Server.Calls.empty());
        }
    }
}

TEST(publish, TemporaryNamesAreDistinctPerAttemptAndThread)
{
    // The whole name has to match, so it starts with the target's full path and stays in its
    // directory, with the blank and the dot kept as they are. The second group is the thread part,
    // the third the attempt.
    const std::regex Upload(R"(/srv/a b\.txt\.tarvik-upload-(-?[0-9]+)-([0-9]+)-([0-7]))");
    const std::regex Replaced(R"(/srv/a b\.txt\.tarvik-replaced-(-?[0-9]+)-([0-9]+))");
    std::set<std::string> Names;
    for (unsigned Attempt = 0; Attempt < 8; ++Attempt) {
        const std::string Name = TemporaryRemoteUploadPath("/srv/a b.txt", Attempt);
        std::smatch Match;
        ASSERT_TRUE(std::regex_match(Name, Match, Upload)) << Name;
        EXPECT_EQ(Match[3].str(), std::to_string(Attempt));
        Names.insert(Name);
    }
    // On one thread the attempt is what sets the names apart: a set of eight means that none was
    // repeated.
    EXPECT_EQ(Names.size(), 8u);
    const std::string Backup = TemporaryRemoteReplacementPath("/srv/a b.txt");
    EXPECT_TRUE(std::regex_match(Backup, Replaced)) << Backup;

    // The same attempt on two threads: the thread part differs.
    std::string Other, OtherBackup;
    // Joined at once, so both strings are complete before they are read. The calling thread is
    // still alive, so the new one cannot have been given the same id.
    std::thread([&] {
        Other = TemporaryRemoteUploadPath("/srv/a b.txt", 0);
        OtherBackup = TemporaryRemoteReplacementPath("/srv/a b.txt");
    }).join();
    const std::string Mine = TemporaryRemoteUploadPath("/srv/a b.txt", 0);
    // The matches refer into Other and Mine, so these have to stay unchanged while A and B are in
    // use.
    std::smatch A, B;
    ASSERT_TRUE(std::regex_match(Other, A, Upload));
    ASSERT_TRUE(std::regex_match(Mine, B, Upload));
    EXPECT_NE(A[2].str(), B[2].str());
    EXPECT_NE(Other, Mine);
    // A backup name carries no attempt number, so between threads it is the thread part that keeps
    // two backups of one target apart.
    EXPECT_NE(OtherBackup, Backup);
}
