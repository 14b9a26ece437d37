/*
 * Opens the journal's SQLite file, brings its tables up to the current layout, and provides the
 * statement helpers and the transaction guard that writers use. Open drops any earlier connection,
 * connects, and runs Migrate, which creates missing tables, adds missing columns, rebuilds an
 * outdated events table and then creates the indexes. Each of these steps does nothing when its
 * result is already there, so the sequence runs at every open. PlantWriteBatch works on the same
 * connection and groups many writes into one commit.
 */
#include "plant/plant_database.h"

#include <cassert>
#include <cstring>
#include <filesystem>
#include <string_view>

#include <sqlite3.h>

#include "plant/plant_database_internal.h"

namespace {

// FULLMUTEX lets threads share the connection, with SQLite serializing the calls. A transaction
// still belongs to the whole connection, so writes from another thread would fall into it.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
// Read-write is 0x2, create 0x4 and full mutex 0x10000, which together make 0x10006.
static_assert(kOpenFlags == 0x10006);
// How long a statement waits for another connection's lock before it fails as busy.
constexpr int kBusyTimeoutMs = 2500;

// The events table's definition under a given name: the rebuild creates its copy from it.
std::string EventsTableSql(const char* Create, const char* Name)
{
    // Create is joined directly to Name and must therefore end in a space.
    return std::string(Create) + Name +
           " (\n"
           "  ID INTEGER PRIMARY KEY,\n"
           "  PlantUUID TEXT NOT NULL REFERENCES Plants(UUID) ON DELETE CASCADE,\n"
           "  EventDate TEXT NOT NULL DEFAULT '',\n"
           "  EventType TEXT NOT NULL DEFAULT 'Note' CHECK (EventType IN ('Clone', 'Transplant', 'Flip', "
           "'Harvest', 'Feed', 'Water', 'Stage', 'Topped', 'LST Trained', 'Defoliated', 'Note')),\n"
           "  Details TEXT NOT NULL DEFAULT ''\n"
           ");";
}

constexpr const char* kSchemaMetaSql =
    "CREATE TABLE IF NOT EXISTS SchemaMeta (\n"
    "  Key TEXT PRIMARY KEY,\n"
    "  Value TEXT NOT NULL\n"
    ");";

// Plants hold a strain's name as plain text without a foreign key, so a plant may name a strain
// that has no row here.
constexpr const char* kStrainsSql =
    "CREATE TABLE IF NOT EXISTS Strains (\n"
    "  ID INTEGER PRIMARY KEY,\n"
    "  Name TEXT NOT NULL UNIQUE,\n"
    "  Breeder TEXT NOT NULL DEFAULT '',\n"
    "  FloweringWeeks INTEGER NOT NULL DEFAULT 0,\n"
    "  Notes TEXT NOT NULL DEFAULT ''\n"
    ");";

// UUID has to be UNIQUE because the child tables reference it, and SQLite demands a unique parent
// key. Deleting a mother only clears the link in its clones. A new stage or sex name must be added
// to the CHECK lists, and tables that already exist keep their old lists.
constexpr const char* kPlantsSql =
    "CREATE TABLE IF NOT EXISTS Plants (\n"
    "  ID INTEGER PRIMARY KEY,\n"
    "  UUID TEXT NOT NULL UNIQUE,\n"
    "  Name TEXT NOT NULL,\n"
    "  Strain TEXT NOT NULL DEFAULT '',\n"
    "  MotherPlantID INTEGER REFERENCES Plants(ID) ON DELETE SET NULL,\n"
    "  Stage TEXT NOT NULL DEFAULT 'Veg',\n"
    "  Sex TEXT NOT NULL DEFAULT 'Unknown',\n"
    "  Tent TEXT NOT NULL DEFAULT '',\n"
    "  PotSize TEXT NOT NULL DEFAULT '',\n"
    "  Medium TEXT NOT NULL DEFAULT '',\n"
    "  SeedDate TEXT NOT NULL DEFAULT '',\n"
    "  FlipHeightCm REAL NOT NULL DEFAULT 0,\n"
    "  FinalHeightCm REAL NOT NULL DEFAULT 0,\n"
    "  CloneDate TEXT NOT NULL DEFAULT '',\n"
    "  TransplantDate TEXT NOT NULL DEFAULT '',\n"
    "  FlipDate TEXT NOT NULL DEFAULT '',\n"
    "  HarvestDate TEXT NOT NULL DEFAULT '',\n"
    "  Notes TEXT NOT NULL DEFAULT '',\n"
    "  CHECK (Stage IN ('Seed', 'Clone', 'Veg', 'Flower', 'Dry', 'Cure', 'Harvested', 'Archived')),\n"
    "  CHECK (Sex IN ('Unknown', 'Female', 'Male', 'Hermaphrodite'))\n"
    ");";

// Deleting the plant removes its care entries, while deleting the timeline event only clears the
// link and keeps the entry.
constexpr const char* kCareEntriesSql =
    "CREATE TABLE IF NOT EXISTS PlantCareEntries (\n"
    "  ID INTEGER PRIMARY KEY,\n"
    "  TimelineEventID INTEGER REFERENCES PlantEvents(ID) ON DELETE SET NULL,\n"
    "  PlantUUID TEXT NOT NULL REFERENCES Plants(UUID) ON DELETE CASCADE,\n"
    "  CareDate TEXT NOT NULL DEFAULT '',\n"
    "  Action TEXT NOT NULL DEFAULT 'Water' CHECK (Action IN ('Feed', 'Water')),\n"
    "  Product TEXT NOT NULL DEFAULT '',\n"
    "  AmountMl REAL NOT NULL DEFAULT 0,\n"
    "  EC REAL NOT NULL DEFAULT 0,\n"
    "  PH REAL NOT NULL DEFAULT 0,\n"
    "  RunoffMl REAL NOT NULL DEFAULT 0,\n"
    "  Notes TEXT NOT NULL DEFAULT ''\n"
    ");";

// The UNIQUE plant reference limits each plant to one harvest record.
constexpr const char* kHarvestRecordsSql =
    "CREATE TABLE IF NOT EXISTS HarvestRecords (\n"
    "  ID INTEGER PRIMARY KEY,\n"
    "  TimelineEventID INTEGER REFERENCES PlantEvents(ID) ON DELETE SET NULL,\n"
    "  PlantUUID TEXT NOT NULL UNIQUE REFERENCES Plants(UUID) ON DELETE CASCADE,\n"
    "  HarvestDate TEXT NOT NULL DEFAULT '',\n"
    "  WetWeightG REAL NOT NULL DEFAULT 0,\n"
    "  DryWeightG REAL NOT NULL DEFAULT 0,\n"
    "  QualityRating REAL NOT NULL DEFAULT 0,\n"
    "  SeedYield INTEGER NOT NULL DEFAULT 0,\n"
    "  CureOutcome TEXT NOT NULL DEFAULT '',\n"
    "  Notes TEXT NOT NULL DEFAULT ''\n"
    ");";

// Only the path is stored, so the cascade from a deleted plant removes rows and leaves the picture
// files alone.
constexpr const char* kPhotosSql =
    "CREATE TABLE IF NOT EXISTS PlantPhotos (\n"
    "  ID INTEGER PRIMARY KEY,\n"
    "  UUID TEXT NOT NULL UNIQUE,\n"
    "  PlantUUID TEXT NOT NULL REFERENCES Plants(UUID) ON DELETE CASCADE,\n"
    "  PhotoDate TEXT NOT NULL DEFAULT '',\n"
    "  FilePath TEXT NOT NULL,\n"
    "  Caption TEXT NOT NULL DEFAULT ''\n"
    ");";

// A severity of 0 or 6 is refused by the table itself, whatever the caller checked.
constexpr const char* kHealthSql =
    "CREATE TABLE IF NOT EXISTS PlantHealthObservations (\n"
    "  ID INTEGER PRIMARY KEY,\n"
    "  PlantUUID TEXT NOT NULL REFERENCES Plants(UUID) ON DELETE CASCADE,\n"
    "  ObservationDate TEXT NOT NULL DEFAULT '',\n"
    "  Issue TEXT NOT NULL,\n"
    "  Severity INTEGER NOT NULL DEFAULT 1 CHECK (Severity BETWEEN 1 AND 5),\n"
    "  Treatment TEXT NOT NULL DEFAULT '',\n"
    "  Notes TEXT NOT NULL DEFAULT ''\n"
    ");";

// CREATE TABLE IF NOT EXISTS does not alter an existing table, so a longer type list would need a
// rebuild like the one for events.
constexpr const char* kJournalSql =
    "CREATE TABLE IF NOT EXISTS PlantJournalEntries (\n"
    "  ID INTEGER PRIMARY KEY,\n"
    "  PlantUUID TEXT NOT NULL REFERENCES Plants(UUID) ON DELETE CASCADE,\n"
    "  EntryDate TEXT NOT NULL DEFAULT '',\n"
    "  Type TEXT NOT NULL DEFAULT 'Observation' CHECK (Type IN ('Observation', 'Training', 'Pruning', "
    "'Topping', 'Defoliation', 'Milestone')),\n"
    "  Details TEXT NOT NULL DEFAULT ''\n"
    ");";

// One column to add when it is missing. The table must also be accepted by IsJournalTable:
// otherwise HasColumn reports the column as absent, and the ALTER fails once the column exists.
// SQLite needs a non-null default for a NOT NULL column added this way, and existing rows take
// that value.
struct ColumnUpgrade
{
    const char* Table;
    const char* Column;
    const char* Sql;
};

// Columns later versions added, in the order they came.
constexpr ColumnUpgrade kColumnUpgrades[] = {
    {"Plants", "SeedDate", "ALTER TABLE Plants ADD COLUMN SeedDate TEXT NOT NULL DEFAULT '';"},
    {"Plants", "FlipHeightCm", "ALTER TABLE Plants ADD COLUMN FlipHeightCm REAL NOT NULL DEFAULT 0;"},
    {"Plants", "FinalHeightCm", "ALTER TABLE Plants ADD COLUMN FinalHeightCm REAL NOT NULL DEFAULT 0;"},
    {"Plants", "Sex", "ALTER TABLE Plants ADD COLUMN Sex TEXT NOT NULL DEFAULT 'Unknown';"},
    {"HarvestRecords", "SeedYield", "ALTER TABLE HarvestRecords ADD COLUMN SeedYield INTEGER NOT NULL DEFAULT 0;"},
};

// The per-plant indexes lead with the plant and then run newest first, with the ID settling the
// order of entries that share a date.
constexpr const char* kIndexesSql[] = {
    "CREATE INDEX IF NOT EXISTS PlantsByStrain ON Plants(Strain);",
    "CREATE INDEX IF NOT EXISTS PlantsByMother ON Plants(MotherPlantID);",
    "CREATE INDEX IF NOT EXISTS PlantEventsByPlantDate ON PlantEvents(PlantUUID, EventDate DESC, ID DESC);",
    "CREATE INDEX IF NOT EXISTS PlantCareByPlantDate ON PlantCareEntries(PlantUUID, CareDate DESC, ID DESC);",
    "CREATE INDEX IF NOT EXISTS PlantPhotosByPlantDate ON PlantPhotos(PlantUUID, PhotoDate DESC, ID DESC);",
    "CREATE INDEX IF NOT EXISTS PlantHealthByPlantDate ON PlantHealthObservations(PlantUUID, ObservationDate DESC, "
    "ID DESC);",
    "CREATE INDEX IF NOT EXISTS PlantJournalByPlantDate ON PlantJournalEntries(PlantUUID, EntryDate DESC, ID DESC);",
};

// Old event rows: "Note" entries whose details named a kind that later got a type of its
// own take that type; the fixed detail texts older versions wrote become empty.
constexpr const char* kCopyEventsSql =
    "INSERT INTO PlantEvents_Migrated (ID, PlantUUID, EventDate, EventType, Details)\n"
    "SELECT ID, PlantUUID, EventDate,\n"
    "  CASE\n"
    "    WHEN EventType = 'Note' AND Details = 'Topped' THEN 'Topped'\n"
    "    WHEN EventType = 'Note' AND Details = 'LST Trained' THEN 'LST Trained'\n"
    "    WHEN EventType = 'Note' AND Details = 'Defoliated' THEN 'Defoliated'\n"
    "    WHEN EventType IN ('Clone', 'Transplant', 'Flip', 'Harvest', 'Feed', 'Water', 'Stage', 'Topped', "
    "'LST Trained', 'Defoliated', 'Note') THEN EventType\n"
    "    ELSE 'Note'\n"
    "  END,\n"
    "  CASE WHEN Details IN ('Watered', 'Fed', 'Topped', 'LST Trained', 'Defoliated', 'Transplanted', 'Cloned', "
    "'Flip to Flower', 'Harvested') THEN '' ELSE Details END\n"
    "FROM PlantEvents;";

// The only tables whose columns are ever looked up.
bool IsJournalTable(std::string_view Table)
{
    return Table == "Plants" || Table == "HarvestRecords";
}

} // namespace

