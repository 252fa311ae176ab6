// TDataSet: the record-buffer ring, the state machine with its events, field
// management and the provider-support interface.
//
// How a dataset plugs in (override the Internal*/record operations; the
// framework owns the buffers and calls them, the dataset never walks rows):
//   Open:  BeforeOpen; state dsOpening (Active still false); OpenCursor(false)
//          -> InternalOpen (InitFieldDefs / CreateFields when DefaultFields /
//          BindFields are the dataset's to call); the ring of BufferCount
//          buffers (AllocRecordBuffer each, plus TempBuffer) is allocated and
//          filled with GetRecord(gmNext); state dsBrowse; AfterOpen;
//          AfterScroll when not empty. When OpenCursor raises: dsInactive,
//          CloseCursor, the exception passes on.
//          OpenCursor(true) (field definitions only) runs InternalInitFieldDefs.
//   Close: BeforeClose; state dsInactive; CloseCursor -> buffers freed
//          (FreeRecordBuffer), InternalClose; AfterClose.
//   GetRecord(Buffer, gmCurrent/gmNext/gmPrior, DoCheck) fills Buffer with the
//          row under, after or before the cursor and moves the cursor there;
//          answers grOK, grBOF, grEOF or grError. The dataset computes the
//          calculated fields (GetCalcFields) and applies its filter itself.
//   Positioning: the framework calls InternalFirst/InternalLast (cursor before
//          the first / after the last row) and InternalSetToRecord(Buffer)
//          (cursor onto the buffer's row, through SetCurrentRecord when the
//          buffer's flag is bfCurrent; bfBOF -> InternalFirst, bfEOF ->
//          InternalLast). UpdateCursorPos brings the cursor onto the active
//          record; CursorPosChanged forgets where it is.
//   Bookmarks: GetBookmarkData/SetBookmarkData (BookmarkSize bytes),
//          GetBookmarkFlag/SetBookmarkFlag, InternalGotoBookmark.
//   Editing: Edit -> CheckBrowseMode, CheckCanModify, DoBeforeEdit, InternalEdit
//          (error loop with OnEditError), GetCalcFields, dsEdit, deRecordChange,
//          AfterEdit. Insert/Append -> BeforeInsert, BeforeScroll, InitRecord
//          (InternalInitRecord, ClearCalcFields, bfInserted) on the new buffer,
//          InternalInsert, dsInsert, OnNewRecord, deDataSetChange, AfterInsert,
//          AfterScroll. Post -> UpdateRecord, deCheckBrowseMode, BeforePost,
//          InternalPost (loop with OnPostError), dsBrowse, Resync([]), AfterPost.
//          Cancel -> BeforeCancel, InternalCancel, dsBrowse, Resync([]),
//          AfterCancel. Delete -> BeforeDelete, BeforeScroll, InternalDelete
//          (loop with OnDeleteError), Resync([]), AfterDelete, AfterScroll.
//          The error loops hand only EDatabaseError to the event: daFail
//          re-raises, daAbort raises EAbort, daRetry runs the operation again.
//   Field values: TField::GetData/SetData -> GetFieldData/SetFieldData(Field,
//          Buffer) on the buffer of the state (ActiveBuffer, CalcBuffer in
//          dsCalcFields, ...). SetFieldData sends deFieldChange itself.
//   Calculated fields: CalcFieldsSize bytes; per field at its Offset one
//          has-value byte, then DataSize bytes.
#pragma once

#include <string>
#include <vector>

#include "platform/db/FieldDefs.h"
#include "platform/db/Fields.h"

namespace vcl {

using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
using TDataSetErrorEvent =
    std::function<void(TDataSet* DataSet, EDatabaseError& E, TDataAction& Action)>;
using TFilterRecordEvent = std::function<void(TDataSet* DataSet, bool& Accept)>;
using TUpdateRecordEvent =
    std::function<void(TDataSet* DataSet, TUpdateKind UpdateKind, TUpdateAction& UpdateAction)>;

// Free datasets with Free(): BeforeDestruction closes them through their
// overrides; a dataset deleted directly only cuts its fields and sources loose.
class TDataSet : public TComponent {
public:
    explicit TDataSet(TComponent* AOwner);
    ~TDataSet() override;
    void BeforeDestruction() override;
    void Loaded() override;

