// In-memory streams of memo and blob columns, and the per-statement manager
// that owns them and finds them by column name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/SlxMessages.h"
#include "platform/vcl/Classes.h"

namespace slx {

class TSolenSQL;
class TSolenBlobManager;

// Content of one long column of the current row. The base keeps content,
// position and the modified and null flags; reading (and loading the content
// from the server) belongs to the driver's descendant.
//
// The position never goes below 0: a seek before the start stops at 0. A write
// past the end zero-fills the gap, so no stale bytes ever reach the server.
class TSolenBlobStream : public vcl::TStream {
public:
    using vcl::TStream::Seek;

    // Registers with Manager when one is given.
    TSolenBlobStream(TSolenBlobManager* Manager, const std::string& FieldName);
    // Leaves the manager.
    ~TSolenBlobStream() override;

    int32_t Read(void* Buffer, int32_t Count) override = 0;
    int32_t Write(const void* Buffer, int32_t Count) override;
    // Origin soFromBeginning, soFromCurrent or soFromEnd (from GetBlobSize);
    // any other origin leaves the position. Returns the position.
    int32_t Seek(int32_t Offset, uint16_t Origin) override;

    // Empties the content and marks it modified (the value was set to nothing).
    void Truncate();
    // Empties the content: not modified, null, position 0.
    void Clear();
    // Size of the content when it was written, else 0; the driver loads here.
    virtual int32_t GetBlobSize();
    // FieldNo / ExtType of the statement's column named FieldName; -1 when the
    // stream has no manager or the column is gone.
    int32_t GetFieldNo() const;
    int32_t GetFieldExtType() const;

    TSolenBlobManager* Manager() const { return FManager; }
    const std::string& FieldName() const { return FFieldName; }
    // The content: ContentSize() bytes, none when empty.
    const uint8_t* Buffer() const { return FBuffer.empty() ? nullptr : FBuffer.data(); }
    int32_t ContentSize() const { return static_cast<int32_t>(FBuffer.size()); }
    int32_t CurrentPosition() const { return FPosition; }
    bool Modified() const { return FModified; }
    bool IsNull() const { return FIsNull; }

protected:
    friend class TSolenBlobManager;

    TSolenBlobManager* FManager = nullptr;
    std::string FFieldName;
    std::vector<uint8_t> FBuffer;  // the content; its size is the content's size
    int32_t FPosition = 0;         // 0 or above
    bool FModified = false;
    bool FIsNull = false;
};

// Owns the blob streams of one statement, in the order they were created.
class TSolenBlobManager : public vcl::TObject {
public:
    explicit TSolenBlobManager(TSolenSQL* Statement);
    // Frees every stream.
    ~TSolenBlobManager() override;

    void AddBlob(TSolenBlobStream* Stream);
    void RemoveBlob(TSolenBlobStream* Stream);
    int32_t Count() const { return static_cast<int32_t>(FBlobs.size()); }
    // Frees every stream, last first.
    void Clear();
    // Empties every stream, first to last; the streams stay.
    void ClearBlobs();
    // BlobByName of the FieldName of the stream at Index; EListError when
    // Index is out of range.
    TSolenBlobStream* GetBlob(uint16_t Index) const;
    // First stream whose FieldName matches Name ignoring case; raises
    // "Field "%s" is not a blob" through the statement when there is none.
    TSolenBlobStream* BlobByName(const std::string& Name) const;

    TSolenSQL* Statement() const { return FStatement; }

private:
    TSolenSQL* FStatement;
    std::vector<TSolenBlobStream*> FBlobs;
};

}  // namespace slx
