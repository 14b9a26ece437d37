#pragma once
// The Commander's prompt modes. Saved values are fixed.

#include <cstdint>

enum class DIVazaduvudPromptMode : std::int32_t
{
    None = 0,
    Copy = 1,
    Move = 2,
    Rename = 3,
    MakeDirectory = 4,
    DeleteConfirm = 5,
    TransferConflict = 6,
    TransferDirectoryConflict = 7,
    TransferFileConflict = 8,
    TransferConflictRename = 9,
};

// Copy, Move, Rename, MakeDirectory and TransferConflictRename take a typed path.
inline bool DIVazaduvudPromptNeedsTextInput(DIVazaduvudPromptMode Mode)
{
    using M = DIVazaduvudPromptMode;
    return Mode == M::Copy || Mode == M::Move || Mode == M::Rename || Mode == M::MakeDirectory ||
           Mode == M::TransferConflictRename;
}

inline bool DIVazaduvudPromptIsDelete(DIVazaduvudPromptMode Mode)
{
    return Mode == DIVazaduvudPromptMode::DeleteConfirm;
}
