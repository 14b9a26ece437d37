#pragma once
// Starts a loopback peer program (a Python server of the tests) with its output in a file
// and waits, bounded, for the port file it writes once it listens.

#include <string>
#include <vector>

#include <sys/types.h>

namespace tarvik_test {

// The peer's process id, or -1 with the reason (and the peer's output) in Failure. The caller
// kills and reaps it.
pid_t StartLoopbackPeer(std::vector<std::string> Args, const std::string& OutputFile, const std::string& PortFile,
                        std::string& Failure);

} // namespace tarvik_test
