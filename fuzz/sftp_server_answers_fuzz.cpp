// A server's answers to stat, fstat, readdir, open, read and close, as libssh2 hands them on,
// taken in order from the input by the library calls this target stands in for. On them run a
// pane's listing, a transfer's scan, the sweep of stale uploads (its fstat and listing) and a
// download into a private folder. Nothing may crash or hang; every handle opened is closed;
// listed entries stay inside their folder; the sweep removes only this program's temporary
// uploads; a download writes only below its target, leaves no temporary file, and a file it
// reports done holds exactly the bytes the server sent, whatever size the server claimed.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <libssh2.h>
#include <libssh2_sftp.h>

#include "commander/divazaduvudremote_internal.h"
#include "commander/divazaduvudremote_ops.h"
#include "commander/divazaduvudremote_session.h"
#include "commander/divazaduvudremote_transfer.h"
#include "commander/divazaduvudremote_upload.h"
#include "commander/divazaduvudtransfer.h"
#include "fuzz_check.h"
#include "services/app_paths.h"
#include "work_folder.h"

using namespace divazaduvudremote_internal;
namespace fs = std::filesystem;

namespace {

// The server: the input's bytes, read front to back by whichever call comes next. Once they
// are used up every stat and open fails, listings and files end, and real paths come back
// as asked, so that every walk comes to its end.
struct Script
{
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
    std::size_t At = 0;

    bool Empty() const { return At >= Size; }
    std::uint8_t Byte() { return Empty() ? 0 : Data[At++]; }
    template <typename T> T Take()
    {
        T Value{};
        const std::size_t Count = std::min(sizeof(T), Size - std::min(At, Size));
        std::memcpy(&Value, Data + At, Count);
        At += Count;
        return Value;
    }
    std::string Text(std::size_t Length)
    {
        Length = std::min(Length, Size - std::min(At, Size));
        std::string Out(reinterpret_cast<const char*>(Data) + At, Length);
        At += Length;
        return Out;
    }
};
Script Server;

// Handles are addresses in this block; what each one read is kept for the checks.
char HandleBlock[4096];
std::size_t NextHandle = 0;
std::set<LIBSSH2_SFTP_HANDLE*> OpenHandles;
std::map<LIBSSH2_SFTP_HANDLE*, std::string> SentBytes;
std::map<LIBSSH2_SFTP_HANDLE*, std::string> OpenedPaths;
std::vector<std::string> Unlinked;
std::set<std::string> ListedNames;

void Attributes(LIBSSH2_SFTP_ATTRIBUTES& Out)
{
    Out = {};
    static const unsigned long kTypes[] = {LIBSSH2_SFTP_S_IFREG, LIBSSH2_SFTP_S_IFDIR, LIBSSH2_SFTP_S_IFLNK,
                                           LIBSSH2_SFTP_S_IFIFO};
    const std::uint8_t Flags = Server.Byte();
    Out.flags = Flags & 0x0f;
    Out.permissions = kTypes[(Flags >> 4) & 3] | (Server.Byte() & 0777u);
    // A small size, or any 64-bit one.
    Out.filesize = (Flags & 0x40) ? Server.Take<std::uint64_t>() : Server.Byte();
    Out.uid = Out.gid = Server.Byte() & 3;
    Out.mtime = Server.Take<std::uint32_t>();
    Out.atime = Out.mtime;
}

} // namespace

