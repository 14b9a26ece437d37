#pragma once
// DIDuroHeadingLabel: a one-line label of a name and the figures that describe it (the
// playlist heading: "House - 500 tracks | 36.1h | 15.2 GB"). Figures are never cut: short of
// room, the name gives way in its middle, so its start and end still show; with no room for
// it the figures show alone (the tab names the list), and then as many of them as fit whole.
#include <string>
#include <vector>

#include "widgets/gllabel.h"

class DIDuroHeadingLabel : public GLLabel
{
public:
    using GLLabel::GLLabel;

    // sText becomes the whole heading: Name, then " - " and the figures joined by " | ".
    void SetHeading(const std::string& Name, const std::vector<std::string>& Figures);
    // What fits Columns cells, as above.
    std::string FittedText(int Columns) const;

    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    using GLLabel::Render;

    std::string Name;
    std::vector<std::string> Figures;
};