namespace plant_sql {

// Empty SQL prepares successfully but gives no statement, which counts as failure here. The caller
// finalizes in either case, as finalizing null does nothing.
bool Prepare(sqlite3* Db, const char* Sql, sqlite3_stmt** Statement)
{
    *Statement = nullptr;
    return sqlite3_prepare_v2(Db, Sql, -1, Statement, nullptr) == SQLITE_OK && *Statement;
}

// Index counts from 1, unlike the columns in ColumnText, which count from 0. SQLITE_TRANSIENT
// makes SQLite copy the bytes, so Value may be gone before the statement runs.
bool BindText(sqlite3_stmt* Statement, int Index, const std::string& Value)
{
    // data() of an empty string is a valid pointer, so '' is bound, never NULL.
    return sqlite3_bind_text64(Statement, Index, Value.data(), Value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) ==
           SQLITE_OK;
}

bool BindDouble(sqlite3_stmt* Statement, int Index, double Value)
{
    // SQLite turns NaN into NULL, which a NOT NULL column then refuses.
    return sqlite3_bind_double(Statement, Index, Value) == SQLITE_OK;
}

std::string ColumnText(sqlite3_stmt* Statement, int Column)
{
    // The text is fetched before its length, because the fetch may convert the value and so change
    // the byte count. SQL NULL comes back as a null pointer and becomes an empty string.
    const auto* Text = reinterpret_cast<const char*>(sqlite3_column_text(Statement, Column));
    if (!Text)
        return {};
    // The length, not the first zero byte: a text holding one is read whole.
    return std::string(Text, static_cast<std::size_t>(sqlite3_column_bytes(Statement, Column)));
}

bool HasColumn(sqlite3* Db, const char* Table, const char* Column)
{
    assert(IsJournalTable(Table));
    // Repeats the assertion's test, since assert vanishes in builds with NDEBUG.
    if (!IsJournalTable(Table))
        return false;
    sqlite3_stmt* Statement = nullptr;
    const std::string Sql = std::string("PRAGMA table_info(") + Table + ");";
    if (!Prepare(Db, Sql.c_str(), &Statement)) {
        sqlite3_finalize(Statement);
        return false;
    }
    bool Found = false;
    // Column 1 of table_info is the column's name; the comparison is case-sensitive and the loop
    // ends at the first match.
    while (!Found && sqlite3_step(Statement) == SQLITE_ROW)
        Found = ColumnText(Statement, 1) == Column;
    sqlite3_finalize(Statement);
    return Found;
}

} // namespace plant_sql

