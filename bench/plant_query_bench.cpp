// The plant journal's repository against the floor: the same statement text through the
// plain SQLite C API, and for the list queries the sqlite3 command, on one journal file
// built from a fixed seed (50 strains, mother chains up to five deep, per plant 20 events,
// 10 care entries with their events, 3 photos, 2 observations, 2 journal entries, a
// harvest for 30 %). Its own main: one run prints every figure. Then the JSON backup: Export
// of such a journal, and Import of that file into an empty journal against the sqlite3
// command inserting the same rows (its .dump) in one transaction.
//   build/bench/plant_query_bench [--plants N] [--backup-plants N]
//   (default: queries at 1,000 and 10,000 plants, backups at 1,000 and 5,000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_args.h"
#include "plant/plant_backup.h"
#include "plant/plant_database.h"

namespace {

using Clock = std::chrono::steady_clock;

// Median milliseconds of Rounds runs of Work.
double Time(int Rounds, const std::function<void()>& Work)
{
    std::vector<double> Times;
    for (int Round = 0; Round < Rounds; ++Round) {
        const auto Start = Clock::now();
        Work();
        Times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - Start).count());
    }
    std::sort(Times.begin(), Times.end());
    // The middle of the sorted times: index 2 of 5 runs, index 0 when there is one run. Rounds
    // must be at least 1, since an empty list has no middle element.
    return Times[Times.size() / 2];
}

// Runs one or more statements that return nothing of interest. On the first error it prints
// SQLite's message and ends the process, so callers go on without checking a result.
void Exec(sqlite3* Db, const std::string& Sql)
{
    char* Message = nullptr;
    if (sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &Message) != SQLITE_OK) {
        std::fprintf(stderr, "plant_query_bench: %s\n", Message ? Message : "?");
        std::exit(1);
    }
}

// The key of plant Index, counted from 0. Build stores it and the timed loops work it out again,
// so they need no lookup to name a plant that exists.
std::string Uuid(int Index) { return "plant-" + std::to_string(Index); }

