// SFTP uploads: the session pool, the upload streams, publication and the entry copier.
//
// Sections, in order: [Session pool], [Streams], [Leftovers], [Publication and dispatch]
#include "commander/divazaduvudremote_upload.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "commander/divazaduvudremote_log.h"
#include "commander/divazaduvudremote_ops.h"
#include "commander/divazaduvudremote_transfer.h"

namespace fs = std::filesystem;

namespace divazaduvudremote_internal {

// ----
// [Session pool]
// ----

std::size_t RemoteUploadSessionPool::RecommendedStreamCount(std::uint64_t FileSizeBytes) const
{
    // Nothing is opened here. The count is a wish for one file, worked out from the sessions there
    // are, the primary session's round trip and the sizes; EnsureStreamCount then fulfils or
    // lowers it.
    return RecommendedSftpPoolStreamCount(ParallelExpansionDisabled, SessionCount(),
                                          Primary.TransportSnapshot().RoundTripTimeMicroseconds, TotalWorkloadBytes,
                                          FileSizeBytes, 0);
}

// StreamCount goes in as the wish and comes out as what the pool can serve. The expansion is all
// or nothing: with 1 session and a wish of 4, three are opened at once, and if one of them fails
// StreamCount comes back as 1. A failed expansion is no error for the caller, who goes on with
// fewer streams.
void RemoteUploadSessionPool::EnsureStreamCount(std::size_t& StreamCount, std::string& ErrorMessage)
{
    const std::size_t Current = SessionCount();
    // Set by an earlier failed expansion. From then on a wish is only cut down to the sessions
    // that exist, so later files don't wait for another round of failing connections.
    if (ParallelExpansionDisabled) {
        StreamCount = std::min(StreamCount, Current);
        return;
    }
    if (Current >= StreamCount)
        return;
    const std::size_t Missing = StreamCount - Current;
    // Both vectors have their full size before a thread starts. Each opener writes just its own
    // element and nothing reallocates, so no lock is needed.
    std::vector<std::unique_ptr<RemoteSession>> Slots(Missing);
    std::vector<std::string> Errors(Missing);
    const auto Start = std::chrono::steady_clock::now();
    RemoteVerboseLog("sftp_stream_pool_open_begin",
                     "existing=" + std::to_string(Current) + " requested=" + std::to_string(StreamCount));
    {
        std::vector<std::thread> Openers;
        Openers.reserve(Missing);
        for (std::size_t Slot = 0; Slot < Missing; ++Slot)
            Openers.emplace_back([this, &Slots, &Errors, Slot] {
                auto Opened = std::make_unique<RemoteSession>();
                // A failed open leaves its slot null, and that null is what the search after the
                // join looks for.
                if (Opened->Open(ConnectionDetails, Errors[Slot]))
                    Slots[Slot] = std::move(Opened);
            });
        // The joins must come before Slots and Errors are read. They also have to happen before
        // the vector goes away, as destroying a joinable std::thread ends the process.
        for (std::thread& Opener : Openers)
            Opener.join();
    }
    // Sessions enter the pool only when no slot is empty, so a partial batch never changes
    // SessionCount().
    const auto Empty = std::find(Slots.begin(), Slots.end(), nullptr);
    if (Empty == Slots.end()) {
        for (auto& Opened : Slots)
            AdditionalSessions.push_back(std::move(Opened));
        const auto Elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start);
        RemoteVerboseLog("sftp_stream_pool_open_success", "streams=" + std::to_string(SessionCount()) +
                                                              " elapsed_ms=" + std::to_string(Elapsed.count()));
        return;
    }
    // The logged stream number counts the existing sessions too: with Current = 1 and the second
    // slot empty, Failed is 1 and the log says stream=2.
    const std::size_t Failed = static_cast<std::size_t>(Empty - Slots.begin());
    const std::string Failure = Errors[Failed].empty() ? "Could not open a parallel SFTP stream." : Errors[Failed];
    RemoteVerboseLog("sftp_stream_pool_open_failed", "stream=" + std::to_string(Current + Failed) +
                                                         " fallback_streams=" + std::to_string(Current) +
                                                         " error=" + Failure);
    ParallelExpansionDisabled = true;
    // The caller's transfer goes on, so no error text may stay behind; the reason is kept in the
    // log only.
    ErrorMessage.clear();
    StreamCount = Current;
    // Slots going out of scope close the sessions this attempt did open.
}

RemoteSession& RemoteUploadSessionPool::Session(std::size_t Index)
{
    // Stream numbers are shifted by one against the vector: 0 is Primary, 1 is
    // AdditionalSessions[0]. An index beyond the pool makes at() throw instead of reading past the
    // end.
    return Index == 0 ? Primary : *AdditionalSessions.at(Index - 1);
}

// ----
// [Streams]
// ----

namespace {

// FirstStreamError recognises this text by the words "another stream failed". Change both
// together, or a follow-up stop may be reported in place of the real failure.
constexpr const char* kFollowUpStop = "Parallel upload stopped after another stream failed.";

// Two reasons to stop: the job was canceled, or a sibling stream of the same file failed and
// raised the shared flag.
bool StopRequested(DIVazaduvudTransferJob& Job, const std::atomic<bool>& AbortRequested)
{
    return Job.IsCancelRequested() || AbortRequested.load();
}

} // namespace

