// TSolenDataset: a framework dataset over one TSolenSQL of its own, with no
// row cache (the statement's fetch buffer is the only store); its master link
// TSolenDataLink; and TSolenCustomDataset, the query dataset with ExecSQL.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/SlxPublished.h"
#include "core/SolenFieldDefs.h"
#include "core/SolenSQL.h"
#include "core/SolenSession.h"
#include "dataset/SolenDatasetError.h"
#include "dataset/SolenKeySearch.h"
#include "dataset/SolenParams.h"
#include "platform/db/DataLink.h"
#include "platform/db/DataSet.h"
#include "platform/db/Params.h"

namespace slx {

/// Why a dataset holds its session; the first flag joins it, clearing the
/// last one unprepares the dataset and leaves it.
enum TSolenDBFlag : int {
    flagOpen = 0,
    flagPrepared = 1,
    flagExecSQL = 2,
    flagExecProc = 3,
    flagProvider = 4
};

/// Outcome of one fetch of a record.
enum class TSolenFetchError { NoError, BOFError, EOFError, FetchError };

class TSolenDataset;
class TSolenDatasetBlobStream;

/// Follows a master data source for a detail dataset.
class TSolenDataLink : public vcl::TDataLink {
public:
    /// A link for DataSet's master data source.
    explicit TSolenDataLink(TSolenDataset* DataSet) : FDataSet(DataSet) {}

protected:
    /// The master opened or closed: an open detail requeries with its values.
    void ActiveChanged() override;
    /// The master checks for browse mode: an open detail ends its own edit first.
    void CheckBrowseMode() override;
    /// The master moved to another record (not a field edit): an open detail requeries.
    void RecordChanged(vcl::TField* Field) override;

private:
    TSolenDataset* FDataSet;
};

/// Where the parts of a record buffer begin (fixed while the dataset is open):
/// row, calculated fields, blob cache, 8-byte bookmark, null indicators.
struct TSolenRecordLayout {
    /// Bytes of the statement's row, at offset 0.
    int32_t RecordSize = 0;
    /// Start of the blob-cache slots, behind the calculated fields.
    int32_t BlobCacheOffset = 0;
    /// Start of the 8-byte bookmark (row number and flag).
    int32_t BookmarkOffset = 0;
    /// Start of the null indicators.
    int32_t IndicatorOffset = 0;
    /// Bytes of the statement's null indicators.
    int32_t IndicatorSize = 0;
    /// Bytes per record buffer.
    int32_t RecBufSize = 0;
};

/// The dataset base class: a framework dataset over one TSolenSQL of its own,
/// with no row cache (the statement's fetch buffer is the only store). Every
/// change goes through the statement's cursor and is followed by a requery.
///
/// It is read-only by default: SetReadOnly(false) before opening to edit
/// with Edit/Insert and Post. A statement call that fails raises
/// ESolenDatasetError with the statement's message and code. Drivers fill
/// in the numbered driver operations.
class TSolenDataset : public vcl::TDataSet {
public:
    /// A closed, unprepared, read-only dataset without SQL.
    explicit TSolenDataset(vcl::TComponent* AOwner);
    /// Frees the statement and the lists.
    ~TSolenDataset() override;
    /// The statement comes from the driver's CreateSolenSQL.
    void AfterConstruction() override;
    /// Closes and unprepares; a failure goes to the application's exception hook.
    void BeforeDestruction() override;