    // ------------------------------------------------------------ state
    bool Active() const { return FState != dsInactive && FState != dsOpening; }
    void SetActive(bool Value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return FState; }
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }
    void CheckActive() const;    // SDataSetClosed
    void CheckInactive() const;  // SDataSetOpen
    // Posts or cancels a pending edit (as Modified says) after deCheckBrowseMode.
    void CheckBrowseMode();
    bool CanModify() { return GetCanModify(); }
    void UpdateRecord();  // SNotEditing outside the edit states; sends deUpdateRecord

    // ------------------------------------------------------------ navigation
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int Distance);
    bool FindFirst() { return FFound = FindRecord(true, true); }
    bool FindLast() { return FFound = FindRecord(true, false); }
    bool FindNext() { return FFound = FindRecord(false, true); }
    bool FindPrior() { return FFound = FindRecord(false, false); }
    bool Found() const { return FFound; }
    bool Bof() const { return FBOF; }
    bool Eof() const { return FEOF; }
    bool IsEmpty() const { return FActiveRecord >= FRecordCount; }
    int RecordCount() { return GetRecordCount(); }
    int RecNo() { return GetRecNo(); }
    virtual int GetRecordCount() { return -1; }
    virtual int GetRecNo() { return -1; }
    virtual void SetRecNo(int Value) { (void)Value; }
    void Refresh();
    void Resync(TResyncMode Mode);
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount != 0; }

    // ------------------------------------------------------------ bookmarks
    TBookmark GetBookmark();  // empty when no bookmark is available
    void GotoBookmark(const TBookmark& Bookmark);
    void FreeBookmark(TBookmark& Bookmark) { Bookmark.clear(); }
    bool BookmarkAvailable();
    int BookmarkSize() const { return FBookmarkSize; }

    // ------------------------------------------------------------ editing
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void InsertRecord(const std::vector<Variant>& Values) { AddRecord(Values, false); }
    void AppendRecord(const std::vector<Variant>& Values) { AddRecord(Values, true); }
    void CheckRequiredFields();

    // ------------------------------------------------------------ fields
    TFieldDefs* FieldDefs() const { return FFieldDefs; }
    TFields* Fields() const { return FFields; }
    int FieldCount() const { return FFields->Count(); }
    TField* FieldByName(const std::string& FieldName) const;
    TField* FindField(const std::string& FieldName) const { return FFields->FindField(FieldName); }
    // The fields of a ";" list, in order (SFieldNotFound for a missing name).
    void GetFieldList(std::vector<TField*>& List, const std::string& FieldNames) const;
    void GetFieldNames(TStrings* List) const;
    // One field's Value, or a Variant array for a ";" list.
    Variant FieldValues(const std::string& FieldName) const;
    void SetFieldValues(const std::string& FieldName, const Variant& Value);
    bool DefaultFields() const { return FDefaultFields; }
    int BlobFieldCount() const { return FBlobFieldCount; }
    int CalcFieldsSize() const { return FCalcFieldsSize; }
    bool AutoCalcFields() const { return FAutoCalcFields; }
    void SetAutoCalcFields(bool Value) { FAutoCalcFields = Value; }
    // Field definitions from the cursor: InternalInitFieldDefs, opening the
    // cursor for field information when it is closed.
    void InitFieldDefs();

    // True when DataSource (or a source further up its chain) is this dataset's.
    bool IsLinkedTo(TDataSource* DataSource) const;
    TDataSource* DataSource() { return GetDataSource(); }

    // ------------------------------------------------------------ filtering
    bool Filtered() const { return FFiltered; }
    virtual void SetFiltered(bool Value) { FFiltered = Value; }
    const std::string& Filter() const { return FFilterText; }  // kept, never evaluated
    void SetFilter(const std::string& Value) { FFilterText = Value; }
    const TFilterRecordEvent& OnFilterRecord() const { return FOnFilterRecord; }
    virtual void SetOnFilterRecord(TFilterRecordEvent Value) { FOnFilterRecord = std::move(Value); }

    // ------------------------------------------------------------ overridable services
    virtual TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode);
    virtual bool GetFieldData(TField* Field, void* Buffer);
    // Buffer nullptr: make the field null.
    virtual void SetFieldData(TField* Field, const void* Buffer);
    virtual bool GetCurrentRecord(TRecordBuffer Buffer);
    virtual bool BookmarkValid(const uint8_t* Bookmark);
    // 0 equal, -1 / 1 by order; the base compares nothing (0 for both given).
    virtual int CompareBookmarks(const uint8_t* Bookmark1, const uint8_t* Bookmark2);
    virtual bool IsSequenced() { return true; }
    virtual bool Locate(const std::string& KeyFields, const Variant& KeyValues,
                        TLocateOptions Options);
    virtual Variant Lookup(const std::string& KeyFields, const Variant& KeyValues,
                           const std::string& ResultFields);
    // Code page conversion of a zero-terminated text; the base copies. Answers
    // the length.
    virtual int Translate(const char* Src, char* Dest, bool ToOem);

    void DataEvent(TDataEvent Event, intptr_t Info);
    void CursorPosChanged() { FCurrentRecord = -1; }
    void UpdateCursorPos();
    // Calculated fields of Buffer in the temporary dsCalcFields state.
    void GetCalcFields(TRecordBuffer Buffer);
    // CalcBuffer := Buffer, ClearCalcFields, OnCalcFields (no state change).
    void CalculateFields(TRecordBuffer Buffer);

    TRecordBuffer ActiveBuffer() const {
        return FBuffers.empty() ? nullptr : FBuffers[FActiveRecord];
    }
    // One buffer besides the ring, with a stable address while open.
    TRecordBuffer TempBuffer() const { return FTempBuffer; }
    TRecordBuffer CalcBuffer() const { return FCalcBuffer; }
    int BufferCount() const { return FBufferCount; }
    int ActiveRecord() const { return FActiveRecord; }
    // Records held in the ring.
    int BufferedRecordCount() const { return FRecordCount; }
    TRecordBuffer Buffers(int Index) const { return FBuffers[size_t(Index)]; }

    // Temporary state for field access; RestoreState returns to the old one.
    TDataSetState SetTempState(TDataSetState Value);
    void RestoreState(TDataSetState Value);

    // ------------------------------------------------------------ provider support
    virtual void PSEndTransaction(bool Commit) { (void)Commit; }
    virtual void PSExecute();  // SProviderExecuteNotSupported
    virtual int PSExecuteStatement(const std::string& ASQL, TParams* AParams,
                                   TDataSet** ResultSet = nullptr);
    virtual TIndexDef* PSGetDefaultOrder() { return nullptr; }
    virtual std::string PSGetKeyFields() { return std::string(); }
    virtual TParams* PSGetParams() { return nullptr; }
    virtual std::string PSGetQuoteChar() { return std::string(); }
    virtual std::string PSGetTableName() { return std::string(); }
    // The base wraps any exception: its message, context "", code 0, Prev's code.
    virtual EUpdateError PSGetUpdateException(std::exception_ptr E, const EUpdateError* Prev);
    virtual bool PSInTransaction() { return false; }
    virtual bool PSIsSQLBased() { return false; }
    virtual bool PSIsSQLSupported() { return false; }
    virtual void PSReset() {}
    virtual void PSSetCommandText(const std::string& CommandText) { (void)CommandText; }
    virtual void PSSetParams(TParams* AParams) { (void)AParams; }
    virtual void PSStartTransaction() {}
    virtual bool PSUpdateRecord(TUpdateKind UpdateKind, TDataSet* Delta);

    // ------------------------------------------------------------ events
