#pragma once
// DIDuroIconButton: the deck's square tool button with a drawn glyph for a label: shuffle,
// loop, a loudspeaker seen from the front (crossed out when muted) or rescan. A GLButton in
// everything but the label: face, bevel, border, clicks, hover and signals are the base's;
// its text is never drawn and stays as the owner set it. The owner sets the members between
// frames; the glyph follows on the next render. GUI thread only.

#include <cstdint>

#include "widgets/glbutton.h"

class DIDuroIconButton : public GLButton
{
public:
    // Any value other than shuffle, loop and rescan draws the loudspeaker.
    enum IconKind : std::int32_t
    {
        IconShuffle = 0,
        IconLoop = 1,
        IconVolume = 2,
        IconRescan = 3,
    };

    DIDuroIconButton();
    explicit DIDuroIconButton(int iChildWindowID);
    ~DIDuroIconButton() override;

    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;

    IconKind Icon = IconShuffle;
    // The mode the button stands for is on: thicker strokes (4 pixels, else 3), "on" colours.
    bool bToggled = false;
    // The owner's; the drawing does not read it.
    bool bRainbow = false;
    // Loudspeaker only: grey and crossed out.
    bool bMuted = false;
};
