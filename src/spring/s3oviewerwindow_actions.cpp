// The unit browser's script and rig actions: looping a unit's walk routine, running a named
// routine, posing pieces found by their names without a script, stopping, and the per-frame
// animation step. Every result goes to the status bar.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/core.h"
#include "platform/sdl_compat_keys.h"
#include "spring/s3oviewerwindow.h"
#include "spring/s3oviewerwindow_texture.h"

namespace {

// The unit's BOS sources that exist as regular files, in the order they are tried.
std::vector<std::string> ActionScriptCandidates(const std::string& CachePath, const std::string& InternalName)
{
    const std::filesystem::path Cache(CachePath);
    const std::string File = InternalName + ".bos";
    std::vector<std::string> Out;
    // The cache's own scripts folder comes first, so its file is tried before the one under
    // .source; when both exist, both are returned.
    for (const std::filesystem::path& Path :
         {Cache / "scripts" / File, Cache / ".source" / "techannihilation_TA_master" / "scripts" / File}) {
        // An empty cache path would turn both candidates into relative paths, looked up from the
        // working directory, so it yields an empty list instead.
        if (!CachePath.empty() && tarvik_spring::IsRegularFileAfterLinks(Path.string()))
            Out.push_back(Path.string());
    }
    return Out;
}

// Folds only ASCII A to Z, whatever the locale; bytes of UTF-8 sequences pass through unchanged.
std::string ActionLower(std::string Text)
{
    for (char& C : Text)
        if (C >= 'A' && C <= 'Z')
            C = char(C - 'A' + 'a');
    return Text;
}

// Case-sensitive, so callers pass text from ActionLower and a lower-case Part. Part must not be
// null.
bool ActionContains(const std::string& Text, const char* Part)
{
    return Text.find(Part) != std::string::npos;
}

} // namespace

// Tries each routine name in turn on the first file before moving to the second, and the first
// load that succeeds wins. A file offering only Create in the scripts folder therefore beats one
// with walk under .source.
void TechAUnitBrowserWindow::PlaySelectedUnitScript()
{
    const TechAUnitDef* Unit = UnitIndex.UnitAt(SelectedUnitIndex);
    if (!Unit) {
        SetStatusBarText("Select a unit before playing its BOS script");
        return;
    }
    const std::vector<std::string> Candidates = ActionScriptCandidates(TechACachePath, Unit->InternalName);
    std::string Message;
    for (const std::string& Path : Candidates)
        for (const char* Routine : {"walk", "Walk", "TexasRanger", "MoveRate2", "Create"})
            if (Animation.LoadBOSScript(Path, Routine, Message)) {
                bAnimationEnabled = true;
                // Zero makes the next UpdateAnimation take its fixed first step instead of
                // measuring from a time left by earlier playback.
                AnimationLastUpdateSec = 0.0;
                SetStatusBarText(Message);
                return;
            }
    // With files present but no routine loaded, the status bar gets whatever the last attempt left
    // in Message.
    SetStatusBarText(Candidates.empty() ? "No .bos source found for " + Unit->InternalName : Message);
}

// Works like PlaySelectedUnitScript but for one requested routine, and replaces the loader's
// message with a general one when nothing loads.
void TechAUnitBrowserWindow::RunSelectedUnitRoutine(const std::string& Routine)
{
    const TechAUnitDef* Unit = UnitIndex.UnitAt(SelectedUnitIndex);
    if (!Unit) {
        SetStatusBarText("Select a unit before running " + Routine);
        return;
    }
    if (Unit->InternalName == "corboucher" && Routine == "AimWeapon1") {
        // Its script aims through variables the subset does not evaluate: a fixed pose instead.
        Animation.StopBOSScript();
        Animation.ResetAnimationPose();
        Animation.Turn("turret", S3OAnimationAxis::Y, 35.0f, 45.0f);
        Animation.Turn("pitchturret", S3OAnimationAxis::X, 14.0f, 100.0f);
        bAnimationEnabled = true;
        AnimationLastUpdateSec = 0.0;
        SetStatusBarText("Corboucher aim: turret +35 degrees, gun elevation +14 degrees");
        return;
    }
    // Both names are tried in one file before the next file: AimWeapon1, then AimPrimary. The
    // status text shows the name that loaded, which may differ from the requested one.
    std::vector<std::string> Names = {Routine};
    if (Routine == "AimWeapon1")
        Names.push_back("AimPrimary");
    else if (Routine == "FireWeapon1")
        Names.push_back("FirePrimary");
    std::string Message;
    for (const std::string& Path : ActionScriptCandidates(TechACachePath, Unit->InternalName))
        for (const std::string& Name : Names)
            if (Animation.LoadBOSScript(Path, Name, Message)) {
                bAnimationEnabled = true;
                AnimationLastUpdateSec = 0.0;
                SetStatusBarText("Running " + Name + ": " + Message);
                return;
            }
    SetStatusBarText(Routine + " is not available for " + Unit->InternalName);
}

