#pragma once
// Shared set-up of the clip export tests: the window tests' core (recording renderer, the
// shell's application object, which keeps the toasts), the runtime folder in a temp dir
// with its "temp" folder, a clip panel whose status reports are collected, a job pool to
// start where a test wants the export on a worker, and a scripted stand-in for ffmpeg.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../deck/wait_until.h"
#include "core/job_system.h"
#include "core/log.h"
#include "services/app_paths.h"
#include "temp_dir.h"
#include "video/glclipcontrolpanel.h"
#include "window_env.h"

namespace clip_export_test {

namespace fs = std::filesystem;
using Panel = GLClipControlPanel;

// What the stand-in encoder does. It records "$0" and its arguments one per line in a file
// "argv.*" of its folder; with bGate it marks "started.<pid>" and waits for a file "go".
struct FakeEncoder
{
    int Status = 0;
    bool bWriteOutput = true;
    // Written to standard error as given (no single quotes), one line each.
    std::vector<std::string> ErrorLines;
    // One more line "failed <output path>", so a message tells whose log it came from.
    bool bNameOutput = false;
    bool bGate = false;
};

inline bool Contains(const std::string& Text, const std::string& Needle)
{
    return Text.find(Needle) != std::string::npos;
}

// Whether a message logged so far holds Text.
inline bool LoggedLine(const std::string& Text)
{
    for (const LogEntry& Entry : Log::Get().Entries()) {
        if (Contains(Entry.Message, Text))
            return true;
    }
    return false;
}

// Names in a folder, sorted; empty when it does not exist.
inline std::vector<std::string> NamesIn(const std::string& Folder)
{
    std::vector<std::string> Names;
    std::error_code Error;
    for (const fs::directory_entry& Entry : fs::directory_iterator(Folder, Error))
        Names.push_back(Entry.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
}

class ClipExportTest : public window_test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Scratch.Path(), "", Scratch / "runtime");
        fs::create_directories(TempFolder());
        fs::create_directories(FakeFolder());
        Clip = MakePanel(Reports);
    }
    void TearDown() override
    {
        // Callbacks still queued hold completions of the panels below.
        Jobs.Stop();
        Jobs.RunMainThreadCallbacks();
        for (auto& Each : Panels)
            Each->Destroy();
        Panels.clear();
        p->pJobSystem = nullptr;
        AppPaths::SetCreateRuntimeSkeleton(true);
        AppPaths::SetDefaultRoots("", "", "");
        WindowTest::TearDown();
    }

    Panel* MakePanel(std::vector<std::string>& Into)
    {
        Panels.push_back(std::make_unique<Panel>(int(Panels.size()) + 3));
        Panel* Made = Panels.back().get();
        EXPECT_TRUE(Made->Init());
        Made->SignalStatusChanged.connect([&Into](const std::string& Text) { Into.push_back(Text); });
        return Made;
    }

    std::string TempFolder() const { return Scratch / "runtime/temp"; }
    std::string ClipsFolder() const { return Scratch / "runtime/recordings/clips"; }
    std::string FakeFolder() const { return Scratch / "fake"; }
    std::string FakePath() const { return Scratch / "fake/ffmpeg-standin"; }

    // A source file for the existence check; the stand-in never reads it.
    std::string MakeSource(const std::string& Relative)
    {
        const std::string Path = Scratch / Relative;
        fs::create_directories(fs::path(Path).parent_path());
        tarvik_test::WriteFile(Path, "not read by the stand-in");
        return Path;
    }

    // One clip in the panel, selected.
    static void LoadClip(Panel& Into, const std::string& Name, const std::string& Source, double StartSec,
                         double EndSec)
    {
        Into.ApplyProjectState(
            {{"clips", nlohmann::json::array({{{"name", Name},
                                                {"source_path", Source},
                                                {"start_sec", StartSec},
                                                {"end_sec", EndSec}}})},
             {"selected_row", 0}});
    }

    // Writes the stand-in and names it in TARVIK_FFMPEG_BIN.
    void InstallFake(const FakeEncoder& Fake)
    {
        const std::string Dir = FakeFolder();
        std::string Script = "#!/bin/sh\n"
                             "dir='" + Dir + "'\n"
                             "printf '%s\\n' \"$0\" \"$@\" > \"$(mktemp \"$dir/argv.XXXXXX\")\"\n"
                             "for last; do :; done\n"
                             "out=${last#file:}\n";
        if (Fake.bGate)
            Script += ": > \"$dir/started.$$\"\n"
                      "while [ ! -e \"$dir/go\" ]; do sleep 0.02; done\n";
        for (const std::string& Line : Fake.ErrorLines)
            Script += "printf '%s\\n' '" + Line + "' >&2\n";
        if (Fake.bNameOutput)
            Script += "printf 'failed %s\\n' \"$out\" >&2\n";
        if (Fake.bWriteOutput)
            Script += "printf 'encoded' > \"$out\"\n";
        Script += "exit " + std::to_string(Fake.Status) + "\n";
        tarvik_test::WriteFile(FakePath(), Script);
        ::chmod(FakePath().c_str(), 0755);
        // The old setting is restored before the new one is made, so it cannot undo it.
        Encoder.reset();
        Encoder = std::make_unique<tarvik_test::ScopedEnv>("TARVIK_FFMPEG_BIN", FakePath());
    }

    // Each run's recorded "$0" and arguments, in no particular order of runs.
    std::vector<std::vector<std::string>> RecordedRuns() const
    {
        std::vector<std::vector<std::string>> Runs;
        for (const std::string& Name : NamesIn(FakeFolder())) {
            if (Name.rfind("argv.", 0) != 0)
                continue;
            std::ifstream In(FakeFolder() + "/" + Name);
            std::vector<std::string> Lines;
            for (std::string Line; std::getline(In, Line);)
                Lines.push_back(Line);
            Runs.push_back(Lines);
        }
        return Runs;
    }
    size_t StartedCount() const
    {
        size_t Count = 0;
        for (const std::string& Name : NamesIn(FakeFolder()))
            Count += Name.rfind("started.", 0) == 0;
        return Count;
    }
    void OpenGate() const { tarvik_test::WriteFile(FakeFolder() + "/go", ""); }

    // Until the pool has finished Count jobs; then their completions run, as a frame does.
    bool FinishJobs(std::uint64_t Count)
    {
        const bool bDone = deck_test::WaitUntil([&] {
            const JobSnapshot Now = Jobs.GetSnapshot();
            return Now.TotalCompleted >= Count && Now.ActiveJobs.empty();
        });
        Jobs.RunMainThreadCallbacks();
        return bDone;
    }

    // The message of each status report since the last call.
    std::vector<std::string> TakeReports()
    {
        std::vector<std::string> Out;
        Out.swap(Reports);
        return Out;
    }

    tarvik_test::TempDir Scratch{"tarvik-clip-export"};
    JobSystem Jobs{2};
    std::vector<std::unique_ptr<Panel>> Panels;
    std::unique_ptr<tarvik_test::ScopedEnv> Encoder;
    std::vector<std::string> Reports;
    Panel* Clip = nullptr;
};

} // namespace clip_export_test
