// TAsaBlobStream: loads a long column of the cursor's current row from the
// server on first use.
#include "sqlany/AsaBlobStream.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "sqlany/AsaSQL.h"

namespace slx {

namespace {

// One chunk: the 16-bit length word and at most 32765 bytes.
constexpr int32_t ChunkSize = 32767;

}  // namespace

int32_t TAsaBlobStream::GetBlobSize() {
    int32_t Result = TSolenBlobStream::GetBlobSize();
    if (Result > 0 || FModified)
        return Result;
    TAsaSQL* Statement = FManager ? dynamic_cast<TAsaSQL*>(FManager->Statement()) : nullptr;
    Clear();
    if (!Statement)
        return 0;
    const int32_t Column = GetFieldNo();
    if (Column < 0)
        return 0;

    TAsaSqlda Da = Statement->NewSqlda(1);
    if (!Da)
        return 0;
    auto Chunk = std::make_unique<uint8_t[]>(ChunkSize);
    std::vector<uint8_t> Work;
    int32_t Status = 0;
    bool Stuck = false;
    {
        Da->sqlvar[0].sqltype = asa::DT_BINARY;
        Da->sqlvar[0].sqllen = ChunkSize;
        Da->sqlvar[0].sqldata = Chunk.get();
        Da->sqld = Da->sqln;
        int32_t Offset = 0;
        do {
            Statement->Call(Statement->dbpp_get_data, Statement->CursorName().c_str(),
                            static_cast<unsigned>(Column + 1), Offset, Da.Get(), 0u);
            Status = Statement->SqlCode();
            if (Status != 0 && Status != asa::SQLE_TRUNCATED)
                break;
            uint16_t N;
            std::memcpy(&N, Chunk.get(), sizeof N);
            N = std::min<uint16_t>(N, ChunkSize - 2);
            Work.insert(Work.end(), Chunk.get() + 2, Chunk.get() + 2 + N);
            Offset += N;
            // A "more follows" without data would never end.
            Stuck = Status == asa::SQLE_TRUNCATED && N == 0;
        } while (Status == asa::SQLE_TRUNCATED && !Stuck);
        if (Status == 0) {
            FBuffer = std::move(Work);
            FIsNull = FBuffer.empty();
            Result = ContentSize();
        }
    }
    // A failed read is no empty value: it raises, whatever the statement's
    // WantExceptions, since a stream read has no result to report it in.
    // So does a "more follows" that brought nothing: the value is not whole.
    if (Status < 0)
        Statement->Check(true);
    if (Stuck) {
        Statement->Check(false);
        Statement->RaiseLastError(SlxExceptionClass<EAsaException>(), Statement->GetLastError(),
                                  Status);
    }
    return Result;
}

int32_t TAsaBlobStream::Read(void* Buffer, int32_t Count) {
    if (FBuffer.empty())
        GetBlobSize();
    FIsNull = FBuffer.empty();
    if (FIsNull)
        return 0;
    const int64_t Left = int64_t(ContentSize()) - FPosition;
    const int32_t N = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(Count, Left)));
    if (N > 0)
        std::memcpy(Buffer, FBuffer.data() + FPosition, static_cast<size_t>(N));
    FPosition += N;
    return N;
}

}  // namespace slx