// Sends one range of the local file to the same offsets of the remote file. Each call opens its
// own input, so parallel streams share no file position. Output stays open whatever the result,
// and the caller closes it. True means that the whole range was accepted; a range of length 0
// succeeds without a write.
bool UploadLocalFileRange(const fs::path& Source, const RemoteSession& Destination, LIBSSH2_SFTP_HANDLE* Output,
                          const DIVazaduvudSftpTransferRange& Range, const std::string& Target,
                          std::size_t StreamIndex, std::size_t StreamCount, DIVazaduvudTransferJob& Job,
                          const std::atomic<bool>& AbortRequested, std::string& ErrorMessage)
{
    std::ifstream Input(Source, std::ios::binary);
    if (!Input) {
        ErrorMessage = "Failed to open source file.";
        return false;
    }
    // std::streamoff is signed, so a larger unsigned offset would turn into a wrong, possibly
    // negative position in the cast below.
    if (Range.OffsetBytes > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max())) {
        ErrorMessage = "Source file offset exceeds the local stream limit.";
        return false;
    }
    Input.seekg(static_cast<std::streamoff>(Range.OffsetBytes));
    if (!Input) {
        ErrorMessage = "Failed to seek within source file.";
        return false;
    }
    // This sets the offset the library puts into its next write request. Without it every stream
    // would write from the start of the remote file.
    libssh2_sftp_seek64(Output, Range.OffsetBytes);

    const RemoteTransportSnapshot Transport = Destination.TransportSnapshot();
    DIVazaduvudSftpTransferTuning Tuning =
        RuntimeSftpTransferTuning(Transport.RoundTripTimeMicroseconds, Range.LengthBytes, 0);
    // At least one byte: with an empty buffer the read would ask for nothing and the range would
    // fail as if the source had ended.
    std::vector<char> Buffer(std::max<std::size_t>(1, Tuning.BufferBytes), 0);
    SftpTransferMetrics Metrics;
    Metrics.StartedAt = std::chrono::steady_clock::now();
    Metrics.MaximumBufferedBytes = Buffer.size();
    // Index 1 of 4 streams is logged as "upload_stream_2_of_4"; a lone stream is plain "upload".
    const std::string Direction = StreamCount == 1 ? std::string("upload")
                                                   : "upload_stream_" + std::to_string(StreamIndex + 1) + "_of_" +
                                                         std::to_string(StreamCount);
    LogSftpTransfer("sftp_transfer_begin", Direction, Target, Tuning, Transport, Metrics, true);

    bool bSuccess = true;
    // A cancel takes precedence over a sibling's failure, so a canceled job is reported as
    // canceled even when both flags are set.
    const auto Stop = [&] {
        ErrorMessage = Job.IsCancelRequested() ? "Transfer canceled." : kFollowUpStop;
        bSuccess = false;
    };
    // Counts the bytes the server has yet to accept, not those yet to be read. It falls only after
    // a successful write.
    std::uint64_t Remaining = Range.LengthBytes;
    while (bSuccess && Remaining > 0) {
        if (StopRequested(Job, AbortRequested)) {
            Stop();
            break;
        }
        // The cap by Remaining keeps a stream out of its neighbour's range. With a buffer of 100
        // bytes and a range of 250 the reads are 100, 100 and 50.
        const std::size_t Want = static_cast<std::size_t>(std::min<std::uint64_t>(Remaining, Buffer.size()));
        const auto ReadStart = std::chrono::steady_clock::now();
        Input.read(Buffer.data(), static_cast<std::streamsize>(Want));
        const std::size_t Delivered = static_cast<std::size_t>(Input.gcount());
        Metrics.DiskIo += std::chrono::steady_clock::now() - ReadStart;
        // This catches a source that has shrunk. The last short read still delivers its bytes and
        // they are sent; the read after it gets nothing, and the range fails here rather than
        // ending short.
        if (Delivered == 0) {
            ErrorMessage = Input.bad() ? "Failed while reading source file."
                                       : "Source file ended before its planned transfer range.";
            bSuccess = false;
            break;
        }
        Metrics.BytesSupplied += Delivered;
        std::size_t Offset = 0;
        // The server may take less than was offered, so the chunk is offered again from Offset
        // until all of it is accepted. The stop check is repeated here because one chunk can take
        // many calls on a slow link.
        while (Offset < Delivered) {
            if (StopRequested(Job, AbortRequested)) {
                Stop();
                break;
            }
            Destination.NoteWrite();
            const std::size_t Request = Delivered - Offset;
            const auto Before = std::chrono::steady_clock::now();
            const ssize_t Written = libssh2_sftp_write(Output, Buffer.data() + Offset, Request);
            Metrics.LibraryWait += std::chrono::steady_clock::now() - Before;
            ++Metrics.Calls;
            Metrics.MaximumRequestBytes = std::max(Metrics.MaximumRequestBytes, Request);
            // With 1000 bytes delivered and 600 accepted, Offset becomes 600, a short call is
            // counted and the next request offers the last 400. Progress is booked by accepted
            // bytes, so it doesn't run ahead of the transfer.
            if (Written > 0) {
                if (static_cast<std::size_t>(Written) < Request)
                    ++Metrics.ShortCalls;
                const auto Accepted = static_cast<std::uint64_t>(Written);
                Metrics.Bytes += Accepted;
                Offset += static_cast<std::size_t>(Written);
                Remaining -= Accepted;
                Job.AddBytesDone(Accepted);
                continue;
            }
            // Neither answer moved data. Offset stays as it is, so after the wait the same bytes
            // are offered again, as libssh2 requires after EAGAIN. The wait keeps the loop from
            // spinning; when it fails, it has put the reason in ErrorMessage.
            if (Written == 0 || Written == LIBSSH2_ERROR_EAGAIN) {
                ++(Written == 0 ? Metrics.ZeroCalls : Metrics.EagainCalls);
                const auto WaitStart = std::chrono::steady_clock::now();
                const bool bReady = Destination.WaitForActivity(ErrorMessage);
                Metrics.SocketWait += std::chrono::steady_clock::now() - WaitStart;
                if (!bReady) {
                    bSuccess = false;
                    break;
                }
                continue;
            }
            // The error is read at once, before the caller's close can replace the last error that
            // the session remembers.
            ErrorMessage = SftpError(Destination.SessionHandle(), Destination.SftpHandle(),
                                     "Could not write remote destination");
            bSuccess = false;
            break;
        }
        if (!bSuccess)
            break;
        const auto Elapsed = std::chrono::steady_clock::now() - Metrics.StartedAt;
        // At least 1000 ns must have passed, so that Micros is 1 or more and the rate is never
        // worked out over zero microseconds. After the last chunk there is nothing left to tune.
        if (Elapsed > std::chrono::nanoseconds(999) && Remaining > 0) {
            const auto Micros = std::chrono::duration_cast<std::chrono::microseconds>(Elapsed).count();
            const std::uint64_t Rate = TransferBytesPerSecond(Metrics.Bytes, static_cast<std::uint64_t>(Micros));
            const DIVazaduvudSftpTransferTuning Next =
                RuntimeSftpTransferTuning(Transport.RoundTripTimeMicroseconds, Remaining, Rate);
            // The buffer only grows. The whole chunk has been accepted at this point, so the
            // resize can't move bytes that still have to be sent. Tuning changes along with it,
            // and the end log shows the values last used.
            if (Next.BufferBytes > Buffer.size()) {
                Buffer.resize(Next.BufferBytes, 0);
                Tuning = Next;
                Metrics.MaximumBufferedBytes = std::max(Metrics.MaximumBufferedBytes, Buffer.size());
            }
        }
    }
    // A read can deliver the bytes asked for and still leave the stream in the bad state. Such a
    // range counts as failed even though Remaining reached zero.
    if (bSuccess && Input.bad()) {
        ErrorMessage = "Failed while reading source file.";
        bSuccess = false;
    }
    LogSftpTransfer("sftp_transfer_end", Direction, Target, Tuning, Transport, Metrics, bSuccess);
    return bSuccess;
}

