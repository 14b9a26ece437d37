// The plant journal's SQLite file is outside data (an old version wrote it, a disk or a copy
// damaged it): any bytes as an existing journal open or fail with a text, without a crash;
// a file that opens has its schema brought up to date (it opens again with nothing left to
// migrate) and every row read over it returns.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "plant/plant_database.h"
#include "work_folder.h"

namespace {

// One of a plant's lists, read and dropped.
template <typename Row>
void ReadRows(PlantRepository& Repo, bool (PlantRepository::*List)(const std::string&, std::vector<Row>&),
              const std::string& PlantId)
{
    std::vector<Row> Rows;
    (Repo.*List)(PlantId, Rows);
}

// Every read the journal's windows make: plants with their entries, strains with their
// summaries. The count bounds the work a file of many rows can ask for.
void ReadEveryRow(PlantRepository& Repo)
{
    constexpr std::size_t kRowsRead = 16;
    std::vector<Plant> Plants;
    if (Repo.ListPlants(Plants))
        for (std::size_t Index = 0; Index < Plants.size() && Index < kRowsRead; ++Index) {
            const std::string& Id = Plants[Index].UUID;
            Plant One;
            Repo.GetPlant(Id, One);
            HarvestRecord Harvest;
            Repo.GetHarvestRecord(Id, Harvest);
            ReadRows(Repo, &PlantRepository::ListPlantEvents, Id);
            ReadRows(Repo, &PlantRepository::ListPlantCareEntries, Id);
            ReadRows(Repo, &PlantRepository::ListPlantPhotos, Id);
            ReadRows(Repo, &PlantRepository::ListPlantHealthObservations, Id);
            ReadRows(Repo, &PlantRepository::ListPlantJournalEntries, Id);
        }
    std::vector<Strain> Strains;
    if (Repo.ListStrains(Strains))
        for (std::size_t Index = 0; Index < Strains.size() && Index < kRowsRead; ++Index) {
            Strain One;
            Repo.GetStrain(Strains[Index].ID, One);
            StrainSummary Summary;
            Repo.GetStrainSummary(Strains[Index].ID, Summary);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string Path = (FuzzWorkFolder("plant-journal") / "journal.db").string();
    std::remove((Path + "-journal").c_str());
    std::remove((Path + "-wal").c_str());
    std::remove((Path + "-shm").c_str());
    std::FILE* File = std::fopen(Path.c_str(), "wb");
    FUZZ_CHECK(File);
    const bool Written = std::fwrite(Data, 1, Size, File) == Size;
    FUZZ_CHECK(std::fclose(File) == 0 && Written);

    PlantDatabase Db;
    std::string Error;
    if (!Db.Open(Path, &Error)) {
        FUZZ_CHECK(!Db.IsOpen() && !Error.empty());
        return 0;
    }
    PlantRepository Repo(Db);
    ReadEveryRow(Repo);
    Db.Close();
    PlantDatabase Again;
    FUZZ_CHECK(Again.Open(Path, &Error));
    return 0;
}
