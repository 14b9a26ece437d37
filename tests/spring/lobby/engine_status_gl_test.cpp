// The lobby window opened as the desktop opens it, over a fresh home with an empty lobby
// settings file (map mirror off) on a machine with Debian's engine package: its own content
// scan finds the package's engine, and the status line drawn in the next frames names the
// version the package reports.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "spring/localcontentscanner.h"
#include "temp_dir.h"
#include "window_probe.h"

namespace {

namespace fs = std::filesystem;

TEST(engine_status_gl, TheStatusLineNamesThePackagesEngineVersion)
{
    ASSERT_TRUE(fs::is_regular_file("/usr/games/spring"))
        << "install Debian's packages spring and spring-common (scripts/install-deps.sh installs them)";
    std::string Version = tarvik_test::ShellOutput("dpkg-query -W -f '${Version}' spring");
    Version = Version.substr(0, Version.find_first_of("+-~"));
    ASSERT_FALSE(Version.empty());
    springlobby::SetSystemEngineLocations({});

    tarvik_test::WindowProbe Probe(1440, 900);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    const fs::path Settings = fs::path(Probe.Home()) / ".config" / "tarvik" / "vantrel.json";
    fs::create_directories(Settings.parent_path());
    std::ofstream(Settings) << R"({"map_mirror_url": ""})";
    ASSERT_NE(Probe.Open("Vantrel"), nullptr);

    const std::string Wanted = "engines 1 (" + Version + ")";
    std::string Seen;
    for (int Round = 0; Round < 40 && Seen.find(Wanted) == std::string::npos; ++Round) {
        Probe.Settle(250);
        Seen.clear();
        for (const tarvik_test::TextRunBox& Run : Probe.Draw().Runs)
            Seen += Run.Text + "\n";
    }
    EXPECT_NE(Seen.find(Wanted), std::string::npos) << Seen;
    EXPECT_EQ(Seen.find("No local Spring/Recoil engines detected"), std::string::npos);
    Probe.SavePng("lobby-debian-engine-status");
}

} // namespace
