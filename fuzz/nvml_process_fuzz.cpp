// MergeProcessMemory against a process query that answers with fuzzed counts, result codes
// and entry bytes at any stride up to the 32 bytes an entry may take. The query writes no
// more than the count it was given allows, as a driver does; ASan checks every read.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

#include "monitor/nvml_gpu_monitor.h"

namespace {

struct Answer
{
    std::uint32_t CountAsked = 0;
    std::uint32_t CountAskedResult = 0;
    std::uint32_t CountReturned = 0;
    std::uint32_t FillResult = 0;
    std::uint32_t Stride = 24;
    const std::uint8_t* Bytes = nullptr;
    std::size_t Size = 0;
};

thread_local Answer gAnswer;

std::uint32_t Take32(const std::uint8_t*& Data, std::size_t& Size)
{
    std::uint32_t Value = 0;
    const std::size_t Count = Size < 4 ? Size : 4;
    std::memcpy(&Value, Data, Count);
    Data += Count;
    Size -= Count;
    return Value;
}

NvmlReturn Query(NvmlDevice, unsigned int* Count, void* Entries)
{
    if (!Entries) {
        *Count = gAnswer.CountAsked;
        return gAnswer.CountAskedResult;
    }
    const std::size_t Room = static_cast<std::size_t>(*Count) * gAnswer.Stride;
    std::memcpy(Entries, gAnswer.Bytes, gAnswer.Size < Room ? gAnswer.Size : Room);
    *Count = gAnswer.CountReturned;
    return gAnswer.FillResult;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    Answer A;
    A.CountAsked = Take32(Data, Size) % 6000;
    A.CountAskedResult = Take32(Data, Size) % 8;
    A.CountReturned = Take32(Data, Size) % 6000;
    A.FillResult = Take32(Data, Size) % 4 == 0 ? 0 : 7;
    A.Stride = Take32(Data, Size) % 32 + 1;
    std::uint64_t Total = Take32(Data, Size);
    Total = (Total << 32) | Take32(Data, Size);
    A.Bytes = Data;
    A.Size = Size;
    gAnswer = A;

    std::map<std::uint32_t, std::uint64_t> Memory;
    MergeProcessMemory(&Query, reinterpret_cast<NvmlDevice>(1), Total, Memory);
    MergeProcessMemory(&Query, reinterpret_cast<NvmlDevice>(1), Total, Memory);
    for (const auto& [Pid, Bytes] : Memory)
        if (Pid < 1 || Bytes == 0 || Bytes == ~std::uint64_t(0) || (Total != 0 && Bytes > Total))
            std::abort();
    return 0;
}
