// TAsaSQL: positioned update, insert and delete through the open cursor.
#include <algorithm>
#include <cstring>
#include <deque>

#include "core/SlxScopeExit.h"
#include "core/SolenBlob.h"
#include "sqlany/AsaSQL.h"

namespace slx {

// The descriptor gets the variable's name as its data, not the value itself. Names collects what
// has to be dropped later, while NameTexts owns the characters that sqldata points to, so it must
// live until the update or insert has been called.
bool TAsaSQL::BindBlobColumn(TSolenFieldDef* D, asa::SQLVAR& Var, vcl::TStrings* Names,
                             std::deque<std::string>& NameTexts) {
    TSolenBlobStream* Stream = FBlobManager->BlobByName(D->Name());
    if (!InternalCreateBlobVariable(D->Name(), Stream->Buffer(), Stream->ContentSize()))
        return false;
    Names->Add(D->Name());
    // A deque leaves its existing strings in place on push_back, so the pointers already stored
    // for earlier columns stay valid. A vector could move them.
    NameTexts.push_back(D->Name());
    Var.sqltype = asa::DT_VARIABLE;
    Var.sqldata = NameTexts.back().data();
    return true;
}

// The drops run SQL of their own, so they and the auto commit sit between CheckPushError and
// CheckPopError, and the outcome of the change is judged after them. Delete passes null for Names,
// which InternalDropBlobVariables ignores.
bool TAsaSQL::FinishChange(vcl::TStrings* Names) {
    CheckPushError();
    if (!ConnectionLost()) {
        InternalDropBlobVariables(Names);
        InternalAutoCommit();
    }
    bool Result = CheckPopError(FWantExceptions);
    if (Result)
        Result = Check(FWantExceptions);
    return Result;
}

// Only dirty fields are filled in; the entries of the others stay as NewSqlda made them. With no
// dirty field the method succeeds without calling the server.
bool TAsaSQL::Modify() {
    CheckCursorOpened();
    CheckCursorWritable();
    const int32_t N = FFieldDefs->GetCount();
    TAsaSqlda Da = NewSqlda(static_cast<unsigned>(N));
    if (!Da)
        return false;
    // The server variables of a change that ends early (a raise or a failed
    // long value) are dropped; the descriptor goes after them.
    vcl::TStringList Names;
    TSlxScopeExit DropNames([&] { DropBlobVariablesQuietly(&Names); });
    Da->sqld = Da->sqln;
    std::deque<std::string> NameTexts;
    bool Changed = false;
    for (int32_t i = 0; i < N; ++i) {
        TSolenFieldDef* D = FFieldDefs->GetItem(i);
        if (!IsFieldDirty(vcl::Variant(i)))
            continue;
        asa::SQLVAR& Var = Da->sqlvar[i];
        const asa::SQLVAR& Col = FOutputSqlda->sqlvar[i];
        Var.sqlname = Col.sqlname;
        if (IsFieldNull(vcl::Variant(i))) {
            // The low bit of a sqltype marks a value that may be null, which makes the indicator
            // of -1 count. An even type such as 448 becomes 449, and an odd one stays as it is.
            Var.sqltype = static_cast<int16_t>(Col.sqltype | 1);
            Var.sqllen = Col.sqllen;
            if (Var.sqlind)
                *Var.sqlind = -1;
        } else {
            if (Var.sqlind)
                *Var.sqlind = 0;
            if (D->FieldType() != stMemo && D->FieldType() != stBlob) {
                Var.sqltype = Col.sqltype;
                Var.sqllen = Col.sqllen;
                // The server reads straight from the record buffer, so the buffer must not move
                // before the update call.
                Var.sqldata = FRecordBuffer.get() + D->Offset();
            } else if (!BindBlobColumn(D, Var, &Names, NameTexts)) {
                // The value could not reach the server: no half change.
                return false;
            }
        }
        Changed = true;
    }
    if (!Changed) {
        DropNames.Dismiss();
        return true;
    }
    Call(dbpp_update, FCursorName.c_str(), Da.Get());
    // Up to here a raise leaves the drop to the scope exit. From here FinishChange does it, and
    // without the dismissal the names would be dropped twice.
    DropNames.Dismiss();
    const bool Result = FinishChange(&Names);
    // The written values become the new old values only after success. A failed change keeps the
    // old record, the old indicators and the blobs as they were.
    if (Result) {
        if (FRecordSize > 0)
            std::memcpy(FOldRecordBuffer.get(), FRecordBuffer.get(),
                        static_cast<size_t>(FRecordSize));
        if (FIndicatorSize > 0)
            std::memcpy(FOldIndicators.get(), FIndicators.get(),
                        static_cast<size_t>(FIndicatorSize));
        FBlobManager->ClearBlobs();
    }
    return Result;
}

bool TAsaSQL::Append() {
    CheckCursorOpened();
    CheckCursorWritable();
    const int32_t N = FFieldDefs->GetCount();
    TAsaSqlda Da = NewSqldaNoInd(static_cast<unsigned>(N));
    if (!Da)
        return false;
    vcl::TStringList Names;
    TSlxScopeExit DropNames([&] { DropBlobVariablesQuietly(&Names); });
    Da->sqld = Da->sqln;
    std::deque<std::string> NameTexts;
    for (int32_t i = 0; i < N; ++i) {
        TSolenFieldDef* D = FFieldDefs->GetItem(i);
        asa::SQLVAR& Var = Da->sqlvar[i];
        const asa::SQLVAR& Col = FOutputSqlda->sqlvar[i];
        Var.sqlname = Col.sqlname;
        const bool Long = D->FieldType() == stMemo || D->FieldType() == stBlob;
        // Type and length are set before the null test, so a short column that is null still tells
        // the server its type.
        if (!Long) {
            Var.sqltype = Col.sqltype;
            Var.sqllen = Col.sqllen;
        }
        if (IsFieldNull(vcl::Variant(i)))
            continue;  // no data pointer: inserted as null
        if (!Long)
            Var.sqldata = FRecordBuffer.get() + D->Offset();
        else if (!BindBlobColumn(D, Var, &Names, NameTexts))
            return false;
    }
    Call(dbpp_put_into, FCursorName.c_str(), Da.Get(), FOutputSqlda.Get());
    // Read right after the call, because the drops below run statements of their own.
    const int32_t Rows = SqlErrd2();
    DropNames.Dismiss();
    CheckPushError();
    if (!ConnectionLost()) {
        const int32_t Code = GetLastErrorCode();
        if (Code == asa::SQLE_NOTFOUND) {
            FBufferRowCount = 0;
        } else {
            // The count is held between 0 and the row capacity: with a capacity of 10, 25 gives 10
            // and -3 gives 0. The inner max keeps the upper bound from falling below the lower
            // one, which clamp requires.
            FBufferRowCount = std::clamp(Rows, 0, std::max(FRowCapacity, 0));
            if (FCursorTrimBlanks && Code >= 0)
                TrimFetchBuffer();
        }
        InternalDropBlobVariables(&Names);
        ConvertFetchedBuffers();
        InternalAutoCommit();
    }
    bool Result = CheckPopError(FWantExceptions);
    if (Result)
        Result = Check(FWantExceptions);
    return Result;
}

bool TAsaSQL::Delete() {
    CheckCursorOpened();
    CheckCursorWritable();
    Call(dbpp_delete, FCursorName.c_str(), nullptr, nullptr);
    return FinishChange(nullptr);
}

}  // namespace slx
