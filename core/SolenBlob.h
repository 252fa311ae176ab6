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

/// Content of one long column of the current row. The base keeps content,
/// position and the modified and null flags; reading (and loading the content
/// from the server) belongs to the driver's descendant.
//
/// The position never goes below 0: a seek before the start stops at 0. A write
/// past the end zero-fills the gap, so no stale bytes ever reach the server.
class TSolenBlobStream : public vcl::TStream {
public:
    using vcl::TStream::Seek;

    /// Registers with Manager when one is given.
    TSolenBlobStream(TSolenBlobManager* Manager, const std::string& FieldName);
    /// Leaves the manager.
    ~TSolenBlobStream() override;

    /// Copies up to Count bytes from the position on into Buffer, advances
    /// the position and returns how many; the driver's stream loads first.
    int32_t Read(void* Buffer, int32_t Count) override = 0;
    /// Writes Count bytes at the position, growing the content as needed, and
    /// marks the stream modified; returns Count. A write that leaves no
    /// content returns 0 and marks the stream null.
    int32_t Write(const void* Buffer, int32_t Count) override;
    /// Origin soFromBeginning, soFromCurrent or soFromEnd (from GetBlobSize);
    /// any other origin leaves the position. Returns the position.
    int32_t Seek(int32_t Offset, uint16_t Origin) override;

    /// Empties the content and marks it modified (the value was set to nothing).
    void Truncate();
    /// Empties the content: not modified, null, position 0.
    void Clear();
    /// Size of the content when it was written, else 0; the driver loads here.
    virtual int32_t GetBlobSize();
    /// FieldNo / ExtType of the statement's column named FieldName; -1 when the
    /// stream has no manager or the column is gone.
    int32_t GetFieldNo() const;
    /// ExtType of that column; -1 in the same cases.
    int32_t GetFieldExtType() const;

    /// The manager that owns the stream, or none.
    TSolenBlobManager* Manager() const { return FManager; }
    /// Name of the column the stream belongs to.
    const std::string& FieldName() const { return FFieldName; }
    /// The content: ContentSize() bytes, none when empty.
    const uint8_t* Buffer() const { return FBuffer.empty() ? nullptr : FBuffer.data(); }
    /// Bytes of content held (loads nothing).
    int32_t ContentSize() const { return static_cast<int32_t>(FBuffer.size()); }
    /// The read and write position.
    int32_t CurrentPosition() const { return FPosition; }
    /// Written or truncated since the last Clear: the application set the value.
    bool Modified() const { return FModified; }
    /// Holds no value: after Clear or Truncate, or a write that left no content.
    bool IsNull() const { return FIsNull; }

protected:
    friend class TSolenBlobManager;

    ///@{
    /// State the driver's stream reads and loads directly; see the getters.
    TSolenBlobManager* FManager = nullptr;
    std::string FFieldName;
    std::vector<uint8_t> FBuffer;  // the content; its size is the content's size
    int32_t FPosition = 0;         // 0 or above
    bool FModified = false;
    bool FIsNull = false;
    ///@}
};

/// Owns the blob streams of one statement, in the order they were created.
class TSolenBlobManager : public vcl::TObject {
public:
    /// An empty manager; errors are raised through Statement.
    explicit TSolenBlobManager(TSolenSQL* Statement);
    /// Frees every stream.
    ~TSolenBlobManager() override;

    /// Takes Stream into the list; the manager owns it from now on.
    void AddBlob(TSolenBlobStream* Stream);
    /// Drops Stream from the list without freeing it.
    void RemoveBlob(TSolenBlobStream* Stream);
    /// Number of streams.
    int32_t Count() const { return static_cast<int32_t>(FBlobs.size()); }
    /// Frees every stream, last first.
    void Clear();
    /// Empties every stream, first to last; the streams stay.
    void ClearBlobs();
    /// BlobByName of the FieldName of the stream at Index; EListError when
    /// Index is out of range.
    TSolenBlobStream* GetBlob(uint16_t Index) const;
    /// First stream whose FieldName matches Name ignoring case; raises
    /// "Field "%s" is not a blob" through the statement when there is none.
    TSolenBlobStream* BlobByName(const std::string& Name) const;

    /// The statement that owns the manager.
    TSolenSQL* Statement() const { return FStatement; }

private:
    TSolenSQL* FStatement;
    std::vector<TSolenBlobStream*> FBlobs;
};

}  // namespace slx
