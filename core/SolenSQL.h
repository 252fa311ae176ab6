// TSolenSQL: the driver-neutral SQL statement component. It keeps the state
// of a cursor side and an execute side, the row buffers the driver fills, the
// column and host-variable descriptors and the blob streams of long columns.
// Its public operations check state and call the driver contract slots.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/SlxMessages.h"
#include "core/SlxPublished.h"
#include "core/SolenFieldDefs.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Variants.h"

namespace vcl {
class TPicture;
}  // namespace vcl

namespace slx {

class TSolenSession;
class TSolenBlobStream;
class TSolenBlobManager;

// Parameter values of an open or execute: one Variant per host variable.
// An empty list, or one whose only element is Null or Empty (SlxEmptyParam),
// means no values.
using TSolenValues = std::vector<vcl::Variant>;

// What each host variable of a list was made as. Kept between runs, so that
// values of the same kinds go into the variables without being typed anew.
struct TSolenVariablePlanSlot {
    TSolenFieldTypes FieldType;
    int32_t Size;
};
using TSolenVariablePlan = std::vector<TSolenVariablePlanSlot>;

class TSolenSQL : public vcl::TComponent {
public:
    explicit TSolenSQL(vcl::TComponent* AOwner);
    ~TSolenSQL() override;

    // The base rows of every statement's published properties.
    static const TSolenPublishedProperties& PublishedProperties();

    // --- session link, settings, errors -----------------------------------
    // The bound session; none in the IDE when none is bound, otherwise
    // raises SLX_ERR_SESS_NIL.
    TSolenSession* GetSession() const;
    TSolenSession* Session() const { return GetSession(); }
    // The reference without any test.
    TSolenSession* GetSessionObject() const { return FSession; }
    void SetSession(TSolenSession* Value);

    bool WantExceptions() const { return FWantExceptions; }
    void SetWantExceptions(bool Value) { FWantExceptions = Value; }
    int32_t BlobSize() const { return FBlobSize; }
    void SetBlobSize(int32_t N);  // ignored outside 0..32763
    int32_t MaxFetchCount() const { return FMaxFetchCount; }
    void SetMaxFetchCount(int32_t N);  // ignored outside 1..1000
    int32_t RowsProcessed() const { return FRowsProcessed; }
    void SetRowsProcessed(int32_t N) { FRowsProcessed = N; }

    std::string GetLastError() const;
    int32_t GetLastErrorCode() const;

    bool Check(bool RaiseOnError);
    void CheckPushError();
    bool CheckPopError(bool RaiseOnError);
    [[noreturn]] void RaiseLastError(ESolenExceptionClass ExceptionClass, const std::string& Msg,
                                     int32_t Code);

    // --- state ------------------------------------------------------------
    bool LibraryInvalid() const { return FLibraryInvalid; }
    uint8_t* RowBuffer() const { return FRowBuffer.get(); }
    uint8_t* RecordBuffer() const { return FRecordBuffer.get(); }
    // The old record and its indicators; taken out of the row buffer first
    // when the driver left them there (DeferOldRecord).
    uint8_t* OldRecordBuffer() const {
        TakeOldRecord();
        return FOldRecordBuffer.get();
    }
    uint8_t* RowIndicators() const { return FRowIndicators.get(); }
    uint8_t* Indicators() const { return FIndicators.get(); }
    uint8_t* OldIndicators() const {
        TakeOldRecord();
        return FOldIndicators.get();
    }
    bool ReadOnly() const { return FReadOnly; }
    bool CursorPrepared() const { return FCursorPrepared; }
    bool ExecPrepared() const { return FExecPrepared; }
    bool Opened() const { return FOpened; }
    const std::string& OpenSQL() const { return FOpenSQL; }
    const std::string& ExecSQL() const { return FExecSQL; }
    TSolenFieldDefs* FieldDefs() const { return FFieldDefs.get(); }
    TSolenVariableDefs* OpenVariables() const { return FOpenVariables.get(); }
    TSolenVariableDefs* ExecVariables() const { return FExecVariables.get(); }
    TSolenVariableDefs* OutVariables() const { return FOutVariables.get(); }
    TSolenBlobManager* BlobManager() const { return FBlobManager.get(); }
    vcl::TStringList* BlobVariables() const { return FBlobVariables.get(); }
    int32_t FetchCount() const { return FFetchCount; }
    int32_t RowCapacity() const { return FRowCapacity; }
    int32_t BufferRow() const { return FBufferRow; }
    int32_t BufferRowCount() const { return FBufferRowCount; }
    int32_t RowNo() const { return FRowNo; }
    int32_t RecordSize() const { return FRecordSize; }
    int32_t IndicatorSize() const { return FIndicatorSize; }
    int32_t RowCount() const { return FRowCount; }
    // RowCount is the result's size. When it is not (row counts off), rows
    // reached from the end are numbered from the end: -2 the last row, -3 the
    // one before it, and so on (-1, as from the start, is no row).
    bool RowCountKnown() const { return FRowCountKnown; }
    // RowNo counts from the end (then RowNo -1 is past the last row).
    bool RowFromEnd() const { return FRowFromEnd; }
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }

