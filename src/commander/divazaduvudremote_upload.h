#pragma once
// SFTP uploads: local files, directories and links written to a temporary name beside their
// target, by one or several parallel streams, and published over the target only once whole.
// Not for callers outside src/commander.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commander/divazaduvudremote_internal.h"
#include "commander/divazaduvudremote_session.h"
#include "commander/divazaduvudtransfer.h"

namespace divazaduvudremote_internal {

// The sessions one upload job writes through: the job's destination session, plus the extra
// ones opened for parallel streams, kept until the job ends. A download item reads through one
// the same way, its source session the primary. Used by the job's worker thread only; stream i
// alone uses Session(i) while a file is being moved.
class RemoteUploadSessionPool
{
public:
    RemoteUploadSessionPool(RemoteSession& PrimarySession, StoredConnection Details, std::uint64_t WorkloadBytes)
        : Primary(PrimarySession), ConnectionDetails(std::move(Details)), TotalWorkloadBytes(WorkloadBytes)
    {
    }
    RemoteUploadSessionPool(const RemoteUploadSessionPool&) = delete;
    RemoteUploadSessionPool& operator=(const RemoteUploadSessionPool&) = delete;

    std::size_t RecommendedStreamCount(std::uint64_t FileSizeBytes) const;
    // Opens the missing sessions in parallel. Never fails: when one cannot be opened, every
    // session of this attempt is dropped, StreamCount falls to what the pool holds and the
    // pool never tries again.
    void EnsureStreamCount(std::size_t& StreamCount, std::string& ErrorMessage);
    RemoteSession& Session(std::size_t Index);
    std::size_t SessionCount() const { return 1 + AdditionalSessions.size(); }
    bool IsExpansionDisabled() const { return ParallelExpansionDisabled; }

private:
    RemoteSession& Primary;
    StoredConnection ConnectionDetails;
    std::uint64_t TotalWorkloadBytes = 0;
    bool ParallelExpansionDisabled = false;
    std::vector<std::unique_ptr<RemoteSession>> AdditionalSessions;
};

// Sends Range of Source through Output, an open write handle of the temporary file on
// Destination. Stops with "Transfer canceled." or "Parallel upload stopped after another
// stream failed." when the job or another stream asks it to.
bool UploadLocalFileRange(const std::filesystem::path& Source, const RemoteSession& Destination,
                          LIBSSH2_SFTP_HANDLE* Output, const DIVazaduvudSftpTransferRange& Range,
                          const std::string& Target, std::size_t StreamIndex, std::size_t StreamCount,
                          DIVazaduvudTransferJob& Job, const std::atomic<bool>& AbortRequested,
                          std::string& ErrorMessage);

// Moves the finished UploadPath into Target's place through the session's renames; a backup
// that could not be removed afterwards is only logged. Alongside, when given, is a request
// that travels together with the first rename.
bool PublishRemoteUpload(const RemoteSession& Destination, const std::string& UploadPath, const std::string& Target,
                         bool DestinationExists, std::string& ErrorMessage,
                         const RemoteSession::PendingRequest* Alongside = nullptr);

// Called once the temporary file Fresh exists in Parent, the directory of its target. The
// first upload of a session into a directory it did not create removes the temporary uploads
// there that are ours and stale: a name TemporaryRemoteUploadPath makes, a regular file of
// Fresh's owner, last written more than a day before Fresh was made (the server's clock on
// both). Nothing outside Parent is looked at; a failure only leaves the files where they are.
void SweepStaleRemoteUploads(const RemoteSession& Session, const std::string& Parent, LIBSSH2_SFTP_HANDLE* Fresh);

// A temporary upload that will not be published: removed while the session can still speak,
// else left for the next session to the same server.
void DiscardRemoteUpload(const RemoteSession& Session, const std::string& UploadPath);

// One local entry (a directory with its tree) to the remote Target. Pool may be null (one
// stream on Destination).
bool CopyLocalEntryToRemote(const std::string& Source, RemoteSession& Destination, const std::string& Target,
                            DIVazaduvudTransferJob& Job, DIVazaduvudTransferConflictPolicy Policy, bool bMove,
                            RemoteUploadSessionPool* Pool, bool& OutSkipped, std::string& ErrorMessage);

// Whether the link at Path reads back as Text: the check of a link request libssh2 1.10 may
// report as failed although the server made it.
bool RemoteLinkHolds(const RemoteSession& Session, const std::string& Path, const std::string& Text);

} // namespace divazaduvudremote_internal
