// TAsaSQL: construction, published properties, binding of the entry points,
// the described-type map and the small helpers the statement's files share.
#include "sqlany/AsaSQL.h"

#include <algorithm>
#include <cstring>

#include "core/SlxScopeExit.h"
#include "core/SlxUtil.h"
#include "platform/win/Windows.h"
#include "sqlany/AsaBlobStream.h"

namespace slx {

namespace {

// Fn is deduced from the member being bound, so the substitute handed along with the looked-up
// address has that member's signature. Legacy selects the substitute's calling form, because below
// version 7 Call passes the context as an additional argument.
template <class Fn>
void BindDbpp(Fn& Target, void* Library, const char* Name, bool Legacy) {
    SlxAssignProcAddress(Target, win::GetProcAddress(Library, Name), AsaMissingDbpp<Fn>(Legacy));
}

}  // namespace

// Both starting values must agree with the default names listed in PublishedProperties.
TAsaSQL::TAsaSQL(vcl::TComponent* AOwner) : TSolenSQL(AOwner) {
    FCursorType = actDefault;
    FTransIsolation = atUnchanged;
}

TAsaSQL::~TAsaSQL() = default;

// The list is built once, on the first call, by extending the base class's list; later calls
// return the same object by reference.
const TSolenPublishedProperties& TAsaSQL::PublishedProperties() {
    static const TSolenPublishedProperties Properties = SlxExtendPublished(
        TSolenSQL::PublishedProperties(), {
                                              {"CursorType", "actDefault", true},
                                              {"TransIsolation", "atUnchanged", true},
                                          });
    return Properties;
}

void TAsaSQL::SetCursorType(TAsaCursorType Value) {
    if (Value != FCursorType)
        FCursorType = Value;
}

void TAsaSQL::SetTransIsolation(TAsaTransIsolation Value) {
    if (Value != FTransIsolation)
        FTransIsolation = Value;
}

// The cast is unchecked, so the statement has to be attached to a TAsaSession.
TAsaSession* TAsaSQL::AsaSession() const {
    return static_cast<TAsaSession*>(NeedSession());
}

asa::SQLCA* TAsaSQL::Sqlca() const {
    return AsaSession()->ActiveSqlca();
}

// A statement without a session counts as lost too, so the pointer is tested before Connected is
// asked. Callers use this after a status check, when their buffers may already be gone.
bool TAsaSQL::ConnectionLost() const {
    TSolenSession* S = GetSessionObject();
    return !S || !S->Connected();
}

void TAsaSQL::CheckCursorOpened() {
    if (!FOpened)
        RaiseLastError(SlxExceptionClass<EAsaException>(), SLX_ERR_CURS_NOT_OPENED, 0);
}

void TAsaSQL::CheckCursorWritable() {
    if (FReadOnly)
        RaiseLastError(SlxExceptionClass<EAsaException>(), SLX_ERR_CURS_READ_ONLY, 0);
}

// The library's own free function travels with the descriptor, so the memory goes back to the
// allocator it came from. The variant without indicators below needs its own matching pair.
TAsaSqlda TAsaSQL::NewSqlda(unsigned Count) {
    return TAsaSqlda(alloc_sqlda(Count), free_sqlda);
}

TAsaSqlda TAsaSQL::NewSqldaNoInd(unsigned Count) {
    return TAsaSqlda(alloc_sqlda_noind(Count), free_sqlda_noind);
}

// Moves ownership from Da to the result. On failure Da still owns its descriptor and the result is
// empty; on success Da is released first, so that only the new owner frees it, this time with the
// function that also covers the data buffers.
TAsaSqlda TAsaSQL::FillSqlda(TAsaSqlda& Da) {
    asa::SQLDA* Filled = fill_sqlda(Da.Get());
    if (!Filled)
        return TAsaSqlda();
    Da.Release();
    return TAsaSqlda(Filled, free_filled_sqlda);
}

// ---------------------------------------------------------------------------
// Binding

void TAsaSQL::InternalLoadLibraryProcs() {
    TAsaSession* S = AsaSession();
    FLegacyContext = S->LegacyContext();
    FLibraryVersion = S->LibraryVersion();
    void* H = S->LibraryHandle();
    const bool Legacy = AsaUsesLegacyForm(FLibraryVersion);
    // A missing dbpp_ call gets a placeholder of the library's calling form.
#define SLX_BIND_CALL_REQUIRED(Name) \
    SlxAssignProcAddress(Name, win::GetProcAddress(H, #Name), SlxDummyProcFor<decltype(Name)>());
#define SLX_BIND_DBPP_REQUIRED(Name) BindDbpp(Name, H, #Name, Legacy);
#define SLX_DBLIB_CALL(name, user, need, ...) \
    SLX_DBLIB_FOR_STATEMENT_##user(SLX_BIND_CALL_##need(name))
#define SLX_DBLIB_DBPP(name, user, need, ...) \
    SLX_DBLIB_FOR_STATEMENT_##user(SLX_BIND_DBPP_##need(name))
#include "sqlany/dblib.def"
#undef SLX_BIND_CALL_REQUIRED
#undef SLX_BIND_DBPP_REQUIRED
}

// ---------------------------------------------------------------------------
// Described-type map

void TAsaSQL::InternalInitFieldDef(TSolenFieldDefs* Defs, int32_t Index, void* Descriptor,
                                   int32_t LongSize) {
    asa::SQLDA* Da = static_cast<asa::SQLDA*>(Descriptor);
    asa::SQLVAR& Var = Da->sqlvar[Index];

    size_t NameLen = 0;
    while (NameLen < sizeof Var.sqlname.data && Var.sqlname.data[NameLen] != '\0')
        ++NameLen;
    std::string Name(Var.sqlname.data, NameLen);
    GetSession()->TranslateChar(Name.data(), Name.data(), static_cast<int32_t>(Name.size()), false);

    const bool Nullable = (Var.sqltype & 1) != 0;
    int32_t Precision = 0, Scale = 0;
    const int32_t Described = Var.sqltype & 1022;
    const int32_t Len = Var.sqllen;

    TSolenFieldTypes FieldType = stUnknown;
    int32_t Bound = 0, Size = 0, Length = 0;
    switch (Described) {
        case asa::DT_DATE:
            FieldType = stDate;
            Bound = asa::DT_TIMESTAMP_STRUCT;
            Size = 14;
            Length = 10;
            break;
        case asa::DT_TIME:
            FieldType = stTime;
            Bound = asa::DT_TIMESTAMP_STRUCT;
            Size = 14;
            Length = 8;
            break;
        case asa::DT_TIMESTAMP_STRUCT:
        case asa::DT_TIMESTAMP:
            FieldType = stDateTime;
            Bound = asa::DT_TIMESTAMP_STRUCT;
            Size = 14;
            Length = 19;
            break;
        case asa::DT_VARCHAR:
        case asa::DT_FIXCHAR:
        case asa::DT_STRING:
            if (Len <= 8192) {
                FieldType = stString;
                Bound = asa::DT_STRING;
                Size = std::max(Len, 0) + 1;
                Length = Len;
            } else {
                FieldType = stMemo;
                Bound = asa::DT_STRING;
                Size = LongSize;
                Length = 0;
            }
            break;
        case asa::DT_LONGVARCHAR:
            FieldType = stMemo;
            Bound = asa::DT_STRING;
            Size = LongSize;
            break;
        case asa::DT_DOUBLE:
        case asa::DT_FLOAT:
            FieldType = stFloat;
            Bound = asa::DT_DOUBLE;
            Size = 8;
            Length = 10;
            break;
        case asa::DT_DECIMAL:
            Precision = Len & 0xFF;
            Scale = (Len >> 8) & 0xFF;
            FieldType = Scale == 4 && (Precision == 10 || Precision == 19 || Precision == 20)
                            ? stCurrency
                            : stFloat;
            Bound = asa::DT_DOUBLE;
            Size = 8;
            Length = 10;
            break;
        case asa::DT_INT:
        case asa::DT_SMALLINT:
        case asa::DT_TINYINT:
        case asa::DT_UNSSMALLINT:
            FieldType = stInteger;
            Bound = asa::DT_INT;
            Size = 4;
            Length = 10;
            break;
        case asa::DT_UNSINT:
            FieldType = stInteger;
            Bound = asa::DT_UNSINT;
            Size = 4;
            Length = 10;
            break;
        case asa::DT_BIGINT:
            FieldType = stInt64;
            Bound = asa::DT_BIGINT;
            Size = 8;
            Length = 10;
            break;
        // Bound with its own type, so a value above the signed range is seen
        // as such instead of wrapping.
        case asa::DT_UNSBIGINT:
            FieldType = stInt64;
            Bound = asa::DT_UNSBIGINT;
            Size = 8;
            Length = 10;
            break;
        case asa::DT_BIT:
            FieldType = stBoolean;
            Bound = asa::DT_BIT;
            Size = 1;
            Length = 5;
            break;
        case asa::DT_BINARY:
            // The slot's length word is 16-bit: keep the slot within 32767 bytes.
            FieldType = stBinary;
            Bound = asa::DT_BINARY;
            Size = std::min(std::max(Len, 0) + 2, 32767);
            Length = Len;
            break;
        // With a length word, so bytes read from the slot end where the value
        // ends, zero bytes included.
        case asa::DT_LONGBINARY:
            FieldType = stBlob;
            Bound = asa::DT_BINARY;
            Size = LongSize;
            break;
        default:
            break;
    }
    if (asa::IsWideUnsignedType(Bound))
        FHasUnsigned = true;

    Var.sqltype = static_cast<int16_t>(Bound | (Nullable ? 1 : 0));
    Var.sqllen = static_cast<int16_t>(Size);
    TSolenFieldDef* D = InternalAddFieldDef(Defs, Name, FieldType, Bound, Size, Length, Precision,
                                            Scale, Nullable, kiRegularField);
    D->SetSlotReader(SlotReaderFor(FieldType, Bound));
}

// ---------------------------------------------------------------------------
// Host-variable sizes and types

int32_t TAsaSQL::InternalGetVariableLength(TSolenFieldTypes FieldType) {
    // Bits above the low seven are dropped, so a type with a flag there gets its base type's size.
    // The string size matches the largest in-record column, 8192 bytes plus terminator; unlisted
    // types give 0.
    switch (static_cast<int>(FieldType) & 127) {
        case stString:
            return 8193;
        case stInteger:
            return 4;
        case stInt64:
        case stFloat:
        case stCurrency:
            return 8;
        case stDate:
        case stTime:
        case stDateTime:
            return 14;
        case stBoolean:
            return 1;
        case stBinary:
        case stMemo:
        case stBlob:
            return 32767;
        default:
            return 0;
    }
}

int32_t TAsaSQL::InternalGetVariableExtType(TSolenFieldTypes FieldType) {
    // The codes are all even, leaving bit 0 free for the null mark. Memos share the string code
    // and blobs the binary one, differing from them only in field type.
    switch (static_cast<int>(FieldType) & 127) {
        case stString:
            return 460;
        case stInteger:
            return 496;
        case stInt64:
            return 608;
        case stFloat:
        case stCurrency:
            return 480;
        case stDate:
        case stTime:
        case stDateTime:
            return 390;
        case stBoolean:
            return 624;
        case stBinary:
            return 524;
        case stMemo:
            return 460;
        case stBlob:
            return 524;
        default:
            return 0;
    }
}

TSolenBlobStream* TAsaSQL::InternalCreateBlobStream(const std::string& FieldName) {
    return new TAsaBlobStream(BlobManager(), FieldName);
}

// ---------------------------------------------------------------------------
// Shared client steps

void TAsaSQL::PrepareCall(int16_t& Number, const std::string& SQL) {
    // From version 7 on, one call prepares and can describe; here it gets no descriptors. Either
    // call receives the address of Number, and neither status is looked at here, so the caller
    // must run Check next.
    if (FLibraryVersion >= 7)
        Call(dbpp_prepare_describe, nullptr, szSolenLibraryShortName, &Number, SQL.c_str(), nullptr,
             nullptr, 1u, 0u);
    else
        Call(dbpp_prepare, nullptr, szSolenLibraryShortName, &Number, SQL.c_str(), nullptr, 1u);
}

void TAsaSQL::InternalDropStatement(int16_t& Number) {
    // The pool is told before the library is called, so its part is done even if the call throws.
    // The status of the drop is left unchecked.
    AsaSession()->StatementPool()->Drop(Number);
    Call(dbpp_dropstmt, nullptr, szSolenLibraryShortName, &Number);
}

void TAsaSQL::InternalAutoCommit() {
    TAsaSession* S = AsaSession();
    // Inside an explicit transaction the commit belongs to whoever started it, so nothing is sent.
    if (S->InTransaction() || !S->AutoCommit())
        return;
    asa::SQLCA* Ca = Sqlca();
    Call(dbpp_commit, 0u);
    // The rollback reports through the same SQLCA and would overwrite the commit's outcome, so
    // code and state are saved first. If the commit left -100 and the rollback 0, the caller would
    // otherwise see success. Only negative codes are errors; a positive warning does not cause a
    // rollback.
    const int32_t Code = Ca->sqlcode;
    char State[6];
    std::memcpy(State, Ca->sqlstate, sizeof State);
    if (Code < 0)
        Call(dbpp_rollback, 0u);
    // The caller's next check reports the commit, never the rollback.
    std::memcpy(Ca->sqlstate, State, sizeof State);
    Ca->sqlcode = Code;
}

bool TAsaSQL::InternalLocalExecute(const std::string& SQL, const vcl::Variant& Values) {
    // Without values there is nothing to bind, so the text runs directly and no statement number
    // is taken.
    if (vcl::VarIsNull(Values)) {
        Call(dbpp_execute_imm, SQL.c_str(), 2u);
        return Check(FWantExceptions);
    }
    TAsaStatementPool* Pool = AsaSession()->StatementPool();
    int16_t Number = static_cast<int16_t>(Pool->Next());
    PrepareCall(Number, SQL);
    // A failed prepare leaves before the number is marked as used and before the drop is armed, so
    // there is nothing to clean up.
    if (!Check(FWantExceptions))
        return false;
    Pool->Use(Number);
    TSolenVariableDefs Vars;
    // The statement is dropped before its descriptor is freed.
    TAsaSqlda Input;
    // This runs from a destructor, possibly while another exception is unwinding; one escaping
    // from the drop would end the program, so it is swallowed.
    TSlxScopeExit Drop([&] {
        try {
            InternalDropStatement(Number);
        } catch (...) {
        }
    });
    InternalSetVariables(Values, &Vars);
    bool Result = false;
    // When binding fails the statement is not executed and the result stays false, but the drop
    // still runs.
    if (InternalBindVariables(&Number, &Vars, &Input, nullptr)) {
        Call(dbpp_execute_into, nullptr, szSolenLibraryShortName, &Number, Input.Get(),
             static_cast<asa::SQLDA*>(nullptr));
        // The status is read before the scope ends, because the drop call that follows goes
        // through the same SQLCA.
        Result = Check(FWantExceptions);
    }
    return Result;
}

}  // namespace slx
