#pragma once
// TrueType font bytes with their vertical metrics overwritten, for tests of fonts that claim
// absurd line heights. Only the numbers change; the table checksums are left stale, as a
// hand-edited font has them (FreeType does not check them).
#include <string>

namespace tarvik_test {

enum class FontMetricsPatch
{
    LineGap,        // hhea lineGap and OS/2 sTypoLineGap at 32767
    AllVerticalMax, // every ascent, descent and line gap of hhea and OS/2 at its largest
};

// The patched bytes; empty when Bytes holds no hhea and OS/2 table.
std::string PatchFontMetrics(const std::string& Bytes, FontMetricsPatch Patch);
// The same, read from FontFile and written to OutFile; false when either fails.
bool WritePatchedFont(const std::string& FontFile, const std::string& OutFile, FontMetricsPatch Patch);

} // namespace tarvik_test
