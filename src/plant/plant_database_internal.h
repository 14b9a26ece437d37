#pragma once
// Statement helpers shared by the plant database and its repository.

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace plant_sql {

// Prepares the whole of Sql; true on success.
bool Prepare(sqlite3* Db, const char* Sql, sqlite3_stmt** Statement);
// Binds the exact bytes (zero bytes included); an empty text binds '' and never NULL.
bool BindText(sqlite3_stmt* Statement, int Index, const std::string& Value);
bool BindDouble(sqlite3_stmt* Statement, int Index, double Value);
// The column's text with its exact length; NULL reads as the empty text.
std::string ColumnText(sqlite3_stmt* Statement, int Column);
// True when Table has a column named exactly Column. Table is written into the PRAGMA text,
// so only the journal's own table names are accepted.
bool HasColumn(sqlite3* Db, const char* Table, const char* Column);

} // namespace plant_sql
