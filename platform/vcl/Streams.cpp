// Streams: the base stream's positioning, whole-block reads and writes and
// copying, and the memory streams.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/vcl/Classes.h"

namespace vcl {

// ---------------------------------------------------------------- TStream

int32_t TStream::Seek(int32_t Offset, uint16_t Origin) {
    // The two base Seek overloads forward to each other, so a concrete stream has to override at
    // least one; with neither replaced, the calls would recurse without end.
    return int32_t(Seek(int64_t(Offset), static_cast<TSeekOrigin>(Origin)));
}

int64_t TStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    // The range is tested before narrowing, since a truncated offset would seek to the wrong
    // place.
    if (Offset < INT32_MIN || Offset > INT32_MAX)
        throw EStreamError("Stream offset out of range");
    return Seek(int32_t(Offset), static_cast<uint16_t>(Origin));
}

int64_t TStream::Position() {
    return Seek(int64_t(0), soCurrent);
}

void TStream::SetPosition(int64_t Pos) {
    Seek(Pos, soBeginning);
}

// Finds the size by seeking to the end and back, so the stream must be seekable, and its position
// is briefly elsewhere during the call.
int64_t TStream::GetSize() {
    int64_t Pos = Seek(int64_t(0), soCurrent);
    int64_t Result = Seek(int64_t(0), soEnd);
    Seek(Pos, soBeginning);
    return Result;
}

void TStream::SetSize(int32_t NewSize) {
    (void)NewSize;
}

// Forwards to the 32-bit overload, which does nothing in the base; a resizable stream overrides
// one of the two.
void TStream::SetSize(int64_t NewSize) {
    if (NewSize < INT32_MIN || NewSize > INT32_MAX)
        throw EStreamError("Stream size out of range");
    SetSize(int32_t(NewSize));
}

// All or nothing for the caller: a short read raises, though the bytes that did arrive have
// already been consumed. A Count of zero does not touch the stream.
void TStream::ReadBuffer(void* Buffer, int32_t Count) {
    if (Count != 0 && Read(Buffer, Count) != Count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
    if (Count != 0 && Write(Buffer, Count) != Count)
        throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
    // Zero means the whole source from its start; a positive Count copies from the source's
    // current position.
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->Size();
    }
    if (Count <= 0)
        return 0;
    const int32_t Chunk = 0xF000;
    std::vector<uint8_t> Buf(size_t(std::min<int64_t>(Count, Chunk)));
    int64_t Left = Count;
    // Copies in blocks of at most 61440 bytes: 100000 bytes go as 61440 and then 38560. If the
    // source ends early, ReadBuffer raises after the earlier blocks were already written.
    while (Left > 0) {
        int32_t N = int32_t(std::min<int64_t>(Left, Chunk));
        Source->ReadBuffer(Buf.data(), N);
        WriteBuffer(Buf.data(), N);
        Left -= N;
    }
    return Count;
}

// ---------------------------------------------------------------- memory streams

int32_t TCustomMemoryStream::Read(void* Buffer, int32_t Count) {
    if (FPosition >= 0 && Count >= 0) {
        // The limit is FSize, not FData.size(), because the vector may hold spare room beyond the
        // stream's end. A position at or past the end reads nothing.
        int64_t N = FSize - FPosition;
        if (N > 0) {
            if (N > Count)
                N = Count;
            std::memcpy(Buffer, FData.data() + FPosition, size_t(N));
            FPosition += N;
            return int32_t(N);
        }
    }
    return 0;
}

// The position is not clamped and may land before the start or past the end; Read and Write deal
// with that when they run.
int64_t TCustomMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    switch (Origin) {
        case TSeekOrigin::soBeginning:
            FPosition = Offset;
            break;
        case TSeekOrigin::soCurrent:
            FPosition += Offset;
            break;
        case TSeekOrigin::soEnd:
            FPosition = FSize + Offset;
            break;
        default:
            break;
    }
    return FPosition;
}

