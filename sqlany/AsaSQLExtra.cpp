// TAsaSQL: immediate execution, plans, further result sets of procedure
// calls and the base table of the open cursor.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "sqlany/AsaSQL.h"

namespace slx {

// Runs a statement directly, asks for the plan of the open cursor, steps to the next result set of
// a procedure call and finds the table behind the cursor. Requests go through Call, and their
// outcome is read afterwards from shared state such as SqlErrd2, SqlCode and GetLastErrorCode, so
// no other request may come between a call and the reading of its result. Resume also resets the
// row buffer state that the fetch code works with.
bool TAsaSQL::ExecuteImmediate(const std::string& SQL) {
    std::string S = SQL;
    StatementToOem(S);
    InternalNeedLibrary();
    Call(dbpp_execute_imm, S.c_str(), 2u);
    // Read before the autocommit below, which may put its own outcome in the same place.
    const int32_t Rows = SqlErrd2();
    CheckPushError();
    SetRowsProcessed(Rows);
    if (!ConnectionLost())
        InternalAutoCommit();
    bool Result = CheckPopError(FWantExceptions);
    if (Result)
        Result = Check(FWantExceptions);
    return Result;
}

std::string TAsaSQL::Explain() {
    std::string Result;
    CheckCursorOpened();
    TAsaSqlda Da = NewSqlda(1);
    if (!Da)
        return Result;
    // Zeroed and one byte longer than sqllen, so a full 300-byte plan still ends in a zero.
    char Buffer[301] = {};
    Da->sqlvar[0].sqltype = asa::DT_STRING;
    Da->sqlvar[0].sqllen = 300;
    Da->sqlvar[0].sqldata = Buffer;
    Da->sqld = Da->sqln;
    Call(dbpp_explain, FCursorName.c_str(), 0u, Da.Get());
    if (Check(FWantExceptions))
        Result.assign(Buffer, strnlen(Buffer, sizeof Buffer));
    return Result;
}

void TAsaSQL::TakeRowCount(int32_t Rows) {
    FRowCount = std::abs(Rows);
    FRowCountKnown = AsaSession()->WantRowCounts() && Rows >= 0;
}

bool TAsaSQL::Resume() {
    CheckCursorOpened();
    Call(dbpp_resume, FCursorName.c_str());
    TakeRowCount(SqlErrd2());
    FRowFromEnd = false;
    ForgetProbedSize();
    Check(FWantExceptions);
    if (ConnectionLost())
        return false;
    const int32_t Code = GetLastErrorCode();
    if (Code < 0 || Code == asa::SQLE_PROCEDURE_COMPLETE) {
        FStillInProc = false;
        return false;
    }
    FBufferRow = 0;
    FBufferRowCount = 0;
    FRowNo = -1;
    FBof = false;
    FEof = false;
    return InternalDescribeOpen(FReadOnly) && InternalFetchNext();
}

bool TAsaSQL::GetResumable() const {
    return FResumable && FLibraryVersion >= 6;
}

void TAsaSQL::SetResumable(bool Value) {
    FResumable = Value;
}

bool TAsaSQL::GetStillInProc() {
    return FStillInProc;
}

std::string TAsaSQL::GetTableName() {
    std::string Result;
    if (FOpened && FLibraryVersion >= 5) {
        TAsaSqlda Da = NewSqldaNoInd(1);
        if (Da) {
            Da->sqlvar[0].sqltype = asa::DT_STRING;
            Da->sqlvar[0].sqllen = 128;
            Da->sqld = Da->sqln;
            if (TAsaSqlda Filled = FillSqlda(Da)) {
                Call(dbpp_describe_names, nullptr, nullptr, nullptr, FCursorName.c_str(),
                     Filled.Get(), asa::DESCRIBE_NAMES, asa::NAMES_TABLE);
                const char* Text = static_cast<const char*>(Filled->sqlvar[0].sqldata);
                if (SqlCode() == 0 && Text) {
                    // The length is bounded at 128 bytes in case no terminating zero came back.
                    Result.assign(Text, strnlen(Text, 128));
                    GetSession()->TranslateChar(Result.data(), Result.data(),
                                                static_cast<int32_t>(Result.size()), false);
                }
            }
        }
    }
    if (Result.empty())
        Result = TSolenSQL::GetTableName();
    return Result;
}

}  // namespace slx