    /// The dataset's own statement.
    TSolenSQL* SolenSQL() const { return FSolenSQL; }
    /// The SQL text lines; changing them closes and unprepares the dataset.
    vcl::TStringList* SQL() const { return FSQL.get(); }
    /// The SQL text as last changed.
    const std::string& SQLText() const { return FSQLText; }
    /// @{
    /// Rebuild Params from the SQL text when it changes (default on).
    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool Value) { FParamCheck = Value; }
    /// @}
    /// The statement is prepared for this dataset.
    bool Prepared() const { return FPrepared; }
    /// Prepare or UnPrepare.
    void SetPrepare(bool Value);
    /// Open the cursor read-only (default on): off to edit the rows.
    bool ReadOnly() const { return FReadOnly; }
    /// Raises SSlxDataSetPrepared on a prepared dataset.
    void SetReadOnly(bool Value);
    /// The parameters, one per marker of the SQL text.
    TSolenParams* Params() const { return FParams; }
    /// The link to a master data source.
    TSolenDataLink* DataLink() const { return FDataLink.get(); }
    /// Find an inserted row again by its key columns after the requery.
    bool SyncInserts() const { return FSyncInserts; }
    /// Raises the framework's inactive-check error on an open dataset.
    void SetSyncInserts(bool Value);
    /// The statement's session, or none; raises nothing.
    TSolenSession* GetSession() const;
    /// GetSession().
    TSolenSession* Session() const { return GetSession(); }
    /// Binds the statement to Value; raises SSlxDataSetPrepared on a prepared dataset.
    void SetSession(TSolenSession* Value);
    /// Makes Value the master data source; raises the framework's circular-link
    /// error when that would link the dataset to itself.
    void SetDataSource(vcl::TDataSource* Value);
    /// Flag (a TSolenDBFlag) is held.
    bool HasDBFlag(int Flag) const { return Flag >= 0 && Flag <= 7 && (FDBFlags >> Flag) & 1; }
    /// The held flags, one bit per TSolenDBFlag.
    uint8_t DBFlags() const { return FDBFlags; }
    /// The record buffer layout of the open dataset.
    const TSolenRecordLayout& Layout() const { return FLayout; }
    /// The current result set was reached by Resume and cannot be changed.
    bool ResultReadOnly() const { return FResultReadOnly; }
    /// @{
    /// The provider's update handler.
    const vcl::TUpdateRecordEvent& OnUpdateRecord() const { return FOnUpdateRecord; }
    void SetOnUpdateRecord(vcl::TUpdateRecordEvent Value) { FOnUpdateRecord = std::move(Value); }

    /// @}
    /// Prepares the statement and holds the session until UnPrepare. Raises
    /// SLX_ERR_SESS_NIL without a session, SSlxEmptySQLStatement without SQL
    /// text and ESolenDatasetError when the server refuses the text.
    void Prepare();
    /// Unprepares; the last reason to hold the session gone, the dataset leaves it.
    void UnPrepare();
    /// Params()->ParamByName(Name); raises SLX_ERR_PARAM_NOT_FOUND for an unknown name.
    TSolenParam* ParamByName(const std::string& Name) const { return FParams->ParamByName(Name); }
    /// Number of parameters.
    int GetParamsCount() const { return FParams->Count(); }
    /// Number of parameters.
    int ParamCount() const { return GetParamsCount(); }
    /// Rows the last execute affected.
    int32_t GetRowsAffected() const { return FSolenSQL->RowsProcessed(); }
    /// Rows the last execute affected.
    int32_t RowsAffected() const { return GetRowsAffected(); }
    /// A procedure has further result sets.
    bool GetStillInProc() const { return FSolenSQL->GetStillInProc(); }
    /// A procedure has further result sets.
    bool StillInProc() const { return GetStillInProc(); }
    /// The next result set of a procedure.
    void Resume();
    /// Rebuilds Params from the SQL text, dropping every value; raises on an open dataset.
    void ResetParamsList();
    /// Requeries with the master's current values.
    void RefreshParams();
    /// Fills the unbound parameters from the master's fields of the same name.
    void SetParamsFromCursor();

    /// Raises ESolenDatasetError with the statement's error when Status is false.
    void Check(bool Status);
    /// The prepared text: trailing blanks, control characters and semicolons off.
    static std::string TrimSQL(const std::string& Text);
    /// Appends one parameter to List per ":name" reference of Text and folds
    /// "::" into ":"; quotes and comments hide references. List may be none.
    static void CreateParams(TSolenParams* List, std::string& Text);