namespace {

// What every stream of one file shares; slot i is written by stream i alone and read after
// the join.
struct FileUpload
{
    // One range for each stream. The size of this vector, not the count first wished for, decides
    // how many streams run.
    std::vector<DIVazaduvudSftpTransferRange> Ranges;
    std::vector<std::string> Errors;
    // 1 is a range written and its handle closed, -1 a failure after the handle was open, and 0 a
    // stream that never got that far. Anything but 1 makes the file incomplete.
    std::vector<int> Results;
    // Raised by a stream that fails and polled by the others between requests, so they stop early
    // instead of finishing a file that will be discarded.
    std::atomic<bool> AbortRequested{false};
    std::string UploadPath;
    // Opened by CopyLocalFileToRemote, which creates the file with it, and closed by stream 0 in
    // RunUploadStream.
    LIBSSH2_SFTP_HANDLE* PrimaryHandle = nullptr;
    std::string Target;
    fs::path Source;
};

// The work of one stream, on the calling thread for a single range and on a thread of its own
// otherwise. Stream 0 takes over the handle that created the file; the others open the same path
// through their own session. Either way the handle is closed here, and the outcome goes into this
// stream's slots.
void RunUploadStream(std::size_t Index, FileUpload& Upload, RemoteUploadSessionPool* Pool, RemoteSession& Primary,
                     DIVazaduvudTransferJob& Job)
{
    // Without a pool there is one stream, index 0, and it runs on the primary session.
    const RemoteSession& Session = Index == 0 || !Pool ? Primary : Pool->Session(Index);
    LIBSSH2_SFTP_HANDLE* Handle = Upload.PrimaryHandle;
    if (Index > 0) {
        // The file exists already: neither create nor truncate.
        Handle = libssh2_sftp_open_ex(Session.SftpHandle(), Upload.UploadPath.data(),
                                      static_cast<unsigned>(Upload.UploadPath.size()), LIBSSH2_FXF_WRITE, 0,
                                      LIBSSH2_SFTP_OPENFILE);
        if (Handle)
            Session.NoteOpen();
    }
    // Results stays 0 here, which counts as a failure just like -1. Raising the flag stops the
    // other streams at their next check.
    if (!Handle) {
        Upload.Errors[Index] = SftpError(Session.SessionHandle(), Session.SftpHandle(),
                                         "Could not open a parallel remote upload stream");
        Upload.AbortRequested.exchange(true);
        return;
    }
    const bool bSuccess =
        UploadLocalFileRange(Upload.Source, Session, Handle, Upload.Ranges[Index], Upload.Target, Index,
                             Upload.Ranges.size(), Job, Upload.AbortRequested, Upload.Errors[Index]);
    // The close comes before the results are looked at, so a failed range gives its handle back
    // too. Its answer counts: a server may report a lost write only at the close.
    const bool bClosed = Session.CloseHandle(Handle);
    if (bClosed && bSuccess) {
        Upload.Results[Index] = 1;
        return;
    }
    // The close error is used only when the range itself went well; otherwise the text from
    // UploadLocalFileRange is the cause and must not be overwritten.
    if (bSuccess)
        Upload.Errors[Index] = SftpError(Session.SessionHandle(), Session.SftpHandle(),
                                         "Could not finalize a remote upload stream");
    Upload.Results[Index] = -1;
    Upload.AbortRequested.exchange(true);
}

// The first stream error that is not a follow-up stop of another stream's failure.
std::string FirstStreamError(const FileUpload& Upload, DIVazaduvudTransferJob& Job)
{
    // The search goes by stream index, not by time. The last line covers the case where only
    // follow-up texts or empty slots are left.
    for (const std::string& Error : Upload.Errors)
        if (!Error.empty() && Error.find("another stream failed") == std::string::npos)
            return Error;
    return Job.IsCancelRequested() ? "Transfer canceled." : "A parallel SFTP upload stream failed.";
}

std::string SystemText(int Error) { return std::error_code(Error, std::generic_category()).message(); }

// Called after the remote copy is in place, so a failure costs no data: both copies remain. rmdir
// refuses a directory that still has entries, and unlink on a symbolic link removes the link, not
// what it points to.
bool RemoveMovedSource(const std::string& Source, bool bDirectory, std::string& ErrorMessage)
{
    if ((bDirectory ? ::rmdir(Source.c_str()) : ::unlink(Source.c_str())) == 0)
        return true;
    ErrorMessage = "Copied data but could not remove original '" + Source + "': " + SystemText(errno);
    return false;
}

// The time is compared down to the nanosecond, so a rewrite that keeps the length still shows.
bool SameFileState(const struct stat& A, const struct stat& B)
{
    return A.st_size == B.st_size && A.st_mtim.tv_sec == B.st_mtim.tv_sec && A.st_mtim.tv_nsec == B.st_mtim.tv_nsec;
}

// Attributes must be the answer to the caller's own stat or lstat of Target. The link copier
// passes an lstat, so the conflict then describes a remote link itself and not what it leads to.
DIVazaduvudTransferConflict MakeConflict(DIVazaduvudTransferConflictKind Kind, const std::string& Source,
                                         const RemoteSession& Destination, const std::string& Target,
                                         const LIBSSH2_SFTP_ATTRIBUTES& Attributes)
{
    DIVazaduvudTransferConflict Conflict;
    Conflict.Kind = Kind;
    Conflict.SourcePath = Source;
    Conflict.DestinationPath = Target;
    Conflict.DestinationLocation = Destination.LocationOf(Target);
    FillLocalConflictAttributes(Conflict, Source, true);
    FillConflictAttributes(Conflict, Attributes, false);
    return Conflict;
}

// A file of a directory's run of new files whose data is whole under its temporary name and
// whose rename waits to travel with the next file's open: one round trip for both. A small
// file's handle waits too: its close travels with the next file's open and its rename with
// that file's write. The next file, or the end of the run, completes it before anything else
// is reported.
struct DeferredUploadPublication
{
    // False means that nothing waits, whatever the other fields still hold.
    bool bActive = false;
    std::string Source;
    std::string UploadPath;
    std::string Target;
    // The stat taken before the upload. It supplies the size for the progress and the state that a
    // moved source is compared with before it is removed.
    struct stat Before{};
    bool bMove = false;
    // Null when only the rename is missing. When set, the file must be closed before its rename;
    // CloseDeferredUpload takes the handle out of here, so it is closed once.
    LIBSSH2_SFTP_HANDLE* Handle = nullptr;
};

// A file whose data fits in one write request: its write can travel with another request.
constexpr std::uint64_t kPairedWriteBytes = 30000;

constexpr const char kCloseUploadFailure[] = "Could not finalize a remote upload stream";

// What follows a successful publication: the progress and, for a move, the local source.
bool FinishPublishedUpload(const std::string& Source, const struct stat& Before, bool bMove,
                           DIVazaduvudTransferJob& Job, std::string& ErrorMessage)
{
    const auto Size = static_cast<std::uint64_t>(Before.st_size);
    // The item is booked before the source is checked, because the remote file is already
    // published. A false further down means only that the source of a move was kept.
    Job.SetCurrentFileProgress(Size, Size);
    Job.MarkItemsDone(1);
    if (bMove) {
        // The size was read once, before the upload: a source that changed since is kept, as
        // what went up may miss its new part.
        struct stat After{};
        if (::stat(Source.c_str(), &After) != 0 || !SameFileState(Before, After)) {
            ErrorMessage = "Source changed during transfer: " + Source;
            return false;
        }
        return RemoveMovedSource(Source, false, ErrorMessage);
    }
    return true;
}

// Closes a deferred file that is still open, Alongside (when given) in flight with the close.
// A close that fails discards the file: the server may hold less of it than was sent.
bool CloseDeferredUpload(const RemoteSession& Destination, DeferredUploadPublication& Deferred,
                         std::string& ErrorMessage, const RemoteSession::PendingRequest* Alongside = nullptr)
{
    // The handle is taken out first, so no later call can close it again, however this one ends.
    // On success bActive stays true: the rename is still due.
    LIBSSH2_SFTP_HANDLE* Handle = std::exchange(Deferred.Handle, nullptr);
    if (!Deferred.bActive || !Handle)
        return true;
    const bool bClosed = Alongside ? Destination.CloseHandle(Handle, *Alongside, kCloseUploadFailure, ErrorMessage)
                                   : Destination.CloseHandle(Handle);
    if (bClosed)
        return true;
    // The form with Alongside is given the failure text and ErrorMessage itself; the plain close
    // only answers yes or no, so its text is built here.
    if (!Alongside)
        ErrorMessage = SftpError(Destination.SessionHandle(), Destination.SftpHandle(), kCloseUploadFailure);
    // Cleared with the discard, so that a later CompleteDeferredUpload doesn't try to rename a
    // file that is gone.
    Deferred.bActive = false;
    DiscardRemoteUpload(Destination, Deferred.UploadPath);
    return false;
}

// Publishes a deferred file, Alongside (when given) in flight with its close when it is still
// open, else with its rename; nothing to do when none waits.
bool CompleteDeferredUpload(const RemoteSession& Destination, DeferredUploadPublication& Deferred,
                            DIVazaduvudTransferJob& Job, std::string& ErrorMessage,
                            const RemoteSession::PendingRequest* Alongside = nullptr)
{
    // A waiting file is in one of two states: still open, which needs the close and then the
    // rename, or closed, which needs the rename only.
    if (!Deferred.bActive)
        return true;
    if (Deferred.Handle) {
        if (!CloseDeferredUpload(Destination, Deferred, ErrorMessage, Alongside))
            return false;
        // The partner went out with the close and must not be started again. An open run twice
        // would ask exclusively for a name it has just created, fail, and overwrite the good
        // handle with null.
        Alongside = nullptr;
    }
    // Cleared before the rename is tried. After a failure CopyLocalDirectoryToRemote calls this
    // function once more, and that call must find nothing to do.
    Deferred.bActive = false;
    if (!PublishRemoteUpload(Destination, Deferred.UploadPath, Deferred.Target, false, ErrorMessage, Alongside)) {
        DiscardRemoteUpload(Destination, Deferred.UploadPath);
        return false;
    }
    return FinishPublishedUpload(Deferred.Source, Deferred.Before, Deferred.bMove, Job, ErrorMessage);
}

// A file of at most one write request in a run of new files, its temporary file open as
// Handle: the write goes out with the rename of the file before (Deferred) and, once it is
// acknowledged, this file waits in Deferred with its handle open. The earlier file is booked
// first; on false its own failure or the earlier file's is in ErrorMessage, the earlier one
// first, and this file's temporary file is gone.
bool WriteSmallFileInRun(const std::string& Source, const RemoteSession& Destination, LIBSSH2_SFTP_HANDLE* Handle,
                         const std::string& UploadPath, const std::string& Target, const struct stat& Before,
                         bool bMove, DeferredUploadPublication& Deferred, DIVazaduvudTransferJob& Job,
                         std::string& ErrorMessage)
{
    const auto Size = static_cast<std::size_t>(Before.st_size);
    // Closes and discards this file, then settles the earlier one: its failure is reported first.
    const auto Fail = [&](const std::string& Text) {
        // This file is cleaned up first, then the earlier one is settled. If the earlier one is
        // settled already, CompleteDeferredUpload returns true at once and Text is what gets
        // reported.
        Destination.CloseHandle(Handle);
        DiscardRemoteUpload(Destination, UploadPath);
        std::string EarlierError;
        ErrorMessage = CompleteDeferredUpload(Destination, Deferred, Job, EarlierError) ? Text : EarlierError;
        return false;
    };
    SftpTransferMetrics Metrics;
    Metrics.StartedAt = std::chrono::steady_clock::now();
    std::string Data(Size, '\0');
    {
        std::ifstream Input(Source, std::ios::binary);
        if (!Input)
            return Fail("Failed to open source file.");
        Input.read(Data.data(), static_cast<std::streamsize>(Size));
        // Fewer bytes than the stat promised means that the source has shrunk. If it has grown,
        // only the first Size bytes go up, and for a move the later state check keeps the source.
        if (static_cast<std::size_t>(Input.gcount()) != Size)
            return Fail(Input.bad() ? "Failed while reading source file."
                                    : "Source file ended before its planned transfer range.");
    }
    Metrics.DiskIo = std::chrono::steady_clock::now() - Metrics.StartedAt;
    Metrics.BytesSupplied = Size;
    // The last check for a cancel in this function; from here on the file is a single request that
    // is seen through.
    if (Job.IsCancelRequested())
        return Fail("Transfer canceled.");

    // Starts as "not finished", so a write that never gets an answer skips the loop below and
    // leaves Done at 0.
    ssize_t Written = LIBSSH2_ERROR_EAGAIN;
    bool bAsked = false;
    std::string WriteError;
    // Returns 0 once the write has an answer and the negative library code otherwise, EAGAIN
    // included. It may be called again after EAGAIN, so it offers the same Data with the same
    // length each time, and bAsked makes NoteWrite run once.
    const RemoteSession::PendingRequest Write = [&] {
        if (!bAsked)
            Destination.NoteWrite();
        bAsked = true;
        Written = libssh2_sftp_write(Handle, Data.data(), Data.size());
        if (Written < 0 && Written != LIBSSH2_ERROR_EAGAIN)
            WriteError = SftpError(Destination.SessionHandle(), Destination.SftpHandle(),
                                   "Could not write remote destination");
        return Written >= 0 ? 0 : static_cast<int>(Written);
    };
    const auto LibraryStart = std::chrono::steady_clock::now();
    std::string EarlierError;
    // An empty file has nothing to write, so the earlier file is completed without a partner. If
    // no earlier file waits, the call returns at once and Write has not run, which the check of
    // bAsked below picks up.
    const bool bEarlierDone = CompleteDeferredUpload(Destination, Deferred, Job, EarlierError, Size > 0 ? &Write : nullptr);
    // Only now may the job show this file: completing the earlier one sets the current file's
    // progress and must still refer to that file.
    Job.SetCurrentPath(Source, Size);
    if (Size > 0 && !bAsked)
        Write();
    // A single request is acknowledged whole; anything less is finished the usual way.
    std::size_t Done = Written > 0 ? static_cast<std::size_t>(Written) : 0;
    // Finishes a short write: with Size 20000 and 12000 accepted, the next call offers the last
    // 8000. EAGAIN ends the loop, since only an answer of zero or more keeps it going.
    while (Size > 0 && Written >= 0 && Done < Size) {
        Destination.NoteWrite();
        Written = libssh2_sftp_write(Handle, Data.data() + Done, Size - Done);
        if (Written > 0)
            Done += static_cast<std::size_t>(Written);
        else if (Written == 0)
            Written = LIBSSH2_ERROR_SFTP_PROTOCOL;
        if (Written < 0 && Written != LIBSSH2_ERROR_EAGAIN)
            WriteError = SftpError(Destination.SessionHandle(), Destination.SftpHandle(),
                                   "Could not write remote destination");
    }
    Metrics.LibraryWait = std::chrono::steady_clock::now() - LibraryStart;
    Metrics.Calls = Size > 0 ? 1 : 0;
    Metrics.Bytes = Done;
    Metrics.MaximumRequestBytes = Metrics.MaximumBufferedBytes = Size;
    const RemoteTransportSnapshot Transport = Destination.TransportSnapshot();
    const DIVazaduvudSftpTransferTuning Tuning = RuntimeSftpTransferTuning(Transport.RoundTripTimeMicroseconds, Size, 0);
    const bool bWhole = Done == Size;
    // Both log lines come after the fact, because the write was shared with another request; the
    // begin line doesn't mark the moment the transfer started.
    LogSftpTransfer("sftp_transfer_begin", "upload", Target, Tuning, Transport, Metrics, true);
    LogSftpTransfer("sftp_transfer_end", "upload", Target, Tuning, Transport, Metrics, bWhole);
    // The earlier file is settled by now, so Fail reports the text given. The write never
    // finished when the network stalled with the rename.
    if (!bEarlierDone || !bWhole)
        return Fail(!bEarlierDone          ? EarlierError
                    : !WriteError.empty() ? WriteError
                                          : "SSH transfer timed out waiting for the network.");
    // The bytes are booked when they are acknowledged, the item only when the rename is through.
    Job.AddBytesDone(Size);
    // The open handle passes to Deferred. In a run of small files A, B, C the open of B carries
    // the close of A, the write of B carries the rename of A, and C does the same for B; the end
    // of the run completes C.
    Deferred = {true, Source, UploadPath, Target, Before, bMove, Handle};
    return true;
}

// bTargetKnownMissing: Target lies in a directory this job has just made, so nothing can be
// there but what the job puts there and no stat is asked. Deferred (only then) lets the
// publication wait for the next file's open.
bool CopyLocalFileToRemote(const std::string& Source, RemoteSession& Destination, const std::string& Target,
                           DIVazaduvudTransferJob& Job, DIVazaduvudTransferConflictPolicy Policy, bool bMove,
                           RemoteUploadSessionPool* Pool, bool& OutSkipped, std::string& ErrorMessage,
                           bool bTargetKnownMissing = false, DeferredUploadPublication* Deferred = nullptr)
{
    OutSkipped = false;
    struct stat Before{};
    // Size is fixed here and everything after rests on it: the stream count, the ranges and the
    // check of a moved source.
    if (::stat(Source.c_str(), &Before) != 0) {
        ErrorMessage = SystemText(errno);
        return false;
    }
    const auto Size = static_cast<std::uint64_t>(Before.st_size);
    LIBSSH2_SFTP_ATTRIBUTES Attributes{};
    bool bExists = false;
    // For a target known to be missing bExists stays false, and the whole conflict block is passed
    // over.
    if (!bTargetKnownMissing && !Destination.TryStat(Target, Attributes, bExists, ErrorMessage))
        return false;
    std::string FinalTarget = Target;
    bool bReplace = false;
    if (bExists) {
        bool bSkip = false, bCompare = false;
        // The answer comes back in three ways: skip, compare first, or a FinalTarget that differs
        // from Target. If none of them applies, whatever is at Target gets replaced.
        if (!ResolveRemoteFileConflict(Job, MakeConflict(DIVazaduvudTransferConflictKind::File, Source, Destination, Target, Attributes),
                                       Policy, bSkip, bCompare, FinalTarget, ErrorMessage))
            return false;
        // Equal content turns into a skip, different content goes on to the replacement. The bool
        // alone can't tell a difference from a failed comparison, so CompareError is looked at
        // first. A directory is not compared.
        if (!bSkip && bCompare && !IsDirectory(Attributes)) {
            std::string CompareError;
            const bool bSame = LocalFilesHaveSameContent(Source, Destination, Target, CompareError);
            if (!CompareError.empty()) {
                ErrorMessage = CompareError;
                return false;
            }
            bSkip = bSame;
        }
        if (bSkip) {
            MarkSkippedTransferItem(Job, Source, 1, Size);
            OutSkipped = true;
            return true;
        }
        // The new name is looked up as well, as it may be taken too. There is no second question:
        // a taken name ends the copy with an error.
        if (FinalTarget != Target) {
            LIBSSH2_SFTP_ATTRIBUTES Renamed{};
            bool bRenamedExists = false;
            if (!Destination.TryStat(FinalTarget, Renamed, bRenamedExists, ErrorMessage))
                return false;
            if (bRenamedExists) {
                ErrorMessage = "Rename target already exists: " + FinalTarget;
                return false;
            }
        } else if (IsDirectory(Attributes)) {
            // A directory at the target is removed before the upload. Nothing is there afterwards,
            // so bReplace stays false and the file is published as a new one.
            if (!RemoveRemotePath(Destination, FinalTarget, Attributes, ErrorMessage))
                return false;
        } else {
            // An existing file is left alone during the upload. It is replaced at publication, so
            // a failed upload doesn't cost the old content.
            bReplace = true;
        }
    }
    if (!MakeRemoteDirectories(Destination, RemoteParentDirectory(FinalTarget), ErrorMessage))
        return false;

    std::size_t StreamCount = 1;
    if (Pool) {
        // The count may come back lower than recommended. It must be settled before the choice
        // below, which depends on there being a single stream.
        StreamCount = Pool->RecommendedStreamCount(Size);
        Pool->EnsureStreamCount(StreamCount, ErrorMessage);
    }
    // 30000 bytes still qualify, 30001 don't. A replacement is left out because a deferred file is
    // published as a new name, with no existing file to deal with.
    const bool bPairedWrite = Deferred && !bReplace && StreamCount == 1 && Size <= kPairedWriteBytes;
    FileUpload Upload;
    Upload.Target = FinalTarget;
    Upload.Source = Source;
    // The new file keeps the source's permission bits; the server's umask can only narrow them.
    const long Mode = static_cast<long>(Before.st_mode & 0777);
    // With EXCL the open fails if the name exists, so the upload never writes into another
    // upload's temporary file. The result is 0 or the library's error number, the form a
    // PendingRequest needs to travel with another request.
    const auto OpenTemporary = [&] {
        Upload.PrimaryHandle = libssh2_sftp_open_ex(
            Destination.SftpHandle(), Upload.UploadPath.data(), static_cast<unsigned>(Upload.UploadPath.size()),
            LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | LIBSSH2_FXF_EXCL, Mode, LIBSSH2_SFTP_OPENFILE);
        return Upload.PrimaryHandle ? 0 : libssh2_session_last_errno(Destination.SessionHandle());
    };
    for (unsigned Attempt = 0; Attempt < 8 && !Upload.PrimaryHandle; ++Attempt) {
        Upload.UploadPath = TemporaryRemoteUploadPath(FinalTarget, Attempt);
        // Only the first attempt carries a request of the previous file. Later attempts are plain
        // opens under another name, since that request has been answered by then.
        if (Attempt > 0 || !Deferred || !Deferred->bActive) {
            OpenTemporary();
            continue;
        }
        // The previous file's last request goes out with this open; it is finished first. A
        // small file leaves that file's rename to travel with its own write.
        const RemoteSession::PendingRequest Open = OpenTemporary;
        // A small file behind one that is still open sends only that file's close with this open.
        // In the other cases the previous file is both closed and published here, so it is fully
        // booked before this one goes on.
        const bool bEarlierDone = bPairedWrite && Deferred->Handle
                                      ? CloseDeferredUpload(Destination, *Deferred, ErrorMessage, &Open)
                                      : CompleteDeferredUpload(Destination, *Deferred, Job, ErrorMessage, &Open);
        if (!bEarlierDone) {
            // The open may have succeeded although its partner failed. The new temporary file is
            // then closed and discarded, since this file won't be uploaded.
            if (Upload.PrimaryHandle) {
                Destination.NoteOpen();
                Destination.CloseHandle(Upload.PrimaryHandle);
                DiscardRemoteUpload(Destination, Upload.UploadPath);
            }
            return false;
        }
    }
    // All eight names failed, and the text tells of the last attempt. A rename that still waits in
    // Deferred is left to the caller, who completes it on failure.
    if (!Upload.PrimaryHandle) {
        ErrorMessage = SftpError(Destination.SessionHandle(), Destination.SftpHandle(),
                                 "Could not create a temporary remote destination for '" + FinalTarget + "'");
        return false;
    }
    Destination.NoteOpen();
    // Needs the open handle, because the sweep reads the server's idea of owner and time from this
    // new file. It returns nothing: a sweep that fails doesn't stop the upload.
    SweepStaleRemoteUploads(Destination, RemoteParentDirectory(FinalTarget), Upload.PrimaryHandle);
    // The handle and the temporary file pass to WriteSmallFileInRun, which either hands them on to
    // Deferred or closes and discards them.
    if (bPairedWrite)
        return WriteSmallFileInRun(Source, Destination, Upload.PrimaryHandle, Upload.UploadPath, FinalTarget, Before,
                                   bMove, *Deferred, Job, ErrorMessage);
    Job.SetCurrentPath(Source, Size);

    // An empty file may yield no range. One range of length 0 is added then, so that stream 0
    // still runs and closes the handle.
    Upload.Ranges = DIVazaduvudSplitSftpTransferRanges(Size, StreamCount);
    if (Upload.Ranges.empty())
        Upload.Ranges.push_back({0, 0});
    // One slot for each range, sized before any stream starts, since the streams write to them
    // without a lock.
    Upload.Errors.assign(Upload.Ranges.size(), {});
    Upload.Results.assign(Upload.Ranges.size(), 0);
    if (Upload.Ranges.size() == 1) {
        RunUploadStream(0, Upload, Pool, Destination, Job);
    } else {
        std::vector<std::thread> Streams;
        Streams.reserve(Upload.Ranges.size());
        // std::thread copies its arguments, so the shared state is passed by std::ref. These
        // objects outlive the threads because the joins follow in the same block.
        for (std::size_t Index = 0; Index < Upload.Ranges.size(); ++Index)
            Streams.emplace_back(RunUploadStream, Index, std::ref(Upload), Pool, std::ref(Destination), std::ref(Job));
        for (std::thread& Stream : Streams)
            Stream.join();
    }

    const bool bWhole =
        std::all_of(Upload.Results.begin(), Upload.Results.end(), [](int Result) { return Result == 1; });
    // The data is whole and the handle closed, so Handle keeps its default of null and only the
    // rename waits. Returning true doesn't book the item yet; a failed rename shows up later, when
    // the next file or the end of the run completes this one.
    if (bWhole && Deferred && !bReplace) {
        *Deferred = {true, Source, Upload.UploadPath, FinalTarget, Before, bMove};
        return true;
    }
    bool bPublished = false;
    if (bWhole)
        bPublished = PublishRemoteUpload(Destination, Upload.UploadPath, FinalTarget, bReplace, ErrorMessage);
    else
        ErrorMessage = FirstStreamError(Upload, Job);
    // Covers an incomplete upload and a failed rename alike: the temporary file must not stay
    // behind under its odd name.
    if (!bPublished) {
        DiscardRemoteUpload(Destination, Upload.UploadPath);
        return false;
    }
    return FinishPublishedUpload(Source, Before, bMove, Job, ErrorMessage);
}

} // namespace

