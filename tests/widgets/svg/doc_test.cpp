// The SVG document parser: tag scanning, the style cascade, colours, transforms, shapes, the
// view box, the error line, the point cap, non-finite numbers, and GLSVG::Load on files.
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "log_watch.h"
#include "svg_test_util.h"
#include "temp_dir.h"
#include "widgets/glsvg_internal.h"

using namespace GLSVGInternal;
using namespace svg_test;

namespace {

const std::string kErrorLine = "<Error> GLSVG::Load() - Could not parse SVG 'mem.svg'";

class doc : public testing::Test
{
protected:
    void SetUp() override { p = &Root; }
    void TearDown() override { p = nullptr; }

    // A fresh widget loaded from Text (SVGPath "mem.svg").
    void Load(const std::string& Text, std::size_t MaxPoints = kMaxDocumentPoints)
    {
        Widget.ClearGeometry();
        Widget.SVGPath = "mem.svg";
        bResult = LoadDocument(Widget, Text, MaxPoints);
    }
    // One shape element inside an svg root.
    void LoadShape(const std::string& Element) { Load("<svg>" + Element + "</svg>"); }

    std::vector<std::string> LogLines() const { return Watch.Lines(); }

    Core Root;
    GLSVG Widget;
    bool bResult = false;
    tarvik_test::LogWatch Watch;
};

void ExpectColor(const GLColor& Got, float R, float G, float B, float A, const std::string& What)
{
    EXPECT_NEAR(Got.R, R, 1e-6) << What;
    EXPECT_NEAR(Got.G, G, 1e-6) << What;
    EXPECT_NEAR(Got.B, B, 1e-6) << What;
    EXPECT_NEAR(Got.Alpha, A, 1e-6) << What;
}

const char* kSquare = R"~(<path d="M0 0 L1 0 L1 1 Z")~";

// ---- Tag scanner ------------------------------------------------------------------------

TEST_F(doc, TagScannerReadsNamesFlagsAndAttributesAsWritten)
{
    struct Case
    {
        const char* Text;
        bool bFound;
        const char* Name;
        bool bClosing, bSelfClosing;
        std::map<std::string, std::string> Attrs;
    };
    const std::vector<Case> Cases = {
        {R"~(<rect x="1" y='2'/>)~", true, "rect", false, true, {{"x", "1"}, {"y", "2"}}},
        {R"~(<Circle CX="5" Cy=6 R = "2" >)~", true, "circle", false, false, {{"cx", "5"}, {"cy", "6"}, {"r", "2"}}},
        {"</ g >", true, "g", true, false, {}},
        {R"~(<rect hidden x="1" x="3"/>)~", true, "rect", false, true, {{"hidden", ""}, {"x", "3"}}},
        // Values are kept as written: no entities decoded, no white space folded.
        {R"~(<a b="&amp;x" c=" 1  2 ">)~", true, "a", false, false, {{"b", "&amp;x"}, {"c", " 1  2 "}}},
        // A ">" inside quotes ends the tag; the open quote runs to the end of the body.
        {R"~(<rect width="5" title="a>b" height="5"/>)~", true, "rect", false, false, {{"width", "5"}, {"title", "a"}}},
        // Comments, processing instructions and declarations are passed over.
        {R"~(<?xml version="1.0"?><!DOCTYPE svg><!-- <rect/> --><line/>)~", true, "line", false, true, {}},
        {"<!-- unterminated <rect/>", false, "", false, false, {}},
        // A declaration ends at its first ">", here the one of the tag inside it.
        {"<?xml <rect/>", false, "", false, false, {}},
        {"<rect", false, "", false, false, {}},
        {"text <", false, "", false, false, {}},
        {"no tags", false, "", false, false, {}},
    };
    for (const Case& C : Cases) {
        Tag T;
        ASSERT_EQ(NextTag(C.Text, 0, T), C.bFound) << C.Text;
        if (!C.bFound)
            continue;
        EXPECT_EQ(T.Name, C.Name) << C.Text;
        EXPECT_EQ(T.bClosing, C.bClosing) << C.Text;
        EXPECT_EQ(T.bSelfClosing, C.bSelfClosing) << C.Text;
        EXPECT_EQ(T.Attrs, C.Attrs) << C.Text;
    }
    // End is just past the ">", where the next scan starts.
    const std::string Two = "<g><rect/>";
    Tag T;
    ASSERT_TRUE(NextTag(Two, 0, T));
    EXPECT_EQ(T.End, 3u);
    ASSERT_TRUE(NextTag(Two, T.End, T));
    EXPECT_EQ(T.Name, "rect");
    EXPECT_FALSE(NextTag(Two, T.End, T));
}

TEST_F(doc, GreaterThanInsideQuotesEndsTheTag)
{
    LoadShape(R"~(<rect width="5" title="a>b" height="5"/>)~");
    ASSERT_EQ(Widget.Shapes.size(), 1u);
    // The height after the ">" is never read: a zero-height rectangle, still added.
    EXPECT_TRUE(SameContours(Widget.Shapes[0].Contours, {{{{0, 0}, {5, 0}, {5, 0}, {0, 0}, {0, 0}}, true}}))
        << Describe(Widget.Shapes[0].Contours);
}

// ---- Colours ----------------------------------------------------------------------------

TEST_F(doc, NamedColoursSetAllFourChannels)
{
    struct Case
    {
        const char* Name;
        float R, G, B, A;
    };
    const std::vector<Case> Cases = {
        {"black", 0, 0, 0, 1},        {"white", 1, 1, 1, 1},     {"red", 1, 0, 0, 1},
        {"green", 0, 0.5f, 0, 1},     {"blue", 0, 0, 1, 1},      {"yellow", 1, 1, 0, 1},
        {"cyan", 0, 1, 1, 1},         {"magenta", 1, 0, 1, 1},   {"gray", 0.5f, 0.5f, 0.5f, 1},
        {"grey", 0.5f, 0.5f, 0.5f, 1}, {"orange", 1, 0.647f, 0, 1}, {"purple", 0.5f, 0, 0.5f, 1},
        {"brown", 0.647f, 0.165f, 0.165f, 1}, {"transparent", 0, 0, 0, 0},
    };
    for (const Case& C : Cases) {
        GLColor Color(0.3f, 0.3f, 0.3f, 0.5f);
        ASSERT_TRUE(ParseColor(C.Name, Color)) << C.Name;
        ExpectColor(Color, C.R, C.G, C.B, C.A, C.Name);
    }
}

TEST_F(doc, ColourSyntaxKeepsAlphaOrFailsUnchanged)
{
    struct Case
    {
        const char* Text;
        bool bOk;
        float R, G, B, A;
    };
    // The colour starts as (0.3, 0.3, 0.3, 0.5); only names replace the alpha.
    const std::vector<Case> Cases = {
        {"#f00", true, 1, 0, 0, 0.5f},
        {"#ff0000", true, 1, 0, 0, 0.5f},
        {"#FF000080", true, 1, 0, 0, 0.5f},
        {"#1a2", true, 17.0f / 255, 170.0f / 255, 34.0f / 255, 0.5f},
        {"#102030", true, 16.0f / 255, 32.0f / 255, 48.0f / 255, 0.5f},
        {"rgb(255,0,0)", true, 1, 0, 0, 0.5f},
        {"rgba(255, 0, 0, 0.5)", true, 1, 0, 0, 0.5f},
        {"rgb(300 -5 127.5)", true, 1, 0, 0.5f, 0.5f},
        {"RED", true, 1, 0, 0, 1},
        {"  red  ", true, 1, 0, 0, 1},
        {"none", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
        {"#12", false, 0, 0, 0, 0},
        {"#12345", false, 0, 0, 0, 0},
        {"#abz", false, 0, 0, 0, 0},
        {"#gg0000", false, 0, 0, 0, 0},
        {"rgb(100%,0%,0%)", false, 0, 0, 0, 0},
        {"rgb(255,0)", false, 0, 0, 0, 0},
        {"rgb 255,0,0", false, 0, 0, 0, 0},
        {"rgb(255,0,0", false, 0, 0, 0, 0},
        {"rgb(1e999,0,0)", false, 0, 0, 0, 0},
        {"rgb(nan,0,0)", false, 0, 0, 0, 0},
        {"currentColor", false, 0, 0, 0, 0},
        {"url(#gradient)", false, 0, 0, 0, 0},
        {"pink", false, 0, 0, 0, 0},
    };
    for (const Case& C : Cases) {
        GLColor Color(0.3f, 0.3f, 0.3f, 0.5f);
        EXPECT_EQ(ParseColor(C.Text, Color), C.bOk) << C.Text;
        if (C.bOk)
            ExpectColor(Color, C.R, C.G, C.B, C.A, C.Text);
        else
            ExpectColor(Color, 0.3f, 0.3f, 0.3f, 0.5f, C.Text);
    }
}

TEST_F(doc, FillsResolveThroughTheCascade)
{
    struct Case
    {
        const char* Document;
        bool bHasFill;
        float R, G, B, A;
    };
    const std::vector<Case> Cases = {
        // Nothing named: the widget's colour, opaque.
        {R"~(<svg><path d="M0 0 L1 0 L1 1 Z"/></svg>)~", true, 0.12f, 0.68f, 0.2f, 1},
        {R"~(<svg><path fill="red" d="M0 0 L1 0 L1 1 Z"/></svg>)~", true, 1, 0, 0, 1},
        {R"~(<svg><path fill="#ff000080" d="M0 0 L1 0 L1 1 Z"/></svg>)~", true, 1, 0, 0, 1},
        {R"~(<svg><path fill="rgba(255,0,0,0.5)" d="M0 0 L1 0 L1 1 Z"/></svg>)~", true, 1, 0, 0, 1},
        // A colour that does not parse leaves the inherited paint.
        {R"~(<svg><path fill="rgb(100%,0%,0%)" d="M0 0 L1 0 L1 1 Z"/></svg>)~", true, 0.12f, 0.68f, 0.2f, 1},
        {R"~(<svg fill="blue"><path fill="url(#g)" d="M0 0 L1 0 L1 1 Z"/></svg>)~", true, 0, 0, 1, 1},
        {R"~(<svg><path fill="transparent" d="M0 0 L1 0 L1 1 Z"/></svg>)~", true, 0, 0, 0, 0},
        // Presentation attributes override the style attribute.
        {R"~(<svg><path style="fill:blue" fill="red" d="M0 0 L1 0 L1 1 Z"/></svg>)~", true, 1, 0, 0, 1},
        {R"~(<svg><path style=" FILL : blue ; stroke" d="M0 0 L1 0 L1 1 Z"/></svg>)~", true, 0, 0, 1, 1},
        // A group's none reaches children without a fill of their own.
        {R"~(<svg><g fill="none"><path d="M0 0 L1 0 L1 1 Z"/></g></svg>)~", false, 0.12f, 0.68f, 0.2f, 1},
        {R"~(<svg><g fill="NONE"><path fill="red" d="M0 0 L1 0 L1 1 Z"/></g></svg>)~", true, 1, 0, 0, 1},
        // A fill set inside a group ends at its closing tag.
        {R"~(<svg><g fill="red"></g><path d="M0 0 L1 0 L1 1 Z"/></svg>)~", true, 0.12f, 0.68f, 0.2f, 1},
        // A self-closing group pushes nothing.
        {R"~(<svg><g fill="red"/><path d="M0 0 L1 0 L1 1 Z"/></svg>)~", true, 0.12f, 0.68f, 0.2f, 1},
        // A stray closing g pops the enclosing state; one at the outermost level is ignored.
        {R"~(<svg fill="red"><g fill="blue"></g></g><path d="M0 0 L1 0 L1 1 Z"/></svg>)~", true, 0.12f, 0.68f, 0.2f, 1},
        {R"~(</g></svg><g fill="red"><path d="M0 0 L1 0 L1 1 Z"/>)~", true, 1, 0, 0, 1},
        // Other elements are no containers: a shape in defs is drawn with the group's state.
        {R"~(<svg fill="red"><defs fill="blue"><path d="M0 0 L1 0 L1 1 Z"/></defs></svg>)~", true, 1, 0, 0, 1},
    };
    for (const Case& C : Cases) {
        Load(C.Document);
        ASSERT_EQ(Widget.Shapes.size(), 1u) << C.Document;
        const GLSVG::Shape& S = Widget.Shapes[0];
        EXPECT_EQ(S.bHasFill, C.bHasFill) << C.Document;
        EXPECT_FALSE(S.bHasStroke) << C.Document;
        ExpectColor(S.Fill, C.R, C.G, C.B, C.A, C.Document);
    }
}

TEST_F(doc, StrokesAndOpacitiesFoldIntoTheShape)
{
    struct Case
    {
        const char* Attributes;
        bool bHasStroke;
        double Width;
        float FillAlpha, StrokeAlpha;
    };
    const std::vector<Case> Cases = {
        {R"~(stroke="black")~", true, 1, 1, 1},
        {R"~(stroke="black" stroke-width="0")~", false, 0, 1, 1},
        {R"~(stroke="black" stroke-width="-3")~", false, 0, 1, 1},
        {R"~(stroke="black" stroke-width="2.5px")~", true, 2.5, 1, 1},
        {R"~(stroke="black" stroke-width="inf")~", false, 0, 1, 1},
        {R"~(stroke="black" stroke-width="nan")~", false, 0, 1, 1},
        {R"~(stroke="black" stroke-width="1e999")~", false, 0, 1, 1},
        {R"~(stroke="none" stroke-width="3")~", false, 3, 1, 1},
        {R"~(stroke="#00f" opacity="0.5" fill-opacity="0.5" stroke-opacity="0.5")~", true, 1, 0.25f, 0.25f},
        {R"~(opacity="2")~", false, 1, 1, 1},
        {R"~(fill-opacity="-1")~", false, 1, 0, 1},
        {R"~(fill-opacity="abc")~", false, 1, 0, 1},
        {R"~(fill-opacity="nan")~", false, 1, 0, 1},
        {R"~(fill-opacity="inf")~", false, 1, 0, 1},
        {R"~(style="opacity:0.5;fill-opacity:0.8" fill-opacity="0.4")~", false, 1, 0.2f, 0.5f},
    };
    for (const Case& C : Cases) {
        LoadShape(std::string("<rect width=\"1\" height=\"1\" ") + C.Attributes + "/>");
        ASSERT_EQ(Widget.Shapes.size(), 1u) << C.Attributes;
        const GLSVG::Shape& S = Widget.Shapes[0];
        EXPECT_EQ(S.bHasStroke, C.bHasStroke) << C.Attributes;
        EXPECT_DOUBLE_EQ(S.StrokeWidth, C.Width) << C.Attributes;
        EXPECT_NEAR(S.Fill.Alpha, C.FillAlpha, 1e-6) << C.Attributes;
        EXPECT_NEAR(S.Stroke.Alpha, C.StrokeAlpha, 1e-6) << C.Attributes;
    }
    // A group's opacity is inherited as a value: a child's own opacity replaces it.
    Load(R"~(<svg><g opacity="0.5"><rect width="1" height="1"/><rect width="1" height="1" opacity="0.8"/></g></svg>)~");
    ASSERT_EQ(Widget.Shapes.size(), 2u);
    EXPECT_NEAR(Widget.Shapes[0].Fill.Alpha, 0.5f, 1e-6);
    EXPECT_NEAR(Widget.Shapes[1].Fill.Alpha, 0.8f, 1e-6);
    // The fill alpha multiplies the colour's own.
    Load(R"~(<svg><rect width="1" height="1" fill="transparent" opacity="0.5"/></svg>)~");
    ASSERT_EQ(Widget.Shapes.size(), 1u);
    EXPECT_EQ(Widget.Shapes[0].Fill.Alpha, 0.0f);
}

// ---- Numbers and transforms -------------------------------------------------------------

TEST_F(doc, NumberListsStopAtTheFirstUnreadableNumber)
{
    struct Case
    {
        std::string Text;
        bool bOk;
        std::vector<double> Numbers;
    };
    const std::vector<Case> Cases = {
        {"1,2 3", true, {1, 2, 3}},
        {" 10-5 , .5.5 1e2 ", true, {10, -5, 0.5, 0.5, 100}},
        {"", false, {}},
        {" , ", false, {}},
        {"1 2px", false, {1, 2}},
        {"1 nan 2", false, {1}},
        {"1 1e999", false, {1}},
        {"-inf", false, {}},
        {std::string("1 2\0 3", 6), true, {1, 2}},
    };
    for (const Case& C : Cases) {
        std::vector<double> Numbers{99};
        EXPECT_EQ(ParseNumberList(C.Text, Numbers), C.bOk) << C.Text;
        EXPECT_EQ(Numbers, C.Numbers) << C.Text;
    }
    // Points pair the numbers; an odd last one is dropped.
    const std::vector<Pt> Points = ParsePoints("0,0 10,0 10,10 5");
    ASSERT_EQ(Points.size(), 3u);
    EXPECT_EQ(Points[2].X, 10);
    EXPECT_TRUE(ParsePoints("5").empty());
}

TEST_F(doc, TransformsComposeLeftToRight)
{
    struct Case
    {
        const char* Text;
        Pt In, Out;
    };
    const std::vector<Case> Cases = {
        {"translate(10 0) scale(2)", {1, 1}, {12, 2}},
        {"scale(2) translate(10 0)", {1, 1}, {22, 2}},
        {"translate(5)", {1, 1}, {6, 1}},
        {"scale(2 3)", {1, 1}, {2, 3}},
        {"rotate(90 5 5)", {10, 5}, {5, 10}},
        {"rotate(90)", {1, 0}, {0, 1}},
        {"rotate(45deg)", {1, 0}, {std::sqrt(0.5), std::sqrt(0.5)}},
        {"skewX(45)", {1, 1}, {2, 1}},
        {"skewY(45)", {1, 1}, {1, 2}},
        {"matrix(1 2 3 4 5 6)", {1, 1}, {9, 12}},
        {"MATRIX(1,2,3,4,5,6)", {1, 1}, {9, 12}},
        // A comma between transforms ends the list.
        {"translate(5,5), scale(2)", {1, 1}, {6, 6}},
        // Unknown names and too few numbers contribute the identity.
        {"spin(3) translate(1 1)", {1, 1}, {2, 2}},
        {"matrix(1 2 3) translate(1 1)", {1, 1}, {2, 2}},
        {"translate(nan 4) translate(1 1)", {1, 1}, {2, 2}},
        {"translate(1 2", {1, 1}, {1, 1}},
        {"translate", {1, 1}, {1, 1}},
        {"translate(", {1, 1}, {1, 1}},
    };
    for (const Case& C : Cases) {
        const Pt Got = ParseTransform(C.Text).Apply(C.In);
        EXPECT_NEAR(Got.X, C.Out.X, 1e-9) << C.Text;
        EXPECT_NEAR(Got.Y, C.Out.Y, 1e-9) << C.Text;
    }
    // Group transforms compose with the element's own.
    Load(R"~(<svg><g transform="translate(10,0)"><rect width="5" height="5"/></g>
            <g transform="scale(2)"><g transform="translate(1 1)"><line x1="1" y1="1" x2="2" y2="1" transform="rotate(90 1 1)"/></g></g></svg>)~");
    ASSERT_EQ(Widget.Shapes.size(), 2u);
    EXPECT_TRUE(SameContours(Widget.Shapes[0].Contours, {{{{10, 0}, {15, 0}, {15, 5}, {10, 5}, {10, 0}}, true}}))
        << Describe(Widget.Shapes[0].Contours);
    EXPECT_TRUE(SameContours(Widget.Shapes[1].Contours, {{{{4, 4}, {4, 6}}, false}}, 1e-9))
        << Describe(Widget.Shapes[1].Contours);
}

// ---- Shapes -----------------------------------------------------------------------------

TEST_F(doc, BasicShapesGiveTheirContours)
{
    struct Case
    {
        const char* Element;
        std::vector<ExpectedContour> Want;
    };
    const std::vector<Case> Cases = {
        {R"~(<rect x="1" y="2" width="3" height="4"/>)~", {{{{1, 2}, {4, 2}, {4, 6}, {1, 6}, {1, 2}}, true}}},
        // A width without a height: a zero-height contour that is still added.
        {R"~(<rect width="4"/>)~", {{{{0, 0}, {4, 0}, {4, 0}, {0, 0}, {0, 0}}, true}}},
        // Units are never converted.
        {R"~(<rect width="4px" height="50%" x="2em"/>)~", {{{{2, 0}, {6, 0}, {6, 50}, {2, 50}, {2, 0}}, true}}},
        {R"~(<line x1="1" y1="2" x2="3" y2="4"/>)~", {{{{1, 2}, {3, 4}}, false}}},
        {R"~(<polygon points="0,0 10,0 10,10 5"/>)~", {{{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, true}}},
        {R"~(<polyline points="0 0 10 0 10 10"/>)~", {{{{0, 0}, {10, 0}, {10, 10}}, false}}},
        // The points before a non-finite number remain.
        {R"~(<polygon points="0 0 10 0 nan 5 10 10"/>)~", {{{{0, 0}, {10, 0}, {0, 0}}, true}}},
        {R"~(<path d="M 0 0 L 10 10 L 5 -"/><path d="M 1 1 L 2 2 M 3 3 L x"/>)~", {{{{1, 1}, {2, 2}}, false}}},
    };
    for (const Case& C : Cases) {
        LoadShape(C.Element);
        ASSERT_EQ(Widget.Shapes.size(), 1u) << C.Element;
        EXPECT_TRUE(SameContours(Widget.Shapes[0].Contours, C.Want)) << C.Element << " gave "
                                                                     << Describe(Widget.Shapes[0].Contours);
    }

    // Circles and ellipses: 96 points from angle 0 and the first again; any radius accepted.
    struct Round
    {
        const char* Element;
        double Cx, Cy, Rx, Ry;
    };
    const std::vector<Round> Rounds = {
        {R"~(<circle cx="5" cy="6" r="2"/>)~", 5, 6, 2, 2},
        {R"~(<SVG><Circle CX="5" CY="6" R="2"/></SVG>)~", 5, 6, 2, 2},
        {R"~(<circle r="3"/>)~", 0, 0, 3, 3},
        {R"~(<circle r="1e999" cx="inf"/>)~", 0, 0, 0, 0},
        {R"~(<ellipse cx="1" cy="2" rx="4" ry="-2"/>)~", 1, 2, 4, -2},
    };
    for (const Round& R : Rounds) {
        LoadShape(R.Element);
        ASSERT_EQ(Widget.Shapes.size(), 1u) << R.Element;
        const GLSVG::Contour& C = Widget.Shapes[0].Contours.at(0);
        ASSERT_EQ(C.Points.size(), 97u) << R.Element;
        EXPECT_TRUE(C.bClosed);
        EXPECT_NEAR(C.Points[0].first, R.Cx + R.Rx, 1e-12) << R.Element;
        EXPECT_NEAR(C.Points[24].second, R.Cy + R.Ry, 1e-12) << R.Element;
        EXPECT_EQ(C.Points[96], C.Points[0]);
    }

    // Elements outside the subset, and shapes without geometry, draw nothing.
    LoadShape(R"~(<text x="1">hi</text><image width="5" height="5"/><path/><polygon/><use/>)~");
    EXPECT_TRUE(Widget.Shapes.empty());
    EXPECT_FALSE(bResult);
}

TEST_F(doc, NothingNonFiniteReachesTheShapes)
{
    // Overflow after flattening or after the transform leaves the shape out; the others stay.
    const std::vector<const char*> Overflowing = {
        R"~(<rect width="5" height="5" transform="matrix(1e308 0 0 1e308 0 0) scale(10)"/>)~",
        R"~(<path d="M -1e308 0 A 1 1 0 0 1 1e308 0"/>)~",
        R"~(<path d="M 1e308 0 l 1e308 0 l 1 1"/>)~",
        R"~(<path d="M 0 0 L 1 1" transform="translate(1e308) translate(1e308)"/>)~",
    };
    for (const char* Element : Overflowing) {
        LoadShape(std::string(Element) + R"~(<rect width="1" height="1"/>)~");
        ASSERT_EQ(Widget.Shapes.size(), 1u) << Element;
        EXPECT_EQ(Widget.Shapes[0].Contours[0].Points[1], std::make_pair(1.0, 0.0)) << Element;
    }
    // Non-finite attribute numbers read as their fallback, 0.
    LoadShape(R"~(<rect x="nan" y="-inf" width="1e999" height="2"/>)~");
    ASSERT_EQ(Widget.Shapes.size(), 1u);
    EXPECT_TRUE(SameContours(Widget.Shapes[0].Contours, {{{{0, 0}, {0, 0}, {0, 2}, {0, 2}, {0, 0}}, true}}));
}

// ---- View box and the whole load --------------------------------------------------------

TEST_F(doc, ViewBoxIsTakenFromTheRawText)
{
    struct Case
    {
        const char* Document;
        double X, Y, W, H;
    };
    const std::vector<Case> Cases = {
        {R"~(<svg viewBox="0 0 24 24">)~", 0, 0, 24, 24},
        {R"~(<svg viewBox='-2,-3 10 20 99'>)~", -2, -3, 10, 20},
        {R"~(<svg viewBox="0 0 0 0">)~", 0, 0, 1e-9, 1e-9},
        {R"~(<svg viewBox="0 0 -5 8">)~", 0, 0, 1e-9, 8},
        // The list parser fails at a unit or a non-finite number: the box is ignored.
        {R"~(<svg viewBox="0 0 24 24px">)~", 0, 0, 1, 1},
        {R"~(<svg viewBox="0 0 1e999 24">)~", 0, 0, 1, 1},
        {R"~(<svg viewBox="0 0 24">)~", 0, 0, 1, 1},
        {R"~(<svg viewBox = "0 0 24 24">)~", 0, 0, 1, 1},
        {R"~(<svg viewbox="0 0 24 24">)~", 0, 0, 1, 1},
        {R"~(<svg width="16" height="16">)~", 0, 0, 1, 1},
        // The first occurrence counts, inside a comment too.
        {R"~(<!-- viewBox="0 0 8 8" --><svg viewBox="0 0 24 24">)~", 0, 0, 8, 8},
    };
    for (const Case& C : Cases) {
        Load(std::string(C.Document) + kSquare + "/></svg>");
        EXPECT_TRUE(bResult) << C.Document;
        EXPECT_DOUBLE_EQ(Widget.ViewX, C.X) << C.Document;
        EXPECT_DOUBLE_EQ(Widget.ViewY, C.Y) << C.Document;
        EXPECT_DOUBLE_EQ(Widget.ViewW, C.W) << C.Document;
        EXPECT_DOUBLE_EQ(Widget.ViewH, C.H) << C.Document;
    }
}

TEST_F(doc, DocumentWithoutShapesLogsTheError)
{
    const std::vector<std::string> Empty = {
        "not an svg at all",
        "<svg viewBox=\"0 0 16 16\"><g/></svg>",
        "<svg><path d=\"M 0 0\"/><polyline/></svg>" + std::string(),
        "<!-- <rect width=\"5\"/>",
        "<svg><rect width=\"5\" height=\"5\" transform=\"scale(1e308) scale(1e308)\"/></svg>",
    };
    for (const std::string& Text : Empty) {
        Watch.Reset();
        Load(Text);
        EXPECT_FALSE(bResult) << Text;
        EXPECT_FALSE(Widget.bLoaded) << Text;
        EXPECT_EQ(LogLines(), std::vector<std::string>{kErrorLine}) << Text;
    }
    // Without a core object nothing is written.
    p = nullptr;
    Watch.Reset();
    Load("<svg/>");
    EXPECT_FALSE(bResult);
    EXPECT_TRUE(LogLines().empty());
    // An unterminated tag ends the scan; the shapes before it remain.
    p = &Root;
    Load(R"~(<svg><rect width="1" height="1"/><rect width="2)~");
    EXPECT_TRUE(bResult);
    EXPECT_EQ(Widget.Shapes.size(), 1u);
}

TEST_F(doc, FlattenedPointsAreCappedPerDocument)
{
    // 43240 circles of 97 points and one polyline fill the cap of 4194304 exactly.
    std::string Circles = "<svg>";
    for (int I = 0; I < 43240; ++I)
        Circles += "<circle r=\"1\"/>";
    auto Polyline = [](int Count) {
        std::string Points;
        for (int I = 0; I < Count; ++I)
            Points += std::to_string(I) + " 0 ";
        return "<polyline points=\"" + Points + "\"/>";
    };
    ASSERT_EQ(43240u * 97u + 24u, kMaxDocumentPoints);
    Load(Circles + Polyline(24) + "</svg>");
    EXPECT_TRUE(bResult);
    EXPECT_EQ(Widget.Shapes.size(), 43241u);

    Watch.Reset();
    Load(Circles + Polyline(25) + "</svg>");
    EXPECT_FALSE(bResult);
    EXPECT_FALSE(Widget.bLoaded);
    EXPECT_TRUE(Widget.Shapes.empty());
    EXPECT_EQ(LogLines(), std::vector<std::string>{kErrorLine});

    // One path asking for more than the cap stops as soon as it passes it.
    std::string Arcs = "<svg><rect width=\"1\" height=\"1\"/><path d=\"M0 0";
    for (int I = 0; I < 44000; ++I)
        Arcs += " a600 600 0 0 1 1200 0";
    Load(Arcs + "\"/></svg>");
    EXPECT_FALSE(bResult);
    EXPECT_TRUE(Widget.Shapes.empty());

    // The cap counts every shape: a small one shows it without building millions.
    Load(R"~(<svg><rect width="1" height="1"/><circle r="1"/></svg>)~", 5 + 97);
    EXPECT_TRUE(bResult);
    Load(R"~(<svg><rect width="1" height="1"/><circle r="1"/></svg>)~", 5 + 96);
    EXPECT_FALSE(bResult);
}

// ---- GLSVG::Load on files ---------------------------------------------------------------

TEST_F(doc, LoadReadsTheFileOnceUntilThePathIsSetAgain)
{
    tarvik_test::TempDir Dir;
    const std::string Path = Dir.Path() + "/icon.svg";
    {
        std::ofstream(Path) << R"~(<svg viewBox="0 0 16 16"><rect width="16" height="16"/></svg>)~";
    }
    GLSVG Svg;
    ASSERT_TRUE(Svg.Init());
    EXPECT_EQ(Svg.MinWidthPx, 180.0);
    EXPECT_FALSE(Svg.bResizable);
    EXPECT_EQ(Svg.GetStatePersistenceFlags(), 0u);
    EXPECT_STREQ(Svg.GetStateType(), "GLSVG");

    Svg.SetSVGPath(Path);
    EXPECT_TRUE(Svg.Load());
    EXPECT_EQ(Svg.Shapes.size(), 1u);
    EXPECT_EQ(Svg.ViewW, 16);

    // Loaded: the file is not read again.
    {
        std::ofstream(Path) << "<svg><rect/><rect/></svg>";
    }
    EXPECT_TRUE(Svg.Load());
    EXPECT_EQ(Svg.Shapes.size(), 1u);
    // Setting the path (the same one) drops the drawing and the next load reads the file.
    Svg.SetSVGPath(Svg.SVGPath);
    EXPECT_FALSE(Svg.bLoaded);
    EXPECT_EQ(Svg.ViewW, 1);
    EXPECT_TRUE(Svg.Load());
    EXPECT_EQ(Svg.Shapes.size(), 2u);
    Svg.Destroy();

    // Missing, empty, a folder, a FIFO: false at once and nothing logged.
    const std::string Empty = Dir.Path() + "/empty.svg";
    std::ofstream(Empty).close();
    const std::string Fifo = Dir.Path() + "/fifo.svg";
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    for (const std::string& Bad : {Dir.Path() + "/missing.svg", Empty, Dir.Path(), Fifo, std::string()}) {
        Watch.Reset();
        GLSVG Other;
        Other.SetSVGPath(Bad);
        EXPECT_FALSE(Other.Load()) << Bad;
        EXPECT_TRUE(LogLines().empty()) << Bad;
    }
}

} // namespace