extern "C" {

int libssh2_sftp_stat_ex(LIBSSH2_SFTP*, const char*, unsigned int, int, LIBSSH2_SFTP_ATTRIBUTES* Out)
{
    if (Server.Empty() || Server.Byte() % 8 == 0)
        return LIBSSH2_ERROR_SFTP_PROTOCOL;
    Attributes(*Out);
    return 0;
}

int libssh2_sftp_fstat_ex(LIBSSH2_SFTP_HANDLE* Handle, LIBSSH2_SFTP_ATTRIBUTES* Out, int)
{
    FUZZ_CHECK(OpenHandles.count(Handle) || Handle == reinterpret_cast<LIBSSH2_SFTP_HANDLE*>(HandleBlock));
    if (Server.Empty() || Server.Byte() % 8 == 0)
        return Server.Byte() & 1 ? LIBSSH2_ERROR_TIMEOUT : LIBSSH2_ERROR_SFTP_PROTOCOL;
    Attributes(*Out);
    return 0;
}

LIBSSH2_SFTP_HANDLE* libssh2_sftp_open_ex(LIBSSH2_SFTP*, const char* Path, unsigned int Length, unsigned long,
                                          long, int)
{
    if (Server.Empty() || Server.Byte() % 8 == 0 || NextHandle + 1 >= sizeof(HandleBlock))
        return nullptr;
    auto* Handle = reinterpret_cast<LIBSSH2_SFTP_HANDLE*>(HandleBlock + ++NextHandle);
    OpenHandles.insert(Handle);
    OpenedPaths[Handle].assign(Path, Length);
    return Handle;
}

int libssh2_sftp_readdir_ex(LIBSSH2_SFTP_HANDLE* Handle, char* Name, size_t NameMax, char* LongName,
                            size_t LongNameMax, LIBSSH2_SFTP_ATTRIBUTES* Out)
{
    FUZZ_CHECK(OpenHandles.count(Handle));
    *Out = {};
    if (Server.Empty())
        return 0;
    const std::uint8_t Kind = Server.Byte();
    if (Kind % 16 == 0)
        return 0; // the end
    if (Kind % 16 == 1)
        return LIBSSH2_ERROR_SFTP_PROTOCOL;
    const std::string Text = Server.Text(Server.Byte());
    Attributes(*Out);
    if (Text.size() >= NameMax)
        return LIBSSH2_ERROR_BUFFER_TOO_SMALL;
    std::memcpy(Name, Text.data(), Text.size());
    Name[Text.size()] = '\0';
    ListedNames.insert(Text);
    if (LongName && LongNameMax > 1 && (Kind & 0x10)) {
        LongName[0] = '-';
        LongName[1] = '\0';
    }
    return static_cast<int>(Text.size());
}

ssize_t libssh2_sftp_read(LIBSSH2_SFTP_HANDLE* Handle, char* Buffer, size_t Max)
{
    FUZZ_CHECK(OpenHandles.count(Handle));
    if (Server.Empty())
        return 0;
    const std::uint8_t Kind = Server.Byte();
    if (Kind == 0xff)
        return LIBSSH2_ERROR_SFTP_PROTOCOL;
    // Short reads: at most the bytes the input still has.
    const std::string Bytes = Server.Text(std::min<std::size_t>(Max, Kind));
    std::memcpy(Buffer, Bytes.data(), Bytes.size());
    SentBytes[Handle] += Bytes;
    return static_cast<ssize_t>(Bytes.size());
}

void libssh2_sftp_seek64(LIBSSH2_SFTP_HANDLE* Handle, libssh2_uint64_t)
{
    FUZZ_CHECK(OpenHandles.count(Handle));
}

int libssh2_sftp_close_handle(LIBSSH2_SFTP_HANDLE* Handle)
{
    FUZZ_CHECK(OpenHandles.erase(Handle) == 1);
    return !Server.Empty() && Server.Byte() % 16 == 0 ? LIBSSH2_ERROR_SFTP_PROTOCOL : 0;
}

// Real paths: as asked, the root (a loop for a walk), a failure, or a name from the input.
int libssh2_sftp_symlink_ex(LIBSSH2_SFTP*, const char* Path, unsigned int Length, char* Target,
                            unsigned int TargetMax, int)
{
    std::string Answer(Path, Length);
    if (!Server.Empty()) {
        const std::uint8_t Kind = Server.Byte();
        if (Kind % 8 == 1)
            return LIBSSH2_ERROR_SFTP_PROTOCOL;
        if (Kind % 8 == 2)
            Answer = "/";
        else if (Kind % 8 == 3)
            Answer = Server.Text(Server.Byte());
    }
    if (Answer.size() >= TargetMax)
        return LIBSSH2_ERROR_BUFFER_TOO_SMALL;
    std::memcpy(Target, Answer.data(), Answer.size());
    Target[Answer.size()] = '\0';
    return static_cast<int>(Answer.size());
}

int libssh2_sftp_unlink_ex(LIBSSH2_SFTP*, const char* Path, unsigned int Length)
{
    Unlinked.emplace_back(Path, Length);
    return 0;
}

// No session stands behind the answers: the calls on it answer as a quiet one would.
int libssh2_session_last_errno(LIBSSH2_SESSION*)
{
    return LIBSSH2_ERROR_SFTP_PROTOCOL;
}
int libssh2_session_last_error(LIBSSH2_SESSION*, char** Message, int* Length, int)
{
    if (Message)
        *Message = nullptr;
    if (Length)
        *Length = 0;
    return LIBSSH2_ERROR_SFTP_PROTOCOL;
}
void libssh2_session_set_blocking(LIBSSH2_SESSION*, int) {}
int libssh2_session_block_directions(LIBSSH2_SESSION*)
{
    return 0;
}

} // extern "C"