PlantDatabase::~PlantDatabase() { Close(); }

bool PlantDatabase::Open(const std::string& Path, std::string* Error)
{
    // The old connection goes first, so a failed Open leaves the object closed rather than on the
    // previous file.
    Close();
    std::error_code Ignored;
    const std::filesystem::path Parent = std::filesystem::path(Path).parent_path();
    // SQLite creates the file but not its directories. If they cannot be made, the open below
    // reports the failure.
    if (!Parent.empty())
        std::filesystem::create_directories(Parent, Ignored);

    if (sqlite3_open_v2(Path.c_str(), &Handle, kOpenFlags, nullptr) != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails. It carries the message, which
        // must be copied before Close, and it still has to be closed.
        ErrorText = Handle ? sqlite3_errmsg(Handle) : "Could not open database";
        Close();
        if (Error)
            *Error = ErrorText;
        return false;
    }
    DatabasePath = Path;
    // Set before Migrate, so the schema statements also wait for a lock.
    sqlite3_busy_timeout(Handle, kBusyTimeoutMs);
    if (!Migrate()) {
        if (Error)
            *Error = ErrorText;
        // Close leaves ErrorText alone, so the reason stays in the object after the connection is
        // gone.
        Close();
        return false;
    }
    return true;
}

PlantWriteBatch::PlantWriteBatch(PlantDatabase& Database)
{
    sqlite3* Handle = Database.NativeHandle();
    // Db is set only when this object began the transaction. Inside a transaction that is already
    // open, commit and rollback are left to whoever started it. IMMEDIATE takes the write lock
    // now, not at the first write.
    if (Handle && sqlite3_get_autocommit(Handle) &&
        sqlite3_exec(Handle, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) == SQLITE_OK)
        Db = Handle;
}