// libssh2 1.10 reads the server's answer to a link request wrongly and reports a failure for a
// link the server did create; reading the link back tells the two apart. Nothing was at Path
// before the request, so a link there holding Text is the one just made.
bool RemoteLinkHolds(const RemoteSession& Session, const std::string& Path, const std::string& Text)
{
    // The spare bytes let a longer link show itself. For the text "abc" the buffer holds 5, so a
    // link "abcd" comes back with length 4 and not as a cut-off match.
    std::vector<char> Read(Text.size() + 2, 0);
    const int Length = libssh2_sftp_symlink_ex(Session.SftpHandle(), Path.data(), static_cast<unsigned>(Path.size()),
                                               Read.data(), static_cast<unsigned>(Read.size()),
                                               LIBSSH2_SFTP_READLINK);
    // The sign is checked before the cast, as a negative error code would become a huge unsigned
    // length.
    return Length >= 0 && static_cast<std::size_t>(Length) == Text.size() &&
           std::memcmp(Read.data(), Text.data(), Text.size()) == 0;
}

namespace {

bool CopyLocalLinkToRemote(const std::string& Source, RemoteSession& Destination, const std::string& Target,
                           DIVazaduvudTransferJob& Job, DIVazaduvudTransferConflictPolicy Policy, bool bMove,
                           bool& OutSkipped, std::string& ErrorMessage)
{
    std::error_code Error;
    const std::string LinkTarget = fs::read_symlink(Source, Error).string();
    if (Error) {
        ErrorMessage = Error.message();
        return false;
    }
    LIBSSH2_SFTP_ATTRIBUTES Attributes{};
    bool bExists = false;
    std::string InspectError;
    // An lstat, so that a remote link counts as existing even when what it points to is missing.
    if (!Destination.TryLStat(Target, Attributes, bExists, InspectError)) {
        ErrorMessage = SftpError(Destination.SessionHandle(), Destination.SftpHandle(),
                                 "Could not inspect remote path '" + Target + "'");
        return false;
    }
    std::string FinalTarget = Target;
    if (bExists) {
        bool bSkip = false, bCompare = false;
        if (!ResolveRemoteFileConflict(Job, MakeConflict(DIVazaduvudTransferConflictKind::File, Source, Destination, Target, Attributes),
                                       Policy, bSkip, bCompare, FinalTarget, ErrorMessage))
            return false;
        if (bSkip) {
            Job.SetCurrentPath(Source, 0);
            Job.MarkItemsSkipped(1);
            OutSkipped = true;
            return true;
        }
        // A link has no content of its own to compare, so this choice fails rather than quietly
        // comparing the files behind the links.
        if (bCompare) {
            ErrorMessage = "Compare by content is unavailable for symbolic links.";
            return false;
        }
        // Creating a link doesn't replace what is there, so the old entry is removed first.
        // RemoteLinkHolds depends on this too: a link found at the path afterwards has to be the
        // new one.
        if (FinalTarget == Target) {
            if (!RemoveRemotePath(Destination, FinalTarget, Attributes, ErrorMessage))
                return false;
        } else {
            LIBSSH2_SFTP_ATTRIBUTES Renamed{};
            bool bRenamedExists = false;
            if (!Destination.TryLStat(FinalTarget, Renamed, bRenamedExists, InspectError)) {
                ErrorMessage = SftpError(Destination.SessionHandle(), Destination.SftpHandle(),
                                         "Could not inspect remote path '" + FinalTarget + "'");
                return false;
            }
            if (bRenamedExists) {
                ErrorMessage = "Rename target already exists: " + FinalTarget;
                return false;
            }
        }
    }
    if (!MakeRemoteDirectories(Destination, RemoteParentDirectory(FinalTarget), ErrorMessage))
        return false;
    const std::string Keys = "source=" + QuoteLogValue(Source) + " link_target=" + QuoteLogValue(LinkTarget) +
                             " remote_link=" + QuoteLogValue(FinalTarget);
    RemoteVerboseLog("symlink_create_begin", Keys);
    // The library sends its path first and its target second; OpenSSH's server takes the
    // first as the text the new link holds and the second as where it goes. The text goes up
    // verbatim, never resolved.
    const int Result = libssh2_sftp_symlink_ex(Destination.SftpHandle(), LinkTarget.data(),
                                               static_cast<unsigned>(LinkTarget.size()),
                                               const_cast<char*>(FinalTarget.data()),
                                               static_cast<unsigned>(FinalTarget.size()), LIBSSH2_SFTP_SYMLINK);
    // A nonzero result alone doesn't prove a failure. The link is read back, and the copy fails
    // only if the expected text isn't there.
    if (Result != 0 && !RemoteLinkHolds(Destination, FinalTarget, LinkTarget)) {
        ErrorMessage = SftpError(Destination.SessionHandle(), Destination.SftpHandle(),
                                 "Could not create remote symbolic link '" + FinalTarget + "'");
        RemoteVerboseLog("symlink_create_failed", Keys + " libssh2_result=" + std::to_string(Result) +
                                                      " error=" + QuoteLogValue(ErrorMessage));
        return false;
    }
    RemoteVerboseLog("symlink_create_success", "remote_link=" + FinalTarget);
    Job.SetCurrentPath(Source, 0);
    Job.MarkItemsDone(1);
    // For a move the local link is removed only once the remote one is confirmed.
    return !bMove || RemoveMovedSource(Source, false, ErrorMessage);
}

// Declared ahead because this function and the directory copier call each other.
bool CopyLocalEntryInto(const std::string& Source, RemoteSession& Destination, const std::string& Target,
                        DIVazaduvudTransferJob& Job, DIVazaduvudTransferConflictPolicy Policy, bool bMove,
                        RemoteUploadSessionPool* Pool, bool& OutSkipped, std::string& ErrorMessage,
                        bool bTargetKnownMissing, DeferredUploadPublication* Deferred);

// Creates or merges the remote directory, then copies the children one after another. A directory
// that is new on the server lets its files go up without a stat and with deferred renames; in a
// merged one each child is checked for conflicts.
bool CopyLocalDirectoryToRemote(const std::string& Source, RemoteSession& Destination, const std::string& Target,
                                DIVazaduvudTransferJob& Job, DIVazaduvudTransferConflictPolicy Policy, bool bMove,
                                RemoteUploadSessionPool* Pool, bool& OutSkipped, std::string& ErrorMessage,
                                bool bTargetKnownMissing)
{
    LIBSSH2_SFTP_ATTRIBUTES Attributes{};
    bool bExists = false;
    if (!bTargetKnownMissing && !Destination.TryStat(Target, Attributes, bExists, ErrorMessage))
        return false;
    if (bExists) {
        bool bSkip = false;
        if (!ResolveRemoteDirectoryConflict(
                Job, MakeConflict(DIVazaduvudTransferConflictKind::Directory, Source, Destination, Target, Attributes), Policy,
                bSkip, ErrorMessage))
            return false;
        if (bSkip) {
            RemoteTransferTotals Totals;
            // The skipped tree is scanned so that its items and bytes count as skipped; otherwise
            // the job's totals would never be reached.
            if (!ScanLocalTransferPath(Source, Job, Totals, ErrorMessage))
                return false;
            MarkSkippedTransferItem(Job, Source, Totals.Items, Totals.Bytes);
            OutSkipped = true;
            return true;
        }
        // A directory already there is kept and filled. Anything else by that name has to go
        // before a directory can be made.
        if (IsDirectory(Attributes))
            Job.MarkDirectoryMerged();
        else if (!RemoveRemotePath(Destination, Target, Attributes, ErrorMessage))
            return false;
    }
    if (!MakeRemoteDirectories(Destination, Target, ErrorMessage))
        return false;
    Job.SetCurrentPath(Source, 0);
    Job.MarkItemsDone(1);

    // Made just now (or in place of a file): nothing below it but what this loop puts there.
    const bool bFresh = !bExists || !IsDirectory(Attributes);
    // Holds at most one waiting file of this directory. A subdirectory has its own, and
    // CopyLocalEntryInto completes this one before it descends.
    DeferredUploadPublication Deferred;
    bool bAnySkipped = false;
    std::error_code Error;
    // A source directory that can't be opened for lack of permission is listed as empty, without
    // an error. On a move the rmdir at the end still refuses it if it has entries.
    fs::directory_iterator Iterator(Source, fs::directory_options::skip_permission_denied, Error);
    // A failing increment sets Error and ends the loop. The check after the loop tells this from a
    // normal end.
    for (; !Error && Iterator != fs::directory_iterator(); Iterator.increment(Error)) {
        // Names go up as the bytes they are.
        const std::string Name = Iterator->path().filename().string();
        bool bChildSkipped = false;
        if (!CopyLocalEntryInto(Iterator->path().string(), Destination, JoinRemoteDirectory(Target, Name), Job,
                                Policy, bMove, Pool, bChildSkipped, ErrorMessage, bFresh,
                                bFresh ? &Deferred : nullptr)) {
            // The earlier file came first, so its failure is the one reported.
            std::string EarlierError;
            // Does nothing if the failing child has already settled the earlier file; ErrorMessage
            // then keeps the child's own reason.
            if (!CompleteDeferredUpload(Destination, Deferred, Job, EarlierError))
                ErrorMessage = EarlierError;
            return false;
        }
        bAnySkipped = bAnySkipped || bChildSkipped;
    }
    // Runs before Error is looked at, so the last whole file is published even when the listing
    // broke off.
    if (!CompleteDeferredUpload(Destination, Deferred, Job, ErrorMessage))
        return false;
    if (Error) {
        ErrorMessage = Error.message();
        return false;
    }
    // A skipped child still lies in the source, so on a move the source directory is kept and the
    // skip is passed up. Each parent directory then stays as well.
    OutSkipped = bAnySkipped;
    if (bAnySkipped || !bMove)
        return true;
    return RemoveMovedSource(Source, true, ErrorMessage);
}

} // namespace