    // --- events -----------------------------------------------------------
    const vcl::TNotifyEvent& AfterOpen() const { return FAfterOpen; }
    void SetAfterOpen(vcl::TNotifyEvent Value) { FAfterOpen = std::move(Value); }
    const vcl::TNotifyEvent& BeforeOpen() const { return FBeforeOpen; }
    void SetBeforeOpen(vcl::TNotifyEvent Value) { FBeforeOpen = std::move(Value); }
    const vcl::TNotifyEvent& AfterClose() const { return FAfterClose; }
    void SetAfterClose(vcl::TNotifyEvent Value) { FAfterClose = std::move(Value); }
    const vcl::TNotifyEvent& BeforeClose() const { return FBeforeClose; }
    void SetBeforeClose(vcl::TNotifyEvent Value) { FBeforeClose = std::move(Value); }
    const vcl::TNotifyEvent& AfterPrepare() const { return FAfterPrepare; }
    void SetAfterPrepare(vcl::TNotifyEvent Value) { FAfterPrepare = std::move(Value); }
    const vcl::TNotifyEvent& AfterUnprepare() const { return FAfterUnprepare; }
    void SetAfterUnprepare(vcl::TNotifyEvent Value) { FAfterUnprepare = std::move(Value); }

    // --- life cycle -------------------------------------------------------
    bool Prepare(const std::string& SQL);
    bool PrepareOpen(const std::string& SQL);
    bool PrepareExecute(const std::string& SQL);
    bool Open(const std::string& SQL, const TSolenValues& Values, bool ReadOnly);
    bool OpenRead(const std::string& SQL, const TSolenValues& Values = {});
    bool OpenWrite(const std::string& SQL, const TSolenValues& Values = {});
    bool OpenPrepared(const TSolenValues& Values, bool ReadOnly);
    bool OpenReadPrepared(const TSolenValues& Values = {});
    bool OpenWritePrepared(const TSolenValues& Values = {});
    bool Describe(const std::string& SQL);
    void Close();
    void UnprepareOpen();
    void UnprepareExecute();
    void Unprepare();
    bool Execute(const std::string& SQL, const TSolenValues& Values = {});
    bool ExecutePrepared(const TSolenValues& Values = {});
    // Value of an output (or else input) host variable, by position or name.
    vcl::Variant GetOutVar(const vcl::Variant& Index);

    bool MoveToFirst();
    bool MoveToLast();
    bool MoveTo(int32_t Row);

    // Binds the client library and this statement's entry points when needed.
    void InternalNeedLibrary();
    void InternalInvalidateLibrary() { FLibraryInvalid = true; }
    // The value-array rule: Null for no values, else a Variant array.
    vcl::Variant InternalCheckVarValues(const TSolenValues& Values) const;
    void InternalAllocOpenBuffer();
    void InternalFreeOpenBuffer();
    // Records SQL as the session's LastStatement, then converts it to OEM
    // when the session converts.
    void StatementToOem(std::string& SQL);

