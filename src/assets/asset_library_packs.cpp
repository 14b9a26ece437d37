// Pack manifests: the reader and the two rules every pack id and asset path must pass. The
// manifest is outside data, so every member is type-checked and nothing can throw.
#include "assets/asset_library.h"
#include "assets/asset_library_internal.h"

namespace tarvik::asset_library {

// Accepts 1 to 96 bytes drawn from ASCII letters, digits, '.', '_' and '-'. No separator can pass,
// so an id is at most one path component; "." and ".." need their own test because their
// characters are allowed.
bool IsSafePackID(const std::string& Id)
{
    if (Id.empty() || Id.size() > 96 || Id == "." || Id == "..")
        return false;
    for (const char Char : Id) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would otherwise be negative.
        const auto Byte = static_cast<unsigned char>(Char);
        if (!IsAsciiAlnum(Byte) && Byte != '.' && Byte != '_' && Byte != '-')
            return false;
    }
    return true;
}

// Judges the text alone and never touches the file system. Only whole components count: "a/../b"
// fails, "a/..b" passes.
bool IsSafeAssetRelativePath(const std::string& Value)
{
    if (Value.empty() || Value.front() == '/')
        return false;
    // Components between "/" runs; an empty one (from a trailing "/") is allowed.
    std::size_t Start = 0;
    // "<=" admits the empty component after a trailing "/": for "a/", Start reaches 2, the size.
    // The last component sets Start to size + 1, which ends the loop.
    while (Start <= Value.size()) {
        std::size_t End = Value.find('/', Start);
        if (End == std::string::npos)
            End = Value.size();
        const std::string_view Component(Value.data() + Start, End - Start);
        if (Component == "." || Component == "..")
            return false;
        Start = End + 1;
    }
    return true;
}

// On false, Manifest may be partly filled: an unsafe path leaves the header fields and the earlier
// assets in place.
bool LoadAssetPackManifest(const std::filesystem::path& ManifestPath, AssetPackManifest& Manifest,
                           std::string* Error)
{
    Manifest = AssetPackManifest{};
    nlohmann::json Value;
    if (!ReadJsonFile(ManifestPath, Value, Error))
        return false;

    Manifest.id = JsonString(Value, "id", "");
    // Needs the id read first, as it is the fallback name.
    Manifest.name = JsonString(Value, "name", Manifest.id);
    Manifest.version = JsonString(Value, "version", "0.0.0");
    Manifest.description = JsonString(Value, "description", "");
    Manifest.license = JsonString(Value, "license", "");
    Manifest.path = ManifestPath;
    if (!IsSafePackID(Manifest.id))
        return FailWith(Error, "manifest id must contain only letters, numbers, '.', '_' or '-': " + Manifest.id);

    const auto Assets = Value.find("assets");
    // A pack without an asset list still loads, with no assets.
    if (Assets == Value.end() || !Assets->is_array())
        return true;
    for (const nlohmann::json& Element : *Assets) {
        std::string Path;
        if (Element.is_string())
            Path = Element.get<std::string>();
        else if (Element.is_object())
            Path = JsonString(Element, "path", "");
        // Also skips elements that are neither string nor object, since Path stays empty for them.
        if (Path.empty())
            continue;
        if (!IsSafeAssetRelativePath(Path))
            return FailWith(Error, "unsafe asset path in manifest: " + Path);
        Manifest.assets.push_back(std::move(Path));
    }
    return true;
}

} // namespace tarvik::asset_library