// ----
// [Leftovers]
// ----

namespace {

// An upload writes its temporary file at least every 30 s or ends; one a day old is dead.
constexpr std::uint64_t kStaleUploadSeconds = 24 * 60 * 60;

// SFTP attribute fields hold a value only when their flag is set, so a field must not be read
// before this check.
bool HasAll(const LIBSSH2_SFTP_ATTRIBUTES& Attributes, unsigned long Flags)
{
    return (Attributes.flags & Flags) == Flags;
}

} // namespace

void SweepStaleRemoteUploads(const RemoteSession& Session, const std::string& Parent, LIBSSH2_SFTP_HANDLE* Fresh)
{
    // The parent of a name right below the root comes as "".
    const std::string Directory = Parent.empty() ? "/" : Parent;
    // An abandoned session is not asked anything more, and without the claim the directory is left
    // alone.
    if (Session.IsAbandoned() || !Session.ClaimUploadSweep(Directory))
        return;
    // The three parts match the three tests below: the owner, the age and the file type.
    constexpr unsigned long kNeeded =
        LIBSSH2_SFTP_ATTR_UIDGID | LIBSSH2_SFTP_ATTR_ACMODTIME | LIBSSH2_SFTP_ATTR_PERMISSIONS;
    // The fresh file tells the owner and the time as the server sees them: no uid is guessed
    // and no clock skew counts.
    LIBSSH2_SFTP_ATTRIBUTES Own{};
    const int Result = libssh2_sftp_fstat_ex(Fresh, &Own, 0);
    // After a timeout the session is given up, and DiscardRemoteUpload then notes a path for later
    // instead of sending another request.
    if (Result == LIBSSH2_ERROR_TIMEOUT)
        Session.Abandon();
    if (Result != 0 || !HasAll(Own, LIBSSH2_SFTP_ATTR_UIDGID | LIBSSH2_SFTP_ATTR_ACMODTIME))
        return;
    // A day-old temporary is dead whoever made it; one this process left behind (an upload
    // whose session died) is dead at once, however the server is reached now.
    std::vector<std::pair<std::string, bool>> Dead; // path, left by this process
    std::string Error;
    // The listing only collects paths and the removal follows, so the directory doesn't change
    // while it is being read.
    const bool bListed = VisitRemoteChildren(
        Session, Directory,
        [&](const std::string& Name, const LIBSSH2_SFTP_ATTRIBUTES& Attributes) {
            // Name, type and owner must all fit before a file may be removed. True is returned for
            // passed-over entries as well, so that the listing goes on.
            if (!IsTemporaryRemoteUploadName(Name) || !HasAll(Attributes, kNeeded) ||
                (Attributes.permissions & LIBSSH2_SFTP_S_IFMT) != LIBSSH2_SFTP_S_IFREG || Attributes.uid != Own.uid)
                return true;
            const std::string Path = JoinRemoteDirectory(Directory, Name);
            // A file left by this process counts at any age. For others the limit is 86400 s and
            // must be exceeded: with mtime 1000 and Own.mtime 87400 the file stays, with 87401 it
            // goes. The sum is 64 bits wide and can't wrap, and a file newer than the fresh one is
            // simply not old.
            if (Session.TakeLeftUpload(Path))
                Dead.emplace_back(Path, true);
            else if (Attributes.mtime + kStaleUploadSeconds < Own.mtime)
                Dead.emplace_back(Path, false);
            return true;
        },
        Error);
    // A listing that broke off is only logged; what was found up to then is still removed below.
    if (!bListed)
        RemoteVerboseLog("sftp_stale_upload_sweep_failed", "directory=" + QuoteLogValue(Directory) +
                                                               " error=" + QuoteLogValue(Error));
    for (const auto& [Path, bLeft] : Dead) {
        const bool bRemoved = Session.RemoveFile(Path, Error);
        const char* Event = bLeft ? (bRemoved ? "sftp_left_upload_removed" : "sftp_left_upload_kept")
                                  : (bRemoved ? "sftp_stale_upload_removed" : "sftp_stale_upload_kept");
        RemoteVerboseLog(Event, "path=" + QuoteLogValue(Path) + (bRemoved ? "" : " error=" + QuoteLogValue(Error)));
    }
}

