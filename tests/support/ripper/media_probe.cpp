/*
 * Reads an encoded file's properties by running ffprobe and picking fields out of its JSON, and
 * lists the files below a folder. ProbeMedia reports failure through an MediaProbe left at its
 * defaults, so callers check for an empty Codec.
 */
#include "ripper/media_probe.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "services/tool_runner.h"

namespace tarvik_test {

MediaProbe ProbeMedia(const std::string& Path)
{
    const std::atomic<bool> NoCancel{false};
    const CommandResult R = RunCommand({"ffprobe", "-v", "error", "-show_entries",
                                        "format=format_name,duration:format_tags:stream=codec_name,bit_rate,sample_rate,channels:stream_tags", "-of",
                                        "json", Path},
                                       NoCancel, CommandErrorStream::Inherited);
    MediaProbe P;
    const nlohmann::json J = nlohmann::json::parse(R.Output, nullptr, false);
    // Output that is not JSON, or names no streams, ends here with the defaults.
    if (J.is_discarded() || !J.contains("streams") || J["streams"].empty())
        return P;
    const nlohmann::json& Stream = J["streams"][0];
    P.Codec = Stream.value("codec_name", "");
    // ffprobe writes bit_rate, sample_rate and duration as JSON strings but channels as a number,
    // hence the conversions. A missing field becomes 0.
    P.BitRate = std::stoll(Stream.value("bit_rate", "0"));
    P.SampleRate = std::stoi(Stream.value("sample_rate", "0"));
    P.Channels = Stream.value("channels", 0);
    P.Format = J["format"].value("format_name", "");
    P.Duration = std::stod(J["format"].value("duration", "0"));
    const nlohmann::json Tags = P.Codec == "vorbis" ? Stream.value("tags", nlohmann::json::object())
                                                    : J["format"].value("tags", nlohmann::json::object());
    for (const auto& [Key, Value] : Tags.items()) {
        std::string Lower = Key;
        std::transform(Lower.begin(), Lower.end(), Lower.begin(), [](unsigned char C) { return std::tolower(C); });
        // Keys that differ only in case fall together and the last one wins.
        P.Tags[Lower] = Value.is_string() ? Value.get<std::string>() : Value.dump();
    }
    return P;
}

std::vector<std::string> FilesBelow(const std::string& Root)
{
    namespace fs = std::filesystem;
    std::vector<std::string> Files;
    std::error_code Error;
    // A missing Root sets Error and gives an empty list; an error further on ends the walk with
    // the files found so far.
    for (auto It = fs::recursive_directory_iterator(Root, Error); !Error && It != fs::recursive_directory_iterator();
         It.increment(Error))
        if (!It->is_directory())
            Files.push_back(fs::relative(It->path(), Root).string());
    // Directory order is unspecified, so sorting lets tests compare whole lists.
    std::sort(Files.begin(), Files.end());
    return Files;
}

} // namespace tarvik_test
