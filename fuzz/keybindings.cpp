// Key-binding files and binding texts from outside. The bytes are imported as a file and
// read as a binding text. Afterwards the manager holds its previous profile, or a complete
// valid one that survives an export and import unchanged; nothing may throw or crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "services/input_actions.h"

namespace {

// tmpfs when there is one: every export is fsynced.
std::string ScratchDir()
{
    const char* Base = std::getenv("TMPDIR");
    std::string Root = Base && *Base ? Base : "/tmp";
    if (std::filesystem::is_directory("/dev/shm"))
        Root = "/dev/shm";
    return Root + "/tarvik-fuzz-keybindings-" + std::to_string(::getpid());
}

struct Scratch
{
    std::string Dir = ScratchDir();
    std::string InputPath = Dir + "/input.json";
    std::string ExportPath = Dir + "/export.json";
    Scratch()
    {
        std::filesystem::create_directories(Dir);
        Input::Init(Dir + "/keybindings.json");
    }
    ~Scratch() { std::filesystem::remove_all(Dir); }
};

void Check(bool Condition, const char* What)
{
    if (!Condition) {
        std::fprintf(stderr, "keybindings fuzz: %s\n", What);
        std::abort();
    }
}

bool SameProfile(const Input::BindingProfile& A, const Input::BindingProfile& B)
{
    return A.Schema == B.Schema && A.Name == B.Name && A.BindingsByAction == B.BindingsByAction;
}

// Every registered action has an entry, no other id has one, and no slot is empty.
bool CompleteAndValid(const Input::Manager& M)
{
    const auto& Entries = M.GetProfile().BindingsByAction;
    if (Entries.size() != M.GetActions().size())
        return false;
    for (const Input::Action& Each : M.GetActions()) {
        const auto It = Entries.find(Each.ID);
        if (It == Entries.end())
            return false;
        for (const Input::Binding& Bound : It->second)
            if (!Bound.IsValid())
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static Scratch Files;
    Input::Manager& M = Input::GetManager();
    const std::string Bytes(reinterpret_cast<const char*>(Data), Size);

    Input::Binding Parsed;
    if (Input::Manager::BindingFromString(Bytes, Parsed)) {
        Check(Parsed.IsValid(), "BindingFromString accepted an invalid binding");
        Check(!Input::Manager::BindingToString(Parsed).empty(), "an accepted binding has no text");
    }

    FILE* File = std::fopen(Files.InputPath.c_str(), "wb");
    Check(File != nullptr, "cannot write the scratch file");
    std::fwrite(Data, 1, Size, File);
    std::fclose(File);

    const Input::BindingProfile Before = M.GetProfile();
    if (!M.ImportFromFile(Files.InputPath)) {
        Check(SameProfile(M.GetProfile(), Before), "a refused import changed the profile");
        return 0;
    }
    Check(CompleteAndValid(M), "an import left an incomplete or invalid profile");

    // What was loaded is written and read back unchanged (the schema is always written as 1).
    Input::BindingProfile Loaded = M.GetProfile();
    Loaded.Schema = Input::kSchema;
    Check(M.ExportToFile(Files.ExportPath), "export failed");
    Check(M.ImportFromFile(Files.ExportPath), "an exported file does not import");
    Check(SameProfile(M.GetProfile(), Loaded), "export and import changed the profile");
    return 0;
}
