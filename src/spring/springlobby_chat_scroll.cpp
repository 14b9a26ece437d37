/*
 * Maps the thumb's top edge linearly to a whole scroll position, with y growing upward.
 */
#include "spring/springlobby_chat_scroll.h"

#include <algorithm>
#include <cmath>

int SpringLobbyChatScrollFromThumbTop(double TrackTop, double TrackBottom, double ThumbHeight, double ThumbTop,
                                      int MaxScroll)
{
    if (MaxScroll <= 0)
        return 0;
    const double Top = std::min(TrackTop, std::max(TrackBottom + ThumbHeight, ThumbTop));
    // The floor avoids dividing by zero when the thumb fills the track.
    const double Movable = std::max(TrackTop - TrackBottom - ThumbHeight, 0.001);
    // Track 1 to 0, thumb 0.2, top 0.6, MaxScroll 40: 0.4 / 0.8 * 40 = 20.
    const long Scroll = std::lround((Top - TrackBottom - ThumbHeight) / Movable * MaxScroll);
    return static_cast<int>(std::clamp<long>(Scroll, 0, MaxScroll));
}
