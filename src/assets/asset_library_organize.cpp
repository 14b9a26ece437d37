// Organising the loose GLB files of a source root into a pack. Checks, listing, manifest load
// and the whole plan come first, so a refused run (or a dry run) changes nothing on disk; then
// the pack root, the moves in plan order, and the manifest through a temporary file.
#include "assets/asset_library.h"
#include "assets/asset_library_internal.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <stdio.h>

#include "services/json_file_utils.h"

namespace tarvik::asset_library {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kManifestName = "manifest.json";
// Lies in the same folder as the manifest itself, since a rename can replace a file in one step
// only within one file system.
constexpr const char* kManifestTempName = "manifest.json.tmp";
// These three defaults stand in where a manifest has no string of that name. An empty string
// counts as present and is kept.
constexpr const char* kDefaultPackName = "Tarvik Asset Library Import";
constexpr const char* kDefaultPackVersion = "1.0.0";
constexpr const char* kDefaultPackDescription = "Assets imported from a Tarvik root assets directory.";

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view Text)
{
    // At the top of each pass At stands on the first byte of a character. The pass either refuses
    // the text or moves At past that whole character.
    std::size_t At = 0;
    while (At < Text.size()) {
        const auto Lead = static_cast<unsigned char>(Text[At]);
        std::size_t Length = 0;
        std::uint32_t Point = 0;
        if (Lead < 0x80) {
            ++At;
            continue;
        } else if ((Lead & 0xE0) == 0xC0) {
            Length = 2;
            Point = Lead & 0x1F;
        } else if ((Lead & 0xF0) == 0xE0) {
            Length = 3;
            Point = Lead & 0x0F;
        } else if ((Lead & 0xF8) == 0xF0) {
            Length = 4;
            Point = Lead & 0x07;
        } else {
            // Reached by a continuation byte (0x80 to 0xBF) where a character should start, and by
            // 0xF8 and above, which begin no UTF-8 character.
            return false;
        }
        // Keeps the inner loop inside the text when it ends in the middle of a character. At is
        // below the size here, so the subtraction cannot wrap.
        if (Text.size() - At < Length)
            return false;
        for (std::size_t Index = 1; Index < Length; ++Index) {
            const auto Byte = static_cast<unsigned char>(Text[At + Index]);
            if ((Byte & 0xC0) != 0x80)
                return false;
            // Six payload bits per continuation byte. For C3 A9, Point starts as 0x03 and becomes
            // (0x03 << 6) | 0x29 = 0xE9.
            Point = (Point << 6) | (Byte & 0x3F);
        }
        // Indexed by Length, the smallest code point that needs that many bytes; entries 0 and 1
        // are fillers. C0 AF decodes to 0x2F, which is below 0x80 and therefore refused as
        // overlong.
        constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (Point < kSmallest[Length] || Point > 0x10FFFF || (Point >= 0xD800 && Point <= 0xDFFF))
            return false;
        At += Length;
    }
    return true;
}

// The loose GLB files directly in SourceRoot, sorted by name. Unreadable entries are passed
// over; an error while stepping through the listing fails with the system's message.
bool ListLooseModels(const fs::path& SourceRoot, std::vector<fs::path>& Models, std::string* Error)
{
    std::error_code Code;
    fs::directory_iterator It(SourceRoot, fs::directory_options::skip_permission_denied, Code);
    if (Code)
        return true; // an unreadable source root lists as empty
    // An iterator that fails to advance becomes equal to End, just as one that has finished, so
    // Code has to be looked at again after the loop to tell the two apart.
    for (const fs::directory_iterator End; It != End; It.increment(Code)) {
        if (Code)
            break;
        // A code of its own, so that one entry that cannot be queried is skipped without looking
        // like a failure of the listing.
        std::error_code TypeCode;
        // Follows symbolic links, so a link to a regular file passes this test too.
        const bool Regular = It->is_regular_file(TypeCode);
        if (!TypeCode && Regular && IsGLBPath(It->path()))
            Models.push_back(It->path());
    }
    if (Code)
        return FailWith(Error, Code.message());
    // Directory order is unspecified. Sorting by the raw bytes of the path makes the plan, the
    // moves and the new manifest entries come out in the same order for the same files.
    std::sort(Models.begin(), Models.end(),
              [](const fs::path& A, const fs::path& B) { return A.native() < B.native(); });
    return true;
}

