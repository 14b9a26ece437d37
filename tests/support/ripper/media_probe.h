#pragma once
// What ffprobe says of an encoded file, and the files below a folder, for the ripper's tests
// and the audio save's.

#include <map>
#include <string>
#include <vector>

namespace tarvik_test {

struct MediaProbe
{
    std::string Codec; // of the first stream; empty when ffprobe could not read the file
    std::string Format; // the container's short name ("ogg", "mp3")
    double Duration = 0.0;
    long long BitRate = 0; // of the first stream
    int SampleRate = 0;    // of the first stream
    int Channels = 0;      // of the first stream
    // Keys in lower case: the stream's comments for Ogg, the container's tags otherwise.
    std::map<std::string, std::string> Tags;

    std::string Tag(const std::string& Key) const
    {
        const auto It = Tags.find(Key);
        return It == Tags.end() ? std::string() : It->second;
    }
};

MediaProbe ProbeMedia(const std::string& Path);

// Every file (not folder) below Root, relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& Root);

} // namespace tarvik_test