#define SLX_DS_EVENT(Name, Type)    \
    const Type& Name() const {      \
        return F##Name;             \
    }                               \
    void Set##Name(Type Value) {    \
        F##Name = std::move(Value); \
    }
    SLX_DS_EVENT(BeforeOpen, TDataSetNotifyEvent)
    SLX_DS_EVENT(AfterOpen, TDataSetNotifyEvent)
    SLX_DS_EVENT(BeforeClose, TDataSetNotifyEvent)
    SLX_DS_EVENT(AfterClose, TDataSetNotifyEvent)
    SLX_DS_EVENT(BeforeInsert, TDataSetNotifyEvent)
    SLX_DS_EVENT(AfterInsert, TDataSetNotifyEvent)
    SLX_DS_EVENT(BeforeEdit, TDataSetNotifyEvent)
    SLX_DS_EVENT(AfterEdit, TDataSetNotifyEvent)
    SLX_DS_EVENT(BeforePost, TDataSetNotifyEvent)
    SLX_DS_EVENT(AfterPost, TDataSetNotifyEvent)
    SLX_DS_EVENT(BeforeCancel, TDataSetNotifyEvent)
    SLX_DS_EVENT(AfterCancel, TDataSetNotifyEvent)
    SLX_DS_EVENT(BeforeDelete, TDataSetNotifyEvent)
    SLX_DS_EVENT(AfterDelete, TDataSetNotifyEvent)
    SLX_DS_EVENT(BeforeScroll, TDataSetNotifyEvent)
    SLX_DS_EVENT(AfterScroll, TDataSetNotifyEvent)
    SLX_DS_EVENT(BeforeRefresh, TDataSetNotifyEvent)
    SLX_DS_EVENT(AfterRefresh, TDataSetNotifyEvent)
    SLX_DS_EVENT(OnCalcFields, TDataSetNotifyEvent)
    SLX_DS_EVENT(OnNewRecord, TDataSetNotifyEvent)
    SLX_DS_EVENT(OnEditError, TDataSetErrorEvent)
    SLX_DS_EVENT(OnPostError, TDataSetErrorEvent)
    SLX_DS_EVENT(OnDeleteError, TDataSetErrorEvent)