void DiscardRemoteUpload(const RemoteSession& Session, const std::string& UploadPath)
{
    std::string Ignored;
    // If the file can't be removed now, its path is noted. A later sweep of the directory finds it
    // through TakeLeftUpload and removes it without waiting a day.
    if (Session.IsAbandoned() || !Session.RemoveFile(UploadPath, Ignored))
        Session.LeaveForNextSession(UploadPath);
}

// ----
// [Publication and dispatch]
// ----

bool PublishRemoteUpload(const RemoteSession& Destination, const std::string& UploadPath, const std::string& Target,
                         bool DestinationExists, std::string& ErrorMessage,
                         const RemoteSession::PendingRequest* Alongside)
{
    // The steps are handed over as callbacks: DIVazaduvudPublishRemoteFile decides which of them
    // run and in what order, and this session carries them out.
    DIVazaduvudRemoteFilePublishOperations Operations;
    Operations.RenameNoReplace = [&](const std::string& From, const std::string& To, std::string& Error) {
        if (!Alongside)
            return Destination.RenameNoReplace(From, To, Error);
        // The partner is taken out before use, so a second rename within the same publication goes
        // out alone and doesn't start the request again. If no rename runs, the partner isn't
        // started here either, which is why WriteSmallFileInRun checks bAsked.
        const RemoteSession::PendingRequest* Partner = std::exchange(Alongside, nullptr);
        return Destination.RenameNoReplace(From, To, Error, *Partner);
    };
    Operations.AtomicReplace = [&](const std::string& From, const std::string& To, std::string& Error) {
        return Destination.AtomicReplace(From, To, Error);
    };
    Operations.Remove = [&](const std::string& Path, std::string& Error) { return Destination.RemoveFile(Path, Error); };
    std::string Warning;
    const bool bPublished = DIVazaduvudPublishRemoteFile(UploadPath, Target, TemporaryRemoteReplacementPath(Target),
                                                         DestinationExists, Operations, ErrorMessage, Warning);
    // A warning doesn't change the result: the publication may have succeeded with only its
    // cleanup incomplete.
    if (!Warning.empty())
        RemoteVerboseLog("remote_replace_cleanup_warning", "warning=" + Warning);
    return bPublished;
}

