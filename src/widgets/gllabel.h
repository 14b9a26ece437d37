#pragma once
// GLLabel: a widget showing static text. For now only the fields the theme's label style and
// the panel layout use; the label's drawing and behaviour are completed in place here.

#include "ui/glchildwindow.h"

class GLColor;

class GLLabel : public GLChildWindow
{
public:
    enum TextAlign
    {
        AlignLeft = 0,
        AlignCenter = 1,
        AlignRight = 2,
    };

    explicit GLLabel(int iChildWindowID);

    // Creates the label's colours after the base's; Destroy deletes them.
    bool Init() override;
    void Destroy() override;

    // ---- Fields --------------------------------------------------------------------------
    // Owned; null until Init.
    GLColor* pTextColor = nullptr;
    GLColor* pBackgroundColor = nullptr;
    GLColor* pBorderColor = nullptr;
    bool bHasBackground = false;
    bool bHasBorder = false;
    // Pixels.
    double BorderWidth = 1.0;
    double PaddingPx = 4.0;
    int FontPx = 14;
    TextAlign Alignment = AlignLeft;
};
