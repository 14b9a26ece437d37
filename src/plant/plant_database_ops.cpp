// The plant journal's repository: every operation prepares its statements, binds every
// value (nothing is written into SQL text) and finalizes on every path.
//
// Sections, in order: [Plants and strains], [Timeline, care entries and harvest],
// [Photos, health observations and journal entries]
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <random>
#include <functional>
#include <set>

#include <sqlite3.h>
#include <sys/random.h>

#include "plant/plant_database.h"
#include "plant/plant_database_internal.h"

using plant_sql::BindDouble;
using plant_sql::BindText;
using plant_sql::ColumnText;

namespace {

// An event id bound as a link: 0 is stored as NULL ("no event").
struct EventLink
{
    // A type of its own, so that Bind picks the overload that turns 0 into NULL. Passed as a plain
    // int64, the same 0 would be stored as the number 0.
    std::int64_t ID = 0;
};

// One prepared statement, finalized however the operation ends.
class Statement
{
public:
    // A null Db leaves bOk false, and every later bind, Done and Row then returns false. That is
    // how most operations fail on a closed database without testing for it. Callers pass text from
    // temporary strings, so Sql is usable only during this call.
    Statement(sqlite3* Db, const char* Sql) { bOk = Db && plant_sql::Prepare(Db, Sql, &Handle); }
    // Finalizing a null handle does nothing, so a failed prepare needs no branch here.
    ~Statement() { sqlite3_finalize(Handle); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return bOk; }
    sqlite3_stmt* operator*() const { return Handle; }

    // bOk is sticky: after one failed bind the later binds are skipped and Done and Row refuse to
    // step. A caller can therefore bind several values and test only the last result.
    bool Text(int Index, const std::string& Value) { return bOk = bOk && BindText(Handle, Index, Value); }
    bool Double(int Index, double Value) { return bOk = bOk && BindDouble(Handle, Index, Value); }
    bool Int64(int Index, std::int64_t Value) { return bOk = bOk && sqlite3_bind_int64(Handle, Index, Value) == SQLITE_OK; }
    bool Int(int Index, int Value) { return bOk = bOk && sqlite3_bind_int(Handle, Index, Value) == SQLITE_OK; }
    // An event link: 0 is stored as NULL ("no event").
    bool Link(int Index, std::int64_t Value)
    {
        return Value == 0 ? (bOk = bOk && sqlite3_bind_null(Handle, Index) == SQLITE_OK) : Int64(Index, Value);
    }

    // Binds ?1, ?2, ... to the values in order, each by its type.
    template <typename... Values>
    bool Bind(const Values&... Vs)
    {
        int Index = 0;
        // The fold over && runs left to right and stops at the first failure, so ++Index numbers
        // the placeholders from 1 in argument order. Bind(Name, 3.5, EventLink{0}) binds text to
        // ?1, a double to ?2 and NULL to ?3.
        return (BindOne(++Index, Vs) && ...);
    }

    // Runs a write statement: true when its one step completes.
    bool Done() { return bOk && sqlite3_step(Handle) == SQLITE_DONE; }
    // Moves to the first row or the next one. The column readers below are meaningful only after
    // this has returned true.
    bool Row() { return bOk && sqlite3_step(Handle) == SQLITE_ROW; }

    std::string TextAt(int Column) const { return ColumnText(Handle, Column); }
    // A NULL column reads as 0, which makes this the inverse of Link: "no event" is 0 in memory
    // and NULL in the table.
    std::int64_t Int64At(int Column) const { return sqlite3_column_int64(Handle, Column); }
    int IntAt(int Column) const { return sqlite3_column_int(Handle, Column); }
    double DoubleAt(int Column) const { return sqlite3_column_double(Handle, Column); }

    // Reads columns 0, 1, ... of the current row into the fields in order, each by its type.
    template <typename... Fields>
    void Read(Fields&... Fs) const
    {
        // The comma fold also runs left to right, so the fields must be listed in exactly the
        // order of the SELECT's columns. SQLite converts between types instead of failing, so a
        // swapped pair would load wrong values without any error.
        int Column = 0;
        (ReadOne(Column++, Fs), ...);
    }

private:
    bool BindOne(int Index, const std::string& Value) { return Text(Index, Value); }
    // Goes through a temporary std::string, so the pointer must not be null.
    bool BindOne(int Index, const char* Value) { return Text(Index, Value); }
    bool BindOne(int Index, double Value) { return Double(Index, Value); }
    bool BindOne(int Index, std::int64_t Value) { return Int64(Index, Value); }
    bool BindOne(int Index, int Value) { return Int(Index, Value); }
    bool BindOne(int Index, EventLink Value) { return Link(Index, Value.ID); }

    void ReadOne(int Column, std::string& Out) const { Out = TextAt(Column); }
    void ReadOne(int Column, std::int64_t& Out) const { Out = Int64At(Column); }
    void ReadOne(int Column, int& Out) const { Out = IntAt(Column); }
    void ReadOne(int Column, double& Out) const { Out = DoubleAt(Column); }