// A JSON number as a whole number, the fraction dropped; nothing for other values or for
// floats beyond the 64-bit range.
std::optional<json> WholeNumber(const json& Value)
{
    // Returned untouched, so an unsigned value above the signed 64-bit range survives as well.
    if (Value.is_number_integer())
        return Value;
    if (!Value.is_number_float())
        return std::nullopt;
    // Rounds toward zero: 2.9 gives 2 and -2.9 gives -2.
    const double Whole = std::trunc(Value.get<double>());
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    // The cast below is undefined for values outside the 64-bit range, so this test must come
    // first. Written as a negated range, it also refuses NaN, for which both comparisons are
    // false.
    if (!(Whole > -kLimit && Whole < kLimit))
        return std::nullopt;
    return json(static_cast<std::int64_t>(Whole));
}

json CategoriesArray(const std::set<std::string>& Categories)
{
    // Starts as an explicit array, so an empty set is written as [] and not as null. The set
    // supplies the order and removes duplicates.
    json Array = json::array();
    for (const std::string& Category : Categories)
        Array.push_back(Category);
    return Array;
}

// The categories of the manifest's "categories" array (strings only) plus Extra.
std::set<std::string> MergedCategories(const json& Manifest, const std::vector<std::string>& Extra)
{
    // The manifest must already have a "categories" member, because at() throws without one.
    // LoadOrganizationManifest puts an array there whenever it succeeds.
    std::set<std::string> Categories(Extra.begin(), Extra.end());
    for (const json& Element : Manifest.at("categories"))
        if (Element.is_string())
            Categories.insert(Element.get<std::string>());
    return Categories;
}

// Lists the source paths of the first Count entries, separated by commas. Count must not exceed
// the number of entries.
std::string JoinPaths(const std::vector<AssetOrganizationEntry>& Entries, std::size_t Count)
{
    std::string Text;
    for (std::size_t Index = 0; Index < Count; ++Index)
        Text += (Index ? ", " : "") + Entries[Index].sourcePath.string();
    return Text;
}

} // namespace

bool IsSafeCategoryID(const std::string& Category)
{
    // The permitted bytes include no separator, so a category stays a single folder name; "." and
    // ".." consist of permitted bytes and need their own test. An empty string passes, which is
    // why OrganizeRootGLBs tests for emptiness separately.
    if (Category.size() > 80 || Category == "." || Category == "..")
        return false;
    return std::all_of(Category.begin(), Category.end(), [](char Char) {
        const auto Byte = static_cast<unsigned char>(Char);
        return IsAsciiAlnum(Byte) || Byte == ' ' || Byte == '-' || Byte == '.' || Byte == '_';
    });
}

// Compares text without touching the disk, so both paths must already be in the same canonical
// form. A path counts as within itself.
bool IsWithin(const fs::path& Child, const fs::path& Parent)
{
    const std::string ChildText = Child.generic_string();
    const std::string ParentText = Parent.generic_string();
    if (ChildText == ParentText)
        return true;
    // A parent ending in "/" (the file-system root) already holds the separator.
    const bool Separated = !ParentText.empty() && ParentText.back() == '/';
    // The size test comes first and keeps the index below in range. The separator test stops
    // sibling folders from matching: "/a/bc" begins with "/a/b", but its byte at index 4 is "c",
    // not "/".
    return ChildText.size() > ParentText.size() && ChildText.compare(0, ParentText.size(), ParentText) == 0 &&
           (Separated || ChildText[ParentText.size()] == '/');
}

