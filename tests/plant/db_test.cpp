// The journal's database file as the sqlite3 command sees it: created with its folders and
// the full schema, unchanged by a second open, older schemas upgraded in place (columns
// added, the event table rebuilt with ids and links kept), damaged files refused and
// closed, exact text round trips and the foreign-key effects of deletions.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "build_paths.h"
#include "plant/plant_database.h"
#include "plant/plant_database_internal.h"
#include "journal_fixture.h"
#include "temp_dir.h"

namespace {

using tarvik_test::ReadFile;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;
using plant_test::Sqlite;

// Holds the SQL scripts that build old databases and schema.golden, the expected text of a fresh
// schema; the tests here only read from it.
const std::string kFixtures = tarvik_test::SourcePath("tests/plant/fixtures");

// A database made by the sqlite3 command from one of the old-schema scripts.
std::string FromFixture(const TempDir& Dir, const std::string& Script)
{
    // The script's full name stays in the file name, so "events_old_check.sql" becomes
    // "events_old_check.sql.db" in Dir. The sqlite3 command creates that file when it runs the
    // script.
    const std::string Path = Dir / (Script + ".db");
    Sqlite(Path, ReadFile(kFixtures + "/" + Script));
    return Path;
}

// foreign_key_check prints one row for each broken reference, whether or not enforcement is on, so
// empty output means that no link dangles. integrity_check prints the single line "ok" when it
// finds nothing.
void ExpectIntact(const std::string& Database)
{
    EXPECT_EQ(Sqlite(Database, "PRAGMA foreign_key_check;"), "");
    EXPECT_EQ(Sqlite(Database, "PRAGMA integrity_check;"), "ok\n");
}

// Runs SQL on the database's own connection (foreign keys on, as the journal uses it).
void Exec(PlantDatabase& Db, const char* Sql)
{
    // sqlite3_exec runs the statements in order and stops at the first that fails. A failed ASSERT
    // returns from this helper only, so the calling test carries on after it.
    char* Message = nullptr;
    ASSERT_EQ(sqlite3_exec(Db.NativeHandle(), Sql, nullptr, nullptr, &Message), SQLITE_OK)
        << (Message ? Message : "") << " in " << Sql;
}

TEST(db, OpenCreatesTheFolderChainAndTheWholeSchema)
{
    TempDir Dir;
    // None of a, b and c exists yet, so Open has to make all three before SQLite can create the
    // file.
    const std::string Path = Dir / "a/b/c/journal.db";
    PlantDatabase Db;
    // Filled beforehand to show that a successful open does not write to the caller's error
    // string, not even to clear it.
    std::string Error = "untouched";
    ASSERT_TRUE(Db.Open(Path, &Error)) << Db.LastError();
    EXPECT_EQ(Error, "untouched");
    EXPECT_TRUE(Db.IsOpen());
    EXPECT_EQ(Db.Path(), Path);
    EXPECT_EQ(Db.LastError(), "");
    Db.Close();
    EXPECT_FALSE(Db.IsOpen());
    EXPECT_EQ(Db.Path(), "");

    // Rows are added to sqlite_master as objects are created, so ordering by rowid pins the
    // creation order as well as the names.
    EXPECT_EQ(Sqlite(Path, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid;"),
              "SchemaMeta\nStrains\nPlants\nPlantEvents\nPlantCareEntries\nHarvestRecords\nPlantPhotos\n"
              "PlantHealthObservations\nPlantJournalEntries\n");
    // Names starting with sqlite_ belong to the indexes SQLite makes by itself for UNIQUE and
    // PRIMARY KEY constraints; leaving them out keeps the list to the explicitly created ones.
    EXPECT_EQ(Sqlite(Path, "SELECT name FROM sqlite_master WHERE type='index' AND name NOT LIKE 'sqlite_%' "
                           "ORDER BY rowid;"),
              "PlantsByStrain\nPlantsByMother\nPlantEventsByPlantDate\nPlantCareByPlantDate\n"
              "PlantPhotosByPlantDate\nPlantHealthByPlantDate\nPlantJournalByPlantDate\n");
    // SQLite keeps the CREATE statements as they were written, so even a change of spacing in the
    // schema calls for a matching change in schema.golden.
    EXPECT_EQ(Sqlite(Path, ".schema"), ReadFile(kFixtures + "/schema.golden"));
    ExpectIntact(Path);
}

TEST(db, OpeningAnUpToDateDatabaseAgainChangesNothing)
{
    TempDir Dir;
    const std::string Path = Dir / "journal.db";
    {
        PlantDatabase Db;
        ASSERT_TRUE(Db.Open(Path, nullptr));
    }
    // schema_version is a counter that SQLite raises on every schema change. Comparing it catches
    // a table dropped and created again with identical text, which .schema alone would not show.
    const std::string Before = Sqlite(Path, "PRAGMA schema_version;\n.schema");
    PlantDatabase Db;
    ASSERT_TRUE(Db.Open(Path, nullptr));
    // Opening the path that this object already has open must succeed as well, and must also leave
    // the schema alone.
    ASSERT_TRUE(Db.Open(Path, nullptr));
    Db.Close();
    EXPECT_EQ(Sqlite(Path, "PRAGMA schema_version;\n.schema"), Before);
}

TEST(db, MissingPlantColumnsAreAddedInOrderWithTheirDefaults)
{
    TempDir Dir;
    const std::string Path = FromFixture(Dir, "plants_without_new_columns.sql");
    PlantDatabase Db;
    ASSERT_TRUE(Db.Open(Path, nullptr)) << Db.LastError();
    Db.Close();
    const std::string Columns = Sqlite(Path, "SELECT name FROM pragma_table_info('Plants') ORDER BY cid;");
    // ALTER TABLE puts a new column last, so the order of adding can be read from cid. The search
    // wants the four new names directly after Notes, in this sequence, and leaves the columns
    // before Notes open.
    EXPECT_NE(Columns.find("Notes\nSeedDate\nFlipHeightCm\nFinalHeightCm\nSex\n"), std::string::npos) << Columns;
    // quote() prints an empty string as '' and a missing value as NULL, which plain output would
    // show alike. Both old rows must receive the defaults while their ids, the link from plant 2
    // to plant 1 and the note "kept" survive.
    EXPECT_EQ(Sqlite(Path, "SELECT ID, Name, quote(SeedDate), FlipHeightCm, FinalHeightCm, Sex, MotherPlantID, "
                           "Notes FROM Plants ORDER BY ID;"),
              "1|Old Mother|''|0.0|0.0|Unknown||kept\n2|Cutting|''|0.0|0.0|Unknown|1|\n");
    // The added Sex column carries no CHECK: the database takes any text.
    EXPECT_EQ(Sqlite(Path, "UPDATE Plants SET Sex='Other' WHERE ID=2; SELECT Sex FROM Plants WHERE ID=2;"), "Other\n");
    ExpectIntact(Path);
}

TEST(db, HarvestRecordsGetTheSeedYieldColumn)
{
    TempDir Dir;
    const std::string Path = FromFixture(Dir, "harvest_without_seed_yield.sql");
    PlantDatabase Db;
    ASSERT_TRUE(Db.Open(Path, nullptr)) << Db.LastError();
    Db.Close();
    // SeedYield comes out as 0, not as 0.0 like the added height columns, so its default is not
    // stored as a floating-point number.
    EXPECT_EQ(Sqlite(Path, "SELECT ID, PlantUUID, HarvestDate, WetWeightG, DryWeightG, SeedYield FROM HarvestRecords;"),
              "7|p-1|2024-05-01|410.5|96.25|0\n");
    ExpectIntact(Path);
}

TEST(db, OldEventTableIsRebuiltKeepingIdsDatesAndLinks)
{
    TempDir Dir;
    const std::string Path = FromFixture(Dir, "events_old_check.sql");
    PlantDatabase Db;
    ASSERT_TRUE(Db.Open(Path, nullptr)) << Db.LastError();
    Db.Close();
    // The ids 10 to 17 must come through unchanged because other tables refer to them. The quoted
    // Details show that rows without text hold an empty string and not NULL.
    EXPECT_EQ(Sqlite(Path, "SELECT ID, PlantUUID, EventDate, EventType, quote(Details) FROM PlantEvents ORDER BY ID;"),
              "10|p-1|2024-01-02|Topped|''\n"
              "11|p-1|2024-01-03|Note|''\n"
              "12|p-1|2024-01-04|Note|'tip of the main cola'\n"
              "13|p-1|2024-01-05|Feed|''\n"
              "14|p-1|2024-01-06|LST Trained|''\n"
              "15|p-1|2024-01-07|Defoliated|''\n"
              "16|p-1|2024-01-08|Note|'looks healthy'\n"
              "17|p-1|2024-02-01|Harvest|''\n");
    // With foreign keys on, SQLite deletes a table's rows before dropping it, which can clear
    // links into that table. Finding 13 (the Feed event) and 17 (the Harvest event) still here
    // shows that the rebuild avoided this.
    EXPECT_EQ(Sqlite(Path, "SELECT TimelineEventID FROM PlantCareEntries; SELECT TimelineEventID FROM HarvestRecords;"),
              "13\n17\n");
    const std::string Definition = Sqlite(Path, "SELECT sql FROM sqlite_master WHERE name='PlantEvents';");
    EXPECT_NE(Definition.find("'LST Trained'"), std::string::npos);
    // Dropping a table also drops its indexes, so the index has to be created again after the
    // rebuild, while the temporary copy's name must be gone. That leaves one of the two names.
    EXPECT_EQ(Sqlite(Path, "SELECT count(*) FROM sqlite_master WHERE name IN ('PlantEvents_Migrated', "
                           "'PlantEventsByPlantDate');"),
              "1\n");
    ExpectIntact(Path);

    // Rebuilt once: the next open leaves the table alone.
    const std::string Before = Sqlite(Path, "PRAGMA schema_version;");
    ASSERT_TRUE(Db.Open(Path, nullptr));
    Db.Close();
    EXPECT_EQ(Sqlite(Path, "PRAGMA schema_version;"), Before);
}

// The decision to rebuild rests on the text "LST Trained" occurring in the table's stored SQL.
// Here it occurs only as a column default and there is no CHECK at all, yet the table counts as
// current.
TEST(db, EventTableThatNamesLSTTrainedAnywhereIsNotRebuilt)
{
    TempDir Dir;
    const std::string Path = Dir / "journal.db";
    Sqlite(Path, "CREATE TABLE Plants (ID INTEGER PRIMARY KEY, UUID TEXT NOT NULL UNIQUE, Name TEXT NOT NULL, "
                 "Strain TEXT NOT NULL DEFAULT '', MotherPlantID INTEGER);"
                 "CREATE TABLE PlantEvents (ID INTEGER PRIMARY KEY, PlantUUID TEXT NOT NULL, EventDate TEXT, "
                 "EventType TEXT, Details TEXT DEFAULT 'LST Trained');"
                 "INSERT INTO Plants (ID, UUID, Name) VALUES (1, 'p-1', 'x');"
                 "INSERT INTO PlantEvents VALUES (5, 'p-1', '2024-01-01', 'Pinched', 'Fed');");
    const std::string Definition = Sqlite(Path, "SELECT sql FROM sqlite_master WHERE name='PlantEvents';");
    PlantDatabase Db;
    ASSERT_TRUE(Db.Open(Path, nullptr)) << Db.LastError();
    Db.Close();
    EXPECT_EQ(Sqlite(Path, "SELECT sql FROM sqlite_master WHERE name='PlantEvents';"), Definition);
    // 'Pinched' is refused by the CHECK of a newly created event table, so this row also shows
    // that nothing was copied into one.
    EXPECT_EQ(Sqlite(Path, "SELECT EventType, Details FROM PlantEvents;"), "Pinched|Fed\n");
}

TEST(db, OpeningASecondPathClosesTheFirst)
{
    TempDir Dir;
    PlantDatabase Db;
    ASSERT_TRUE(Db.Open(Dir / "first.db", nullptr));
    ASSERT_TRUE(Db.Open(Dir / "second.db", nullptr));
    EXPECT_EQ(Db.Path(), Dir / "second.db");
    // Path() returns the text it was given, but SQLite reports an absolute name with symbolic
    // links resolved. The expected side is made canonical so that a temporary folder behind a link
    // still matches.
    EXPECT_EQ(std::string(sqlite3_db_filename(Db.NativeHandle(), "main")),
              std::filesystem::canonical(Dir / "second.db").string());
}

TEST(db, FailedOpensLeaveTheObjectClosedWithTheirMessage)
{
    TempDir Dir;
    // Used as if it were a folder in "file/journal.db", which makes both creating the folder and
    // opening the database impossible.
    WriteFile(Dir / "file", "a plain file");
    // Garbage where the database should be: SQLite opens lazily, so the schema step fails.
    WriteFile(Dir / "garbage.db", std::string(8192, 'x'));
    struct Case
    {
        std::string Path, Message;
    };
    const Case Cases[] = {
        {Dir / "file/journal.db", "unable to open database file"},
        {Dir / "garbage.db", "file is not a database"},
        {Dir.Path(), "unable to open database file"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path);
        PlantDatabase Db;
        // Each case starts with a database open, so the checks below show that a failed open gives
        // up the earlier connection too and does not fall back to it.
        ASSERT_TRUE(Db.Open(Dir / "good.db", nullptr));
        std::string Error;
        EXPECT_FALSE(Db.Open(C.Path, &Error));
        EXPECT_FALSE(Db.IsOpen());
        EXPECT_EQ(Db.NativeHandle(), nullptr);
        EXPECT_EQ(Db.Path(), "");
        EXPECT_EQ(Error, C.Message);
        EXPECT_EQ(Db.LastError(), Error);

        // Without an error pointer only the result tells; a later success keeps the text.
        EXPECT_FALSE(Db.Open(C.Path, nullptr));
        ASSERT_TRUE(Db.Open(Dir / "good.db", nullptr));
        EXPECT_EQ(Db.LastError(), C.Message);
    }
    // The refused file keeps its 8192 bytes: a failed open neither repairs nor replaces what it
    // could not read.
    EXPECT_EQ(ReadFile(Dir / "garbage.db"), std::string(8192, 'x'));
}

TEST(db, FailedRebuildRollsBackAndLeavesTheOldTable)
{
    TempDir Dir;
    const std::string Path = Dir / "journal.db";
    // An old event table without a Details column: the copy step cannot run.
    Sqlite(Path, "CREATE TABLE Plants (ID INTEGER PRIMARY KEY, UUID TEXT NOT NULL UNIQUE, Name TEXT NOT NULL, "
                 "Strain TEXT NOT NULL DEFAULT '', MotherPlantID INTEGER);"
                 "CREATE TABLE PlantEvents (ID INTEGER PRIMARY KEY, PlantUUID TEXT NOT NULL, EventDate TEXT, "
                 "EventType TEXT, Mood TEXT);"
                 "INSERT INTO Plants (ID, UUID, Name) VALUES (1, 'p-1', 'x');"
                 "INSERT INTO PlantEvents VALUES (5, 'p-1', '2024-01-01', 'Note', 'calm');");
    // Taken before the open, so that the comparison below shows the old definition, Mood column
    // included, to be the same after the rollback.
    const std::string Definition = Sqlite(Path, "SELECT sql FROM sqlite_master WHERE name='PlantEvents';");
    PlantDatabase Db;
    std::string Error;
    EXPECT_FALSE(Db.Open(Path, &Error));
    EXPECT_EQ(Error, "no such column: Details");
    EXPECT_FALSE(Db.IsOpen());
    EXPECT_EQ(Sqlite(Path, "SELECT sql FROM sqlite_master WHERE name='PlantEvents';"), Definition);
    // The copy table is created before the rows are copied, so its absence shows that the rollback
    // covers the creation as well as the failed copy.
    EXPECT_EQ(Sqlite(Path, "SELECT count(*) FROM sqlite_master WHERE name='PlantEvents_Migrated';"), "0\n");
    EXPECT_EQ(Sqlite(Path, "SELECT * FROM PlantEvents;"), "5|p-1|2024-01-01|Note|calm\n");
    ExpectIntact(Path);

    // A leftover copy table from elsewhere fails the rebuild instead of being filled.
    const std::string Other = Dir / "other.db";
    Sqlite(Other, "CREATE TABLE PlantEvents (ID INTEGER PRIMARY KEY, PlantUUID TEXT NOT NULL, EventDate TEXT, "
                  "EventType TEXT, Details TEXT);"
                  "CREATE TABLE PlantEvents_Migrated (Junk TEXT);");
    // The same object is used again after its failed open, and Error, still holding the first
    // message, must be overwritten with the new one.
    EXPECT_FALSE(Db.Open(Other, &Error));
    EXPECT_EQ(Error, "table PlantEvents_Migrated already exists");
    EXPECT_EQ(Sqlite(Other, "SELECT count(*) FROM sqlite_master WHERE name='PlantEvents';"), "1\n");
}

TEST(db, TextIsStoredAndReadWithItsExactBytes)
{
    TempDir Dir;
    const std::string Path = Dir / "journal.db";
    PlantDatabase Db;
    ASSERT_TRUE(Db.Open(Path, nullptr));
    sqlite3_stmt* Insert = nullptr;
    ASSERT_TRUE(plant_sql::Prepare(Db.NativeHandle(), "INSERT INTO Plants (UUID, Name, Notes, FlipHeightCm) "
                                                      "VALUES (?, ?, ?, ?);",
                                   &Insert));
    // The length is given because construction from a plain C string would stop at the zero byte
    // and keep only "a".
    const std::string Notes("a\0b", 3);
    EXPECT_TRUE(plant_sql::BindText(Insert, 1, "p-1"));
    EXPECT_TRUE(plant_sql::BindText(Insert, 2, ""));
    EXPECT_TRUE(plant_sql::BindText(Insert, 3, Notes));
    EXPECT_TRUE(plant_sql::BindDouble(Insert, 4, 42.5));
    EXPECT_EQ(sqlite3_step(Insert), SQLITE_DONE);
    sqlite3_finalize(Insert);

    sqlite3_stmt* Select = nullptr;
    // The literal NULL in column 2 tests the case where sqlite3_column_text returns a null
    // pointer; ColumnText must turn it into an empty string.
    ASSERT_TRUE(plant_sql::Prepare(Db.NativeHandle(), "SELECT Name, Notes, NULL, FlipHeightCm FROM Plants;", &Select));
    ASSERT_EQ(sqlite3_step(Select), SQLITE_ROW);
    EXPECT_EQ(plant_sql::ColumnText(Select, 0), "");
    EXPECT_EQ(plant_sql::ColumnText(Select, 1), Notes);
    EXPECT_EQ(plant_sql::ColumnText(Select, 2), "");
    EXPECT_EQ(sqlite3_column_double(Select, 3), 42.5);
    // Both statements are finalized before Db.Close(), since SQLite wants a connection's
    // statements gone before the connection is closed.
    sqlite3_finalize(Select);

    EXPECT_FALSE(plant_sql::Prepare(Db.NativeHandle(), "SELECT nothing FROM nowhere;", &Select));
    EXPECT_TRUE(plant_sql::HasColumn(Db.NativeHandle(), "Plants", "SeedDate"));
    // SQLite itself ignores case in column names, but HasColumn compares them exactly. The next
    // check shows that it wants the whole name: "Seed" is only the beginning of SeedYield.
    EXPECT_FALSE(plant_sql::HasColumn(Db.NativeHandle(), "Plants", "seeddate"));
    EXPECT_FALSE(plant_sql::HasColumn(Db.NativeHandle(), "HarvestRecords", "Seed"));
    Db.Close();
    // length() of a text value stops at the first zero byte, so the cast to BLOB is needed to
    // count all 3 bytes, 61 00 62. typeof shows that the empty name was bound as text and not as
    // NULL.
    EXPECT_EQ(Sqlite(Path, "SELECT typeof(Name), length(CAST(Notes AS BLOB)), hex(Notes) FROM Plants;"),
              "text|3|610062\n");
}

TEST(db, DeletingAPlantOrAnEventCascadesOrClearsLinks)
{
    TempDir Dir;
    const std::string Path = Dir / "journal.db";
    PlantDatabase Db;
    ASSERT_TRUE(Db.Open(Path, nullptr));
    // Foreign keys are enforced here, so parents go in before the rows that refer to them. Events
    // 10 and 11 belong to the mother and 12 to the child; care entries 20 and 21 link to 10 and
    // 12, harvest 30 to 11.
    Exec(Db, "INSERT INTO Plants (ID, UUID, Name) VALUES (1, 'mother', 'M');"
             "INSERT INTO Plants (ID, UUID, Name, MotherPlantID) VALUES (2, 'child', 'C', 1);"
             "INSERT INTO PlantEvents (ID, PlantUUID, EventType) VALUES (10, 'mother', 'Feed'), (11, 'mother', "
             "'Harvest'), (12, 'child', 'Water');"
             "INSERT INTO PlantCareEntries (ID, TimelineEventID, PlantUUID, Action) VALUES (20, 10, 'mother', 'Feed'),"
             " (21, 12, 'child', 'Water');"
             "INSERT INTO HarvestRecords (ID, TimelineEventID, PlantUUID) VALUES (30, 11, 'mother');"
             "INSERT INTO PlantPhotos (UUID, PlantUUID, FilePath) VALUES ('ph', 'mother', '/x.jpg');"
             "INSERT INTO PlantHealthObservations (PlantUUID, Issue) VALUES ('mother', 'mites');"
             "INSERT INTO PlantJournalEntries (PlantUUID) VALUES ('mother');");

    Exec(Db, "DELETE FROM PlantEvents WHERE ID IN (10, 11);");
    Db.Close();
    // Deleting an event clears the links to it but keeps the records: 20 and 30 now hold NULL,
    // while 21 still points at event 12.
    EXPECT_EQ(Sqlite(Path, "SELECT ID, quote(TimelineEventID) FROM PlantCareEntries ORDER BY ID;"
                           "SELECT ID, quote(TimelineEventID) FROM HarvestRecords;"),
              "20|NULL\n21|12\n30|NULL\n");

    // The deletion goes through the journal's connection again because the sqlite3 command does
    // not normally enforce foreign keys, and the cascade would not run there.
    ASSERT_TRUE(Db.Open(Path, nullptr));
    Exec(Db, "DELETE FROM Plants WHERE ID = 1;");
    Db.Close();
    // The child plant stays with its mother link cleared. The six zeros are the mother's rows in
    // the dependent tables, and the final 1 is the child's event 12, which the cascade must not
    // touch.
    EXPECT_EQ(Sqlite(Path, "SELECT ID, quote(MotherPlantID) FROM Plants;"
                           "SELECT count(*) FROM PlantEvents WHERE PlantUUID='mother';"
                           "SELECT count(*) FROM PlantCareEntries WHERE PlantUUID='mother';"
                           "SELECT count(*) FROM HarvestRecords;"
                           "SELECT count(*) FROM PlantPhotos;"
                           "SELECT count(*) FROM PlantHealthObservations;"
                           "SELECT count(*) FROM PlantJournalEntries;"
                           "SELECT count(*) FROM PlantEvents;"),
              "2|NULL\n0\n0\n0\n0\n0\n0\n1\n");
    ExpectIntact(Path);
}

TEST(db, ConstraintsRejectWhatTheRecordsCannotHold)
{
    TempDir Dir;
    PlantDatabase Db;
    ASSERT_TRUE(Db.Open(Dir / "journal.db", nullptr));
    // Gives the later inserts an existing plant, so those for 'ok' fail on the value under test
    // and not on a missing parent.
    Exec(Db, "INSERT INTO Plants (UUID, Name) VALUES ('ok', 'x');");
    // Severity is tried on both sides of its range, with 0 and 6. In the last entry the first
    // insert succeeds and the second breaks the unique name, so the call as a whole reports an
    // error.
    for (const char* Sql : {"INSERT INTO Plants (UUID, Name, Stage) VALUES ('a', 'x', 'veg');",
                            "INSERT INTO Plants (UUID, Name, Sex) VALUES ('b', 'x', 'Other');",
                            "INSERT INTO Plants (UUID, Name) VALUES ('ok', 'twin');",
                            "INSERT INTO PlantEvents (PlantUUID, EventType) VALUES ('nobody', 'Note');",
                            "INSERT INTO PlantEvents (PlantUUID, EventType) VALUES ('ok', 'Pinched');",
                            "INSERT INTO PlantHealthObservations (PlantUUID, Issue, Severity) VALUES ('ok', 'x', 6);",
                            "INSERT INTO PlantHealthObservations (PlantUUID, Issue, Severity) VALUES ('ok', 'x', 0);",
                            "INSERT INTO PlantJournalEntries (PlantUUID, Type) VALUES ('ok', 'Diary');",
                            "INSERT INTO Strains (Name) VALUES ('S'); INSERT INTO Strains (Name) VALUES ('S');"}) {
        SCOPED_TRACE(Sql);
        EXPECT_NE(sqlite3_exec(Db.NativeHandle(), Sql, nullptr, nullptr, nullptr), SQLITE_OK);
    }
}

} // namespace
