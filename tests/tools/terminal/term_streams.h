#pragma once
// Byte streams a terminal is judged by, shared by the interpreter's benchmark and the tests
// that feed them in pieces:
//   seq     the output of `seq -f 'the quick brown fox jumps over the lazy dog %g' 100000`,
//           byte for byte (4,988,895 bytes; line feeds without carriage returns)
//   dense   104 full repaints of 80 x 24: ESC[H, then every cell CSI 38;5;f;48;5;b;1;3;4m
//           and a letter
//   region  lines scrolling inside the scroll region 5..20
//   cjk     lines of wide characters

#include <cstdio>
#include <random>
#include <string>

#include "tools/glterminalwindow.h"

namespace term_streams {

inline std::string Seq()
{
    std::string Out;
    Out.reserve(5000000);
    char Line[96];
    for (int i = 1; i <= 100000; ++i) {
        const int Length =
            std::snprintf(Line, sizeof(Line), "the quick brown fox jumps over the lazy dog %g\n", static_cast<double>(i));
        Out.append(Line, static_cast<size_t>(Length));
    }
    return Out;
}

inline std::string Dense()
{
    std::mt19937 Random(20261217u);
    std::uniform_int_distribution<int> Colour(0, 255);
    std::string Out;
    char Cell[64];
    for (int Repaint = 0; Repaint < 104; ++Repaint) {
        Out += "\x1b[H";
        for (int i = 0; i < 80 * 24; ++i) {
            const int f = Colour(Random);
            const int b = Colour(Random);
            const int Length = std::snprintf(Cell, sizeof(Cell), "\x1b[38;5;%d;48;5;%d;1;3;4m%c", f, b, 'A' + i % 26);
            Out.append(Cell, static_cast<size_t>(Length));
        }
    }
    return Out;
}

inline std::string Region()
{
    std::string Out = "\x1b[2J\x1b[5;20r\x1b[20;1H";
    char Line[96];
    for (int i = 0; i < 100000; ++i) {
        const int Length = std::snprintf(Line, sizeof(Line), "scrolling inside the region, line %06d\r\n", i);
        Out.append(Line, static_cast<size_t>(Length));
    }
    return Out + "\x1b[r";
}

inline std::string Cjk()
{
    std::string Out;
    for (int Line = 0; Line < 40000; ++Line) {
        for (int i = 0; i < 39; ++i)
            Out += CodepointToUtf8(0x4E00 + (Line * 7 + i) % 20000);
        Out += "\r\n";
    }
    return Out;
}

} // namespace term_streams
