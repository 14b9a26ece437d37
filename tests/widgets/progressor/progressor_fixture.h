#pragma once
// Shared by the indicator tests: the widget fixture with a stepped phase clock, probes that
// expose an indicator's protected phase and tools, and snapshots of a figure compared with
// the figures that reference.py computes with python's math and colorsys.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "widget_fixture.h"
#include "widgets/glprogressor_common.h"
#include "widgets/glprogressor_widget.h"
#include "widgets/glprogressortrirotor.h"

namespace progressor_test {

using Steady = GLProgressorWidget::SteadyTime;

// The phase clock of the tests: it stands still until stepped.
inline Steady gNow{};
inline Steady SteppedNow()
{
    return gNow;
}
inline void StepClock(double Seconds)
{
    gNow += std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(Seconds));
}

// An indicator with its phase, the times it drew at and its tools in reach.
template <typename T>
class Probe : public T
{
public:
    using T::T;
    double& PhaseValue() { return this->Phase; }
    // The phase set and the clock not started: the next drawn frame passes exactly Time.
    void StartAt(double Time)
    {
        this->Phase = Time;
        this->bPhaseClockInitialized = false;
    }
    double Radius(double X1, double YTop, double X2, double YBottom) const
    {
        return this->GetRadius(X1, YTop, X2, YBottom);
    }
    double Thickness(double R) const { return this->GetThickness(R); }
    std::vector<double> Times;

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override
    {
        Times.push_back(Time);
        T::RenderProgressor(X1, YTop, X2, YBottom, DeltaX, DeltaY, Time);
    }
};

class ProgressorTest : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        gNow = Steady{} + std::chrono::hours(1);
        GLProgressorWidget::SetPhaseClock(SteppedNow);
        GLProgressorWidget::GlobalAnimationSpeedMultiplier = 1.0;
        Rend.Clear();
    }
    void TearDown() override
    {
        GLProgressorWidget::SetPhaseClock(nullptr);
        GLProgressorWidget::GlobalAnimationSpeedMultiplier = 1.0;
        WidgetFixture::TearDown();
    }

    // The widget's figure at a phase: drawn once at the rectangle with the clock standing.
    template <typename T>
    void DrawAtPhase(Probe<T>& W, double Time, double X1 = -0.6, double YTop = 0.5, double X2 = 0.4,
                     double YBottom = -0.45)
    {
        W.StartAt(Time);
        DrawAt(W, X1, YTop, X2, YBottom);
    }

    // Draws the figure at a phase on the default rectangle and keeps what it drew for
    // SnapshotsMatch, which asks reference.py for all kept figures at once.
    template <typename T>
    void Snapshot(Probe<T>& W, const std::string& Class, double Time);
    ::testing::AssertionResult SnapshotsMatch();
    // Keeps what was drawn last against the given settings.
    void Keep(const std::string& Label, nlohmann::json Settings)
    {
        Snapshots.push_back(Kept{Label, std::move(Settings), Shapes()});
    }

    // Shapes drawn, in order: every drawing call but the group brackets.
    std::vector<tarvik_test::RendCall> Shapes() const
    {
        std::vector<tarvik_test::RendCall> Out;
        for (const auto& Call : Rend.Calls())
            if (Call.Name.rfind("draw", 0) == 0)
                Out.push_back(Call);
        return Out;
    }

    struct Kept
    {
        std::string Label;
        nlohmann::json Settings;
        std::vector<tarvik_test::RendCall> Shapes;
    };
    std::vector<Kept> Snapshots;

    // Groups the figure opened inside DrawAt's own.
    int FigureGroups() const
    {
        int N = 0;
        for (const auto& Call : Rend.Calls())
            N += Call.Name == "beginFrame" && Call.Result && Call.GroupDepth > 1;
        return N;
    }
};

// The settings reference.py needs to draw a widget's figure.
inline nlohmann::json ReferenceSettings(const std::string& Class, const GLProgressorWidget& W, double Time, double X1,
                                        double YTop, double X2, double YBottom, int WidthPx)
{
    const auto Colour = [](const GLColor& C) { return nlohmann::json{C.R, C.G, C.B, C.Alpha}; };
    nlohmann::json Settings = {{"cls", Class},
                               {"rect", {X1, YTop, X2, YBottom}},
                               {"t", Time},
                               {"seg", W.SegmentCount},
                               {"vs", W.VisualScale},
                               {"lt", W.LineThicknessPx},
                               {"primary", Colour(W.PrimaryColor)},
                               {"secondary", Colour(W.SecondaryColor)},
                               {"accent", Colour(W.AccentColor)},
                               {"backdrop", Colour(W.BackdropColor)},
                               {"width", WidthPx}};
    if (const auto* Tri = dynamic_cast<const GLProgressorTriRotor*>(&W))
        Settings["tri"] = {Tri->GlowOuterLineWidthPx, Tri->GlowInnerLineWidthPx, Tri->OuterLineWidthPx,
                           Tri->GlowOuterAlpha, Tri->GlowInnerAlpha};
    return Settings;
}

