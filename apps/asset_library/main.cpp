// tarvik_asset_library entry point. Exit status: 0 on success or after --help, 1 when
// start-up fails, 2 for a bad command line.
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kUsage =
    "Usage: tarvik_asset_library [--help]\n"
    "\n"
    "The Tarvik 3D asset library: a catalogue of GLB models with thumbnails, levels of\n"
    "detail, previews and batch jobs.\n"
    "This build does not contain the catalogue, the viewer or the batch modes yet.\n";

} // namespace

int main(int argc, char** argv)
{
    for (int Index = 1; Index < argc; ++Index) {
        if (!std::strcmp(argv[Index], "--help") || !std::strcmp(argv[Index], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        std::fprintf(stderr, "tarvik_asset_library: unknown option '%s'\n%s", argv[Index], kUsage);
        return 2;
    }
    std::fprintf(stderr, "tarvik_asset_library: the model library is not available in this build yet\n");
    return 1;
}