bool LoadOrganizationManifest(const fs::path& PackRoot, const std::string& PackID, json& Manifest,
                              std::set<std::string>& AssetPaths, std::string* Error)
{
    // Both outputs start afresh, whatever the caller passed in. After a false return they may be
    // partly filled and are not a usable manifest.
    Manifest = json::object();
    AssetPaths.clear();
    const fs::path Path = PackRoot / kManifestName;

    std::error_code Code;
    const fs::file_status Status = fs::status(Path, Code);
    // A missing file also sets Code, but that is the ordinary case of a new pack. Other errors
    // stop here, so an existing manifest that cannot be inspected is not mistaken for an absent
    // one and later replaced.
    if (Code && Status.type() != fs::file_type::not_found)
        return FailWith(Error, "could not inspect " + Path.string() + ": " + Code.message());
    if (fs::exists(Status)) {
        if (!fs::is_regular_file(Status))
            return FailWith(Error, "manifest path is not a regular file: " + Path.string());
        // Parsed into a separate value and moved over once it is known to be an object; the member
        // lookups below rely on Manifest being one.
        json Existing;
        if (!ReadJsonFile(Path, Existing, Error))
            return false;
        if (!Existing.is_object())
            return FailWith(Error, "manifest must contain a JSON object: " + Path.string());
        Manifest = std::move(Existing);
    }

    // An id that is missing, empty or not a string does not count as foreign; it is overwritten
    // with PackID below.
    const std::string ExistingID = JsonString(Manifest, "id", "");
    if (!ExistingID.empty() && ExistingID != PackID)
        return FailWith(Error, "manifest id does not match pack id: " + ExistingID);

    const auto Schema = Manifest.find("schema_version");
    // An existing version is kept, not raised to the current one; only its form is normalised, so
    // 2.0 becomes 2.
    if (Schema == Manifest.end()) {
        Manifest["schema_version"] = kAssetLibrarySchemaVersion;
    } else if (const std::optional<json> Whole = WholeNumber(*Schema)) {
        *Schema = *Whole;
    } else {
        return FailWith(Error, "manifest schema_version must be a number: " + Path.string());
    }
    // Just the members named here are normalised. Others that the manifest holds stay in the
    // object and are written back with it.
    Manifest["id"] = PackID;
    Manifest["name"] = JsonString(Manifest, "name", kDefaultPackName);
    Manifest["version"] = JsonString(Manifest, "version", kDefaultPackVersion);
    Manifest["description"] = JsonString(Manifest, "description", kDefaultPackDescription);

    if (!Manifest.contains("assets"))
        Manifest["assets"] = json::array();
    else if (!Manifest["assets"].is_array())
        return FailWith(Error, "manifest assets must be an array: " + Path.string());

    // Collects the names from the "categories" array and those used by the listed assets, so a
    // category that appears only on an asset is added to the array.
    std::set<std::string> Categories;
    if (const auto Existing = Manifest.find("categories"); Existing != Manifest.end()) {
        if (!Existing->is_array())
            return FailWith(Error, "manifest categories must be an array: " + Path.string());
        for (const json& Element : *Existing)
            if (Element.is_string())
                Categories.insert(Element.get<std::string>());
    }

    // An asset is either a bare path string or an object with a "path". Another type leaves
    // AssetPath empty and fails the load, as does an object without a usable path.
    for (const json& Element : Manifest["assets"]) {
        std::string AssetPath;
        if (Element.is_string())
            AssetPath = Element.get<std::string>();
        else if (Element.is_object())
            AssetPath = JsonString(Element, "path", "");
        if (AssetPath.empty() || !IsSafeAssetRelativePath(AssetPath))
            return FailWith(Error, "unsafe or missing asset path in manifest: " + AssetPath);
        // The comparison is by exact text. OrganizeRootGLBs uses the same set to detect
        // destinations that are already taken.
        if (!AssetPaths.insert(AssetPath).second)
            return FailWith(Error, "duplicate asset path in manifest: " + AssetPath);
        // Gives the empty fallback for a bare path string, since JsonString looks only into
        // objects.
        const std::string Category = JsonString(Element, "category", "");
        if (!Category.empty())
            Categories.insert(Category);
    }
    // Replaces the old array with a sorted one without duplicates; elements that were not strings
    // are dropped.
    Manifest["categories"] = CategoriesArray(Categories);
    return true;
}