// reference.py's figures for a list of settings (one python run).
inline nlohmann::json References(const nlohmann::json& SettingsList)
{
    const std::string Command =
        std::string("python3 ") + tarvik_test::SourcePath(PROGRESSOR_REFERENCE_SCRIPT) + " '" + SettingsList.dump() + "'";
    std::string Out;
    if (FILE* Pipe = popen(Command.c_str(), "r")) {
        char Buffer[65536];
        size_t N = 0;
        while ((N = fread(Buffer, 1, sizeof(Buffer), Pipe)) > 0)
            Out.append(Buffer, N);
        pclose(Pipe);
    }
    return nlohmann::json::parse(Out, nullptr, false);
}

// A float the renderer got against a double reference: equal up to the float rounding and
// a relative 1e-9 (sin of large arguments differs across libms).
inline bool Close(double Got, double Want)
{
    return std::fabs(Got - Want) <= std::ldexp(std::max(1.0, std::fabs(Want)), -23) + 1e-9 * std::fabs(Want);
}

// Every shape of the last drawing against the reference: count, kind, colour, points and,
// for lines, width and closing.
inline ::testing::AssertionResult MatchesReference(const std::vector<tarvik_test::RendCall>& Got,
                                                   const nlohmann::json& Want)
{
    if (!Want.is_array())
        return ::testing::AssertionFailure() << "reference.py gave no figure";
    if (Got.size() != Want.size())
        return ::testing::AssertionFailure() << Got.size() << " shapes drawn, reference has " << Want.size();
    for (size_t g = 0; g < Got.size(); ++g) {
        const auto& Call = Got[g];
        const auto& Ref = Want[g];
        const std::string Kind = Ref["kind"];
        const std::string Want = Kind == "triangles"  ? "drawTriangles"
                                 : Kind == "polyline" ? "drawPolyline"
                                 : Kind == "rect"     ? "drawRect"
                                 : Kind == "quad"     ? "drawTexturedQuad"
                                                      : "drawLine";
        if (Call.Name != Want)
            return ::testing::AssertionFailure() << "shape " << g << " is " << Call.Name << ", not " << Want;
        if ((Kind == "polyline" || Kind == "line" || Kind == "quad") && !Close(Call.Args.back(), Ref["w"].get<double>()))
            return ::testing::AssertionFailure() << "shape " << g << " width " << Call.Args.back();
        if (Kind == "polyline" && Call.bFlag != Ref["closed"].get<bool>())
            return ::testing::AssertionFailure() << "shape " << g << " closed " << Call.bFlag;
        // A line's or rectangle's points are its first four arguments.
        const std::vector<float> Points = Kind == "line" || Kind == "rect" || Kind == "quad"
                                              ? std::vector<float>(Call.Args.begin(), Call.Args.begin() + 4)
                                              : Call.Points;
        const float C[4] = {Call.Color.R, Call.Color.G, Call.Color.B, Call.Color.Alpha};
        for (int k = 0; k < 4; ++k)
            if (!Close(C[k], Ref["c"][size_t(k)].get<double>()))
                return ::testing::AssertionFailure()
                       << "shape " << g << " colour channel " << k << ": " << C[k] << " vs " << Ref["c"][size_t(k)];
        const auto& P = Ref["p"];
        if (Points.size() != P.size())
            return ::testing::AssertionFailure()
                   << "shape " << g << ": " << Points.size() << " coordinates vs " << P.size();
        for (size_t i = 0; i < P.size(); ++i)
            if (!Close(Points[i], P[i].get<double>()))
                return ::testing::AssertionFailure()
                       << "shape " << g << " coordinate " << i << ": " << Points[i] << " vs " << P[i];
    }
    return ::testing::AssertionSuccess();
}

template <typename T>
void ProgressorTest::Snapshot(Probe<T>& W, const std::string& Class, double Time)
{
    DrawAtPhase(W, Time);
    Snapshots.push_back(Kept{Class + " at Time " + std::to_string(Time) + " with SegmentCount " +
                                 std::to_string(W.SegmentCount),
                             ReferenceSettings(Class, W, Time, W.LX1, W.LY1, W.LX2, W.LY2, Screen.Width), Shapes()});
}

inline ::testing::AssertionResult ProgressorTest::SnapshotsMatch()
{
    nlohmann::json List = nlohmann::json::array();
    for (const Kept& K : Snapshots)
        List.push_back(K.Settings);
    const nlohmann::json Want = References(List);
    if (!Want.is_array() || Want.size() != Snapshots.size())
        return ::testing::AssertionFailure() << "reference.py gave no figures";
    for (size_t i = 0; i < Snapshots.size(); ++i)
        if (const auto Result = MatchesReference(Snapshots[i].Shapes, Want[i]); !Result)
            return ::testing::AssertionFailure() << Snapshots[i].Label << ": " << Result.message();
    const size_t N = Snapshots.size();
    Snapshots.clear();
    return ::testing::AssertionSuccess() << N << " figures";
}

} // namespace progressor_test
