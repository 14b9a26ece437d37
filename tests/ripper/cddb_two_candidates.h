#pragma once
// The disc the whole-rip tests use: three tracks of 2, 3 and 4 seconds (starts 150, 300 and
// 525 with the lead-in, 11 s to the lead-out), which CDDB answers with two candidates:
// "rock" (Wrong Band / Wrong Album) first, "folk" (Right Band / Right Album) second.
#include <string>

#include "ripper/cddb_server.h"

namespace ripper_test {

// For FAKE_CDPARANOIA_LENGTHS.
inline const char* const kLengths = "150 225 300";
inline const char* const kDiscId = "0d000903";

inline tarvik_test::CddbServer::Reply Matches()
{
    return {200, std::string("211 Found inexact matches, list follows (until terminating `.')\r\n") + "rock " + kDiscId +
                     " Wrong Band / Wrong Album\r\nfolk " + kDiscId + " Right Band / Right Album\r\n.\r\n"};
}

// One candidate's entry: year 2001, genre Folk, tracks "<Album> Song <N>".
inline tarvik_test::CddbServer::Reply Entry(const std::string& Category, const std::string& Artist,
                                            const std::string& Album)
{
    std::string Body = "210 " + Category + " " + kDiscId + " CD database entry follows (until terminating `.')\r\n" +
                       "# xmcd\r\nDISCID=" + kDiscId + "\r\nDTITLE=" + Artist + " / " + Album +
                       "\r\nDYEAR=2001\r\nDGENRE=Folk\r\n";
    for (int N = 0; N < 3; ++N)
        Body += "TTITLE" + std::to_string(N) + "=" + Album + " Song " + std::to_string(N + 1) + "\r\n";
    return {200, Body + "EXTD=\r\n.\r\n"};
}

// Scripts Server with the two candidates.
inline void ScriptTwoCandidates(tarvik_test::CddbServer& Server)
{
    Server.Script(Matches(), {{std::string("rock ") + kDiscId, Entry("rock", "Wrong Band", "Wrong Album")},
                              {std::string("folk ") + kDiscId, Entry("folk", "Right Band", "Right Album")}});
}

} // namespace ripper_test
