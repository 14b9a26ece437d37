// Outside bytes as disc metadata and track titles (as CDDB replies and typed text bring
// them), rendered with the default template: the path stays below the output folder, no
// component is "." or "..", every component fits a file name with room for the collision
// number and the temporary name, and valid UTF-8 stays valid (no cut splits a character).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ripper/audio_cd_ripper_service_internal.h"

namespace {

void Require(bool Condition)
{
    if (!Condition)
        std::abort();
}

bool IsValidUtf8(const std::string& Text)
{
    for (std::size_t I = 0; I < Text.size();) {
        const unsigned char C = static_cast<unsigned char>(Text[I]);
        const std::size_t Length = C < 0x80 ? 1 : (C >= 0xC2 && C <= 0xDF) ? 2 : (C >= 0xE0 && C <= 0xEF) ? 3
                                                 : (C >= 0xF0 && C <= 0xF4)  ? 4
                                                                             : 0;
        if (Length == 0 || I + Length > Text.size())
            return false;
        for (std::size_t K = 1; K < Length; ++K)
            if ((static_cast<unsigned char>(Text[I + K]) & 0xC0) != 0x80)
                return false;
        I += Length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size < 2)
        return 0;
    CDRipSettings Settings;
    Settings.OutputDirectory = "/music/rips";
    Settings.NamingTemplate.clear();
    Settings.Codec = static_cast<CDRipCodec>(Data[0] % 4);
    CDTrackInfo Track;
    Track.Number = Data[1];
    // Six fields separated by NUL bytes.
    std::vector<std::string> Fields(6);
    std::size_t Field = 0;
    for (std::size_t I = 2; I < Size; ++I) {
        if (Data[I] == 0 && Field + 1 < Fields.size())
            ++Field;
        else
            Fields[Field] += static_cast<char>(Data[I]);
    }
    const AudioCDRipperService::DiscMetadata Album{Fields[0], Fields[1], Fields[2], Fields[3]};
    Track.Title = Fields[4];
    Track.Artist = Fields[5];
    bool bAllValid = true;
    for (const std::string& Value : Fields)
        bAllValid = bAllValid && IsValidUtf8(Value);

    const std::filesystem::path Path = AudioCDRipperService::BuildOutputPath(Settings, Album, Track);
    const std::filesystem::path Relative = Path.lexically_relative(Settings.OutputDirectory);
    Require(!Relative.empty());
    std::size_t Components = 0;
    for (const std::filesystem::path& Part : Relative) {
        const std::string Name = Part.string();
        Require(!Name.empty() && Name != "." && Name != "..");
        Require(Name.size() <= kMaxNameBytes);
        Require(!bAllValid || IsValidUtf8(Name));
        ++Components;
    }
    Require(Components == 3);
    const std::string Stem = Path.stem().string();
    const std::string Extension = Path.extension().string();
    Require(Extension == ".ogg" || Extension == ".flac" || Extension == ".mp3");
    Require(Stem.size() + Extension.size() + kCollisionSuffixBytes + kTemporaryNameExtraBytes <= kMaxNameBytes);
    return 0;
}
