// TAsaStatementPool: the client statement numbers of one session.
#include "sqlany/AsaStatementPool.h"

#include "sqlany/AsaSession.h"

namespace slx {

TAsaStatementPool::TAsaStatementPool(TAsaSession* Session, int32_t Capacity) : FSession(Session) {
    // Reserves room for pointers only. It is no upper limit, as the list can still grow past it.
    if (Capacity > 0)
        FItems.reserve(static_cast<size_t>(Capacity));
}

TAsaStatementPool::~TAsaStatementPool() {
    Clear();
}

void TAsaStatementPool::Clear() {
    // Frees only the records, and no library call is made for the statements.
    while (!FItems.empty())
        FItems.pop_back();
}

TAsaStatement* TAsaStatementPool::Find(int32_t Number) {
    for (auto& Item : FItems)
        if (Item->Number == Number)
            return Item.get();
    return nullptr;
}

int32_t TAsaStatementPool::Next() const {
    // Does not claim the number, so the caller must follow with Use. With 1, 2 and 3 recorded,
    // Drop(2) makes this return 2 until Use(2).
    for (const auto& Item : FItems)
        if (!Item->InUse)
            return Item->Number;
    return 0;
}

void TAsaStatementPool::Use(int32_t Number) {
    // A known number is marked again instead of added, so each number is listed once.
    if (TAsaStatement* Item = Find(Number)) {
        Item->InUse = true;
        return;
    }
    // Libraries up to version 5 cannot reuse statement numbers.
    if (FSession && FSession->LibraryVersion() > 5) {
        auto Item = std::make_unique<TAsaStatement>();
        Item->Number = Number;
        Item->InUse = true;
        FItems.push_back(std::move(Item));
    }
}

TAsaStatement* TAsaStatementPool::Drop(int32_t Number) {
    TAsaStatement* Item = Find(Number);
    if (Item)
        Item->InUse = false;
    return Item;
}

}  // namespace slx