    // Framework services answered from the statement.
    /// The statement's row count while sequenced, else the framework's answer.
    int GetRecordCount() override;
    /// The active record's number, from 1; -1 when it has none.
    int GetRecNo() override;
    /// Moves to record Value (from 1); a move that fails changes nothing and raises nothing.
    void SetRecNo(int Value) override;
    /// False while a filter event filters the records.
    bool IsSequenced() override;
    /// Turns filtering on or off; an open dataset goes to the first record.
    void SetFiltered(bool Value) override;
    /// Sets the filter event; while filtered, goes to the first record.
    void SetOnFilterRecord(vcl::TFilterRecordEvent Value) override;
    /// Copies Field's value of the record the state selects into Buffer; false
    /// when it is NULL.
    bool GetFieldData(vcl::TField* Field, void* Buffer) override;
    /// Writes Field's value (none: NULL) into the record being edited; raises
    /// SNotEditing outside the editing states and SFieldReadOnly for a read-only field.
    void SetFieldData(vcl::TField* Field, const void* Buffer) override;
    /// Copies the statement's current row into Buffer; false without a current record.
    bool GetCurrentRecord(vcl::TRecordBuffer Buffer) override;
    /// The bookmark names a row of the open cursor.
    bool BookmarkValid(const uint8_t* Bookmark) override;
    /// Orders two bookmarks by row number.
    int CompareBookmarks(const uint8_t* Bookmark1, const uint8_t* Bookmark2) override;
    /// The framework's Translate, then the session's ANSI/OEM conversion when it converts.
    int Translate(const char* Src, char* Dest, bool ToOem) override;

    /// The blob-cache slot of Field in Buffer.
    std::string& GetBlobData(vcl::TField* Field, vcl::TRecordBuffer Buffer);
    /// Sets Field's blob-cache slot, only in the active buffer.
    void SetBlobData(vcl::TField* Field, vcl::TRecordBuffer Buffer, const std::string& Value);

    /// Published properties declared here, with their stored defaults.
    static const TSolenPublishedProperties& PublishedProperties();

    // --- long values, editing, key search --------------------------------
    /// A TSolenDatasetBlobStream over the blob field Field in Mode.
    vcl::TStream* CreateBlobStream(vcl::TField* Field, vcl::TBlobStreamMode Mode) override;
    /// The re-read check of the current edit found the row changed.
    bool EditConflict() const { return FEditConflict; }
    /// The key fields SyncInserts finds an inserted row by.
    const std::vector<vcl::TField*>& KeyFields() const { return FKeyFields; }
    /// The ORDER BY fields of the open statement.
    TSolenIndexDefs* IndexDefs() const { return FIndexDefs.get(); }
    /// Makes the first record whose FieldNames (separated by ";") hold KeyValues
    /// the active one, with the scroll events; false when there is none.
    bool Locate(const std::string& FieldNames, const vcl::Variant& KeyValues,
                vcl::TLocateOptions Options) override;
    /// As Locate, searching from the record after the active one.
    bool LocateNext(const std::string& FieldNames, const vcl::Variant& KeyValues,
                    vcl::TLocateOptions Options);
    /// ResultFields' values of the first record matching KeyValues, without moving; Null when none.
    vcl::Variant Lookup(const std::string& FieldNames, const vcl::Variant& KeyValues,
                        const std::string& ResultFields) override;
    /// Puts KeyValues into the key buffer for the ORDER BY fields; raises
    /// SSlxNoMissingOrderBy when the SQL has none.
    void SetKeyFields(const std::vector<vcl::Variant>& KeyValues);
    /// SetKeyFields, then GotoKey.
    bool FindKey(const std::vector<vcl::Variant>& KeyValues);
    /// SetKeyFields, then GotoNearest.
    void FindNearest(const std::vector<vcl::Variant>& KeyValues);
    /// Goes to the record that matches the key buffer exactly; false when none does.
    bool GotoKey();
    /// Goes to the first record at or past the key buffer.
    void GotoNearest();

