#pragma once
// The streaming log, "streaming.log" in the logs folder, shared by every streaming component.
// One line per call: "<local time>.mmm [<component>] [tid <id>] <message>", the message
// flattened to one line; each process run starts with an empty line and a header line.
// Any thread may log; logging never reports a failure (a line that cannot be written is
// dropped). The file is opened and closed for every line, so nothing stays open between calls.

#include <string>

namespace RTC {

// Component: a short dotted lower-case name, written as given. Message: cleaned first.
void StreamingLog(const std::string& Component, const std::string& Message);

// Tabs, line feeds and carriage returns become spaces, then every run of spaces one space.
// Leading and trailing spaces are not trimmed; other control bytes stay.
std::string StreamingLogSanitize(std::string Text);

std::string StreamingLogFilePath();

// Tests only: the next line written is preceded by the header again, as in a new run.
void StreamingLogResetHeaderForTesting();

} // namespace RTC
