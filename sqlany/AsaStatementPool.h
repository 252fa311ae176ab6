/// @file
/// Client statement numbers of one session's statements: which numbers the
/// library handed out and which of them a dropped statement left free, so a
/// new prepare can reuse the library's statement.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace slx {

class TAsaSession;

/// One client statement number and whether a statement holds it.
struct TAsaStatement {
    int32_t Number = 0;  ///< the library's statement number
    bool InUse = true;   ///< held by a statement; false once dropped
};

/// The statement numbers of one session, in recording order.
class TAsaStatementPool {
public:
    /// An empty pool of Session with room for Capacity entries.
    TAsaStatementPool(TAsaSession* Session, int32_t Capacity);
    /// Frees every entry.
    ~TAsaStatementPool();
    TAsaStatementPool(const TAsaStatementPool&) = delete;
    TAsaStatementPool& operator=(const TAsaStatementPool&) = delete;

    /// Forgets every entry (at disconnect and for a resumable prepare).
    void Clear();
    /// First entry with that number, or none.
    TAsaStatement* Find(int32_t Number);
    /// First free number in recording order; 0 asks the library for a new one.
    int32_t Next() const;
    /// Marks Number in use, recording it when new (library version 6 on only).
    void Use(int32_t Number);
    /// Marks Number free; the entry stays listed. None when unknown.
    TAsaStatement* Drop(int32_t Number);

    /// The session the numbers belong to.
    TAsaSession* Session() const { return FSession; }
    /// Entries recorded.
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    /// Entry Index, from 0; raises std::out_of_range past the end.
    const TAsaStatement* Item(int32_t Index) const { return FItems.at(Index).get(); }

private:
    TAsaSession* FSession;
    std::vector<std::unique_ptr<TAsaStatement>> FItems;
};

}  // namespace slx
