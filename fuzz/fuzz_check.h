#pragma once
// A rule of a fuzz target: when it breaks, the line and the rule go to standard error before
// the abort, so that a finding explains itself.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(Condition)                                                                      \
    do {                                                                                           \
        if (!(Condition)) {                                                                        \
            std::fprintf(stderr, "broken rule at %s:%d: %s\n", __FILE__, __LINE__, #Condition);    \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