// Undoes whatever was not committed. The batch keeps a plain copy of the handle, so it must end
// before the database is closed.
PlantWriteBatch::~PlantWriteBatch()
{
    if (Db && !sqlite3_get_autocommit(Db))
        sqlite3_exec(Db, "ROLLBACK;", nullptr, nullptr, nullptr);
}

bool PlantWriteBatch::Commit(std::string* Error)
{
    // This batch owns no transaction, so there is nothing to commit.
    if (!Db)
        return true;
    sqlite3* Handle = Db;
    // A write that failed on a full disk or I/O error may have ended the transaction already.
    if (sqlite3_get_autocommit(Handle)) {
        Db = nullptr;
        return true;
    }
    // Db stays set when this fails, which is what lets the destructor see an open transaction.
    if (sqlite3_exec(Handle, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (Error)
            *Error = sqlite3_errmsg(Handle);
        return false; // the destructor rolls back
    }
    Db = nullptr;
    return true;
}

void PlantDatabase::Close()
{
    // With statements still unfinalized, close_v2 defers the release until the last one is
    // finalized, where sqlite3_close would refuse.
    if (Handle)
        sqlite3_close_v2(Handle);
    // The null handle makes a second Close harmless, as when the destructor follows a failed Open.
    Handle = nullptr;
    DatabasePath.clear();
}

bool PlantDatabase::Execute(const char* Sql)
{
    char* Message = nullptr;
    if (sqlite3_exec(Handle, Sql, nullptr, nullptr, &Message) == SQLITE_OK)
        return true;
    // SQLite allocated Message, so it is copied here and then released with sqlite3_free, which
    // accepts null.
    ErrorText = Message ? Message : sqlite3_errmsg(Handle);
    sqlite3_free(Message);
    return false;
}

bool PlantDatabase::Migrate()
{
    // SQLite keeps this setting per connection, and the cascades and cleared links in the tables
    // depend on it, so it is repeated at each open.
    if (!Execute("PRAGMA foreign_keys=ON;"))
        return false;
    // The string must live through the loop, whose list holds only a pointer to its text.
    const std::string EventsSql = EventsTableSql("CREATE TABLE IF NOT EXISTS ", "PlantEvents");
    for (const char* Sql : {kSchemaMetaSql, kStrainsSql, kPlantsSql, EventsSql.c_str(), kCareEntriesSql,
                            kHarvestRecordsSql, kPhotosSql, kHealthSql, kJournalSql})
        if (!Execute(Sql))
            return false;
    // In a new database the tables above already have these columns, so no ALTER runs; in an older
    // one only the missing columns are added.
    for (const ColumnUpgrade& Upgrade : kColumnUpgrades)
        if (!plant_sql::HasColumn(Handle, Upgrade.Table, Upgrade.Column) && !Execute(Upgrade.Sql))
            return false;
    // Must precede the indexes: dropping the old events table drops its index too, and the loop
    // below creates it again.
    if (!MigrateEventTypes())
        return false;
    bool Result = true;
    for (const char* Sql : kIndexesSql) {
        Result = Execute(Sql);
        if (!Result)
            return false;
    }
    return Result;
}

// Older event tables allowed fewer types: rebuild them (ids kept, so care entries and
// harvest records keep their links) unless the definition already knows "LST Trained".
bool PlantDatabase::MigrateEventTypes()
{
    sqlite3_stmt* Statement = nullptr;
    if (!plant_sql::Prepare(Handle, "SELECT sql FROM sqlite_master WHERE type='table' AND name='PlantEvents';",
                            &Statement)) {
        ErrorText = sqlite3_errmsg(Handle);
        sqlite3_finalize(Statement);
        return false;
    }
    const bool HasRow = sqlite3_step(Statement) == SQLITE_ROW;
    const std::string Definition = HasRow ? plant_sql::ColumnText(Statement, 0) : std::string();
    sqlite3_finalize(Statement);
    // The quotes are part of the search, so it finds the literal in the CHECK list. A new or
    // rebuilt table contains it and returns here.
    if (!HasRow || Definition.find("'LST Trained'") != std::string::npos)
        return true;

    // Foreign keys go off outside the transaction: with them on, dropping the old table
    // would clear every care entry's and harvest record's link to it. A leftover copy table
    // fails the rebuild rather than being filled.
    const std::string CreateCopy = EventsTableSql("CREATE TABLE ", "PlantEvents_Migrated");
    // The copy takes the name PlantEvents only after the old table is dropped, so the foreign keys
    // that name it find the same IDs again.
    for (const char* Sql : {"PRAGMA foreign_keys=OFF;", "BEGIN IMMEDIATE;", CreateCopy.c_str(), kCopyEventsSql,
                            "DROP TABLE PlantEvents;", "ALTER TABLE PlantEvents_Migrated RENAME TO PlantEvents;",
                            "COMMIT;", "PRAGMA foreign_keys=ON;"}) {
        if (!Execute(Sql)) {
            Execute("ROLLBACK;");
            Execute("PRAGMA foreign_keys=ON;");
            return false;
        }
    }
    return true;
}
