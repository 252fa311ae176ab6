// A small in-memory dataset for the framework's own tests: it overrides the
// record-buffer operations the way a real dataset does and logs the calls.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/db/DB.h"

namespace dbtest {

using namespace vcl;

struct MemColumn {
    std::string Name;
    TFieldType Type;
    int Size = 0;
};

// Record buffer: the row (per column one null byte, then the field buffer of
// DataSize bytes), the calculated fields, an 8-byte bookmark (32-bit row, flag
// byte). Blob values live beside the buffer, keyed by its address.
class TMemDataSet : public TDataSet {
public:
    explicit TMemDataSet(TComponent* AOwner = nullptr) : TDataSet(AOwner) {}
    // Tests keep datasets on the stack: close through the overrides while they exist.
    ~TMemDataSet() override {
        if (FreeStarted())
            return;
        try {
            Close();
        } catch (...) {
        }
    }

    std::vector<MemColumn> Columns;
    // Rows as the store holds them; each value in the column's field buffer
    // format, a null value as an empty string.
    struct Row {
        std::vector<std::string> Values;
        std::vector<bool> Null;
    };
    std::vector<Row> Rows;
    // Calls of the overrides, in order ("InternalOpen", "GetRecord(next)" ...).
    std::vector<std::string> Calls;
    // Overrides that raise EDatabaseError "<name> failed" while the count lasts.
    std::map<std::string, int> FailNext;
    bool CanModifyFlag = true;
    TDataSource* MasterSource = nullptr;

    // Appends a row from values given as Variants through a field-less encoding.
    void AddRow(const std::vector<Variant>& Values);
    std::string StoredValue(int Row, int Col) const;  // the stored value's text
    int Cursor() const { return FCursor; }
    int OpenCount = 0;
    // What InternalOpen saw.
    TDataSetState StateAtOpen = dsInactive;
    bool ActiveAtOpen = true;

    // Field buffer bytes of Value for column Col (the formats of the framework).
    std::string Encode(int Col, const Variant& Value) const;
    Variant Decode(int Col, const std::string& Bytes) const;

    TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
    bool GetFieldData(TField* Field, void* Buffer) override;
    void SetFieldData(TField* Field, const void* Buffer) override;
    bool BookmarkValid(const uint8_t* Bookmark) override;
    int CompareBookmarks(const uint8_t* Bookmark1, const uint8_t* Bookmark2) override;
    int GetRecordCount() override;
    int GetRecNo() override;
    void SetRecNo(int Value) override;
    bool IsSequenced() override { return !(Filtered() && OnFilterRecord()); }

    using TDataSet::Buffers;
    using TDataSet::SetBufferCount;

protected:
    TRecordBuffer AllocRecordBuffer() override;
    void FreeRecordBuffer(TRecordBuffer& Buffer) override;
    void GetBookmarkData(TRecordBuffer Buffer, void* Data) override;
    void SetBookmarkData(TRecordBuffer Buffer, const void* Data) override;
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override;
    void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override;
    TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;
    int GetRecordSize() override { return FRowSize; }
    void InternalInitRecord(TRecordBuffer Buffer) override;
    void ClearCalcFields(TRecordBuffer Buffer) override;
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() override { return FOpen; }
    void InternalInitFieldDefs() override;
    void InternalHandleException() override { Calls.push_back("InternalHandleException"); }
    void InternalFirst() override;
    void InternalLast() override;
    void InternalGotoBookmark(const void* Bookmark) override;
    void InternalSetToRecord(TRecordBuffer Buffer) override;
    void InternalRefresh() override;
    bool FindRecord(bool Restart, bool GoForward) override;
    void InternalEdit() override;
    void InternalPost() override;
    void InternalCancel() override;
    void InternalDelete() override;
    void InternalAddRecord(TRecordBuffer Buffer, bool Append) override;
    bool GetCanModify() override { return CanModifyFlag; }
    TDataSource* GetDataSource() override { return MasterSource; }

private:
    void Log(const std::string& Call);
    int ColOffset(int Col) const { return FOffsets[size_t(Col)]; }
    int ColSize(int Col) const;
    bool RecBuf(TRecordBuffer& Buffer);
    int BookmarkRow(TRecordBuffer Buffer) const;
    void FillBuffer(TRecordBuffer Buffer, int Row);
    void StoreBuffer(TRecordBuffer Buffer, int Row);
    bool Accepted(TRecordBuffer Buffer);
    std::vector<std::string>& BlobsOf(TRecordBuffer Buffer) { return FBlobs[Buffer]; }
    friend class TMemBlobStream;

    bool FOpen = false;
    int FCursor = -1;  // -1 before the first row, Rows.size() after the last
    int FRowSize = 0;
    int FBookmarkOffset = 0;
    int FBufSize = 0;
    std::vector<int> FOffsets;
    std::map<TRecordBuffer, std::vector<std::string>> FBlobs;
    TRecordBuffer FFilterBuffer = nullptr;
    std::vector<uint8_t> FOldBuffer;
};

}  // namespace dbtest
