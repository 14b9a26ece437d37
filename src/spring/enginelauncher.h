#pragma once
// The engine's start script and the engine start. Neither class holds state.

#include <filesystem>
#include <string>

#include "spring/battle_info.h"
#include "spring/springlobby_models.h"
#include "spring/springlobby_settings.h"

namespace springlobby {

class ScriptTxtWriter
{
public:
    // Writes "script.txt" owner-only into a private folder (the settings' ScriptDirectory when
    // it is a real 0700 folder of ours, else a fresh one) and returns its path; empty with a
    // log line in Error on failure. The password never enters Error.
    std::filesystem::path WriteScript(const BattleInfo& Battle, const Settings& S, std::string& Error) const;
    // The script text alone; empty with Error set when a value could add or break a key.
    static std::string ScriptText(const BattleInfo& Battle, const Settings& S, std::string& Error);
    // Removes a written script once its engine has been reaped; quiet when it is gone.
    static void RemoveScript(const std::filesystem::path& ScriptPath);
};

struct LaunchResult
{
    bool Success = false;
    std::string Message; // always logged
    int Pid = 0;
};

class EngineLauncher
{
public:
    // The first scanned engine of the battle's version (a trailing ".0" ignored on both sides)
    // whose platform the active rules allow, the configured one first; a configured engine the
    // scan did not find is taken whatever the version. Empty when none.
    static std::filesystem::path ChooseEngine(const BattleInfo& Battle, const LocalContentDatabase& Content,
                                              const Settings& S);
    // Starts [engine, script] detached in the settings' working folder; the caller reaps Pid.
    LaunchResult Launch(const BattleInfo& Battle, const LocalContentDatabase& Content, const Settings& S,
                        const std::filesystem::path& ScriptPath) const;
};

} // namespace springlobby
