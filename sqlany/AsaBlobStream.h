/// @file
/// Long-value stream of the SQL Anywhere statement: loads the column of the
/// cursor's current row from the server on first use.
#pragma once

#include "core/SolenBlob.h"

namespace slx {

/// A long column of the statement's current row. A client error while
/// loading leaves it without content: it reads as empty and null, and
/// nothing is reported.
class TAsaBlobStream : public TSolenBlobStream {
public:
    /// TSolenBlobStream's Seek.
    using TSolenBlobStream::Seek;
    /// TSolenBlobStream's constructors.
    using TSolenBlobStream::TSolenBlobStream;
    /// "TAsaBlobStream".
    std::string ClassName() const override { return "TAsaBlobStream"; }

    /// Copies up to Count bytes from the position, loading the value first
    /// when none is loaded; 0, with IsNull set, when it has no content.
    int32_t Read(void* Buffer, int32_t Count) override;
    /// Size of the written content; an unwritten stream reads its column
    /// again from the server first.
    int32_t GetBlobSize() override;
};

}  // namespace slx
