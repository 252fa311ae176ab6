// Long-value stream of the SQL Anywhere statement: loads the column of the
// cursor's current row from the server on first use.
#pragma once

#include "core/SolenBlob.h"

namespace slx {

class TAsaBlobStream : public TSolenBlobStream {
public:
    using TSolenBlobStream::Seek;
    using TSolenBlobStream::TSolenBlobStream;
    std::string ClassName() const override { return "TAsaBlobStream"; }

    int32_t Read(void* Buffer, int32_t Count) override;
    // Size of the written content; an unwritten stream reads its column
    // again from the server first.
    int32_t GetBlobSize() override;
};

}  // namespace slx
