/*
 * Converts plant enums to and from their names, does the day arithmetic for a plant's age and
 * flowering, and passes records on to a PlantRepository. Both name directions share one table per
 * enum and one fallback, so unknown input ends in a defined value. The date functions parse text
 * to midnight standard time, convert it with mktime and count whole days; an empty Today means the
 * present moment. The record methods hold no storage logic: an ID of 0 decides between creating
 * and updating.
 */
#include "plant/plant.h"
#include "plant/plant_database.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <sstream>

namespace {

// The position of a name is the numeric value of its enumerator, here and in the tables below. A
// new enumerator needs its name at the same position, or the names after it shift.
constexpr const char* kStageNames[] = {"Seed", "Clone", "Veg", "Flower", "Dry", "Cure", "Harvested", "Archived"};
constexpr const char* kSexNames[] = {"Unknown", "Female", "Male", "Hermaphrodite"};
constexpr const char* kEventTypeNames[] = {"Clone", "Transplant", "Flip",   "Harvest",     "Feed",      "Water",
                                           "Stage", "Topped",     "LST Trained", "Defoliated", "Note"};
constexpr const char* kCareActionNames[] = {"Feed", "Water"};
constexpr const char* kJournalTypeNames[] = {"Observation", "Training",    "Pruning",
                                             "Topping",     "Defoliation", "Milestone"};

// Weeks come from strains and imported backups; ten years of flowering is more than any
// plant needs and keeps the day arithmetic far from overflow.
constexpr int kMaxFloweringWeeks = 520;

// N is deduced from the table, so the range check follows its length. With eight stage names, the
// values -1 and 8 both give the name of Fallback, which itself is not checked and must lie within
// the table.
template <typename Enum, std::size_t N>
const char* NameOf(Enum Value, const char* const (&Names)[N], Enum Fallback)
{
    const auto Index = static_cast<std::int64_t>(Value);
    if (Index < 0 || Index >= static_cast<std::int64_t>(N))
        return Names[static_cast<std::size_t>(Fallback)];
    return Names[Index];
}

// The match is exact, including case: "veg" is not found and gives Fallback. The caller cannot
// tell that result from a real match.
template <typename Enum, std::size_t N>
Enum ValueOf(const std::string& Name, const char* const (&Names)[N], Enum Fallback)
{
    for (std::size_t Index = 0; Index < N; ++Index)
        if (Name == Names[Index])
            return static_cast<Enum>(Index);
    return Fallback;
}

// "%Y-%m-%d" at the start of Text (leading white space skipped, the rest ignored), midnight,
// daylight saving time taken as not in effect.
bool ParseDate(const std::string& Text, std::tm& Out)
{
    Out = std::tm{};
    std::istringstream Stream(Text);
    Stream >> std::get_time(&Out, "%Y-%m-%d");
    if (Stream.fail())
        return false;
    // get_time does not set this flag. Fixing it for each parsed date keeps midnights whole
    // multiples of 86400 seconds apart, where a change to summer time would make one day an hour
    // short and lose it in the truncation.
    Out.tm_isdst = 0;
    return true;
}

// Calendar time of a parsed date as local time; false when mktime cannot represent it.
bool ToTime(std::tm Date, std::time_t& Out)
{
    // Date is a copy because mktime normalises the structure it is given; the caller's fields stay
    // as parsed.
    Out = std::mktime(&Date);
    return Out != static_cast<std::time_t>(-1);
}

// The end point of both calculations: now, or Today parsed.
bool EndTime(const std::string& Today, std::time_t& Out)
{
    if (Today.empty()) {
        Out = std::time(nullptr);
        return Out != static_cast<std::time_t>(-1);
    }
    std::tm Date;
    return ParseDate(Today, Date) && ToTime(Date, Out);
}

// Part days are cut off, so 36 hours count as 1. An end before the start gives 0, and the upper
// limit prevents a conversion to int that would be undefined.
int WholeDaysBetween(std::time_t From, std::time_t To)
{
    const double Days = std::difftime(To, From) / 86400.0;
    if (!(Days > 0.0))
        return 0;
    return Days >= 2147483647.0 ? 2147483647 : static_cast<int>(Days);
}

// "%Y-%m-%d" with four-digit years; empty for a year that form cannot hold (a flip date
// near 9999 plus many weeks).
std::string FormatDate(const std::tm& Date)
{
    const long long Year = 1900LL + Date.tm_year;
    if (Year < 0 || Year > 9999)
        return {};
    char Buffer[40];
    std::snprintf(Buffer, sizeof Buffer, "%04lld-%02d-%02d", Year, Date.tm_mon + 1, Date.tm_mday);
    return Buffer;
}

} // namespace

const char* PlantStageName(PlantStage Value) { return NameOf(Value, kStageNames, PlantStage::Veg); }
const char* PlantSexName(PlantSex Value) { return NameOf(Value, kSexNames, PlantSex::Unknown); }
const char* PlantEventTypeName(PlantEventType Value) { return NameOf(Value, kEventTypeNames, PlantEventType::Note); }
const char* PlantCareActionName(PlantCareAction Value)
{
    return NameOf(Value, kCareActionNames, PlantCareAction::Water);
}
const char* PlantJournalTypeName(PlantJournalType Value)
{
    return NameOf(Value, kJournalTypeNames, PlantJournalType::Observation);
}

