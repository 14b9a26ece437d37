// SVG path data into flattened contours. Curves and arcs become straight segments once, at
// load time; their segment count follows their size in drawing units, not on screen.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "widgets/glsvg_internal.h"

namespace GLSVGInternal {

namespace {

// Drawing units per flattened segment before the clamps.
constexpr double kUnitsPerStep = 18.0;

bool StartsNumber(char C)
{
    return C == '+' || C == '-' || C == '.' || (C >= '0' && C <= '9');
}

// Rounded up and clamped while still a double, so a huge or NaN length never reaches the
// integer conversion.
int ClampedSteps(double Length, int Min, int Max)
{
    double Steps = std::ceil(Length / kUnitsPerStep);
    if (!(Steps > Min))
        return Min;
    if (Steps > Max)
        return Max;
    return static_cast<int>(Steps);
}

// Equal, or both coordinates NaN alike (a closing point copied from an overflowed start).
bool SamePoint(const Pt& A, const Pt& B)
{
    auto Same = [](double X, double Y) { return X == Y || (std::isnan(X) && std::isnan(Y)); };
    return Same(A.X, B.X) && Same(A.Y, B.Y);
}

// The control point of a smooth segment: the previous one mirrored about the current point.
Pt Reflect(Pt Control, Pt About)
{
    return {2.0 * About.X - Control.X, 2.0 * About.Y - Control.Y};
}

double ClampUnit(double V)
{
    return std::max(-1.0, std::min(1.0, V));
}

} // namespace

void Quad(Pt P0, Pt P1, Pt P2, int Steps, std::vector<Pt>& Out)
{
    for (int I = 1; I <= Steps; ++I) {
        const double T = static_cast<double>(I) / Steps;
        const double U = 1.0 - T;
        const double B0 = U * U, B1 = 2.0 * U * T, B2 = T * T;
        Out.push_back({B0 * P0.X + B1 * P1.X + B2 * P2.X, B0 * P0.Y + B1 * P1.Y + B2 * P2.Y});
    }
}

void Cubic(Pt P0, Pt P1, Pt P2, Pt P3, int Steps, std::vector<Pt>& Out)
{
    for (int I = 1; I <= Steps; ++I) {
        const double T = static_cast<double>(I) / Steps;
        const double U = 1.0 - T;
        const double B0 = U * U * U, B1 = 3.0 * U * U * T, B2 = 3.0 * U * T * T, B3 = T * T * T;
        Out.push_back({B0 * P0.X + B1 * P1.X + B2 * P2.X + B3 * P3.X,
                       B0 * P0.Y + B1 * P1.Y + B2 * P2.Y + B3 * P3.Y});
    }
}

void ArcTo(Pt P0, double Rx, double Ry, double XAxisRotationDeg, bool bLargeArc, bool bSweep, Pt P1,
           std::vector<Pt>& Out)
{
    if (Rx == 0.0 || Ry == 0.0 || (std::fabs(P1.X - P0.X) <= 1e-9 && std::fabs(P1.Y - P0.Y) <= 1e-9)) {
        Out.push_back(P1);
        return;
    }
    Rx = std::fabs(Rx);
    Ry = std::fabs(Ry);
    const double Phi = XAxisRotationDeg * std::numbers::pi / 180.0;
    const double CosPhi = std::cos(Phi), SinPhi = std::sin(Phi);

    // The end points in the ellipse's own axes, centred between them.
    const double Dx = (P0.X - P1.X) / 2.0, Dy = (P0.Y - P1.Y) / 2.0;
    const double X1 = CosPhi * Dx + SinPhi * Dy;
    const double Y1 = -SinPhi * Dx + CosPhi * Dy;

    // Radii too small to reach both points grow until the arc is a half ellipse.
    const double Lambda = (X1 * X1) / (Rx * Rx) + (Y1 * Y1) / (Ry * Ry);
    if (Lambda > 1.0) {
        Rx *= std::sqrt(Lambda);
        Ry *= std::sqrt(Lambda);
    }

    const double Rx2 = Rx * Rx, Ry2 = Ry * Ry;
    const double Den = Rx2 * Y1 * Y1 + Ry2 * X1 * X1;
    double K = 0.0;
    if (Den > 0.0)
        K = std::sqrt(std::max(0.0, (Rx2 * Ry2 - Rx2 * Y1 * Y1 - Ry2 * X1 * X1) / Den));
    if (bLargeArc == bSweep)
        K = -K;
    const double CxP = K * Rx * Y1 / Ry;
    const double CyP = -K * Ry * X1 / Rx;
    const double Cx = CosPhi * CxP - SinPhi * CyP + (P0.X + P1.X) / 2.0;
    const double Cy = SinPhi * CxP + CosPhi * CyP + (P0.Y + P1.Y) / 2.0;

    const double Ux = (X1 - CxP) / Rx, Uy = (Y1 - CyP) / Ry;
    const double Vx = (-X1 - CxP) / Rx, Vy = (-Y1 - CyP) / Ry;
    const double ULen = std::sqrt(Ux * Ux + Uy * Uy);
    const double VLen = std::sqrt(Vx * Vx + Vy * Vy);
    double Theta = std::acos(ClampUnit(Ux / std::max(ULen, 1e-12)));
    if (Uy < 0.0)
        Theta = -Theta;
    double Delta = std::acos(ClampUnit((Ux * Vx + Uy * Vy) / std::max(ULen * VLen, 1e-12)));
    if (Ux * Vy - Uy * Vx < 0.0)
        Delta = -Delta;
    if (!bSweep && Delta > 0.0)
        Delta -= 2.0 * std::numbers::pi;
    else if (bSweep && Delta < 0.0)
        Delta += 2.0 * std::numbers::pi;

    const int Steps = ClampedSteps(std::max(Rx, Ry) * std::fabs(Delta), kMinArcSteps, kMaxArcSteps);
    for (int I = 1; I <= Steps; ++I) {
        const double A = Theta + Delta * I / Steps;
        const double CosA = std::cos(A), SinA = std::sin(A);
        Out.push_back({Cx + Rx * CosPhi * CosA - Ry * SinPhi * SinA, Cy + Rx * SinPhi * CosA + Ry * CosPhi * SinA});
    }
}

PathParser::PathParser(const std::string& Text, std::size_t InMaxPoints) : S(Text), MaxPoints(InMaxPoints) {}

int PathParser::CurveSteps(Pt From, Pt To)
{
    return ClampedSteps(std::hypot(To.X - From.X, To.Y - From.Y), kMinCurveSteps, kMaxCurveSteps);
}

bool PathParser::Parse(std::vector<GLSVG::Contour>& Out)
{
    char Command = 0;
    for (;;) {
        SkipSep();
        if (Pos >= S.size())
            return Flush(Out);
        const char C = S[Pos];
        if (IsLetter(C)) {
            Command = C;
            ++Pos;
        } else if (Command == 0 || !StartsNumber(C) || Command == 'Z' || Command == 'z') {
            // Nothing could ever consume this character: no command yet, a stray byte, or a
            // number after Z, which takes none.
            return false;
        }
        if (!ApplyCommand(Command, Out))
            return false;
    }
}

bool PathParser::ApplyCommand(char Command, std::vector<GLSVG::Contour>& Out)
{
    const bool bRelative = Command >= 'a' && Command <= 'z';
    const char Upper = bRelative ? static_cast<char>(Command - 'a' + 'A') : Command;

    if (Upper == 'Z') {
        // Z does not flush: a drawing command without M continues this, still closed, subpath.
        if (!Current.empty()) {
            Scratch.assign(1, Start);
            if (!Append(Scratch))
                return false;
        }
        CurrentClosed = true;
        HasCubic = HasQuad = false;
        Cur = Start;
        return true;
    }

    if (Upper == 'M') {
        // Further pairs are lines, relative or absolute like the M.
        Pt P;
        if (!Pair(bRelative ? Cur : Pt{}, P) || !MoveTo(P, Out))
            return false;
        while (HasNumberAhead())
            if (!Pair(bRelative ? Cur : Pt{}, P) || !LineTo(P))
                return false;
        return true;
    }

    for (;;) {
        if (!HasNumberAhead())
            return true;
        // Relative coordinates count from the segment's start; of an arc only the end is.
        const Pt Base = bRelative ? Cur : Pt{};
        Pt C1, C2, P;
        switch (Upper) {
        case 'L':
            if (!Pair(Base, P) || !LineTo(P))
                return false;
            break;
        case 'H':
            if (!Num(P.X) || !LineTo({P.X + Base.X, Cur.Y}))
                return false;
            break;
        case 'V':
            if (!Num(P.Y) || !LineTo({Cur.X, P.Y + Base.Y}))
                return false;
            break;
        case 'C':
        case 'S':
            if ((Upper == 'C' && !Pair(Base, C1)) || !Pair(Base, C2) || !Pair(Base, P))
                return false;
            if (Upper == 'S')
                C1 = HasCubic ? Reflect(LastCubic, Cur) : Cur;
            Scratch.clear();
            Cubic(Cur, C1, C2, P, CurveSteps(Cur, P), Scratch);
            if (!EndSegment(P))
                return false;
            HasCubic = true;
            LastCubic = C2;
            break;
        case 'Q':
        case 'T':
            if ((Upper == 'Q' && !Pair(Base, C1)) || !Pair(Base, P))
                return false;
            if (Upper == 'T')
                C1 = HasQuad ? Reflect(LastQuad, Cur) : Cur;
            Scratch.clear();
            Quad(Cur, C1, P, CurveSteps(Cur, P), Scratch);
            if (!EndSegment(P))
                return false;
            HasQuad = true;
            LastQuad = C1;
            break;
        case 'A': {
            double Rx = 0.0, Ry = 0.0, Rotation = 0.0;
            bool bLarge = false, bSweep = false;
            if (!Num(Rx) || !Num(Ry) || !Num(Rotation) || !Flag(bLarge) || !Flag(bSweep) || !Pair(Base, P))
                return false;
            Scratch.clear();
            ArcTo(Cur, Rx, Ry, Rotation, bLarge, bSweep, P, Scratch);
            if (!EndSegment(P))
                return false;
            break;
        }
        default:
            return false;
        }
    }
}

bool PathParser::EndSegment(Pt End)
{
    if (!Append(Scratch))
        return false;
    Cur = End;
    HasCubic = HasQuad = false;
    return true;
}

bool PathParser::Flush(std::vector<GLSVG::Contour>& Out)
{
    // Drawing on after Z, or Z in data without M, leaves a closed subpath that does not end
    // on its first point; the contour gets its closing point all the same.
    if (CurrentClosed && !Current.empty() && !SamePoint(Current.front(), Current.back())) {
        Scratch.assign(1, Current.front());
        if (!Append(Scratch)) {
            Current.clear();
            CurrentClosed = false;
            return false;
        }
    }
    if (Current.size() >= (CurrentClosed ? 3u : 2u)) {
        GLSVG::Contour Contour;
        Contour.Points.reserve(Current.size());
        for (const Pt& P : Current)
            Contour.Points.emplace_back(P.X, P.Y);
        Contour.bClosed = CurrentClosed;
        Out.push_back(std::move(Contour));
    }
    Current.clear();
    CurrentClosed = false;
    return true;
}

bool PathParser::MoveTo(Pt P, std::vector<GLSVG::Contour>& Out)
{
    if (!Flush(Out))
        return false;
    Start = Cur = P;
    HasCubic = HasQuad = false;
    Scratch.assign(1, P);
    return Append(Scratch);
}

bool PathParser::LineTo(Pt P)
{
    Scratch.assign(1, P);
    return EndSegment(P);
}

bool PathParser::Append(const std::vector<Pt>& Points)
{
    if (Points.size() > MaxPoints - std::min(Emitted, MaxPoints)) {
        bOverBudget = true;
        return false;
    }
    Emitted += Points.size();
    Current.insert(Current.end(), Points.begin(), Points.end());
    return true;
}

void PathParser::SkipSep()
{
    while (Pos < S.size() && (S[Pos] == ',' || IsSpace(S[Pos])))
        ++Pos;
}

bool PathParser::HasNumberAhead()
{
    SkipSep();
    return Pos < S.size() && StartsNumber(S[Pos]);
}

bool PathParser::Num(double& Out)
{
    SkipSep();
    if (Pos >= S.size())
        return false;
    const char* Begin = S.c_str() + Pos;
    char* End = nullptr;
    const double V = std::strtod(Begin, &End);
    if (End == Begin || !std::isfinite(V))
        return false;
    Pos += static_cast<std::size_t>(End - Begin);
    Out = V;
    return true;
}

bool PathParser::Pair(Pt Base, Pt& Out)
{
    if (!Num(Out.X) || !Num(Out.Y))
        return false;
    Out = {Out.X + Base.X, Out.Y + Base.Y};
    return true;
}

bool PathParser::Flag(bool& Out)
{
    SkipSep();
    // A flag is one character, so "a7 7 0 100 14" holds the flags 1 and 0 and the end
    // point (0, 14), as minified files write them.
    if (Pos < S.size() && (S[Pos] == '0' || S[Pos] == '1')) {
        Out = S[Pos++] == '1';
        return true;
    }
    double V = 0.0;
    if (!Num(V))
        return false;
    Out = V != 0.0;
    return true;
}

} // namespace GLSVGInternal
