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

// One prepared statement, finalized however the operation ends.
class Statement
{
public:
    Statement(sqlite3* Db, const char* Sql) { bOk = Db && plant_sql::Prepare(Db, Sql, &Handle); }
    ~Statement() { sqlite3_finalize(Handle); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return bOk; }
    sqlite3_stmt* operator*() const { return Handle; }

    bool Text(int Index, const std::string& Value) { return bOk = bOk && BindText(Handle, Index, Value); }
    bool Double(int Index, double Value) { return bOk = bOk && BindDouble(Handle, Index, Value); }
    bool Int64(int Index, std::int64_t Value) { return bOk = bOk && sqlite3_bind_int64(Handle, Index, Value) == SQLITE_OK; }
    bool Int(int Index, int Value) { return bOk = bOk && sqlite3_bind_int(Handle, Index, Value) == SQLITE_OK; }
    // An event link: 0 is stored as NULL ("no event").
    bool Link(int Index, std::int64_t Value)
    {
        return Value == 0 ? (bOk = bOk && sqlite3_bind_null(Handle, Index) == SQLITE_OK) : Int64(Index, Value);
    }

    // Runs a write statement: true when its one step completes.
    bool Done() { return bOk && sqlite3_step(Handle) == SQLITE_DONE; }
    bool Row() { return bOk && sqlite3_step(Handle) == SQLITE_ROW; }

