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

// "key=value" lines; the file lies at the build root, above every test and bench program.
std::map<std::string, std::string> Load()
{
    std::error_code Error;
    std::filesystem::path Dir = std::filesystem::read_symlink("/proc/self/exe", Error).parent_path();
    if (Error)
        Fail("cannot resolve /proc/self/exe: " + Error.message());
    for (;; Dir = Dir.parent_path()) {
        std::ifstream In(Dir / kFileName);
        if (In) {
            std::map<std::string, std::string> Paths;
            for (std::string Line; std::getline(In, Line);) {
                const auto Eq = Line.find('=');
                if (Eq != std::string::npos)
                    Paths[Line.substr(0, Eq)] = Line.substr(Eq + 1);
            }
            return Paths;
        }
        if (Dir == Dir.root_path() || Dir.empty())
            Fail(std::string("no ") + kFileName + " above the program; run it from its build tree");
    }
}

struct Table
{
    std::mutex Lock;
    std::map<std::string, std::string> Paths = Load();
    // Strings handed out stay put for the whole run.
    std::map<std::string, std::unique_ptr<std::string>> Sources;
};

Table& Paths()
{
    static Table Instance;
    return Instance;
}

} // namespace

const char* BuildPath(const char* Key)
{
    Table& T = Paths();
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