    // --- provider support -------------------------------------------------
    /// Provider: holds the session and starts its user transaction; raises
    /// SLX_ERR_SESS_TRANS_ACTIVE when one is running.
    void PSStartTransaction() override;
    /// Provider: commits or rolls back the user transaction and lets the session go.
    void PSEndTransaction(bool Commit) override;
    /// Provider: the session is in a user transaction.
    bool PSInTransaction() override;
    /// Provider: the parameters as framework parameters, owned by the dataset.
    vcl::TParams* PSGetParams() override;
    /// Provider: takes the provider's parameters (when any) and closes the dataset.
    void PSSetParams(vcl::TParams* AParams) override;
    /// Provider: the double quote.
    std::string PSGetQuoteChar() override { return "\""; }
    /// Provider: true.
    bool PSIsSQLBased() override { return true; }
    /// Provider: true.
    bool PSIsSQLSupported() override { return true; }
    /// Provider: E as an update error; an ESolenDatasetError keeps its code.
    vcl::EUpdateError PSGetUpdateException(std::exception_ptr E,
                                           const vcl::EUpdateError* Prev) override;
    /// Provider: requeries an open dataset, unless procedure results are pending.
    void PSReset() override;
    /// Provider: runs OnUpdateRecord for the change; true when it reports it applied.
    bool PSUpdateRecord(vcl::TUpdateKind UpdateKind, vcl::TDataSet* Delta) override;

protected:
    // --- driver operations, in slot order ---------------------------------
    /// 1: a new statement of the driver, owned by the dataset.
    virtual TSolenSQL* CreateSolenSQL() = 0;  // 1
    /// 2: the column value at RecBuf (statement layout) into Buffer in the field's format.
    virtual void RecBufToField(TSolenFieldDef* Def, const uint8_t* RecBuf, void* Buffer) = 0;  // 2
    /// 3: the field-format value at Buffer into RecBuf in the statement's layout.
    virtual void FieldToRecBuf(TSolenFieldDef* Def, uint8_t* RecBuf, const void* Buffer) = 0;  // 3
    /// 4: opens the cursor (CreateCursor) and follows the statement's close.
    virtual void CreateHandle();  // 4
    /// 5: prepares the statement with Text (TrimSQL'd).
    virtual void PrepareSQL(const std::string& Text);  // 5
    /// 6: prepares, takes a master's values and opens (IsQuery) or executes;
    /// raises SSlxEmptySQLStatement without SQL lines.
    virtual void CreateCursor(bool IsQuery);  // 6
    /// 7: describes the parameters when there are none. The base does nothing.
    virtual void CreateParamDesc() {}  // 7
    /// 8: hands the parameters to the statement text. The base does nothing.
    virtual void SetServerParams() {}  // 8
    /// 9: the values for the markers: one per input parameter, NULL for a NULL
    /// one, in marker order.
    virtual TSolenValues GetParamValues();  // 9
    /// 10: Close, then UnPrepare.
    virtual void Disconnect();  // 10
    /// 11: holds or drops Flag; the first joins the session (SLX_ERR_SESS_NIL
    /// without one), dropping the last unprepares and leaves it. False for a
    /// flag outside 0 to 7.
    virtual bool SetDBFlag(int Flag, bool Value);  // 11
    /// 12: opens or executes the prepared statement with the parameter values.
    virtual void GetCursor(bool IsQuery);  // 12
    /// 13: raises SSlxDataSetPrepared while prepared.
    virtual void CheckUnPrepared();  // 13
    /// 14: the catalog query (one value: the table name) whose "column_name"
    /// column lists the table's key columns. The base has none.
    virtual std::string QueryUniqueFields() { return std::string(); }  // 14
    /// The key query narrowed to the table's owner; without one, QueryUniqueFields.
    virtual std::string QueryUniqueFieldsOf(const std::string& Owner) {
        (void)Owner;
        return QueryUniqueFields();
    }
    /// 15: replaces the SQL lines, closing and unpreparing first; the same text changes nothing.
    virtual void SetQuery(vcl::TStrings* Value);  // 15
    /// 16: the SQL lines changed: keeps the text and rebuilds Params when ParamCheck.
    virtual void QueryChanged(vcl::TObject* Sender);  // 16
    /// 17: takes Value's values into Params; raises on an open dataset.
    virtual void SetParamsList(TSolenParams* Value);  // 17

