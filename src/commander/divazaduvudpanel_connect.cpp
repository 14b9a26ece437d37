// The Commander's way to SFTP: the connect prompt (F11), the connect on a worker while the
// panel keeps drawing, the trust question for an unknown host key, and the panes and
// transfers on sftp:// folders once a connection is registered.
//
// Sections, in order: [Connect prompt], [Remote panes], [Remote transfers]
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "commander/divazaduvudconnect.h"
#include "commander/divazaduvudpanel.h"
#include "commander/divazaduvudpanel_internal.h"
#include "commander/divazaduvudremote_internal.h"
#include "commander/divazaduvudremote_transfer.h"
#include "core/core.h"
#include "core/job_system.h"
#include "core/rend.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"

namespace {

using M = DIVazaduvudPromptMode;

std::string DefaultConnectLocation()
{
    const char* User = std::getenv("USER");
    return User && *User ? std::string("sftp://") + User + "@" : std::string("sftp://");
}

void WipeConnectInput(GLTextInput* Input)
{
    if (!Input)
        return;
    DIVazaduvudWipeSecret(Input->Text);
    Input->SetText(std::string(), false);
}

} // namespace

// ----
// [Connect prompt]
// ----

void DIVazaduvudPanel::BeginConnectPrompt()
{
    if (DIVazaduvudPromptIsConnect(ActivePrompt))
        return;
    const std::string& Current = Pane(ActivePane).CurrentDirectory;
    const std::string Location = DIVazaduvudIsRemotePath(Current)         ? Current
                                 : !ConnectSuggestion.empty()            ? ConnectSuggestion
                                                                         : DefaultConnectLocation();
    OpenPrompt(DIVazaduvudBuildConnectPrompt(Location));
}

void DIVazaduvudPanel::StartConnectAttempt(DIVazaduvudRemoteConnectionRequest Request)
{
    auto Attempt = std::make_shared<DIVazaduvudConnectAttempt>(std::move(Request));
    ConnectAttempt = Attempt;
    const DIVazaduvudPromptSpec Wait = DIVazaduvudBuildConnectingPrompt(Attempt->Host());
    OpenPrompt(Wait);
    SetStatusTextInternal(Wait.PromptText, true);

    JobSystem* Jobs = p ? p->pJobSystem : nullptr;
    // The worker holds the attempt, never the panel: a panel gone or a wait given up only
    // means nobody takes the result.
    auto Work = [Attempt, Jobs, Token = Lifetime.Weak(), this]() {
        Attempt->Run();
        if (Jobs)
            Jobs->EnqueueMainThread([Token, this] {
                if (LifetimeToken::Alive(Token))
                    PollConnectAttempt();
            });
    };
    if (Jobs && Jobs->IsRunning() && Jobs->Enqueue(Work, "commander sftp connect"))
        return;
    std::thread(Work).detach();
}

void DIVazaduvudPanel::ConfirmConnectPrompt()
{
    if (ActivePrompt == M::Connecting)
        return; // the answer is on its way
    if (ActivePrompt == M::ConnectHostKey) {
        if (!PendingHostKeyRequest)
            return;
        DIVazaduvudRemoteConnectionRequest Request = *PendingHostKeyRequest;
        PendingHostKeyRequest.reset();
        Request.TrustUnknownHostKey = true;
        Request.TrustedHostKeyFingerprint = PendingHostKeyFingerprint;
        StartConnectAttempt(std::move(Request));
        return;
    }
    if (ActivePrompt != M::Connect)
        return;
    const std::string Location = DIVazaduvudTrimText(pPromptInput ? pPromptInput->Text : std::string());
    DIVazaduvudRemoteConnectionRequest Request;
    std::string Error;
    if (!DIVazaduvudParseConnectLocation(Location, Request, Error)) {
        SetStatusTextInternal(Error, true);
        return; // the prompt stays, with what was typed
    }
    ConnectSuggestion = Location;
    if (pPromptPasswordInput) {
        Request.Password = pPromptPasswordInput->Text;
        WipeConnectInput(pPromptPasswordInput);
    }
    StartConnectAttempt(std::move(Request));
}

