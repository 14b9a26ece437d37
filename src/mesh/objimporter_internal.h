#pragma once
// The GL-free half of the OBJ importer: text and path helpers, the MTL reader and the OBJ
// line parser. OBJImporter::LoadFile adds the material textures on top; tests and fuzzers
// call these directly.

#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "mesh/objimporter.h"

namespace OBJImporterInternal {

using MaterialLibrary = std::map<std::string, OBJMaterial>;

// Space, tab, LF, VT, FF or CR: what Trim removes and what separates words.
bool IsSpace(char C);
// Without leading and trailing whitespace (IsSpace).
std::string Trim(const std::string& Text);
// ASCII upper case to lower case; every other byte unchanged.
std::string ToLower(const std::string& Text);
// Everything before the last "/" or "\"; "." without one or for an empty path.
std::string ParentDir(const std::string& Path);
// Name against Dir. Absolute and drive-letter names stay; no separator is converted.
std::string JoinPath(const std::string& Dir, const std::string& Name);

// Reads up to Count whitespace-separated decimal numbers from Text into Values, as a
// stream would: reading stops at the first missing or unreadable value, an unreadable one is
// stored as 0, and the values after it keep what they held.
void ReadNumbers(const std::string& Text, float* Values, int Count);

// One MTL library; file names are resolved against MtlDir. Name heuristics included.
MaterialLibrary ParseMTL(std::istream& In, const std::string& MtlDir);
// Empty when the file cannot be opened or is no regular file (a device or FIFO named by an
// OBJ would never end).
MaterialLibrary LoadMTL(const std::string& Path);

struct OBJFilters
{
    bool bInclude = false;
    std::vector<std::string> Include;
    bool bExclude = false;
    std::vector<std::string> Exclude;
};

// Everything a load yields before textures exist.
struct OBJParseResult
{
    MaterialLibrary Materials;               // all libraries, the first definition of a name wins
    std::vector<OBJPrimitive> Primitives;    // materials copied, DiffuseTextureID still 0
    std::vector<std::string> PrimitiveGroup; // the material name of each primitive
    std::vector<OBJObjectStat> ObjectStats;  // by face count descending, then name
    std::vector<std::string> Warnings;
    float BoundsMin[3] = {};
    float BoundsMax[3] = {};
};

// Reads a library path (already joined with the OBJ's directory) into materials.
using LibraryLoader = std::function<MaterialLibrary(const std::string& Path)>;

// Parses OBJ text. False only for a malformed face token (Error says which line); an input
// without triangles is a success with no primitives.
bool ParseOBJ(std::istream& In, const std::string& ObjDir, const OBJFilters& Filters, const LibraryLoader& Libraries,
              OBJParseResult& Out, std::string* Error);

// The 32 x 32 checkerboard given to a material without a usable image, RGBA8, row 0 first.
std::vector<std::uint8_t> MakeFallbackImage(const OBJMaterial& Material);

} // namespace OBJImporterInternal
