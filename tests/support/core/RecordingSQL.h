// A test driver behind TSolenSQL: implements the 41 statement slots over an
// in-memory result (fake columns and rows), records the slot calls in order
// and can be told to make a slot fail. Used together with TRecordingSession.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/SlxBase.h"
#include "core/SolenBlob.h"
#include "core/SolenSQL.h"
#include "support/core/CallLog.h"
#include "support/core/RecordingSession.h"

namespace slxtest {

// One result column (or output variable) the fake server describes.
struct TFakeColumn {
    std::string Name;
    slx::TSolenFieldTypes Type = slx::stInteger;
    // Slot bytes; memo and blob columns take the describe's long size instead.
    int32_t Size = 4;
    slx::TSolenKeyIndicator Key = slx::kiRegularField;
};

using TFakeRow = std::vector<vcl::Variant>;

class TRecordingSQL;

// Blob stream that loads the current row's value of its column on demand,
// as a driver's stream would load it from the server.
class TRecordingBlobStream : public slx::TSolenBlobStream {
public:
    using slx::TSolenBlobStream::TSolenBlobStream;
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t GetBlobSize() override;
    // Number of loads from the fake server.
    int Loads = 0;
};

class TRecordingSQL : public slx::TSolenSQL, public TCallLog {
public:
    explicit TRecordingSQL(vcl::TComponent* AOwner = nullptr);
    void BeforeDestruction() override;

    // Slots named here return false (or do nothing).
    std::set<std::string> FailSlots;
    // Slots named here raise ESolenException("<slot> failed", -1).
    std::set<std::string> RaiseSlots;

    // The fake result of every cursor text.
    std::vector<TFakeColumn> Columns;
    std::vector<TFakeRow> Rows;
    // Output variables described at the execute side's bind, and the values
    // the execute writes into them.
    std::vector<TFakeColumn> OutColumns;
    TFakeRow OutValues;
    int32_t RowsToReport = 0;
    bool UniDirectional = false;
    // Buffer bytes of a host variable of each type (InternalGetVariableLength).
    std::map<slx::TSolenFieldTypes, int32_t> VariableLength;

    void RecordEvents();
    // Value of the named column in the row the cursor stands on (Empty when none).
    vcl::Variant CurrentValue(const std::string& Column) const;
    int32_t Cursor() const { return FCursor; }

    // Test access to fields the driver keeps.
    void SetFetchCountForTest(int32_t N) { FFetchCount = N; }
    void CallAllocOpenBuffer() { InternalAllocOpenBuffer(); }
    void CallInternalOpen(bool RO) { slx::TSolenSQL::InternalOpen(RO, nullptr); }
    slx::TSolenSession* CallNeedSession() const { return NeedSession(); }

    // --- contract
    void InternalLoadLibraryProcs() override;
    void InternalInitFieldDef(slx::TSolenFieldDefs* Defs, int32_t Index, void* Descriptor,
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
    int32_t InternalGetVariableLength(slx::TSolenFieldTypes FieldType) override;
    int32_t InternalGetVariableExtType(slx::TSolenFieldTypes FieldType) override;
    bool InternalBindVariables(void* Descriptor, slx::TSolenVariableDefs* Defs, void* Descriptor2,
                               vcl::TStrings* BlobVariables) override;
    bool InternalBindOutVariables(void* Descriptor, slx::TSolenVariableDefs* Defs,
                                  void* Descriptor2, vcl::TStrings* BlobVariables) override;
    bool InternalFetchFirst() override;
    bool InternalFetchNext() override;
    bool InternalMoveToFirst() override;
    bool InternalMoveToLast() override;
    bool InternalMoveTo(int32_t Row) override;
    slx::TSolenBlobStream* InternalCreateBlobStream(const std::string& FieldName) override;
    vcl::Variant GetFieldData(const uint8_t* Buffer, int32_t Offset, int32_t Size,
                              slx::TSolenFieldTypes FieldType,
                              slx::TSolenBlobStream* Blob) override;
    void PutFieldData(uint8_t* Buffer, int32_t Offset, int32_t Size,
                      slx::TSolenFieldTypes FieldType, const vcl::Variant& Value,
                      slx::TSolenBlobStream* Blob) override;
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

private:
    // Records the call; true when the slot is told to fail (raises for RaiseSlots).
    bool Fails(const std::string& Slot);
    void NeedOpen();
    void NeedWritable();
    bool LoadRow(int32_t Row);
    TFakeRow RecordValues();

    int32_t FCursor = -1;
};

// A recording session with one recording statement bound to it; both are
// freed (statement first) unless a test frees them itself.
struct TSqlRig {
    TSqlRig();
    ~TSqlRig();
    TSqlRig(const TSqlRig&) = delete;
    TSqlRig& operator=(const TSqlRig&) = delete;
    void FreeSql();
    void FreeSession();

    TRecordingSession* Session = nullptr;
    TRecordingSQL* Sql = nullptr;
};

}  // namespace slxtest