// The journal, written with plain SQL in one transaction.
void Build(sqlite3* Db, int Plants)
{
    // The rows follow from the order of the draws: one draw added or removed here changes every
    // value after it, and figures from before and after can then no longer be compared.
    std::mt19937 Random(20241217);
    // Without this, SQLite would commit each of the many inserts below on its own.
    Exec(Db, "BEGIN;");
    for (int S = 0; S < 50; ++S)
        Exec(Db, "INSERT INTO Strains (Name, FloweringWeeks) VALUES ('Strain " + std::to_string(S) + "', 9);");
    const char* Stages[] = {"Seed", "Clone", "Veg", "Flower", "Dry", "Cure", "Harvested", "Archived"};
    // Number of ancestors of each plant, 0 for one without a mother. A mother has a lower index
    // than its child, so her depth is known by the time it is needed and no cycle can arise.
    std::vector<int> Depth(size_t(Plants), 0);
    sqlite3_stmt* Plant = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO Plants (ID, UUID, Name, Strain, MotherPlantID, Stage) VALUES (?, ?, ?, ?, ?, ?);",
                       -1, &Plant, nullptr);
    int EventId = 0;
    for (int P = 0; P < Plants; ++P) {
        int Mother = -1;
        // The test of P comes first: plant 0 has no earlier plant to choose from, and the
        // remainder by P below would divide by zero.
        if (P > 0 && Random() % 2 == 0) {
            Mother = int(Random() % unsigned(P));
            // A mother at depth 3 gives a child at depth 4, the fifth plant of its chain. A mother
            // already at depth 4 is dropped, and the plant starts a new chain at depth 0.
            if (Depth[size_t(Mother)] >= 4)
                Mother = -1;
        }
        Depth[size_t(P)] = Mother < 0 ? 0 : Depth[size_t(Mother)] + 1;
        const std::string Id = Uuid(P), Name = "Plant " + std::to_string(Random() % 100000);
        const std::string StrainName = "Strain " + std::to_string(Random() % 50);
        // A statement that has been stepped must be reset before it takes new values. The reset
        // keeps the old bindings, which is why a plant without a mother binds NULL explicitly
        // below.
        sqlite3_reset(Plant);
        // Row IDs start at 1 while the loop starts at 0. The mother's ID is shifted in the same
        // way, so plant-0 is row 1 in both columns.
        sqlite3_bind_int(Plant, 1, P + 1);
        sqlite3_bind_text(Plant, 2, Id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(Plant, 3, Name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(Plant, 4, StrainName.c_str(), -1, SQLITE_TRANSIENT);
        if (Mother < 0)
            sqlite3_bind_null(Plant, 5);
        else
            sqlite3_bind_int(Plant, 5, Mother + 1);
        // The stage names are string literals that outlive the statement, so SQLite may keep the
        // pointer. The strings above last for one pass of the loop and are copied with
        // SQLITE_TRANSIENT.
        sqlite3_bind_text(Plant, 6, Stages[Random() % 8], -1, SQLITE_STATIC);
        sqlite3_step(Plant);

        // All rows that belong to this plant are gathered into one text and run by a single Exec
        // after the plant itself is stored.
        std::string Sql;
        // Gives a quoted date between '2024-1-10' and '2024-12-27'. Days 10 to 27 exist in every
        // month and have two digits without padding.
        auto Date = [&] { return "'2024-" + std::to_string(1 + Random() % 12) + "-" + std::to_string(10 + Random() % 18) + "'"; };
        for (int E = 0; E < 20; ++E)
            Sql += "INSERT INTO PlantEvents (ID, PlantUUID, EventDate, EventType, Details) VALUES (" +
                   std::to_string(++EventId) + ", '" + Id + "', " + Date() + ", 'Note', 'event');";
        // Each care entry points to its own timeline event. The event takes the next EventId, and
        // the entry after it repeats that number as TimelineEventID, so the two statements must
        // stay in this order.
        for (int C = 0; C < 10; ++C) {
            Sql += "INSERT INTO PlantEvents (ID, PlantUUID, EventDate, EventType, Details) VALUES (" +
                   std::to_string(++EventId) + ", '" + Id + "', " + Date() + ", 'Water', '250 ml');";
            Sql += "INSERT INTO PlantCareEntries (TimelineEventID, PlantUUID, CareDate, Action, AmountMl) VALUES (" +
                   std::to_string(EventId) + ", '" + Id + "', " + Date() + ", 'Water', 250);";
        }
        for (int Ph = 0; Ph < 3; ++Ph)
            Sql += "INSERT INTO PlantPhotos (UUID, PlantUUID, PhotoDate, FilePath) VALUES ('" + Id + "-photo-" +
                   std::to_string(Ph) + "', '" + Id + "', " + Date() + ", '/photos/x.jpg');";
        for (int O = 0; O < 2; ++O)
            Sql += "INSERT INTO PlantHealthObservations (PlantUUID, ObservationDate, Issue, Severity) VALUES ('" + Id +
                   "', " + Date() + ", 'mites', 2);";
        for (int J = 0; J < 2; ++J)
            Sql += "INSERT INTO PlantJournalEntries (PlantUUID, EntryDate, Type, Details) VALUES ('" + Id + "', " +
                   Date() + ", 'Training', 'bent');";
        // Draws 0, 1 and 2 out of ten give a harvest. Such a plant has 31 events instead of 30,
        // and its record refers to the last of them.
        if (Random() % 10 < 3) {
            Sql += "INSERT INTO PlantEvents (ID, PlantUUID, EventDate, EventType) VALUES (" + std::to_string(++EventId) +
                   ", '" + Id + "', '2024-12-01', 'Harvest');";
            Sql += "INSERT INTO HarvestRecords (TimelineEventID, PlantUUID, HarvestDate, DryWeightG, QualityRating) "
                   "VALUES (" + std::to_string(EventId) + ", '" + Id + "', '2024-12-01', 80, 7);";
        }
        Exec(Db, Sql);
    }
    // A statement left unfinalized would keep sqlite3_close from closing the connection later.
    sqlite3_finalize(Plant);
    Exec(Db, "COMMIT;");
}

// The floor: prepare, bind one text (when given), step every row, read every column.
void Raw(sqlite3* Db, const char* Sql, const std::string* Key = nullptr)
{
    // The statement is prepared anew on each call, so a loop over 100 keys also pays for 100
    // prepares.
    sqlite3_stmt* Statement = nullptr;
    sqlite3_prepare_v2(Db, Sql, -1, &Statement, nullptr);
    // Key is null for a query without parameters; otherwise it fills ?1, the one parameter of the
    // keyed queries.
    if (Key)
        sqlite3_bind_text(Statement, 1, Key->data(), int(Key->size()), SQLITE_TRANSIENT);
    const int Columns = sqlite3_column_count(Statement);
    size_t Bytes = 0;
    // Asking for the text makes SQLite convert numbers too, so every column is really fetched. A
    // NULL column adds nothing, and an empty text adds 1.
    while (sqlite3_step(Statement) == SQLITE_ROW)
        for (int Column = 0; Column < Columns; ++Column)
            Bytes += size_t(sqlite3_column_bytes(Statement, Column)) + (sqlite3_column_text(Statement, Column) ? 1 : 0);
    sqlite3_finalize(Statement);
    // Gives the sum a use, so that adding it up is not dead code. The empty line would be printed
    // only if the sum equalled the largest size_t.
    if (Bytes == size_t(-1))
        std::puts("");
}

// The sqlite3 command running the script Sql (from its standard input) on the file,
// output discarded.
void Cli(const std::string& Path, const std::string& Sql)
{
    // The script lies beside the journal, is overwritten by the next call and goes when the caller
    // removes the folder. Writing it is part of the time measured around Cli, as is starting the
    // process.
    const std::string Script = Path + ".script.sql";
    if (std::FILE* File = std::fopen(Script.c_str(), "w")) {
        std::fwrite(Sql.data(), 1, Sql.size(), File);
        std::fclose(File);
    }
    // The child swaps its standard input and output for the script and /dev/null, then becomes
    // sqlite3, found through PATH. It leaves by _exit if a step fails, so the parent's exit
    // handlers do not run in it as well. The parent waits, so the time covers the whole run.
    const pid_t Child = ::fork();
    if (Child == 0) {
        if (!std::freopen(Script.c_str(), "r", stdin) || !std::freopen("/dev/null", "w", stdout))
            ::_exit(126);
        ::execlp("sqlite3", "sqlite3", Path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::waitpid(Child, nullptr, 0);
}

// Serves both Raw and the command, which needs the closing semicolon to run it. The subselect
// turns the mother's row ID into her UUID, and COALESCE gives '' for a plant without one.
constexpr const char* kListPlants =
    "SELECT p.ID, p.UUID, p.Name, p.Strain, COALESCE((SELECT m.UUID FROM Plants m WHERE m.ID = p.MotherPlantID), ''), "
    "p.Stage, p.Sex, p.Tent, p.PotSize, p.Medium, p.SeedDate, p.FlipHeightCm, p.FinalHeightCm, p.CloneDate, "
    "p.TransplantDate, p.FlipDate, p.HarvestDate, p.Notes FROM Plants p "
    "ORDER BY p.Strain COLLATE NOCASE, p.Name COLLATE NOCASE;";
// The same columns as in kListPlants, for the one plant whose UUID is bound to ?1.
constexpr const char* kGetPlantKeyed =
    "SELECT p.ID, p.UUID, p.Name, p.Strain, COALESCE((SELECT m.UUID FROM Plants m WHERE m.ID = p.MotherPlantID), ''), "
    "p.Stage, p.Sex, p.Tent, p.PotSize, p.Medium, p.SeedDate, p.FlipHeightCm, p.FinalHeightCm, p.CloneDate, "
    "p.TransplantDate, p.FlipDate, p.HarvestDate, p.Notes FROM Plants p WHERE p.UUID = ?1;";
// In this and the next two queries ?1 must appear exactly once: Raw binds it, and RunSize replaces
// its first occurrence with a quoted key for the command. The ID settles the order of rows with
// equal dates.
constexpr const char* kEvents = "SELECT ID, PlantUUID, EventDate, EventType, Details FROM PlantEvents "
                                "WHERE PlantUUID = ?1 ORDER BY EventDate DESC, ID DESC;";
constexpr const char* kCare =
    "SELECT ID, TimelineEventID, PlantUUID, CareDate, Action, Product, AmountMl, EC, PH, RunoffMl, Notes "
    "FROM PlantCareEntries WHERE PlantUUID = ?1 ORDER BY CareDate DESC, ID DESC;";
constexpr const char* kPhotos = "SELECT ID, UUID, PlantUUID, PhotoDate, FilePath, Caption FROM PlantPhotos "
                                "WHERE PlantUUID = ?1 ORDER BY PhotoDate DESC, ID DESC;";

// Prints how many times as long the repository takes as the floor: 3 ms against 2 ms gives 1.50,
// so values above 1 mean it is slower. A Command of -1 means the sqlite3 command was not timed,
// and its part is left out.
void Report(const char* Op, int Plants, double Ours, double Floor, double Command = -1)
{
    std::printf("ratio plant_query op=%s plants=%d ours/raw=%.2f", Op, Plants, Ours / Floor);
    if (Command > 0)
        std::printf(" ours/cli=%.2f", Ours / Command);
    // The temporary string behind c_str() lives until the end of this whole statement, so printf
    // may still read it.
    std::printf("   (ours %.3f ms, raw %.3f ms%s)\n", Ours, Floor,
                Command > 0 ? (", cli " + std::to_string(Command) + " ms").c_str() : "");
    // Cli forks later on. Text still in the buffer would be copied into the child, whose freopen
    // of stdout would flush it a second time.
    std::fflush(stdout);
}

// Builds a journal of its own for this size, times the reads first and the writes last, then
// removes it. The reads must stay ahead of the writes, which add 100 plants and 100 harvests.
void RunSize(int Plants)
{
    // The process ID keeps two runs at the same time apart. Anything left in a folder of that name
    // is removed first, so Build does not meet rows with the same keys.
    const std::string Folder = std::filesystem::temp_directory_path() / ("tarvik-plant-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(Folder);
    const std::string Path = Folder + "/journal.db";
    PlantDatabase Db;
    if (!Db.Open(Path, nullptr)) {
        std::fprintf(stderr, "plant_query_bench: %s\n", Db.LastError().c_str());
        std::exit(1);
    }
    // The raw statements run on the connection that Db opened, so they work under the same
    // settings and page cache.
    sqlite3* Handle = Db.NativeHandle();
    Build(Handle, Plants);
    PlantRepository Repo(Db);
    std::mt19937 Random(7);

    std::vector<Plant> All;
    // The raw pass comes first and may find a colder cache; as the median of five rounds, the
    // figure is not set by one slow first round.
    const double ListRaw = Time(5, [&] { Raw(Handle, kListPlants); });
    const double ListOurs = Time(5, [&] { Repo.ListPlants(All); });
    Report("ListPlants", Plants, ListOurs, ListRaw, Time(3, [&] { Cli(Path, kListPlants); }));

    // The 100 keys are drawn before the timing, so both sides look up the same plants in the same
    // order. A key may occur twice, and the time reported is for all 100 lookups together.
    std::vector<std::string> Draws;
    for (int Draw = 0; Draw < 100; ++Draw)
        Draws.push_back(Uuid(int(Random() % unsigned(Plants))));
    Plant One;
    const double GetRaw = Time(3, [&] { for (const auto& U : Draws) Raw(Handle, kGetPlantKeyed, &U); });
    Report("GetPlant", Plants, Time(3, [&] { for (const auto& U : Draws) Repo.GetPlant(U, One); }), GetRaw);

    // Ties the name of a repository call to the SQL that is its floor. The Ours functions hold
    // references to Repo and to the vectors below, which therefore must outlive the table.
    struct List
    {
        const char* Name;
        const char* Sql;
        std::function<void(const std::string&)> Ours;
    };
    std::vector<PlantEvent> Events;
    std::vector<PlantCareEntry> Care;
    std::vector<PlantPhoto> Photos;
    const List Lists[] = {
        {"ListPlantEvents", kEvents, [&](const std::string& U) { Repo.ListPlantEvents(U, Events); }},
        {"ListPlantCareEntries", kCare, [&](const std::string& U) { Repo.ListPlantCareEntries(U, Care); }},
        {"ListPlantPhotos", kPhotos, [&](const std::string& U) { Repo.ListPlantPhotos(U, Photos); }},
    };
    for (const List& L : Lists) {
        // One round asks for every plant once, so at 1,000 plants the figure is the time of 1,000
        // queries. The keys are built inside the timing on both sides.
        const double Floor = Time(3, [&] { for (int P = 0; P < Plants; ++P) { const std::string U = Uuid(P); Raw(Handle, L.Sql, &U); } });
        const double Ours = Time(3, [&] { for (int P = 0; P < Plants; ++P) L.Ours(Uuid(P)); });
        // The command reads one script with the query for every plant.
        std::string Script;
        // The key is pasted in as a literal, since the script binds no parameter: for plant 3 the
        // condition reads PlantUUID = 'plant-3'. Keys from Uuid hold no quote that would need
        // escaping. The text is put together before the timing starts.
        for (int P = 0; P < Plants; ++P) {
            std::string One = L.Sql;
            One.replace(One.find("?1"), 2, std::string(1, '\'') + Uuid(P) + '\'');
            Script += One + "\n";
        }
        Report(L.Name, Plants, Ours, Floor, Time(3, [&] { Cli(Path, Script); }));
    }

    StrainSummary Summary;
    // The left joins keep a strain without plants or harvests. Each comparison yields 0 or 1, so
    // its SUM counts the plants in that stage. A CASE without ELSE gives NULL for a zero, which
    // AVG skips: weights 80, 0 and 40 average 60, not 40.
    const std::string SummarySql =
        "SELECT s.ID, s.Name, COUNT(p.ID), SUM(p.Stage = 'Seed'), SUM(p.Stage = 'Clone'), SUM(p.Stage = 'Veg'), "
        "SUM(p.Stage = 'Flower'), SUM(p.Stage = 'Dry'), SUM(p.Stage = 'Cure'), SUM(p.Stage = 'Harvested'), "
        "SUM(p.Stage = 'Archived'), COUNT(h.ID), AVG(CASE WHEN h.DryWeightG <> 0 THEN h.DryWeightG END), "
        "AVG(CASE WHEN h.QualityRating <> 0 THEN h.QualityRating END) FROM Strains s "
        "LEFT JOIN Plants p ON p.Strain = s.Name LEFT JOIN HarvestRecords h ON h.PlantUUID = p.UUID "
        "WHERE s.ID = ?1 GROUP BY s.ID;";
    Report("GetStrainSummary", Plants, Time(3, [&] { for (int S = 1; S <= 50; ++S) Repo.GetStrainSummary(S, Summary); }),
           Time(3, [&] {
               for (int S = 1; S <= 50; ++S) {
                   sqlite3_stmt* Statement = nullptr;
                   sqlite3_prepare_v2(Handle, SummarySql.c_str(), -1, &Statement, nullptr);
                   sqlite3_bind_int64(Statement, 1, S);
                   // The body is empty because the joins and sums are worked out inside
                   // sqlite3_step; unlike Raw, this loop reads no columns.
                   while (sqlite3_step(Statement) == SQLITE_ROW) {
                   }
                   sqlite3_finalize(Statement);
               }
           }));

    // Writes: 50 new plants naming a mother, then 50 harvests, each way.
    int Serial = 0;
    // Serial runs on through both blocks: this one creates ours-0 to ours-49, the next raw-50 to
    // raw-99. The harvests below name these plants again, so the order of the blocks, their counts
    // and the single round belong together.
    const double CreateOurs = Time(1, [&] {
               for (int N = 0; N < 50; ++N) {
                   Plant P;
                   P.UUID = "ours-" + std::to_string(Serial++);
                   P.Name = "new";
                   P.Strain = "Strain 1";
                   P.MotherPlantUUID = Uuid(N);
                   Repo.CreatePlant(P);
               }
           });
    const double CreateRaw = Time(1, [&] {
               for (int N = 0; N < 50; ++N) {
                   sqlite3_stmt* Statement = nullptr;
                   // The caller knows the mother by UUID, but the table stores her ID, hence the
                   // subselect. In a journal of fewer than 50 plants it finds nothing for the
                   // later numbers and gives NULL. With no BEGIN around it, each insert commits on
                   // its own.
                   sqlite3_prepare_v2(Handle, "INSERT INTO Plants (UUID, Name, Strain, MotherPlantID) VALUES (?1, 'new', "
                                              "'Strain 1', (SELECT ID FROM Plants WHERE UUID = ?2));",
                                      -1, &Statement, nullptr);
                   const std::string U = "raw-" + std::to_string(Serial++), M = Uuid(N);
                   sqlite3_bind_text(Statement, 1, U.c_str(), -1, SQLITE_TRANSIENT);
                   sqlite3_bind_text(Statement, 2, M.c_str(), -1, SQLITE_TRANSIENT);
                   sqlite3_step(Statement);
                   sqlite3_finalize(Statement);
               }
           });
    Report("CreatePlant", Plants, CreateOurs, CreateRaw);
    const double HarvestOurs = Time(1, [&] {
               for (int N = 0; N < 50; ++N) {
                   // Only the UUID is filled in; it names a plant that the CreatePlant block
                   // stored.
                   Plant P;
                   P.UUID = "ours-" + std::to_string(N);
                   HarvestRecord H;
                   H.HarvestDate = "2025-01-01";
                   H.DryWeightG = 50;
                   Repo.SaveHarvestRecord(P, H);
               }
           });
    const double HarvestRaw = Time(1, [&] {
               for (int N = 0; N < 50; ++N) {
                   // The raw plants were numbered after the 50 of the repository, so N = 0 is
                   // raw-50.
                   const std::string U = "raw-" + std::to_string(50 + N);
                   // Takes the write lock at once. The event, the harvest record and the plant's
                   // new stage then commit together, one transaction for each harvest.
                   Exec(Handle, "BEGIN IMMEDIATE;");
                   Exec(Handle, "INSERT INTO PlantEvents (PlantUUID, EventDate, EventType, Details) VALUES ('" + U +
                                    "', '2025-01-01', 'Harvest', 'Wet 0.0 g | Dry 50.0 g');");
                   // last_insert_rowid() is the event inserted just above on this connection, so
                   // no other insert may come between the two.
                   Exec(Handle, "INSERT INTO HarvestRecords (TimelineEventID, PlantUUID, HarvestDate, DryWeightG) VALUES "
                                "(last_insert_rowid(), '" + U + "', '2025-01-01', 50);");
                   Exec(Handle, "UPDATE Plants SET Stage = 'Harvested', HarvestDate = '2025-01-01' WHERE UUID = '" + U + "';");
                   Exec(Handle, "COMMIT;");
               }
           });
    Report("SaveHarvestRecord", Plants, HarvestOurs, HarvestRaw);
    // The database is closed before its folder is deleted.
    Db.Close();
    std::filesystem::remove_all(Folder);
}

// Times one path from end to end: a built journal goes out to JSON, the JSON into an empty
// journal, and a dump of that journal through the command into a third file. Import and command
// thus store the same rows.
void RunBackup(int Plants)
{
    const std::string Folder =
        std::filesystem::temp_directory_path() / ("tarvik-plant-backup-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(Folder);
    PlantDatabase Source, Target;
    if (!Source.Open(Folder + "/source.db", nullptr) || !Target.Open(Folder + "/target.db", nullptr)) {
        std::fprintf(stderr, "plant_query_bench: cannot open the backup journals\n");
        std::exit(1);
    }
    Build(Source.NativeHandle(), Plants);
    PlantRepository From(Source), Into(Target);
    const std::string File = Folder + "/backup.json";
    std::string Error;
    // Both steps run once: Import reads the file Export has just written, and a second round would
    // no longer start from an empty journal.
    const double ExportMs = Time(1, [&] { PlantBackup::Export(From, File, &Error); });
    const double ImportMs = Time(1, [&] { PlantBackup::Import(Into, File, &Error); });
    if (!Error.empty())
        std::fprintf(stderr, "plant_query_bench: %s\n", Error.c_str());
    // Closed first, so that the separate sqlite3 process below reads the file with no connection
    // of Target still open on it.
    Target.Close();
    // The command loads what the import stored, as one script in one transaction.
    const std::string Dump = Folder + "/dump.sql";
    const std::string DumpCommand = "sqlite3 '" + Folder + "/target.db' .dump > '" + Dump + "'";
    if (std::system(DumpCommand.c_str()) != 0)
        std::exit(1);
    // Cli takes the script as text, so the dump is read whole into memory, 64 KiB at a time,
    // before the timing.
    std::string Script;
    if (std::FILE* In = std::fopen(Dump.c_str(), "r")) {
        char Buffer[65536];
        size_t Got = 0;
        while ((Got = std::fread(Buffer, 1, sizeof Buffer, In)) > 0)
            Script.append(Buffer, Got);
        std::fclose(In);
    }
    // No cli.db exists yet: the command creates it, and the dump's CREATE statements make the
    // tables before the rows go in. Target's tables, in contrast, were opened before the import
    // was timed.
    const double CliMs = Time(1, [&] { Cli(Folder + "/cli.db", Script); });
    std::printf("ratio plant_query op=Import plants=%d ours/cli=%.2f   (import %.1f ms, cli %.1f ms)\n", Plants,
                ImportMs / CliMs, ImportMs, CliMs);
    // Export has no counterpart to be compared with, so its plain time and the size of the file
    // are printed; the size must be read before the folder is removed.
    std::printf("plant_query op=Export plants=%d ms=%.1f bytes=%llu\n", Plants, ExportMs,
                static_cast<unsigned long long>(std::filesystem::file_size(File)));
    std::fflush(stdout);
    Source.Close();
    std::filesystem::remove_all(Folder);
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Args Args(argc, argv,
                           {{"--plants", "N", "one size of N plants for the queries and the backup (1000 and 10000)"},
                            {"--backup-plants", "N", "one size of N plants for the backup (1000 and 5000)"}});
    std::vector<int> Sizes = {1000, 10000}, BackupSizes = {1000, 5000};
    // --plants sets both lists, and --backup-plants, looked at afterwards, replaces the second.
    // With --plants 500 --backup-plants 2000 the queries run at 500 plants and the backup at
    // 2,000.
    if (Args.Has("--plants"))
        Sizes = BackupSizes = {Args.Count("--plants", 1)};
    if (Args.Has("--backup-plants"))
        BackupSizes = {Args.Count("--backup-plants", 1)};
    for (int Plants : Sizes)
        RunSize(Plants);
    for (int Plants : BackupSizes)
        RunBackup(Plants);
    return 0;
}
