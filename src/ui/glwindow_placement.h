#pragma once

class GLWindow;

// Places Window centred on the screen at WidthPx x HeightPx, shrunk to 96 % of the screen's
// width and 88 % of its height where the screen is smaller; unchanged without a screen size.
void PlaceWindowCentredPx(GLWindow& Window, double WidthPx, double HeightPx);
