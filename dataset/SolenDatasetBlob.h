// TSolenDatasetBlobStream: a memo or blob field's value in one record buffer,
// read and written through the statement's blob stream for the column, with
// the record's null indicator kept in step and a read value cached per record.
#pragma once

#include <string>

#include "core/SolenBlob.h"
#include "platform/db/Fields.h"

namespace slx {

class TSolenDataset;

/// A memo or blob field's value in one record buffer, read and written through
/// the statement's blob stream for the column, with the record's null
/// indicator kept in step and a read value cached per record.
class TSolenDatasetBlobStream : public vcl::TStream {
public:
    using vcl::TStream::Seek;

    /// A stream over Field's value in the active record; bmWrite empties the
    /// value first. Raises SSlxNoFieldAccess inside a filter and, for writing,
    /// SFieldReadOnly for a read-only field or SNotEditing outside Edit and Insert.
    TSolenDatasetBlobStream(vcl::TBlobField* Field, vcl::TBlobStreamMode Mode);
    /// A write stream that changed the value marks the field modified.
    ~TSolenDatasetBlobStream() override;

    /// Copies up to Count bytes of the value from the position on; returns how many.
    int32_t Read(void* Data, int32_t Count) override;
    /// Refused on a stream opened for reading.
    /// (SSlxBlobReadOnlyStream). Otherwise writes Count bytes into the value at the
    /// position, marks the column NULL or not as the value is, and returns the
    /// bytes written.
    int32_t Write(const void* Data, int32_t Count) override;
    /// The cached position stays between 0 and the value's length.
    int32_t Seek(int32_t Offset, uint16_t Origin) override;

    /// The column is NULL in the record buffer.
    bool GetIsNull();
    /// Marks the column NULL or not in the record buffer.
    void SetIsNull(bool Value);
    /// Empties the value and marks it modified and NULL.
    void Truncate();
    /// Reads come from the record's cached value, not the statement.
    bool Cached() const { return FCached; }

private:
    const std::string& CacheSlot();

    vcl::TBlobField* FField;
    TSolenDataset* FDataSet;
    vcl::TRecordBuffer FBuffer = nullptr;
    vcl::TBlobStreamMode FMode;
    int32_t FFieldNumber;
    bool FHasBuffer = false;
    std::string FCacheData;
    bool FCached = false;
    int32_t FPosition = 0;
    int32_t FStreamSize = 0;  // the value's size, for a read stream
    TSolenBlobStream* FBlobStream = nullptr;
};

}  // namespace slx
