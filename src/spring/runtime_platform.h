#pragma once
// Which path rules the lobby applies: Linux rules, or those of Windows (user folders from the
// Windows environment or a Wine prefix, ".exe" programs, Windows engine builds). Callers rely
// only on the answer staying the same during one operation.

#include <optional>

namespace springlobby {

bool ForceWindowsRules();

// Tests force either answer; nullopt returns to the platform's own.
void SetForceWindowsRulesOverride(std::optional<bool> Answer);

} // namespace springlobby