#undef SLX_DS_EVENT

protected:
    friend class TField;
    friend class TFieldDefs;
    friend class TDataSource;
    friend class TDataLink;

    // ------------------------------------------------------------ record buffers (dataset's)
    virtual TRecordBuffer AllocRecordBuffer() = 0;
    virtual void FreeRecordBuffer(TRecordBuffer& Buffer) = 0;
    virtual void GetBookmarkData(TRecordBuffer Buffer, void* Data) {
        (void)Buffer;
        (void)Data;
    }
    virtual void SetBookmarkData(TRecordBuffer Buffer, const void* Data) {
        (void)Buffer;
        (void)Data;
    }
    virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) {
        (void)Buffer;
        return bfCurrent;
    }
    virtual void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) {
        (void)Buffer;
        (void)Value;
    }
    virtual TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) = 0;
    virtual int GetRecordSize() {
        return 0;
    }
    virtual void InitRecord(TRecordBuffer Buffer);
    virtual void InternalInitRecord(TRecordBuffer Buffer) {
        (void)Buffer;
    }
    virtual void ClearCalcFields(TRecordBuffer Buffer) {
        (void)Buffer;
    }

    // ------------------------------------------------------------ cursor (dataset's)
    virtual void OpenCursor(bool InfoQuery);
    virtual void CloseCursor();
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual bool IsCursorOpen() = 0;
    virtual void InternalInitFieldDefs() = 0;
    virtual void InternalHandleException() {}
    virtual void InternalFirst() {}
    virtual void InternalLast() {}
    virtual void InternalGotoBookmark(const void* Bookmark) {
        (void)Bookmark;
    }
    virtual void InternalSetToRecord(TRecordBuffer Buffer) {
        (void)Buffer;
    }
    virtual void InternalRefresh() {}
    virtual bool FindRecord(bool Restart, bool GoForward) {
        (void)Restart;
        (void)GoForward;
        return false;
    }

    // ------------------------------------------------------------ editing (dataset's)
    virtual void InternalEdit() {}
    virtual void InternalInsert() {}
    virtual void InternalPost() {
        CheckRequiredFields();
    }
    virtual void InternalCancel() {}
    virtual void InternalDelete() {}
    virtual void InternalAddRecord(TRecordBuffer Buffer, bool Append) {
        (void)Buffer;
        (void)Append;
    }

    // ------------------------------------------------------------ properties
    virtual bool GetCanModify() {
        return true;
    }
    virtual TDataSource* GetDataSource() {
        return nullptr;
    }

    // ------------------------------------------------------------ fields
    virtual void CreateFields();
    virtual void DestroyFields();
    // Binding: data fields take their FieldNo from FieldDefs by name;
    // calculated and blob fields get their offsets. false: unbind.
    virtual void BindFields(bool Binding);
    void SetDefaultFields(bool Value) {
        FDefaultFields = Value;
    }
    void SetBookmarkSize(int Value) {
        FBookmarkSize = Value;
    }

    // ------------------------------------------------------------ events
    virtual void DoBeforeOpen() {
        Fire(FBeforeOpen);
    }
    virtual void DoAfterOpen() {
        Fire(FAfterOpen);
    }
    virtual void DoBeforeClose() {
        Fire(FBeforeClose);
    }
    virtual void DoAfterClose() {
        Fire(FAfterClose);
    }
    virtual void DoBeforeInsert() {
        Fire(FBeforeInsert);
    }
    virtual void DoAfterInsert() {
        Fire(FAfterInsert);
    }
    virtual void DoBeforeEdit() {
        Fire(FBeforeEdit);
    }
    virtual void DoAfterEdit() {
        Fire(FAfterEdit);
    }
    virtual void DoBeforePost() {
        Fire(FBeforePost);
    }
    virtual void DoAfterPost() {
        Fire(FAfterPost);
    }
    virtual void DoBeforeCancel() {
        Fire(FBeforeCancel);
    }
    virtual void DoAfterCancel() {
        Fire(FAfterCancel);
    }
    virtual void DoBeforeDelete() {
        Fire(FBeforeDelete);
    }
    virtual void DoAfterDelete() {
        Fire(FAfterDelete);
    }
    virtual void DoBeforeScroll() {
        Fire(FBeforeScroll);
    }
    virtual void DoAfterScroll() {
        Fire(FAfterScroll);
    }
    virtual void DoBeforeRefresh() {
        Fire(FBeforeRefresh);
    }
    virtual void DoAfterRefresh() {
        Fire(FAfterRefresh);
    }
    virtual void DoOnCalcFields() {
        Fire(FOnCalcFields);
    }
    virtual void DoOnNewRecord() {
        Fire(FOnNewRecord);
    }

    // ------------------------------------------------------------ ring services
    void SetState(TDataSetState Value);
    void SetCurrentRecord(int Index);
    bool GetNextRecord();
    bool GetPriorRecord();
    int GetNextRecords();
    int GetPriorRecords();
    void ClearBuffers();
    void ActivateBuffers();
    // Moves the pointer at CurIndex to NewIndex, shifting those between.
    void MoveBuffer(int CurIndex, int NewIndex);
    void SetBufferCount(int Value);
    void UpdateBufferCount();
    int CurrentRecord() const {
        return FCurrentRecord;
    }
    void CheckCanModify();
    void CheckOperation(void (TDataSet::*Operation)(), const TDataSetErrorEvent& ErrorEvent);

