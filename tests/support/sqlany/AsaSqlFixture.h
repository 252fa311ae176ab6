// Fixture of the SQL Anywhere statement tests: a connected session on a fresh
// database and a few helpers to set up tables and read them back.
#pragma once

#include <string>
#include <vector>

#include "sqlany/AsaSQL.h"
#include "support/sqlany/AsaFixture.h"

namespace slxtest {

class AsaSqlFixture : public AsaFixture {
protected:
    void SetUp() override;

    // A statement on Session(); WantExceptions as given.
    vcl::TOwned<slx::TAsaSQL> NewSQL(bool WantExceptions = true);
    // Runs SQL at once; fails the test when it does not succeed.
    void Exec(const std::string& SQL);
    // A table t (id integer primary key, v varchar(20)) with Rows rows:
    // ids 1..Rows, v "row<id>".
    void MakeRows(int Rows, const std::string& Table = "t");
    // Every row of SQL as text, columns joined by '|', null as "<null>".
    std::vector<std::string> Query(const std::string& SQL, const slx::TSolenValues& Values = {});
    // Recorded calls of Name during Body.
    template <class F>
    std::vector<std::string> Recorded(const std::string& Name, F&& Body) {
        Lib().RecordCalls(true);
        Body();
        std::vector<std::string> Lines = Lib().CallsOf(Name);
        Lib().RecordCalls(false);
        return Lines;
    }
};

// The value of a field as text, "<null>" for null.
std::string FieldText(slx::TAsaSQL& SQL, int Field);

}  // namespace slxtest