    // --- host variables ---------------------------------------------------
    TSolenFieldTypes InternalGetVariableTypeAndLength(const vcl::Variant& V, int32_t& Len);
    bool InternalNeedNewVariables(const vcl::Variant& V, TSolenVariableDefs* Defs);
    void InternalSetVariables(const vcl::Variant& V, TSolenVariableDefs* Defs);
    TSolenFieldDef* InternalAddFieldDef(TSolenFieldDefs* Defs, const std::string& Name,
                                        TSolenFieldTypes FieldType, int32_t ExtType, int32_t Size,
                                        int32_t Length, int32_t Precision, int32_t Decimals,
                                        bool Nulls, TSolenKeyIndicator KeyIndicator);
    // Integer codes accept any ordinal kind; every other code its exact type.
    static bool CheckVarType(const vcl::Variant& V, uint16_t VarType);

    // --- columns of the current record ------------------------------------
    // Field: an ordinal Variant is a position, anything else a name.
    TSolenFieldDef* GetField(const vcl::Variant& Field) const;
    bool FindField(const std::string& Name) const;
    int32_t GetFieldCount() const;
    std::string GetFieldName(int32_t Index) const;
    TSolenFieldTypes GetFieldType(const vcl::Variant& Field) const;
    int32_t GetFieldSize(const vcl::Variant& Field) const;
    int32_t GetFieldLength(const vcl::Variant& Field) const;
    int32_t GetFieldPrecision(const vcl::Variant& Field) const;
    int32_t GetFieldDecimals(const vcl::Variant& Field) const;
    bool GetFieldNulls(const vcl::Variant& Field) const;
    bool IsFieldNull(const vcl::Variant& Field);
    bool IsFieldDirty(const vcl::Variant& Field);
    bool IsDirty();
    bool CanModify() const { return FOpened && !FReadOnly; }
    vcl::Variant GetFieldValue(const vcl::Variant& Field);
    vcl::Variant GetOldValue(const vcl::Variant& Field);
    void SetFieldValue(const vcl::Variant& Field, const vcl::Variant& Value);
    void ClearField(const std::string& Name);
    void ClearFieldNotNull(const std::string& Name);
    void Clear();
    void ClearNotNull();
    void InternalClearField(TSolenFieldDef* Def, bool SetNull);

    // --- long values, streams and pictures --------------------------------
    void StreamToBlob(const vcl::Variant& Column, vcl::TStream* Stream);
    void BlobToStream(const vcl::Variant& Column, vcl::TStream* Stream);
    void GraphicToBlob(const vcl::Variant& Column, vcl::TPicture* Picture,
                       TSolenGraphicType GraphicType);
    void BlobToGraphic(const vcl::Variant& Column, vcl::TPicture* Picture,
                       TSolenGraphicType GraphicType);

    // Conversions that never raise; a failed conversion gives the zero value.
    static std::string SetVarToStr(const vcl::Variant& V);
    static int32_t SetVarToInt(const vcl::Variant& V);
    static int64_t SetVarToInt64(const vcl::Variant& V);
    static double SetVarToFloat(const vcl::Variant& V);
    static bool SetVarToBoolean(const vcl::Variant& V);
    static vcl::TDateTime SetVarToDateTime(const vcl::Variant& V);
    // Variant byte array of P's first Len bytes; Null when Len < 1.
    static vcl::Variant StrToVarByte(const void* P, int32_t Len);
    static vcl::Variant StreamToVarByte(vcl::TMemoryStream* Stream);
    static std::string StreamToStr(vcl::TMemoryStream* Stream);

