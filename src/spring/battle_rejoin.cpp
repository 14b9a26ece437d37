#include "spring/battle_rejoin.h"

#include <cctype>

namespace springlobby {

std::string NormalizeLobbyIdentity(std::string_view Value)
{
    std::string Key;
    Key.reserve(Value.size());
    // Bytes as unsigned: names are UTF-8, and negative chars are undefined for <cctype>.
    for (const char Byte : Value) {
        const auto Unsigned = static_cast<unsigned char>(Byte);
        if (std::isalnum(Unsigned))
            Key.push_back(static_cast<char>(std::tolower(Unsigned)));
    }
    return Key;
}

void BattleRejoinTarget::Restore(std::string Host)
{
    HostName = std::move(Host);
    Enabled = !NormalizeLobbyIdentity(HostName).empty();
}

} // namespace springlobby
