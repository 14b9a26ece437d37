// A file of a music folder is outside data: the deck's duration probe over any bytes named
// .mp3, .ogg or .flac (the first byte picks the name) returns "--:--" or a duration made of
// digit groups and colons that reads back as a number; a measured text is stored in the
// cache, and the next probe of the file answers from it.
#include <cstdint>
#include <fstream>
#include <map>
#include <string>

#include "deck_ui/gldeckpanel_scan.h"
#include "deck_ui/gldeckpanel_text.h"
#include "fuzz_check.h"
#include "work_folder.h"
#include "quiet_ffmpeg.h"

namespace {

class MemoryDurations : public DesktopMediaService::DurationCache
{
public:
    bool Get(const std::string& Path, std::string& OutText) const override
    {
        const auto It = Texts.find(Path);
        if (It == Texts.end())
            return false;
        OutText = It->second;
        return true;
    }
    void Store(const std::string& Path, const std::string& Text) override { Texts[Path] = Text; }

    std::map<std::string, std::string> Texts;
};

bool DurationShaped(const std::string& Text)
{
    if (Text == "--:--")
        return true;
    if (Text.empty() || Text.front() == ':' || Text.back() == ':')
        return false;
    for (const char Byte : Text)
        if (!(Byte == ':' || (Byte >= '0' && Byte <= '9')))
            return false;
    return Text.find("::") == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    QuietFfmpeg();
    if (Size == 0)
        return 0;
    static const char* const kNames[] = {"track.mp3", "track.ogg", "track.flac"};
    const std::string Path = (FuzzWorkFolder("deck-duration") / kNames[Data[0] % 3]).string();
    {
        std::ofstream File(Path, std::ios::binary | std::ios::trunc);
        File.write(reinterpret_cast<const char*>(Data + 1), static_cast<std::streamsize>(Size - 1));
        FUZZ_CHECK(File.good());
    }
    MemoryDurations Cache;
    const std::string Text = gldeckpanel_detail::ProbeDurationTextOfFile(Path, &Cache, nullptr);
    FUZZ_CHECK(DurationShaped(Text));
    if (Text != "--:--") {
        FUZZ_CHECK(Cache.Texts.size() == 1 && Cache.Texts.begin()->second == Text);
        FUZZ_CHECK(gldeckpanel_detail::ProbeDurationTextOfFile(Path, &Cache, nullptr) == Text);
    }
    return 0;
}
