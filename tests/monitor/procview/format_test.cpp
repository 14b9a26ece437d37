// The process viewer's number formats and its text measuring and cutting on the cell grid
// (UTF-8 names from /proc and sysfs are cut between characters, never inside one).
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/core.h"
#include "monitor/dozaz_gpu_metrics.h"
#include "monitor/gltopwindow_view.h"
#include "text/gltheme.h"
#include "ui/glutf8.h"

namespace {

constexpr std::uint64_t kMiB = 1024ull * 1024ull;
constexpr std::uint64_t kGiB = 1024ull * kMiB;

std::string Repeat(const std::string& Piece, int Count)
{
    std::string Out;
    for (int i = 0; i < Count; ++i)
        Out += Piece;
    return Out;
}

bool IsValidUtf8(const std::string& Text)
{
    return GLUtf8::ValidPrefixLength(Text, int(Text.size())) == int(Text.size());
}

// No core: widths come from the 1920-pixel default screen and the estimated cell.
class format : public testing::Test
{
protected:
    void SetUp() override
    {
        Saved = p;
        p = nullptr;
        GLTheme::SetUIScale(1.0);
        GLTheme::SetTextScale(1.0);
    }
    void TearDown() override { p = Saved; }

    // The width of n cells at the font size.
    double Cells(int n, int FontPx = 14) const { return View.MeasureTextNdc(std::string(std::size_t(n), 'x'), FontPx); }

    DOZazView View{39000};
    Core* Saved = nullptr;
};

} // namespace

TEST_F(format, BytesPerSecond)
{
    const struct
    {
        double Value;
        const char* Text;
    } Cases[] = {
        {0.0, "0 B/s"},
        {1023.4, "1023 B/s"},
        {1024.0, "1.0 KB/s"},
        {1.5 * 1024 * 1024, "1.5 MB/s"},
        {1024.0 * 1024 * 1024, "1.0 GB/s"},
        {5.0 * 1024 * 1024 * 1024 * 1024, "5120.0 GB/s"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(DOZazView::FormatBytesPerSec(C.Value), C.Text) << C.Value;
}

TEST_F(format, Uptime)
{
    const struct
    {
        double Seconds;
        const char* Text;
    } Cases[] = {
        {59.0, "00h 00m"},
        {3661.0, "01h 01m"},
        {86400.0 + 3661.0, "1d 01h 01m"},
        {86399.9, "23h 59m"},
        {-5.0, "00h 00m"},
        {std::numeric_limits<double>::quiet_NaN(), "00h 00m"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(DOZazView::FormatUptime(C.Seconds), C.Text) << C.Seconds;
    // An absurd uptime still gives a whole text.
    EXPECT_FALSE(DOZazView::FormatUptime(std::numeric_limits<double>::infinity()).empty());
}

TEST_F(format, ProcessMemoryVramAndClocks)
{
    EXPECT_EQ(DOZazView::FormatProcessMemory(1048576 - 1), "1024M");
    EXPECT_EQ(DOZazView::FormatProcessMemory(1048576), "1.0G");
    EXPECT_EQ(DOZazView::FormatProcessMemory(0), "0M");
    EXPECT_EQ(DOZazView::FormatProcessVram(0), "-");
    EXPECT_EQ(DOZazView::FormatProcessVram(500 * kMiB), "500M");
    EXPECT_EQ(DOZazView::FormatProcessVram(kGiB), "1.0G");
    EXPECT_EQ(DOZazView::FormatGpuClock(-1), "-");
    EXPECT_EQ(DOZazView::FormatGpuClock(0), "0M");
    EXPECT_EQ(DOZazView::FormatGpuClock(1875), "1875M");
}

TEST_F(format, PowerPercent)
{
    const double Inf = std::numeric_limits<double>::infinity();
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double Power, Limit, Percent;
    } Cases[] = {
        {150.0, 300.0, 50.0}, {400.0, 300.0, 100.0}, {0.0, 300.0, 0.0},  {-1.0, 300.0, -1.0},
        {150.0, 0.0, -1.0},   {150.0, -1.0, -1.0},   {NaN, 300.0, -1.0}, {150.0, Inf, -1.0},
    };
    for (const auto& C : Cases)
        EXPECT_DOUBLE_EQ(DOZazGpuMetrics::ComputePowerPercent(C.Power, C.Limit), C.Percent) << C.Power << " " << C.Limit;
}

TEST_F(format, MeasureCountsCellsNotBytes)
{
    EXPECT_EQ(View.MeasureTextNdc("", 14), 0.0);
    // 14 px: a cell of lround(0.62 x 14) = 9 pixels of 1920.
    EXPECT_NEAR(View.MeasureTextNdc("abc", 14), 3 * 2.0 * 9 / 1920.0, 1e-12);
    EXPECT_DOUBLE_EQ(View.MeasureTextNdc(Repeat("\xC3\xA9", 20), 14), Cells(20)); // 20 x "é", 40 bytes
    EXPECT_DOUBLE_EQ(View.MeasureTextNdc(Repeat("\xE6\xBC\xA2", 4), 14), Cells(8)); // 4 x "漢", wide
    // Stray bytes count one cell each and are never read past.
    EXPECT_DOUBLE_EQ(View.MeasureTextNdc("\xFF\xE6\xBC", 14), Cells(3));
    // The gap of a label and value row: 0.75 of a space, at least 0.006.
    EXPECT_DOUBLE_EQ(View.LabelGap(14), 0.75 * Cells(1));
    EXPECT_DOUBLE_EQ(View.LabelGap(8), 0.006);
}

TEST_F(format, ElideKeepsWholeCharacters)
{
    const std::string Ascii = "abcdefgh";
    const std::string Accents = Repeat("\xC3\xA9", 20);   // "é" x 20: 2 bytes, 1 cell each
    const std::string Cjk = Repeat("\xE6\xBC\xA2\xE5\xAD\x97", 5); // "漢字" x 5: 3 bytes, 2 cells each
    const struct
    {
        const char* What;
        std::string Text;
        double Room;
        std::string Want;
    } Cases[] = {
        {"fits", Ascii, Cells(8), Ascii},
        {"6 cells: 3 bytes and the ellipsis", Ascii, Cells(6), "abc..."},
        {"2 cells: 2 bytes, no ellipsis", Ascii, Cells(2), "ab"},
        {"3 cells: the ellipsis alone", Ascii, Cells(3), "..."},
        {"between cells rounds down", Ascii, Cells(6) * 1.05, "abc..."},
        {"no room", Ascii, 0.0, ""},
        {"negative room", Ascii, -1.0, ""},
        {"empty", "", Cells(5), ""},
        {"accents in 10 cells", Accents, Cells(10), Repeat("\xC3\xA9", 7) + "..."},
        {"accents in 2 cells", Accents, Cells(2), Repeat("\xC3\xA9", 2)},
        {"wide in 8 cells", Cjk, Cells(8), "\xE6\xBC\xA2\xE5\xAD\x97..."},
        {"wide in 9 cells", Cjk, Cells(9), "\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2..."},
        // A wide character that does not fit whole is left out.
        {"wide in 3 cells", Cjk, Cells(3), "..."},
        {"wide in 2 cells", Cjk, Cells(2), "\xE6\xBC\xA2"},
        {"wide in 1 cell", Cjk, Cells(1), ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        const std::string Cut = View.ElideText(C.Text, 14, C.Room);
        EXPECT_EQ(Cut, C.Want);
        EXPECT_TRUE(IsValidUtf8(Cut));
        EXPECT_LE(View.MeasureTextNdc(Cut, 14), std::max(C.Room, 0.0) + 1e-12);
    }
}
