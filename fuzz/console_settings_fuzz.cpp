// The debug console's "debug-console.json" can be edited by hand: any bytes written as that
// file and loaded by a console window (built without GL) must not throw, and every value of
// the wrong type must leave its default.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <stdlib.h>

#include <nlohmann/json.hpp>

#include "services/app_paths.h"
#include "tools/debug_console_window.h"
#include "widgets/gltextarea.h"
#include "widgets/gltogglebutton.h"

// Works out from the parsed JSON what each setting should be, then aborts the run if the window's
// widgets or filter differ.
struct DebugConsoleAccess
{
    static void LoadSettings(DebugConsoleWindow& W) { W.LoadSettings(); }
    static bool Checked(const GLToggleButton* Toggle) { return Toggle && Toggle->bChecked; }
    static void Check(DebugConsoleWindow& W, const nlohmann::json& Root)
    {
        // The type test comes before the read, so a wrongly typed value counts as absent:
        // {"word_wrap": 1} holds a number, not a boolean, and the toggle must show its default,
        // false.
        const auto Expect = [&](const char* Key, const GLToggleButton* Toggle, bool Default) {
            const bool bStored = Root.is_object() && Root.contains(Key) && Root[Key].is_boolean();
            if (Checked(Toggle) != (bStored ? Root[Key].get<bool>() : Default))
                std::abort();
            // The caption has to follow the state, so a load that changes bChecked alone is caught
            // here.
            if (Toggle->sText != (Toggle->bChecked ? Toggle->sTextOn : Toggle->sTextOff))
                std::abort();
        };
        Expect("auto_scroll", W.pAutoScroll, true);
        Expect("show_timestamp", W.pTimestamp, true);
        Expect("show_category", W.pCategory, true);
        Expect("show_severity", W.pSeverity, true);
        Expect("word_wrap", W.pWrap, false);
        // The setting must reach the log widget too, not just its toggle.
        if (W.pLog->bWordWrap != W.pWrap->bChecked)
            std::abort();
        const bool bCategory = Root.is_object() && Root.contains("category_filter") && Root["category_filter"].is_string();
        if (W.CategoryFilter != (bCategory ? Root["category_filter"].get<std::string>() : std::string()))
            std::abort();
    }
};

namespace {

// A private runtime folder, removed at exit.
struct Folder
{
    Folder()
    {
        char Template[] = "/tmp/console-settings-fuzz-XXXXXX";
        // mkdtemp fills in the X's in place, which is why Template is a writable array; on failure
        // it returns null and Path stays empty.
        if (const char* Made = ::mkdtemp(Template))
            Path = Made;
        AppPaths::SetDefaultRoots(Path, "", Path + "/runtime");
        AppPaths::ConfigureFromCLI(0, nullptr);
        std::filesystem::create_directories(Path + "/runtime/state");
    }
    ~Folder()
    {
        // With an error code, a failed removal can't throw out of the destructor and end the
        // process.
        std::error_code Code;
        if (!Path.empty())
            std::filesystem::remove_all(Path, Code);
    }
    std::string Path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static Folder Runtime;
    if (Runtime.Path.empty())
        return 0;
    {
        // The inner scope closes the stream, so the bytes are flushed before LoadSettings runs.
        std::ofstream Out(DebugConsoleWindow::SettingsPath(), std::ios::binary | std::ios::trunc);
        Out.write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
    }
    // One window serves every input, so a load must also undo the last one: after {"word_wrap":
    // true}, an input of {} has to bring back false.
    static DebugConsoleWindow* Window = [] {
        auto* W = new DebugConsoleWindow(1);
        W->ApplyDeveloperSettings(15, 128, false, true, "");
        W->Init();
        return W;
    }();
    DebugConsoleAccess::LoadSettings(*Window);
    const nlohmann::json Root = nlohmann::json::parse(Data, Data + Size, nullptr, false);
    // Bytes that aren't JSON only have to load without throwing; their resulting values go
    // unchecked.
    if (!Root.is_discarded())
        DebugConsoleAccess::Check(*Window, Root);
    return 0;
}
