// TSolenDataset: a framework dataset over one TSolenSQL of its own, with no
// row cache (the statement's fetch buffer is the only store); its master link
// TSolenDataLink; and TSolenCustomDataset, the query dataset with ExecSQL.
#pragma once

#include <cstdint>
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

// Why a dataset holds its session; the first flag joins it, clearing the
// last one unprepares the dataset and leaves it.
enum TSolenDBFlag : int {
    flagOpen = 0,
    flagPrepared = 1,
    flagExecSQL = 2,
    flagExecProc = 3,
    flagProvider = 4
};

enum class TSolenFetchError { NoError, BOFError, EOFError, FetchError };

class TSolenDataset;
class TSolenDatasetBlobStream;

// Follows a master data source for a detail dataset.
class TSolenDataLink : public vcl::TDataLink {
public:
    explicit TSolenDataLink(TSolenDataset* DataSet) : FDataSet(DataSet) {}

protected:
    void ActiveChanged() override;
    void CheckBrowseMode() override;
    void RecordChanged(vcl::TField* Field) override;

private:
    TSolenDataset* FDataSet;
};

// Where the parts of a record buffer begin (fixed while the dataset is open):
// row, calculated fields, blob cache, 8-byte bookmark, null indicators.
struct TSolenRecordLayout {
    int32_t RecordSize = 0;
    int32_t BlobCacheOffset = 0;
    int32_t BookmarkOffset = 0;
    int32_t IndicatorOffset = 0;
    int32_t IndicatorSize = 0;
    int32_t RecBufSize = 0;
};

class TSolenDataset : public vcl::TDataSet {
public:
    explicit TSolenDataset(vcl::TComponent* AOwner);
    ~TSolenDataset() override;
    // The statement comes from the driver's CreateSolenSQL.
    void AfterConstruction() override;
    void BeforeDestruction() override;

