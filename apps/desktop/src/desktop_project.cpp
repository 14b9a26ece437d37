#include "desktop_project.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/tarvik.h"
#include "services/app_paths.h"
#include "services/json_file_utils.h"
#include "stream/glpreviewtilingwindow.h"

namespace {

// The file's text parsed; discarded (not an object) otherwise. Missing: false.
bool ReadDesktopProjectFile(const std::string& Path, nlohmann::json& Out)
{
    std::ifstream Stream(Path, std::ios::binary);
    if (!Stream)
        return false;
    std::ostringstream Text;
    Text << Stream.rdbuf();
    Out = nlohmann::json::parse(Text.str(), nullptr, false);
    return true;
}

} // namespace

std::string DesktopProjectFilePath()
{
    return (std::filesystem::path(AppPaths::RuntimeDir()) / "desktop-project.json").string();
}

nlohmann::json LoadDesktopProject()
{
    const std::string Path = DesktopProjectFilePath();
    nlohmann::json Root;
    if (!ReadDesktopProjectFile(Path, Root))
        return nlohmann::json::object();
    if (Root.is_object())
        return Root;
    const std::string Aside = Path + ".bad";
    std::error_code Error;
    std::filesystem::rename(Path, Aside, Error);
    Core::Info("(WW) tarvik_desktop: desktop project '%s' is damaged; kept aside as '%s'\n", Path.c_str(),
               Aside.c_str());
    return nlohmann::json::object();
}

bool SaveDesktopProject(const Tarvik& App, std::string* Reason)
{
    const std::string Path = DesktopProjectFilePath();
    nlohmann::json Root;
    if (!ReadDesktopProjectFile(Path, Root) || !Root.is_object())
        Root = nlohmann::json::object();
    for (const std::uint64_t Id : App.GetWindowIds())
        if (const auto* Tiling = App.GetWindowAs<GLPreviewTilingWindow>(Id))
            Tiling->SerializeProjectState(Root[GLPreviewTilingWindow::kRegistryName]);
    if (tarvik_io::WriteJsonAtomically(Path, Root))
        return true;
    if (Reason)
        *Reason = "Could not write the desktop project to " + Path + ".";
    return false;
}