PlantStage PlantStageFromName(const std::string& Name) { return ValueOf(Name, kStageNames, PlantStage::Veg); }
PlantSex PlantSexFromName(const std::string& Name) { return ValueOf(Name, kSexNames, PlantSex::Unknown); }
PlantEventType PlantEventTypeFromName(const std::string& Name)
{
    return ValueOf(Name, kEventTypeNames, PlantEventType::Note);
}
PlantCareAction PlantCareActionFromName(const std::string& Name)
{
    return ValueOf(Name, kCareActionNames, PlantCareAction::Water);
}
PlantJournalType PlantJournalTypeFromName(const std::string& Name)
{
    return ValueOf(Name, kJournalTypeNames, PlantJournalType::Observation);
}

// Gives -1 when no age can be worked out, and 0 for a start in the future. From 2024-03-01 to
// 2024-03-31 the age is 30.
int CalculatePlantAgeDays(const std::string& SeedDate, const std::string& CloneDate, const std::string& Today)
{
    // The clone date is used only when the seed date is empty; a seed date that does not parse
    // gives -1 and does not fall back to it.
    const std::string& Start = !SeedDate.empty() ? SeedDate : CloneDate;
    if (Start.empty())
        return -1;
    std::tm StartDate;
    if (!ParseDate(Start, StartDate))
        return -1;
    std::time_t From = 0, To = 0;
    if (!EndTime(Today, To) || !ToTime(StartDate, From))
        return -1;
    return WholeDaysBetween(From, To);
}

// Valid is set once the flip date and the end point are both usable. The harvest date may still be
// empty in a valid result, when it cannot be represented or formatted.
PlantFlowerTiming CalculatePlantFlowerTiming(const std::string& FlipDate, int FloweringWeeks, const std::string& Today)
{
    PlantFlowerTiming Result;
    std::tm Flip;
    std::time_t From = 0, To = 0;
    if (!ParseDate(FlipDate, Flip) || !ToTime(Flip, From) || !EndTime(Today, To))
        return Result;
    Result.Valid = true;
    Result.DaysInFlower = WholeDaysBetween(From, To);

    // The day of the month grows by whole weeks; mktime rolls months and years over.
    const std::int64_t Weeks = std::clamp(FloweringWeeks, 0, kMaxFloweringWeeks);
    std::tm Harvest = Flip;
    // For a flip on 2024-03-01 and 8 weeks the day becomes 1 + 56 = 57, and mktime turns March 57
    // into 2024-04-26.
    Harvest.tm_mday = static_cast<int>(static_cast<std::int64_t>(Harvest.tm_mday) + 7 * Weeks);
    Harvest.tm_isdst = 0;
    if (std::mktime(&Harvest) != static_cast<std::time_t>(-1))
        Result.EstimatedHarvestDate = FormatDate(Harvest);
    return Result;
}

// The date is that of the local time zone, so it changes at local midnight; it is empty if the
// time cannot be converted.
std::string PlantEventCurrentDate()
{
    const std::time_t Now = std::time(nullptr);
    std::tm Local{};
    if (!localtime_r(&Now, &Local))
        return {};
    return FormatDate(Local);
}

// ----
// [Record methods]
// ----
// Each forwards to one repository operation.

bool Plant::Load(PlantRepository& Repository, const std::string& PlantUUID)
{
    return Repository.GetPlant(PlantUUID, *this);
}

bool Plant::Save(PlantRepository& Repository)
{
    return ID == 0 ? Repository.CreatePlant(*this) : Repository.UpdatePlant(*this);
}

bool Plant::Delete(PlantRepository& Repository) { return Repository.DeletePlant(UUID); }

Plant Plant::Duplicate(PlantRepository& Repository) const
{
    Plant Copy;
    Repository.DuplicatePlant(*this, Copy);
    return Copy;
}

bool PlantEvent::Save(PlantRepository& Repository)
{
    return ID == 0 ? Repository.CreatePlantEvent(*this) : Repository.UpdatePlantEvent(*this);
}

// Events and care entries are deleted by their numeric ID, whereas plants and photos are deleted
// by UUID.
bool PlantEvent::Delete(PlantRepository& Repository) { return Repository.DeletePlantEvent(ID); }

bool PlantCareEntry::Save(PlantRepository& Repository)
{
    return ID == 0 ? Repository.CreatePlantCareEntry(*this) : Repository.UpdatePlantCareEntry(*this);
}

bool PlantCareEntry::Delete(PlantRepository& Repository) { return Repository.DeletePlantCareEntry(ID); }

bool PlantPhoto::Save(PlantRepository& Repository)
{
    return ID == 0 ? Repository.CreatePlantPhoto(*this) : Repository.UpdatePlantPhoto(*this);
}

bool PlantPhoto::Delete(PlantRepository& Repository) { return Repository.DeletePlantPhoto(UUID); }