    TSolenSQL* SolenSQL() const { return FSolenSQL; }
    vcl::TStringList* SQL() const { return FSQL.get(); }
    const std::string& SQLText() const { return FSQLText; }
    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool Value) { FParamCheck = Value; }
    bool Prepared() const { return FPrepared; }
    void SetPrepare(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    TSolenParams* Params() const { return FParams; }
    TSolenDataLink* DataLink() const { return FDataLink.get(); }
    bool SyncInserts() const { return FSyncInserts; }
    void SetSyncInserts(bool Value);
    TSolenSession* GetSession() const;
    TSolenSession* Session() const { return GetSession(); }
    void SetSession(TSolenSession* Value);
    void SetDataSource(vcl::TDataSource* Value);
    bool HasDBFlag(int Flag) const { return Flag >= 0 && Flag <= 7 && (FDBFlags >> Flag) & 1; }
    uint8_t DBFlags() const { return FDBFlags; }
    const TSolenRecordLayout& Layout() const { return FLayout; }
    bool ResultReadOnly() const { return FResultReadOnly; }
    const vcl::TUpdateRecordEvent& OnUpdateRecord() const { return FOnUpdateRecord; }
    void SetOnUpdateRecord(vcl::TUpdateRecordEvent Value) { FOnUpdateRecord = std::move(Value); }

    void Prepare();
    void UnPrepare();
    TSolenParam* ParamByName(const std::string& Name) const { return FParams->ParamByName(Name); }
    int GetParamsCount() const { return FParams->Count(); }
    int ParamCount() const { return GetParamsCount(); }
    int32_t GetRowsAffected() const { return FSolenSQL->RowsProcessed(); }
    int32_t RowsAffected() const { return GetRowsAffected(); }
    bool GetStillInProc() const { return FSolenSQL->GetStillInProc(); }
    bool StillInProc() const { return GetStillInProc(); }
    // The next result set of a procedure.
    void Resume();
    void ResetParamsList();
    void RefreshParams();
    void SetParamsFromCursor();

    // Raises ESolenDatasetError with the statement's error when Status is false.
    void Check(bool Status);
    // The prepared text: trailing blanks, control characters and semicolons off.
    static std::string TrimSQL(const std::string& Text);
    // Appends one parameter to List per ":name" reference of Text and folds
    // "::" into ":"; quotes and comments hide references. List may be none.
    static void CreateParams(TSolenParams* List, std::string& Text);

    // Framework services answered from the statement.
    int GetRecordCount() override;
    int GetRecNo() override;
    void SetRecNo(int Value) override;
    bool IsSequenced() override;
    void SetFiltered(bool Value) override;
    void SetOnFilterRecord(vcl::TFilterRecordEvent Value) override;
    bool GetFieldData(vcl::TField* Field, void* Buffer) override;
    void SetFieldData(vcl::TField* Field, const void* Buffer) override;
    bool GetCurrentRecord(vcl::TRecordBuffer Buffer) override;
    bool BookmarkValid(const uint8_t* Bookmark) override;
    int CompareBookmarks(const uint8_t* Bookmark1, const uint8_t* Bookmark2) override;
    int Translate(const char* Src, char* Dest, bool ToOem) override;

    // The blob-cache slot of Field in Buffer.
    std::string& GetBlobData(vcl::TField* Field, vcl::TRecordBuffer Buffer);
    void SetBlobData(vcl::TField* Field, vcl::TRecordBuffer Buffer, const std::string& Value);

    // Published properties declared here, with their stored defaults.
    static const TSolenPublishedProperties& PublishedProperties();

    // --- long values, editing, key search --------------------------------
    vcl::TStream* CreateBlobStream(vcl::TField* Field, vcl::TBlobStreamMode Mode) override;
    bool EditConflict() const { return FEditConflict; }
    const std::vector<vcl::TField*>& KeyFields() const { return FKeyFields; }
    TSolenIndexDefs* IndexDefs() const { return FIndexDefs.get(); }
    bool Locate(const std::string& FieldNames, const vcl::Variant& KeyValues,
                vcl::TLocateOptions Options) override;
    bool LocateNext(const std::string& FieldNames, const vcl::Variant& KeyValues,
                    vcl::TLocateOptions Options);
    vcl::Variant Lookup(const std::string& FieldNames, const vcl::Variant& KeyValues,
                        const std::string& ResultFields) override;
    void SetKeyFields(const std::vector<vcl::Variant>& KeyValues);
    bool FindKey(const std::vector<vcl::Variant>& KeyValues);
    void FindNearest(const std::vector<vcl::Variant>& KeyValues);
    bool GotoKey();
    void GotoNearest();

    // --- provider support -------------------------------------------------
    void PSStartTransaction() override;
    void PSEndTransaction(bool Commit) override;
    bool PSInTransaction() override;
    vcl::TParams* PSGetParams() override;
    void PSSetParams(vcl::TParams* AParams) override;
    std::string PSGetQuoteChar() override { return "\""; }
    bool PSIsSQLBased() override { return true; }
    bool PSIsSQLSupported() override { return true; }
    vcl::EUpdateError PSGetUpdateException(std::exception_ptr E,
                                           const vcl::EUpdateError* Prev) override;
    void PSReset() override;
    bool PSUpdateRecord(vcl::TUpdateKind UpdateKind, vcl::TDataSet* Delta) override;

protected:
    // --- driver operations, in slot order ---------------------------------
    virtual TSolenSQL* CreateSolenSQL() = 0;                                                   // 1
    virtual void RecBufToField(TSolenFieldDef* Def, const uint8_t* RecBuf, void* Buffer) = 0;  // 2
    virtual void FieldToRecBuf(TSolenFieldDef* Def, uint8_t* RecBuf, const void* Buffer) = 0;  // 3
    virtual void CreateHandle();                                                               // 4
    virtual void PrepareSQL(const std::string& Text);                                          // 5
    virtual void CreateCursor(bool IsQuery);                                                   // 6
    virtual void CreateParamDesc() {}                                                          // 7
    virtual void SetServerParams() {}                                                          // 8
    virtual TSolenValues GetParamValues();                                                     // 9
    virtual void Disconnect();                                                                 // 10
    virtual bool SetDBFlag(int Flag, bool Value);                                              // 11
    virtual void GetCursor(bool IsQuery);                                                      // 12
    virtual void CheckUnPrepared();                                                            // 13
    virtual std::string QueryUniqueFields() { return std::string(); }                          // 14
    // The key query narrowed to the table's owner; without one, QueryUniqueFields.
    virtual std::string QueryUniqueFieldsOf(const std::string& Owner) {
        (void)Owner;
        return QueryUniqueFields();
    }
    virtual void SetQuery(vcl::TStrings* Value);      // 15
    virtual void QueryChanged(vcl::TObject* Sender);  // 16
    virtual void SetParamsList(TSolenParams* Value);  // 17

    // --- framework overrides ----------------------------------------------
    vcl::TDataSource* GetDataSource() override { return FDataLink->DataSource(); }
    bool GetCanModify() override;
    void OpenCursor(bool InfoQuery) override;
    void CloseCursor() override;
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() override;
    void InternalInitFieldDefs() override;
    vcl::TRecordBuffer AllocRecordBuffer() override;
    void FreeRecordBuffer(vcl::TRecordBuffer& Buffer) override;
    void GetBookmarkData(vcl::TRecordBuffer Buffer, void* Data) override;
    void SetBookmarkData(vcl::TRecordBuffer Buffer, const void* Data) override;
    vcl::TBookmarkFlag GetBookmarkFlag(vcl::TRecordBuffer Buffer) override;
    void SetBookmarkFlag(vcl::TRecordBuffer Buffer, vcl::TBookmarkFlag Value) override;
    vcl::TGetResult GetRecord(vcl::TRecordBuffer Buffer, vcl::TGetMode GetMode,
                              bool DoCheck) override;
    int GetRecordSize() override;
    void InitRecord(vcl::TRecordBuffer Buffer) override;
    void InternalInitRecord(vcl::TRecordBuffer Buffer) override;
    void ClearCalcFields(vcl::TRecordBuffer Buffer) override;
    void InternalFirst() override;
    void InternalLast() override;
    void InternalGotoBookmark(const void* Bookmark) override;
    void InternalSetToRecord(vcl::TRecordBuffer Buffer) override;
    bool FindRecord(bool Restart, bool GoForward) override;
    void DoBeforeEdit() override;
    void InternalEdit() override;
    void InternalPost() override;
    void InternalAddRecord(vcl::TRecordBuffer Buffer, bool Append) override;
    void InternalDelete() override;
    void InternalCancel() override;
    void InternalRefresh() override;
    void InternalHandleException() override;

    // --- own services -----------------------------------------------------
    void SetPrepared(bool Value);
    void FreeStatement();
    bool GetActiveRecBuf(vcl::TRecordBuffer& RecBuf);
    vcl::TRecordBuffer GetOldRecord();
    bool RecordFilter(vcl::TRecordBuffer Buffer);
    void ClearBlobCache(vcl::TRecordBuffer Buffer);
    void DoAfterCloseStatement();
    void DoAfterUnPrepareStatement();
    // Built at open: the fields that find an inserted row again, and the
    // index of the ORDER BY fields; both cleared at close with the key buffer.
    virtual void UpdateKeyFields();
    virtual void UpdateIndexFields();
    void ClearSearchState();

    void SetSQLText(const std::string& Value) { FSQLText = Value; }
    bool SameAsStatementRow(vcl::TRecordBuffer Buffer);
    // Requery after a change and stand on the right row again.
    void SynchronizeCursor(bool Append);
    // Deleted: the active record's row was just deleted.
    void RefreshCursor(const std::vector<vcl::TField*>* Keys, vcl::TRecordBuffer KeyBuffer,
                       vcl::TBookmarkFlag Mode, bool Deleted = false);
    // The requery after a change that reached the database: its failure is
    // reported as such, and the dataset no longer claims an edit in progress.
    void RefreshAfterChange(const std::vector<vcl::TField*>* Keys, vcl::TRecordBuffer KeyBuffer,
                            vcl::TBookmarkFlag Mode, bool Deleted = false);
    void SynchronizeAfterChange(bool Append);
    // E is none when the cursor went away without an error of its own.
    [[noreturn]] void ReportRefreshFailure(const std::exception* E);
    void NoteLostStatement();
    // A fetch that found nothing: a failed call, or a cursor that went away
    // under it, raises the statement's error; a plain missing row passes.
    void CheckFetched(bool Fetched);
    // Key search over the statement's rows.
    bool MapsToIndex(const std::vector<vcl::TField*>& Fields);
    int CompareNulls(const uint8_t* P, const uint8_t* Q, TSolenFieldDef* Def, bool& PHasValue,
                     bool& QHasValue);
    int CompareStringValue(const char* S1, const char* S2, int Len, bool CaseInsensitive);
    int CompareValues(const uint8_t* P, const uint8_t* Q, int Len, TSolenFieldDef* Def,
                      vcl::TFieldType DataType, bool CaseInsensitive);
    bool LocateRecordForKey(const std::vector<vcl::TField*>& Fields, vcl::TRecordBuffer KeyBuffer,
                            bool CaseInsensitive, bool Partial, bool Nearest, bool SyncCursor,
                            bool CheckIndex, bool TryCurrentFirst, bool FromCurrent);
    bool LocateRecord(const std::string& FieldNames, const vcl::Variant& KeyValues,
                      vcl::TLocateOptions Options, bool SyncCursor, bool SearchNext);
    // Locate and LocateNext: the search with the scroll events around it.
    bool LocateAndScroll(const std::string& FieldNames, const vcl::Variant& KeyValues,
                         vcl::TLocateOptions Options, bool SearchNext);
    // Fills Buffer's fields from Values in the temporary dsFilter state.
    void FillKeyBuffer(vcl::TRecordBuffer Buffer, const std::vector<vcl::TField*>& Fields,
                       const std::vector<vcl::Variant>& Values);

    int32_t RowOf(vcl::TRecordBuffer Buffer) const;
    void SetBookmark(vcl::TRecordBuffer Buffer, int32_t Row, vcl::TBookmarkFlag Flag);
    void CopyStatementRow(vcl::TRecordBuffer Buffer, bool WithRow);

    bool FDescribeOnly = false;
    bool FResuming = false;
    bool FResultReadOnly = false;
    bool FAtEnd = false;
    bool FCacheBlobs = true;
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

// The query dataset: adds ExecSQL for statements without a result set.
class TSolenCustomDataset : public TSolenDataset {
public:
    using TSolenDataset::TSolenDataset;
    void ExecSQL();

    void PSExecute() override { ExecSQL(); }
    vcl::TIndexDef* PSGetDefaultOrder() override;
    std::string PSGetTableName() override;
    void PSSetCommandText(const std::string& CommandText) override;
};

}  // namespace slx