    // --- framework overrides ----------------------------------------------
    /// The master data source.
    vcl::TDataSource* GetDataSource() override { return FDataLink->DataSource(); }
    /// The framework's answer, and neither ReadOnly nor ResultReadOnly.
    bool GetCanModify() override;
    /// Holds the session and opens the statement's cursor.
    void OpenCursor(bool InfoQuery) override;
    /// Closes the statement's cursor and drops the open flag (not inside Resume).
    void CloseCursor() override;
    /// Builds the fields, the record layout, the key and index fields; raises
    /// SSlxRecordTooLarge for a row too wide for a record buffer.
    void InternalOpen() override;
    /// Drops the search state, the old-record buffer and the default fields.
    void InternalClose() override;
    /// The statement's cursor is open.
    bool IsCursorOpen() override;
    /// Field definitions from the statement's result columns.
    void InternalInitFieldDefs() override;
    /// A record buffer with empty blob-cache slots.
    vcl::TRecordBuffer AllocRecordBuffer() override;
    /// Frees a record buffer and its cached values.
    void FreeRecordBuffer(vcl::TRecordBuffer& Buffer) override;
    /// @{
    /// Bookmark bytes and flag of a record buffer.
    void GetBookmarkData(vcl::TRecordBuffer Buffer, void* Data) override;
    void SetBookmarkData(vcl::TRecordBuffer Buffer, const void* Data) override;
    vcl::TBookmarkFlag GetBookmarkFlag(vcl::TRecordBuffer Buffer) override;
    void SetBookmarkFlag(vcl::TRecordBuffer Buffer, vcl::TBookmarkFlag Value) override;
    /// @}
    /// Fetches the prior, current or next record into Buffer, filtered; with
    /// DoCheck a failed fetch raises ESolenDatasetError.
    vcl::TGetResult GetRecord(vcl::TRecordBuffer Buffer, vcl::TGetMode GetMode,
                              bool DoCheck) override;
    /// The statement's record size.
    int GetRecordSize() override;
    /// A new record: no row, inserted flag, empty cache.
    void InitRecord(vcl::TRecordBuffer Buffer) override;
    /// Zeroes the row and marks every column NULL.
    void InternalInitRecord(vcl::TRecordBuffer Buffer) override;
    /// Zeroes the calculated fields.
    void ClearCalcFields(vcl::TRecordBuffer Buffer) override;
    /// Moves the statement before the first row.
    void InternalFirst() override;
    /// Moves the statement after the last row.
    void InternalLast() override;
    /// Moves the statement onto the bookmark's row; failures raise nothing.
    void InternalGotoBookmark(const void* Bookmark) override;
    /// InternalGotoBookmark with Buffer's bookmark.
    void InternalSetToRecord(vcl::TRecordBuffer Buffer) override;
    /// First, last, next or prior record that passes the filter.
    bool FindRecord(bool Restart, bool GoForward) override;
    /// Clears EditConflict, then the BeforeEdit event.
    void DoBeforeEdit() override;
    /// Reads the row again; raises SSlxRowChanged when it changed since it was read.
    void InternalEdit() override;
    /// Writes the edited or inserted record through the statement, then requeries.
    void InternalPost() override;
    /// Inserts Buffer as a new row, then requeries.
    void InternalAddRecord(vcl::TRecordBuffer Buffer, bool Append) override;
    /// Deletes the active row, then requeries.
    void InternalDelete() override;
    /// Drops the long values written during the edit.
    void InternalCancel() override;
    /// Requeries; raises SSlxStoredProcRefresh while procedure results are pending.
    void InternalRefresh() override;
    /// Hands the current exception to the application's exception hook.
    void InternalHandleException() override;