void DIVazaduvudPanel::CancelConnectPrompt()
{
    const M Was = ActivePrompt;
    const std::string Host = ConnectAttempt ? ConnectAttempt->Host() : std::string();
    ClosePrompt(true);
    if (Was == M::Connecting)
        SetStatusTextInternal("Stopped waiting for " + Host + ".", true);
    else if (Was == M::ConnectHostKey)
        SetStatusTextInternal("Host key not trusted; nothing was connected.", true);
}

bool DIVazaduvudPanel::PollConnectAttempt()
{
    if (!ConnectAttempt || !ConnectAttempt->IsFinished())
        return false;
    const std::shared_ptr<DIVazaduvudConnectAttempt> Attempt = std::move(ConnectAttempt);
    ConnectAttempt.reset();
    DIVazaduvudConnectAttempt::Result R = Attempt->TakeResult();
    using Outcome = DIVazaduvudConnectAttempt::Outcome;
    if (R.State == Outcome::UnknownHostKey) {
        // The question holds the typed password until it ends, whatever the answer (or the
        // panel's end): it is wiped when the last holder lets it go.
        PendingHostKeyRequest = std::shared_ptr<DIVazaduvudRemoteConnectionRequest>(
            new DIVazaduvudRemoteConnectionRequest(std::move(R.RetryRequest)),
            [](DIVazaduvudRemoteConnectionRequest* Held) {
                DIVazaduvudWipeSecret(Held->Password);
                delete Held;
            });
        DIVazaduvudWipeSecret(R.RetryRequest.Password);
        PendingHostKeyFingerprint = R.HostKey.Fingerprint;
        OpenPrompt(DIVazaduvudBuildHostKeyPrompt(Attempt->Host(), Attempt->Port(), R.HostKey));
        // The status line stays short enough to show whole; the key is in the question and
        // the log.
        Core::Info("Commander: host key of %s:%u is %s %s\n", Attempt->Host().c_str(), unsigned(Attempt->Port()),
                   R.HostKey.Type.c_str(), R.HostKey.Fingerprint.c_str());
        SetStatusTextInternal("Unknown host key for " + Attempt->Host() + ".", true);
    } else if (R.State == Outcome::Connected) {
        // Registered only here, where the attempt is still the one the panel waits for.
        DIVazaduvudRemoteProvenConnection& Proven = R.Connection;
        DIVazaduvudRemoteRegisterConnection(Proven);
        DIVazaduvudWipeSecret(Proven.Request.Password);
        ClosePrompt(true);
        RefreshMountShortcuts();
        PaneState& P = Pane(ActivePane);
        if (Proven.ListError.empty()) {
            P.CurrentDirectory = Proven.Info.RootPath;
            P.SelectedPath.clear();
            P.MarkedPaths.clear();
            P.FreeSpaceDirectory.clear();
            P.FreeSpaceText.clear();
            P.Entries = std::move(Proven.Entries);
            DIVazaduvudSortEntries(P.Entries, P.CurrentSortMode);
            ApplyDirectorySizeCache(P);
            ApplyPaneFilter(P);
            RebuildPaneTable(ActivePane);
            UpdateMountShortcutButtons();
            SetActivePane(ActivePane, true);
            AutoSaveProjectIfNeeded();
            SetStatusTextInternal(
                "Connected: " + Proven.Info.Label + " at " + DIVazaduvudRemoteStatusLocation(Proven.Info.RootPath), true);
        } else {
            SetStatusTextInternal(Proven.ListError, true);
        }
    } else {
        // The prompt comes back with the location, so a typing error costs no retyping.
        OpenPrompt(DIVazaduvudBuildConnectPrompt(ConnectSuggestion));
        SetStatusTextInternal(R.ErrorMessage.empty() ? "Connection failed." : R.ErrorMessage, true);
    }
    if (p && p->pRend)
        p->pRend->invalidateFullFrame(RenderDamageReason::Unknown);
    return true;
}

