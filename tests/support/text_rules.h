#pragma once
// The layout audits' rules for what a run of text may show: elision marks, and numbers that
// an elision must not cut. Shared by the desktop's window probe and the asset program's own
// frame audit, so both judge a cut alike.
#include <cstdint>
#include <string>

namespace tarvik_test {

// Text ends in an elision mark: "…" or "...".
bool EndsInElisionMark(const std::string& Text);
// Text holds an elision mark anywhere.
bool HasElisionMark(const std::string& Text);
// An elision mark of Text cuts a number: it follows a figure ("200…", "6.1G…") or a unit cut
// short after one ("200 M…"), or (bMiddleToo) lies between two digits.
bool ElisionCutsNumber(const std::string& Text, bool bMiddleToo = true);
// Shown is Whole cut at its elision marks: the parts between the marks are Whole's start, its
// end and pieces in between, in order and apart. Whole itself counts.
bool CouldBeCutFrom(const std::string& Shown, const std::string& Whole);
// Short is Long less one piece of it: Long's start and end meet around the piece.
bool LessAPiece(const std::string& Short, const std::string& Long);
// White space as the rules count it (spaces, tabs, line breaks, no-break and ideographic
// spaces).
bool IsBlank(std::uint32_t C);

} // namespace tarvik_test
