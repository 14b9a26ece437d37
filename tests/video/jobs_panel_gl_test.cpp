// The jobs panel over a real video window under headless EGL: the cache builds it starts,
// shown while they wait for the only worker (the window hidden or not), and the source
// recording of its playing file.
#include <atomic>

#include <gtest/gtest.h>

#include "../deck/wait_until.h"
#include "core/job_system.h"
#include "video/gljobspanel.h"
#include "video/glvideo.h"
#include "video/glvideowindow.h"
#include "video_files.h"
#include "video_host.h"

namespace jobs_panel_gl_tests {

namespace {

using Row = GLJobsPanel::JobRow;

// The rows of one job, in table order.
std::vector<Row> JobsPanelGlRowsOf(const GLJobsPanel& Panel, const std::string& Job)
{
    std::vector<Row> Found;
    for (const Row& R : Panel.GetRows())
        if (R.Job == Job)
            Found.push_back(R);
    return Found;
}

class jobs_panel_rows : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Host.Ok()) << Host.ErrorText(); }

    // Rebuilds the panel: Init refreshes at once.
    void Refresh()
    {
        Panel.Destroy();
        ASSERT_TRUE(Panel.Init());
    }

    video_test::NoPipeWire Silent;
    video_test::VideoHost Host{320, 240};
    GLJobsPanel Panel{9};
};

} // namespace

TEST_F(jobs_panel_rows, AVideoWindowsCacheBuildsAndItsSourceRecording)
{
    const std::string Clip = Host.Assets.Path("sound.mp4");
    ASSERT_TRUE(video_test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=160x120:r=30000/1001:d=6", "-f", "lavfi", "-i",
                                       "sine=frequency=440:sample_rate=48000:duration=6", "-ac", "2", "-c:v", "libx264",
                                       "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", Clip}));
    JobSystem Jobs(1);
    ASSERT_TRUE(Jobs.Start());
    Host.Scope.Root.pJobSystem = &Jobs;
    // The only worker is busy: both cache jobs wait in the queue.
    std::atomic<bool> Release{false};
    ASSERT_TRUE(Jobs.Enqueue([&] { deck_test::WaitUntil([&] { return Release.load(); }); }, "blocker"));
    ASSERT_TRUE(deck_test::WaitUntil([&] { return !Jobs.GetSnapshot().ActiveJobs.empty(); }));

    auto* Win = Host.App.EmplaceWindow<GLVideoWindow>(GLVideoWindow::kMainWindowId, GLVideoWindow::kMainWindowId,
                                                      Clip, false);
    ASSERT_NE(Win->pGLVideo, nullptr);
    GLVideo* Video = Win->pGLVideo;
    ASSERT_TRUE(Video->IsAudioEnvelopePreloading());
    ASSERT_TRUE(Video->IsTimelineThumbnailPreloading());
    const std::vector<Row> Caches = {
        {"sound.mp4", "Waveform Cache", "Running", "0%", "Building audio envelope cache"},
        {"sound.mp4", "Thumbnail Cache", "Running", "0%", "Extracting timeline thumbnails"},
    };
    // Shown or hidden, the window's caches are listed.
    for (const bool bVisible : {true, false}) {
        SCOPED_TRACE(bVisible ? "shown" : "hidden");
        Win->bVisible = bVisible;
        Refresh();
        EXPECT_EQ(JobsPanelGlRowsOf(Panel, "Waveform Cache"), std::vector<Row>{Caches[0]});
        EXPECT_EQ(JobsPanelGlRowsOf(Panel, "Thumbnail Cache"), std::vector<Row>{Caches[1]});
        // The blocker and the two cache jobs, each once: a cache's row and its queued job's
        // row are one job.
        EXPECT_EQ(Panel.GetStatusText(), "3 active jobs.");
    }

    Release = true;
    ASSERT_TRUE(deck_test::WaitUntil(
        [&] { return !Video->IsAudioEnvelopePreloading() && !Video->IsTimelineThumbnailPreloading(); }));
    Video->Play();
    std::string Error;
    ASSERT_TRUE(Video->StartRecording(nullptr, &Error)) << Error;
    Refresh();
    EXPECT_TRUE(JobsPanelGlRowsOf(Panel, "Waveform Cache").empty());
    EXPECT_EQ(JobsPanelGlRowsOf(Panel, "Source Recorder"),
              (std::vector<Row>{{"sound.mp4", "Source Recorder", "Recording", "Live", "videorecord00000.mkv | 29.97 fps"}}));
    Video->Stop();
    Refresh();
    EXPECT_TRUE(JobsPanelGlRowsOf(Panel, "Source Recorder").empty());

    Panel.Destroy();
    Host.App.DestroyAllWindows();
    Jobs.Stop();
    Jobs.RunMainThreadCallbacks();
    Host.Scope.Root.pJobSystem = nullptr;
}

} // namespace jobs_panel_gl_tests
