// File actions on a pane that shows an sftp:// folder: the server makes the directory, renames,
// deletes and tells its free space, through the SFTP layer's operations, each of which opens a
// session of its own. They run off the drawing thread with the pane's new listing, and their
// outcome reaches the status line and the panes on the main thread.
//
// Sections, in order: [Running], [Actions], [Free space]
#include <memory>

#include "commander/divazaduvudpanel.h"
#include "commander/divazaduvudpanel_internal.h"
#include "commander/divazaduvudremote_internal.h"
#include "core/core.h"
#include "core/job_system.h"
#include "core/rend.h"
#include "widgets/gllabel.h"

namespace {

constexpr const char kBusy[] = "A server operation is still running.";

// "127.0.0.1", for the texts that say where the work happens.
std::string RemoteHost(const std::string& Location)
{
    std::string User, Host, Path, Ignored;
    std::uint16_t Port = 0;
    return DIVazaduvudParseRemotePath(Location, User, Host, Port, Path, Ignored) ? Host : std::string("the server");
}

} // namespace

bool divazaduvudpanel_internal::ReadTypedRemoteTarget(std::string& Target, std::string& ErrorMessage)
{
    if (!DIVazaduvudIsRemotePath(Target))
        return true;
    std::string Location;
    if (!DIVazaduvudReadPromptLocation(Target, Location, ErrorMessage))
        return false;
    Target = Location;
    return true;
}

std::string divazaduvudpanel_internal::PathFieldText(const std::string& Directory)
{
    return DIVazaduvudIsRemotePath(Directory) ? DIVazaduvudRemotePromptLocation(Directory) : Directory;
}

// ----
// [Running]
// ----

void DIVazaduvudPanel::RunOffFrame(std::function<void()> Work, std::function<void()> Complete, const char* Label)
{
    JobSystem* Jobs = p ? p->pJobSystem : nullptr;
    if (Jobs && Jobs->IsRunning() &&
        Jobs->Enqueue(
            [Jobs, Work, Complete, Token = Lifetime.Weak()] {
                Work();
                Jobs->EnqueueMainThread([Complete, Token] {
                    if (!LifetimeToken::Alive(Token))
                        return;
                    Complete();
                    if (p && p->pRend)
                        p->pRend->invalidateFullFrame(RenderDamageReason::Unknown);
                });
            },
            Label))
        return;
    Work();
    Complete();
}

namespace {

// What a worker hands back: the operation's answer and the new rows of the remote panes.
struct RemoteActionOutcome
{
    bool bDone = false;
    std::string Selected, Error;
    std::vector<DIVazaduvudPanel::RemoteListing> Listings;
};

} // namespace

// Runs Operation, then lists the panes that show the server; on the main thread the new rows,
// the selection (SelectIn, when the operation names one) and one status sentence. Prompt, the
// question that asked for the action, stays open until the server has done it, so a refusal
// leaves what was typed for another try. False, with the reason, while another one runs.
static bool RunRemoteAction(DIVazaduvudPanel& Panel, DIVazaduvudPanel::PaneID SelectIn, DIVazaduvudPromptMode Prompt,
                            const std::string& BusyText,
                            std::function<bool(std::string& Selected, std::string& Error)> Operation,
                            std::function<std::string(const std::string& Selected)> SuccessText)
{
    using PaneID = DIVazaduvudPanel::PaneID;
    if (Panel.bRemoteActionRunning) {
        Panel.SetStatusTextInternal(kBusy, true);
        return false;
    }
    auto Outcome = std::make_shared<RemoteActionOutcome>();
    for (const PaneID ID : {DIVazaduvudPanel::PaneLeft, DIVazaduvudPanel::PaneRight}) {
        if (!Panel.IsRemotePane(ID))
            continue;
        DIVazaduvudPanel::RemoteListing Listing;
        Listing.ID = ID;
        Listing.Directory = Panel.Pane(ID).CurrentDirectory;
        Outcome->Listings.push_back(std::move(Listing));
    }
    Panel.bRemoteActionRunning = true;
    Panel.SetStatusTextInternal(BusyText, true);
    Panel.RunOffFrame(
        [Outcome, Operation] {
            Outcome->bDone = Operation(Outcome->Selected, Outcome->Error);
            // Listed after the answer, so the rows show what the server holds now.
            for (DIVazaduvudPanel::RemoteListing& Listing : Outcome->Listings)
                Listing.bListed =
                    DIVazaduvudRemoteList(Listing.Directory, Listing.Entries, Listing.Resolved, Listing.Error);
        },
        [&Panel, Outcome, SelectIn, Prompt, SuccessText] {
            Panel.bRemoteActionRunning = false;
            if (Outcome->bDone && Prompt != DIVazaduvudPromptMode::None && Panel.ActivePrompt == Prompt)
                Panel.ClosePrompt(true);
            if (Outcome->bDone) {
                DIVazaduvudPanel::PaneState& Target = Panel.Pane(SelectIn);
                Target.MarkedPaths.clear();
                if (!Outcome->Selected.empty())
                    Target.SelectedPath = Outcome->Selected;
            }
            Panel.RefreshMountShortcuts();
            std::string ListError;
            for (const PaneID ID : {DIVazaduvudPanel::PaneLeft, DIVazaduvudPanel::PaneRight}) {
                DIVazaduvudPanel::PaneState& P = Panel.Pane(ID);
                const DIVazaduvudPanel::RemoteListing* Listed = nullptr;
                for (const DIVazaduvudPanel::RemoteListing& Listing : Outcome->Listings)
                    if (Listing.ID == ID && Listing.Directory == P.CurrentDirectory)
                        Listed = &Listing;
                if (!Listed) {
                    Panel.RefreshPane(ID);
                    continue;
                }
                P.FreeSpaceDirectory.clear();
                P.FreeSpaceText.clear();
                Panel.TakeRemoteListing(*Listed);
                if (!Listed->bListed && ListError.empty())
                    ListError = Listed->Error;
                Panel.ApplyDirectorySizeCache(P);
                Panel.ApplyPaneFilter(P);
                Panel.RebuildPaneTable(ID);
            }
            Panel.UpdatePaneLabels();
            Panel.UpdateSortModeUi();
            // The operation's own answer first; after a success, a folder that no longer lists.
            const std::string Status = !Outcome->bDone      ? Outcome->Error
                                       : !ListError.empty() ? ListError
                                                            : SuccessText(Outcome->Selected);
            Panel.SetStatusTextInternal(Status, true);
        },
        "commander sftp action");
    return true;
}