private:
    void Fire(const TDataSetNotifyEvent& E) {
        if (E)
            E(this);
    }
    void DoInternalOpen();
    void FreeBuffers();
    void BeginInsertAppend();
    void EndInsertAppend();
    void AddRecord(const std::vector<Variant>& Values, bool Append);
    // The edit is over: blob fields forget that a stream changed them.
    void FreeFieldBuffers();
    void UpdateCalcFields();
    void RegisterDataSource(TDataSource* Source);
    void UnregisterDataSource(TDataSource* Source);

    TDataSetState FState = dsInactive;
    TDataSetState FDisableState = dsInactive;
    TDataEvent FEnableEvent = deDataSetChange;
    int FDisableCount = 0;
    bool FModified = false;
    bool FBOF = true;
    bool FEOF = true;
    bool FFound = false;
    bool FFiltered = false;
    bool FAutoCalcFields = true;
    bool FDefaultFields = false;
    bool FStreamedActive = false;
    bool FInternalOpenComplete = false;
    std::string FFilterText;
    TFilterRecordEvent FOnFilterRecord;
    TFieldDefs* FFieldDefs;
    TFields* FFields;
    std::vector<TDataSource*> FDataSources;
    std::vector<TRecordBuffer> FBuffers;  // FBufferCount + 1: the last is the spare
    TRecordBuffer FTempBuffer = nullptr;
    TRecordBuffer FCalcBuffer = nullptr;
    int FBufferCount = 0;
    int FRecordCount = 0;
    int FActiveRecord = 0;
    int FCurrentRecord = -1;
    int FBookmarkSize = 0;
    int FCalcFieldsSize = 0;
    int FBlobFieldCount = 0;

    TDataSetNotifyEvent FBeforeOpen, FAfterOpen, FBeforeClose, FAfterClose, FBeforeInsert,
        FAfterInsert, FBeforeEdit, FAfterEdit, FBeforePost, FAfterPost, FBeforeCancel, FAfterCancel,
        FBeforeDelete, FAfterDelete, FBeforeScroll, FAfterScroll, FBeforeRefresh, FAfterRefresh,
        FOnCalcFields, FOnNewRecord;
    TDataSetErrorEvent FOnEditError, FOnPostError, FOnDeleteError;
};

}  // namespace vcl
