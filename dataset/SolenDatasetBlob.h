// TSolenDatasetBlobStream: a memo or blob field's value in one record buffer,
// read and written through the statement's blob stream for the column, with
// the record's null indicator kept in step and a read value cached per record.
#pragma once

#include <string>

#include "core/SolenBlob.h"
#include "platform/db/Fields.h"

namespace slx {

class TSolenDataset;

class TSolenDatasetBlobStream : public vcl::TStream {
public:
    using vcl::TStream::Seek;

    TSolenDatasetBlobStream(vcl::TBlobField* Field, vcl::TBlobStreamMode Mode);
    // A write stream that changed the value marks the field modified.
    ~TSolenDatasetBlobStream() override;

    int32_t Read(void* Data, int32_t Count) override;
    // Refused on a stream opened for reading.
    int32_t Write(const void* Data, int32_t Count) override;
    // The cached position stays between 0 and the value's length.
    int32_t Seek(int32_t Offset, uint16_t Origin) override;

    bool GetIsNull();
    void SetIsNull(bool Value);
    void Truncate();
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