void DIVazaduvudPanel::UpdateConnectPromptUi()
{
    if (!DIVazaduvudPromptIsConnect(ActivePrompt)) {
        // The password and a question's request live no longer than their prompt, and a
        // closed wait is a wait given up.
        if (pPromptPasswordInput && !pPromptPasswordInput->Text.empty())
            WipeConnectInput(pPromptPasswordInput);
        PendingHostKeyRequest.reset();
        PendingHostKeyFingerprint.clear();
        ConnectAttempt.reset();
    }
    if (GLTextInput* Secret = pPromptPasswordInput) {
        const bool bShow = ActivePrompt == M::Connect;
        if (bShow && !Secret->bPasswordMode) {
            StyleTextInput(Secret);
            Secret->bPasswordMode = true;
            // Nothing shows, not even how many characters there are.
            Secret->PasswordMask = ' ';
            Secret->Placeholder = "Password"; // the question above says when to leave it empty
            Secret->SignalSubmitted.connect([this](const std::string&) { ConfirmPrompt(); });
        }
        Secret->bVisible = bShow;
        if (!bShow)
            Secret->bHasFocus = false;
    }
    // The location's help takes two lines of the question; the trust question three (host,
    // key, question) and room for a long host name to wrap.
    if (pContentLayout && ActivePrompt == M::Connect)
        pContentLayout->SetChildLayoutFixedPx(5, 68.0);
    else if (pContentLayout && ActivePrompt == M::ConnectHostKey)
        pContentLayout->SetChildLayoutFixedPx(5, 118.0);
    if (pPromptConfirmButton && ActivePrompt == M::Connecting) {
        pPromptConfirmButton->bVisible = false;
        pPromptConfirmButton->bHasFocus = false;
    }
}

std::vector<GLChildWindow*> DIVazaduvudPanel::ConnectPromptFocusOrder() const
{
    if (ActivePrompt == M::Connecting)
        return {pPromptCancelButton};
    if (ActivePrompt == M::ConnectHostKey)
        return {pPromptConfirmButton, pPromptCancelButton};
    return {pPromptInput, pPromptPasswordInput, pPromptConfirmButton, pPromptCancelButton};
}

// ----
// [Remote panes]
// ----

namespace {

// Lists an sftp:// folder sorted as the pane sorts; the layer's sentence on failure.
bool ListRemotePaneFolder(const std::string& Path, DIVazaduvudSortMode SortMode, std::vector<DIVazaduvudEntry>& Entries,
                      std::string& Resolved, std::string& Error)
{
    if (!DIVazaduvudRemoteList(Path, Entries, Resolved, Error))
        return false;
    DIVazaduvudSortEntries(Entries, SortMode);
    return true;
}

} // namespace

bool DIVazaduvudPanel::NavigateToRemotePath(PaneID ID, const std::string& Path, bool bPreserveSelection,
                                            DirectoryNavigation Navigation)
{
    PaneState& P = Pane(ID);
    std::vector<DIVazaduvudEntry> Entries;
    std::string Resolved, Error;
    if (!ListRemotePaneFolder(Path, P.CurrentSortMode, Entries, Resolved, Error)) {
        // F11 offers the location that failed: mostly one whose connection is not registered.
        ConnectSuggestion = Path;
        SetStatusTextInternal(Error, true);
        return false;
    }
    const bool bUnchanged = Resolved == P.CurrentDirectory;
    const std::string Previous = P.CurrentDirectory;
    P.CurrentDirectory = Resolved;
    P.SelectedPath = Navigation == DirectoryNavigation::MoveToParent && !bUnchanged ? Previous : std::string();
    if (!bUnchanged && !bPreserveSelection)
        P.MarkedPaths.clear();
    P.FreeSpaceDirectory.clear();
    P.FreeSpaceText.clear();
    P.Entries = std::move(Entries);
    std::erase_if(P.MarkedPaths, [&P](const std::string& Marked) {
        return std::none_of(P.Entries.begin(), P.Entries.end(),
                            [&Marked](const DIVazaduvudEntry& E) { return E.Path == Marked; });
    });
    ApplyDirectorySizeCache(P);
    ApplyPaneFilter(P);
    RebuildPaneTable(ID);
    UpdateMountShortcutButtons();
    SetActivePane(ID, true);
    if (!bUnchanged)
        AutoSaveProjectIfNeeded();
    return true;
}

