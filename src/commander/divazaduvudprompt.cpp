/*
 * Turns the commander's selection, pane directories and connection data into prompt specs: a mode,
 * a message, a suggested text, a confirm label and the range of that text to preselect. The
 * builders that take entries reset the caller's spec, check the selection, and return false with
 * an error message when it does not fit; the others return a spec directly. Suggested paths go
 * through one helper that treats local directories and server locations differently. The code here
 * keeps no state between calls and only describes the operations, so carrying them out is left to
 * the caller.
 */
#include "commander/divazaduvudprompt.h"

#include <algorithm>

#include "commander/divazaduvudremote.h"

namespace {

const char* const kSelectFirst = "Select or mark at least one file or directory first.";

// A separator is added unless the directory is empty or ends in one.
std::string JoinPath(const std::string& Directory, const std::string& Name)
{
    // This test has to come before the next one, because back() must not be called on an empty
    // string.
    if (Directory.empty())
        return Name;
    // Keeps the root directory right: "/" and "a" give "/a", not "//a".
    if (Directory.back() == '/')
        return Directory + Name;
    return Directory + "/" + Name;
}

// The part after the last "/"; empty when the path ends in one.
std::string FileNamePart(const std::string& Path)
{
    const size_t Slash = Path.rfind('/');
    // With a trailing slash, Slash + 1 equals the size, which substr accepts and answers with an
    // empty string.
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// The file name part of the entry's path; of a server's location, which holds it encoded, the
// name as it is.
std::string EntryName(const DIVazaduvudOperationEntry& Entry)
{
    if (!DIVazaduvudIsRemotePath(Entry.Path))
        return FileNamePart(Entry.Path);
    const std::string Name = DIVazaduvudRemoteLocationName(Entry.Path);
    // A location that yields no name falls back to the name stored in the entry, so the prompt
    // still has something to show.
    return Name.empty() ? Entry.Name : Name;
}

// Name inside Directory as a prompt offers it: on a server the location as prompts show one.
std::string SuggestedPlace(const std::string& Directory, const std::string* Name)
{
    // A null Name asks for the directory itself, which is returned unchanged when it is local.
    if (!DIVazaduvudIsRemotePath(Directory))
        return Name ? JoinPath(Directory, *Name) : Directory;
    // The child location is built first and only then converted for display, so the name goes
    // through the same conversion as the directory.
    return DIVazaduvudRemotePromptLocation(Name ? DIVazaduvudRemoteChildLocation(Directory, *Name) : Directory);
}

// Shared by copy and move, which differ only in mode and wording. ErrorMessage is written only on
// failure, so callers should go by the return value.
bool BuildTransferPrompt(const std::vector<DIVazaduvudOperationEntry>& Entries, const std::string& PassiveDirectory,
                         bool bMove, DIVazaduvudPromptSpec& OutSpec, std::string& ErrorMessage)
{
    // Resetting before the check means a failed call leaves a default spec, not values from an
    // earlier prompt.
    OutSpec = DIVazaduvudPromptSpec();
    if (Entries.empty()) {
        ErrorMessage = kSelectFirst;
        return false;
    }
    const std::string Count = std::to_string(Entries.size());
    OutSpec.Mode = bMove ? DIVazaduvudPromptMode::Move : DIVazaduvudPromptMode::Copy;
    OutSpec.PromptText = bMove ? "Move or rename " + Count + " item(s). Relative paths stay in the active pane."
                               : "Copy " + Count + " item(s) to a target path or directory.";
    const std::string Name = EntryName(Entries.front());
    // One entry gets its name appended, so it can be edited into a new one: "/a/x.txt" with
    // passive directory "/b" suggests "/b/x.txt". Several entries cannot share one target name, so
    // only "/b" is suggested.
    OutSpec.InitialText = SuggestedPlace(PassiveDirectory, Entries.size() == 1 ? &Name : nullptr);
    OutSpec.ConfirmText = bMove ? "Move" : "Copy";
    return true;
}

} // namespace

// Modes not listed here, such as DeleteConfirm, Connecting and ConnectHostKey, return false. A new
// mode that takes typed text has to be added to this list.
bool DIVazaduvudPromptNeedsTextInput(DIVazaduvudPromptMode Mode)
{
    using M = DIVazaduvudPromptMode;
    return Mode == M::Copy || Mode == M::Move || Mode == M::Rename || Mode == M::MakeDirectory ||
           Mode == M::TransferConflictRename || Mode == M::Connect;
}

// Covers the location entry, the wait and the host key question alike; only the first of them also
// needs text input.
bool DIVazaduvudPromptIsConnect(DIVazaduvudPromptMode Mode)
{
    using M = DIVazaduvudPromptMode;
    return Mode == M::Connect || Mode == M::Connecting || Mode == M::ConnectHostKey;
}

bool DIVazaduvudPromptIsDelete(DIVazaduvudPromptMode Mode)
{
    return Mode == DIVazaduvudPromptMode::DeleteConfirm;
}

DIVazaduvudPromptSpec DIVazaduvudBuildMakeDirectoryPrompt(const std::string& ActiveDirectory)
{
    DIVazaduvudPromptSpec Spec;
    Spec.Mode = DIVazaduvudPromptMode::MakeDirectory;
    Spec.PromptText = "Create a directory in the active pane. Relative paths are based on the active directory.";
    static const std::string kName = "new-directory";
    Spec.InitialText = SuggestedPlace(ActiveDirectory, &kName);
    Spec.ConfirmText = "Mkdir";
    // Counts back from the end, so the suggested text has to end in kName unchanged. For "/home/a"
    // the text has 21 characters and the name 13, so 8 to 21 is selected and typing replaces just
    // the name.
    Spec.SelectBegin = Spec.InitialText.size() - kName.size();
    Spec.SelectEnd = Spec.InitialText.size();
    return Spec;
}

bool DIVazaduvudBuildRenamePrompt(const std::vector<DIVazaduvudOperationEntry>& Entries, DIVazaduvudPromptSpec& OutSpec,
                                  std::string& ErrorMessage)
{
    OutSpec = DIVazaduvudPromptSpec();
    if (Entries.empty()) {
        ErrorMessage = "Select one file or directory to rename.";
        return false;
    }
    if (Entries.size() > 1) {
        ErrorMessage = "Rename works on one selected item at a time.";
        return false;
    }
    OutSpec.Mode = DIVazaduvudPromptMode::Rename;
    OutSpec.PromptText = "Rename selected item. Relative paths stay in the active directory.";
    OutSpec.InitialText = EntryName(Entries.front());
    OutSpec.ConfirmText = "Rename";
    // The name without its extension; a name that only starts with a dot (".bashrc") whole.
    const std::size_t Dot = OutSpec.InitialText.rfind('.');
    // Only the last extension is left out: "notes.tar.gz" selects the 9 characters of "notes.tar".
    // Directories are selected whole, since a dot in "v1.2" starts no extension.
    OutSpec.SelectEnd = Dot != std::string::npos && Dot > 0 && !Entries.front().bDirectory
                            ? Dot
                            : OutSpec.InitialText.size();
    return true;
}

bool DIVazaduvudBuildMovePrompt(const std::vector<DIVazaduvudOperationEntry>& Entries,
                                const std::string& PassiveDirectory, DIVazaduvudPromptSpec& OutSpec,
                                std::string& ErrorMessage)
{
    return BuildTransferPrompt(Entries, PassiveDirectory, true, OutSpec, ErrorMessage);
}

bool DIVazaduvudBuildCopyPrompt(const std::vector<DIVazaduvudOperationEntry>& Entries,
                                const std::string& PassiveDirectory, DIVazaduvudPromptSpec& OutSpec,
                                std::string& ErrorMessage)
{
    return BuildTransferPrompt(Entries, PassiveDirectory, false, OutSpec, ErrorMessage);
}

bool DIVazaduvudBuildDeletePrompt(const std::vector<DIVazaduvudOperationEntry>& Entries, DIVazaduvudPromptSpec& OutSpec,
                                  std::string& ErrorMessage)
{
    OutSpec = DIVazaduvudPromptSpec();
    if (Entries.empty()) {
        ErrorMessage = kSelectFirst;
        return false;
    }
    OutSpec.Mode = DIVazaduvudPromptMode::DeleteConfirm;
    OutSpec.PromptText =
        "Move " + std::to_string(Entries.size()) + " item(s) to trash? Use Shift+F8 for permanent delete.";
    OutSpec.ConfirmText = "Trash";
    return true;
}

DIVazaduvudPromptSpec DIVazaduvudBuildConnectPrompt(const std::string& Location)
{
    DIVazaduvudPromptSpec Spec;
    Spec.Mode = DIVazaduvudPromptMode::Connect;
    Spec.PromptText = "Connect to an SFTP server: sftp://user@host:port/path (port 22 and your user name unless "
                      "given). Leave the password empty for agent or key login.";
    // The selection offsets below are computed on Location, so this text has to stay identical to
    // it.
    Spec.InitialText = Location;
    Spec.ConfirmText = "Connect";
    // The host: the part after the last "@" of the authority, without a port or brackets.
    static const std::string kScheme = "sftp://";
    // A location shorter than the scheme simply compares unequal. The match is case-sensitive, and
    // anything that fails it ends up selected whole.
    if (Location.compare(0, kScheme.size(), kScheme) == 0) {
        // Without a slash find returns npos, which min turns into the end of the string.
        const std::size_t AuthorityEnd = std::min(Location.find('/', kScheme.size()), Location.size());
        // Searching backwards from the authority's end ignores an "@" in the path and takes the
        // last one when the user part contains another.
        const std::size_t At = Location.rfind('@', AuthorityEnd == 0 ? 0 : AuthorityEnd - 1);
        std::size_t Begin = At != std::string::npos && At >= kScheme.size() ? At + 1 : kScheme.size();
        std::size_t End = AuthorityEnd;
        if (Begin < End && Location[Begin] == '[') {
            const std::size_t Close = Location.find(']', Begin);
            if (Close != std::string::npos && Close < End) {
                ++Begin;
                End = Close;
            }
        } else {
            const std::size_t Colon = Location.find(':', Begin);
            if (Colon != std::string::npos && Colon < End && Location.find(':', Colon + 1) >= End)
                End = Colon;
        }
        if (Begin < End) {
            Spec.SelectBegin = Begin;
            Spec.SelectEnd = End;
        }
    }
    // No host to replace ("sftp://<user>@"): the whole text, so a location typed as it is
    // usually written replaces it instead of following it.
    if (Spec.SelectEnd <= Spec.SelectBegin) {
        Spec.SelectBegin = 0;
        Spec.SelectEnd = Location.size();
    }
    return Spec;
}

DIVazaduvudPromptSpec DIVazaduvudBuildConnectingPrompt(const std::string& Host)
{
    DIVazaduvudPromptSpec Spec;
    Spec.Mode = DIVazaduvudPromptMode::Connecting;
    Spec.PromptText = "Connecting to " + Host + "\u2026";
    return Spec;
}

DIVazaduvudPromptSpec DIVazaduvudBuildHostKeyPrompt(const std::string& Host, std::uint16_t Port,
                                                    const DIVazaduvudRemoteHostKey& Key)
{
    DIVazaduvudPromptSpec Spec;
    Spec.Mode = DIVazaduvudPromptMode::ConnectHostKey;
    // The port is shown only when it differs from 22, the SSH default, so "host" stays plain while
    // port 2222 gives "host:2222".
    const std::string Name = Port == 22 ? Host : Host + ":" + std::to_string(Port);
    // The key on a line of its own, where it is compared with what the server's owner published.
    Spec.PromptText = "The host key of " + Name + " is not in ~/.ssh/known_hosts:\n" + Key.Type + " " +
                      Key.Fingerprint + "\nTrust this key and connect?";
    Spec.ConfirmText = "Trust";
    return Spec;
}
