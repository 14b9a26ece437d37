// The playlist heading's fitting: the whole heading when it fits; else the name cut in its
// middle (start and end kept) before whole figures; else the figures alone, as many as fit
// whole. No figure is ever cut.
#include <gtest/gtest.h>

#include <string>

#include "deck_ui/diduro_heading_label.h"
#include "ui/glutf8.h"

namespace {

TEST(heading_label, FiguresStayWholeAndTheNameGivesWayInItsMiddle)
{
    DIDuroHeadingLabel Label;
    Label.SetHeading("Ünïcødé ✓ 日本語 のプレイリスト of the long evenings", {"500 tracks", "36.1h", "15.2 GB"});
    const std::string Figures = "500 tracks | 36.1h | 15.2 GB";
    EXPECT_EQ(Label.sText, "Ünïcødé ✓ 日本語 のプレイリスト of the long evenings - " + Figures);
    const int Whole = GLUtf8::DisplayWidth(Label.sText);
    EXPECT_EQ(Label.FittedText(Whole), Label.sText);
    for (const int Columns : {Whole - 1, 50, 40}) {
        SCOPED_TRACE(Columns);
        const std::string Shown = Label.FittedText(Columns);
        EXPECT_LE(GLUtf8::DisplayWidth(Shown), Columns);
        ASSERT_GE(Shown.size(), Figures.size());
        EXPECT_EQ(Shown.substr(Shown.size() - Figures.size()), Figures);
        EXPECT_NE(Shown.find("..."), std::string::npos);
        EXPECT_EQ(Shown.rfind("Ü", 0), 0u) << Shown; // the name's start
        EXPECT_NE(Shown.find("gs - "), std::string::npos) << Shown; // and its end
    }
    struct Case
    {
        int Columns;
        const char* Shown;
    };
    for (const Case& C : {Case{30, "500 tracks | 36.1h | 15.2 GB"}, Case{27, "500 tracks | 36.1h"},
                          Case{10, "500 tracks"}, Case{7, "5000..."}}) {
        if (C.Columns == 7)
            Label.SetHeading("House", {"5000000 tracks"});
        EXPECT_EQ(Label.FittedText(C.Columns), C.Shown) << C.Columns;
    }
    // Without figures the whole text gives way in its middle.
    Label.SetHeading("Internet Radio", {});
    EXPECT_EQ(Label.sText, "Internet Radio");
    EXPECT_EQ(Label.FittedText(14), "Internet Radio");
    EXPECT_EQ(GLUtf8::DisplayWidth(Label.FittedText(9)), 9);
}

} // namespace
