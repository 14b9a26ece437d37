// Runs a fuzz target over its seed files without libFuzzer, so the normal build checks
// every checked-in input. Arguments are files or folders of files. A small input must not make
// a reader allocate what it claims: the run fails when the process's peak resident memory after
// an input passes TARVIK_REPLAY_PEAK_MB (256 MiB by default, 1 GiB under a sanitizer, whose
// shadow memory counts too). An address-space limit alone would let such an allocation fail
// quietly instead.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <sys/resource.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long kDefaultPeakMb = 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr long kDefaultPeakMb = 1024;
#else
constexpr long kDefaultPeakMb = 256;
#endif
#else
constexpr long kDefaultPeakMb = 256;
#endif

long PeakLimitMb()
{
    const char* Text = std::getenv("TARVIK_REPLAY_PEAK_MB");
    char* End = nullptr;
    const long Value = Text ? std::strtol(Text, &End, 10) : 0;
    return Text && End != Text && *End == '\0' && Value > 0 ? Value : kDefaultPeakMb;
}

// The process's peak resident memory so far, in MiB.
long PeakMb()
{
    rusage Usage{};
    return ::getrusage(RUSAGE_SELF, &Usage) == 0 ? Usage.ru_maxrss / 1024 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> Inputs;
    for (int Index = 1; Index < argc; ++Index) {
        const fs::path Arg = argv[Index];
        if (fs::is_directory(Arg)) {
            for (const auto& Entry : fs::recursive_directory_iterator(Arg))
                if (Entry.is_regular_file())
                    Inputs.push_back(Entry.path());
        } else if (fs::is_regular_file(Arg)) {
            Inputs.push_back(Arg);
        } else {
            std::fprintf(stderr, "replay: no such input: %s\n", argv[Index]);
            return 1;
        }
    }
    if (Inputs.empty()) {
        std::fprintf(stderr, "replay: no seed inputs\n");
        return 1;
    }
    const long LimitMb = PeakLimitMb();
    for (const fs::path& Input : Inputs) {
        std::ifstream Stream(Input, std::ios::binary);
        std::vector<std::uint8_t> Bytes((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(Bytes.data(), Bytes.size());
        // The peak only grows: the first input past the limit is the one named.
        if (const long Peak = PeakMb(); Peak > LimitMb) {
            std::fprintf(stderr, "replay: %s (%zu bytes) raised peak memory to %ld MiB, above %ld MiB\n",
                         Input.c_str(), Bytes.size(), Peak, LimitMb);
            return 1;
        }
    }
    std::printf("replayed %zu inputs, peak memory %ld MiB\n", Inputs.size(), PeakMb());
    return 0;
}