    // --- own services -----------------------------------------------------
    /// Prepares (describing parameters first) or unprepares the statement;
    /// raises SSlxEmptySQLStatement for a text shorter than two characters.
    void SetPrepared(bool Value);
    /// Unprepares the statement without following its unprepare event.
    void FreeStatement();
    /// The record buffer the current state reads and writes; false when there is none.
    bool GetActiveRecBuf(vcl::TRecordBuffer& RecBuf);
    /// The active row as fetched, or none when the cursor is closed.
    vcl::TRecordBuffer GetOldRecord();
    /// Buffer passes the filter event; an exception there goes to the exception hook.
    bool RecordFilter(vcl::TRecordBuffer Buffer);
    /// Empties Buffer's cached long values.
    void ClearBlobCache(vcl::TRecordBuffer Buffer);
    /// The statement closed under the dataset: the dataset closes.
    void DoAfterCloseStatement();
    /// The statement was unprepared under the dataset: it closes and unprepares.
    void DoAfterUnPrepareStatement();
    /// Built at open: the fields that find an inserted row again, and the
    /// index of the ORDER BY fields; both cleared at close with the key buffer.
    virtual void UpdateKeyFields();
    /// Builds IndexDefs from the SQL text's ORDER BY clause.
    virtual void UpdateIndexFields();
    /// Drops the key fields, the index and the key buffer.
    void ClearSearchState();

    void SetSQLText(const std::string& Value) { FSQLText = Value; }
    ///< Sets SQLText without touching the SQL lines.
    bool SameAsStatementRow(vcl::TRecordBuffer Buffer);
    ///< Buffer's row and indicators equal the statement's current record.
    // Requery after a change and stand on the right row again.
    void SynchronizeCursor(bool Append);
    // Deleted: the active record's row was just deleted.
    void RefreshCursor(const std::vector<vcl::TField*>* Keys, vcl::TRecordBuffer KeyBuffer,
                       vcl::TBookmarkFlag Mode, bool Deleted = false);
    void RequeryAfterChange(const std::function<void()>& Requery);
    /// E is none when the cursor went away without an error of its own.
    [[noreturn]] void ReportRefreshFailure(const std::exception* E);
    /// Keeps the session's error as the cause a later requery reports.
    void NoteLostStatement();
    /// A fetch that found nothing: a failed call, or a cursor that went away
    /// under it, raises the statement's error; a plain missing row passes.
    void CheckFetched(bool Fetched);
    /// \fn SynchronizeCursor
    /// Requeries after a change and stands on the changed row again (found by
    /// its key fields with SyncInserts, else by position).

    /// \fn RequeryAfterChange
    /// Runs Requery (RefreshCursor or SynchronizeCursor) after a change that
    /// reached the database: a failure is reported as such
    /// (SLX_ERR_REFRESH_AFTER_CHANGE), and the dataset no longer claims an
    /// edit in progress.

    /// \fn RefreshCursor
    /// Reopens the cursor and stands on the row whose Keys match KeyBuffer,
    /// else as Mode says: bfBOF the first row, bfEOF the last, bfCurrent the
    /// active record's row number.

    // Key search over the statement's rows.
    /// Fields are the leading ORDER BY fields, in order.
    bool MapsToIndex(const std::vector<vcl::TField*>& Fields);
    /// Orders two columns by their null states: NULL before any value.
    int CompareNulls(const uint8_t* P, const uint8_t* Q, TSolenFieldDef* Def, bool& PHasValue,
                     bool& QHasValue);
    /// Compares two texts of at most Len characters.
    int CompareStringValue(const char* S1, const char* S2, int Len, bool CaseInsensitive);
    /// Compares the key's value at P with the row's at Q for one column.
    int CompareValues(const uint8_t* P, const uint8_t* Q, int Len, TSolenFieldDef* Def,
                      vcl::TFieldType DataType, bool CaseInsensitive);
    /// Searches the rows for the key in KeyBuffer; true when found.
    bool LocateRecordForKey(const std::vector<vcl::TField*>& Fields, vcl::TRecordBuffer KeyBuffer,
                            bool CaseInsensitive, bool Partial, bool Nearest, bool SyncCursor,
                            bool CheckIndex, bool TryCurrentFirst, bool FromCurrent);
    /// Fills the key buffer from KeyValues and searches.
    bool LocateRecord(const std::string& FieldNames, const vcl::Variant& KeyValues,
                      vcl::TLocateOptions Options, bool SyncCursor, bool SearchNext);
    /// Locate and LocateNext: the search with the scroll events around it.
    bool LocateAndScroll(const std::string& FieldNames, const vcl::Variant& KeyValues,
                         vcl::TLocateOptions Options, bool SearchNext);
    /// Fills Buffer's fields from Values in the temporary dsFilter state.
    void FillKeyBuffer(vcl::TRecordBuffer Buffer, const std::vector<vcl::TField*>& Fields,
                       const std::vector<vcl::Variant>& Values);

