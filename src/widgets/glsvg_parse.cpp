// The SVG subset parser behind GLSVG::Load.
//
// Sections, in order: [Text helpers], [Tag scanner], [Style cascade], [Geometry], [Document]
//
// No XML library: tags are found by their angle brackets, text content is never read, and
// attribute values are kept as written (no entities decoded). Non-finite numbers ("inf",
// "nan", "1e999") count as no number anywhere, and a shape whose points overflow is left out,
// so nothing non-finite reaches the drawing.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "widgets/glsvg_internal.h"
#include "services/cache_key.h"

namespace GLSVGInternal {

namespace {

// Turns SVG text into the widget's list of filled and stroked contours. LoadDocument drives
// everything: it pulls tags one at a time with NextTag, derives each element's style and transform
// from the innermost open container on a stack, has ShapeContours build the points, and passes
// them to AddTransformedShape, which maps them and stores the shape. Containers only change the
// stack, so a tag has to be handled in document order. One running point count is shared by the
// whole document, and passing the limit discards every shape, not just the one that went over.
constexpr double kPi = 3.14159265358979323846;

// The leading number of Text by strtod; false when there is none or it is not finite.
bool LeadingNumber(const std::string& Text, double& Out)
{
    // strtod skips leading whitespace and stops at the first character it can't use, so "12px"
    // reads as 12 and a unit is dropped without being converted.
    const char* Begin = Text.c_str();
    char* End = nullptr;
    const double V = std::strtod(Begin, &End);
    if (End == Begin || !std::isfinite(V))
        return false;
    Out = V;
    return true;
}

double Clamp01(double V)
{
    // A NaN fails both comparisons and becomes 0.
    return V > 1.0 ? 1.0 : (V > 0.0 ? V : 0.0);
}

std::size_t SkipSpace(const std::string& Text, std::size_t Pos)
{
    while (Pos < Text.size() && IsSpace(Text[Pos]))
        ++Pos;
    return Pos;
}

// What an element inherits: the resolved style and the product of all transforms from the root
// down. LoadDocument keeps one on its stack for each open container.
struct State
{
    Style S;
    Mat Transform;
};

} // namespace

// ----
// [Text helpers]
// ----
// Trim, Lower, number reading.

std::string Trim(std::string Text)
{
    // Text that is all whitespace drives Begin up to End, so the second loop doesn't run and the
    // result is empty.
    std::size_t Begin = 0, End = Text.size();
    while (Begin < End && IsSpace(Text[Begin]))
        ++Begin;
    while (End > Begin && IsSpace(Text[End - 1]))
        --End;
    return Text.substr(Begin, End - Begin);
}

std::string Lower(std::string Text)
{
    // ASCII letters only, independent of the locale; bytes of multi-byte characters pass through
    // unchanged.
    for (char& C : Text)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return Text;
}

// ----
// [Tag scanner]
// ----
// ExtractAttribute, NextTag, Attr, AttrDouble.

bool ExtractAttribute(const std::string& Text, const std::string& Name, std::string& Out)
{
    // Works on raw text rather than a parsed tag: the match is case-sensitive, allows no space
    // around "=", and only the first occurrence is tried.
    const std::size_t At = Text.find(Name + "=");
    if (At == std::string::npos)
        return false;
    const std::size_t Open = At + Name.size() + 1;
    if (Open >= Text.size() || (Text[Open] != '"' && Text[Open] != '\''))
        return false;
    // The value ends at the same kind of quote that opened it, so a double-quoted value may
    // contain single quotes.
    const std::size_t Close = Text.find(Text[Open], Open + 1);
    if (Close == std::string::npos)
        return false;
    Out = Text.substr(Open + 1, Close - Open - 1);
    return true;
}

bool NextTag(const std::string& Text, std::size_t Start, Tag& Out)
{
    if (Start >= Text.size())
        return false;
    std::size_t Pos = Text.find('<', Start);
    for (;;) {
        if (Pos == std::string::npos)
            return false;
        // Tags inside a comment must not be seen, so the scan resumes after "-->". A comment that
        // never ends finishes the document.
        if (Text.compare(Pos, 4, "<!--") == 0) {
            const std::size_t End = Text.find("-->", Pos + 4);
            if (End == std::string::npos)
                return false;
            // This may yield npos; the check at the top of the loop then ends the scan.
            Pos = Text.find('<', End + 3);
            continue;
        }
        if (Pos + 1 >= Text.size())
            return false;
        // Declarations such as "<?xml ...?>" and "<!DOCTYPE ...>" are passed over up to their
        // first ">".
        if (Text[Pos + 1] == '?' || Text[Pos + 1] == '!') {
            const std::size_t End = Text.find('>', Pos + 1);
            if (End == std::string::npos)
                return false;
            Pos = Text.find('<', End + 1);
            continue;
        }
        break;
    }
    // Quotes are not honoured: a ">" inside an attribute value ends the tag there.
    const std::size_t Close = Text.find('>', Pos + 1);
    if (Close == std::string::npos)
        return false;
    // The caller reuses one Tag for the whole document, so flags and attributes of the previous
    // tag must be wiped here. The failing returns above leave Out as it was.
    Out = Tag{};
    // Just past the ">", which is the Start the next call needs.
    Out.End = Close + 1;

    std::string Body = Trim(Text.substr(Pos + 1, Close - Pos - 1));
    if (!Body.empty() && Body.front() == '/') {
        Out.bClosing = true;
        Body = Trim(Body.substr(1));
    }
    // This has to come off before the attributes are split, or in "<rect width=5/>" the slash
    // would become part of the unquoted value.
    if (!Body.empty() && Body.back() == '/') {
        Out.bSelfClosing = true;
        Body.pop_back();
        Body = Trim(std::move(Body));
    }

    const std::size_t N = Body.size();
    std::size_t I = 0;
    while (I < N && !IsSpace(Body[I]))
        ++I;
    // Lowercased because the callers compare names against lowercase literals. A namespace prefix
    // stays part of the name, so "svg:rect" is not "rect".
    Out.Name = Lower(Body.substr(0, I));

    // Each round consumes at least a name character or an "=", so the loop ends on malformed text
    // too. An attribute without "=" is stored with an empty value.
    while (I < N) {
        I = SkipSpace(Body, I);
        if (I >= N)
            break;
        const std::size_t NameBegin = I;
        while (I < N && Body[I] != '=' && !IsSpace(Body[I]))
            ++I;
        std::string Name = Lower(Body.substr(NameBegin, I - NameBegin));
        I = SkipSpace(Body, I);
        std::string Value;
        if (I < N && Body[I] == '=') {
            I = SkipSpace(Body, I + 1);
            if (I < N && (Body[I] == '"' || Body[I] == '\'')) {
                const std::size_t Close2 = Body.find(Body[I], I + 1);
                // With no closing quote, the rest of the tag becomes the value. That happens when
                // a ">" inside the quotes has cut the tag short.
                if (Close2 == std::string::npos) {
                    Value = Body.substr(I + 1);
                    I = N;
                } else {
                    Value = Body.substr(I + 1, Close2 - I - 1);
                    I = Close2 + 1;
                }
            } else {
                const std::size_t ValueBegin = I;
                while (I < N && !IsSpace(Body[I]))
                    ++I;
                Value = Body.substr(ValueBegin, I - ValueBegin);
            }
        }
        // A repeated attribute overwrites the earlier one, so the last wins.
        Out.Attrs[std::move(Name)] = std::move(Value);
    }
    return true;
}

// Names were lowercased by NextTag, so Name has to be given in lowercase. Out is untouched when
// the attribute is absent.
bool Attr(const Tag& T, const std::string& Name, std::string& Out)
{
    const auto It = T.Attrs.find(Name);
    if (It == T.Attrs.end())
        return false;
    Out = It->second;
    return true;
}

double AttrDouble(const Tag& T, const std::string& Name, double Fallback)
{
    std::string Value;
    double V = 0.0;
    // A missing attribute and one without a readable number are treated alike.
    if (!Attr(T, Name, Value) || !LeadingNumber(Value, V))
        return Fallback;
    return V;
}

// ----
// [Style cascade]
// ----
// ApplyStyleProperty, StyleForTag, ParseColor, ParseHexByte.

void ApplyStyleProperty(Style& S, const std::string& Key, const std::string& Value)
{
    // Only the key is lowercased here; ParseColor folds the case of colour values itself. An
    // unknown key falls through all branches and changes nothing.
    const std::string K = Lower(Trim(Key));
    const std::string V = Trim(Value);
    double Number = 0.0;
    if (K == "fill" || K == "stroke") {
        const bool bFill = K == "fill";
        // "none" keeps bForceWidgetFill: a later explicit colour still has to clear it.
        if (Lower(V) == "none") {
            (bFill ? S.bHasFill : S.bHasStroke) = false;
            return;
        }
        // Starts from the current colour because ParseColor writes only red, green and blue for
        // the "#" and rgb() forms, leaving alpha to whatever was passed in.
        GLColor Color = bFill ? S.Fill : S.Stroke;
        if (!ParseColor(V, Color))
            return;
        if (bFill) {
            S.Fill = Color;
            S.bHasFill = true;
            // From here on AddTransformedShape takes the fill from S.Fill instead of the widget's
            // colour, for this element and, if it is a container, for what inherits from it.
            S.bForceWidgetFill = false;
        } else {
            S.Stroke = Color;
            S.bHasStroke = true;
        }
    } else if (K == "stroke-width") {
        if (!LeadingNumber(V, Number))
            Number = 0.0;
        // Zero stands for both negative and unreadable widths, and AddTransformedShape drops the
        // stroke at zero.
        S.StrokeWidth = Number > 0.0 ? Number : 0.0;
    } else if (K == "opacity" || K == "fill-opacity" || K == "stroke-opacity") {
        if (!LeadingNumber(V, Number))
            Number = 0.0;
        double& Target = K == "opacity" ? S.Opacity : (K == "fill-opacity" ? S.FillOpacity : S.StrokeOpacity);
        Target = Clamp01(Number);
    }
}

// Base is the parent's style taken by value: whatever the tag doesn't set stays inherited, and the
// parent's own copy is not altered for its later children.
Style StyleForTag(const Tag& T, Style Base)
{
    std::string Declarations;
    if (Attr(T, "style", Declarations)) {
        std::size_t Begin = 0;
        // With "fill:red;" the first piece ends at 8 and Begin becomes 9, equal to the size; one
        // more round sees an empty piece, which has no colon and is ignored. Begin then becomes 10
        // and the loop ends.
        while (Begin <= Declarations.size()) {
            std::size_t End = Declarations.find(';', Begin);
            if (End == std::string::npos)
                End = Declarations.size();
            const std::string Piece = Declarations.substr(Begin, End - Begin);
            const std::size_t Colon = Piece.find(':');
            if (Colon != std::string::npos)
                ApplyStyleProperty(Base, Piece.substr(0, Colon), Piece.substr(Colon + 1));
            Begin = End + 1;
        }
    }
    // Presentation attributes come after the style declarations and win over them.
    static const char* const kPresentation[] = {"fill",    "stroke",       "stroke-width",
                                                "opacity", "fill-opacity", "stroke-opacity"};
    std::string Value;
    for (const char* Name : kPresentation)
        if (Attr(T, Name, Value))
            ApplyStyleProperty(Base, Name, Value);
    return Base;
}

bool ParseHexByte(const std::string& Text, std::size_t Pos, int Count, float& Out)
{
    // The length check comes first so the loop below can't index past the end of Text.
    if ((Count != 1 && Count != 2) || Pos + static_cast<std::size_t>(Count) > Text.size())
        return false;
    int Value = 0;
    for (int I = 0; I < Count; ++I) {
        const int Digit = tarvik::cache_key::HexDigitValue(Text[Pos + static_cast<std::size_t>(I)]);
        if (Digit < 0)
            return false;
        Value = Value * 16 + Digit;
    }
    // Multiplying a single digit by 17 repeats it: "f" is 15 * 17 = 255 and "8" is 8 * 17 = 136,
    // the same as "88".
    Out = static_cast<float>(Count == 1 ? Value * 17 : Value) / 255.0f;
    return true;
}

bool ParseColor(const std::string& Text, GLColor& Color)
{
    static const std::map<std::string, GLColor> Named = {
        {"black", {0.0f, 0.0f, 0.0f, 1.0f}},       {"white", {1.0f, 1.0f, 1.0f, 1.0f}},
        {"red", {1.0f, 0.0f, 0.0f, 1.0f}},         {"green", {0.0f, 0.5f, 0.0f, 1.0f}},
        {"blue", {0.0f, 0.0f, 1.0f, 1.0f}},        {"yellow", {1.0f, 1.0f, 0.0f, 1.0f}},
        {"cyan", {0.0f, 1.0f, 1.0f, 1.0f}},        {"magenta", {1.0f, 0.0f, 1.0f, 1.0f}},
        {"gray", {0.5f, 0.5f, 0.5f, 1.0f}},        {"grey", {0.5f, 0.5f, 0.5f, 1.0f}},
        {"orange", {1.0f, 0.647f, 0.0f, 1.0f}},    {"purple", {0.5f, 0.0f, 0.5f, 1.0f}},
        {"brown", {0.647f, 0.165f, 0.165f, 1.0f}}, {"transparent", {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    const std::string S = Lower(Trim(Text));
    // "none" is no colour; ApplyStyleProperty handles it before calling, and other callers get a
    // failure.
    if (S.empty() || S == "none")
        return false;
    // Channels are gathered in locals so a colour that fails halfway, such as "#12g", leaves the
    // caller's Color unchanged.
    float R = 0.0f, G = 0.0f, B = 0.0f;
    if (S.front() == '#') {
        // #rgb, or #rrggbb with anything after it (an alpha pair) ignored; alpha stays.
        bool bRead = false;
        // The length includes the "#": "#abc" has 4 characters and "#aabbcc" has 7. Lengths 5 and
        // 6 match neither form and fail.
        if (S.size() == 4)
            bRead = ParseHexByte(S, 1, 1, R) && ParseHexByte(S, 2, 1, G) && ParseHexByte(S, 3, 1, B);
        else if (S.size() > 6)
            bRead = ParseHexByte(S, 1, 2, R) && ParseHexByte(S, 3, 2, G) && ParseHexByte(S, 5, 2, B);
        if (!bRead)
            return false;
    } else if (S.compare(0, 3, "rgb") == 0) {
        // rgb() and rgba() alike; an rgba alpha is ignored and percentages fail.
        const std::size_t Open = S.find('(');
        // A missing "(" is carried over as npos, so the one test on Close covers both brackets.
        const std::size_t Close = Open == std::string::npos ? Open : S.find(')', Open + 1);
        std::vector<double> Numbers;
        if (Close == std::string::npos || !ParseNumberList(S.substr(Open + 1, Close - Open - 1), Numbers) ||
            Numbers.size() < 3)
            return false;
        // Out-of-range channels are clamped rather than rejected: rgb(300, 128, -5) gives 1.0,
        // about 0.502 and 0.0.
        R = static_cast<float>(Clamp01(Numbers[0] / 255.0));
        G = static_cast<float>(Clamp01(Numbers[1] / 255.0));
        B = static_cast<float>(Clamp01(Numbers[2] / 255.0));
    } else {
        const auto It = Named.find(S);
        if (It == Named.end())
            return false;
        Color.R = It->second.R;
        Color.G = It->second.G;
        Color.B = It->second.B;
        // Named colours replace alpha as well, which "transparent" depends on.
        Color.Alpha = It->second.Alpha;
        return true;
    }
    Color.R = R;
    Color.G = G;
    Color.B = B;
    return true;
}

// ----
// [Geometry]
// ----
// Mul, ParseTransform, ParseNumberList, ParsePoints, contour builders.

Mat Mul(const Mat& L, const Mat& R)
{
    Mat M;
    M.A = L.A * R.A + L.C * R.B;
    M.B = L.B * R.A + L.D * R.B;
    M.C = L.A * R.C + L.C * R.D;
    M.D = L.B * R.C + L.D * R.D;
    M.E = L.A * R.E + L.C * R.F + L.E;
    M.F = L.B * R.E + L.D * R.F + L.F;
    return M;
}

// Functions are multiplied in the order written, so the rightmost acts on a point first. Text that
// doesn't fit the name(numbers) form stops the reading, and the functions before it still count.
Mat ParseTransform(const std::string& Text)
{
    Mat Result;
    std::size_t Pos = 0;
    const std::size_t N = Text.size();
    while (Pos < N) {
        Pos = SkipSpace(Text, Pos);
        const std::size_t NameBegin = Pos;
        while (Pos < N && IsLetter(Text[Pos]))
            ++Pos;
        const std::string Name = Lower(Text.substr(NameBegin, Pos - NameBegin));
        Pos = SkipSpace(Text, Pos);
        if (Pos + 1 >= N || Text[Pos] != '(')
            break;
        const std::size_t Close = Text.find(')', Pos);
        if (Close == std::string::npos)
            break;
        // The numbers before an unreadable one still count: rotate(45deg) rotates by 45.
        std::vector<double> A;
        ParseNumberList(Text.substr(Pos + 1, Close - Pos - 1), A);
        const std::size_t Count = A.size();
        Mat M;
        // Each branch checks Count before touching A, since the list may be short or empty. A
        // function with an unknown name or too few numbers leaves M at its default.
        if (Name == "matrix" && Count >= 6) {
            M = {A[0], A[1], A[2], A[3], A[4], A[5]};
        } else if (Name == "rotate" && Count >= 1) {
            const double Angle = A[0] * kPi / 180.0;
            const Mat Rotation{std::cos(Angle), std::sin(Angle), -std::sin(Angle), std::cos(Angle), 0.0, 0.0};
            // Three numbers give a rotation about a centre: move the centre to the origin, rotate,
            // move back. With rotate(90, 10, 10) the point (10, 10) goes to (0, 0), stays there
            // and returns to (10, 10).
            if (Count >= 3)
                M = Mul(Mul(Mat{1.0, 0.0, 0.0, 1.0, A[1], A[2]}, Rotation), Mat{1.0, 0.0, 0.0, 1.0, -A[1], -A[2]});
            else
                M = Rotation;
        } else if (Name == "translate" && Count >= 1) {
            M.E = A[0];
            M.F = Count >= 2 ? A[1] : 0.0;
        } else if (Name == "scale" && Count >= 1) {
            M.A = A[0];
            // A single factor scales both axes.
            M.D = Count >= 2 ? A[1] : A[0];
        } else if (Name == "skewx" && Count >= 1) {
            M.C = std::tan(A[0] * kPi / 180.0);
        } else if (Name == "skewy" && Count >= 1) {
            M.B = std::tan(A[0] * kPi / 180.0);
        }
        Result = Mul(Result, M);
        Pos = Close + 1;
    }
    return Result;
}

// Separators are optional wherever strtod can tell the numbers apart: "10-5" gives 10 and -5.
// False means an empty list or an unreadable entry; in the latter case Out keeps the numbers read
// before it. ParsePoints and ParseTransform use those, while ParseColor and the viewBox reading
// insist on true.
bool ParseNumberList(const std::string& Text, std::vector<double>& Out)
{
    Out.clear();
    const char* Str = Text.c_str();
    std::size_t Pos = 0;
    // Measured with strlen, not Text.size(), so an embedded NUL ends the list just where strtod
    // would stop.
    const std::size_t N = std::strlen(Str);
    while (Pos < N) {
        while (Pos < N && (Str[Pos] == ',' || IsSpace(Str[Pos])))
            ++Pos;
        if (Pos >= N)
            break;
        char* End = nullptr;
        const double V = std::strtod(Str + Pos, &End);
        if (End == Str + Pos || !std::isfinite(V))
            return false;
        Out.push_back(V);
        Pos = static_cast<std::size_t>(End - Str);
    }
    return !Out.empty();
}

std::vector<Pt> ParsePoints(const std::string& Text)
{
    std::vector<double> Numbers;
    ParseNumberList(Text, Numbers);
    std::vector<Pt> Points;
    Points.reserve(Numbers.size() / 2);
    // A last x without its y is dropped: "0,0 10,0 5" makes two points.
    for (std::size_t I = 0; I + 1 < Numbers.size(); I += 2)
        Points.push_back({Numbers[I], Numbers[I + 1]});
    return Points;
}

std::vector<GLSVG::Contour> ContourFromPoints(const std::vector<Pt>& Points, bool bClosed)
{
    GLSVG::Contour Contour;
    Contour.Points.reserve(Points.size() + 1);
    for (const Pt& P : Points)
        Contour.Points.emplace_back(P.X, P.Y);
    // A closed contour repeats its first point at the end, so a triangle holds four points and a
    // rectangle five. Point counts against the budget include this extra one.
    if (bClosed && !Points.empty())
        Contour.Points.push_back(Contour.Points.front());
    Contour.bClosed = bClosed;
    std::vector<GLSVG::Contour> Contours;
    Contours.push_back(std::move(Contour));
    return Contours;
}

std::vector<GLSVG::Contour> RectContours(double X, double Y, double W, double H)
{
    return ContourFromPoints({{X, Y}, {X + W, Y}, {X + W, Y + H}, {X, Y + H}}, true);
}

std::vector<GLSVG::Contour> EllipseContours(double Cx, double Cy, double Rx, double Ry)
{
    std::vector<Pt> Points;
    Points.reserve(kEllipsePoints);
    for (int I = 0; I < kEllipsePoints; ++I) {
        // The angle stops one step short of the full turn; ContourFromPoints then closes the ring
        // with an exact copy of the first point, free of rounding error.
        const double A = I * 2.0 * kPi / kEllipsePoints;
        Points.push_back({Cx + Rx * std::cos(A), Cy + Ry * std::sin(A)});
    }
    return ContourFromPoints(Points, true);
}

// ----
// [Document]
// ----
// AddTransformedShape, LoadDocument.

void AddTransformedShape(std::vector<GLSVG::Shape>& Shapes, std::vector<GLSVG::Contour>&& Contours,
                         const Style& S, const Mat& M, const GLColor& WidgetFill)
{
    // Elements that draw nothing, such as a path without "d" or a tag that isn't a known shape,
    // arrive here without contours.
    if (Contours.empty())
        return;
    GLSVG::Shape Shape;
    Shape.Contours = std::move(Contours);
    for (GLSVG::Contour& Contour : Shape.Contours)
        for (auto& Point : Contour.Points) {
            const Pt Mapped = M.Apply({Point.first, Point.second});
            // Finite input can still overflow (a huge arc, matrix(1e308 ...)).
            if (!std::isfinite(Mapped.X) || !std::isfinite(Mapped.Y))
                return;
            // The transform is baked into the stored points, since the shape keeps no matrix.
            Point = {Mapped.X, Mapped.Y};
        }
    Shape.bHasFill = S.bHasFill;
    Shape.bHasStroke = S.bHasStroke && S.StrokeWidth > 0.0;
    Shape.StrokeWidth = S.StrokeWidth;

    const GLColor& FillSource = S.bForceWidgetFill ? WidgetFill : S.Fill;
    // The opacities multiply into alpha: opacity 0.5 with fill-opacity 0.5 on an opaque colour
    // ends at 0.25.
    Shape.Fill = GLColor(FillSource.R, FillSource.G, FillSource.B,
                         FillSource.Alpha * static_cast<float>(S.Opacity * S.FillOpacity));
    Shape.Stroke = GLColor(S.Stroke.R, S.Stroke.G, S.Stroke.B,
                           S.Stroke.Alpha * static_cast<float>(S.Opacity * S.StrokeOpacity));
    Shapes.push_back(std::move(Shape));
}

namespace {

std::size_t CountPoints(const std::vector<GLSVG::Contour>& Contours)
{
    std::size_t Count = 0;
    for (const GLSVG::Contour& Contour : Contours)
        Count += Contour.Points.size();
    return Count;
}

// The element's contours, or false once the document passes its point budget. Used counts
// every flattened point so far; a path's dropped subpaths count too.
bool ShapeContours(const Tag& T, std::size_t MaxPoints, std::size_t& Used, std::vector<GLSVG::Contour>& Out)
{
    const std::string& Name = T.Name;
    // Taking the minimum first keeps the unsigned subtraction from wrapping round if Used is
    // already above MaxPoints.
    const std::size_t Left = MaxPoints - std::min(Used, MaxPoints);
    std::string Value;
    if (Name == "path") {
        // True with no contours: a missing attribute makes an element empty and must not be
        // mistaken for an exhausted budget, which ends the whole load.
        if (!Attr(T, "d", Value))
            return true;
        PathParser Parser(Value, Left);
        // Parse also returns false for malformed data, so its result is not used here. Subpaths
        // finished before the error remain in Out, and only OverBudget fails the document.
        Parser.Parse(Out);
        Used += Parser.PointCount();
        return !Parser.OverBudget();
    }
    if (Name == "polyline" || Name == "polygon") {
        if (!Attr(T, "points", Value))
            return true;
        const std::vector<Pt> Points = ParsePoints(Value);
        const bool bClosed = Name == "polygon";
        // Counts the closing point ContourFromPoints will add, so a list that is too long is
        // refused before it is copied into a contour.
        const std::size_t Count = Points.size() + (bClosed && !Points.empty() ? 1 : 0);
        if (Count > Left)
            return false;
        Out = ContourFromPoints(Points, bClosed);
    } else if (Name == "rect") {
        const double H = AttrDouble(T, "height", 0.0), W = AttrDouble(T, "width", 0.0);
        Out = RectContours(AttrDouble(T, "x", 0.0), AttrDouble(T, "y", 0.0), W, H);
    } else if (Name == "line") {
        Out = ContourFromPoints({{AttrDouble(T, "x1", 0.0), AttrDouble(T, "y1", 0.0)},
                                 {AttrDouble(T, "x2", 0.0), AttrDouble(T, "y2", 0.0)}},
                                false);
    } else if (Name == "circle") {
        const double R = AttrDouble(T, "r", 0.0);
        Out = EllipseContours(AttrDouble(T, "cx", 0.0), AttrDouble(T, "cy", 0.0), R, R);
    } else if (Name == "ellipse") {
        const double Ry = AttrDouble(T, "ry", 0.0), Rx = AttrDouble(T, "rx", 0.0);
        Out = EllipseContours(AttrDouble(T, "cx", 0.0), AttrDouble(T, "cy", 0.0), Rx, Ry);
    }
    // Stays zero for an unknown element, which therefore succeeds without using any budget.
    const std::size_t Count = CountPoints(Out);
    if (Count > Left)
        return false;
    Used += Count;
    return true;
}

} // namespace

bool LoadDocument(GLSVG& Widget, const std::string& Text, std::size_t MaxPoints)
{
    // Cleared first, so a load that fails doesn't leave the previous drawing behind. The view
    // fields, by contrast, keep their values when there is no readable viewBox.
    Widget.Shapes.clear();
    std::string ViewBox;
    std::vector<double> Box;
    if (ExtractAttribute(Text, "viewBox", ViewBox) && ParseNumberList(ViewBox, Box) && Box.size() >= 4) {
        Widget.ViewX = Box[0];
        Widget.ViewY = Box[1];
        // The floor keeps width and height above zero even for a viewBox such as "0 0 0 -5".
        Widget.ViewW = std::max(Box[2], 1e-9);
        Widget.ViewH = std::max(Box[3], 1e-9);
    }

    // The bottom state fills with the widget's colour and strokes nothing; it is never popped.
    State Root;
    Root.S.Fill = Widget.FillColor;
    Root.S.Stroke = GLColor(0.0f, 0.0f, 0.0f, 1.0f);
    std::vector<State> Stack{Root};

    std::size_t Used = 0;
    bool bOverBudget = false;
    Tag T;
    std::size_t Pos = 0;
    while (NextTag(Text, Pos, T)) {
        // Has to come before the continue statements below, or a skipped tag would be read again
        // forever.
        Pos = T.End;
        if (T.Name.empty())
            continue;
        const bool bContainer = T.Name == "g" || T.Name == "svg";
        // The size test keeps Root in place under surplus closing tags, so Stack.back() below is
        // valid at all times.
        if (T.bClosing) {
            // Pops whether or not the matching opening tag pushed.
            if (bContainer && Stack.size() >= 2)
                Stack.pop_back();
            continue;
        }
        // A reference into Stack, so it must not be used after the push_back below, which may
        // reallocate.
        const State& Parent = Stack.back();
        State Element;
        Element.S = StyleForTag(T, Parent.S);
        std::string Transform;
        // The element's own transform is the right-hand factor: points pass through it first and
        // through the containers' transforms afterwards.
        Element.Transform = Attr(T, "transform", Transform) ? Mul(Parent.Transform, ParseTransform(Transform))
                                                            : Parent.Transform;
        if (bContainer) {
            // A self-closing container has no closing tag to pop it, so pushing it would leak its
            // style and transform onto the elements that follow.
            if (!T.bSelfClosing)
                Stack.push_back(std::move(Element));
            continue;
        }
        std::vector<GLSVG::Contour> Contours;
        if (!ShapeContours(T, MaxPoints, Used, Contours)) {
            bOverBudget = true;
            break;
        }
        AddTransformedShape(Widget.Shapes, std::move(Contours), Element.S, Element.Transform, Widget.FillColor);
    }

    // Shapes added before the limit was hit are dropped too, so a document is never shown in part
    // for this reason.
    if (bOverBudget)
        Widget.Shapes.clear();
    // Well-formed text that yields no shape counts as not loaded.
    Widget.bLoaded = !Widget.Shapes.empty();
    if (!Widget.bLoaded && p)
        Core::Info("<Error> GLSVG::Load() - Could not parse SVG '%s'\n", Widget.SVGPath.c_str());
    return Widget.bLoaded;
}

} // namespace GLSVGInternal
