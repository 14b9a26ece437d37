// Outside bytes as a pack's "manifest.json": read by the pack reader, by the organiser's
// stricter reader and by a dry-run organisation of one loose model. None may throw or crash,
// every failure must say why, and what loads must obey the safety rules.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <unistd.h>

#include "assets/asset_library.h"
#include "assets/asset_library_internal.h"
#include "services/json_file_utils.h"

namespace {

namespace al = tarvik::asset_library;
namespace fs = std::filesystem;

// Writes each input over one manifest in a per-process scratch folder, then runs three readers on
// it in a fixed order. Each result is judged on its own: success must give safe ids and paths,
// failure must leave a text in the shared error string. The scratch folder outlives the single
// inputs, so the loose model has to survive every run.
void Require(bool Condition)
{
    if (!Condition)
        std::abort();
}

struct Scratch
{
    // Runs during static initialisation, before the first input; the process id in the name keeps
    // parallel fuzzers apart.
    Scratch()
    {
        Root = fs::temp_directory_path() / ("pack-manifest-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(Root / "loose");
        fs::create_directories(Root / "pack");
        std::ofstream(Root / "loose" / "sword.glb", std::ios::binary) << "glb";
    }
    // The error_code overload reports a failed removal without throwing, which would end the
    // process if it left a destructor.
    ~Scratch()
    {
        std::error_code Ignored;
        fs::remove_all(Root, Ignored);
    }
    fs::path Root;
} Folder;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const fs::path Pack = Folder.Root / "pack";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the readers open the file.
    std::ofstream(Pack / "manifest.json", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));

    al::AssetPackManifest Manifest;
    std::string Error;
    if (al::LoadAssetPackManifest(Pack / "manifest.json", Manifest, &Error)) {
        Require(al::IsSafePackID(Manifest.id));
        for (const std::string& Asset : Manifest.assets)
            Require(al::IsSafeAssetRelativePath(Asset));
    } else {
        Require(!Error.empty());
    }

    nlohmann::json Organization;
    std::set<std::string> Paths;
    // Cleared because a text left by the first reader would satisfy the non-empty check below even
    // if this one failed silently.
    Error.clear();
    if (al::LoadOrganizationManifest(Pack, "fuzz-pack", Organization, Paths, &Error)) {
        Require(Organization.is_object() && Organization["id"] == "fuzz-pack");
        Require(Organization["assets"].is_array() && Organization["categories"].is_array());
        Require(Organization["schema_version"].is_number_integer());
        for (const std::string& Path : Paths)
            Require(al::IsSafeAssetRelativePath(Path));
        Require(!tarvik_io::JsonFileText(Organization).empty());
    } else {
        Require(!Error.empty());
    }

    al::AssetOrganizationResult Result;
    Error.clear();
    if (!al::OrganizeRootGLBs(Folder.Root / "loose", Pack, "fuzz-pack", Result, true, &Error))
        Require(!Error.empty());
    // The model is written only once, so a dry run that moved it would also spoil later inputs.
    Require(fs::exists(Folder.Root / "loose" / "sword.glb"));
    return 0;
}
