/*
 * Gives tests two views of a journal database: Sqlite runs the sqlite3 command as a separate
 * process that sees only what is in the file, while Value asks the fixture's own connection.
 */
#include "journal_fixture.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plant_test {

std::string Sqlite(const std::string& Database, const std::string& Input)
{
    tarvik_test::TempDir Scratch("tarvik-plant-sql");
    const std::string InPath = Scratch / "in.sql", OutPath = Scratch / "out.txt";
    tarvik_test::WriteFile(InPath, Input);
    const pid_t Child = ::fork();
    if (Child == 0) {
        const int In = ::open(InPath.c_str(), O_RDONLY);
        const int Out = ::open(OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (In < 0 || Out < 0)
            ::_exit(126);
        ::dup2(In, 0);
        ::dup2(Out, 1);
        ::dup2(Out, 2);
        ::execlp("sqlite3", "sqlite3", "-batch", Database.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    // Error text shares the output file, so it appears both here and in the result. Exit code 126
    // means a scratch file did not open, 127 that sqlite3 could not be started.
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << tarvik_test::ReadFile(OutPath);
    return tarvik_test::ReadFile(OutPath);
}

std::string Journal::Value(const std::string& Sql)
{
    sqlite3_stmt* Statement = nullptr;
    std::string Result;
    // No row and NULL both leave Result empty; otherwise the byte count keeps embedded zeros.
    if (sqlite3_prepare_v2(Db.NativeHandle(), Sql.c_str(), -1, &Statement, nullptr) == SQLITE_OK &&
        sqlite3_step(Statement) == SQLITE_ROW && sqlite3_column_type(Statement, 0) != SQLITE_NULL)
        Result.assign(reinterpret_cast<const char*>(sqlite3_column_text(Statement, 0)),
                      static_cast<size_t>(sqlite3_column_bytes(Statement, 0)));
    else if (!Statement)
        ADD_FAILURE() << sqlite3_errmsg(Db.NativeHandle()) << " in " << Sql;
    sqlite3_finalize(Statement);
    return Result;
}

} // namespace plant_test