bool MoveFilePreservingContents(const fs::path& Source, const fs::path& Destination, std::string* Error)
{
    std::error_code Code;
    fs::create_directories(Destination.parent_path(), Code);
    // Code is tested instead of the return value, which is also false when the folder already
    // exists.
    if (Code)
        return FailWith(Error, "could not create folder " + Destination.parent_path().string() + " for " +
                               Source.string() + ": " + Code.message());

    // RENAME_NOREPLACE: a file that appeared at the destination since planning is never
    // replaced. Where the file system refuses the flag, the copy below refuses instead.
    if (::renameat2(AT_FDCWD, Source.c_str(), AT_FDCWD, Destination.c_str(), RENAME_NOREPLACE) == 0)
        return true;

    // Any failure of the rename leads here, including a destination on another file system, where
    // a rename cannot work. With the option none, an existing destination gives file_exists and is
    // not overwritten.
    fs::copy_file(Source, Destination, fs::copy_options::none, Code);
    if (Code) {
        // A half-written copy would block every later run; one that was already there is kept.
        if (Code != std::errc::file_exists) {
            std::error_code Ignored;
            fs::remove(Destination, Ignored);
        }
        return FailWith(Error, "could not move " + Source.string() + " to " + Destination.string() + ": " +
                               Code.message());
    }
    // From here on the copy has succeeded, so the file at Destination is the one this call made
    // and may be deleted.
    const auto DeleteCopy = [&] {
        std::error_code Ignored;
        fs::remove(Destination, Ignored);
    };
    const std::uintmax_t SourceSize = fs::file_size(Source, Code);
    if (Code) {
        DeleteCopy();
        return FailWith(Error, "could not verify source " + Source.string());
    }
    const std::uintmax_t CopySize = fs::file_size(Destination, Code);
    // The sizes are compared, not the contents. The source is removed only after they agree, so
    // until then a failure deletes the copy and leaves the source in place.
    if (Code || CopySize != SourceSize) {
        DeleteCopy();
        return FailWith(Error, "size verification failed moving " + Source.string());
    }
    // If this fails, both files remain and the move is reported as failed.
    fs::remove(Source, Code);
    if (Code)
        return FailWith(Error, "copied but could not remove source " + Source.string() + ": " + Code.message());
    return true;
}

bool WriteOrganizationManifest(const fs::path& PackRoot, const json& Manifest, std::string* Error)
{
    const fs::path Path = PackRoot / kManifestName;
    const fs::path Temporary = PackRoot / kManifestTempName;
    // nlohmann's object is a std::map: members come out in ascending byte order of their keys.
    const std::string Text = tarvik_io::JsonFileText(Manifest);
    const tarvik_io::AtomicWriteResult Result =
        tarvik_io::ReplaceFileThroughTemporary(Path.string(), Temporary.string(), Text.data(), Text.size());
    // Open and Write name the temporary file, the one being handled at those steps. Rename leaves
    // the switch for the message below, which names the final path and adds the system's text.
    switch (Result.failedStep) {
    case tarvik_io::AtomicWriteStep::None:
        return true;
    case tarvik_io::AtomicWriteStep::Open:
        return FailWith(Error, "could not write " + Temporary.string());
    case tarvik_io::AtomicWriteStep::Write:
        return FailWith(Error, "could not finish writing " + Temporary.string());
    case tarvik_io::AtomicWriteStep::Rename:
        break;
    }
    return FailWith(Error, "could not replace " + Path.string() + ": " + Result.code.message());
}

