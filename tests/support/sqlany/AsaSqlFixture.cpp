// The SQL Anywhere statement fixture: a connected session and table helpers.
#include "support/sqlany/AsaSqlFixture.h"

#include "platform/vcl/Variants.h"

namespace slxtest {

// Adds a connected session to the base fixture and short ways to run statements on it. SetUp
// connects only if the base set-up had no fatal failure, since Connect needs the session made
// there. The helpers each take a new statement object from NewSQL: Exec reports a failure as a
// failed expectation, while MakeRows and Query ask for exceptions.
void AsaSqlFixture::SetUp() {
    AsaFixture::SetUp();
    if (HasFatalFailure())
        return;
    Connect();
}

vcl::TOwned<slx::TAsaSQL> AsaSqlFixture::NewSQL(bool WantExceptions) {
    auto S = vcl::MakeOwned<slx::TAsaSQL>(nullptr);
    S->SetSession(&Session());
    S->SetWantExceptions(WantExceptions);
    return S;
}

void AsaSqlFixture::Exec(const std::string& SQL) {
    auto S = NewSQL(false);
    EXPECT_TRUE(S->ExecuteImmediate(SQL)) << SQL << ": " << S->GetLastError();
}

void AsaSqlFixture::MakeRows(int Rows, const std::string& Table) {
    Exec("create table " + Table + " (id integer primary key, v varchar(20))");
    auto S = NewSQL(true);
    // Ids run from 1, so two rows give (1, row1) and (2, row2).
    for (int i = 1; i <= Rows; ++i)
        S->Execute("insert into " + Table + " (id, v) values (?, ?)",
                   {vcl::Variant(i), vcl::Variant("row" + std::to_string(i))});
}

std::vector<std::string> AsaSqlFixture::Query(const std::string& SQL,
                                              const slx::TSolenValues& Values) {
    std::vector<std::string> Rows;
    auto S = NewSQL(true);
    for (bool Row = S->OpenRead(SQL, Values); Row; Row = S->Next()) {
        std::string Line;
        for (int c = 0; c < S->GetFieldCount(); ++c) {
            if (c)
                Line += '|';
            Line += FieldText(*S, c);
        }
        Rows.push_back(Line);
    }
    return Rows;
}

std::string FieldText(slx::TAsaSQL& SQL, int Field) {
    if (SQL.IsFieldNull(vcl::Variant(Field)))
        return "<null>";
    return vcl::VarToStr(SQL.GetFieldValue(vcl::Variant(Field)));
}

}  // namespace slxtest
