// Dates reach the journal's calculations from imported backups: any texts and week counts
// give an age of -1 or more, and a harvest estimate that is empty or a "YYYY-MM-DD" date.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plant/plant.h"

namespace {

void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

bool IsDateForm(const std::string& Text)
{
    if (Text.size() != 10 || Text[4] != '-' || Text[7] != '-')
        return false;
    for (std::size_t Index : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (Text[Index] < '0' || Text[Index] > '9')
            return false;
    return true;
}

} // namespace

// Layout: four bytes of week count, then three texts separated by zero bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size < 4)
        return 0;
    std::int32_t Weeks = 0;
    std::memcpy(&Weeks, Data, sizeof Weeks);
    const std::string Rest(reinterpret_cast<const char*>(Data) + 4, Size - 4);
    std::string Texts[3];
    std::size_t Start = 0;
    for (std::string& Text : Texts) {
        const std::size_t End = Rest.find('\0', Start);
        Text = Rest.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
        Start = End == std::string::npos ? Rest.size() : End + 1;
    }

    const int Age = CalculatePlantAgeDays(Texts[0], Texts[1], Texts[2]);
    Check(Age >= -1);
    const PlantFlowerTiming Timing = CalculatePlantFlowerTiming(Texts[0], Weeks, Texts[2]);
    Check(Timing.DaysInFlower >= 0);
    Check(Timing.EstimatedHarvestDate.empty() || IsDateForm(Timing.EstimatedHarvestDate));
    if (!Timing.Valid)
        Check(Timing.DaysInFlower == 0 && Timing.EstimatedHarvestDate.empty());
    return 0;
}
