// The sanitizer runner's options against a fault of GCC 12's LeakSanitizer: when a thread's
// dynamic TLS block lies 16 bytes past a page boundary, its __tls_get_addr hook takes the 16
// bytes before it (the allocator's own chunk header) for an old glibc's {size, start} and the
// exit-time scan reads from a stack-depot id as an address ("Tracer caught signal 11"). The
// runner switches that hook off; the dynamic linker's allocations still count as reachable, so
// the blocks' contents are still scanned.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include "build_paths.h"
#include "sanitizer_build.h"
#include "temp_dir.h"

namespace {

TEST(leak_scan, ThreadBlockAtPageOffsetSixteenExitsCleanly)
{
    if (!SanitizedWithAddress())
        GTEST_SKIP() << "an AddressSanitizer build only";
    const char* Runner = std::getenv("ASAN_OPTIONS");
    // With the quarantine off, freed chunks come back at once, so the child can place the block.
    const std::string Options = std::string(Runner ? Runner : "") + (Runner && *Runner ? ":" : "") +
                                "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
    tarvik_test::TempDir Dir;
    const std::string Out = Dir / "child.txt";
    const std::string Command = "ASAN_OPTIONS='" + Options + "' '" + tarvik_test::BuildPath("leak_scan_child") + "' '" + tarvik_test::BuildPath("leak_scan_module") +
                                "' > '" + Out + "' 2>&1";
    const int Status = std::system(Command.c_str());
    const std::string Text = tarvik_test::ReadFile(Out);
    ASSERT_NE(Text.find("block at page offset 0x10"), std::string::npos) << "the layout was not reached:\n" << Text;
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Text;
}

} // namespace