    std::string TextAt(int Column) const { return ColumnText(Handle, Column); }
    std::int64_t Int64At(int Column) const { return sqlite3_column_int64(Handle, Column); }
    int IntAt(int Column) const { return sqlite3_column_int(Handle, Column); }
    double DoubleAt(int Column) const { return sqlite3_column_double(Handle, Column); }

private:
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
        if (!Db)
            return;
        bNested = sqlite3_get_autocommit(Db) == 0;
        bBegun = sqlite3_exec(Db, bNested ? "SAVEPOINT tarvik_operation;" : "BEGIN IMMEDIATE;", nullptr, nullptr,
                              nullptr) == SQLITE_OK;
    }
    ~Transaction()
    {
        if (bBegun)
            sqlite3_exec(Db, bNested ? "ROLLBACK TO tarvik_operation; RELEASE tarvik_operation;" : "ROLLBACK;",
                         nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool Begun() const { return bBegun; }
    bool Commit()
    {
        if (sqlite3_exec(Db, bNested ? "RELEASE tarvik_operation;" : "COMMIT;", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            return false; // the destructor rolls back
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
    Out.clear();
    Statement Query(Db, Sql);
    if (!Query.Text(1, Key))
        return false;
    while (Query.Row())
        Fill(Query, Out.emplace_back());
    return true;
}

// Fixed-point with the given decimals, rounded to nearest, in the classic form whatever the
// process locale says.
std::string Fixed(double Value, int Decimals)
{
    char Buffer[400];
    const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::fixed, Decimals);
    return Result.ec == std::errc() ? std::string(Buffer, Result.ptr) : std::string();
}

int ClampSeverity(int Severity) { return std::clamp(Severity, 1, 5); }

// One row deleted by its id; true when the statement completes (also when no row matched).
bool DeleteRow(sqlite3* Db, const char* Sql, std::int64_t ID)
{
    Statement Delete(Db, Sql);
    return Delete.Int64(1, ID) && Delete.Done();
}

constexpr const char* kPlantColumns =
    "SELECT p.ID, p.UUID, p.Name, p.Strain, COALESCE((SELECT m.UUID FROM Plants m WHERE m.ID = p.MotherPlantID), ''), "
    "p.Stage, p.Sex, p.Tent, p.PotSize, p.Medium, p.SeedDate, p.FlipHeightCm, p.FinalHeightCm, p.CloneDate, "
    "p.TransplantDate, p.FlipDate, p.HarvestDate, p.Notes FROM Plants p ";

void ReadPlant(const Statement& Row, Plant& P)
{
    P.ID = Row.Int64At(0);
    P.UUID = Row.TextAt(1);
    P.Name = Row.TextAt(2);
    P.Strain = Row.TextAt(3);
    P.MotherPlantUUID = Row.TextAt(4);
    P.Stage = PlantStageFromName(Row.TextAt(5));
    P.Sex = PlantSexFromName(Row.TextAt(6));
    P.Tent = Row.TextAt(7);
    P.PotSize = Row.TextAt(8);
    P.Medium = Row.TextAt(9);
    P.SeedDate = Row.TextAt(10);
    P.FlipHeightCm = Row.DoubleAt(11);
    P.FinalHeightCm = Row.DoubleAt(12);
    P.CloneDate = Row.TextAt(13);
    P.TransplantDate = Row.TextAt(14);
    P.FlipDate = Row.TextAt(15);
    P.HarvestDate = Row.TextAt(16);
    P.Notes = Row.TextAt(17);
}

// Binds a plant's columns from Strain on, starting at Index: Name, Strain, the mother
// (resolved by the statement from its UUID), Stage ... Notes.
bool BindPlantColumns(Statement& S, int Index, const Plant& P)
{
    return S.Text(Index, P.Name) && S.Text(Index + 1, P.Strain) && S.Text(Index + 2, P.MotherPlantUUID) &&
           S.Text(Index + 3, PlantStageName(P.Stage)) && S.Text(Index + 4, PlantSexName(P.Sex)) &&
           S.Text(Index + 5, P.Tent) && S.Text(Index + 6, P.PotSize) && S.Text(Index + 7, P.Medium) &&
           S.Text(Index + 8, P.SeedDate) && S.Double(Index + 9, P.FlipHeightCm) &&
           S.Double(Index + 10, P.FinalHeightCm) && S.Text(Index + 11, P.CloneDate) &&
           S.Text(Index + 12, P.TransplantDate) && S.Text(Index + 13, P.FlipDate) &&
           S.Text(Index + 14, P.HarvestDate) && S.Text(Index + 15, P.Notes);
}

constexpr const char* kStrainColumns = "SELECT ID, Name, Breeder, FloweringWeeks, Notes FROM Strains ";

void ReadStrain(const Statement& Row, Strain& S)
{
    S.ID = Row.Int64At(0);
    S.Name = Row.TextAt(1);
    S.Breeder = Row.TextAt(2);
    S.FloweringWeeks = Row.IntAt(3);
    S.Notes = Row.TextAt(4);
}

const char* CareEventType(PlantCareAction Action)
{
    return Action == PlantCareAction::Feed ? "Feed" : "Water";
}

} // namespace

// ----
// [Plants and strains]
// ----

bool PlantRepository::ListPlants(std::vector<Plant>& Out)
{
    Out.clear();
    Statement Query(DB.NativeHandle(),
                    (std::string(kPlantColumns) + "ORDER BY p.Strain COLLATE NOCASE, p.Name COLLATE NOCASE;").c_str());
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
    if (!Query.Text(1, UUID) || !Query.Row())
        return false;
    ReadPlant(Query, Out);
    return true;
}

bool PlantRepository::CreatePlant(Plant& P)
{
    if (!DB.IsOpen() || !EnsureStrain(P.Strain))
        return false;
    if (P.UUID.empty())
        P.UUID = CreatePlantUUID();
    if (!HasValidMotherLink(P))
        return false;
    Statement Insert(DB.NativeHandle(),
                     "INSERT INTO Plants (UUID, Name, Strain, MotherPlantID, Stage, Sex, Tent, PotSize, Medium, "
                     "SeedDate, FlipHeightCm, FinalHeightCm, CloneDate, TransplantDate, FlipDate, HarvestDate, Notes) "
                     "VALUES (?1, ?2, ?3, (SELECT ID FROM Plants WHERE UUID = ?4), ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
                     "?13, ?14, ?15, ?16, ?17);");
    if (!Insert.Text(1, P.UUID) || !BindPlantColumns(Insert, 2, P) || !Insert.Done())
        return false;
    P.ID = sqlite3_last_insert_rowid(DB.NativeHandle());
    return true;
}

bool PlantRepository::UpdatePlant(const Plant& P)
{
    if (!DB.IsOpen() || !EnsureStrain(P.Strain) || !HasValidMotherLink(P))
        return false;
    Statement Update(DB.NativeHandle(),
                     "UPDATE Plants SET Name = ?1, Strain = ?2, MotherPlantID = (SELECT ID FROM Plants WHERE UUID = ?3), "
                     "Stage = ?4, Sex = ?5, Tent = ?6, PotSize = ?7, Medium = ?8, SeedDate = ?9, FlipHeightCm = ?10, "
                     "FinalHeightCm = ?11, CloneDate = ?12, TransplantDate = ?13, FlipDate = ?14, HarvestDate = ?15, "
                     "Notes = ?16 WHERE UUID = ?17;");
    return BindPlantColumns(Update, 1, P) && Update.Text(17, P.UUID) && Update.Done();
}

bool PlantRepository::DeletePlant(const std::string& UUID)
{
    Statement Delete(DB.NativeHandle(), "DELETE FROM Plants WHERE UUID = ?1;");
    return Delete.Text(1, UUID) && Delete.Done();
}

bool PlantRepository::DuplicatePlant(const Plant& Source, Plant& Out)
{
    Out = Source;
    Out.ID = 0;
    Out.UUID = CreatePlantUUID();
    Out.Name = Source.Name + " copy";
    Out.MotherPlantUUID.clear();
    return CreatePlant(Out);
}

bool PlantRepository::ListStrains(std::vector<Strain>& Out)
{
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
    if (S.Name.empty())
        return false;
    Statement Insert(DB.NativeHandle(), "INSERT INTO Strains (Name, Breeder, FloweringWeeks, Notes) VALUES (?1, ?2, ?3, ?4);");
    if (!Insert.Text(1, S.Name) || !Insert.Text(2, S.Breeder) || !Insert.Int(3, S.FloweringWeeks) ||
        !Insert.Text(4, S.Notes) || !Insert.Done())
        return false;
    S.ID = sqlite3_last_insert_rowid(DB.NativeHandle());
    return true;
}

bool PlantRepository::UpdateStrain(const Strain& S)
{
    if (S.ID == 0 || S.Name.empty())
        return false;
    std::string OldName;
    {
        Statement Query(DB.NativeHandle(), "SELECT Name FROM Strains WHERE ID = ?1;");
        if (!Query.Int64(1, S.ID) || !Query.Row())
            return false;
        OldName = Query.TextAt(0);
    }
    Transaction Work(DB.NativeHandle());
    if (!Work.Begun())
        return false;
    {
        Statement Update(DB.NativeHandle(),
                         "UPDATE Strains SET Name = ?1, Breeder = ?2, FloweringWeeks = ?3, Notes = ?4 WHERE ID = ?5;");
        if (!Update.Text(1, S.Name) || !Update.Text(2, S.Breeder) || !Update.Int(3, S.FloweringWeeks) ||
            !Update.Text(4, S.Notes) || !Update.Int64(5, S.ID) || !Update.Done())
            return false;
    }
    if (S.Name != OldName) {
        Statement Rename(DB.NativeHandle(), "UPDATE Plants SET Strain = ?1 WHERE Strain = ?2;");
        if (!Rename.Text(1, S.Name) || !Rename.Text(2, OldName) || !Rename.Done())
            return false;
    }
    return Work.Commit();
}

bool PlantRepository::DeleteStrain(std::int64_t ID)
{
    {
        Statement Named(DB.NativeHandle(),
                        "SELECT 1 FROM Plants WHERE Strain = (SELECT Name FROM Strains WHERE ID = ?1) LIMIT 1;");
        if (!Named.Int64(1, ID) || Named.Row())
            return false;
    }
    return DeleteRow(DB.NativeHandle(), "DELETE FROM Strains WHERE ID = ?1;", ID);
}

bool PlantRepository::GetStrainSummary(std::int64_t StrainID, StrainSummary& Out)
{
    Out = StrainSummary();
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
    int* Stages[] = {&Out.Seed, &Out.Clone, &Out.Veg, &Out.Flower, &Out.Dry, &Out.Cure, &Out.Harvested, &Out.Archived};
    for (int Index = 0; Index < 8; ++Index)
        *Stages[Index] = Query.IntAt(3 + Index); // NULL (no plants) reads as 0
    Out.HarvestCount = Query.IntAt(11);
    Out.AverageDryWeightG = Query.DoubleAt(12);
    Out.AverageQuality = Query.DoubleAt(13);
    return true;
}

bool PlantRepository::EnsureStrain(const std::string& Name)
{
    if (Name.empty())
        return true;
    Statement Insert(DB.NativeHandle(), "INSERT INTO Strains (Name) VALUES (?1) ON CONFLICT(Name) DO NOTHING;");
    return Insert.Text(1, Name) && Insert.Done();
}

// Walks up the stored mother links from the proposed mother, one keyed lookup per step; the
// plant's own stored mother is never followed.
bool PlantRepository::HasValidMotherLink(const Plant& P)
{
    if (P.MotherPlantUUID.empty())
        return true;
    if (P.UUID.empty() || P.MotherPlantUUID == P.UUID)
        return false;
    Statement MotherOf(DB.NativeHandle(),
                       "SELECT COALESCE((SELECT m.UUID FROM Plants m WHERE m.ID = p.MotherPlantID), '') "
                       "FROM Plants p WHERE p.UUID = ?1;");
    if (!MotherOf.Ok())
        return false;
    std::set<std::string> Visited;
    std::string Current = P.MotherPlantUUID;
    while (!Current.empty()) {
        if (Current == P.UUID || !Visited.insert(Current).second)
            return false;
        sqlite3_reset(*MotherOf);
        if (!MotherOf.Text(1, Current) || !MotherOf.Row())
            return false; // a mother or ancestor that does not exist
        Current = MotherOf.TextAt(0);
    }
    return true;
}

std::string CreatePlantUUID()
{
    unsigned char Bytes[16];
    std::size_t Filled = 0;
    while (Filled < sizeof Bytes) {
        const ssize_t Got = ::getrandom(Bytes + Filled, sizeof Bytes - Filled, 0);
        if (Got > 0) {
            Filled += static_cast<std::size_t>(Got);
        } else if (errno != EINTR && errno != EAGAIN) {
            std::random_device Device; // kernels without getrandom
            for (; Filled < sizeof Bytes; ++Filled)
                Bytes[Filled] = static_cast<unsigned char>(Device());
        }
    }
    Bytes[6] = static_cast<unsigned char>((Bytes[6] & 0x0F) | 0x40);
    Bytes[8] = static_cast<unsigned char>((Bytes[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string Text;
    Text.reserve(36);
    for (int Index = 0; Index < 16; ++Index) {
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
    return ListByText<PlantEvent>(DB.NativeHandle(),
                                  "SELECT ID, PlantUUID, EventDate, EventType, Details FROM PlantEvents "
                                  "WHERE PlantUUID = ?1 ORDER BY EventDate DESC, ID DESC;",
                                  PlantUUID, Out, [](const Statement& Row, PlantEvent& E) {
                                      E.ID = Row.Int64At(0);
                                      E.PlantUUID = Row.TextAt(1);
                                      E.EventDate = Row.TextAt(2);
                                      E.Type = PlantEventTypeFromName(Row.TextAt(3));
                                      E.Details = Row.TextAt(4);
                                  });
}

bool PlantRepository::CreatePlantEvent(PlantEvent& Event)
{
    if (Event.PlantUUID.empty())
        return false;
    Statement Insert(DB.NativeHandle(),
                     "INSERT INTO PlantEvents (PlantUUID, EventDate, EventType, Details) VALUES (?1, ?2, ?3, ?4);");
    if (!Insert.Text(1, Event.PlantUUID) || !Insert.Text(2, Event.EventDate) ||
        !Insert.Text(3, PlantEventTypeName(Event.Type)) || !Insert.Text(4, Event.Details) || !Insert.Done())
        return false;
    Event.ID = sqlite3_last_insert_rowid(DB.NativeHandle());
    return true;
}

bool PlantRepository::UpdatePlantEvent(const PlantEvent& Event)
{
    if (Event.ID == 0 || Event.PlantUUID.empty())
        return false;
    Statement Update(DB.NativeHandle(), "UPDATE PlantEvents SET EventDate = ?1, EventType = ?2, Details = ?3 "
                                        "WHERE ID = ?4 AND PlantUUID = ?5;");
    return Update.Text(1, Event.EventDate) && Update.Text(2, PlantEventTypeName(Event.Type)) &&
           Update.Text(3, Event.Details) && Update.Int64(4, Event.ID) && Update.Text(5, Event.PlantUUID) &&
           Update.Done();
}

bool PlantRepository::DeletePlantEvent(std::int64_t ID)
{
    if (ID == 0)
        return false;
    return DeleteRow(DB.NativeHandle(), "DELETE FROM PlantEvents WHERE ID = ?1;", ID);
}

bool PlantRepository::ListPlantCareEntries(const std::string& PlantUUID, std::vector<PlantCareEntry>& Out)
{
    return ListByText<PlantCareEntry>(
        DB.NativeHandle(),
        "SELECT ID, TimelineEventID, PlantUUID, CareDate, Action, Product, AmountMl, EC, PH, RunoffMl, Notes "
        "FROM PlantCareEntries WHERE PlantUUID = ?1 ORDER BY CareDate DESC, ID DESC;",
        PlantUUID, Out, [](const Statement& Row, PlantCareEntry& C) {
            C.ID = Row.Int64At(0);
            C.TimelineEventID = Row.Int64At(1);
            C.PlantUUID = Row.TextAt(2);
            C.CareDate = Row.TextAt(3);
            C.Action = PlantCareActionFromName(Row.TextAt(4));
            C.Product = Row.TextAt(5);
            C.AmountMl = Row.DoubleAt(6);
            C.EC = Row.DoubleAt(7);
            C.PH = Row.DoubleAt(8);
            C.RunoffMl = Row.DoubleAt(9);
            C.Notes = Row.TextAt(10);
        });
}

// The care entry's event: created when the entry has none (its id written back), else
// rewritten. Runs inside the caller's transaction.
bool PlantRepository::WriteCareEvent(PlantCareEntry& Entry)
{
    const std::string Details = CareTimelineDetails(Entry);
    if (Entry.TimelineEventID == 0) {
        Statement Insert(DB.NativeHandle(),
                         "INSERT INTO PlantEvents (PlantUUID, EventDate, EventType, Details) VALUES (?1, ?2, ?3, ?4);");
        if (!Insert.Text(1, Entry.PlantUUID) || !Insert.Text(2, Entry.CareDate) ||
            !Insert.Text(3, CareEventType(Entry.Action)) || !Insert.Text(4, Details) || !Insert.Done())
            return false;
        Entry.TimelineEventID = sqlite3_last_insert_rowid(DB.NativeHandle());
        return true;
    }
    Statement Update(DB.NativeHandle(), "UPDATE PlantEvents SET EventDate = ?1, EventType = ?2, Details = ?3 "
                                        "WHERE ID = ?4 AND PlantUUID = ?5;");
    return Update.Text(1, Entry.CareDate) && Update.Text(2, CareEventType(Entry.Action)) &&
           Update.Text(3, Details) && Update.Int64(4, Entry.TimelineEventID) && Update.Text(5, Entry.PlantUUID) &&
           Update.Done();
}

bool PlantRepository::CreatePlantCareEntry(PlantCareEntry& Entry)
{
    if (Entry.PlantUUID.empty())
        return false;
    Transaction Work(DB.NativeHandle());
    if (!Work.Begun())
        return false;
    Entry.TimelineEventID = 0;
    if (!WriteCareEvent(Entry))
        return false;
    Statement Insert(DB.NativeHandle(),
                     "INSERT INTO PlantCareEntries (TimelineEventID, PlantUUID, CareDate, Action, Product, AmountMl, "
                     "EC, PH, RunoffMl, Notes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10);");
    if (!Insert.Link(1, Entry.TimelineEventID) || !Insert.Text(2, Entry.PlantUUID) || !Insert.Text(3, Entry.CareDate) ||
        !Insert.Text(4, PlantCareActionName(Entry.Action)) || !Insert.Text(5, Entry.Product) ||
        !Insert.Double(6, Entry.AmountMl) || !Insert.Double(7, Entry.EC) || !Insert.Double(8, Entry.PH) ||
        !Insert.Double(9, Entry.RunoffMl) || !Insert.Text(10, Entry.Notes) || !Insert.Done())
        return false;
    Entry.ID = sqlite3_last_insert_rowid(DB.NativeHandle());
    return Work.Commit();
}

bool PlantRepository::UpdatePlantCareEntry(PlantCareEntry& Entry)
{
    if (Entry.ID == 0 || Entry.PlantUUID.empty())
        return false;
    Transaction Work(DB.NativeHandle());
    if (!Work.Begun() || !WriteCareEvent(Entry))
        return false;
    Statement Update(DB.NativeHandle(),
                     "UPDATE PlantCareEntries SET TimelineEventID = ?1, CareDate = ?2, Action = ?3, Product = ?4, "
                     "AmountMl = ?5, EC = ?6, PH = ?7, RunoffMl = ?8, Notes = ?9 WHERE ID = ?10 AND PlantUUID = ?11;");
    if (!Update.Link(1, Entry.TimelineEventID) || !Update.Text(2, Entry.CareDate) ||
        !Update.Text(3, PlantCareActionName(Entry.Action)) || !Update.Text(4, Entry.Product) ||
        !Update.Double(5, Entry.AmountMl) || !Update.Double(6, Entry.EC) || !Update.Double(7, Entry.PH) ||
        !Update.Double(8, Entry.RunoffMl) || !Update.Text(9, Entry.Notes) || !Update.Int64(10, Entry.ID) ||
        !Update.Text(11, Entry.PlantUUID) || !Update.Done())
        return false;
    return Work.Commit();
}

bool PlantRepository::DeletePlantCareEntry(std::int64_t ID)
{
    if (ID == 0)
        return false;
    std::int64_t EventID = 0;
    {
        Statement Query(DB.NativeHandle(), "SELECT TimelineEventID FROM PlantCareEntries WHERE ID = ?1;");
        if (!Query.Int64(1, ID) || !Query.Row())
            return false;
        EventID = Query.Int64At(0);
    }
    Transaction Work(DB.NativeHandle());
    if (!Work.Begun())
        return false;
    if (!DeleteRow(DB.NativeHandle(), "DELETE FROM PlantCareEntries WHERE ID = ?1;", ID))
        return false;
    if (EventID != 0) {
        if (!DeleteRow(DB.NativeHandle(), "DELETE FROM PlantEvents WHERE ID = ?1;", EventID))
            return false;
    }
    return Work.Commit();
}

bool PlantRepository::GetHarvestRecord(const std::string& PlantUUID, HarvestRecord& Out)
{
    Out = HarvestRecord();
    Statement Query(DB.NativeHandle(),
                    "SELECT ID, TimelineEventID, PlantUUID, HarvestDate, WetWeightG, DryWeightG, QualityRating, "
                    "SeedYield, CureOutcome, Notes FROM HarvestRecords WHERE PlantUUID = ?1;");
    if (!Query.Text(1, PlantUUID) || !Query.Row())
        return false;
    Out.ID = Query.Int64At(0);
    Out.TimelineEventID = Query.Int64At(1);
    Out.PlantUUID = Query.TextAt(2);
    Out.HarvestDate = Query.TextAt(3);
    Out.WetWeightG = Query.DoubleAt(4);
    Out.DryWeightG = Query.DoubleAt(5);
    Out.QualityRating = Query.DoubleAt(6);
    Out.SeedYield = Query.IntAt(7);
    Out.CureOutcome = Query.TextAt(8);
    Out.Notes = Query.TextAt(9);
    return true;
}

bool PlantRepository::WriteHarvestEvent(HarvestRecord& Record)
{
    const std::string Details = HarvestTimelineDetails(Record);
    if (Record.TimelineEventID == 0) {
        Statement Insert(DB.NativeHandle(), "INSERT INTO PlantEvents (PlantUUID, EventDate, EventType, Details) "
                                            "VALUES (?1, ?2, 'Harvest', ?3);");
        if (!Insert.Text(1, Record.PlantUUID) || !Insert.Text(2, Record.HarvestDate) || !Insert.Text(3, Details) ||
            !Insert.Done())
            return false;
        Record.TimelineEventID = sqlite3_last_insert_rowid(DB.NativeHandle());
        return true;
    }
    Statement Update(DB.NativeHandle(), "UPDATE PlantEvents SET EventDate = ?1, EventType = 'Harvest', Details = ?2 "
                                        "WHERE ID = ?3 AND PlantUUID = ?4;");
    return Update.Text(1, Record.HarvestDate) && Update.Text(2, Details) && Update.Int64(3, Record.TimelineEventID) &&
           Update.Text(4, Record.PlantUUID) && Update.Done();
}

bool PlantRepository::SaveHarvestRecord(Plant& P, HarvestRecord& Record)
{
    if (P.UUID.empty() || !DB.IsOpen())
        return false;
    Record.PlantUUID = P.UUID;
    if (Record.HarvestDate.empty())
        Record.HarvestDate = PlantEventCurrentDate();
    Transaction Work(DB.NativeHandle());
    if (!Work.Begun() || !WriteHarvestEvent(Record))
        return false;
    {
        const bool bInsert = Record.ID == 0;
        Statement Write(DB.NativeHandle(),
                        bInsert ? "INSERT INTO HarvestRecords (TimelineEventID, PlantUUID, HarvestDate, WetWeightG, "
                                  "DryWeightG, QualityRating, SeedYield, CureOutcome, Notes) "
                                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9);"
                                : "UPDATE HarvestRecords SET TimelineEventID = ?1, HarvestDate = ?3, WetWeightG = ?4, "
                                  "DryWeightG = ?5, QualityRating = ?6, SeedYield = ?7, CureOutcome = ?8, Notes = ?9 "
                                  "WHERE PlantUUID = ?2 AND ID = ?10;");
        if (!Write.Link(1, Record.TimelineEventID) || !Write.Text(2, Record.PlantUUID) ||
            !Write.Text(3, Record.HarvestDate) || !Write.Double(4, Record.WetWeightG) ||
            !Write.Double(5, Record.DryWeightG) || !Write.Double(6, Record.QualityRating) ||
            !Write.Int(7, Record.SeedYield) || !Write.Text(8, Record.CureOutcome) || !Write.Text(9, Record.Notes) ||
            (!bInsert && !Write.Int64(10, Record.ID)) || !Write.Done())
            return false;
        if (bInsert)
            Record.ID = sqlite3_last_insert_rowid(DB.NativeHandle());
    }
    {
        Statement Mark(DB.NativeHandle(), "UPDATE Plants SET Stage = 'Harvested', HarvestDate = ?1 WHERE UUID = ?2;");
        if (!Mark.Text(1, Record.HarvestDate) || !Mark.Text(2, P.UUID) || !Mark.Done())
            return false;
    }
    if (!Work.Commit())
        return false;
    P.Stage = PlantStage::Harvested;
    P.HarvestDate = Record.HarvestDate;
    return true;
}

bool PlantRepository::DeleteHarvestRecord(const std::string& PlantUUID)
{
    HarvestRecord Record;
    if (!GetHarvestRecord(PlantUUID, Record))
        return false;
    Transaction Work(DB.NativeHandle());
    if (!Work.Begun())
        return false;
    {
        Statement Delete(DB.NativeHandle(), "DELETE FROM HarvestRecords WHERE PlantUUID = ?1;");
        if (!Delete.Text(1, PlantUUID) || !Delete.Done())
            return false;
    }
    if (Record.TimelineEventID != 0) {
        if (!DeleteRow(DB.NativeHandle(), "DELETE FROM PlantEvents WHERE ID = ?1;", Record.TimelineEventID))
            return false;
    }
    return Work.Commit();
}

std::string PlantRepository::CareTimelineDetails(const PlantCareEntry& Entry) const
{
    std::string Text = Entry.Product;
    if (!Entry.Product.empty())
        Text += " | ";
    Text += Fixed(Entry.AmountMl, 0) + " ml";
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
                                      P.ID = Row.Int64At(0);
                                      P.UUID = Row.TextAt(1);
                                      P.PlantUUID = Row.TextAt(2);
                                      P.PhotoDate = Row.TextAt(3);
                                      P.FilePath = Row.TextAt(4);
                                      P.Caption = Row.TextAt(5);
                                  });
}

bool PlantRepository::CreatePlantPhoto(PlantPhoto& Photo)
{
    if (Photo.PlantUUID.empty() || Photo.FilePath.empty() || !DB.IsOpen())
        return false;
    if (Photo.UUID.empty())
        Photo.UUID = CreatePlantUUID();
    Statement Insert(DB.NativeHandle(), "INSERT INTO PlantPhotos (UUID, PlantUUID, PhotoDate, FilePath, Caption) "
                                        "VALUES (?1, ?2, ?3, ?4, ?5);");
    if (!Insert.Text(1, Photo.UUID) || !Insert.Text(2, Photo.PlantUUID) || !Insert.Text(3, Photo.PhotoDate) ||
        !Insert.Text(4, Photo.FilePath) || !Insert.Text(5, Photo.Caption) || !Insert.Done())
        return false;
    Photo.ID = sqlite3_last_insert_rowid(DB.NativeHandle());
    return true;
}

bool PlantRepository::UpdatePlantPhoto(const PlantPhoto& Photo)
{
    if (Photo.ID == 0 || Photo.UUID.empty() || Photo.PlantUUID.empty() || Photo.FilePath.empty())
        return false;
    Statement Update(DB.NativeHandle(), "UPDATE PlantPhotos SET PhotoDate = ?1, FilePath = ?2, Caption = ?3 "
                                        "WHERE UUID = ?4 AND PlantUUID = ?5;");
    return Update.Text(1, Photo.PhotoDate) && Update.Text(2, Photo.FilePath) && Update.Text(3, Photo.Caption) &&
           Update.Text(4, Photo.UUID) && Update.Text(5, Photo.PlantUUID) && Update.Done();
}

bool PlantRepository::DeletePlantPhoto(const std::string& PhotoUUID)
{
    if (PhotoUUID.empty())
        return false;
    Statement Delete(DB.NativeHandle(), "DELETE FROM PlantPhotos WHERE UUID = ?1;");
    return Delete.Text(1, PhotoUUID) && Delete.Done();
}

bool PlantRepository::ListPlantHealthObservations(const std::string& PlantUUID,
                                                  std::vector<PlantHealthObservation>& Out)
{
    return ListByText<PlantHealthObservation>(
        DB.NativeHandle(),
        "SELECT ID, PlantUUID, ObservationDate, Issue, Severity, Treatment, Notes FROM PlantHealthObservations "
        "WHERE PlantUUID = ?1 ORDER BY ObservationDate DESC, ID DESC;",
        PlantUUID, Out, [](const Statement& Row, PlantHealthObservation& O) {
            O.ID = Row.Int64At(0);
            O.PlantUUID = Row.TextAt(1);
            O.ObservationDate = Row.TextAt(2);
            O.Issue = Row.TextAt(3);
            O.Severity = Row.IntAt(4);
            O.Treatment = Row.TextAt(5);
            O.Notes = Row.TextAt(6);
        });
}

bool PlantRepository::CreatePlantHealthObservation(PlantHealthObservation& Observation)
{
    if (Observation.PlantUUID.empty() || Observation.Issue.empty())
        return false;
    Observation.Severity = ClampSeverity(Observation.Severity);
    Statement Insert(DB.NativeHandle(), "INSERT INTO PlantHealthObservations (PlantUUID, ObservationDate, Issue, "
                                        "Severity, Treatment, Notes) VALUES (?1, ?2, ?3, ?4, ?5, ?6);");
    if (!Insert.Text(1, Observation.PlantUUID) || !Insert.Text(2, Observation.ObservationDate) ||
        !Insert.Text(3, Observation.Issue) || !Insert.Int(4, Observation.Severity) ||
        !Insert.Text(5, Observation.Treatment) || !Insert.Text(6, Observation.Notes) || !Insert.Done())
        return false;
    Observation.ID = sqlite3_last_insert_rowid(DB.NativeHandle());
    return true;
}

bool PlantRepository::UpdatePlantHealthObservation(const PlantHealthObservation& Observation)
{
    if (Observation.ID == 0 || Observation.PlantUUID.empty() || Observation.Issue.empty())
        return false;
    Statement Update(DB.NativeHandle(),
                     "UPDATE PlantHealthObservations SET ObservationDate = ?1, Issue = ?2, Severity = ?3, "
                     "Treatment = ?4, Notes = ?5 WHERE ID = ?6 AND PlantUUID = ?7;");
    return Update.Text(1, Observation.ObservationDate) && Update.Text(2, Observation.Issue) &&
           Update.Int(3, ClampSeverity(Observation.Severity)) && Update.Text(4, Observation.Treatment) &&
           Update.Text(5, Observation.Notes) && Update.Int64(6, Observation.ID) &&
           Update.Text(7, Observation.PlantUUID) && Update.Done();
}

bool PlantRepository::DeletePlantHealthObservation(std::int64_t ID)
{
    if (ID == 0)
        return false;
    return DeleteRow(DB.NativeHandle(), "DELETE FROM PlantHealthObservations WHERE ID = ?1;", ID);
}

bool PlantRepository::ListPlantJournalEntries(const std::string& PlantUUID, std::vector<PlantJournalEntry>& Out)
{
    return ListByText<PlantJournalEntry>(DB.NativeHandle(),
                                         "SELECT ID, PlantUUID, EntryDate, Type, Details FROM PlantJournalEntries "
                                         "WHERE PlantUUID = ?1 ORDER BY EntryDate DESC, ID DESC;",
                                         PlantUUID, Out, [](const Statement& Row, PlantJournalEntry& E) {
                                             E.ID = Row.Int64At(0);
                                             E.PlantUUID = Row.TextAt(1);
                                             E.EntryDate = Row.TextAt(2);
                                             E.Type = PlantJournalTypeFromName(Row.TextAt(3));
                                             E.Details = Row.TextAt(4);
                                         });
}

bool PlantRepository::CreatePlantJournalEntry(PlantJournalEntry& Entry)
{
    if (Entry.PlantUUID.empty())
        return false;
    Statement Insert(DB.NativeHandle(), "INSERT INTO PlantJournalEntries (PlantUUID, EntryDate, Type, Details) "
                                        "VALUES (?1, ?2, ?3, ?4);");
    if (!Insert.Text(1, Entry.PlantUUID) || !Insert.Text(2, Entry.EntryDate) ||
        !Insert.Text(3, PlantJournalTypeName(Entry.Type)) || !Insert.Text(4, Entry.Details) || !Insert.Done())
        return false;
    Entry.ID = sqlite3_last_insert_rowid(DB.NativeHandle());
    return true;
}

bool PlantRepository::UpdatePlantJournalEntry(const PlantJournalEntry& Entry)
{
    if (Entry.ID == 0 || Entry.PlantUUID.empty())
        return false;
    Statement Update(DB.NativeHandle(), "UPDATE PlantJournalEntries SET EntryDate = ?1, Type = ?2, Details = ?3 "
                                        "WHERE ID = ?4 AND PlantUUID = ?5;");
    return Update.Text(1, Entry.EntryDate) && Update.Text(2, PlantJournalTypeName(Entry.Type)) &&
           Update.Text(3, Entry.Details) && Update.Int64(4, Entry.ID) && Update.Text(5, Entry.PlantUUID) &&
           Update.Done();
}

bool PlantRepository::DeletePlantJournalEntry(std::int64_t ID)
{
    if (ID == 0)
        return false;
    return DeleteRow(DB.NativeHandle(), "DELETE FROM PlantJournalEntries WHERE ID = ?1;", ID);
}