void DIVazaduvudPanel::RefreshRemotePane(PaneID ID)
{
    PaneState& P = Pane(ID);
    RemoteListing Listing;
    Listing.ID = ID;
    Listing.Directory = P.CurrentDirectory;
    Listing.bListed =
        ListRemotePaneFolder(Listing.Directory, P.CurrentSortMode, Listing.Entries, Listing.Resolved, Listing.Error);
    TakeRemoteListing(Listing);
}

void DIVazaduvudPanel::TakeRemoteListing(const RemoteListing& Listing)
{
    PaneState& P = Pane(Listing.ID);
    if (!Listing.bListed) {
        // The rows of a folder that cannot be read are not shown as if they were current.
        P.Entries.clear();
        ConnectSuggestion = P.CurrentDirectory;
        SetStatusTextInternal(Listing.Error, true);
        return;
    }
    P.CurrentDirectory = Listing.Resolved;
    P.Entries = Listing.Entries;
    DIVazaduvudSortEntries(P.Entries, P.CurrentSortMode);
    std::erase_if(P.MarkedPaths, [&P](const std::string& Marked) {
        return std::none_of(P.Entries.begin(), P.Entries.end(),
                            [&Marked](const DIVazaduvudEntry& E) { return E.Path == Marked; });
    });
}

// ----
// [Remote transfers]
// ----

namespace {

// The last name of a target: a server's decoded, as the entries hold theirs.
std::string ConnectTargetLastName(const std::string& Path)
{
    if (DIVazaduvudIsRemotePath(Path))
        return DIVazaduvudRemoteLocationName(Path);
    std::string Text = Path;
    while (Text.size() > 1 && Text.back() == '/')
        Text.pop_back();
    const size_t Slash = Text.rfind('/');
    return Slash == std::string::npos ? Text : Text.substr(Slash + 1);
}

} // namespace

bool DIVazaduvudPanel::StartRemoteTransfer(const std::vector<DIVazaduvudOperationEntry>& Entries,
                                           const std::string& TargetText,
                                           DIVazaduvudTransferConflictPolicy ConflictPolicy, bool bMove)
{
    const std::string Base = Pane(ActivePane).CurrentDirectory;
    std::string Target = DIVazaduvudReadTargetText(TargetText);
    if (Target.empty()) {
        SetStatusTextInternal("Enter a destination folder.", true);
        return false;
    }
    std::string Error;
    if (!divazaduvudpanel_internal::ReadTypedRemoteTarget(Target, Error)) {
        SetStatusTextInternal(Error, true);
        return false;
    }
    // An absolute path is a local folder (the other pane's, as the copy prompt suggests); a
    // relative one lies below the active pane's folder, local or remote.
    if (!DIVazaduvudIsRemotePath(Target) && std::filesystem::path(Target).is_relative()) {
        if (DIVazaduvudIsRemotePath(Base)) {
            if (!divazaduvudremote_internal::ResolveRemoteTarget(Target, Base, Target, Error)) {
                SetStatusTextInternal(Error, true);
                return false;
            }
        } else {
            Target = (std::filesystem::path(Base) / Target).lexically_normal().string();
        }
    }
    // The copy prompt suggests the other pane's folder joined with the one entry's name; the
    // SFTP job takes the folder itself.
    if (Entries.size() == 1 && ConnectTargetLastName(Target) == Entries.front().Name) {
        std::error_code Ignored;
        if (DIVazaduvudIsRemotePath(Target))
            Target = DIVazaduvudRemoteParentPath(Target);
        else if (!std::filesystem::is_directory(Target, Ignored))
            Target = std::filesystem::path(Target).parent_path().string();
    }
    return LaunchTransfer(Entries.size(), bMove, [&](const std::shared_ptr<DIVazaduvudTransferJob>& Job) {
        return DIVazaduvudStartTransferWork(Job, bMove, [Job, Entries, Target, bMove, ConflictPolicy] {
            RunDIVazaduvudRemoteTransferJob(Job, Entries, Target, bMove, ConflictPolicy);
        });
    });
}
