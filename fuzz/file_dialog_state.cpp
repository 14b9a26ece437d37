// The file dialog's saved state is outside data (window-state files): any bytes parsed as
// JSON are applied to an initialised dialog, which then lists what the state names. Nothing
// may throw or crash, the listing ends with a status text, and what the dialog writes back
// turns into JSON text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "files/glfiledialogpanel.h"
#include "services/json_file_utils.h"
#include "work_folder.h"

namespace {

using json = nlohmann::json;

void Check(bool bOk)
{
    if (!bOk)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Bytes, std::size_t Size)
{
    static const bool bHome = [] {
        // A small home to start in, and a working directory relative states resolve against.
        ::setenv("HOME", FuzzWorkFolder("file-dialog-state").c_str(), 1);
        return true;
    }();
    (void)bHome;
    const json State = json::parse(Bytes, Bytes + Size, nullptr, false);
    if (State.is_discarded())
        return 0;
    GLFileDialogPanel Dialog(5);
    Check(Dialog.Init());
    try {
        Dialog.ApplyState(State, [](GLChildWindow*, const json&) {});
        Dialog.RefreshDirectoryListing();
        Check(!Dialog.GetStatusText().empty());
        Check(!Dialog.GetCurrentDirectory().empty());
        (void)Dialog.GetSelectedFilePaths();
        json Out = json::object();
        Dialog.SerializeState(Out, [](const GLChildWindow*) { return json(); });
        (void)tarvik_io::JsonFileText(Out);
    } catch (...) {
        std::abort();
    }
    Dialog.Destroy();
    return 0;
}
