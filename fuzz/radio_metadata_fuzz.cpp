// Outside bytes as a radio station's metadata dictionary (key/value pairs split on NUL
// bytes) through the metadata lookup and the stream-info text rules, and as a stream URL
// through the scheme check. Nothing may crash; the title changes only to a non-empty value
// and a URL passes only with an http:// or https:// start.
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/dict.h>
}

#include "deck/diduro_audio_player_internal.h"

namespace da = DIDuroAudio;

namespace {

bool StartsWithNoCase(const std::string& Text, const std::string& Prefix)
{
    if (Text.size() < Prefix.size())
        return false;
    for (std::size_t Index = 0; Index < Prefix.size(); ++Index)
        if (std::tolower(static_cast<unsigned char>(Text[Index])) != Prefix[Index])
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string Input(reinterpret_cast<const char*>(Data), Size);
    // The whole input as a URL.
    const bool Accepted = da::IsRadioUrlScheme(Input);
    if (Accepted != (StartsWithNoCase(Input, "http://") || StartsWithNoCase(Input, "https://")))
        __builtin_trap();

    // NUL-separated key, value, key, value, ...
    std::vector<std::string> Parts;
    std::size_t Start = 0;
    for (std::size_t Index = 0; Index <= Input.size(); ++Index) {
        if (Index == Input.size() || Input[Index] == '\0') {
            Parts.push_back(Input.substr(Start, Index - Start));
            Start = Index + 1;
        }
    }
    AVDictionary* Metadata = nullptr;
    for (std::size_t Index = 0; Index + 1 < Parts.size(); Index += 2)
        if (!Parts[Index].empty())
            av_dict_set(&Metadata, Parts[Index].c_str(), Parts[Index + 1].c_str(), 0);

    DIDuroAudioPlayer::StreamInfo Info;
    Info.NowPlaying = "before";
    Info.LastMetadataTime = "00:00:00";
    da::ApplyStreamMetadata(Info, Metadata, "12:34:56");
    const std::string Title = da::MetadataValueAny(Metadata, {"StreamTitle", "streamtitle"});
    if (Title.empty()) {
        if (Info.NowPlaying != "before" || Info.LastMetadataTime != "00:00:00")
            __builtin_trap();
    } else if (Info.NowPlaying != Title || Info.LastMetadataTime != (Title == "before" ? "00:00:00" : "12:34:56")) {
        __builtin_trap();
    }
    // The same metadata again changes nothing.
    const std::string Time = Info.LastMetadataTime;
    da::ApplyStreamMetadata(Info, Metadata, "23:59:59");
    if (Info.LastMetadataTime != Time)
        __builtin_trap();
    if (Info.IcyName != da::MetadataValueAny(Metadata, {"icy-name", "icy_name"}))
        __builtin_trap();
    av_dict_free(&Metadata);
    return 0;
}