// ----
// [Actions]
// ----

bool DIVazaduvudPanel::PerformRemoteMakeDirectory(const std::string& TargetText)
{
    const std::string Base = Pane(ActivePane).CurrentDirectory;
    std::string Target = DIVazaduvudReadTargetText(TargetText), Error;
    if (!divazaduvudpanel_internal::ReadTypedRemoteTarget(Target, Error)) {
        SetStatusTextInternal(Error, true);
        return false;
    }
    RunRemoteAction(
        *this, ActivePane, DIVazaduvudPromptMode::MakeDirectory, "Creating directory on " + RemoteHost(Base) + "...",
        [Base, Target](std::string& Selected, std::string& Error) {
            return DIVazaduvudRemoteCreateDirectory(Target, Base, Selected, Error);
        },
        [](const std::string& Selected) { return "Created directory: " + DIVazaduvudRemoteStatusLocation(Selected); });
    return false; // the prompt closes once the server made it
}

bool DIVazaduvudPanel::PerformRemoteRename(const DIVazaduvudOperationEntry& Entry, const std::string& TargetText)
{
    const std::string Base = Pane(ActivePane).CurrentDirectory;
    std::string Target = DIVazaduvudReadTargetText(TargetText), Error;
    if (!divazaduvudpanel_internal::ReadTypedRemoteTarget(Target, Error)) {
        SetStatusTextInternal(Error, true);
        return false;
    }
    RunRemoteAction(
        *this, ActivePane, DIVazaduvudPromptMode::Rename, "Renaming on " + RemoteHost(Entry.Path) + "...",
        [Entry, Base, Target](std::string& Selected, std::string& Error) {
            return DIVazaduvudRemoteRename(Entry, Target, Base, Selected, Error);
        },
        [](const std::string& Selected) { return "Renamed to: " + DIVazaduvudRemoteStatusLocation(Selected); });
    return false; // the prompt closes once the server renamed
}

bool DIVazaduvudPanel::CommitRemoteDelete(const std::vector<DIVazaduvudOperationEntry>& Entries, PaneID SourcePane)
{
    if (Entries.empty()) {
        SetStatusTextInternal("Nothing selected to delete.", true);
        return false;
    }
    const std::string Count = std::to_string(Entries.size());
    return RunRemoteAction(
        *this, SourcePane, DIVazaduvudPromptMode::None, "Deleting " + Count + " item(s) on " + RemoteHost(Entries.front().Path) + "...",
        [Entries](std::string&, std::string& Error) { return DIVazaduvudRemoteDelete(Entries, Error); },
        [Count](const std::string&) { return "Deleted " + Count + " item(s)."; });
}

// ----
// [Free space]
// ----

void DIVazaduvudPanel::QueryRemoteFreeSpace(PaneID ID)
{
    PaneState& P = Pane(ID);
    const std::string Directory = P.CurrentDirectory;
    P.FreeSpaceDirectory = Directory;
    P.FreeSpaceText = "Free: ...";
    struct Answer
    {
        bool bKnown = false;
        DIVazaduvudDiskSpaceInfo Space;
    };
    auto Result = std::make_shared<Answer>();
    RunOffFrame(
        [Directory, Result] {
            std::string Ignored;
            Result->bKnown = DIVazaduvudRemoteDiskSpace(Directory, Result->Space, Ignored);
        },
        [this, ID, Directory, Result] {
            PaneState& Now = Pane(ID);
            // A line for a folder the pane has left, or one refreshed since, is not shown.
            if (Now.FreeSpaceDirectory != Directory || Now.FreeSpaceText != "Free: ...")
                return;
            // The local disk's figure never stands in for the server's.
            Now.FreeSpaceText =
                Result->bKnown ? "Free: " + DIVazaduvudFormatFileSize(Result->Space.AvailableBytes) : "Free: unknown";
            if (Now.pFreeSpaceLabel)
                Now.pFreeSpaceLabel->sText = Now.FreeSpaceText;
        },
        "commander sftp free space");
}