    // --- driver contract, in slot order -----------------------------------
    virtual void InternalLoadLibraryProcs() = 0;  // 1
    // Descriptor is the driver's own client descriptor.
    virtual void InternalInitFieldDef(TSolenFieldDefs* Defs, int32_t Index, void* Descriptor,
                                      int32_t LongSize) = 0;                     // 2
    virtual bool InternalPrepare(const std::string& SQL) = 0;                    // 3
    virtual bool InternalPrepareOpen(const std::string& SQL);                    // 4
    virtual bool InternalDescribePrepare() = 0;                                  // 5
    virtual bool InternalBindOpenVariables(vcl::TStrings* BlobVariables) = 0;    // 6
    virtual bool InternalIsUniDirectional() = 0;                                 // 7
    virtual bool InternalOpen(bool ReadOnly, vcl::TStrings* BlobVariables);      // 8
    virtual bool InternalDescribeOpen(bool ReadOnly) = 0;                        // 9
    virtual void InternalClose();                                                // 10
    virtual void InternalUnprepareOpen();                                        // 11
    virtual bool InternalPrepareExecute(const std::string& SQL);                 // 12
    virtual bool InternalBindExecVariables(vcl::TStrings* BlobVariables) = 0;    // 13
    virtual bool InternalExecute(vcl::TStrings* BlobVariables) = 0;              // 14
    virtual void InternalUnprepareExecute();                                     // 15
    virtual int32_t InternalGetVariableLength(TSolenFieldTypes FieldType) = 0;   // 16
    virtual int32_t InternalGetVariableExtType(TSolenFieldTypes FieldType) = 0;  // 17
    // Descriptor and Descriptor2 are the driver's own (statement and client
    // descriptor references for SQL Anywhere).
    virtual bool InternalBindVariables(void* Descriptor, TSolenVariableDefs* Defs,
                                       void* Descriptor2, vcl::TStrings* BlobVariables) = 0;  // 18
    virtual bool InternalBindOutVariables(void* Descriptor, TSolenVariableDefs* Defs,
                                          void* Descriptor2,
                                          vcl::TStrings* BlobVariables) = 0;               // 19
    virtual bool InternalFetchFirst() = 0;                                                 // 20
    virtual bool InternalFetchNext() = 0;                                                  // 21
    virtual bool InternalMoveToFirst() = 0;                                                // 22
    virtual bool InternalMoveToLast() = 0;                                                 // 23
    virtual bool InternalMoveTo(int32_t Row) = 0;                                          // 24
    virtual TSolenBlobStream* InternalCreateBlobStream(const std::string& FieldName) = 0;  // 25
    virtual bool GetStillInProc();                                                         // 26
    virtual std::string GetTableName();                                                    // 27
    virtual vcl::Variant GetFieldData(const uint8_t* Buffer, int32_t Offset, int32_t Size,
                                      TSolenFieldTypes FieldType,
                                      TSolenBlobStream* Blob) = 0;  // 28
    virtual void PutFieldData(uint8_t* Buffer, int32_t Offset, int32_t Size,
                              TSolenFieldTypes FieldType, const vcl::Variant& Value,
                              TSolenBlobStream* Blob) = 0;                                 // 29
    virtual bool Resume();                                                                 // 30
    virtual bool First() = 0;                                                              // 31
    virtual bool Last() = 0;                                                               // 32
    virtual bool Next() = 0;                                                               // 33
    virtual bool Curr() = 0;                                                               // 34
    virtual bool Prev() = 0;                                                               // 35
    virtual bool Modify() = 0;                                                             // 36
    virtual bool Append() = 0;                                                             // 37
    virtual bool Delete() = 0;                                                             // 38
    virtual bool GetNullIndicator(const uint8_t* Indicators, int32_t FieldNo) = 0;         // 39
    virtual void PutNullIndicator(uint8_t* Indicators, int32_t FieldNo, bool IsNull) = 0;  // 40
    virtual bool GetBlobTruncIndicator(const uint8_t* Indicators, int32_t FieldNo) = 0;    // 41

protected:
    void BeforeDestruction() override;
    bool Destroying() const;
    // The session for an operation that cannot go on without one: raises
    // SLX_ERR_SESS_NIL also where GetSession would hand back none (IDE).
    TSolenSession* NeedSession() const;
    // The old record is row Row of the row buffer, as fetched: it is copied
    // into OldRecordBuffer and OldIndicators only when someone asks for them,
    // or before the row buffer is written again (TakeOldRecord).
    void DeferOldRecord(int32_t Row) { FOldRecordRow = Row; }
    void TakeOldRecord() const {
        if (FOldRecordRow >= 0)
            CopyOldRecord();
    }