    /// The row number in Buffer's bookmark; -1 for none.
    int32_t RowOf(vcl::TRecordBuffer Buffer) const;
    /// Writes Row and Flag into Buffer's bookmark.
    void SetBookmark(vcl::TRecordBuffer Buffer, int32_t Row, vcl::TBookmarkFlag Flag);
    /// Copies the statement's current indicators (and row, WithRow) into Buffer.
    void CopyStatementRow(vcl::TRecordBuffer Buffer, bool WithRow);

    /// SetPrepared discovers the parameters but prepares no text.
    bool FDescribeOnly = false;
    /// Close and Open run inside Resume and keep the statement.
    bool FResuming = false;
    /// Backs ResultReadOnly.
    bool FResultReadOnly = false;
    /// The last absolute move went to the last row.
    bool FAtEnd = false;
    /// Long values are cached per record buffer.
    bool FCacheBlobs = true;
    /// The buffer field reads and writes use in the dsFilter state.
    vcl::TRecordBuffer FFilterBuffer = nullptr;

private:
    friend class TSolenDataLink;
    friend class TSolenDatasetBlobStream;
    bool FEditConflict = false;
    std::vector<vcl::TField*> FKeyFields;
    std::unique_ptr<TSolenIndexDefs> FIndexDefs;
    vcl::TRecordBuffer FKeyBuffer = nullptr;
    void SQLChanged();
    void ReplaceParams(TSolenParams* Value);

    TSolenSQL* FSolenSQL = nullptr;
    std::unique_ptr<vcl::TStringList> FSQL;
    std::string FSQLText;
    bool FParamCheck = true;
    bool FPrepared = false;
    bool FReadOnly = true;
    bool FSyncInserts = false;
    std::unique_ptr<uint8_t[]> FOldBuffer;
    TSolenRecordLayout FLayout;
    TSolenParams* FParams = nullptr;
    vcl::TOwned<TSolenDataLink> FDataLink;
    uint8_t FDBFlags = 0;
    // Rows the cursor has reached so far: bookmarks below it are valid even
    // when the row count is not known.
    int32_t FRowsSeen = 0;
    // The session's error when the statement was closed or unprepared under
    // the dataset (a lost connection): what a requery reports, not what follows.
    std::string FLostError;
    int32_t FLostErrorCode = 0;
    vcl::TParams* FProviderParams = nullptr;
    vcl::TUpdateRecordEvent FOnUpdateRecord;
};

/// The query dataset: adds ExecSQL for statements without a result set.
class TSolenCustomDataset : public TSolenDataset {
public:
    /// A closed query dataset without SQL.
    using TSolenDataset::TSolenDataset;
    /// Executes the SQL text, which returns no rows, with the parameter values.
    /// Raises the inactive-check error on an open dataset and ESolenDatasetError
    /// when the statement fails.
    void ExecSQL();

    /// Provider execute: ExecSQL.
    void PSExecute() override { ExecSQL(); }
    /// Provider: the ORDER BY fields as an index definition, or none.
    vcl::TIndexDef* PSGetDefaultOrder() override;
    /// Provider: the table of the SQL text's FROM clause.
    std::string PSGetTableName() override;
    /// Provider: a non-empty text becomes the SQL text.
    void PSSetCommandText(const std::string& CommandText) override;
};

}  // namespace slx
