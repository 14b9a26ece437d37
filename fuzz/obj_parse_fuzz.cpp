// OBJ text from anywhere through the GL-free parse that LoadFile runs: it must end (no
// crash, hang or unbounded allocation) and hand back primitives whose indices stay inside
// their vertices. A library named by the text is read from the same bytes as MTL, so the
// input never reaches the file system.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "mesh/objimporter_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    using namespace OBJImporterInternal;
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    const LibraryLoader SameBytes = [&Text](const std::string&) {
        std::istringstream Library(Text);
        return ParseMTL(Library, "models");
    };
    OBJFilters Filters;
    Filters.bExclude = true;
    Filters.Exclude = {"zz"};
    std::istringstream In(Text);
    OBJParseResult Result;
    std::string Error;
    if (!ParseOBJ(In, "models", Filters, SameBytes, Result, &Error)) {
        if (Error.empty() || !Result.Primitives.empty())
            std::abort();
        return 0;
    }
    if (Result.Primitives.size() != Result.PrimitiveGroup.size())
        std::abort();
    for (const OBJPrimitive& Primitive : Result.Primitives) {
        if (Primitive.Indices.empty() || Primitive.Indices.size() % 3 != 0)
            std::abort();
        for (const std::uint32_t Index : Primitive.Indices)
            if (Index >= Primitive.Vertices.size())
                std::abort();
    }
    return 0;
}
