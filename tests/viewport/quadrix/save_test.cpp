// The Quadrix's save file: the text up to its first zero byte (the start-up pattern's tail is
// never the user's), binary, in the local share folder of a sandboxed data home; "saved" is logged only after a write that worked, and a failed one
// leaves the old file as it was. A new grid (a restart) goes on with the saved bytes, and the
// untouched test pattern never replaces a file that is there.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "log_watch.h"
#include "services/app_paths.h"
#include "temp_dir.h"
#include "viewport/quadrix.h"

namespace {

namespace fs = std::filesystem;

int QxSaveCount(const tarvik_test::LogWatch& Log, const std::string& Part)
{
    int N = 0;
    for (const std::string& Line : Log.Lines())
        N += Line.find(Part) != std::string::npos;
    return N;
}

class save : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* Old = std::getenv("XDG_DATA_HOME");
        bHadData = Old != nullptr;
        OldData = Old ? Old : "";
        setenv("XDG_DATA_HOME", (Temp / "data").c_str(), 1);
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Temp.Path(), "", Temp / "runtime");
        File = AppPaths::LocalShareDir() + "/quadrix.txt";
    }
    void TearDown() override
    {
        if (bHadData)
            setenv("XDG_DATA_HOME", OldData.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        AppPaths::SetCreateRuntimeSkeleton(true);
        AppPaths::SetDefaultRoots("", "", "");
    }

    tarvik_test::TempDir Temp{"tarvik-quadrix-save"};
    std::string File;
    bool bHadData = false;
    std::string OldData;
};

} // namespace

TEST_F(save, WritesTheTextUpToItsFirstZeroByteAndLogsOnlyAfterAWrite)
{
    ASSERT_EQ(File, Temp / "data/tarvik/quadrix.txt");
    std::string Typed = "hello";
    {
        // Typed over the grid: the letters go in before the pattern's byte 0.
        Quadrix Pattern;
        Pattern.Init();
        for (const char* C = "hello"; *C; ++C)
            Pattern.AddCharacter(C);
        Typed = Pattern.StrData;
    }
    ASSERT_EQ(Typed.size(), 5u + 128u);
    struct Case
    {
        const char* Name;
        bool bPattern;
        std::string Text;
        std::string Written;
    };
    for (const Case& C : {Case{"five letters", false, "hello", "hello"},
                          Case{"typed over the pattern", false, Typed, "hello"},
                          Case{"a zero byte between lines", false, std::string("ab\ncd\0ef\n", 9), "ab\ncd"},
                          Case{"the pattern", true, "", ""}}) {
        SCOPED_TRACE(C.Name);
        // The pattern is written only where no saved text is.
        fs::remove(File);
        Quadrix Q;
        if (C.bPattern)
            Q.Init();
        else
            Q.StrData = C.Text;
        tarvik_test::LogWatch Log;
        EXPECT_TRUE(Q.Save());
        EXPECT_EQ(tarvik_test::ReadFile(File), C.Written);
        EXPECT_EQ(fs::file_size(File), C.Written.size());
        EXPECT_EQ(QxSaveCount(Log, "quadrix.txt saved"), 1);
    }
}

TEST_F(save, AnUnwritableTargetLogsTheFailureAndKeepsWhatWasThere)
{
    // A folder in the file's place refuses the rename whoever runs the test.
    {
        fs::create_directories(File);
        tarvik_test::WriteFile(File + "/inside", "kept");
        Quadrix Q;
        Q.StrData = "second";
        tarvik_test::LogWatch Log;
        EXPECT_FALSE(Q.Save());
        EXPECT_EQ(QxSaveCount(Log, "quadrix.txt saved"), 0);
        EXPECT_EQ(QxSaveCount(Log, "quadrix.txt not saved: "), 1);
        EXPECT_EQ(tarvik_test::ReadFile(File + "/inside"), "kept");
        fs::remove_all(File);
    }
    // A folder without write permission, where the user's rights apply (not for root).
    Quadrix Q;
    Q.StrData = "first";
    ASSERT_TRUE(Q.Save());
    const fs::path Folder = fs::path(File).parent_path();
    fs::permissions(Folder, fs::perms::owner_read | fs::perms::owner_exec);
    if (access(Folder.c_str(), W_OK) == 0) {
        fs::permissions(Folder, fs::perms::owner_all);
        return;
    }
    Q.StrData = "second";
    tarvik_test::LogWatch Log;
    EXPECT_FALSE(Q.Save());
    fs::permissions(Folder, fs::perms::owner_all);
    EXPECT_EQ(QxSaveCount(Log, "quadrix.txt saved"), 0);
    EXPECT_EQ(QxSaveCount(Log, "quadrix.txt not saved: "), 1);
    EXPECT_EQ(tarvik_test::ReadFile(File), "first");
}