    sqlite3_stmt* Handle = nullptr;
    bool bOk = false;
};

// One operation's writes, whole or not at all: "BEGIN IMMEDIATE;" ... "COMMIT;", or inside a
// transaction the caller holds (a batch) a savepoint of its own, so a failed operation leaves
// the batch's earlier work in place. Rolled back unless committed.
class Transaction
{
public:
    explicit Transaction(sqlite3* Db) : Db(Db)
    {
        // With no connection bBegun stays false: Begun reports failure and the destructor has
        // nothing to undo.
        if (!Db)
            return;
        // SQLite's autocommit flag is 0 while a transaction is open. It has to be read before the
        // BEGIN below, which itself clears the flag.
        bNested = sqlite3_get_autocommit(Db) == 0;
        // SQLite refuses a BEGIN inside an open transaction, hence the savepoint. IMMEDIATE takes
        // the write lock at once, so a database locked by another writer fails here, before any of
        // the operation's work is done.
        bBegun = sqlite3_exec(Db, bNested ? "SAVEPOINT tarvik_operation;" : "BEGIN IMMEDIATE;", nullptr, nullptr,
                              nullptr) == SQLITE_OK;
    }
    ~Transaction()
    {
        // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack; the RELEASE
        // after it removes the savepoint, so that the caller's transaction continues as it was
        // before the operation.
        if (bBegun)
            sqlite3_exec(Db, bNested ? "ROLLBACK TO tarvik_operation; RELEASE tarvik_operation;" : "ROLLBACK;",
                         nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool Begun() const { return bBegun; }
    // Call only after Begun has returned true. When nested, RELEASE merges the work into the outer
    // transaction, so nothing is durable until that one commits.
    bool Commit()
    {
        if (sqlite3_exec(Db, bNested ? "RELEASE tarvik_operation;" : "COMMIT;", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            return false; // the destructor rolls back
        // Disarms the destructor, which would otherwise try to roll back work that is already
        // finished.
        bBegun = false;
        return true;
    }

private:
    sqlite3* Db;
    bool bNested = false;
    bool bBegun = false;
};

// A list query keyed by one text: Fill reads one row into a new record.
template <typename Record>
bool ListByText(sqlite3* Db, const char* Sql, const std::string& Key, std::vector<Record>& Out,
                const std::function<void(const Statement&, Record&)>& Fill)
{
    // Cleared before anything can fail, so a false return leaves an empty list and not the
    // previous plant's rows.
    Out.clear();
    Statement Query(Db, Sql);
    // This one test covers a closed database, a failed prepare and a failed bind, because bOk
    // carries all three.
    if (!Query.Text(1, Key))
        return false;
    while (Query.Row())
        Fill(Query, Out.emplace_back());
    return true;
}

// A list of dated, typed entries of one plant (timeline events, journal entries): columns ID,
// PlantUUID, the date, the type's name and Details.
template <typename Record, typename Kind>
bool ListTypedEntries(sqlite3* Db, const char* Sql, const std::string& PlantUUID, std::vector<Record>& Out,
                      std::string Record::*Date, Kind Record::*Type, Kind (*KindFromName)(const std::string&))
{
    // Record is named explicitly because it can't be deduced from a lambda passed as a
    // std::function. Capturing by reference is fine, since ListByText has finished with the lambda
    // before it returns.
    return ListByText<Record>(Db, Sql, PlantUUID, Out, [&](const Statement& Row, Record& E) {
        std::string Name;
        // The type's name lands in a local string first, as Read handles only text, integers and
        // doubles; KindFromName then turns it into the enum.
        Row.Read(E.ID, E.PlantUUID, E.*Date, Name, E.Details);
        E.*Type = KindFromName(Name);
    });
}

// Fixed-point with the given decimals, rounded to nearest, in the classic form whatever the
// process locale says.
std::string Fixed(double Value, int Decimals)
{
    // Large enough for any finite double at the decimals used here (at most 2): 309 digits before
    // the point, a sign, the point and 2 decimals make 313 characters. If a result did not fit,
    // to_chars would report an error and the text would be empty.
    char Buffer[400];
    const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::fixed, Decimals);
    return Result.ec == std::errc() ? std::string(Buffer, Result.ptr) : std::string();
}

// Brings a severity into 1 to 5: 0 becomes 1, 9 becomes 5, and 3 stays 3.
int ClampSeverity(int Severity) { return std::clamp(Severity, 1, 5); }

// One write statement with its values; true when it completes (also when no row matched).
template <typename... Values>
bool Execute(sqlite3* Db, const char* Sql, const Values&... Vs)
{
    // A null Db needs no check of its own: the Statement is then not Ok, and Bind or Done returns
    // false.
    Statement Write(Db, Sql);
    return Write.Bind(Vs...) && Write.Done();
}

// One row deleted by its id.
bool DeleteRow(sqlite3* Db, const char* Sql, std::int64_t ID) { return Execute(Db, Sql, ID); }

// One row inserted; its new id written to NewID only when the insert completes.
template <typename... Values>
bool InsertRow(sqlite3* Db, const char* Sql, std::int64_t& NewID, const Values&... Vs)
{
    if (!Execute(Db, Sql, Vs...))
        return false;
    // The last rowid belongs to the connection and is overwritten by its next insert, so it is
    // read straight away. A care entry depends on this: the event's insert and the entry's insert
    // follow each other, and each id must reach its own field.
    NewID = sqlite3_last_insert_rowid(Db);
    return true;
}

// Shared by hand-written events and those of care entries and harvests, so both kinds are stored
// alike.
constexpr const char* kInsertEvent =
    "INSERT INTO PlantEvents (PlantUUID, EventDate, EventType, Details) VALUES (?1, ?2, ?3, ?4);";
// The plant's UUID is part of the match, so an id belonging to another plant's event changes
// nothing. Such an update still counts as completed.
constexpr const char* kUpdateEvent =
    "UPDATE PlantEvents SET EventDate = ?1, EventType = ?2, Details = ?3 WHERE ID = ?4 AND PlantUUID = ?5;";

// The timeline event of a care entry or harvest: created when it has none (its id written
// back), else rewritten. Runs inside the caller's transaction.
bool WriteLinkedEvent(sqlite3* Db, std::int64_t& EventID, const std::string& PlantUUID, const std::string& Date,
                      const char* Type, const std::string& Details)
{
    // EventID is read and written here: 0 asks for a new event and receives its id, which the
    // caller must then store in its own row. With an id of 7, event 7 is rewritten in place and
    // keeps its id.
    if (EventID == 0)
        return InsertRow(Db, kInsertEvent, EventID, PlantUUID, Date, Type, Details);
    return Execute(Db, kUpdateEvent, Date, Type, Details, EventID, PlantUUID);
}

// The table holds the mother as a row ID while Plant carries her UUID, so the subselect
// translates, giving '' when there is none. The text ends in a space because callers append WHERE
// or ORDER BY. ReadPlant relies on this exact column order.
constexpr const char* kPlantColumns =
    "SELECT p.ID, p.UUID, p.Name, p.Strain, COALESCE((SELECT m.UUID FROM Plants m WHERE m.ID = p.MotherPlantID), ''), "
    "p.Stage, p.Sex, p.Tent, p.PotSize, p.Medium, p.SeedDate, p.FlipHeightCm, p.FinalHeightCm, p.CloneDate, "
    "p.TransplantDate, p.FlipDate, p.HarvestDate, p.Notes FROM Plants p ";

void ReadPlant(const Statement& Row, Plant& P)
{
    // Stage and sex are stored as names, so they are read as text and converted once the row is
    // loaded.
    std::string Stage, Sex;
    Row.Read(P.ID, P.UUID, P.Name, P.Strain, P.MotherPlantUUID, Stage, Sex, P.Tent, P.PotSize, P.Medium, P.SeedDate,
             P.FlipHeightCm, P.FinalHeightCm, P.CloneDate, P.TransplantDate, P.FlipDate, P.HarvestDate, P.Notes);
    P.Stage = PlantStageFromName(Stage);
    P.Sex = PlantSexFromName(Sex);
}

// A plant's columns from Name on, then Tail: Name, Strain, the mother (resolved by the
// statement from its UUID), Stage ... Notes, Tail.
bool BindPlant(Statement& S, const Plant& P, const std::string& Tail)
{
    // Fills ?1 to ?17, and both the INSERT and the UPDATE number their placeholders to match: the
    // mother's UUID is ?3, Notes ?16 and Tail ?17. Both pass the plant's UUID as Tail, which is
    // the last inserted column in one and the row's key in the other. A new column means changing
    // this list and both statements together.
    return S.Bind(P.Name, P.Strain, P.MotherPlantUUID, PlantStageName(P.Stage), PlantSexName(P.Sex), P.Tent,
                  P.PotSize, P.Medium, P.SeedDate, P.FlipHeightCm, P.FinalHeightCm, P.CloneDate, P.TransplantDate,
                  P.FlipDate, P.HarvestDate, P.Notes, Tail);
}

// ReadStrain reads these columns by position, so the two must change together.
constexpr const char* kStrainColumns = "SELECT ID, Name, Breeder, FloweringWeeks, Notes FROM Strains ";

void ReadStrain(const Statement& Row, Strain& S) { Row.Read(S.ID, S.Name, S.Breeder, S.FloweringWeeks, S.Notes); }

const char* CareEventType(PlantCareAction Action)
{
    // Every action other than Feed appears on the timeline as "Water"; the care entry's own row
    // still stores the exact action's name.
    return Action == PlantCareAction::Feed ? "Feed" : "Water";
}

} // namespace

// ----
// [Plants and strains]
// ----

bool PlantRepository::ListPlants(std::vector<Plant>& Out)
{
    Out.clear();
    // The concatenated text is a temporary that lives until the end of this declaration, which is
    // long enough because the constructor prepares the statement.
    Statement Query(DB.NativeHandle(),
                    (std::string(kPlantColumns) + "ORDER BY p.Strain COLLATE NOCASE, p.Name COLLATE NOCASE;").c_str());
    // Nothing is bound here, so Ok is what separates a failed prepare, which returns false, from a
    // journal without plants, which returns true with an empty list.
    if (!Query.Ok())
        return false;
    while (Query.Row())
        ReadPlant(Query, Out.emplace_back());
    return true;
}

// Keyed on the UUID (compared byte for byte, as a scan of ListPlants would): loading every
// plant per call made an import of N plants quadratic.
bool PlantRepository::GetPlant(const std::string& UUID, Plant& Out)
{
    Statement Query(DB.NativeHandle(), (std::string(kPlantColumns) + "WHERE p.UUID = ?1;").c_str());
    // Out is written only after a row was found, so a failed lookup leaves the caller's plant
    // unchanged.
    if (!Query.Text(1, UUID) || !Query.Row())
        return false;
    ReadPlant(Query, Out);
    return true;
}

bool PlantRepository::CreatePlant(Plant& P)
{
    if (!DB.IsOpen() || !EnsureStrain(P.Strain))
        return false;
    // The UUID has to exist before the mother check, which refuses a plant that has a mother but
    // no UUID. A UUID supplied by the caller is kept.
    if (P.UUID.empty())
        P.UUID = CreatePlantUUID();
    // Without this check an unknown mother would make the INSERT's subselect yield NULL, and the
    // plant would be stored silently without a mother.
    if (!HasValidMotherLink(P))
        return false;
    Statement Insert(DB.NativeHandle(),
                     "INSERT INTO Plants (Name, Strain, MotherPlantID, Stage, Sex, Tent, PotSize, Medium, SeedDate, "
                     "FlipHeightCm, FinalHeightCm, CloneDate, TransplantDate, FlipDate, HarvestDate, Notes, UUID) "
                     "VALUES (?1, ?2, (SELECT ID FROM Plants WHERE UUID = ?3), ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
                     "?13, ?14, ?15, ?16, ?17);");
    if (!BindPlant(Insert, P, P.UUID) || !Insert.Done())
        return false;
    // Set only once the row exists, so P.ID keeps its old value when the insert fails.
    P.ID = sqlite3_last_insert_rowid(DB.NativeHandle());
    return true;
}

bool PlantRepository::UpdatePlant(const Plant& P)
{
    // The mother is checked on every update, since an existing plant can have descendants and a
    // new link could close a loop.
    if (!DB.IsOpen() || !EnsureStrain(P.Strain) || !HasValidMotherLink(P))
        return false;
    // The row is found by UUID, not by P.ID, and the UUID itself is never changed. An unknown UUID
    // updates nothing and still returns true.
    Statement Update(DB.NativeHandle(),
                     "UPDATE Plants SET Name = ?1, Strain = ?2, MotherPlantID = (SELECT ID FROM Plants WHERE UUID = ?3), "
                     "Stage = ?4, Sex = ?5, Tent = ?6, PotSize = ?7, Medium = ?8, SeedDate = ?9, FlipHeightCm = ?10, "
                     "FinalHeightCm = ?11, CloneDate = ?12, TransplantDate = ?13, FlipDate = ?14, HarvestDate = ?15, "
                     "Notes = ?16 WHERE UUID = ?17;");
    return BindPlant(Update, P, P.UUID) && Update.Done();
}

bool PlantRepository::DeletePlant(const std::string& UUID)
{
    // A single statement is atomic by itself, so no Transaction is needed. An unknown UUID deletes
    // nothing and still returns true.
    return Execute(DB.NativeHandle(), "DELETE FROM Plants WHERE UUID = ?1;", UUID);
}

bool PlantRepository::DuplicatePlant(const Plant& Source, Plant& Out)
{
    // Copies the plant's own fields, including stage, dates and notes, but none of its events,
    // photos or other records. "Basil" becomes "Basil copy".
    Out = Source;
    Out.ID = 0;
    // The copy needs its own UUID because lookups, updates and deletes all key on it; with the
    // source's UUID an update would also match the original plant.
    Out.UUID = CreatePlantUUID();
    Out.Name = Source.Name + " copy";
    // With no mother, the link check in CreatePlant passes at once.
    Out.MotherPlantUUID.clear();
    return CreatePlant(Out);
}

bool PlantRepository::ListStrains(std::vector<Strain>& Out)
{
    // Same pattern as ListPlants: an empty list with true means no strains, an empty list with
    // false means the query could not be prepared.
    Out.clear();
    Statement Query(DB.NativeHandle(), (std::string(kStrainColumns) + "ORDER BY Name COLLATE NOCASE;").c_str());
    if (!Query.Ok())
        return false;
    while (Query.Row())
        ReadStrain(Query, Out.emplace_back());
    return true;
}

bool PlantRepository::GetStrain(std::int64_t ID, Strain& Out)
{
    Statement Query(DB.NativeHandle(), (std::string(kStrainColumns) + "WHERE ID = ?1;").c_str());
    if (!Query.Int64(1, ID) || !Query.Row())
        return false;
    ReadStrain(Query, Out);
    return true;
}

bool PlantRepository::CreateStrain(Strain& S)
{
    // An empty name stands for "no strain" on a plant (EnsureStrain accepts it without adding a
    // row), so no strain may carry it.
    if (S.Name.empty())
        return false;
    // EnsureStrain's ON CONFLICT(Name) only works with a uniqueness rule on Name, so inserting a
    // name that is already taken fails here and returns false.
    return InsertRow(DB.NativeHandle(),
                     "INSERT INTO Strains (Name, Breeder, FloweringWeeks, Notes) VALUES (?1, ?2, ?3, ?4);", S.ID, S.Name,
                     S.Breeder, S.FloweringWeeks, S.Notes);
}

// Plants refer to their strain by name and not by ID, so a rename must rewrite the plants too.
// Both updates share one transaction; otherwise a failure between them would leave plants naming a
// strain that no longer exists.
bool PlantRepository::UpdateStrain(const Strain& S)
{
    if (S.ID == 0 || S.Name.empty())
        return false;
    std::string OldName;
    {
        // The old name has to be fetched before the update overwrites it. The inner scope
        // finalizes this query before the transaction starts. An unknown ID fails here, unlike in
        // the updates that simply match no row.
        Statement Query(DB.NativeHandle(), "SELECT Name FROM Strains WHERE ID = ?1;");
        if (!Query.Int64(1, S.ID) || !Query.Row())
            return false;
        OldName = Query.TextAt(0);
    }
    Transaction Work(DB.NativeHandle());
    if (!Work.Begun())
        return false;
    if (!Execute(DB.NativeHandle(),
                 "UPDATE Strains SET Name = ?1, Breeder = ?2, FloweringWeeks = ?3, Notes = ?4 WHERE ID = ?5;", S.Name,
                 S.Breeder, S.FloweringWeeks, S.Notes, S.ID))
        return false;
    // Skipped when the name is unchanged. Renaming "A" to "B" moves the plants whose Strain is
    // "A"; if "B" already belongs to another strain, the update above fails and nothing changes.
    if (S.Name != OldName &&
        !Execute(DB.NativeHandle(), "UPDATE Plants SET Strain = ?1 WHERE Strain = ?2;", S.Name, OldName))
        return false;
    return Work.Commit();
}

bool PlantRepository::DeleteStrain(std::int64_t ID)
{
    {
        // A strain that a plant still names is not deleted. For an unknown ID the inner SELECT
        // gives NULL, which equals nothing, so no plant is found, the delete matches no row and
        // the result is true.
        Statement Named(DB.NativeHandle(),
                        "SELECT 1 FROM Plants WHERE Strain = (SELECT Name FROM Strains WHERE ID = ?1) LIMIT 1;");
        if (!Named.Int64(1, ID) || Named.Row())
            return false;
    }
    return DeleteRow(DB.NativeHandle(), "DELETE FROM Strains WHERE ID = ?1;", ID);
}

bool PlantRepository::GetStrainSummary(std::int64_t StrainID, StrainSummary& Out)
{
    // Reset first, so a failed call leaves an empty summary and not an earlier strain's numbers.
    Out = StrainSummary();
    // Each comparison yields 1 or 0, so SUM counts the plants in that stage; the literals must
    // equal the names that BindPlant stores. The LEFT JOINs keep a strain without plants as one
    // row. The counts are of joined rows, so they rely on at most one harvest record per plant.
    // The CASE turns a weight or rating of 0 into NULL, which AVG skips: dry weights 0, 40 and 60
    // average 50, not 33.3.
    Statement Query(DB.NativeHandle(),
                    "SELECT s.ID, s.Name, COUNT(p.ID), "
                    "SUM(p.Stage = 'Seed'), SUM(p.Stage = 'Clone'), SUM(p.Stage = 'Veg'), SUM(p.Stage = 'Flower'), "
                    "SUM(p.Stage = 'Dry'), SUM(p.Stage = 'Cure'), SUM(p.Stage = 'Harvested'), "
                    "SUM(p.Stage = 'Archived'), COUNT(h.ID), "
                    "AVG(CASE WHEN h.DryWeightG <> 0 THEN h.DryWeightG END), "
                    "AVG(CASE WHEN h.QualityRating <> 0 THEN h.QualityRating END) "
                    "FROM Strains s LEFT JOIN Plants p ON p.Strain = s.Name "
                    "LEFT JOIN HarvestRecords h ON h.PlantUUID = p.UUID WHERE s.ID = ?1 GROUP BY s.ID;");
    if (!Query.Int64(1, StrainID) || !Query.Row())
        return false;
    Out.StrainID = Query.Int64At(0);
    Out.StrainName = Query.TextAt(1);
    Out.TotalPlants = Query.IntAt(2);
    // The order must match the eight SUM columns, which start at column 3: Index 0 reads column 3
    // into Seed and Index 7 reads column 10 into Archived.
    int* Stages[] = {&Out.Seed, &Out.Clone, &Out.Veg, &Out.Flower, &Out.Dry, &Out.Cure, &Out.Harvested, &Out.Archived};
    for (int Index = 0; Index < 8; ++Index)
        *Stages[Index] = Query.IntAt(3 + Index); // NULL (no plants) reads as 0
    Out.HarvestCount = Query.IntAt(11);
    // With no non-zero weight the average is NULL, which reads as 0.0; the same holds for the
    // quality.
    Out.AverageDryWeightG = Query.DoubleAt(12);
    Out.AverageQuality = Query.DoubleAt(13);
    return true;
}

bool PlantRepository::EnsureStrain(const std::string& Name)
{
    // A plant without a strain is allowed, so an empty name succeeds and adds no row.
    if (Name.empty())
        return true;
    // An existing strain is left untouched, so its breeder, flowering weeks and notes survive each
    // time a plant naming it is saved.
    return Execute(DB.NativeHandle(), "INSERT INTO Strains (Name) VALUES (?1) ON CONFLICT(Name) DO NOTHING;", Name);
}

// Walks up the stored mother links from the proposed mother, one keyed lookup per step; the
// plant's own stored mother is never followed.
bool PlantRepository::HasValidMotherLink(const Plant& P)
{
    if (P.MotherPlantUUID.empty())
        return true;
    // A plant can't be its own mother, and without a UUID the walk below could not recognize the
    // plant in the chain.
    if (P.UUID.empty() || P.MotherPlantUUID == P.UUID)
        return false;
    Statement MotherOf(DB.NativeHandle(),
                       "SELECT COALESCE((SELECT m.UUID FROM Plants m WHERE m.ID = p.MotherPlantID), '') "
                       "FROM Plants p WHERE p.UUID = ?1;");
    if (!MotherOf.Ok())
        return false;
    // Stops the walk if the stored links already form a loop that does not include this plant;
    // without it such a loop would be followed forever.
    std::set<std::string> Visited;
    std::string Current = P.MotherPlantUUID;
    while (!Current.empty()) {
        // Reaching the plant itself means the new link would close a circle. If A's mother is B
        // and B's mother is C, then proposing A as the mother of C walks A, B, C and is refused.
        if (Current == P.UUID || !Visited.insert(Current).second)
            return false;
        // The statement is reused at each step. SQLite rejects a bind on a statement that has been
        // stepped and not reset, and the sticky bOk would then make every later lookup fail.
        sqlite3_reset(*MotherOf);
        if (!MotherOf.Text(1, Current) || !MotherOf.Row())
            return false; // a mother or ancestor that does not exist
        // A plant without a mother gives the empty text, which ends the loop: the chain has
        // reached its root.
        Current = MotherOf.TextAt(0);
    }
    return true;
}

std::string CreatePlantUUID()
{
    unsigned char Bytes[16];
    std::size_t Filled = 0;
    while (Filled < sizeof Bytes) {
        // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so each
        // round requests only what is still missing.
        const ssize_t Got = ::getrandom(Bytes + Filled, sizeof Bytes - Filled, 0);
        if (Got > 0) {
            Filled += static_cast<std::size_t>(Got);
        } else if (errno != EINTR && errno != EAGAIN) {
            // On any other error the remaining bytes come from std::random_device, one call per
            // byte with only the low eight bits kept. Bytes already filled stay as they are.
            std::random_device Device; // kernels without getrandom
            for (; Filled < sizeof Bytes; ++Filled)
                Bytes[Filled] = static_cast<unsigned char>(Device());
        }
    }
    // Puts the version number 4 into the high half of byte 6 and keeps the random low half: 0xB7
    // becomes 0x47.
    Bytes[6] = static_cast<unsigned char>((Bytes[6] & 0x0F) | 0x40);
    // Sets the top two bits of byte 8 to 10, the variant that UUIDs of this kind carry: 0xE5
    // becomes 0xA5.
    Bytes[8] = static_cast<unsigned char>((Bytes[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string Text;
    Text.reserve(36);
    for (int Index = 0; Index < 16; ++Index) {
        // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits: 32 digits
        // and 4 hyphens, the 36 characters reserved above.
        if (Index == 4 || Index == 6 || Index == 8 || Index == 10)
            Text += '-';
        Text += kHex[Bytes[Index] >> 4];
        Text += kHex[Bytes[Index] & 0x0F];
    }
    return Text;
}

// ----
// [Timeline, care entries and harvest]
// ----

bool PlantRepository::ListPlantEvents(const std::string& PlantUUID, std::vector<PlantEvent>& Out)
{
    // Newest first, with the higher ID first among events of the same date. Dates are bound and
    // read as text, so the order is chronological only while their format sorts that way.
    return ListTypedEntries(DB.NativeHandle(),
                            "SELECT ID, PlantUUID, EventDate, EventType, Details FROM PlantEvents "
                            "WHERE PlantUUID = ?1 ORDER BY EventDate DESC, ID DESC;",
                            PlantUUID, Out, &PlantEvent::EventDate, &PlantEvent::Type, PlantEventTypeFromName);
}

bool PlantRepository::CreatePlantEvent(PlantEvent& Event)
{
    if (Event.PlantUUID.empty())
        return false;
    return InsertRow(DB.NativeHandle(), kInsertEvent, Event.ID, Event.PlantUUID, Event.EventDate,
                     PlantEventTypeName(Event.Type), Event.Details);
}

bool PlantRepository::UpdatePlantEvent(const PlantEvent& Event)
{
    // ID 0 marks an event that was never stored, so there is no row to update.
    if (Event.ID == 0 || Event.PlantUUID.empty())
        return false;
    // Changes the event alone. If it belongs to a care entry or harvest, the next save of that
    // record writes its own date, type and details over this edit.
    return Execute(DB.NativeHandle(), kUpdateEvent, Event.EventDate, PlantEventTypeName(Event.Type), Event.Details,
                   Event.ID, Event.PlantUUID);
}

bool PlantRepository::DeletePlantEvent(std::int64_t ID)
{
    if (ID == 0)
        return false;
    return DeleteRow(DB.NativeHandle(), "DELETE FROM PlantEvents WHERE ID = ?1;", ID);
}

bool PlantRepository::ListPlantCareEntries(const std::string& PlantUUID, std::vector<PlantCareEntry>& Out)
{
    // A NULL TimelineEventID reads as 0, so an entry loaded without an event gets one the next
    // time it is updated.
    return ListByText<PlantCareEntry>(
        DB.NativeHandle(),
        "SELECT ID, TimelineEventID, PlantUUID, CareDate, Action, Product, AmountMl, EC, PH, RunoffMl, Notes "
        "FROM PlantCareEntries WHERE PlantUUID = ?1 ORDER BY CareDate DESC, ID DESC;",
        PlantUUID, Out, [](const Statement& Row, PlantCareEntry& C) {
            std::string Action;
            Row.Read(C.ID, C.TimelineEventID, C.PlantUUID, C.CareDate, Action, C.Product, C.AmountMl, C.EC, C.PH,
                     C.RunoffMl, C.Notes);
            C.Action = PlantCareActionFromName(Action);
        });
}

// The care entry's event. Runs inside the caller's transaction.
bool PlantRepository::WriteCareEvent(PlantCareEntry& Entry)
{
    // Type and details are rebuilt from the entry on each call, and Entry.TimelineEventID receives
    // the id when a new event is made. The caller must write that id into the entry's row before
    // it commits.
    return WriteLinkedEvent(DB.NativeHandle(), Entry.TimelineEventID, Entry.PlantUUID, Entry.CareDate,
                            CareEventType(Entry.Action), CareTimelineDetails(Entry));
}

bool PlantRepository::CreatePlantCareEntry(PlantCareEntry& Entry)
{
    if (Entry.PlantUUID.empty())
        return false;
    Transaction Work(DB.NativeHandle());
    if (!Work.Begun())
        return false;
    // Forces a new event. An entry copied from another one still carries that one's event id, and
    // without the reset the original's event would be rewritten and then shared.
    Entry.TimelineEventID = 0;
    // The event comes first because the entry's row stores its id.
    if (!WriteCareEvent(Entry))
        return false;
    if (!InsertRow(DB.NativeHandle(),
                   "INSERT INTO PlantCareEntries (TimelineEventID, PlantUUID, CareDate, Action, Product, AmountMl, "
                   "EC, PH, RunoffMl, Notes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10);",
                   Entry.ID, EventLink{Entry.TimelineEventID}, Entry.PlantUUID, Entry.CareDate,
                   PlantCareActionName(Entry.Action), Entry.Product, Entry.AmountMl, Entry.EC, Entry.PH,
                   Entry.RunoffMl, Entry.Notes))
        return false;
    return Work.Commit();
}

bool PlantRepository::UpdatePlantCareEntry(PlantCareEntry& Entry)
{
    if (Entry.ID == 0 || Entry.PlantUUID.empty())
        return false;
    Transaction Work(DB.NativeHandle());
    // Again the event first: an entry that had none receives an id here, and the UPDATE below
    // stores it along with the other values.
    if (!Work.Begun() || !WriteCareEvent(Entry))
        return false;
    // PlantUUID is only matched and never set, so an update can't move an entry to another plant.
    if (!Execute(DB.NativeHandle(),
                 "UPDATE PlantCareEntries SET TimelineEventID = ?1, CareDate = ?2, Action = ?3, Product = ?4, "
                 "AmountMl = ?5, EC = ?6, PH = ?7, RunoffMl = ?8, Notes = ?9 WHERE ID = ?10 AND PlantUUID = ?11;",
                 EventLink{Entry.TimelineEventID}, Entry.CareDate, PlantCareActionName(Entry.Action), Entry.Product,
                 Entry.AmountMl, Entry.EC, Entry.PH, Entry.RunoffMl, Entry.Notes, Entry.ID, Entry.PlantUUID))
        return false;
    return Work.Commit();
}

bool PlantRepository::DeletePlantCareEntry(std::int64_t ID)
{
    if (ID == 0)
        return false;
    std::int64_t EventID = 0;
    {
        // The link is read from the database, so the caller needs only the entry's ID. It must be
        // read before the delete removes it. An unknown ID returns false here, while the plain
        // deletes report true for one.
        Statement Query(DB.NativeHandle(), "SELECT TimelineEventID FROM PlantCareEntries WHERE ID = ?1;");
        if (!Query.Int64(1, ID) || !Query.Row())
            return false;
        EventID = Query.Int64At(0);
    }
    Transaction Work(DB.NativeHandle());
    if (!Work.Begun())
        return false;
    // The entry goes before its event, so no remaining row links to a deleted event at any step.
    if (!DeleteRow(DB.NativeHandle(), "DELETE FROM PlantCareEntries WHERE ID = ?1;", ID))
        return false;
    // 0 means the column was NULL and there is no event to remove.
    if (EventID != 0) {
        if (!DeleteRow(DB.NativeHandle(), "DELETE FROM PlantEvents WHERE ID = ?1;", EventID))
            return false;
    }
    return Work.Commit();
}

bool PlantRepository::GetHarvestRecord(const std::string& PlantUUID, HarvestRecord& Out)
{
    // Out is blank after a failed lookup, so its ID of a default record never comes from a
    // previously loaded plant.
    Out = HarvestRecord();
    Statement Query(DB.NativeHandle(),
                    "SELECT ID, TimelineEventID, PlantUUID, HarvestDate, WetWeightG, DryWeightG, QualityRating, "
                    "SeedYield, CureOutcome, Notes FROM HarvestRecords WHERE PlantUUID = ?1;");
    if (!Query.Text(1, PlantUUID) || !Query.Row())
        return false;
    Query.Read(Out.ID, Out.TimelineEventID, Out.PlantUUID, Out.HarvestDate, Out.WetWeightG, Out.DryWeightG,
               Out.QualityRating, Out.SeedYield, Out.CureOutcome, Out.Notes);
    return true;
}

bool PlantRepository::WriteHarvestEvent(HarvestRecord& Record)
{
    // The event type is fixed; date and details come from the record, and a new event's id is
    // written into Record.TimelineEventID for SaveHarvestRecord to store.
    return WriteLinkedEvent(DB.NativeHandle(), Record.TimelineEventID, Record.PlantUUID, Record.HarvestDate,
                            "Harvest", HarvestTimelineDetails(Record));
}

// Writes three things in one transaction: the timeline event, the harvest row, and the plant's
// stage and harvest date. If one step fails, the database keeps none of them.
bool PlantRepository::SaveHarvestRecord(Plant& P, HarvestRecord& Record)
{
    if (P.UUID.empty() || !DB.IsOpen())
        return false;
    Record.PlantUUID = P.UUID;
    // The default date must be set before the event is written, because the event, the harvest row
    // and the plant all take the same date from Record.
    if (Record.HarvestDate.empty())
        Record.HarvestDate = PlantEventCurrentDate();
    Transaction Work(DB.NativeHandle());
    if (!Work.Begun() || !WriteHarvestEvent(Record))
        return false;
    {
        // Decided once, before the insert below gives Record.ID a value. 0 means the harvest has
        // not been stored yet.
        const bool bInsert = Record.ID == 0;
        // Both texts give ?1 to ?9 the same meaning, so one Bind call serves both. That is why the
        // UPDATE uses ?2, the plant's UUID, in its WHERE clause.
        Statement Write(DB.NativeHandle(),
                        bInsert ? "INSERT INTO HarvestRecords (TimelineEventID, PlantUUID, HarvestDate, WetWeightG, "
                                  "DryWeightG, QualityRating, SeedYield, CureOutcome, Notes) "
                                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9);"
                                : "UPDATE HarvestRecords SET TimelineEventID = ?1, HarvestDate = ?3, WetWeightG = ?4, "
                                  "DryWeightG = ?5, QualityRating = ?6, SeedYield = ?7, CureOutcome = ?8, Notes = ?9 "
                                  "WHERE PlantUUID = ?2 AND ID = ?10;");
        if (!Write.Bind(EventLink{Record.TimelineEventID}, Record.PlantUUID, Record.HarvestDate, Record.WetWeightG,
                        Record.DryWeightG, Record.QualityRating, Record.SeedYield, Record.CureOutcome,
                        Record.Notes) ||
            (!bInsert && !Write.Int64(10, Record.ID)) || !Write.Done())
            return false;
        if (bInsert)
            Record.ID = sqlite3_last_insert_rowid(DB.NativeHandle());
    }
    // Writes just these two columns, so other unsaved edits in P are not stored by saving a
    // harvest.
    if (!Execute(DB.NativeHandle(), "UPDATE Plants SET Stage = 'Harvested', HarvestDate = ?1 WHERE UUID = ?2;",
                 Record.HarvestDate, P.UUID) ||
        !Work.Commit())
        return false;
    // P is changed only after the commit, so on failure the caller's plant still shows its old
    // stage and date.
    P.Stage = PlantStage::Harvested;
    P.HarvestDate = Record.HarvestDate;
    return true;
}

bool PlantRepository::DeleteHarvestRecord(const std::string& PlantUUID)
{
    HarvestRecord Record;
    // Fetches the event's id before the row holding it is deleted, and returns false when the
    // plant has no harvest.
    if (!GetHarvestRecord(PlantUUID, Record))
        return false;
    Transaction Work(DB.NativeHandle());
    if (!Work.Begun())
        return false;
    // Only the harvest row and its event are removed; the plant keeps the stage and harvest date
    // that the save gave it.
    if (!Execute(DB.NativeHandle(), "DELETE FROM HarvestRecords WHERE PlantUUID = ?1;", PlantUUID))
        return false;
    if (Record.TimelineEventID != 0) {
        if (!DeleteRow(DB.NativeHandle(), "DELETE FROM PlantEvents WHERE ID = ?1;", Record.TimelineEventID))
            return false;
    }
    return Work.Commit();
}

std::string PlantRepository::CareTimelineDetails(const PlantCareEntry& Entry) const
{
    // The amount is always written, even as "0 ml", so the product can put the separator after
    // itself while each later part puts one before. "Grow", 500 ml, EC 1.4, pH 6.2 and no runoff
    // or notes give "Grow | 500 ml | EC 1.40 | pH 6.20".
    std::string Text = Entry.Product;
    if (!Entry.Product.empty())
        Text += " | ";
    Text += Fixed(Entry.AmountMl, 0) + " ml";
    // A reading of 0 or less is left out, and so are a pH and a runoff of 0 or less.
    if (Entry.EC > 0)
        Text += " | EC " + Fixed(Entry.EC, 2);
    if (Entry.PH > 0)
        Text += " | pH " + Fixed(Entry.PH, 2);
    if (Entry.RunoffMl > 0)
        Text += " | Runoff " + Fixed(Entry.RunoffMl, 0) + " ml";
    if (!Entry.Notes.empty())
        Text += " | " + Entry.Notes;
    return Text;
}

std::string PlantRepository::HarvestTimelineDetails(const HarvestRecord& Record) const
{
    // Both weights always appear, even as 0.0. Wet 400, dry 92.5 and quality 8.5, with nothing
    // else filled in, give "Wet 400.0 g | Dry 92.5 g | Quality 8.5/10".
    std::string Text = "Wet " + Fixed(Record.WetWeightG, 1) + " g | Dry " + Fixed(Record.DryWeightG, 1) + " g";
    if (Record.SeedYield > 0)
        Text += " | Seeds " + std::to_string(Record.SeedYield);
    if (Record.QualityRating > 0)
        Text += " | Quality " + Fixed(Record.QualityRating, 1) + "/10";
    if (!Record.CureOutcome.empty())
        Text += " | " + Record.CureOutcome;
    if (!Record.Notes.empty())
        Text += " | " + Record.Notes;
    return Text;
}

// ----
// [Photos, health observations and journal entries]
// ----

bool PlantRepository::ListPlantPhotos(const std::string& PlantUUID, std::vector<PlantPhoto>& Out)
{
    return ListByText<PlantPhoto>(DB.NativeHandle(),
                                  "SELECT ID, UUID, PlantUUID, PhotoDate, FilePath, Caption FROM PlantPhotos "
                                  "WHERE PlantUUID = ?1 ORDER BY PhotoDate DESC, ID DESC;",
                                  PlantUUID, Out, [](const Statement& Row, PlantPhoto& P) {
                                      Row.Read(P.ID, P.UUID, P.PlantUUID, P.PhotoDate, P.FilePath, P.Caption);
                                  });
}

bool PlantRepository::CreatePlantPhoto(PlantPhoto& Photo)
{
    // Testing for an open database up front means a call on a closed one returns before a new UUID
    // is written into Photo.
    if (Photo.PlantUUID.empty() || Photo.FilePath.empty() || !DB.IsOpen())
        return false;
    if (Photo.UUID.empty())
        Photo.UUID = CreatePlantUUID();
    return InsertRow(DB.NativeHandle(),
                     "INSERT INTO PlantPhotos (UUID, PlantUUID, PhotoDate, FilePath, Caption) VALUES (?1, ?2, ?3, ?4, ?5);",
                     Photo.ID, Photo.UUID, Photo.PlantUUID, Photo.PhotoDate, Photo.FilePath, Photo.Caption);
}

bool PlantRepository::UpdatePlantPhoto(const PlantPhoto& Photo)
{
    if (Photo.ID == 0 || Photo.UUID.empty() || Photo.PlantUUID.empty() || Photo.FilePath.empty())
        return false;
    // The row is matched by UUID and plant; the ID tested above only shows that the photo has been
    // stored before.
    return Execute(DB.NativeHandle(),
                   "UPDATE PlantPhotos SET PhotoDate = ?1, FilePath = ?2, Caption = ?3 WHERE UUID = ?4 AND PlantUUID = ?5;",
                   Photo.PhotoDate, Photo.FilePath, Photo.Caption, Photo.UUID, Photo.PlantUUID);
}

bool PlantRepository::DeletePlantPhoto(const std::string& PhotoUUID)
{
    if (PhotoUUID.empty())
        return false;
    // Photos are deleted by their UUID, unlike the records below, which use the numeric row ID.
    return Execute(DB.NativeHandle(), "DELETE FROM PlantPhotos WHERE UUID = ?1;", PhotoUUID);
}

bool PlantRepository::ListPlantHealthObservations(const std::string& PlantUUID,
                                                  std::vector<PlantHealthObservation>& Out)
{
    return ListByText<PlantHealthObservation>(
        DB.NativeHandle(),
        "SELECT ID, PlantUUID, ObservationDate, Issue, Severity, Treatment, Notes FROM PlantHealthObservations "
        "WHERE PlantUUID = ?1 ORDER BY ObservationDate DESC, ID DESC;",
        PlantUUID, Out, [](const Statement& Row, PlantHealthObservation& O) {
            Row.Read(O.ID, O.PlantUUID, O.ObservationDate, O.Issue, O.Severity, O.Treatment, O.Notes);
        });
}

bool PlantRepository::CreatePlantHealthObservation(PlantHealthObservation& Observation)
{
    if (Observation.PlantUUID.empty() || Observation.Issue.empty())
        return false;
    // Clamped in the caller's object as well, so it agrees with the stored row after the insert.
    Observation.Severity = ClampSeverity(Observation.Severity);
    return InsertRow(DB.NativeHandle(),
                     "INSERT INTO PlantHealthObservations (PlantUUID, ObservationDate, Issue, Severity, Treatment, "
                     "Notes) VALUES (?1, ?2, ?3, ?4, ?5, ?6);",
                     Observation.ID, Observation.PlantUUID, Observation.ObservationDate, Observation.Issue,
                     Observation.Severity, Observation.Treatment, Observation.Notes);
}

bool PlantRepository::UpdatePlantHealthObservation(const PlantHealthObservation& Observation)
{
    if (Observation.ID == 0 || Observation.PlantUUID.empty() || Observation.Issue.empty())
        return false;
    // The parameter is const, so only the stored severity is clamped: an observation passed with 8
    // is saved as 5 but still holds 8 in memory.
    return Execute(DB.NativeHandle(),
                   "UPDATE PlantHealthObservations SET ObservationDate = ?1, Issue = ?2, Severity = ?3, "
                   "Treatment = ?4, Notes = ?5 WHERE ID = ?6 AND PlantUUID = ?7;",
                   Observation.ObservationDate, Observation.Issue, ClampSeverity(Observation.Severity),
                   Observation.Treatment, Observation.Notes, Observation.ID, Observation.PlantUUID);
}

bool PlantRepository::DeletePlantHealthObservation(std::int64_t ID)
{
    if (ID == 0)
        return false;
    return DeleteRow(DB.NativeHandle(), "DELETE FROM PlantHealthObservations WHERE ID = ?1;", ID);
}

bool PlantRepository::ListPlantJournalEntries(const std::string& PlantUUID, std::vector<PlantJournalEntry>& Out)
{
    // Same five-column shape as the timeline query, which lets both share ListTypedEntries; only
    // the table, the date and type members and the name conversion differ.
    return ListTypedEntries(DB.NativeHandle(),
                            "SELECT ID, PlantUUID, EntryDate, Type, Details FROM PlantJournalEntries "
                            "WHERE PlantUUID = ?1 ORDER BY EntryDate DESC, ID DESC;",
                            PlantUUID, Out, &PlantJournalEntry::EntryDate, &PlantJournalEntry::Type,
                            PlantJournalTypeFromName);
}

bool PlantRepository::CreatePlantJournalEntry(PlantJournalEntry& Entry)
{
    if (Entry.PlantUUID.empty())
        return false;
    // Journal entries have no linked timeline event, so this single insert needs no Transaction.
    return InsertRow(DB.NativeHandle(),
                     "INSERT INTO PlantJournalEntries (PlantUUID, EntryDate, Type, Details) VALUES (?1, ?2, ?3, ?4);",
                     Entry.ID, Entry.PlantUUID, Entry.EntryDate, PlantJournalTypeName(Entry.Type), Entry.Details);
}

bool PlantRepository::UpdatePlantJournalEntry(const PlantJournalEntry& Entry)
{
    if (Entry.ID == 0 || Entry.PlantUUID.empty())
        return false;
    // As with the other updates, PlantUUID is part of the match, so an entry stays with its plant,
    // and no matching row still counts as success.
    return Execute(DB.NativeHandle(),
                   "UPDATE PlantJournalEntries SET EntryDate = ?1, Type = ?2, Details = ?3 WHERE ID = ?4 AND PlantUUID = ?5;",
                   Entry.EntryDate, PlantJournalTypeName(Entry.Type), Entry.Details, Entry.ID, Entry.PlantUUID);
}

bool PlantRepository::DeletePlantJournalEntry(std::int64_t ID)
{
    if (ID == 0)
        return false;
    return DeleteRow(DB.NativeHandle(), "DELETE FROM PlantJournalEntries WHERE ID = ?1;", ID);
}
