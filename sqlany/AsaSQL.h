// TAsaSQL: the SQL Anywhere statement. It prepares, describes, opens and
// executes statements through the embedded-SQL client library, binds host
// variables (long values through server variables), fetches rows in blocks,
// moves through the cursor and changes rows through it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "core/SolenSQL.h"
#include "sqlany/AsaSession.h"
#include "sqlany/AsaSqlda.h"
#include "sqlany/AsaTimeStamp.h"
#include "sqlany/dblib.h"

namespace slx {

enum TAsaCursorType : int {
    actDefault,
    actDynamicScroll,
    actFixedScroll,
    actInsensitive,
    actNoScroll,
    actUnique
};

class TAsaBlobStream;

class TAsaSQL : public TSolenSQL {
public:
    explicit TAsaSQL(vcl::TComponent* AOwner);
    ~TAsaSQL() override;
    std::string ClassName() const override { return "TAsaSQL"; }

    static const TSolenPublishedProperties& PublishedProperties();

    // --- published --------------------------------------------------------
    TAsaCursorType CursorType() const { return FCursorType; }
    void SetCursorType(TAsaCursorType Value);
    TAsaTransIsolation TransIsolation() const { return FTransIsolation; }
    void SetTransIsolation(TAsaTransIsolation Value);

    // --- own operations ---------------------------------------------------
    // Runs SQL at once; prepared sides and the open cursor stay untouched.
    bool ExecuteImmediate(const std::string& SQL);
    // The server's plan of the open cursor; empty on failure.
    std::string Explain();
    bool GetResumable() const;
    void SetResumable(bool Value);
    // Refetches the current row with a lock.
    bool Lock();

    // --- state of the client side (read-only views) -----------------------
    int16_t OpenStatement() const { return FOpenStatement; }
    int16_t ExecStatement() const { return FExecStatement; }
    const std::string& CursorName() const { return FCursorName; }
    bool Resumable() const { return FResumable; }
    bool StillInProc() const { return FStillInProc; }
    bool FirstFetch() const { return FFirstFetch; }
    bool CursorTrimBlanks() const { return FCursorTrimBlanks; }
    uint8_t LibraryVersion() const { return FLibraryVersion; }
    asa::SQLDA* OutputSqlda() const { return FOutputSqlda.Get(); }
    asa::SQLDA* OpenInputSqlda() const { return FOpenInputSqlda.Get(); }
    asa::SQLDA* ExecInputSqlda() const { return FExecInputSqlda.Get(); }
    asa::SQLDA* ExecOutputSqlda() const { return FExecOutputSqlda.Get(); }

    // --- driver contract --------------------------------------------------
    void InternalLoadLibraryProcs() override;
    void InternalInitFieldDef(TSolenFieldDefs* Defs, int32_t Index, void* Descriptor,
                              int32_t LongSize) override;
    bool InternalPrepare(const std::string& SQL) override;
    bool InternalPrepareOpen(const std::string& SQL) override;
    bool InternalDescribePrepare() override;
    bool InternalBindOpenVariables(vcl::TStrings* BlobVariables) override;
    bool InternalIsUniDirectional() override;
    bool InternalOpen(bool ReadOnly, vcl::TStrings* BlobVariables) override;
    bool InternalDescribeOpen(bool ReadOnly) override;
    void InternalClose() override;
    void InternalUnprepareOpen() override;
    bool InternalPrepareExecute(const std::string& SQL) override;
    bool InternalBindExecVariables(vcl::TStrings* BlobVariables) override;
    bool InternalExecute(vcl::TStrings* BlobVariables) override;
    void InternalUnprepareExecute() override;
    int32_t InternalGetVariableLength(TSolenFieldTypes FieldType) override;
    int32_t InternalGetVariableExtType(TSolenFieldTypes FieldType) override;
    // Descriptor: the int16_t statement number; Descriptor2: the TAsaSqlda
    // that receives the new descriptor.
    bool InternalBindVariables(void* Descriptor, TSolenVariableDefs* Defs, void* Descriptor2,
                               vcl::TStrings* BlobVariables) override;
    bool InternalBindOutVariables(void* Descriptor, TSolenVariableDefs* Defs, void* Descriptor2,
                                  vcl::TStrings* BlobVariables) override;
    bool InternalFetchFirst() override;
    bool InternalFetchNext() override;
    bool InternalMoveToFirst() override;
    bool InternalMoveToLast() override;
    bool InternalMoveTo(int32_t Row) override;
    TSolenBlobStream* InternalCreateBlobStream(const std::string& FieldName) override;
    bool GetStillInProc() override;
    std::string GetTableName() override;
    vcl::Variant GetFieldData(const uint8_t* Buffer, int32_t Offset, int32_t Size,
                              TSolenFieldTypes FieldType, TSolenBlobStream* Blob) override;
    void PutFieldData(uint8_t* Buffer, int32_t Offset, int32_t Size, TSolenFieldTypes FieldType,
                      const vcl::Variant& Value, TSolenBlobStream* Blob) override;
    bool Resume() override;
    bool First() override;
    bool Last() override;
    bool Next() override;
    bool Curr() override;
    bool Prev() override;
    bool Modify() override;
    bool Append() override;
    bool Delete() override;
    bool GetNullIndicator(const uint8_t* Indicators, int32_t FieldNo) override;
    void PutNullIndicator(uint8_t* Indicators, int32_t FieldNo, bool IsNull) override;
    bool GetBlobTruncIndicator(const uint8_t* Indicators, int32_t FieldNo) override;

