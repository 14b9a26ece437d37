// The media bin's entries: path rules (shared with the file dialog), the length text, the
// cache label (named by the player's own cache path functions, so the bin and the player can
// never disagree) and the probe. Media files are outside data: every failure becomes a label,
// nothing throws, and a format context that was opened is always closed.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include "files/glfiledialogpanel.h"
#include "services/media_chunk_sizes.h"
#include "video/glmediabinpanel.h"
#include "video/glvideocache.h"

namespace fs = std::filesystem;

namespace {

// Any file system object; a failed status query counts as absent.
bool MediaBinPathExists(const fs::path& Path)
{
    std::error_code Ec;
    const fs::file_status Status = fs::status(Path, Ec);
    return !Ec && fs::exists(Status);
}

bool MediaBinIsRegularFile(const fs::path& Path)
{
    std::error_code Ec;
    return fs::is_regular_file(Path, Ec) && !Ec;
}

// avg_frame_rate when both terms are at least 1, else r_frame_rate under the same test.
double MediaBinFrameRate(const AVStream* Stream)
{
    if (!Stream)
        return 0.0;
    for (const AVRational Rate : {Stream->avg_frame_rate, Stream->r_frame_rate})
        if (Rate.num >= 1 && Rate.den >= 1)
            return double(Rate.num) / double(Rate.den);
    return 0.0;
}

std::string MediaBinVideoLabel(const AVStream* Stream)
{
    const AVCodecParameters* Par = Stream ? Stream->codecpar : nullptr;
    const int Width = Par ? Par->width : 0, Height = Par ? Par->height : 0;
    std::string Label =
        Width > 0 && Height > 0 ? std::to_string(Width) + "x" + std::to_string(Height) : std::string("Video");
    const double Rate = MediaBinFrameRate(Stream);
    if (Rate > 0.0 && std::isfinite(Rate)) {
        char Text[64];
        // 29.97 reads as 30; 12.5 keeps its decimals.
        const bool bWhole = std::fabs(Rate - std::round(Rate)) <= 0.05;
        std::snprintf(Text, sizeof(Text), bWhole ? " @%.0f" : " @%.2f", Rate);
        Label += Text;
    }
    return Label;
}

} // namespace

std::string GLMediaBinPanel::TrimCopy(const std::string& Text)
{
    return GLFileDialogPanel::TrimCopy(Text);
}

std::string GLMediaBinPanel::CanonicalizePath(const std::string& Path)
{
    return GLFileDialogPanel::CanonicalizePath(Path);
}

std::string GLMediaBinPanel::FormatDurationLabel(double DurationSec)
{
    if (!(DurationSec > 0.0) || !std::isfinite(DurationSec))
        return "--:--";
    // Halves away from zero; far beyond any real length the count saturates instead of
    // wrapping.
    const long long Total = DurationSec < 9.0e15 ? std::llround(DurationSec) : 9000000000000000LL;
    const long long Hours = Total / 3600, Minutes = (Total % 3600) / 60, Seconds = Total % 60;
    char Text[64];
    if (Total < 3600)
        std::snprintf(Text, sizeof(Text), "%lld:%02lld", Minutes, Seconds);
    else
        std::snprintf(Text, sizeof(Text), "%lld:%02lld:%02lld", Hours, Minutes, Seconds);
    return Text;
}

std::string GLMediaBinPanel::BuildCacheLabel(const std::string& Path, bool bExists)
{
    if (!bExists)
        return "Missing";
    const bool bWave = MediaBinPathExists(GLVideoCache::AudioEnvelopeCachePathForFile(Path));
    const bool bThumbs = MediaBinPathExists(GLVideoCache::TimelineThumbnailCachePathForFile(Path));
    if (bWave && bThumbs)
        return "W+T";
    if (bThumbs)
        return "T";
    return bWave ? "W" : "-";
}

bool GLMediaBinPanel::ProbeMediaMetadata(MediaAsset& Asset)
{
    Asset.Name = fs::path(Asset.Path).filename().string();
    Asset.VideoLabel = "Unknown";
    Asset.DurationLabel = "--:--";
    Asset.DurationSec = 0.0;
    Asset.bHasStreams = false;
    Asset.Refusal.clear();
    Asset.bExists = !Asset.Path.empty() && MediaBinPathExists(Asset.Path);
    Asset.CacheLabel = BuildCacheLabel(Asset.Path, Asset.bExists);
    if (!Asset.bExists) {
        Asset.VideoLabel = "Missing";
        return false;
    }
    // Only regular files are opened: a named pipe would block the main thread until some
    // writer came, a device could stream for ever. Anything else reads as unreadable.
    if (!MediaBinIsRegularFile(Asset.Path)) {
        Asset.VideoLabel = "Unreadable";
        return false;
    }
    // Before the demuxer: it would allocate what such a file claims.
    Asset.Refusal = MediaChunks::RefusalForFile(Asset.Path);
    if (!Asset.Refusal.empty()) {
        Asset.VideoLabel = "Unreadable";
        return false;
    }

    // The file may only lead to other local files: a playlist in the bin must not make the
    // probe reach out to the network.
    AVDictionary* Options = nullptr;
    av_dict_set(&Options, "protocol_whitelist", "file", 0);
    AVFormatContext* Format = nullptr;
    const int Opened = avformat_open_input(&Format, Asset.Path.c_str(), nullptr, &Options);
    av_dict_free(&Options);
    if (Opened < 0) {
        // On failure libavformat has freed the context and set it to null.
        Asset.VideoLabel = "Unreadable";
        return false;
    }
    if (avformat_find_stream_info(Format, nullptr) < 0) {
        avformat_close_input(&Format);
        return false;
    }

    if (Format->duration > 0) {
        Asset.DurationSec = double(Format->duration) / 1000000.0;
        Asset.DurationLabel = FormatDurationLabel(Asset.DurationSec);
    }
    const int Video = av_find_best_stream(Format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (Video >= 0 && unsigned(Video) < Format->nb_streams) {
        Asset.VideoLabel = MediaBinVideoLabel(Format->streams[Video]);
        Asset.bHasStreams = true;
    } else if (av_find_best_stream(Format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0) {
        Asset.VideoLabel = "Audio Only";
        Asset.bHasStreams = true;
    }
    avformat_close_input(&Format);
    return true;
}
