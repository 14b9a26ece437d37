// A server's answers to realpath and readlink, as libssh2 hands them on: the bytes of the name
// (any bytes, NUL too) and their length, an empty success, a failure, or a name too long for
// the buffer. This target stands in for the library's one call behind both requests, so the
// session's real-path primitive, the walk guard built on it and the check of a made link run
// on what any server may send. The real path becomes a pane's folder: it must be the answer
// as sent, never a silent "/", and a link holds only when the server reads back its text.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <libssh2_sftp.h>

#include "commander/divazaduvudremote_internal.h"
#include "commander/divazaduvudremote_ops.h"
#include "commander/divazaduvudremote_session.h"
#include "commander/divazaduvudremote_upload.h"
#include "fuzz_check.h"
#include "services/app_paths.h"
#include "work_folder.h"

using namespace divazaduvudremote_internal;

namespace {

struct Answer
{
    int Kind = 0; // 0 the name, 1 an empty success, 2 a failure
    std::string Name;
};
std::deque<Answer> Answers;

} // namespace

// libssh2 1.10: the name is copied with a NUL after it when it fits below TargetLength,
// otherwise the request fails with LIBSSH2_ERROR_BUFFER_TOO_SMALL.
extern "C" int libssh2_sftp_symlink_ex(LIBSSH2_SFTP*, const char*, unsigned int, char* Target,
                                       unsigned int TargetLength, int)
{
    if (Answers.empty())
        return LIBSSH2_ERROR_SFTP_PROTOCOL;
    const Answer Next = Answers.front();
    Answers.pop_front();
    if (Next.Kind == 2)
        return LIBSSH2_ERROR_SFTP_PROTOCOL;
    if (Next.Kind == 1)
        return 0;
    if (Next.Name.size() >= TargetLength)
        return LIBSSH2_ERROR_BUFFER_TOO_SMALL;
    std::memcpy(Target, Next.Name.data(), Next.Name.size());
    Target[Next.Name.size()] = '\0';
    return static_cast<int>(Next.Name.size());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    // A failed request writes a line to the remote log, which belongs in a private folder.
    static const bool bRooted = [] {
        const std::filesystem::path& Root = FuzzWorkFolder("sftp-path-answers");
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Root.string(), "", (Root / "runtime").string());
        return true;
    }();
    (void)bRooted;
    // Answers: a kind byte, a 16-bit length and that many bytes of name, to the end.
    Answers.clear();
    std::size_t At = 0;
    while (At + 3 <= Size && Answers.size() < 64) {
        Answer Next;
        Next.Kind = Data[At] % 3;
        const std::size_t Length = std::min<std::size_t>(Data[At + 1] | (Data[At + 2] << 8), Size - At - 3);
        Next.Name.assign(reinterpret_cast<const char*>(Data) + At + 3, Length);
        Answers.push_back(std::move(Next));
        At += 3 + Length;
    }
    const std::deque<Answer> Script = Answers;
    static const char* const kRequests[] = {".", "/", "~", "", "/home/user", "a b/../c"};

    RemoteSession Session;
    // Real paths, as a listing asks for the folder it opens.
    for (std::size_t Index = 0; Index < Script.size() && Index < 6; ++Index) {
        const std::string Requested = kRequests[Index];
        const Answer& Sent = Script[Index];
        std::string Real, Error;
        const bool bResolved = Session.RealPath(Requested, Real, Error);
        const bool bRootOrHome = Requested.empty() || Requested == "." || Requested == "~" || Requested == "/";
        if (Sent.Kind == 2 || (Sent.Kind == 0 && Sent.Name.size() >= 8191))
            FUZZ_CHECK(!bResolved && !Error.empty());
        else if (Sent.Kind == 1 || Sent.Name.empty())
            FUZZ_CHECK(bResolved == bRootOrHome && (bResolved ? Real == "/" : !Error.empty()));
        else
            FUZZ_CHECK(bResolved && Real == Sent.Name);
        if (bResolved) {
            // As the pane names its folder.
            const std::string Uri = BuildRemoteUri("user", "example.org", 2222, Real);
            FUZZ_CHECK(Uri.rfind("sftp://user@example.org:2222", 0) == 0);
        }
    }

    // The walk guard: a real path already on the branch is a loop.
    Answers = Script;
    RemoteWalkGuard Guard;
    std::vector<std::string> Branch;
    for (std::size_t Depth = 0; Depth < Script.size(); ++Depth) {
        const Answer Sent = Answers.front();
        std::string Error;
        const bool bEntered = Guard.Enter(Session, "/d" + std::to_string(Depth), Error);
        if (!bEntered) {
            FUZZ_CHECK(!Error.empty());
            break;
        }
        FUZZ_CHECK(Sent.Kind != 2);
        const std::string Real = Sent.Kind == 1 || Sent.Name.empty() ? "/" : Sent.Name;
        for (const std::string& Ancestor : Branch)
            FUZZ_CHECK(Ancestor != Real);
        Branch.push_back(Real);
    }

    // A link made by the upload holds its text only when the server reads back exactly that.
    Answers = Script;
    for (const Answer& Sent : Script) {
        const std::string Text = Script.front().Name;
        const bool bHolds = RemoteLinkHolds(Session, "/upload/link", Text);
        FUZZ_CHECK(bHolds == ((Sent.Kind == 0 && Sent.Name == Text) || (Sent.Kind == 1 && Text.empty())));
    }
    return 0;
}