    // --- helpers shared by the statement's files ---------------------------
    bool IsBlobTruncated(TSolenBlobStream* Blob);
    void InternalDropStatement(int16_t& Number);
    void InternalAutoCommit();
    // Values: Null, or a Variant array of values bound to the text's markers.
    bool InternalLocalExecute(const std::string& SQL, const vcl::Variant& Values);
    bool InternalCreateBlobVariable(const std::string& Name, const uint8_t* Data, int32_t Length);
    void InternalDropBlobVariables(vcl::TStrings* Names);
    // Drops without raising and keeps the last error as it was: for clean-up
    // on a path that already failed.
    void DropBlobVariablesQuietly(vcl::TStrings* Names);
    void DropVariableQuietly(const std::string& Name);
    void ConvertFetchedBuffers();
    void TrimFetchBuffer();

    // Descriptors from the library, owned; empty when none could be had.
    TAsaSqlda NewSqlda(unsigned Count);
    TAsaSqlda NewSqldaNoInd(unsigned Count);
    // Gives Da data buffers of its sqllen sizes: the filled descriptor takes
    // Da over; when the buffers cannot be had it is empty and Da stays.
    TAsaSqlda FillSqlda(TAsaSqlda& Da);

    // Calls a dbpp_ entry point in the library's calling form: the active
    // SQLCA first and, below version 7, the legacy context after it.
    template <class... A, class... P>
    void Call(void (*Fn)(asa::SQLCA*, A...), P&&... Args) {
        AsaCallDbpp(Fn, AsaUsesLegacyForm(FLibraryVersion), FLegacyContext, Sqlca(),
                    std::forward<P>(Args)...);
    }
    asa::SQLCA* Sqlca() const;
    TAsaSession* AsaSession() const;
    int32_t SqlCode() const { return Sqlca()->sqlcode; }
    int32_t SqlErrd2() const { return Sqlca()->sqlerrd[2]; }

private:
    friend class TAsaBlobStream;

    void DescribeColumns(int32_t Count, bool Prepared);
    void PrepareCall(int16_t& Number, const std::string& SQL);
    void ClearFetchBuffer();
    void TakeRows(bool NoRows);
    void Shrink();
    int32_t FetchedRows() const;
    void ArrayFetch(uint16_t Kind, int32_t Offset);
    void Position(uint16_t Kind, int32_t Offset, uint16_t Option);
    // True when the last status check tore the connection down: the
    // statement's buffers are gone and the operation must stop.
    bool ConnectionLost() const;
    void CheckCursorOpened();
    void CheckCursorWritable();
    // Sends a long column's stream through a server variable named after the
    // column; false when the variable could not be made.
    bool BindBlobColumn(TSolenFieldDef* D, asa::SQLVAR& Var, vcl::TStrings* Names,
                        std::deque<std::string>& NameTexts);
    // Runs the change's closing sequence: drop Names, commit, report.
    bool FinishChange(vcl::TStrings* Names);
    // Finds the descriptor of an unsigned column slot; none for others.
    const TSolenFieldDef* UnsignedDefAt(const uint8_t* Buffer, int32_t Offset) const;
    // The record field at Offset of Buffer (the current or old record) is null.
    bool IsNullSlot(const uint8_t* Buffer, int32_t Offset);
    // Value for unsigned slot D of Bits bits; raises when it does not fit.
    uint64_t UnsignedToWrite(const vcl::Variant& Value, const TSolenFieldDef* D, int Bits);
    bool IsVariableBuffer(const uint8_t* Buffer) const;
    // The reader of a result column's record slot; none where GetFieldData
    // must look beyond the slot (unsigned columns, bytes, long values).
    static TSolenSlotReader SlotReaderFor(TSolenFieldTypes FieldType, int32_t ExtType);
    // GetFieldData's cold half, for the types and cases its hot switch leaves:
    // unsigned columns, bytes and long values.
    vcl::Variant GetOtherFieldData(const uint8_t* Buffer, int32_t Offset, int32_t Size,
                                   TSolenFieldTypes FieldType, TSolenBlobStream* Blob);

    void* FLegacyContext = nullptr;
    uint8_t FLibraryVersion = 0;
    TAsaSqlda FOutputSqlda;
    TAsaSqlda FOpenInputSqlda;
    int16_t FOpenStatement = 0;
    TAsaSqlda FExecInputSqlda;
    TAsaSqlda FExecOutputSqlda;
    int16_t FExecStatement = 0;
    bool FResumable = false;
    bool FCursorTrimBlanks = false;
    std::string FCursorName;
    TAsaCursorType FCursorType = actDefault;
    TAsaTransIsolation FTransIsolation = atUnchanged;
    bool FStillInProc = false;
    bool FFirstFetch = false;
    // Some result column or output variable is unsigned (612, 620).
    bool FHasUnsigned = false;
    // sqlerrd[2] as the last fetch or positioning left it.
    int32_t FCallErrd2 = 0;
    // Names of the server variables that descriptor entries of type 600
    // point at; they must stay put while the descriptor is in use.
    std::deque<std::string> FOpenBlobNames;
    std::deque<std::string> FExecBlobNames;

public:
    // --- entry points, in binding order -----------------------------------
    // The statement's entries of sqlany/dblib.def, bound on load.
#define SLX_DBLIB_CALL(name, user, ...) SLX_DBLIB_FOR_STATEMENT_##user(asa::T##name name = nullptr;)
#define SLX_DBLIB_DBPP SLX_DBLIB_CALL
#include "sqlany/dblib.def"
};

}  // namespace slx
