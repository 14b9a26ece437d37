// The mount bar under each pane's filter: one shared shortcut list, a scroll offset per pane,
// the highlight of the mount that holds the pane's directory, and opening a shortcut
// (mounting a drive through udisksctl first).
#include <algorithm>
#include <filesystem>

#include "commander/divazaduvudpanel.h"
#include "commander/divazaduvudpanel_internal.h"
#include "widgets/glbutton.h"

namespace divazaduvudpanel_internal {

namespace {

std::string NormalizePlain(const std::string& Path)
{
    std::string Text = std::filesystem::path(Path).lexically_normal().string();
    while (Text.size() > 1 && Text.back() == '/')
        Text.pop_back();
    return Text;
}

} // namespace

std::string NormalizeMountComparisonPath(const std::string& Path)
{
    if (Path.empty())
        return {};
    const size_t Scheme = Path.find("://");
    if (Scheme == std::string::npos)
        return NormalizePlain(Path);
    const size_t Slash = Path.find('/', Scheme + 3);
    if (Slash == std::string::npos)
        return Path;
    std::string Remote = NormalizePlain(Path.substr(Slash));
    if (Remote.empty())
        Remote = "/";
    return Path.substr(0, Slash) + Remote;
}

bool IsPathWithinMount(const std::string& CurrentPath, const std::string& MountPath)
{
    const std::string Current = NormalizeMountComparisonPath(CurrentPath);
    const std::string Mount = NormalizeMountComparisonPath(MountPath);
    if (Current.empty() || Mount.empty())
        return false;
    if (Current == Mount)
        return true;
    if (Mount.size() >= Current.size() || Current.compare(0, Mount.size(), Mount) != 0)
        return false;
    return Mount.back() == '/' || Current[Mount.size()] == '/';
}

} // namespace divazaduvudpanel_internal

namespace {

void Deactivate(GLChildWindow* W, bool bHide)
{
    if (!W)
        return;
    W->bActive = false;
    W->bHasFocus = false;
    if (bHide)
        W->bVisible = false;
}

} // namespace

void DIVazaduvudPanel::RefreshMountShortcuts()
{
    MountShortcuts = DIVazaduvudBuildMountShortcuts();
    UpdateMountShortcutButtons();
}

void DIVazaduvudPanel::RefreshMountButtonStyles()
{
    UpdateMountShortcutButtons();
}

void DIVazaduvudPanel::UpdateMountShortcutButtons()
{
    using divazaduvudpanel_internal::IsPathWithinMount;
    using divazaduvudpanel_internal::NormalizeMountComparisonPath;
    for (PaneState* P : {&LeftPane, &RightPane}) {
        const size_t V = P->MountButtons.size(), N = MountShortcuts.size();
        if (V < N) {
            const size_t MaxOffset = N - V;
            P->MountShortcutOffset = std::min(P->MountShortcutOffset, MaxOffset);
            for (GLButton* Arrow : {P->pMountPrevButton, P->pMountNextButton})
                if (Arrow)
                    Arrow->bVisible = true;
            if (GLButton* Prev = P->pMountPrevButton) {
                Prev->bActive = P->MountShortcutOffset > 0;
                if (!Prev->bActive)
                    Prev->bHasFocus = false;
            }
            if (GLButton* Next = P->pMountNextButton) {
                Next->bActive = P->MountShortcutOffset < MaxOffset;
                if (!Next->bActive)
                    Next->bHasFocus = false;
            }
        } else {
            P->MountShortcutOffset = 0;
            Deactivate(P->pMountPrevButton, true);
            Deactivate(P->pMountNextButton, true);
        }

        const std::string Current = NormalizeMountComparisonPath(P->CurrentDirectory);
        for (size_t i = 0; i < V; ++i) {
            GLButton* Slot = P->MountButtons[i];
            if (!Slot)
                continue;
            const size_t Index = i + P->MountShortcutOffset;
            if (Index >= N) {
                Deactivate(Slot, true);
                Slot->sText.clear();
                StyleMountButton(Slot, false);
                continue;
            }
            const DIVazaduvudMountShortcut& S = MountShortcuts[Index];
            Slot->bVisible = true;
            Slot->bActive = true;
            Slot->sText = S.Label;
            bool bHighlight = IsPathWithinMount(Current, S.TargetPath);
            if (bHighlight) {
                const size_t Length = NormalizeMountComparisonPath(S.TargetPath).size();
                for (const DIVazaduvudMountShortcut& Other : MountShortcuts)
                    if (NormalizeMountComparisonPath(Other.TargetPath).size() > Length &&
                        IsPathWithinMount(Current, Other.TargetPath)) {
                        bHighlight = false;
                        break;
                    }
            }
            StyleMountButton(Slot, bHighlight);
        }
    }
}

void DIVazaduvudPanel::ScrollMountShortcuts(PaneID ID, int Direction)
{
    PaneState& P = Pane(ID);
    const size_t V = P.MountButtons.size(), N = MountShortcuts.size();
    if (V == 0 || V >= N)
        return;
    if (Direction < 0 && P.MountShortcutOffset > 0)
        --P.MountShortcutOffset;
    else if (Direction > 0 && P.MountShortcutOffset < N - V)
        ++P.MountShortcutOffset;
    UpdateMountShortcutButtons();
    SetActivePane(ID, false);
}

void DIVazaduvudPanel::ActivateMountShortcut(PaneID ID, size_t ShortcutIndex)
{
    if (ShortcutIndex >= MountShortcuts.size())
        return;
    // A copy: a successful mount rebuilds the list.
    const DIVazaduvudMountShortcut Shortcut = MountShortcuts[ShortcutIndex];
    SetActivePane(ID, false);
    if (!Shortcut.bMountableDevice) {
        NavigateToPath(ID, Shortcut.TargetPath, false, DirectoryNavigation::Default);
        return;
    }
    std::string MountPoint = DIVazaduvudFindMountedPath(Shortcut.DevicePath);
    if (!MountPoint.empty()) {
        SetStatusTextInternal("Mounted " + Shortcut.Label + " at " + MountPoint, true);
        NavigateToPath(ID, MountPoint, false, DirectoryNavigation::Default);
        return;
    }
    SetStatusTextInternal("Mounting " + Shortcut.Label + " using udisksctl...", true);
    std::string Error;
    if (!DIVazaduvudMountDevice(Shortcut.DevicePath, MountPoint, Error)) {
        SetStatusTextInternal(Error, true);
        return;
    }
    RefreshMountShortcuts();
    if (MountPoint.empty()) {
        SetStatusTextInternal("Mounted " + Shortcut.Label + ", but no mount point was reported.", true);
        return;
    }
    SetStatusTextInternal("Mounted " + Shortcut.Label + " at " + MountPoint, true);
    NavigateToPath(ID, MountPoint, false, DirectoryNavigation::Default);
}
