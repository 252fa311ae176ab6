// The dbExpress command: options, prepare (procedure calls from the
// catalog), execute, immediate execution and further result sets.
#include "dbexpress/DbxSlxCommand.h"

#include "dbexpress/DbxSlxConnection.h"
#include "dbexpress/DbxSlxCursor.h"

namespace slx {

// Carries one dbExpress command on a single TAsaSQL statement that shares the connection's
// session. The host sets options and calls prepare, which for a stored procedure first builds the
// call text from the catalog; execute then either opens a cursor or just runs the statement, as
// OpensCursor decides. getNextCursor resumes a procedure for its further result sets. The
// statement reports failure by return value, CheckResult turns that into an exception, and
// SlxGuard turns the exception into a result code with its text in FErrors.
TSQLCommandSLX::TSQLCommandSLX(TSQLConnectionSLX* Connection)
    : FConnection(Connection), FStatement(vcl::MakeOwned<TAsaSQL>(nullptr)) {
    FStatement->SetCursorType(actDefault);
    FStatement->SetSession(Connection->Session());
    FStatement->SetWantExceptions(false);
}

TSQLCommandSLX::~TSQLCommandSLX() {
    FColumns.Clear();
    FParams.Clear();
    try {
        // A destructor must not throw, so a failure while freeing the statement goes to the
        // application handler.
        FStatement.reset();
    } catch (...) {
        SlxApplicationHandleException(nullptr);
    }
}

void TSQLCommandSLX::Trace(const std::string& Msg) {
    FConnection->Trace(Msg);
}

void TSQLCommandSLX::CheckResult(bool Success) {
    if (Success)
        return;
    const int32_t Code = FStatement->GetLastErrorCode();
    // Only negative codes are errors. A false result with a code of zero or above, such as the end
    // of rows, passes quietly, and callers rely on that.
    if (Code < 0)
        throw EAsaException(FStatement->GetLastError(), Code);
}

std::string TSQLCommandSLX::TrimStatement(const std::string& Text) {
    size_t N = Text.size();
    // Blanks and control characters go first, then semicolons, in one pass each: "select 1 ; "
    // becomes "select 1 " with its inner blank kept.
    while (N > 0 && static_cast<unsigned char>(Text[N - 1]) <= ' ')
        --N;
    while (N > 0 && Text[N - 1] == ';')
        --N;
    return Text.substr(0, N);
}

SQLResult TSQLCommandSLX::SetOption(int32_t Option, dbx::TDbxOptionValue Value) {
    return SlxGuard(FErrors, [&]() -> SQLResult {
        switch (Option) {
            case dbx::eCommBlobSize:
                FBlobSize = static_cast<int32_t>(Value);
                return dbx::DBX_OK;
            case dbx::eCommStoredProc:
                // Only the low byte counts as the boolean; the bits above it are ignored.
                FStoredProc = (Value & 0xFF) != 0;
                return dbx::DBX_OK;
            // Accepted without effect, so a host that sets it gets no error.
            case dbx::eCommPackageName:
                return dbx::DBX_OK;
            default:
                return dbx::DBX_NOTSUPPORTED;
        }
    });
}

SQLResult TSQLCommandSLX::GetOption(int32_t Option, void* Value, int32_t, int16_t*) {
    if (Option != dbx::eCommBlobSize)
        return dbx::DBX_NOTSUPPORTED;
    // Copied bytewise, so the host's place needs no alignment. A null place is allowed and still
    // gives success.
    if (Value)
        std::memcpy(Value, &FBlobSize, sizeof FBlobSize);
    return dbx::DBX_OK;
}

namespace {

// A text column of the current row; false for null or another type. No
// fixed buffer: names of any length come through.
bool ReadText(dbx::ISQLCursor& Cursor, uint16_t Column, std::string& Text) {
    uint32_t Len = 0;
    int32_t Blank = 0;
    if (Cursor.getColumnLength(Column, &Len) != dbx::DBX_OK)
        return false;
    // The buffer is sized from the reported length plus a zero, so an empty text still has a valid
    // buffer.
    std::vector<char> Buffer(size_t(Len) + 1, '\0');
    if (Cursor.getString(Column, Buffer.data(), &Blank) != dbx::DBX_OK || Blank)
        return false;
    Text.assign(Buffer.data(), strnlen(Buffer.data(), Len));
    return true;
}

}  // namespace

// Reads the procedure's parameters through a metadata object of the
// connection: names the items in catalog order, marks their kinds and builds
// the call text. A failed catalog request hands its error texts to this
// command, so the host can read why the prepare failed.
SQLResult TSQLCommandSLX::BuildProcedureCall(const std::string& ProcName, std::string& Text) {
    dbx::ISQLMetaData* Made = nullptr;
    SQLResult R = FConnection->getSQLMetaData(&Made);
    // The holder takes the reference before the result is tested, so each return path gives it
    // back.
    const std::unique_ptr<dbx::ISQLMetaData, TDbxRelease> Meta(Made);
    if (R != dbx::DBX_OK)
        return R;
    dbx::ISQLCursor* Handed = nullptr;
    R = Meta->getProcedureParams(ProcName.c_str(), "", &Handed);
    // Declared after Meta and so released before it.
    const std::unique_ptr<dbx::ISQLCursor, TDbxRelease> Cursor(Handed);
    if (R != dbx::DBX_OK) {
        std::string Msg;
        if (SlxReadErrorText(*Meta, Msg)) {
            TSlxErrorList Taken;
            // The joined text is split again, so each message becomes its own entry in this
            // command's list.
            Taken.Assign(Msg);
            for (size_t I = 0; I < Taken.Count(); ++I)
                FErrors.Add(Taken.Item(I));
        }
        return R;
    }
    bool HasResult = false;
    std::string Args;
    std::string Name;
    // Row advances for skipped rows too, so an item's index stays equal to its place in the
    // catalog order.
    for (uint16_t Row = 0; Cursor->next() == dbx::DBX_OK; ++Row) {
        TSQLParamSLX* Item = FParams.GetItem(Row);
        if (!Item || !ReadText(*Cursor, 5, Name))
            continue;
        Name = vcl::TrimRight(Name);
        if (Name.empty())
            continue;
        Item->SetName(Name);
        int32_t Kind = 0, Blank = 0;
        // Without a readable kind the item keeps its name but adds no place to the call.
        if (Cursor->getLong(7, &Kind, &Blank) != dbx::DBX_OK || Blank)
            continue;
        Item->SetKind(Kind);
        if (Kind == dbx::paramResult) {
            HasResult = true;
        } else if (Kind != dbx::paramUnknown) {
            // Input, output and in-out parameters each take one place in the argument list; the
            // result has its place before the call.
            Args += Args.empty() ? "?" : ",?";
            if (Kind == dbx::paramOut || Kind == dbx::paramInOut)
                FHasOutParams = true;
        }
    }
    // A procedure p with a result and two arguments gives "? = call p(?,?)"; one without
    // parameters gives "call p()".
    Text = (HasResult ? "? = call " : "call ") + ProcName + "(" + Args + ")";
    return dbx::DBX_OK;
}

SQLResult TSQLCommandSLX::prepare(const char* SQL, uint16_t ParamCount) {
    return SlxGuard(FErrors, [&]() -> SQLResult {
        FParams.Clear();
        // The items must exist before BuildProcedureCall, which names them and sets their kinds by
        // index.
        for (uint16_t I = 0; I < ParamCount; ++I)
            FParams.Add(std::make_unique<TSQLParamSLX>("?"));
        FHasOutParams = false;
        std::string Text = SQL ? SQL : "";
        if (FStoredProc) {
            // The option holds for one prepare only. The next text is taken as plain SQL unless
            // the host sets it again.
            FStoredProc = false;
            std::string Call;
            const SQLResult R = BuildProcedureCall(Text, Call);
            // The statement is not prepared after a failed catalog request; its error texts are
            // already in FErrors.
            if (R != dbx::DBX_OK)
                return R;
            Text = Call;
        }
        Trace(Text);
        Trace(SLX_TRACE_PREPARE);
        CheckResult(FStatement->Prepare(TrimStatement(Text)));
        return dbx::DBX_OK;
    });
}

// The cursor only reads forward and never changes rows, so it opens read-only:
// the statement then fetches blocks of rows instead of one per call.
constexpr bool kCursorReadOnly = true;

bool TSQLCommandSLX::HasOutputItems() const {
    // The flag from the catalog settles it at once. Otherwise the items' own kinds are checked,
    // which covers a call text that the host wrote itself.
    if (FHasOutParams)
        return true;
    for (int32_t I = 0; I < FParams.Count(); ++I)
        if (!FParams.GetItem(uint16_t(I))->TakesValue() ||
            FParams.GetItem(uint16_t(I))->Kind() == dbx::paramInOut)
            return true;
    return false;
}

bool TSQLCommandSLX::HasResultSet() const {
    return FStatement->FieldDefs()->Count() > 0 || FStatement->GetResumable();
}

// A call with output parameters describes those outputs as its columns; it
// is executed, so that they arrive in the output variables.
bool TSQLCommandSLX::OpensCursor() const {
    return !HasOutputItems() && HasResultSet();
}

SQLResult TSQLCommandSLX::HandOutCursor(dbx::ISQLCursor** Cursor) {
    FRowPending = false;
    // The new cursor starts without references, so the host's reference is the first.
    SlxHandOut<dbx::ISQLCursor>(new TSQLCursorSLX(this), Cursor);
    return DescribeColumns();
}

SQLResult TSQLCommandSLX::execute(dbx::ISQLCursor** Cursor) {
    // Cleared before anything can fail, so the host never finds an old pointer after an error or a
    // statement without rows.
    if (Cursor)
        *Cursor = nullptr;
    return SlxGuard(FErrors, [&]() -> SQLResult {
        // Values are gathered inside the guard, so an exception raised there also becomes a result
        // code.
        const TSolenValues Values = GetParamValues();
        if (OpensCursor()) {
            Trace(SLX_TRACE_OPEN);
            CheckResult(FStatement->OpenPrepared(Values, kCursorReadOnly));
            return HandOutCursor(Cursor);
        }
        Trace(SLX_TRACE_EXECUTE);
        CheckResult(FStatement->ExecutePrepared(Values));
        return dbx::DBX_OK;
    });
}

SQLResult TSQLCommandSLX::executeImmediate(const char* SQL, dbx::ISQLCursor** Cursor) {
    if (Cursor)
        *Cursor = nullptr;
    return SlxGuard(FErrors, [&]() -> SQLResult {
        const std::string Text = SQL ? SQL : "";
        Trace(Text);
        CheckResult(FStatement->Prepare(TrimStatement(Text)));
        // The text takes no parameters: items an earlier prepare left are not
        // its own.
        if (HasResultSet()) {
            Trace(SLX_TRACE_OPEN);
            CheckResult(FStatement->OpenPrepared({SlxEmptyParam}, kCursorReadOnly));
            return HandOutCursor(Cursor);
        }
        Trace(SLX_TRACE_EXECUTE_IMMEDIATE);
        CheckResult(FStatement->ExecuteImmediate(Text));
        return dbx::DBX_OK;
    });
}

SQLResult TSQLCommandSLX::getNextCursor(dbx::ISQLCursor** Cursor) {
    if (Cursor)
        *Cursor = nullptr;
    return SlxGuard(FErrors, [&]() -> SQLResult {
        Trace(SLX_TRACE_RESUME);
        FRowPending = false;
        const bool Row = FStatement->Resume();
        // A set without rows makes Resume false with no negative code, so it passes here and can
        // still be handed out as an empty cursor.
        CheckResult(Row);
        // There is no further set once the procedure has ended or the statement describes no
        // columns.
        if (!FStatement->GetStillInProc() || FStatement->FieldDefs()->Count() == 0)
            return dbx::DBX_NODATA;
        Trace(SLX_TRACE_OPEN);
        // This call clears FRowPending, so the flag has to be set after it.
        const SQLResult R = HandOutCursor(Cursor);
        // The resume already stands on the set's first row; the cursor's
        // first next must deliver it, not skip it.
        FRowPending = Row;
        return R;
    });
}

SQLResult TSQLCommandSLX::getRowsAffected(uint32_t* Rows) {
    // A negative row count is reported as 0, since the unsigned result would turn -1 into
    // 4294967295.
    if (Rows)
        *Rows = static_cast<uint32_t>(std::max(0, FStatement->RowsProcessed()));
    return dbx::DBX_OK;
}

SQLResult TSQLCommandSLX::close() {
    // Nothing is released here; the statement goes with the command, in the destructor.
    return dbx::DBX_OK;
}

SQLResult TSQLCommandSLX::getErrorMessage(char* Buffer) {
    return SlxGetErrorMessage(FErrors, Buffer);
}

SQLResult TSQLCommandSLX::getErrorMessageLen(int16_t* Length) {
    return SlxGetErrorMessageLen(FErrors, Length, [this] { Trace(SLX_TRACE_ERROR); });
}

}  // namespace slx
