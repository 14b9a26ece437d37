// Sends one process-control request from whatever user runs it (the tests start it under
// setpriv) and prints the result code's name on the first line, the message on the second.
// The process's start time is read as the process list would read it.
// Usage: procview_control_probe PID NAME terminate|kill
#include <cstdio>
#include <cstdlib>
#include <string>

#include "monitor/desktop_process_control_service.h"
#include "monitor/systemstatssampler_internal.h"

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const std::string Action = argv[3];
    const int Pid = std::atoi(argv[1]);
    system_stats::ProcessRaw Raw;
    const std::uint64_t StartTime = system_stats::ReadProcessRaw(Pid, Raw) ? Raw.StartTime : 0;
    const DesktopProcessControlService Service;
    const auto Result = Service.Request(Pid, StartTime, argv[2],
                                        Action == "kill" ? DesktopProcessControlService::Action::Kill
                                                         : DesktopProcessControlService::Action::Terminate);
    std::printf("%s\n%s\n", DesktopProcessControlService::ResultCodeName(Result.Code), Result.Message.c_str());
    return 0;
}
