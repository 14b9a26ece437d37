// tarvik_desktop started with a font whose metrics claim an absurd line (its line gap, or
// every vertical metric, at the largest value a font file holds) comes up as with any
// other font: it draws frames, uses no more memory than with the interface font, and ends
// cleanly on SIGINT.
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "desktop_run.h"
#include "font_patch.h"
#include "peak_slack.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::FontMetricsPatch;

struct RunFigures
{
    long PeakKb = -1;
    std::size_t Colours = 0; // of the window's picture once the first frame showed
    int StopStatus = -1;
    std::string Output;
};

RunFigures RunWithFont(tarvik_test::DesktopSandbox& Box, const std::string& Font, const std::string& Log)
{
    RunFigures Figures;
    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Box.Dir / Log,
                                tarvik_test::WindowsArgs("About", 1280, 800, {"--font", Font}));
    if (Run.WaitFor("first frame after", 60s)) {
        const tarvik_test::DesktopWindow Window(Run.WaitForFirstWindow(), Box.Dir);
        if (Window.Ok())
            Figures.Colours = tarvik_test::DistinctColours(Window.Shot(Log + "-shot"));
        Figures.PeakKb = tarvik_test::PeakResidentKb(Run.Id());
    }
    Figures.StopStatus = Run.Stop(SIGINT);
    Figures.Output = Run.Output();
    return Figures;
}

} // namespace

TEST(font, AFontClaimingAHugeLineDrawsFramesAndEndsOnSigint)
{
    tarvik_test::DesktopSandbox Box{"tarvik-desktop-font", tarvik_test::BuildPath("artifacts")};
    ASSERT_TRUE(Box.Display.Ok()) << Box.Display.ErrorText();
    const std::string Plain = std::string(tarvik_test::BuildPath("assets")) + "/JetBrainsMono-Medium.ttf";
    const RunFigures Base = RunWithFont(Box, Plain, "plain");
    ASSERT_GT(Base.PeakKb, 0) << Base.Output;
    ASSERT_GT(Base.Colours, 8u);
    EXPECT_EQ(Base.StopStatus, 0) << Base.Output;

    for (const FontMetricsPatch Patch : {FontMetricsPatch::LineGap, FontMetricsPatch::AllVerticalMax}) {
        const std::string Font = Box.Dir / ("patched-" + std::to_string(int(Patch)) + ".ttf");
        ASSERT_TRUE(tarvik_test::WritePatchedFont(Plain, Font, Patch));
        const RunFigures Figures = RunWithFont(Box, Font, "patched-" + std::to_string(int(Patch)));
        SCOPED_TRACE(Figures.Output);
        ASSERT_GT(Figures.PeakKb, 0) << "no frames drawn with " << Font;
        EXPECT_GT(Figures.Colours, Base.Colours / 2) << "the desktop drew little with " << Font;
        // The bound keeps the font's atlases at the interface font's size, give or take.
        EXPECT_LT(Figures.PeakKb, Base.PeakKb + 64 * 1024 + tarvik_test::kSanitizedPeakSlackKb) << "peak " << Figures.PeakKb << " kB, plain "
                                                            << Base.PeakKb << " kB";
        EXPECT_EQ(Figures.StopStatus, 0);
        EXPECT_NE(Figures.Output.find("stopping on signal " + std::to_string(SIGINT)), std::string::npos);
        EXPECT_NE(Figures.Output.find("claims a line of"), std::string::npos);
    }
}
