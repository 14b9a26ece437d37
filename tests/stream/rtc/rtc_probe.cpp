// What a fresh process of the program sees, for the tests of what is read or written once per
// process. Paths come from TARVIK_RUNTIME_DIR and TARVIK_LOGS_DIR.
//   rtc_probe room-key           prints the room key a new SecurityConfig starts from
//   rtc_probe set-room-key KEY   stores KEY; prints "ok <key a new SecurityConfig takes>" or
//                                "failed <error>"
//   rtc_probe log COUNT          writes COUNT streaming log lines
#include <cstdio>
#include <cstdlib>
#include <string>

#include "stream/rtc_stream_log.h"
#include "stream/rtc_types.h"

int main(int argc, char** argv)
{
    const std::string Command = argc > 1 ? argv[1] : "";
    if (Command == "room-key" && argc == 2) {
        std::printf("%s\n", RTC::SecurityConfig().RoomSecret.c_str());
        return 0;
    }
    if (Command == "set-room-key" && argc == 3) {
        std::string Error;
        if (RTC::SetDefaultRoomKey(argv[2], &Error))
            std::printf("ok %s\n", RTC::SecurityConfig().RoomSecret.c_str());
        else
            std::printf("failed %s\n", Error.c_str());
        return 0;
    }
    if (Command == "log" && argc == 3) {
        const int Count = std::atoi(argv[2]);
        for (int Index = 0; Index < Count; ++Index)
            RTC::StreamingLog("probe", "line " + std::to_string(Index));
        return 0;
    }
    std::fprintf(stderr, "usage: rtc_probe room-key | set-room-key KEY | log COUNT\n");
    return 2;
}