TEST_F(save, ARestartGoesOnWithTheSavedTextAndSavesItAgainByteForByte)
{
    // Every byte value but zero, which ends the saved text.
    std::string EveryByte;
    for (int Byte = 255; Byte >= 1; --Byte)
        EveryByte.push_back(char(Byte));
    struct Case
    {
        const char* Name;
        std::string Text;
    };
    for (const Case& C : {Case{"letters and lines", "first line\nsecond\r\n\tthird"},
                          Case{"every byte value", EveryByte}, Case{"empty", ""}}) {
        SCOPED_TRACE(C.Name);
        fs::remove(File);
        {
            Quadrix First;
            First.Init();
            EXPECT_FALSE(First.Load());
            First.StrData = C.Text;
            ASSERT_TRUE(First.Save());
        }
        ASSERT_EQ(tarvik_test::ReadFile(File), C.Text);

        // The restart: a new grid as the window makes it.
        Quadrix Second;
        Second.Init();
        ASSERT_TRUE(Second.Load());
        EXPECT_EQ(Second.StrData, C.Text);
        EXPECT_EQ(Second.StrPos, 0u);
        EXPECT_EQ(Second.Cursor.X, 0);
        EXPECT_EQ(Second.Cursor.Y, 0);
        ASSERT_TRUE(Second.Save());
        EXPECT_EQ(tarvik_test::ReadFile(File), C.Text);

        // Typing goes on at the start of the loaded text.
        Second.AddCharacter("!");
        ASSERT_TRUE(Second.Save());
        EXPECT_EQ(tarvik_test::ReadFile(File), "!" + C.Text);
    }
}

TEST_F(save, TheUntouchedPatternNeverReplacesASavedText)
{
    // A grid that started before another desktop saved (or could not read the file) holds
    // the pattern.
    Quadrix Early;
    Early.Init();
    EXPECT_FALSE(Early.Load());
    const std::string Pattern = Early.StrData;
    tarvik_test::WriteFile(File, "saved elsewhere");
    {
        tarvik_test::LogWatch Log;
        EXPECT_FALSE(Early.Save());
        EXPECT_EQ(QxSaveCount(Log, "quadrix.txt saved"), 0);
        EXPECT_EQ(QxSaveCount(Log, "quadrix.txt not saved: "), 1);
        EXPECT_EQ(tarvik_test::ReadFile(File), "saved elsewhere");
    }
    // An unreadable file (a folder in its place) keeps the pattern and is not replaced.
    fs::remove(File);
    fs::create_directories(File);
    {
        Quadrix Q;
        Q.Init();
        tarvik_test::LogWatch Log;
        EXPECT_FALSE(Q.Load());
        EXPECT_EQ(Q.StrData, Pattern);
        EXPECT_EQ(QxSaveCount(Log, "quadrix.txt not loaded: "), 1);
        EXPECT_FALSE(Q.Save());
        EXPECT_TRUE(fs::is_directory(File));
    }
    fs::remove_all(File);
    // Once edited, the text is the user's and is written.
    Early.AddCharacter("x");
    tarvik_test::WriteFile(File, "saved elsewhere");
    ASSERT_TRUE(Early.Save());
    EXPECT_EQ(tarvik_test::ReadFile(File), "x");
}

TEST_F(save, AFileWithAZeroByteLoadsUpToItAndTheNextSaveDropsTheRest)
{
    // As the pattern's tail was once saved after the typed letters.
    std::string Old = "Hi";
    {
        Quadrix Pattern;
        Pattern.Init();
        Old += Pattern.StrData;
    }
    tarvik_test::WriteFile(File, Old);
    Quadrix Q;
    Q.Init();
    ASSERT_TRUE(Q.Load());
    EXPECT_EQ(Q.StrData, "Hi");
    ASSERT_TRUE(Q.Save());
    EXPECT_EQ(tarvik_test::ReadFile(File), "Hi");
}
