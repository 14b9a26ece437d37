// The tree's leak suppressions against a reply the project forgets to free: a 6-byte
// XGetWindowProperty buffer dropped without XFree is reported, with its stack, and the same
// program freeing it exits clean (what libX11 keeps for the process stays suppressed).
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include "build_paths.h"
#include "sanitizer_build.h"
#include "temp_dir.h"

namespace {

struct ChildRun
{
    int Status = -1;
    std::string Output;
};

// The child under the tree's suppressions alone, as the sanitizer runner gives them.
ChildRun RunChild(const char* Mode)
{
    tarvik_test::TempDir Dir;
    const std::string Out = Dir / "child.txt";
    const char* Asan = std::getenv("ASAN_OPTIONS");
    const std::string Command = "ASAN_OPTIONS='" + std::string(Asan ? Asan : "") + (Asan && *Asan ? ":" : "") +
                                "detect_leaks=1' LSAN_OPTIONS='suppressions=" +
                                tarvik_test::SourcePath("tests/support/lsan.supp") + ":print_suppressions=0' '" +
                                tarvik_test::BuildPath("x11_reply_child") + "' " + Mode + " > '" + Out + "' 2>&1";
    ChildRun Result;
    Result.Status = std::system(Command.c_str());
    Result.Output = tarvik_test::ReadFile(Out);
    return Result;
}

TEST(lsan_rules, DroppedX11ReplyIsReported)
{
    if (!SanitizedWithAddress())
        GTEST_SKIP() << "an AddressSanitizer build only";
    const ChildRun Freed = RunChild("free");
    ASSERT_NE(Freed.Output.find("read 6 bytes: tarvik"), std::string::npos) << Freed.Output;
    EXPECT_TRUE(WIFEXITED(Freed.Status) && WEXITSTATUS(Freed.Status) == 0) << Freed.Output;
    EXPECT_EQ(Freed.Output.find("LeakSanitizer"), std::string::npos) << Freed.Output;

    const ChildRun Dropped = RunChild("drop");
    ASSERT_NE(Dropped.Output.find("read 6 bytes: tarvik"), std::string::npos) << Dropped.Output;
    EXPECT_FALSE(WIFEXITED(Dropped.Status) && WEXITSTATUS(Dropped.Status) == 0) << Dropped.Output;
    EXPECT_NE(Dropped.Output.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos) << Dropped.Output;
    EXPECT_NE(Dropped.Output.find("XGetWindowProperty"), std::string::npos) << Dropped.Output;
}

} // namespace
