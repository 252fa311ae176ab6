// Client statement numbers of one session's statements: which numbers the
// library handed out and which of them a dropped statement left free, so a
// new prepare can reuse the library's statement.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace slx {

class TAsaSession;

struct TAsaStatement {
    int32_t Number = 0;
    bool InUse = true;
};

class TAsaStatementPool {
public:
    TAsaStatementPool(TAsaSession* Session, int32_t Capacity);
    ~TAsaStatementPool();
    TAsaStatementPool(const TAsaStatementPool&) = delete;
    TAsaStatementPool& operator=(const TAsaStatementPool&) = delete;

    void Clear();
    // First entry with that number, or none.
    TAsaStatement* Find(int32_t Number);
    // First free number in recording order; 0 asks the library for a new one.
    int32_t Next() const;
    // Marks Number in use, recording it when new (library version 6 on only).
    void Use(int32_t Number);
    // Marks Number free; the entry stays listed. None when unknown.
    TAsaStatement* Drop(int32_t Number);

    TAsaSession* Session() const { return FSession; }
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    const TAsaStatement* Item(int32_t Index) const { return FItems.at(Index).get(); }

private:
    TAsaSession* FSession;
    std::vector<std::unique_ptr<TAsaStatement>> FItems;
};

}  // namespace slx
