#pragma once
// The Commander's prompt modes and the builders of one prompt's texts. The builders touch
// no panel state: they only fill a DIVazaduvudPromptSpec from the entries and directories
// they are given. Saved values of the modes are fixed.

#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

#include "commander/divazaduvudops.h"
#include "commander/divazaduvudremote.h"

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
    Connect = 10,        // an sftp:// location and a password
    Connecting = 11,     // waiting for the server; only Cancel
    ConnectHostKey = 12, // trust an unknown host key?
};

// One prompt: the question, the suggestion for the input and the confirm caption.
struct DIVazaduvudPromptSpec
{
    DIVazaduvudPromptMode Mode = DIVazaduvudPromptMode::None;
    std::string PromptText;
    std::string InitialText;
    std::string ConfirmText;
    // The bytes of InitialText a user is expected to replace, selected when the prompt opens
    // so that typing replaces them; none (the caret at the end) when SelectEnd is not past
    // SelectBegin.
    std::size_t SelectBegin = 0;
    std::size_t SelectEnd = 0;
};

// Copy, Move, Rename, MakeDirectory and TransferConflictRename take a typed path, Connect a
// location.
bool DIVazaduvudPromptNeedsTextInput(DIVazaduvudPromptMode Mode);
// The three steps of connecting to an SFTP server.
bool DIVazaduvudPromptIsConnect(DIVazaduvudPromptMode Mode);
bool DIVazaduvudPromptIsDelete(DIVazaduvudPromptMode Mode);

// Each builder resets OutSpec first; a refusal leaves the default spec and one sentence in
// ErrorMessage.
DIVazaduvudPromptSpec DIVazaduvudBuildMakeDirectoryPrompt(const std::string& ActiveDirectory);
bool DIVazaduvudBuildRenamePrompt(const std::vector<DIVazaduvudOperationEntry>& Entries, DIVazaduvudPromptSpec& OutSpec,
                                  std::string& ErrorMessage);
bool DIVazaduvudBuildMovePrompt(const std::vector<DIVazaduvudOperationEntry>& Entries,
                                const std::string& PassiveDirectory, DIVazaduvudPromptSpec& OutSpec,
                                std::string& ErrorMessage);
bool DIVazaduvudBuildCopyPrompt(const std::vector<DIVazaduvudOperationEntry>& Entries,
                                const std::string& PassiveDirectory, DIVazaduvudPromptSpec& OutSpec,
                                std::string& ErrorMessage);
DIVazaduvudPromptSpec DIVazaduvudBuildConnectPrompt(const std::string& Location);
// The wait for the server: "Connecting to <host>…", Cancel only.
DIVazaduvudPromptSpec DIVazaduvudBuildConnectingPrompt(const std::string& Host);
// The trust question for the key an unknown host presented.
DIVazaduvudPromptSpec DIVazaduvudBuildHostKeyPrompt(const std::string& Host, std::uint16_t Port,
                                                    const DIVazaduvudRemoteHostKey& Key);
bool DIVazaduvudBuildDeletePrompt(const std::vector<DIVazaduvudOperationEntry>& Entries, DIVazaduvudPromptSpec& OutSpec,
                                  std::string& ErrorMessage);
