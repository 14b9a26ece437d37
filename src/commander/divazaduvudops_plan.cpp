#include "commander/divazaduvudops_plan.h"

// Transfer plans, apart from the rest of the file operations. Only statuses are read, each in
// its non-throwing form; a refusal is one sentence and leaves the disk as it was.

#include <system_error>

#include "commander/divazaduvudcdda_path.h"
#include "commander/divazaduvudpane.h"

namespace {

namespace fs = std::filesystem;

// Status following links; an error other than "absent" (a missing component, or one that is
// not a directory) comes back in Error.
fs::file_status StatusOf(const fs::path& Path, std::error_code& Error)
{
    const fs::file_status Status = fs::status(Path, Error);
    if (Error && Status.type() == fs::file_type::not_found)
        Error.clear();
    return Status;
}

bool IsExistingDirectory(const fs::path& Path)
{
    std::error_code Error;
    return fs::is_directory(StatusOf(Path, Error)) && !Error;
}

bool IsExistingNonDirectory(const fs::path& Path)
{
    std::error_code Error;
    const fs::file_status Status = StatusOf(Path, Error);
    return !Error && fs::exists(Status) && !fs::is_directory(Status);
}

// A track is written as WAV: "Track 01.cdda" and "Track 01" both give "Track 01.wav"; any
// other extension is kept as the user named it.
std::string CddaTrackFileName(const std::string& Name)
{
    const std::string Extension = fs::path(Name).extension().native();
    if (Extension == ".cdda")
        return Name.substr(0, Name.size() - Extension.size()) + ".wav";
    if (Extension.empty())
        return Name + ".wav";
    return Name;
}

// Last component of the path; trailing "/" do not make it empty (the root's is empty).
std::string LastComponent(const std::string& Path)
{
    std::size_t End = Path.size();
    while (End > 1 && Path[End - 1] == '/')
        --End;
    const std::size_t Slash = Path.rfind('/', End == 0 ? 0 : End - 1);
    if (Slash == std::string::npos)
        return Path.substr(0, End);
    return Path.substr(Slash + 1, End - Slash - 1);
}

} // namespace

bool DIVazaduvudBuildTransferPlan(const std::vector<DIVazaduvudOperationEntry>& Entries,
                                  const std::string& TargetText, const fs::path& BaseDirectory, bool bMove,
                                  DIVazaduvudTransferConflictPolicy ConflictPolicy,
                                  DIVazaduvudTransferPlan& OutPlan, std::string& ErrorMessage)
{
    const char* const Operation = bMove ? "Move" : "Copy";
    const char* const Verb = bMove ? "move" : "copy";

    OutPlan = DIVazaduvudTransferPlan{};
    if (Entries.empty()) {
        ErrorMessage = std::string("Nothing selected to ") + Verb + ".";
        return false;
    }
    const std::string Typed = DIVazaduvudReadTargetText(TargetText);
    if (Typed.empty()) {
        ErrorMessage = std::string(Operation) + " target cannot be empty.";
        return false;
    }
    // Locations other than audio-CD tracks belong to the SFTP transfers.
    for (const DIVazaduvudOperationEntry& Entry : Entries) {
        if (!DIVazaduvudIsCddaPath(Entry.Path) && DIVazaduvudHasUriScheme(Entry.Path)) {
            ErrorMessage = DIVazaduvudNotLocalPathText(Entry.Path);
            return false;
        }
    }
    const std::string& Place =
        DIVazaduvudTypedPathJoinsBase(Typed) && DIVazaduvudHasUriScheme(BaseDirectory.native())
            ? BaseDirectory.native()
            : Typed;
    if (DIVazaduvudHasUriScheme(Place)) {
        ErrorMessage = DIVazaduvudNotLocalPathText(Place);
        return false;
    }
    const fs::path Target = DIVazaduvudResolveUserPath(Typed, BaseDirectory);
    const bool bSeveral = Entries.size() > 1;
    // An unreadable target passes here; its items fail below if it really cannot be used.
    if (bSeveral && IsExistingNonDirectory(Target)) {
        ErrorMessage = std::string(Operation) + " Target must be a directory when multiple items are selected.";
        return false;
    }

    OutPlan.bMove = bMove;
    OutPlan.ConflictPolicy = ConflictPolicy;
    OutPlan.SourceLabel = "Commander";
    OutPlan.Items.reserve(Entries.size());
    const bool bIntoTarget = bSeveral || DIVazaduvudEndsWithPathSeparator(Typed);
    const bool bTargetIsDirectory = IsExistingDirectory(Target);
    const std::string TargetName = Target.filename().native();

    for (const DIVazaduvudOperationEntry& Entry : Entries) {
        const bool bCddaSource = DIVazaduvudIsCddaPath(Entry.Path);
        if (bCddaSource && bMove) {
            ErrorMessage = "Audio CD tracks can be copied, but not moved.";
            return false;
        }
        const std::string SourceName = bCddaSource ? CddaTrackFileName(Entry.Name) : LastComponent(Entry.Path);

        fs::path Destination;
        if (bIntoTarget)
            Destination = Target / SourceName;
        else if (bTargetIsDirectory && TargetName == SourceName)
            Destination = Target; // the contents meet the existing same-named directory
        else if (bTargetIsDirectory)
            Destination = Target / SourceName;
        else
            Destination = Target; // a new name, or an existing file the worker asks about

        if (!bCddaSource && DIVazaduvudPathsEquivalentOrSame(Entry.Path, Destination)) {
            ErrorMessage = std::string(Operation) + " target matches the source path for '" + Entry.Name + "'.";
            return false;
        }
        if (Entry.bDirectory && DIVazaduvudPathIsInside(Entry.Path, Destination)) {
            ErrorMessage = std::string("Cannot ") + Verb + " a directory into itself: " + Entry.Name;
            return false;
        }
        std::error_code Error;
        StatusOf(Destination, Error);
        if (Error) {
            ErrorMessage = "Failed checking destination '" + Destination.native() + "': " + Error.message();
            return false;
        }

        DIVazaduvudTransferItemPlan Item;
        Item.Name = Entry.Name;
        Item.SourcePath = Entry.Path;
        Item.DestinationPath = std::move(Destination);
        Item.bDirectory = Entry.bDirectory;
        OutPlan.Items.push_back(std::move(Item));
    }
    return true;
}
