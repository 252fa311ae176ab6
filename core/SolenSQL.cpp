// TSolenSQL: construction, session link, life cycle of both sides,
// repositioning and row buffers.
#include "core/SolenSQL.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/SlxUtil.h"
#include "core/SolenBlob.h"
#include "core/SolenSession.h"

namespace slx {

namespace {

// A size of zero or less gives null, not an empty block, so users of these buffers test the
// pointer first.
std::unique_ptr<uint8_t[]> ZeroBlock(int64_t Size) {
    if (Size <= 0)
        return nullptr;
    return std::make_unique<uint8_t[]>(static_cast<size_t>(Size));  // value-initialised: zeros
}

void Fire(const vcl::TNotifyEvent& Event, vcl::TObject* Sender) {
    if (Event)
        Event(Sender);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

TSolenSQL::TSolenSQL(vcl::TComponent* AOwner)
    : vcl::TComponent(AOwner),
      FFieldDefs(std::make_unique<TSolenFieldDefs>()),
      FOpenVariables(std::make_unique<TSolenVariableDefs>()),
      FExecVariables(std::make_unique<TSolenVariableDefs>()),
      FOutVariables(std::make_unique<TSolenVariableDefs>()),
      FBlobManager(std::make_unique<TSolenBlobManager>(this)),
      FBlobVariables(std::make_unique<vcl::TStringList>()) {}

TSolenSQL::~TSolenSQL() {
    // Free() has left the session in BeforeDestruction. A statement deleted
    // without it still must not stay in its session's list; only the base
    // slots run here, so no driver code is reached.
    if (FSession && FFieldDefs) {
        // An exception leaving a destructor would end the program, so a failure to leave the
        // session is dropped.
        try {
            FSession->RemoveQuery(this);
        } catch (...) {
        }
    }
}

const TSolenPublishedProperties& TSolenSQL::PublishedProperties() {
    static const TSolenPublishedProperties Table = {
        {"Session", nullptr, true},      {"WantExceptions", "False", true},
        {"AfterOpen", nullptr, true},    {"BeforeOpen", nullptr, true},
        {"AfterClose", nullptr, true},   {"BeforeClose", nullptr, true},
        {"AfterPrepare", nullptr, true}, {"AfterUnprepare", nullptr, true},
    };
    return Table;
}

bool TSolenSQL::Destroying() const {
    return ComponentState().Contains(vcl::csDestroying);
}

// Runs while the object is still complete, so the virtual calls made by unpreparing still reach
// the driver. Each step has its own try block: a failure is reported and the remaining steps still
// run.
void TSolenSQL::BeforeDestruction() {
    vcl::TComponent::Destroying();
    try {
        UnprepareOpen();
    } catch (...) {
        SlxApplicationHandleException(this);
    }
    try {
        UnprepareExecute();
    } catch (...) {
        SlxApplicationHandleException(this);
    }
    try {
        // Comes after both unprepare steps, since releasing a cursor or statement may still need
        // the session.
        SetSession(nullptr);
    } catch (...) {
        SlxApplicationHandleException(this);
    }
    // The streams go before the descriptors they name.
    FBlobManager.reset();
    FOutVariables.reset();
    FExecVariables.reset();
    FOpenVariables.reset();
    FFieldDefs.reset();
    FBlobVariables.reset();
    FRowBuffer.reset();
    FRecordBuffer.reset();
    FOldRecordBuffer.reset();
    FRowIndicators.reset();
    FIndicators.reset();
    FOldIndicators.reset();
    vcl::TComponent::BeforeDestruction();
}

// ---------------------------------------------------------------------------
// Session link, settings and errors

TSolenSession* TSolenSQL::GetSession() const {
    // In the designer a missing session is normal and gives null; at run time it is an error.
    // Internal code uses NeedSession, which throws in both cases.
    if (!FSession) {
        if (ComponentState().Contains(vcl::csDesigning))
            return nullptr;
        throw ESolenException(SLX_ERR_SESS_NIL, 0);
    }
    return FSession;
}

TSolenSession* TSolenSQL::NeedSession() const {
    // No session to record the error in: raised directly.
    if (!FSession)
        throw ESolenException(SLX_ERR_SESS_NIL, 0);
    return FSession;
}

void TSolenSQL::SetSession(TSolenSession* Value) {
    // Rebinding the same session still unprepares: both steps always run.
    if (FSession)
        FSession->RemoveQuery(this);
    if (Value)
        Value->AddQuery(this);
}

// A value outside 0 to 32763 is ignored without an error: 32764 leaves the earlier size in force.
void TSolenSQL::SetBlobSize(int32_t N) {
    if (N >= 0 && N <= 32763)
        FBlobSize = N;
}

// Accepts 1 to 1000 and silently keeps the earlier count for anything else, so a caller cannot
// tell from the call that its value was refused.
void TSolenSQL::SetMaxFetchCount(int32_t N) {
    if (N >= 1 && N <= 1000)
        FMaxFetchCount = N;
}

std::string TSolenSQL::GetLastError() const {
    return NeedSession()->LastError();
}

int32_t TSolenSQL::GetLastErrorCode() const {
    return NeedSession()->LastErrorCode();
}

bool TSolenSQL::Check(bool RaiseOnError) {
    return NeedSession()->Check(RaiseOnError);
}

void TSolenSQL::CheckPushError() {
    NeedSession()->CheckPushError();
}

bool TSolenSQL::CheckPopError(bool RaiseOnError) {
    return NeedSession()->CheckPopError(RaiseOnError);
}

void TSolenSQL::RaiseLastError(ESolenExceptionClass ExceptionClass, const std::string& Msg,
                               int32_t Code) {
    // With no session, NeedSession throws first, and the caller sees the missing-session error
    // instead of Msg and its exception class.
    NeedSession()->RaiseLastError(ExceptionClass, Msg, Code);
}

// ---------------------------------------------------------------------------
// Library binding and statement texts

void TSolenSQL::InternalNeedLibrary() {
    if (!FLibraryInvalid)
        return;
    // The session's library comes first, since the entry points are then looked up in it. The flag
    // is cleared last, so if either step throws, the next call tries again.
    NeedSession()->InternalNeedLibrary();
    InternalLoadLibraryProcs();
    FLibraryInvalid = false;
}

// Converts the text in place to the form sent to the client. The session gets the text as the
// caller wrote it, before conversion, as its last statement.
void TSolenSQL::StatementToOem(std::string& SQL) {
    TSolenSession* S = NeedSession();
    S->SetLastStatement(SQL);
    if (!S->OEMConvert())
        return;
    // Conversion stops at the first NUL, so text behind an embedded NUL is dropped. The buffer has
    // one extra byte for the terminator, and the result takes Len bytes, which relies on the
    // translation keeping the length.
    const size_t Len = std::min(SQL.size(), std::strlen(SQL.c_str()));
    std::vector<char> Buf(Len + 1, '\0');
    S->TranslateChar(SQL.c_str(), Buf.data(), static_cast<int32_t>(Len), true);
    SQL.assign(Buf.data(), Len);
}

// Packs the caller's values into one Variant. No values, or a single null or empty one, give Null;
// {5} gives an array of one; {Null, 5} gives an array of two, because a null among several values
// keeps its place.
vcl::Variant TSolenSQL::InternalCheckVarValues(const TSolenValues& Values) const {
    const size_t N = Values.size();
    if (N == 0)
        return vcl::Null();
    // A prepared array passed as the only element stands for the whole list.
    // With further elements it is just one value among them.
    if (N == 1 && vcl::VarType(Values[0]) == (vcl::varArray | vcl::varVariant))
        return Values[0];
    if (N > 1 || !(vcl::VarIsNull(Values[0]) || vcl::VarIsEmpty(Values[0])))
        return vcl::VarArrayOf(Values);
    return vcl::Null();
}

// ---------------------------------------------------------------------------
// Preparing

bool TSolenSQL::Prepare(const std::string& SQL) {
    std::string S = SQL;
    // Done before anything is dropped: without a session this throws and the prepared cursor and
    // statement stay as they were.
    StatementToOem(S);
    Unprepare();
    return InternalPrepare(S);
}

bool TSolenSQL::PrepareOpen(const std::string& SQL) {
    std::string S = SQL;
    StatementToOem(S);
    // Drops only the cursor side; a statement prepared for execution keeps its text, variables and
    // plan.
    UnprepareOpen();
    return InternalPrepareOpen(S);
}

bool TSolenSQL::PrepareExecute(const std::string& SQL) {
    std::string S = SQL;
    StatementToOem(S);
    UnprepareExecute();
    return InternalPrepareExecute(S);
}

// ---------------------------------------------------------------------------
// Opening

bool TSolenSQL::OpenCommon(bool RO, bool FetchRow, const TSolenValues& Values, bool NeedPrepare,
                           const std::string& S) {
    // Values are typed and written before the text is prepared.
    SetVariables(Values, FOpenVariables.get(), FOpenPlan);
    // The list is filled anew for this opening, so names left from an earlier run do not reach the
    // bind and open steps that receive it.
    FBlobVariables->Clear();
    bool Ok = true;
    // A cursor kept by ReuseOrUnprepareOpen is still prepared and skips this step. Each later step
    // runs only if the ones before it succeeded, and variables that are still bound are not bound
    // again.
    if (NeedPrepare)
        Ok = FCursorPrepared || InternalPrepareOpen(S);
    Ok = Ok && (FOpenVariables->Bound() || InternalBindOpenVariables(FBlobVariables.get()));
    Ok = Ok && InternalOpen(RO, FBlobVariables.get());
    if (!FetchRow) {
        if (Ok)
            Fire(FAfterOpen, this);
        return Ok;
    }
    // From here on false has two meanings: the opening failed, or it succeeded and there is no
    // first row. In the second case the cursor is not closed here.
    if (!Ok)
        return false;
    // A cursor that only moves forward cannot be positioned on the first row, so its first row
    // comes from a plain fetch of the next one.
    const bool Row = InternalIsUniDirectional() ? InternalFetchNext() : InternalFetchFirst();
    // When a row was asked for, AfterOpen fires only once that row is in place, so a handler can
    // read fields. An empty result fires nothing.
    if (Row)
        Fire(FAfterOpen, this);
    return Row;
}

// The cursor text as it goes to the client; the prepared cursor is kept for
// the same text (just closed), otherwise it is unprepared.
std::string TSolenSQL::ReuseOrUnprepareOpen(const std::string& SQL, bool ForceNew) {
    std::string S = SQL;
    StatementToOem(S);
    // Compared after conversion, because FOpenSQL holds the converted text. The caller's own text
    // could differ from it and force a needless new preparation.
    if (S != FOpenSQL || ForceNew)
        UnprepareOpen();
    else
        InternalClose();
    return S;
}

void TSolenSQL::NeedCursorPrepared() {
    if (!FCursorPrepared)
        RaiseLastError(SlxExceptionClass<ESolenException>(), SLX_ERR_CURS_NOT_PREPARED, 0);
    // Reached only with a prepared cursor, since the raise above leaves the method. Closing keeps
    // the preparation, so OpenCommon can run the cursor again with new values.
    InternalClose();
}

bool TSolenSQL::Open(const std::string& SQL, const TSolenValues& Values, bool ReadOnly) {
    const std::string S = ReuseOrUnprepareOpen(SQL, false);
    return OpenCommon(ReadOnly, false, Values, true, S);
}

bool TSolenSQL::OpenRead(const std::string& SQL, const TSolenValues& Values) {
    // The text is settled before OpenCommon writes the values: unpreparing clears FOpenVariables
    // and FOpenPlan and would otherwise wipe them.
    const std::string S = ReuseOrUnprepareOpen(SQL, false);
    return OpenCommon(true, true, Values, true, S);
}

bool TSolenSQL::OpenWrite(const std::string& SQL, const TSolenValues& Values) {
    // A cursor last opened read-only was prepared for reading only.
    const std::string S = ReuseOrUnprepareOpen(SQL, FReadOnly);
    return OpenCommon(false, true, Values, true, S);
}

bool TSolenSQL::OpenPrepared(const TSolenValues& Values, bool ReadOnly) {
    NeedCursorPrepared();
    return OpenCommon(ReadOnly, false, Values, false, FOpenSQL);
}

bool TSolenSQL::OpenReadPrepared(const TSolenValues& Values) {
    NeedCursorPrepared();
    return OpenCommon(true, true, Values, false, FOpenSQL);
}

bool TSolenSQL::OpenWritePrepared(const TSolenValues& Values) {
    NeedCursorPrepared();
    return OpenCommon(false, true, Values, false, FOpenSQL);
}

bool TSolenSQL::Describe(const std::string& SQL) {
    const std::string S = ReuseOrUnprepareOpen(SQL, false);
    if (FCursorPrepared)
        return true;
    return InternalPrepareOpen(S) && FFieldDefs->GetCount() > 0;
}

// ---------------------------------------------------------------------------
// Closing and unpreparing

void TSolenSQL::Close() {
    InternalClose();
}

void TSolenSQL::UnprepareOpen() {
    // Closing runs even when nothing is prepared, and it comes before the driver releases the
    // cursor.
    InternalClose();
    if (FCursorPrepared)
        InternalUnprepareOpen();
    // Clearing the variables also drops their binding, so the next opening binds again. The plan
    // describes these variables and goes with them.
    FOpenVariables->Clear();
    FOpenPlan.clear();
}

// The counterpart for executed statements. It also drops the output variables, so their values
// must be read with GetOutVar before this runs.
void TSolenSQL::UnprepareExecute() {
    if (FExecPrepared)
        InternalUnprepareExecute();
    FExecVariables->Clear();
    FExecPlan.clear();
    FOutVariables->Clear();
}

void TSolenSQL::Unprepare() {
    UnprepareOpen();
    UnprepareExecute();
}

// ---------------------------------------------------------------------------
// Executing

bool TSolenSQL::ExecuteCommon(const TSolenValues& Values, bool NeedPrepare, const std::string& S) {
    SetVariables(Values, FExecVariables.get(), FExecPlan);
    // Zeroes the output values so that none from the previous run remains. The buffer stays at its
    // address, which keeps an existing binding usable.
    FOutVariables->ClearBuffer();
    FBlobVariables->Clear();
    bool Ok = true;
    if (NeedPrepare)
        Ok = FExecPrepared || InternalPrepareExecute(S);
    // The same chain as for opening: variables are bound once and stay bound until
    // UnprepareExecute clears them, so repeated runs only write new values.
    Ok = Ok && (FExecVariables->Bound() || InternalBindExecVariables(FBlobVariables.get()));
    return Ok && InternalExecute(FBlobVariables.get());
}

bool TSolenSQL::Execute(const std::string& SQL, const TSolenValues& Values) {
    std::string S = SQL;
    StatementToOem(S);
    // The same converted text keeps the prepared statement and its variables; a different text
    // drops them before the new values are set.
    if (S != FExecSQL)
        UnprepareExecute();
    return ExecuteCommon(Values, true, S);
}

bool TSolenSQL::ExecutePrepared(const TSolenValues& Values) {
    // RaiseLastError does not return, so the values below are only set for a prepared statement.
    if (!FExecPrepared)
        RaiseLastError(SlxExceptionClass<ESolenException>(), SLX_ERR_STMT_NOT_PREPARED, 0);
    return ExecuteCommon(Values, false, FExecSQL);
}

// Reads a variable by position from 0 or by name, output variables first and input variables
// second. The position is not shifted between the lists: with two output variables, index 2 reads
// the third input variable.
vcl::Variant TSolenSQL::GetOutVar(const vcl::Variant& Index) {
    auto Lookup = [&Index](TSolenVariableDefs* Defs) -> TSolenFieldDef* {
        if (CheckVarType(Index, vcl::varInteger))
            return Defs->GetItem(SetVarToInt(Index));
        return Defs->FieldByName(SetVarToStr(Index));
    };
    if (TSolenFieldDef* D = Lookup(FOutVariables.get()))
        return GetFieldData(FOutVariables->Buffer(), D->Offset(), D->Size(), D->FieldType(),
                            nullptr);
    if (TSolenFieldDef* D = Lookup(FExecVariables.get()))
        return GetFieldData(FExecVariables->Buffer(), D->Offset(), D->Size(), D->FieldType(),
                            nullptr);
    RaiseLastError(SlxExceptionClass<ESolenException>(),
                   vcl::Format(SLX_ERR_PARAM_NOT_FOUND, VarText(Index)), 0);
}

// ---------------------------------------------------------------------------
// Repositioning

void TSolenSQL::BeginMove() {
    if (!FOpened)
        RaiseLastError(SlxExceptionClass<ESolenException>(), SLX_ERR_CURS_NOT_OPENED, 0);
    TakeOldRecord();  // the row buffer is cleared below
    // FetchCount rows, never more than the buffers hold.
    const int64_t Rows = std::max<int64_t>(0, std::min(FFetchCount, FRowCapacity));
    if (FRowBuffer && Rows * FRecordSize > 0)
        std::memset(FRowBuffer.get(), 0, static_cast<size_t>(Rows * FRecordSize));
    if (FRowIndicators && Rows * FIndicatorSize > 0)
        std::memset(FRowIndicators.get(), 0xFF, static_cast<size_t>(Rows * FIndicatorSize));
}

bool TSolenSQL::MoveToFirst() {
    BeginMove();
    return InternalMoveToFirst();
}

bool TSolenSQL::MoveToLast() {
    BeginMove();
    return InternalMoveToLast();
}

bool TSolenSQL::MoveTo(int32_t Row) {
    BeginMove();
    return InternalMoveTo(Row);
}

bool TSolenSQL::HasRow(int32_t Row, bool& Failed) {
    Failed = false;
    if (FRowCountKnown)
        return Row >= 0 && Row < FRowCount;
    if (Row == -1)
        return false;
    // The size the row needs: the rows up to it from its end.
    const int64_t Need = Row >= 0 ? int64_t(Row) + 1 : -int64_t(Row) - 1;
    if (Need <= FSizeAtLeast)
        return true;
    // A forward-only cursor cannot come back from a probe.
    if (Need > FSizeAtMost || InternalIsUniDirectional())
        return false;
    // A move onto a row that is not there ends at an end of the result.
    if (!MoveTo(Row) || !FOpened) {
        Failed = true;
        return false;
    }
    const bool There = FRowNo == Row && !FBof && !FEof;
    if (There)
        FSizeAtLeast = int32_t(Need);
    else
        FSizeAtMost = int32_t(Need - 1);
    return There;
}

int TSolenSQL::CompareRows(int32_t A, int32_t B, bool& Failed) {
    Failed = false;
    const bool Mixed = (A >= 0 && B < -1) || (A < -1 && B >= 0);
    if (!Mixed)
        return A == B ? 0 : (A < B ? -1 : 1);
    // Row S from the start against the K-th row from the end, which is row
    // N - K from the start: S comes first when row S + K is there, it is
    // the same row when the result ends just before S + K.
    const int64_t S = A >= 0 ? A : B;
    const int64_t K = -int64_t(A >= 0 ? B : A) - 1;
    const auto Above = [&](int64_t Index) {
        return Index < INT32_MAX && HasRow(int32_t(Index), Failed);
    };
    int R = 1;
    if (Above(S + K))
        R = -1;
    else if (!Failed && Above(S + K - 1))
        R = 0;
    if (Failed)
        return 0;
    return A >= 0 ? R : -R;
}

int32_t TSolenSQL::KnownRowCount() const {
    if (FRowCountKnown)
        return FRowCount;
    return FSizeAtLeast == FSizeAtMost ? FSizeAtLeast : -1;
}

// ---------------------------------------------------------------------------
// Row buffers

void TSolenSQL::InternalAllocOpenBuffer() {
    FOldRecordRow = -1;
    // Remembers how many rows the buffers really hold, which ClearRows later uses as its limit.
    // FFetchCount, FRecordSize and FIndicatorSize must be set before this method is called.
    FRowCapacity = FFetchCount;
    const int64_t Rows = std::max<int32_t>(0, FRowCapacity);
    // Fetched rows lie one after another: with 20 rows of 12 bytes this is 240 bytes, while the
    // current and the old record take 12 bytes each.
    FRowBuffer = ZeroBlock(Rows * FRecordSize);
    FRecordBuffer = ZeroBlock(FRecordSize);
    FOldRecordBuffer = ZeroBlock(FRecordSize);
    FRowIndicators = ZeroBlock(Rows * FIndicatorSize);
    FIndicators = ZeroBlock(FIndicatorSize);
    FOldIndicators = ZeroBlock(FIndicatorSize);
}

void TSolenSQL::InternalFreeOpenBuffer() {
    FOldRecordRow = -1;
    // Frees the streams themselves, so pointers to them obtained through BlobByName end here.
    FBlobManager->Clear();
    FRowBuffer.reset();
    FRecordBuffer.reset();
    FOldRecordBuffer.reset();
    FRowIndicators.reset();
    FIndicators.reset();
    FOldIndicators.reset();
    // Sizes go to zero with the buffers. Allocating again without setting them anew would give
    // null blocks, not blocks of the former size.
    FRowCapacity = 0;
    FRecordSize = 0;
    FIndicatorSize = 0;
}

// ---------------------------------------------------------------------------
// Base behaviour of the contract slots

bool TSolenSQL::InternalPrepareOpen(const std::string& SQL) {
    // Stores the converted text, which ReuseOrUnprepareOpen compares with the next one to decide
    // whether the cursor can be kept.
    FOpenSQL = SQL;
    FCursorPrepared = true;
    return true;
}

bool TSolenSQL::InternalOpen(bool ReadOnly, vcl::TStrings* /*BlobVariables*/) {
    FRowNo = -1;
    FRowFromEnd = false;
    ForgetProbedSize();
    FBof = false;
    FEof = false;
    FReadOnly = ReadOnly;
    FOpened = true;
    return true;
}

void TSolenSQL::InternalClose() {
    FBufferRow = 0;
    FBufferRowCount = 0;
    FRowNo = -1;
    FRowFromEnd = false;
    ForgetProbedSize();
    FBof = true;
    FEof = true;
    FRowCount = 0;
    FOpened = false;
}

void TSolenSQL::InternalUnprepareOpen() {
    // Frees the blob streams before the descriptors, because a stream finds its column through the
    // statement's field list.
    InternalFreeOpenBuffer();
    FFieldDefs->Clear();
    FOpenSQL.clear();
    FCursorPrepared = false;
}

bool TSolenSQL::InternalPrepareExecute(const std::string& SQL) {
    FExecSQL = SQL;
    FExecPrepared = true;
    return true;
}

void TSolenSQL::InternalUnprepareExecute() {
    // Without its text the next Execute sees a different statement and prepares again.
    FExecSQL.clear();
    FExecPrepared = false;
}

bool TSolenSQL::GetStillInProc() {
    return false;
}

std::string TSolenSQL::GetTableName() {
    std::string Name = SlxGetTableNameFromSQL(FOpenSQL);
    // Returned before NeedSession, so a cursor text that names no table gives an empty name even
    // when there is no session.
    if (Name.empty())
        return Name;
    // The cursor text is kept in OEM; the name goes back to ANSI in place.
    NeedSession()->TranslateChar(Name.data(), Name.data(), static_cast<int32_t>(Name.size()),
                                 false);
    return Name;
}

bool TSolenSQL::Resume() {
    return false;
}

}  // namespace slx
