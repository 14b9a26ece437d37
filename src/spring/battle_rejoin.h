#pragma once
// The room to return to after a reconnect, named by its host: battle numbers change when a
// host re-opens its room.

#include <string>
#include <string_view>

namespace springlobby {

// The key names are compared by: ASCII letters and digits, lower-cased, everything else
// dropped. An empty key never names anybody.
std::string NormalizeLobbyIdentity(std::string_view Value);

struct BattleRejoinTarget
{
    std::string HostName;
    bool Enabled = false;

    // Clears nothing else; clearing is an empty HostName with Enabled false.
    void Restore(std::string Host);
};

} // namespace springlobby
