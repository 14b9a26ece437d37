#pragma once
// SFTP copies and moves as transfer jobs: the job body, the scanners and progress helpers its
// copiers share, the conflict side of the job's question-and-answer exchange, and the
// download copier. Everything but RunDIVazaduvudRemoteTransferJob is for src/commander only.
//
// Sections, in order: [Scans and progress], [Conflicts], [Downloads], [Remote to remote]
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commander/divazaduvudops.h"
#include "commander/divazaduvudremote_session.h"
#include "commander/divazaduvudtransfer.h"

// The worker body of every copy or move that touches an sftp:// location. Blocks its thread
// for the whole transfer (conflict questions included) and finishes Job with exactly one of
// its finishing calls before it closes its sessions. A null job does nothing. TargetText is
// the folder the items go into (made when missing); an sftp:// one that is not there yet is,
// for a single item and not written with a closing "/", that item's new name instead.
void RunDIVazaduvudRemoteTransferJob(const std::shared_ptr<DIVazaduvudTransferJob>& Job,
                                     const std::vector<DIVazaduvudOperationEntry>& Entries,
                                     const std::string& TargetText, bool bMove,
                                     DIVazaduvudTransferConflictPolicy ConflictPolicy);

namespace divazaduvudremote_internal {

class RemoteUploadSessionPool;

// Planned work: files, directories and other entries (the top one included), and the bytes
// of regular files.
struct RemoteTransferTotals
{
    std::uint64_t Items = 0;
    std::uint64_t Bytes = 0;
};

// ----
// [Scans and progress]
// ----
// Links are counted, never followed; a directory that permission keeps closed counts as empty.
bool ScanLocalTransferPath(const std::string& Path, DIVazaduvudTransferJob& Job, RemoteTransferTotals& Totals,
                           std::string& ErrorMessage);
// Follows links, guarded against loops and endless depth.
bool ScanRemoteTransferPath(const RemoteSession& Session, const std::string& Path, DIVazaduvudTransferJob& Job,
                            RemoteTransferTotals& Totals, std::string& ErrorMessage);
// Follows links; a missing path is no error.
bool LocalDestinationExists(const std::string& Path, bool& Exists, std::string& ErrorMessage);
// Books a counted item that will not be transferred, so progress still reaches its totals.
void MarkSkippedTransferItem(DIVazaduvudTransferJob& Job, const std::string& Source, std::uint64_t Items,
                             std::uint64_t Bytes);
// Counts the remote tree at Path and books it as skipped.
bool MarkSkippedRemoteTree(const RemoteSession& Session, const std::string& Path, DIVazaduvudTransferJob& Job,
                           std::string& ErrorMessage);

// ----
// [Conflicts]
// ----
// One side of Conflict from SFTP attributes; ticks are nanoseconds since the epoch.
void FillConflictAttributes(DIVazaduvudTransferConflict& Conflict, const LIBSSH2_SFTP_ATTRIBUTES& Attributes,
                            bool bSource);
// One side from a local path: type without following a link, time of what the link names.
void FillLocalConflictAttributes(DIVazaduvudTransferConflict& Conflict, const std::string& Path, bool bSource);
// Local "%Y-%m-%d %H:%M:%S"; "" for 0 or a time local time cannot show.
std::string RemoteConflictDate(std::uint64_t Seconds);
std::string LocalConflictDate(std::filesystem::file_time_type Time);
// Target starts as the conflict's destination and becomes the rename path when the user gave
// one. False with "Transfer canceled." when the question ended the job.
bool ResolveRemoteFileConflict(DIVazaduvudTransferJob& Job, const DIVazaduvudTransferConflict& Conflict,
                               DIVazaduvudTransferConflictPolicy Policy, bool& OutSkip, bool& OutCompare,
                               std::string& Target, std::string& ErrorMessage);
bool ResolveRemoteDirectoryConflict(DIVazaduvudTransferJob& Job, const DIVazaduvudTransferConflict& Conflict,
                                    DIVazaduvudTransferConflictPolicy Policy, bool& OutSkip,
                                    std::string& ErrorMessage);
// False with an empty ErrorMessage: the contents differ; with a message: no comparison.
bool LocalFilesHaveSameContent(const std::string& LocalPath, const RemoteSession& Remote,
                               const std::string& RemotePath, std::string& ErrorMessage);
bool RemoteFilesHaveSameContent(const RemoteSession& Source, const std::string& SourcePath,
                                const RemoteSession& Destination, const std::string& DestinationPath,
                                std::string& ErrorMessage);

// ----
// [Downloads]
// ----
// One remote entry (a directory with its tree) to the local Target. Every file is written to a
// temporary file beside its target and renamed over it only when complete, so a failed or
// canceled file never costs the file it would have replaced. With a Pool (its primary session
// is Source) a large file may travel in byte ranges over several of its sessions.
bool CopyRemoteEntryToLocal(const RemoteSession& Source, const std::string& Path, const std::string& Target,
                            DIVazaduvudTransferJob& Job, DIVazaduvudTransferConflictPolicy Policy, bool bMove,
                            bool& OutSkipped, std::string& ErrorMessage, RemoteUploadSessionPool* Pool = nullptr);

// ----
// [Remote to remote]
// ----
// TryStat with Attributes cleared first.
bool RemoteDestinationExists(const RemoteSession& Session, const std::string& Path, bool& Exists,
                             LIBSSH2_SFTP_ATTRIBUTES& Attributes, std::string& ErrorMessage);
// One remote entry (links followed, guarded against loops) from Source to the remote Target
// on Destination, streamed through this process; every file is written to a temporary name
// and published over its target only when complete.
bool CopyRemoteEntryToRemote(const RemoteSession& Source, const std::string& Path, RemoteSession& Destination,
                             const std::string& Target, DIVazaduvudTransferJob& Job,
                             DIVazaduvudTransferConflictPolicy Policy, bool bMove, bool& OutSkipped,
                             std::string& ErrorMessage);

} // namespace divazaduvudremote_internal
