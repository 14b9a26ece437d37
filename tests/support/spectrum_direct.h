#pragma once
// The spectrum analyser's bands evaluated the slow, obvious way: every bin's DFT summed with a
// sine and a cosine per sample and no tables, each band's three bins on their own. The
// reference the analyser's tabled form is checked and timed against; it shares only the
// band-to-bin and level mapping. No test framework in it, for the benchmark.
#include <cstddef>

#include "deck_ui/diduro_spectrum_analyzer_internal.h"

namespace spectrum_test {

DIDuroSpectrum::Targets DirectSpectrumTargets(const float* Samples, std::size_t Count);

} // namespace spectrum_test
