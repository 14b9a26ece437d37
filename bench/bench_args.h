#pragma once
// The command line of every benchmark, taken as the programs take theirs: --help (or -h)
// prints the usage and the options and exits 0; an unknown option, a stray word or an
// option without its value prints the usage line and the reason to standard error and
// exits 2, before anything is measured. Programs on Google Benchmark also pass its own
// --benchmark_* flags through (InitBenchmark).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

struct Option
{
    const char* Name;
    // The value's placeholder ("N", "DIR"); nullptr for a flag.
    const char* Value;
    const char* Help;
};

// The --quick of most benchmarks.
inline constexpr Option kQuick{"--quick", nullptr, "smaller inputs and fewer runs, for a first look"};

class Args
{
public:
    // Ends the program on --help or a bad command line. With bFramework, arguments that begin
    // with "--benchmark_" are kept for Google Benchmark (FrameworkArgc, FrameworkArgv). With
    // an OperandsName ("NAME..."), words that are no option are taken as operands.
    Args(int argc, char** argv, std::initializer_list<Option> Options, bool bFramework = false,
         const char* OperandsName = nullptr)
        : Known(Options), OperandsName(OperandsName ? OperandsName : ""), Program(argc > 0 ? argv[0] : "bench"),
          bFramework(bFramework)
    {
        Kept.push_back(argc > 0 ? argv[0] : nullptr);
        for (int Index = 1; Index < argc; ++Index) {
            const std::string Arg = argv[Index];
            if (Arg == "--help" || Arg == "-h") {
                PrintHelp();
                std::exit(0);
            }
            if (bFramework && Arg.rfind("--benchmark_", 0) == 0) {
                Kept.push_back(argv[Index]);
                continue;
            }
            if (!this->OperandsName.empty() && Arg.rfind("-", 0) != 0) {
                Words.push_back(Arg);
                continue;
            }
            const std::string Name = Arg.substr(0, Arg.find('='));
            const Option* Found = Find(Name);
            if (!Found)
                Refuse((Arg.rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") + Arg);
            if (!Found->Value) {
                if (Name != Arg)
                    Refuse(Name + " takes no value");
                Values[Name] = "";
            } else if (Name != Arg) {
                Values[Name] = Arg.substr(Name.size() + 1);
            } else if (Index + 1 < argc) {
                Values[Name] = argv[++Index];
            } else {
                Refuse(Name + " needs a value (" + Found->Value + ")");
            }
        }
        Kept.push_back(nullptr);
    }

    bool Has(const char* Name) const { return Values.count(Name) != 0; }
    const std::vector<std::string>& Operands() const { return Words; }
    std::string Value(const char* Name, const std::string& Default = {}) const
    {
        const auto It = Values.find(Name);
        return It == Values.end() ? Default : It->second;
    }
    // A whole number of at least 1; the program ends with status 2 on anything else.
    int Count(const char* Name, int Default) const
    {
        if (!Has(Name))
            return Default;
        const std::string Text = Value(Name);
        char* End = nullptr;
        const long N = std::strtol(Text.c_str(), &End, 10);
        if (Text.empty() || *End != '\0' || N < 1 || N > 1000000000L)
            Refuse(std::string(Name) + " wants a whole number of at least 1, not '" + Text + "'");
        return int(N);
    }

    // What Google Benchmark is given: the program's name and the --benchmark_* flags.
    int FrameworkArgc() const { return int(Kept.size()) - 1; }
    char** FrameworkArgv() { return Kept.data(); }

    // The usage line and Reason on standard error; exit status 2.
    [[noreturn]] void Refuse(const std::string& Reason) const
    {
        std::fprintf(stderr, "%s%s: %s (--help lists the options)\n", UsageLine().c_str(), Program.c_str(),
                     Reason.c_str());
        std::exit(2);
    }

private:
    const Option* Find(const std::string& Name) const
    {
        for (const Option& Each : Known)
            if (Name == Each.Name)
                return &Each;
        return nullptr;
    }
    std::string UsageLine() const
    {
        return "Usage: " + Program + (Known.empty() ? "" : " [options]") + (bFramework ? " [--benchmark_...]" : "") +
               (OperandsName.empty() ? "" : " [" + OperandsName + "]") + "\n";
    }
    void PrintHelp() const
    {
        std::fputs(UsageLine().c_str(), stdout);
        if (!Known.empty())
            std::fputs("\n", stdout);
        for (const Option& Each : Known) {
            const std::string Left = std::string(Each.Name) + (Each.Value ? std::string(" ") + Each.Value : "");
            std::printf("  %-24s %s\n", Left.c_str(), Each.Help);
        }
        if (bFramework)
            std::fputs("\nGoogle Benchmark's --benchmark_* flags are passed on to it (--benchmark_filter=REGEX,\n"
                       "--benchmark_repetitions=N, --benchmark_list_tests, ...).\n",
                       stdout);
    }

    std::vector<Option> Known;
    std::string OperandsName;
    std::string Program;
    std::vector<std::string> Words;
    std::map<std::string, std::string> Values;
    std::vector<char*> Kept;
    bool bFramework = false;
};

// Args with the --benchmark_* flags passed through, then benchmark::Initialize on those after
// the program's Defaults (so that a flag on the command line wins); a flag the framework does
// not know ends the program with status 2 as well.
inline Args InitBenchmark(int argc, char** argv, std::initializer_list<Option> Options = {},
                          std::initializer_list<const char*> Defaults = {})
{
    Args Parsed(argc, argv, Options, true);
    std::vector<char*> Flags(Parsed.FrameworkArgv(), Parsed.FrameworkArgv() + Parsed.FrameworkArgc() + 1);
    // The framework only reorders the pointers; it writes into no string.
    for (const char* Flag : Defaults)
        Flags.insert(Flags.begin() + 1, const_cast<char*>(Flag));
    int Count = int(Flags.size()) - 1;
    benchmark::Initialize(&Count, Flags.data());
    if (Count > 1)
        Parsed.Refuse(std::string("unknown option ") + Flags[1]);
    return Parsed;
}

} // namespace bench