    // Fields the driver maintains directly.
    TSolenSession* FSession = nullptr;
    bool FLibraryInvalid = true;
    std::unique_ptr<uint8_t[]> FRowBuffer;
    std::unique_ptr<uint8_t[]> FRecordBuffer;
    std::unique_ptr<uint8_t[]> FOldRecordBuffer;
    std::unique_ptr<uint8_t[]> FRowIndicators;
    std::unique_ptr<uint8_t[]> FIndicators;
    std::unique_ptr<uint8_t[]> FOldIndicators;
    bool FReadOnly = false;
    bool FCursorPrepared = false;
    bool FExecPrepared = false;
    bool FOpened = false;
    std::string FOpenSQL;
    std::string FExecSQL;
    std::unique_ptr<TSolenFieldDefs> FFieldDefs;
    std::unique_ptr<TSolenVariableDefs> FOpenVariables;
    std::unique_ptr<TSolenVariableDefs> FExecVariables;
    std::unique_ptr<TSolenVariableDefs> FOutVariables;
    int32_t FFetchCount = 0;
    int32_t FRowCapacity = 0;
    int32_t FBufferRow = 0;
    int32_t FBufferRowCount = 0;
    int32_t FRowNo = 0;
    int32_t FRecordSize = 0;
    int32_t FIndicatorSize = 0;
    int32_t FRowCount = 0;
    bool FRowCountKnown = true;
    bool FRowFromEnd = false;
    bool FBof = false;
    bool FEof = false;
    bool FWantExceptions = false;
    std::unique_ptr<TSolenBlobManager> FBlobManager;
    int32_t FBlobSize = 0;
    vcl::TNotifyEvent FAfterOpen;
    vcl::TNotifyEvent FBeforeOpen;
    vcl::TNotifyEvent FAfterClose;
    vcl::TNotifyEvent FBeforeClose;
    vcl::TNotifyEvent FAfterPrepare;
    vcl::TNotifyEvent FAfterUnprepare;
    int32_t FRowsProcessed = 0;
    int32_t FMaxFetchCount = 25;
    std::unique_ptr<vcl::TStringList> FBlobVariables;

private:
    friend class TSolenSession;

    std::string ReuseOrUnprepareOpen(const std::string& SQL, bool ForceNew);
    void NeedCursorPrepared();
    bool OpenCommon(bool ReadOnly, bool FetchRow, const TSolenValues& Values, bool NeedPrepare,
                    const std::string& S);
    bool ExecuteCommon(const TSolenValues& Values, bool NeedPrepare, const std::string& S);
    // What every repositioning does first: the open check and clearing the
    // rows of the fetch buffer that the move refills.
    void BeginMove();
    // The value-array rule and InternalSetVariables, without building the
    // array for a plain list of values.
    void SetVariables(const TSolenValues& Values, TSolenVariableDefs* Defs,
                      TSolenVariablePlan& Plan);
    TSolenFieldDef* NeedField(const vcl::Variant& Field);
    TSolenBlobStream* FieldBlob(TSolenFieldDef* Def);
    // GetFieldValue for what its fast path leaves: names, misses, long values.
    vcl::Variant ReadFieldValue(const vcl::Variant& Field);
    static std::string VarText(const vcl::Variant& V);
    void CopyOldRecord() const;

    // Row of the row buffer that still is to be copied into the old record;
    // -1 when the old record buffers hold it already.
    mutable int32_t FOldRecordRow = -1;

    TSolenVariablePlan FOpenPlan;
    TSolenVariablePlan FExecPlan;
};

}  // namespace slx
