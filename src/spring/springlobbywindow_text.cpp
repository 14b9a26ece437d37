#include "spring/springlobbywindow_text.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "spring/battle_rejoin.h"
#include "spring/lobbystate.h"

namespace springlobby {

std::string TrimCopy(std::string_view Text)
{
    std::size_t Begin = 0;
    std::size_t End = Text.size();
    while (Begin < End && std::isspace(static_cast<unsigned char>(Text[Begin])))
        ++Begin;
    while (End > Begin && std::isspace(static_cast<unsigned char>(Text[End - 1])))
        --End;
    return std::string(Text.substr(Begin, End - Begin));
}

std::string LowerText(std::string_view Text)
{
    std::string Out(Text);
    for (char& c : Out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return Out;
}

const std::string& LocalUserName(const LobbyState& State, const Settings& S)
{
    return State.Username.empty() ? S.Username : State.Username;
}

bool ParseLobbyInt(const std::string& Text, int& Out)
{
    const char* Begin = Text.c_str();
    char* End = nullptr;
    errno = 0;
    const long Value = std::strtol(Begin, &End, 10);
    if (End == Begin || errno == ERANGE || Value < INT_MIN || Value > INT_MAX)
        return false;
    Out = static_cast<int>(Value);
    return true;
}

} // namespace springlobby

namespace springlobby {

bool IsPrivateChannelName(std::string_view Channel)
{
    return Channel.size() >= 4 && Channel.substr(0, 3) == "pm:";
}

std::string PrivatePeerName(std::string_view Channel)
{
    return IsPrivateChannelName(Channel) ? std::string(Channel.substr(3)) : std::string();
}

std::string CurrentChatTimestamp()
{
    return LobbyTimestampNow();
}

int FindUserRank(const LobbyState& State, const std::string& Name)
{
    const std::string Key = NormalizeLobbyIdentity(Name);
    if (Key.empty())
        return -1;
    for (const UserInfo& User : State.Users)
        if (NormalizeLobbyIdentity(User.Name) == Key)
            return User.Rank;
    return -1;
}

} // namespace springlobby