int32_t TCustomMemoryStream::Seek(int32_t Offset, uint16_t Origin) {
    return int32_t(Seek(int64_t(Offset), static_cast<TSeekOrigin>(Origin)));
}

// Writes the whole content whatever the current position, and leaves that position alone.
void TCustomMemoryStream::SaveToStream(TStream* Stream) {
    if (FSize)
        Stream->WriteBuffer(FData.data(), int32_t(FSize));
}

void TCustomMemoryStream::SaveToFile(const std::string& FileName) {
    TFileStream F(FileName, fmCreate);
    SaveToStream(&F);
}

namespace {

// Memory streams keep 32-bit sizes, as on the original platform.
constexpr int64_t kMaxMemoryStream = INT32_MAX;

// Makes the vector at least Need bytes long and does not shrink it. The vector's length serves as
// capacity, while FSize is the real size, which callers update themselves.
void Grow(std::vector<uint8_t>& Data, int64_t Need) {
    if (Need > kMaxMemoryStream)
        throw EStreamError("Out of memory while expanding memory stream");
    if (Need <= int64_t(Data.size()))
        return;
    // Grows by half and rounds up to a multiple of 8192, so many small writes cause few
    // reallocations. With 8192 bytes held and 8193 needed, half more is 12288, rounded to 16384.
    int64_t Cap = std::max<int64_t>(Need, int64_t(Data.size()) + int64_t(Data.size()) / 2);
    Cap = (Cap + 0x1FFF) & ~int64_t(0x1FFF);
    // Near the limit the spare room is given up and exactly Need is requested.
    if (Cap > kMaxMemoryStream)
        Cap = Need;
    try {
        Data.resize(size_t(Cap), 0);
    } catch (const std::exception&) {
        throw EStreamError("Out of memory while expanding memory stream");
    }
}

}  // namespace

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count) {
    if (FPosition < 0 || Count < 0)
        return 0;
    int64_t Pos = FPosition + Count;
    if (Pos <= 0)
        return 0;
    if (Pos > FSize) {
        // Grow zeroes only the bytes it adds. Spare bytes left from a former larger size keep
        // their old content, hence the explicit clearing of a gap.
        Grow(FData, Pos);
        // A position past the end leaves a gap: it reads as zeros.
        if (FPosition > FSize)
            std::memset(FData.data() + FSize, 0, size_t(FPosition - FSize));
        FSize = Pos;
    }
    if (Count)
        std::memcpy(FData.data() + FPosition, Buffer, size_t(Count));
    FPosition = Pos;
    return Count;
}

void TMemoryStream::SetSize(int64_t NewSize) {
    if (NewSize < 0)
        throw EStreamError("Invalid stream size (" + std::to_string(NewSize) + ")");
    int64_t OldPosition = FPosition;
    // Size zero gives the memory back, while a smaller nonzero size keeps the capacity.
    if (NewSize == 0) {
        FData.clear();
        FData.shrink_to_fit();
    } else {
        Grow(FData, NewSize);
        if (NewSize > FSize)
            std::memset(FData.data() + FSize, 0, size_t(NewSize - FSize));
    }
    FSize = NewSize;
    // The position is pulled back only when it lies beyond the new end.
    if (OldPosition > NewSize)
        FPosition = NewSize;
}

void TMemoryStream::Clear() {
    FData.clear();
    FData.shrink_to_fit();
    FSize = 0;
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
    if (Stream == this)
        return;
    // Takes the whole source, whatever its position was.
    Stream->SetPosition(0);
    int64_t Count = Stream->Size();
    // SetSize refuses sizes above the 32-bit limit, so the narrowing below keeps the count. It
    // does not rewind this stream; its own position is merely cut to the new size.
    SetSize(Count);
    if (Count != 0)
        Stream->ReadBuffer(FData.data(), int32_t(Count));
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
    TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&F);
}

}  // namespace vcl
