#pragma once
// The chat scroll position for a dragged scroll thumb: 0 with the thumb at the bottom (the
// newest lines), MaxScroll at the top (the oldest). The thumb top is kept within the track.

int SpringLobbyChatScrollFromThumbTop(double TrackTop, double TrackBottom, double ThumbHeight, double ThumbTop,
                                      int MaxScroll);
