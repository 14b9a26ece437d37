#pragma once
// Transfer plans: what a copy or move will write where, decided before any byte moves. The
// builder only reads statuses; existing destinations are left to the worker, which settles
// them item by item through the plan's conflict policy or a question to the user.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "commander/divazaduvudops.h"

// What the worker does when a destination exists already.
enum class DIVazaduvudTransferConflictPolicy : std::int32_t
{
    Ask = 0,
    Overwrite = 1,
    Skip = 2,
};

struct DIVazaduvudTransferItemPlan
{
    std::string Name;                      // as shown in the pane
    std::filesystem::path SourcePath;      // the entry's path as given (local or cdda://)
    std::filesystem::path DestinationPath; // exactly where the worker writes the item
    bool bDestinationRenamed = false;      // not read by the worker
    bool bDirectory = false;
    std::uint64_t ItemCount = 0; // filled by the worker in its own copy while it counts
    std::uint64_t ByteCount = 0;
};

struct DIVazaduvudTransferPlan
{
    bool bMove = false;
    DIVazaduvudTransferConflictPolicy ConflictPolicy = DIVazaduvudTransferConflictPolicy::Ask;
    std::string SourceLabel; // "Commander" from the builder
    std::vector<DIVazaduvudTransferItemPlan> Items;
};

// One item per entry, in order. TargetText is trimmed and resolved against BaseDirectory
// ("~" forms included); several entries, or a text ending in a separator, go into the
// target; one entry meets an existing same-named directory, goes into another existing
// directory, or else takes the target as its new name. CD tracks become ".wav" files and
// cannot be moved. False with one sentence for the user in ErrorMessage on refusal; OutPlan
// is then not to be used. Nothing on disk changes.
bool DIVazaduvudBuildTransferPlan(const std::vector<DIVazaduvudOperationEntry>& Entries,
                                  const std::string& TargetText, const std::filesystem::path& BaseDirectory,
                                  bool bMove, DIVazaduvudTransferConflictPolicy ConflictPolicy,
                                  DIVazaduvudTransferPlan& OutPlan, std::string& ErrorMessage);
