#pragma once
// The plant journal's one SQLite connection. Open creates the file and its schema, and
// upgrades an older schema in place on every open (there is no stored schema version).

#include <cstdint>
#include <string>
#include <vector>

#include "plant/plant.h"

struct sqlite3;

class PlantDatabase
{
public:
    PlantDatabase() = default;
    ~PlantDatabase();
    PlantDatabase(const PlantDatabase&) = delete;
    PlantDatabase& operator=(const PlantDatabase&) = delete;

    // Opens or creates the database at Path (creating missing folders) and brings its schema
    // up to date. On failure the object is closed and Error (when given) gets SQLite's text.
    bool Open(const std::string& Path, std::string* Error);
    void Close();

    bool IsOpen() const { return Handle != nullptr; }
    const std::string& Path() const { return DatabasePath; }
    // The most recent failure's text; a later successful Open does not clear it.
    std::string LastError() const { return ErrorText; }
    sqlite3* NativeHandle() const { return Handle; }

private:
    bool Migrate();
    bool MigrateEventTypes();
    bool Execute(const char* Sql);

    sqlite3* Handle = nullptr;
    std::string DatabasePath;
    std::string ErrorText;
};

// Many repository writes as one transaction, so they share one synchronous commit. Each
// operation inside still succeeds or fails whole (on a savepoint of its own). Commit keeps
// whatever succeeded; a batch never committed is rolled back. Inside an open transaction,
// or on a closed database, it does nothing and the writes commit as they would without it.
class PlantWriteBatch
{
public:
    explicit PlantWriteBatch(PlantDatabase& Database);
    ~PlantWriteBatch();
    PlantWriteBatch(const PlantWriteBatch&) = delete;
    PlantWriteBatch& operator=(const PlantWriteBatch&) = delete;

    // False with SQLite's text in Error (when given) if the commit failed.
    bool Commit(std::string* Error);

private:
    sqlite3* Db = nullptr; // null when this batch began nothing
};

// Every read and write of journal data: short sequences of prepared statements on the
// database's connection. Operations return false on failure (no text) and on a closed
// database; writes of several rows are one transaction. Must not outlive the database.
class PlantRepository
{
public:
    explicit PlantRepository(PlantDatabase& Database) : DB(Database) {}
    PlantDatabase& Database() const { return DB; }

    // Plants and strains.
    bool ListPlants(std::vector<Plant>& Out);
    bool GetPlant(const std::string& UUID, Plant& Out);
    bool CreatePlant(Plant& P);
    bool UpdatePlant(const Plant& P);
    bool DeletePlant(const std::string& UUID);
    bool DuplicatePlant(const Plant& Source, Plant& Out);
    bool ListStrains(std::vector<Strain>& Out);
    bool GetStrain(std::int64_t ID, Strain& Out);
    bool CreateStrain(Strain& S);
    bool UpdateStrain(const Strain& S);
    bool DeleteStrain(std::int64_t ID);
    bool GetStrainSummary(std::int64_t StrainID, StrainSummary& Out);

    // The timeline, care entries and the harvest, each kept in step with its event.
    bool ListPlantEvents(const std::string& PlantUUID, std::vector<PlantEvent>& Out);
    bool CreatePlantEvent(PlantEvent& Event);
    bool UpdatePlantEvent(const PlantEvent& Event);
    bool DeletePlantEvent(std::int64_t ID);
    bool ListPlantCareEntries(const std::string& PlantUUID, std::vector<PlantCareEntry>& Out);
    bool CreatePlantCareEntry(PlantCareEntry& Entry);
    bool UpdatePlantCareEntry(PlantCareEntry& Entry);
    bool DeletePlantCareEntry(std::int64_t ID);
    bool GetHarvestRecord(const std::string& PlantUUID, HarvestRecord& Out);
    bool SaveHarvestRecord(Plant& P, HarvestRecord& Record);
    bool DeleteHarvestRecord(const std::string& PlantUUID);

    // Photos (paths only; files are never touched), health observations, journal entries.
    bool ListPlantPhotos(const std::string& PlantUUID, std::vector<PlantPhoto>& Out);
    bool CreatePlantPhoto(PlantPhoto& Photo);
    bool UpdatePlantPhoto(const PlantPhoto& Photo);
    bool DeletePlantPhoto(const std::string& PhotoUUID);
    bool ListPlantHealthObservations(const std::string& PlantUUID, std::vector<PlantHealthObservation>& Out);
    bool CreatePlantHealthObservation(PlantHealthObservation& Observation);
    bool UpdatePlantHealthObservation(const PlantHealthObservation& Observation);
    bool DeletePlantHealthObservation(std::int64_t ID);
    bool ListPlantJournalEntries(const std::string& PlantUUID, std::vector<PlantJournalEntry>& Out);
    bool CreatePlantJournalEntry(PlantJournalEntry& Entry);
    bool UpdatePlantJournalEntry(const PlantJournalEntry& Entry);
    bool DeletePlantJournalEntry(std::int64_t ID);

    // The summary texts written into care and harvest events.
    std::string CareTimelineDetails(const PlantCareEntry& Entry) const;
    std::string HarvestTimelineDetails(const HarvestRecord& Record) const;

private:
    bool EnsureStrain(const std::string& Name);
    bool HasValidMotherLink(const Plant& P);
    bool WriteCareEvent(PlantCareEntry& Entry);
    bool WriteHarvestEvent(HarvestRecord& Record);

    PlantDatabase& DB;
};

// A new random version-4 UUID, 36 characters, from the kernel's random source.
std::string CreatePlantUUID();
