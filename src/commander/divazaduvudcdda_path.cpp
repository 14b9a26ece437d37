// The cdda:// pseudo-paths that name audio-CD drives and tracks.
#include "commander/divazaduvudcdda_path.h"

#include <climits>

namespace {

constexpr const char kCddaPrefix[] = "cdda://";
constexpr std::size_t kCddaPrefixLength = sizeof(kCddaPrefix) - 1;
constexpr const char kTrackMarker[] = "/track";

bool IsStoiSpace(char Byte)
{
    return Byte == ' ' || Byte == '\t' || Byte == '\n' || Byte == '\v' || Byte == '\f' || Byte == '\r';
}

// std::stoi's reading (white space, sign, digits up to the first other byte) without its
// exceptions: no digits or a value outside int give 0.
int ReadInt(const std::string& Text, std::size_t Start)
{
    std::size_t Index = Start;
    while (Index < Text.size() && IsStoiSpace(Text[Index]))
        ++Index;
    bool bNegative = false;
    if (Index < Text.size() && (Text[Index] == '+' || Text[Index] == '-')) {
        bNegative = Text[Index] == '-';
        ++Index;
    }
    // Magnitudes are gathered up to one past INT_MAX's magnitude so that INT_MIN fits.
    constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;
    long long Value = 0;
    bool bDigits = false;
    for (; Index < Text.size() && Text[Index] >= '0' && Text[Index] <= '9'; ++Index) {
        bDigits = true;
        Value = Value * 10 + (Text[Index] - '0');
        if (Value > kLimit)
            return 0;
    }
    if (!bDigits)
        return 0;
    if (bNegative)
        return static_cast<int>(-Value);
    return Value > INT_MAX ? 0 : static_cast<int>(Value);
}

} // namespace

bool DIVazaduvudIsCddaPath(const std::string& Path)
{
    return Path.size() >= kCddaPrefixLength && Path.compare(0, kCddaPrefixLength, kCddaPrefix) == 0;
}

std::string DIVazaduvudMakeCddaPath(const std::string& DevicePath)
{
    return kCddaPrefix + DevicePath;
}

std::string DIVazaduvudCddaDeviceFromPath(const std::string& Path)
{
    if (!DIVazaduvudIsCddaPath(Path))
        return {};
    const std::size_t Marker = Path.find(kTrackMarker, kCddaPrefixLength);
    return Path.substr(kCddaPrefixLength, Marker == std::string::npos ? std::string::npos : Marker - kCddaPrefixLength);
}

int DIVazaduvudCddaTrackFromPath(const std::string& Path)
{
    if (!DIVazaduvudIsCddaPath(Path))
        return 0;
    // The first "/track" of the whole path; it can start at the prefix's last slash.
    const std::size_t Marker = Path.find(kTrackMarker);
    if (Marker == std::string::npos)
        return 0;
    return ReadInt(Path, Marker + sizeof(kTrackMarker) - 1);
}
