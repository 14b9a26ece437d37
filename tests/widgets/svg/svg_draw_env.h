#pragma once
// Drawing helpers of the SVG widget tests: a fill target that records what the widget hands
// it (installed for the fixture's lifetime), triangle areas, and drawings written to files.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "widgets/glsvg_internal.h"

namespace svg_test {

// Signed area of a triangle list (the x and y of each vertex).
inline double SignedArea(const std::vector<GLSVGInternal::Vertex3>& T, std::size_t First)
{
    const auto& A = T[First];
    const auto& B = T[First + 1];
    const auto& C = T[First + 2];
    return 0.5 * ((B[0] - A[0]) * (C[1] - A[1]) - (C[0] - A[0]) * (B[1] - A[1]));
}

// Covered area: the sum of the triangles' absolute areas.
inline double CoveredArea(const std::vector<GLSVGInternal::Vertex3>& T)
{
    double Sum = 0.0;
    for (std::size_t I = 0; I + 2 < T.size(); I += 3)
        Sum += std::fabs(SignedArea(T, I));
    return Sum;
}

class RecordingFillTarget : public GLSVGInternal::FillTarget
{
public:
    struct Event
    {
        std::string Name; // "Begin", "Fill" or "End"
        std::vector<GLSVGInternal::Vertex3> Triangles;
        GLColor Colour;
    };

    RecordingFillTarget() { GLSVGInternal::SetFillTarget(this); }
    ~RecordingFillTarget() override { GLSVGInternal::SetFillTarget(nullptr); }

    void Begin() override { Events.push_back({"Begin", {}, {}}); }
    void Fill(const std::vector<GLSVGInternal::Vertex3>& Triangles, const GLColor& Colour) override
    {
        Events.push_back({"Fill", Triangles, Colour});
    }
    void End() override { Events.push_back({"End", {}, {}}); }

    std::vector<Event> Fills() const
    {
        std::vector<Event> Out;
        for (const Event& E : Events)
            if (E.Name == "Fill")
                Out.push_back(E);
        return Out;
    }

    std::vector<Event> Events;
};

// Writes Text to Dir/Name and returns the path.
inline std::string WriteDrawing(const tarvik_test::TempDir& Dir, const std::string& Name, const std::string& Text)
{
    const std::string Path = Dir.Path() + "/" + Name;
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Text;
    return Path;
}

} // namespace svg_test
