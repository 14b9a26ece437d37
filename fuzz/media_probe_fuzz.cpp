// Media files in the media bin are outside data: any bytes, written to a file and probed, give
// an entry with every label set and a sane length, never a crash, a hang or a leak (the format
// context is always closed, which the sanitizer build checks).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "services/app_paths.h"
#include "video/glmediabinpanel.h"
#include "work_folder.h"

namespace {

void Check(bool bOk)
{
    if (!bOk)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Bytes, std::size_t Size)
{
    static const std::string File = [] {
        av_log_set_level(AV_LOG_QUIET);
        const std::string Folder = FuzzWorkFolder("media-probe").string();
        // The cache label looks here, never in a real home.
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Folder, "", Folder + "/runtime");
        return Folder + "/input.media";
    }();
    {
        std::ofstream Out(File, std::ios::binary | std::ios::trunc);
        Out.write(reinterpret_cast<const char*>(Bytes), std::streamsize(Size));
        Check(bool(Out));
    }
    GLMediaBinPanel::MediaAsset Asset;
    Asset.Path = File;
    const bool bAnalysed = GLMediaBinPanel::ProbeMediaMetadata(Asset);
    Check(Asset.bExists);
    Check(Asset.Name == "input.media");
    Check(!Asset.VideoLabel.empty() && !Asset.DurationLabel.empty());
    Check(Asset.CacheLabel == "-");
    Check(std::isfinite(Asset.DurationSec) && Asset.DurationSec >= 0.0);
    Check((Asset.DurationSec > 0.0) == (Asset.DurationLabel != "--:--"));
    Check(Asset.DurationLabel == GLMediaBinPanel::FormatDurationLabel(Asset.DurationSec) ||
          Asset.DurationSec == 0.0);
    if (!bAnalysed)
        Check(Asset.DurationSec == 0.0 && (Asset.VideoLabel == "Unreadable" || Asset.VideoLabel == "Unknown"));
    return 0;
}
