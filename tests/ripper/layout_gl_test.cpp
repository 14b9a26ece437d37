// The ripper's settings page as the desktop opens the window (a headless window probe at three
// screen sizes), as opened and maximized, with the default settings and with long ones: no
// text lies over another, none is cut or covered, and every button holds its label. Only the
// page is judged here; the window's title and status bars are the desktop audit's. At 1440 x 900
// saved for review as test-artifacts/ripper-settings-layout[-long].png.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ripper/audiocdripperwindow.h"
#include "ripper/audiocdripperwindow_view.h"
#include "window_probe.h"

namespace {

using tarvik_test::AuditTextLayout;
using tarvik_test::FrameText;
using tarvik_test::PixelRectF;
using tarvik_test::WindowProbe;
using A = AudioCDRipperView::Action;

struct ScreenSize
{
    int W, H;
};

void PrintTo(const ScreenSize& Size, std::ostream* Out)
{
    *Out << Size.W << " x " << Size.H;
}

class settings_layout : public testing::TestWithParam<ScreenSize>
{
protected:
    // The view's rectangle in pixels, origin top-left.
    PixelRectF ViewRect(const WindowProbe& Probe, const AudioCDRipperView& View) const
    {
        const float W = float(Probe.Width()), H = float(Probe.Height());
        return {float((View.LX1 + 1.0) * 0.5 * W), float((1.0 - View.LY1) * 0.5 * H),
                float((View.LX2 + 1.0) * 0.5 * W), float((1.0 - View.LY2) * 0.5 * H)};
    }

    // What is wrong with the page's text, and with buttons whose label does not lie inside.
    std::vector<std::string> PageProblems(WindowProbe& Probe, const AudioCDRipperWindow& Ripper) const
    {
        const FrameText Frame = Probe.Draw();
        const PixelRectF Page = ViewRect(Probe, *Ripper.View);
        FrameText Own;
        Own.Fills = Frame.Fills;
        for (const auto& Run : Frame.Runs) {
            const float X = 0.5f * (Run.Left + Run.Right), Y = 0.5f * (Run.Top + Run.Bottom);
            if (X > Page.Left && X < Page.Right && Y > Page.Top && Y < Page.Bottom)
                Own.Runs.push_back(Run);
        }
        std::vector<std::string> Problems = AuditTextLayout(Own, Page);
        const float W = float(Probe.Width()), H = float(Probe.Height());
        for (const AudioCDRipperView::Hit& Hit : Ripper.View->Hits) {
            if (Hit.What == A::Field || Hit.What == A::Tab)
                continue;
            const float X1 = float((Hit.X1 + 1.0) * 0.5 * W), X2 = float((Hit.X2 + 1.0) * 0.5 * W);
            const float Top = float((1.0 - Hit.YTop) * 0.5 * H), Bottom = float((1.0 - Hit.YBottom) * 0.5 * H);
            bool bLabelled = false;
            for (const auto& Run : Own.Runs)
                bLabelled = bLabelled || (Run.Left >= X1 && Run.Right <= X2 && Run.Top >= Top - 1.0f &&
                                          Run.Bottom <= Bottom + 1.0f);
            if (!bLabelled)
                Problems.push_back("a button (action " + std::to_string(int(Hit.What)) + ") without its label inside");
        }
        return Problems;
    }
};

TEST_P(settings_layout, IsLegibleWithDefaultAndLongSettings)
{
    const ScreenSize Size = GetParam();
    WindowProbe Probe(Size.W, Size.H);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    auto* Ripper = dynamic_cast<AudioCDRipperWindow*>(Probe.Open("cd_ripper"));
    ASSERT_NE(Ripper, nullptr);
    ASSERT_NE(Ripper->View, nullptr);
    Ripper->SelectTab(static_cast<int>(Ripper->Drives.size()));
    Probe.Settle();
    const bool bSave = Size.W == 1440;

    const auto Audit = [&](const char* How) {
        const std::vector<std::string> Problems = PageProblems(Probe, *Ripper);
        EXPECT_TRUE(Problems.empty()) << How << ":" << tarvik_test::ProblemLines(Problems);
        // The page has every setting's region: a drawn page, not an empty one.
        int Buttons = 0;
        for (const AudioCDRipperView::Hit& Hit : Ripper->View->Hits)
            Buttons += Hit.What >= A::Codec && Hit.What <= A::Verify;
        EXPECT_EQ(Buttons, 10) << How;
    };
    Audit("as opened");
    EXPECT_TRUE(!bSave || Probe.SavePng("ripper-settings-layout"));

    // Long settings, the widest labels of every button, and a long folder being typed.
    CDRipSettings& S = Ripper->Settings;
    S.OutputDirectory = Probe.Home() + "/Music/" + std::string(120, 'a') + "/Rips of the Extraordinary Orchestra";
    S.NamingTemplate = "{album_artist}/{album} ({year}) [{genre}]/{track:02} - {artist} - {title} - {disc_id}";
    S.CddbEmail = std::string(60, 'x') + "@a-very-long-mail-domain-of-the-listener.example.org";
    S.Codec = CDRipCodec::OggVorbis;
    S.OverwriteMode = CDRipOverwriteMode::Skip;
    S.OggQuality = 10;
    S.Mp3BitrateKbps = 320;
    S.FlacCompressionLevel = 8;
    S.MetadataLookupEnabled = false;
    S.EjectAfterRip = false;
    S.VerifyAfterRip = false;
    Ripper->SetActiveField(AudioCDRipperWindow::TextField::OutputDirectory);
    Probe.Settle(100);
    Audit("with long settings");
    EXPECT_TRUE(!bSave || Probe.SavePng("ripper-settings-layout-long"));

    Ripper->SetMaximized(true, GLWindow::MaximizeViewScreen, false);
    Probe.Settle(200);
    Audit("maximized with long settings");
}

INSTANTIATE_TEST_SUITE_P(screens, settings_layout,
                         testing::Values(ScreenSize{1280, 800}, ScreenSize{1440, 900}, ScreenSize{1920, 1080}),
                         [](const testing::TestParamInfo<ScreenSize>& Info) {
                             return std::to_string(Info.param.W) + "x" + std::to_string(Info.param.H);
                         });

} // namespace
