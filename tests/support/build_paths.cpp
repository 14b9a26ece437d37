#include "build_paths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tarvik_test {
namespace {

constexpr const char* kFileName = "tarvik-test-paths.txt";

[[noreturn]] void Fail(const std::string& Message)
{
    std::fprintf(stderr, "build paths: %s\n", Message.c_str());
    std::abort();
}

// "key=value" lines. The file lies at the build root, above every test and bench program; a copy
// of a program elsewhere names it in TARVIK_TEST_PATHS. Empty when there is none.
std::map<std::string, std::string> Load(std::string& Error)
{
    std::filesystem::path File;
    if (const char* Named = std::getenv("TARVIK_TEST_PATHS"); Named && *Named) {
        File = Named;
    } else {
        std::error_code Code;
        std::filesystem::path Dir = std::filesystem::read_symlink("/proc/self/exe", Code).parent_path();
        // Without throwing: a program run under another user id may not see into the tree,
        // and only needs the paths if it asks for one.
        for (; !Code && !Dir.empty(); Dir = Dir.parent_path()) {
            std::error_code Missing;
            if (std::filesystem::exists(Dir / kFileName, Missing)) {
                File = Dir / kFileName;
                break;
            }
            if (Dir == Dir.root_path())
                break;
        }
    }
    std::map<std::string, std::string> Paths;
    std::ifstream In(File);
    if (File.empty() || !In) {
        Error = std::string("no ") + kFileName + " above the program; run it from its build tree";
        return Paths;
    }
    for (std::string Line; std::getline(In, Line);) {
        const auto Eq = Line.find('=');
        if (Eq != std::string::npos)
            Paths[Line.substr(0, Eq)] = Line.substr(Eq + 1);
    }
    return Paths;
}

struct Table
{
    std::mutex Lock;
    std::string Error;
    std::map<std::string, std::string> Paths = Load(Error);
    // Strings handed out stay put for the whole run.
    std::map<std::string, std::unique_ptr<std::string>> Sources;
};

Table& Paths()
{
    static Table Instance;
    return Instance;
}

} // namespace

void PreloadBuildPaths()
{
    Paths();
}

const char* BuildPath(const char* Key)
{
    Table& T = Paths();
    if (!T.Error.empty())
        Fail(T.Error);
    const auto It = T.Paths.find(Key);
    if (It == T.Paths.end())
        Fail(std::string("no path \"") + Key + "\" in " + kFileName);
    return It->second.c_str();
}

const char* SourcePath(const char* Relative)
{
    Table& T = Paths();
    const std::string Source = BuildPath("source");
    std::lock_guard<std::mutex> Guard(T.Lock);
    auto& Slot = T.Sources[Relative];
    if (!Slot)
        Slot = std::make_unique<std::string>(Source + "/" + Relative);
    return Slot->c_str();
}

} // namespace tarvik_test