namespace {

// Only a regular file may leave its publication deferred; anything else finds the previous
// file published before it starts.
bool CopyLocalEntryInto(const std::string& Source, RemoteSession& Destination, const std::string& Target,
                        DIVazaduvudTransferJob& Job, DIVazaduvudTransferConflictPolicy Policy, bool bMove,
                        RemoteUploadSessionPool* Pool, bool& OutSkipped, std::string& ErrorMessage,
                        bool bTargetKnownMissing, DeferredUploadPublication* Deferred)
{
    OutSkipped = false;
    struct stat Status{};
    // An lstat, so a symbolic link is copied as a link and not followed into what it points to.
    if (::lstat(Source.c_str(), &Status) != 0) {
        ErrorMessage = SystemText(errno);
        return false;
    }
    if (S_ISREG(Status.st_mode))
        return CopyLocalFileToRemote(Source, Destination, Target, Job, Policy, bMove, Pool, OutSkipped, ErrorMessage,
                                     bTargetKnownMissing, Deferred);
    // The previous file is settled before a directory or link starts, so progress and failures
    // come in the order of the entries, and no rename is left waiting for a whole subtree.
    if (Deferred && !CompleteDeferredUpload(Destination, *Deferred, Job, ErrorMessage))
        return false;
    if (S_ISDIR(Status.st_mode))
        return CopyLocalDirectoryToRemote(Source, Destination, Target, Job, Policy, bMove, Pool, OutSkipped,
                                          ErrorMessage, bTargetKnownMissing);
    if (S_ISLNK(Status.st_mode))
        return CopyLocalLinkToRemote(Source, Destination, Target, Job, Policy, bMove, OutSkipped, ErrorMessage);
    // Sockets, pipes and devices end the copy with an error instead of being passed over, so a
    // move can't lose them unnoticed.
    ErrorMessage = "Unsupported local source type: " + Source;
    return false;
}

} // namespace

bool CopyLocalEntryToRemote(const std::string& Source, RemoteSession& Destination, const std::string& Target,
                            DIVazaduvudTransferJob& Job, DIVazaduvudTransferConflictPolicy Policy, bool bMove,
                            RemoteUploadSessionPool* Pool, bool& OutSkipped, std::string& ErrorMessage)
{
    // The entry point for a single item. Its target may exist, so the stat is needed, and no next
    // file follows that could complete a deferred rename.
    return CopyLocalEntryInto(Source, Destination, Target, Job, Policy, bMove, Pool, OutSkipped, ErrorMessage, false,
                              nullptr);
}

} // namespace divazaduvudremote_internal