bool OrganizeRootGLBs(const fs::path& SourceRoot, const fs::path& PackRoot, const std::string& PackID,
                      AssetOrganizationResult& Result, const AssetOrganizationOptions& Options, std::string* Error)
{
    // Entries is filled while planning, so after a failure it can hold a plan that was not carried
    // out. The first Result.moved entries are the ones whose files were moved.
    Result.entries.clear();
    Result.moved = 0;
    Result.dryRun = Options.dryRun;

    // " Props " becomes "props". An override of nothing but white space becomes empty, and the
    // inferred categories are then used.
    const std::string Override = Lower(Trim(Options.categoryOverride));
    if (!Override.empty() && !IsSafeCategoryID(Override))
        return FailWith(Error, "category override is not a safe path component: " + Options.categoryOverride);
    if (!IsSafePackID(PackID))
        return FailWith(Error, "pack id is not safe: " + PackID);
    if (!IsDirectory(SourceRoot))
        return FailWith(Error, "source root is not a directory: " + SourceRoot.string());
    // IsWithin compares text, so both roots are brought to the same form first. Equal roots are
    // refused as well.
    if (IsWithin(CanonicalOrOriginal(PackRoot), CanonicalOrOriginal(SourceRoot)))
        return FailWith(Error, "pack output must not be inside the source root");

    std::vector<fs::path> Sources;
    if (!ListLooseModels(SourceRoot, Sources, Error))
        return false;

    json Manifest;
    std::set<std::string> ManifestAssetPaths;
    if (!LoadOrganizationManifest(PackRoot, PackID, Manifest, ManifestAssetPaths, Error))
        return false;
    // What a partly finished run writes: the manifest as it was plus the entries moved.
    const std::size_t ExistingAssets = Manifest["assets"].size();

    std::error_code Code;
    // The weak form accepts a pack root that does not exist yet; it is created only after the plan
    // is complete.
    const fs::path ResolvedPackRoot = fs::weakly_canonical(PackRoot, Code);
    if (Code)
        return FailWith(Error, "could not resolve pack root " + PackRoot.string() + ": " + Code.message());

    std::vector<std::string> NewCategories;
    for (const fs::path& Source : Sources) {
        // The manifest is JSON text; a name that is not UTF-8 cannot be listed as it is.
        if (!IsValidUtf8(Source.filename().native()))
            return FailWith(Error, "file name is not valid UTF-8: " + Source.string());
        // Inferred even when an override applies, because the result entry records the proposal
        // next to the category used.
        const std::string Proposed = InferAssetCategory(Source);
        const std::string Category = Override.empty() ? Proposed : Override;
        const fs::path Destination = PackRoot / "models" / Category / Source.filename();

        const fs::path ResolvedDestination = fs::weakly_canonical(Destination, Code);
        if (Code)
            return FailWith(Error, "could not resolve destination " + Destination.string() + ": " + Code.message());
        // Both sides are resolved, so a pack root that is itself a link does no harm. With the
        // pack at /p, a file in it gives "models/props/a.glb"; if "models" links to /q, the result
        // is "../q/props/a.glb".
        const std::string Relative = ResolvedDestination.lexically_relative(ResolvedPackRoot).generic_string();
        // A symlinked "models" or category folder can point outside the pack.
        if (!IsSafeAssetRelativePath(Relative))
            return FailWith(Error, "destination lies outside the pack: " + Destination.string());
        if (ManifestAssetPaths.count(Relative))
            return FailWith(Error, "destination is already listed in manifest: " + Relative);
        std::error_code Ignored;
        // symlink_status does not follow the last component, so a dangling link at the destination
        // counts as existing too.
        if (fs::exists(fs::symlink_status(Destination, Ignored)))
            return FailWith(Error, "destination already exists: " + Destination.string());

        // Later sources of the same run are checked against this path as well.
        ManifestAssetPaths.insert(Relative);
        json Entry = json::object();
        Entry["path"] = Relative;
        Entry["name"] = DisplayNameForAsset(Source);
        Entry["category"] = Category;
        Entry["tags"] = json::array({"imported", Category});
        // Manifest entries and Result.entries must grow together: entry i of the result is element
        // ExistingAssets + i of the array, and the partial manifest below depends on that.
        Manifest["assets"].push_back(std::move(Entry));
        Result.entries.push_back({Source, Destination, DisplayNameForAsset(Source), Category, Proposed});
        NewCategories.push_back(Category);
    }
    // Taken before the new categories are merged in, because the partial manifest needs the old
    // list as its base.
    const std::set<std::string> ExistingCategories = MergedCategories(Manifest, {});
    Manifest["categories"] = CategoriesArray(MergedCategories(Manifest, NewCategories));

    // A dry run has passed the same checks as a real one and returns the full plan in
    // Result.entries, with moved at 0.
    if (Options.dryRun)
        return true;

    // Also reached when no loose model was found; the pack root is then still created and the
    // normalised manifest written.
    fs::create_directories(PackRoot, Code);
    if (Code)
        return FailWith(Error, "could not create pack root: " + Code.message());

    for (const AssetOrganizationEntry& Entry : Result.entries) {
        std::string MoveError;
        if (MoveFilePreservingContents(Entry.sourcePath, Entry.destinationPath, &MoveError)) {
            ++Result.moved;
            continue;
        }
        // No model has changed place, so the manifest on disk is still right and is left alone.
        if (Result.moved == 0)
            return FailWith(Error, MoveError);
        // Models already moved must stay findable: list exactly those.
        json Partial = Manifest;
        // Keeps the old assets and those moved. With 5 existing, 4 planned and 2 moved, elements 0
        // to 6 stay and 7 and 8 are erased.
        Partial["assets"].erase(Partial["assets"].begin() + static_cast<std::ptrdiff_t>(ExistingAssets + Result.moved),
                                Partial["assets"].end());
        // Categories planned only for models that were not moved must not appear in the partial
        // manifest.
        std::set<std::string> Categories = ExistingCategories;
        for (std::size_t Index = 0; Index < Result.moved; ++Index)
            Categories.insert(Result.entries[Index].category);
        Partial["categories"] = CategoriesArray(Categories);
        // The move error leads, since it stopped the run; a failure to write the partial manifest
        // is appended to it and does not replace it.
        std::string Text = MoveError + "; already moved: " + JoinPaths(Result.entries, Result.moved);
        std::string WriteError;
        if (!WriteOrganizationManifest(PackRoot, Partial, &WriteError))
            Text += "; manifest not written: " + WriteError;
        return FailWith(Error, Text);
    }

    // All moves are done by now, so a false return from here on comes with Result.moved equal to
    // the number of entries.
    if (!WriteOrganizationManifest(PackRoot, Manifest, Error))
        return false;
    if (!IsRegularFile(PackRoot / kManifestName))
        return FailWith(Error, "could not write " + (PackRoot / kManifestName).string());
    return true;
}

bool OrganizeRootGLBs(const fs::path& SourceRoot, const fs::path& PackRoot, const std::string& PackID,
                      AssetOrganizationResult& Result, bool DryRun, std::string* Error)
{
    // Leaves the category override at its default and sets only the dry-run flag; the checks and
    // the work are those of the other overload.
    AssetOrganizationOptions Options;
    Options.dryRun = DryRun;
    return OrganizeRootGLBs(SourceRoot, PackRoot, PackID, Result, Options, Error);
}

} // namespace tarvik::asset_library