namespace {

std::string ReadAll(const fs::path& Path)
{
    std::ifstream Stream(Path, std::ios::binary);
    std::ostringstream Bytes;
    Bytes << Stream.rdbuf();
    return Bytes.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    // Failed requests and transfers write lines to the remote log, which belongs in a private folder.
    static const fs::path Root = [] {
        const fs::path& Folder = FuzzWorkFolder("sftp-server-answers");
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Folder.string(), "", (Folder / "runtime").string());
        return Folder;
    }();
    Server = Script{Data, Size, 0};
    NextHandle = 0;
    OpenHandles.clear();
    SentBytes.clear();
    OpenedPaths.clear();
    Unlinked.clear();
    ListedNames.clear();

    // A pane's listing: entries are the folder's children, each named as the server sent it.
    {
        RemoteSession Session;
        ParsedRemotePath Parsed;
        Parsed.User = "user";
        Parsed.Host = "example.org";
        Parsed.Port = 22;
        Parsed.Path = "/srv/list";
        std::vector<DIVazaduvudEntry> Entries;
        std::string Error;
        const bool bListed = ListRemoteDirectory(Session, Parsed, Parsed.Path, Entries, Error);
        FUZZ_CHECK(bListed || !Error.empty());
        for (const DIVazaduvudEntry& Entry : Entries) {
            if (Entry.bParentLink)
                continue;
            FUZZ_CHECK(IsRemoteChildName(Entry.Name));
            FUZZ_CHECK(Entry.Path == BuildRemoteUri("user", "example.org", 22, JoinRemoteDirectory("/srv/list", Entry.Name)));
        }
        FUZZ_CHECK(OpenHandles.empty());
    }

    // A transfer's scan: links followed, loops and depth guarded; the byte total saturates
    // nowhere, so it is only asked to be there.
    {
        RemoteSession Session;
        DIVazaduvudTransferJob Job(false, 1, "fuzz");
        RemoteTransferTotals Totals;
        std::string Error;
        const bool bScanned = ScanRemoteTransferPath(Session, "/srv/scan", Job, Totals, Error);
        FUZZ_CHECK(bScanned ? Totals.Items >= 1 : !Error.empty());
        FUZZ_CHECK(OpenHandles.empty());
    }

    // The sweep beside a fresh upload: only this program's temporary names, in that folder.
    {
        RemoteSession Session;
        auto* Fresh = reinterpret_cast<LIBSSH2_SFTP_HANDLE*>(HandleBlock);
        SweepStaleRemoteUploads(Session, "/srv/up", Fresh);
        for (const std::string& Path : Unlinked) {
            FUZZ_CHECK(Path.rfind("/srv/up/", 0) == 0);
            FUZZ_CHECK(IsTemporaryRemoteUploadName(Path.substr(8)));
        }
        FUZZ_CHECK(OpenHandles.empty());
    }

    // A download into a fresh folder.
    {
        const fs::path Into = Root / "download";
        std::error_code Ignored;
        fs::remove_all(Into, Ignored);
        fs::create_directories(Into);
        const fs::path Target = Into / "item";
        RemoteSession Session;
        const auto Policy = Server.Byte() % 2 ? DIVazaduvudTransferConflictPolicy::Overwrite
                                              : DIVazaduvudTransferConflictPolicy::Skip;
        DIVazaduvudTransferJob Job(false, 1, "fuzz");
        bool bSkipped = false;
        std::string Error;
        const bool bCopied =
            CopyRemoteEntryToLocal(Session, "/srv/get", Target.string(), Job, Policy, false, bSkipped, Error);
        FUZZ_CHECK(bCopied || !Error.empty());
        FUZZ_CHECK(OpenHandles.empty());
        for (auto It = fs::recursive_directory_iterator(Into); It != fs::recursive_directory_iterator(); ++It) {
            const std::string Name = It->path().filename().string();
            // A server may name its files so; a temporary of the download's own is left over.
            FUZZ_CHECK(Name.find(".tarvik-download-") == std::string::npos || ListedNames.count(Name));
            FUZZ_CHECK(It->path().string().rfind(Target.string(), 0) == 0);
        }
        // The one file asked for, when it came whole: the bytes as sent.
        if (bCopied && !bSkipped && fs::is_regular_file(Target) && OpenedPaths.size() == 1 &&
            OpenedPaths.begin()->second == "/srv/get")
            FUZZ_CHECK(ReadAll(Target) == SentBytes[OpenedPaths.begin()->first]);
    }
    return 0;
}