// The prefix of Control chooses which pieces move and about which axis; the rest of it chooses the
// direction. Pieces match by substrings of their names, so one control can turn several.
void TechAUnitBrowserWindow::ApplyRigControl(const std::string& Control)
{
    if (!Animation.IsBound()) {
        SetStatusBarText("Load a model before using rig controls");
        return;
    }
    const auto Starts = [&](const char* Prefix) { return Control.rfind(Prefix, 0) == 0; };
    // Gives the sign for arms, legs and wings: arms_down turns to -32 degrees, and any other arms_
    // control to +32.
    const float Dir = Control == "arms_down" || Control == "wings_close" || Control == "legs_close" ? -1.0f : 1.0f;
    const float TorsoSign = Control == "torso_left" ? 1.0f : -1.0f;
    const float TurretSign = Control == "turret_left" ? 1.0f : -1.0f;
    const bool bOpen = Control == "wings_open";
    // Names first: a turn does not change the states, but the list is read while turning.
    std::vector<std::string> Names;
    for (const S3OPieceAnimationState& State : Animation.Pieces())
        Names.push_back(State.Name);
    int Count = 0;
    for (const std::string& Name : Names) {
        // Matching uses the lower-case copy, while Turn gets the name exactly as the animation
        // lists it.
        const std::string N = ActionLower(Name);
        auto Turn = [&](S3OAnimationAxis Axis, float Target, float Speed) {
            Animation.Turn(Name, Axis, Target, Speed);
            ++Count;
        };
        // At most one branch turns a given piece, so Count equals the number of list entries that
        // matched.
        if (Starts("torso_")) {
            if (ActionContains(N, "torso") || ActionContains(N, "abdomen") || ActionContains(N, "hips") ||
                ActionContains(N, "body"))
                Turn(S3OAnimationAxis::Y, 30.0f * TorsoSign, 90.0f);
        } else if (Starts("turret_")) {
            // A name such as pitchturret also contains turret, but the aim pose above turns that
            // piece about X for elevation, so it must not get the sideways turn.
            if (ActionContains(N, "turret") && !ActionContains(N, "pitch"))
                Turn(S3OAnimationAxis::Y, 35.0f * TurretSign, 90.0f);
        } else if (Starts("arms_")) {
            if (ActionContains(N, "arm") || ActionContains(N, "sleeve") || ActionContains(N, "shoulder"))
                Turn(S3OAnimationAxis::X, 32.0f * Dir, 90.0f);
        } else if (Starts("legs_")) {
            if (ActionContains(N, "leg") || ActionContains(N, "patte"))
                Turn(S3OAnimationAxis::Y, 14.0f * Dir, 90.0f);
        } else if (Starts("wings_") && ActionContains(N, "wing")) {
            // The three aircraft whose scripts open their wings about Z, at their own rates.
            struct WingRule
            {
                const char* Unit;
                // Pieces whose lower-case name contains one of these open to +Angle, the unit's
                // other wing pieces to -Angle. An unused slot is null.
                const char* Positive[2];
                float Angle, Speed;
            };
            static const WingRule Rules[] = {
                {"corawac", {"rwing", "right"}, 90.01649f, 100.01649f},
                {"corca", {"winga", nullptr}, 90.13736f, 61.868134f},
                {"coraca", {"wing1", nullptr}, 90.01649f, 60.57143f},
            };
            const WingRule* Rule = nullptr;
            // The internal name must match exactly, including case; any other unit gets the
            // general wing turn about X.
            for (const WingRule& R : Rules)
                if (SelectedUnitInternalName == R.Unit)
                    Rule = &R;
            if (!Rule) {
                Turn(S3OAnimationAxis::X, 38.0f * Dir, 90.0f);
            } else {
                bool bPositive = false;
                // The null test has to come first, because searching for a null string is
                // undefined.
                for (const char* Part : Rule->Positive)
                    bPositive = bPositive || (Part && ActionContains(N, Part));
                // For corawac, wings_open sends a piece named RWing to +90.01649 and one named
                // LWing to -90.01649; wings_close sends both to 0. Without a rule, closing goes to
                // -38 rather than 0.
                Turn(S3OAnimationAxis::Z, bOpen ? (bPositive ? Rule->Angle : -Rule->Angle) : 0.0f, Rule->Speed);
            }
        }
    }
    if (Count == 0) {
        SetStatusBarText("No matching pieces for " + Control);
        return;
    }
    // A playing script keeps playing; its own commands may override the pose.
    bAnimationEnabled = true;
    AnimationLastUpdateSec = 0.0;
    SetStatusBarText(Control + " applied to " + std::to_string(Count) + " piece(s)");
}

// Once the flag is off, UpdateAnimation returns early, so no later step moves the pieces away from
// the reset pose.
void TechAUnitBrowserWindow::StopSelectedUnitScript()
{
    Animation.StopBOSScript();
    Animation.ResetAnimationPose();
    bAnimationEnabled = false;
    AnimationLastUpdateSec = 0.0;
    SetStatusBarText("BOS playback stopped");
}

void TechAUnitBrowserWindow::UpdateAnimation()
{
    if (!bAnimationEnabled || !Animation.IsBound())
        return;
    const double Now = double(sdl_compat::SDL_GetTicks()) / 1000.0;
    // With 16 ms since the last update the step is 0.016; after a 2 s stall it is 0.05, so pieces
    // do not jump. A clock that reads earlier than before gives 0.
    const double Step =
        AnimationLastUpdateSec > 0.0 ? std::clamp(Now - AnimationLastUpdateSec, 0.0, 0.05) : 1.0 / 60.0;
    // Stored unclamped, so time cut off by the limit is dropped and not made up in later frames.
    AnimationLastUpdateSec = Now;
    Animation.Update(float(Step));
    LogAnimationDiagnostics();
}

// Runs after each animation step, so nothing is logged while animation is disabled or no model is
// bound.
void TechAUnitBrowserWindow::LogAnimationDiagnostics()
{
    for (const std::string& Name : Animation.ConsumeUnmatchedPieceNames())
        Core::Info("(WW) S3O animation script piece not found: '%s'\n", Name.c_str());
}
