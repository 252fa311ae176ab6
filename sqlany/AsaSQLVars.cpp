// TAsaSQL: host variables, output variables and long values carried through
// temporary server variables.
#include <algorithm>
#include <cstring>

#include "core/SlxScopeExit.h"
#include "sqlany/AsaSQL.h"

namespace slx {

namespace {

// Name as a quoted identifier for the SQL texts: in double quotes, inner
// double quotes doubled.
std::string QuotedName(const std::string& Name) {
    std::string Q = "\"";
    for (char C : Name) {
        // The name a"b comes out as "a""b". Without the doubling, a quote inside the name would
        // end the identifier early.
        if (C == '"')
            Q += '"';
        Q += C;
    }
    Q += '"';
    return Q;
}

// The name in a descriptor entry is counted and need not end in a zero byte. A negative length
// counts as 0 and one of 35 as 30, so the loop stays within the field.
std::string DescribedName(const asa::SQLVAR& Var) {
    size_t Len = 0;
    const size_t Max = std::min<size_t>(std::max<int16_t>(Var.sqlname.length, 0), 30);
    while (Len < Max && Var.sqlname.data[Len] != '\0')
        ++Len;
    return std::string(Var.sqlname.data, Len);
}

}  // namespace

// ---------------------------------------------------------------------------
// Input variables

bool TAsaSQL::InternalBindVariables(void* Descriptor, TSolenVariableDefs* Defs, void* Descriptor2,
                                    vcl::TStrings* BlobVariables) {
    // Descriptor points to the statement number and Descriptor2 to the descriptor to fill. The
    // address of the latter also tells the open side from the execute side.
    int16_t* Number = static_cast<int16_t*>(Descriptor);
    TAsaSqlda& Da = *static_cast<TAsaSqlda*>(Descriptor2);
    std::deque<std::string>* NameTexts = nullptr;
    if (&Da == &FOpenInputSqlda)
        NameTexts = &FOpenBlobNames;
    else if (&Da == &FExecInputSqlda)
        NameTexts = &FExecBlobNames;
    // Server variables only where their descriptor can keep the names.
    if (!NameTexts)
        BlobVariables = nullptr;

    Da = NewSqlda(0);
    Call(dbpp_describe, nullptr, szSolenLibraryShortName, Number, Da.Get(), 2u);
    if (!Check(FWantExceptions) || ConnectionLost() || !Da)
        return false;
    const int32_t N = Da->sqld;
    Da.Reset();
    Da = NewSqlda(static_cast<unsigned>(std::max(N, 0)));
    if (!Da)
        return false;
    Call(dbpp_describe, nullptr, szSolenLibraryShortName, Number, Da.Get(), 2u);
    // The descriptor that pointed into these texts has been replaced above, so they can be cleared
    // now and not earlier.
    if (NameTexts)
        NameTexts->clear();

    // Names that the caller already had in the list lie below this index and are left alone on
    // failure.
    const int32_t FirstCreated = BlobVariables ? BlobVariables->Count() : 0;
    // A long value that did not reach the server, or a raise, fails the
    // bind; the variables made so far go with it.
    TSlxScopeExit DropCreated([&] {
        if (!BlobVariables)
            return;
        // Going backwards keeps the remaining indexes right while entries are deleted. With 2
        // earlier names and 5 in total, entries 4, 3 and 2 go.
        for (int32_t i = BlobVariables->Count() - 1; i >= FirstCreated; --i) {
            DropVariableQuietly(BlobVariables->Get(i));
            BlobVariables->Delete(i);
        }
    });

    {
        uint8_t* Data = Defs->Buffer();
        int32_t Index = 0;
        for (int32_t i = 0; i < N; ++i) {
            asa::SQLVAR& Var = Da->sqlvar[i];
            // After the describe the indicator holds the direction flags of the parameter. They
            // are read before SetInd overwrites them with the null state.
            int16_t Ind = Var.sqlind ? *Var.sqlind : 0;
            auto SetInd = [&](int16_t V) {
                if (Var.sqlind)
                    *Var.sqlind = V;
            };
            // Index does not advance here, so the definitions line up with the parameters that
            // take a value. For in, out, in, the third parameter uses definition 1.
            if ((Ind & asa::DT_PROCEDURE_OUT) && !(Ind & asa::DT_PROCEDURE_IN)) {
                SetInd(-1);  // output-only parameter: takes no value
                continue;
            }
            TSolenFieldDef* D = Index < Defs->GetCount() ? Defs->GetItem(Index) : nullptr;
            if (!D) {
                // There are fewer definitions than parameters, so the rest are sent as null.
                SetInd(-1);
                ++Index;
                continue;
            }
            D->SetName(DescribedName(Var));
            const TSolenFieldTypes T = D->FieldType();
            if (T == stUnknown) {
                SetInd(-1);
            } else if (T != stMemo && T != stBlob) {
                Var.sqltype = static_cast<int16_t>(D->ExtType());
                // The length field has 16 bits, so a size of 40000 is cut to 32767.
                Var.sqllen = static_cast<int16_t>(std::min(D->Size(), 32767));
                Var.sqldata = Data;
                SetInd(0);
            } else {
                SetInd(0);
                if (BlobVariables) {
                    // The number is the position of the parameter, which keeps the names within
                    // one statement apart. The third parameter gets blobparam3.
                    const std::string Name = vcl::Format("blobparam%d", i + 1);
                    if (InternalCreateBlobVariable(Name, Data, D->Size())) {
                        BlobVariables->Add(Name);
                        // The text sits in a member of the object because the open or execute that
                        // reads the pointer comes after this method has returned. The deque keeps
                        // earlier texts in place as it grows.
                        NameTexts->push_back(Name);
                        Var.sqltype = asa::DT_VARIABLE;
                        Var.sqldata = NameTexts->back().data();
                    } else {
                        return false;
                    }
                }
            }
            // Values lie one after the other in the buffer, so the pointer moves on for unknown
            // and long types as well, or the next value would be read from the wrong place.
            if (Data)
                Data += D->Size();
            ++Index;
        }
    }
    // From here on the names in BlobVariables are the caller's to drop.
    DropCreated.Dismiss();
    return true;
}

bool TAsaSQL::InternalBindOutVariables(void* Descriptor, TSolenVariableDefs* Defs,
                                       void* Descriptor2, vcl::TStrings* /*BlobVariables*/) {
    int16_t* Number = static_cast<int16_t*>(Descriptor);
    TAsaSqlda& Da = *static_cast<TAsaSqlda*>(Descriptor2);
    Da = NewSqlda(0);
    Call(dbpp_describe, nullptr, szSolenLibraryShortName, Number, Da.Get(), 1u);
    if (!Check(FWantExceptions) || ConnectionLost() || !Da)
        return false;
    const int32_t N = Da->sqld;
    Da.Reset();
    // A statement without output columns succeeds with an empty descriptor, and the definitions
    // keep their earlier content.
    if (N > 0) {
        Da = NewSqlda(static_cast<unsigned>(N));
        if (!Da)
            return false;
        Call(dbpp_describe, nullptr, szSolenLibraryShortName, Number, Da.Get(), 1u);
        Defs->Clear();
        for (int32_t c = 0; c < N; ++c)
            InternalInitFieldDef(Defs, c, Da.Get(), 32767);
        Defs->SetBufSize(Defs->Size());
        // A loop of its own, because the buffer gets its final size only once the definitions are
        // complete. Pointers taken earlier could be left dangling.
        for (int32_t c = 0; c < N; ++c)
            Da->sqlvar[c].sqldata = Defs->Buffer() + Defs->GetItem(c)->Offset();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Server variables for long values

bool TAsaSQL::InternalCreateBlobVariable(const std::string& Name, const uint8_t* Data,
                                         int32_t Length) {
    // The value travels in pieces: the variable is created, set to an empty text and then extended
    // by one host variable per statement.
    const std::string Q = QuotedName(Name);
    if (!InternalLocalExecute("create variable " + Q + " long binary", vcl::Null()))
        return false;
    // From here on the variable exists: every way out that does not hand it
    // to the caller drops it, or the next value of that name would fail.
    TSlxScopeExit Drop([&] { DropVariableQuietly(Name); });
    bool Ok = false;
    {
        // A new variable holds null. Setting it first makes a value of length 0 arrive as empty
        // and not as null.
        if (InternalLocalExecute("set " + Q + "=''", vcl::Null())) {
            if (Data && Length > 0) {
                int32_t Offset = 0;
                do {
                    // A value of 70000 bytes goes out as 32765, 32765 and 4470 bytes.
                    const int32_t Chunk = std::min(Length - Offset, 32765);
                    const vcl::Variant Value =
                        vcl::VarArrayOf({StrToVarByte(Data + Offset, Chunk)});
                    InternalLocalExecute("set " + Q + "=" + Q + " || :blob_host", Value);
                    Offset += Chunk;
                } while (Offset < Length && GetLastErrorCode() >= 0 && !ConnectionLost());
            }
            // Stricter than the loop condition: a warning left by the last statement makes the
            // value count as failed too.
            Ok = GetLastErrorCode() == 0 && !ConnectionLost();
        }
    }
    if (Ok)
        Drop.Dismiss();
    return Ok;
}

// A lost connection ends the method at once, as no statement could reach the server. The list
// itself is not emptied.
void TAsaSQL::InternalDropBlobVariables(vcl::TStrings* Names) {
    if (!Names || Names->Count() == 0 || ConnectionLost())
        return;
    // Every name is dropped; a failure raised for one waits for the rest.
    std::exception_ptr First;
    for (int32_t i = 0; i < Names->Count(); ++i) {
        try {
            InternalLocalExecute("drop variable " + QuotedName(Names->Get(i)), vcl::Null());
        } catch (...) {
            if (!First)
                First = std::current_exception();
        }
    }
    if (First)
        std::rethrow_exception(First);
}

void TAsaSQL::DropVariableQuietly(const std::string& Name) {
    if (ConnectionLost())
        return;
    // WantExceptions off and the session's last error as it was, meanwhile.
    TAsaSession* S = AsaSession();
    // The flag and the error are copied when the guard is made, before the drop can change them.
    // The caller can then still report the error that led to the cleanup.
    TSlxScopeExit Restore(
        [this, S, Want = FWantExceptions, Error = S->LastError(), Code = S->LastErrorCode()] {
            FWantExceptions = Want;
            S->SetLastError(Error, Code);
        });
    FWantExceptions = false;
    try {
        InternalLocalExecute("drop variable " + QuotedName(Name), vcl::Null());
    } catch (...) {
    }
}

// Failures are swallowed for each name, so this can run in a scope exit while another exception is
// under way. A second one leaving there would end the program.
void TAsaSQL::DropBlobVariablesQuietly(vcl::TStrings* Names) {
    if (!Names)
        return;
    for (int32_t i = 0; i < Names->Count(); ++i)
        DropVariableQuietly(Names->Get(i));
}

}  // namespace slx
