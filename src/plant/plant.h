#pragma once
// The plant grow journal's value records, their enumerations (stored and exchanged by name,
// never by number) and the date arithmetic the journal shows. Dates are "%Y-%m-%d" texts;
// an empty text means "not set".

#include <cstdint>
#include <string>

class PlantRepository;

enum class PlantStage : std::int32_t { Seed, Clone, Veg, Flower, Dry, Cure, Harvested, Archived };
enum class PlantSex : std::int32_t { Unknown, Female, Male, Hermaphrodite };
enum class PlantEventType : std::int32_t {
    Clone, Transplant, Flip, Harvest, Feed, Water, Stage, Topped, LSTTrained, Defoliated, Note
};
enum class PlantCareAction : std::int32_t { Feed, Water };
enum class PlantJournalType : std::int32_t { Observation, Training, Pruning, Topping, Defoliation, Milestone };

struct Plant
{
    std::int64_t ID = 0;
    std::string UUID;
    std::string Name;
    std::string Strain;
    std::string MotherPlantUUID;
    PlantStage Stage = PlantStage::Veg;
    PlantSex Sex = PlantSex::Unknown;
    std::string Tent;
    std::string PotSize;
    std::string Medium;
    std::string SeedDate;
    double FlipHeightCm = 0.0;
    double FinalHeightCm = 0.0;
    std::string CloneDate;
    std::string TransplantDate;
    std::string FlipDate;
    std::string HarvestDate;
    std::string Notes;

    bool Load(PlantRepository& Repository, const std::string& PlantUUID);
    // Creates the plant when ID is 0 (filling ID and an empty UUID), else updates it.
    bool Save(PlantRepository& Repository);
    bool Delete(PlantRepository& Repository);
    // The copy DuplicatePlant made (a new plant on success, without a success flag).
    Plant Duplicate(PlantRepository& Repository) const;
};

struct Strain
{
    std::int64_t ID = 0;
    std::string Name;
    std::string Breeder;
    int FloweringWeeks = 0;
    std::string Notes;
};

// Statistics of one strain, filled by the repository.
struct StrainSummary
{
    std::int64_t StrainID = 0;
    std::string StrainName;
    int TotalPlants = 0;
    int Seed = 0, Clone = 0, Veg = 0, Flower = 0, Dry = 0, Cure = 0, Harvested = 0, Archived = 0;
    int HarvestCount = 0;
    double AverageDryWeightG = 0.0;
    double AverageQuality = 0.0;
};

struct PlantEvent
{
    std::int64_t ID = 0;
    std::string PlantUUID;
    std::string EventDate;
    PlantEventType Type = PlantEventType::Note;
    std::string Details;

    bool Save(PlantRepository& Repository);
    bool Delete(PlantRepository& Repository);
};

struct PlantCareEntry
{
    std::int64_t ID = 0;
    std::int64_t TimelineEventID = 0;
    std::string PlantUUID;
    std::string CareDate;
    PlantCareAction Action = PlantCareAction::Water;
    std::string Product;
    double AmountMl = 0.0;
    double EC = 0.0;
    double PH = 0.0;
    double RunoffMl = 0.0;
    std::string Notes;

    bool Save(PlantRepository& Repository);
    bool Delete(PlantRepository& Repository);
};

struct HarvestRecord
{
    std::int64_t ID = 0;
    std::int64_t TimelineEventID = 0;
    std::string PlantUUID;
    std::string HarvestDate;
    double WetWeightG = 0.0;
    double DryWeightG = 0.0;
    double QualityRating = 0.0;
    int SeedYield = 0;
    std::string CureOutcome;
    std::string Notes;
};

struct PlantPhoto
{
    std::int64_t ID = 0;
    std::string UUID;
    std::string PlantUUID;
    std::string PhotoDate;
    std::string FilePath;
    std::string Caption;

    bool Save(PlantRepository& Repository);
    bool Delete(PlantRepository& Repository);
};

struct PlantHealthObservation
{
    std::int64_t ID = 0;
    std::string PlantUUID;
    std::string ObservationDate;
    std::string Issue;
    int Severity = 1;
    std::string Treatment;
    std::string Notes;
};

struct PlantJournalEntry
{
    std::int64_t ID = 0;
    std::string PlantUUID;
    std::string EntryDate;
    PlantJournalType Type = PlantJournalType::Observation;
    std::string Details;
};

struct PlantFlowerTiming
{
    bool Valid = false;
    int DaysInFlower = 0;
    std::string EstimatedHarvestDate;
};

// Names are exact and case-sensitive; an unknown value or name takes the enumeration's
// fallback (Veg, Unknown, Note, Water, Observation).
const char* PlantStageName(PlantStage Value);
const char* PlantSexName(PlantSex Value);
const char* PlantEventTypeName(PlantEventType Value);
const char* PlantCareActionName(PlantCareAction Value);
const char* PlantJournalTypeName(PlantJournalType Value);

PlantStage PlantStageFromName(const std::string& Name);
PlantSex PlantSexFromName(const std::string& Name);
PlantEventType PlantEventTypeFromName(const std::string& Name);
PlantCareAction PlantCareActionFromName(const std::string& Name);
PlantJournalType PlantJournalTypeFromName(const std::string& Name);

// Whole days from the seed date (else the clone date) to today, local time; -1 when no start
// date is set or a date does not parse. An empty today is now.
int CalculatePlantAgeDays(const std::string& SeedDate, const std::string& CloneDate, const std::string& Today);

// Days since the flip and the flip date plus the flowering weeks (clamped to 0..520).
PlantFlowerTiming CalculatePlantFlowerTiming(const std::string& FlipDate, int FloweringWeeks,
                                             const std::string& Today);

// Today's local date as "%Y-%m-%d".
std::string PlantEventCurrentDate();
