// TAsaSQL: prepare, describe, declare and open, close, execute and unprepare.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/SlxScopeExit.h"
#include "core/SolenBlob.h"
#include "sqlany/AsaSQL.h"

namespace slx {

namespace {

void Fire(const vcl::TNotifyEvent& Event, vcl::TObject* Sender) {
    if (Event)
        Event(Sender);
}

// Rows one descriptor can hold: its entry count is a 16-bit value.
int32_t RowsThatFit(int32_t Columns, int32_t Rows) {
    if (Columns <= 0)
        return std::max(Rows, 1);
    // With 100 columns at most 32767 / 100 = 327 rows fit, so a wish for 500 gives 327. With more
    // than 32767 columns the division gives 0, which is raised to one row.
    return std::clamp(Rows, 1, std::max(32767 / Columns, 1));
}

// The mask strips the flag bits, so nullable variants of a type match too. A varchar with a length
// of 8192 is still an ordinary column, one of 8193 is long.
bool IsLongColumn(const asa::SQLVAR& Var) {
    const int32_t T = Var.sqltype & asa::DT_TYPES;
    if (T == asa::DT_LONGVARCHAR || T == asa::DT_LONGBINARY)
        return true;
    // Texts this long are carried as memo columns, read through get_data too.
    return (T == asa::DT_VARCHAR || T == asa::DT_FIXCHAR || T == asa::DT_STRING) &&
           Var.sqllen > 8192;
}

}  // namespace

bool TAsaSQL::InternalIsUniDirectional() {
    return FCursorType == actNoScroll;
}

// ---------------------------------------------------------------------------
// Prepare

bool TAsaSQL::InternalPrepare(const std::string& SQL) {
    if (!InternalPrepareOpen(SQL))
        return false;
    // Both sides now share one statement number. The two unprepare methods compare the numbers so
    // that the statement is dropped only once.
    FExecStatement = FOpenStatement;
    // The base method is called by its qualified name, because the override in this class would
    // prepare the same text again under a second number.
    return TSolenSQL::InternalPrepareExecute(SQL);
}

// A probing describe decides when the columns are laid out: at once through
// InternalDescribePrepare, or, for a resumable statement, only after the open through
// InternalDescribeOpen.
bool TAsaSQL::InternalPrepareOpen(const std::string& SQL) {
    InternalNeedLibrary();
    TAsaStatementPool* Pool = AsaSession()->StatementPool();
    FResumable = false;
    FOpenStatement = static_cast<int16_t>(Pool->Next());
    PrepareCall(FOpenStatement, SQL);
    if (!Check(FWantExceptions))
        return false;

    Pool->Use(FOpenStatement);
    // The guard below holds this by reference and reads it when the scope ends, so each early exit
    // before it turns true drops the statement.
    bool Result = false;
    // A failed prepare leaves neither the statement nor its descriptor.
    TSlxScopeExit Undo([this, &Result] {
        if (!Result) {
            FOutputSqlda.Reset();
            InternalDropStatement(FOpenStatement);
        }
    });
    // A descriptor without entries is enough here, since the describe still reports the number of
    // columns in sqld.
    TAsaSqlda Probe = NewSqldaNoInd(0);
    Call(dbpp_describe, nullptr, szSolenLibraryShortName, &FOpenStatement, Probe.Get(),
         asa::DESCRIBE_PROBE);
    if (Check(FWantExceptions)) {
        FResumable = SqlErrd2() == 0 && FLibraryVersion > 4;
        if (FResumable) {
            AsaSession()->StatementPool()->Clear();
            Result = true;
        } else {
            // With sqld at 0 the statement returns no columns. There is nothing to lay out and the
            // prepare succeeds.
            Result = !Probe || Probe->sqld == 0 || InternalDescribePrepare();
        }
    }
    if (Result) {
        TSolenSQL::InternalPrepareOpen(SQL);
        Fire(FAfterPrepare, this);
    }
    return Result;
}

// The first describe only learns the number of columns. The descriptor is then made anew, large
// enough for a block of rows, and described again to fill in the columns.
bool TAsaSQL::InternalDescribePrepare() {
    FOutputSqlda.Reset();
    FOutputSqlda = NewSqldaNoInd(0);
    Call(dbpp_describe, nullptr, szSolenLibraryShortName, &FOpenStatement, FOutputSqlda.Get(), 1u);
    if (!Check(FWantExceptions) || !FOutputSqlda)
        return false;
    const int32_t N = FOutputSqlda->sqld;
    FOutputSqlda.Reset();
    // For 5 columns and a maximum of 100 rows the descriptor gets 500 entries. For 500 columns
    // only 65 rows fit, which makes 32500 entries.
    FFetchCount = RowsThatFit(N, FMaxFetchCount);
    FOutputSqlda = NewSqldaNoInd(static_cast<unsigned>(std::max(N * FFetchCount, 0)));
    if (!FOutputSqlda)
        return false;
    Call(dbpp_describe, nullptr, szSolenLibraryShortName, &FOpenStatement, FOutputSqlda.Get(), 1u);
    // The describe leaves the number of columns in sqld. It is raised to the full size so that the
    // entries of the further rows count as well; DescribeColumns fills them.
    FOutputSqlda->sqld = FOutputSqlda->sqln;
    DescribeColumns(N, true);
    return true;
}

bool TAsaSQL::InternalPrepareExecute(const std::string& SQL) {
    InternalNeedLibrary();
    TAsaStatementPool* Pool = AsaSession()->StatementPool();
    // This statement gets its own number, so the execute side can be dropped without regard to the
    // cursor side.
    FExecStatement = static_cast<int16_t>(Pool->Next());
    PrepareCall(FExecStatement, SQL);
    if (!Check(FWantExceptions))
        return false;
    Pool->Use(FExecStatement);
    TSolenSQL::InternalPrepareExecute(SQL);
    Fire(FAfterPrepare, this);
    return true;
}

// ---------------------------------------------------------------------------
// Column layout, shared by the describe at prepare and at open

void TAsaSQL::DescribeColumns(int32_t N, bool Prepared) {
    asa::SQLDA* Da = FOutputSqlda.Get();
    FRecordSize = 0;
    FIndicatorSize = 0;
    FFieldDefs->Clear();
    // The output variables of the execute side outlive this describe: their
    // unsigned slots must still be read as such.
    FHasUnsigned = false;
    for (int32_t i = 0; i < FOutVariables->GetCount() && !FHasUnsigned; ++i) {
        const int32_t T = FOutVariables->GetItem(i)->ExtType();
        FHasUnsigned = asa::IsWideUnsignedType(T);
    }
    bool LongNames = false;
    const int32_t Rows = std::max(FFetchCount, 1);
    const int32_t LongSize = FBlobSize + 4;

    for (int32_t c = 0; c < N; ++c) {
        if (Da->sqlvar[c].sqlname.length >= 30)
            LongNames = true;
        InternalInitFieldDef(FFieldDefs.get(), c, Da, LongSize);
        FRecordSize += FFieldDefs->GetItem(c)->Size();
        FIndicatorSize += 2;
    }
    for (int32_t r = 1; r < Rows; ++r)
        for (int32_t c = 0; c < N; ++c) {
            asa::SQLVAR& To = Da->sqlvar[r * N + c];
            const asa::SQLVAR& From = Da->sqlvar[c];
            To.sqltype = From.sqltype;
            To.sqllen = From.sqllen;
            To.sqlname = From.sqlname;
        }

    if (LongNames && FLibraryVersion >= 5 && N > 0) {
        TAsaSqlda Names = NewSqldaNoInd(static_cast<unsigned>(N));
        if (Names) {
            for (int32_t c = 0; c < N; ++c) {
                Names->sqlvar[c].sqltype = asa::DT_STRING;
                Names->sqlvar[c].sqllen = 128;
            }
            Names->sqld = Names->sqln;
            if (TAsaSqlda Filled = FillSqlda(Names)) {
                if (Prepared)
                    Call(dbpp_describe_names, nullptr, szSolenLibraryShortName, &FOpenStatement,
                         nullptr, Filled.Get(), asa::DESCRIBE_NAMES, asa::NAMES_COLUMNS);
                else
                    Call(dbpp_describe_names, nullptr, nullptr, nullptr, FCursorName.c_str(),
                         Filled.Get(), asa::DESCRIBE_NAMES, asa::NAMES_COLUMNS);
                for (int32_t c = 0; c < N && c < Filled->sqld; ++c) {
                    TSolenFieldDef* D = FFieldDefs->GetItem(c);
                    const char* Text = static_cast<const char*>(Filled->sqlvar[c].sqldata);
                    if (!D || !Text)
                        continue;
                    const size_t Len = strnlen(Text, 128);
                    if (Len >= 29)
                        D->SetName(std::string(Text, Len));
                }
            }
        }
    }

    InternalAllocOpenBuffer();
    FBlobManager->Clear();
    uint8_t* Data = FRowBuffer.get();
    uint8_t* Ind = FRowIndicators.get();
    for (int32_t r = 0; r < Rows; ++r)
        for (int32_t c = 0; c < N; ++c) {
            TSolenFieldDef* D = FFieldDefs->GetItem(c);
            asa::SQLVAR& Var = Da->sqlvar[r * N + c];
            Var.sqldata = Data;
            Var.sqlind = reinterpret_cast<int16_t*>(Ind);
            Data += D->Size();
            Ind += 2;
            if (r == 0 && (D->FieldType() == stMemo || D->FieldType() == stBlob))
                InternalCreateBlobStream(D->Name());
        }
}

// ---------------------------------------------------------------------------
// Open and close

bool TAsaSQL::InternalBindOpenVariables(vcl::TStrings* BlobVariables) {
    FOpenInputSqlda.Reset();
    // The address of FOpenInputSqlda matters: InternalBindVariables compares it to choose the list
    // that keeps the names of the server variables alive.
    const bool Result = InternalBindVariables(&FOpenStatement, FOpenVariables.get(),
                                              &FOpenInputSqlda, BlobVariables);
    FOpenVariables->SetBound(Result);
    return Result;
}

bool TAsaSQL::InternalOpen(bool ReadOnly, vcl::TStrings* BlobVariables) {
    unsigned Options = ReadOnly ? asa::CUR_READONLY : asa::CUR_UPDATE;
    switch (FCursorType) {
        case actFixedScroll:
            Options += asa::CUR_FIXEDSCROLL;
            break;
        case actInsensitive:
            Options += asa::CUR_INSENSITIVE;
            break;
        case actNoScroll:
            Options += asa::CUR_NOSCROLL;
            break;
        case actUnique:
            Options += asa::CUR_UNIQUE;
            break;
        default:
            break;
    }
    int Isolation = 0;
    if (FTransIsolation != atUnchanged) {
        Options += asa::CUR_ISOLATION;
        Isolation = static_cast<int>(FTransIsolation) - 1;
    }

    {
        // The server variables of this open must not outlive it, even when
        // declare or open raises.
        TSlxScopeExit DropVariables([&] {
            try {
                InternalDropBlobVariables(BlobVariables);
            } catch (...) {
            }
        });
        Fire(FBeforeOpen, this);
        FCursorName =
            std::string(szSolenLibraryShortName) + vcl::Format("-%d", int(FOpenStatement));
        Call(dbpp_declare, FCursorName.c_str(), nullptr, szSolenLibraryShortName, &FOpenStatement,
             Options);
        // A failed declare is reported as it stands: an open after it would
        // report "cursor not declared", or open an older declaration.
        if (SqlCode() >= 0)
            Call(dbpp_open, FCursorName.c_str(), nullptr, szSolenLibraryShortName, &FOpenStatement,
                 FOpenInputSqlda.Get(), nullptr, Isolation, Options);
        DropVariables.Dismiss();
    }
    const int32_t Rows = SqlErrd2();
    CheckPushError();
    TakeRowCount(Rows);
    InternalDropBlobVariables(BlobVariables);
    if (CheckPopError(FWantExceptions))
        Check(FWantExceptions);
    if (GetLastErrorCode() < 0 || ConnectionLost())
        return false;

    bool Result = true;
    FCursorTrimBlanks = AsaSession()->TrimBlanks();
    {
        // Opened at the server: on a raise it is marked open all the same,
        // so a later close closes it there.
        TSlxScopeExit MarkOpen([&] {
            FStillInProc = false;
            if (!ConnectionLost())
                TSolenSQL::InternalOpen(ReadOnly, BlobVariables);
        });
        if (!FResumable && FCursorType != actUnique) {
            FFetchCount = (FFieldDefs->AnyBlob() || !ReadOnly) ? 1 : FRowCapacity;
        } else if (GetLastErrorCode() == asa::SQLE_PROCEDURE_COMPLETE) {
            RaiseLastError(SlxExceptionClass<EAsaException>(), SLX_ERR_CURS_NOT_QUERY, 0);
        } else {
            Result = InternalDescribeOpen(ReadOnly);
        }
        MarkOpen.Dismiss();
    }
    if (ConnectionLost())
        return false;
    FStillInProc = Result && FResumable;
    TSolenSQL::InternalOpen(ReadOnly, BlobVariables);
    FFirstFetch = true;
    return Result;
}

// Does the work of InternalDescribePrepare for an open cursor. The block size depends on the
// column types, so it is known only after the second describe.
bool TAsaSQL::InternalDescribeOpen(bool ReadOnly) {
    FOutputSqlda.Reset();
    InternalFreeOpenBuffer();
    FOutputSqlda = NewSqldaNoInd(0);
    Call(dbpp_describe_cursor, FCursorName.c_str(), FOutputSqlda.Get(), 1u);
    if (!Check(FWantExceptions) || ConnectionLost() || !FOutputSqlda)
        return false;
    const int32_t N = FOutputSqlda->sqld;
    FOutputSqlda.Reset();
    FOutputSqlda = NewSqldaNoInd(static_cast<unsigned>(std::max(N, 0)));
    if (!FOutputSqlda)
        return false;
    Call(dbpp_describe_cursor, FCursorName.c_str(), FOutputSqlda.Get(), 1u);

    FFetchCount = FMaxFetchCount;
    // A positioned update or delete acts on the current row of the cursor, so a writable cursor
    // fetches single rows.
    if (!ReadOnly)
        FFetchCount = 1;
    for (int32_t c = 0; c < N && FFetchCount > 1; ++c)
        if (IsLongColumn(FOutputSqlda->sqlvar[c]))
            FFetchCount = 1;
    FFetchCount = RowsThatFit(N, FFetchCount);
    // For a single row the descriptor at hand already fits. With 4 columns and 50 rows it is
    // replaced by one of 200 entries, which starts out blank and has to be described once more.
    if (FFetchCount > 1) {
        FOutputSqlda.Reset();
        FOutputSqlda = NewSqldaNoInd(static_cast<unsigned>(N * FFetchCount));
        if (!FOutputSqlda)
            return false;
        Call(dbpp_describe_cursor, FCursorName.c_str(), FOutputSqlda.Get(), 1u);
    }
    FOutputSqlda->sqld = FOutputSqlda->sqln;
    DescribeColumns(N, false);
    return true;
}

void TAsaSQL::InternalClose() {
    if (!FOpened) {
        TSolenSQL::InternalClose();
        return;
    }
    const bool Quiet = Destroying();
    if (!Quiet)
        Fire(FBeforeClose, this);
    Call(dbpp_close, FCursorName.c_str());
    InternalAutoCommit();
    FStillInProc = false;
    TSolenSQL::InternalClose();
    if (!Quiet)
        Fire(FAfterClose, this);
    AsaSession()->CheckConnectionLost();
}

// ---------------------------------------------------------------------------
// Execute

bool TAsaSQL::InternalBindExecVariables(vcl::TStrings* BlobVariables) {
    // Inputs are bound before outputs. A failed input bind has already dropped the variables it
    // made, so only a failed output bind needs a drop here.
    FExecInputSqlda.Reset();
    FExecOutputSqlda.Reset();
    bool Result = InternalBindVariables(&FExecStatement, FExecVariables.get(), &FExecInputSqlda,
                                        BlobVariables);
    if (Result) {
        Result = InternalBindOutVariables(&FExecStatement, FOutVariables.get(), &FExecOutputSqlda,
                                          BlobVariables);
        // No execute follows: the long values bound for it go now.
        if (!Result) {
            DropBlobVariablesQuietly(BlobVariables);
        }
    }
    // One execute uses both sets, so both count as bound or neither does.
    FExecVariables->SetBound(Result);
    FOutVariables->SetBound(Result);
    return Result;
}

bool TAsaSQL::InternalExecute(vcl::TStrings* BlobVariables) {
    Call(dbpp_execute_into, nullptr, szSolenLibraryShortName, &FExecStatement,
         FExecInputSqlda.Get(), FExecOutputSqlda.Get());
    // Read before the drops and the commit, which make calls of their own.
    const int32_t Rows = SqlErrd2();
    CheckPushError();
    SetRowsProcessed(Rows);
    if (!ConnectionLost()) {
        InternalDropBlobVariables(BlobVariables);
        InternalAutoCommit();
    }
    bool Result = CheckPopError(FWantExceptions);
    if (Result)
        Result = Check(FWantExceptions);
    return Result;
}

// ---------------------------------------------------------------------------
// Unprepare

void TAsaSQL::InternalUnprepareOpen() {
    FOutputSqlda.Reset();
    FOpenInputSqlda.Reset();
    if (FCursorPrepared && FOpenStatement != 0) {
        // Say both sides share statement 7. Unprepared first, the cursor side only sets its own
        // number to 0. The execute side then finds no match and drops statement 7 itself.
        if (FExecStatement == FOpenStatement && FExecPrepared) {
            // The execute side still runs on the shared statement: it keeps
            // the number and drops it when it is unprepared itself.
            FOpenStatement = 0;
        } else {
            // The execute side is not prepared but still carries the number. It is cleared so that
            // it does not point at a dropped statement.
            if (FExecStatement == FOpenStatement)
                FExecStatement = 0;
            InternalDropStatement(FOpenStatement);
        }
        FResumable = false;
        TSolenSQL::InternalUnprepareOpen();
        if (!Destroying())
            Fire(FAfterUnprepare, this);
        return;
    }
    TSolenSQL::InternalUnprepareOpen();
}

void TAsaSQL::InternalUnprepareExecute() {
    FExecInputSqlda.Reset();
    FExecOutputSqlda.Reset();
    if (FExecPrepared && FExecStatement != 0) {
        // Mirrors InternalUnprepareOpen, so the two may be called in either order and the side
        // that goes last drops the shared statement.
        if (FOpenStatement == FExecStatement && FCursorPrepared) {
            // The cursor side keeps the shared statement.
            FExecStatement = 0;
        } else {
            if (FOpenStatement == FExecStatement)
                FOpenStatement = 0;
            InternalDropStatement(FExecStatement);
        }
        FResumable = false;
        TSolenSQL::InternalUnprepareExecute();
        if (!Destroying())
            Fire(FAfterUnprepare, this);
        return;
    }
    TSolenSQL::InternalUnprepareExecute();
}

}  // namespace slx
