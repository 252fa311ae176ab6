// Memory pages for generated code, over mmap and mprotect.
#include "platform/win/ExecPages.h"

#include <sys/mman.h>
#include <unistd.h>

namespace win {

size_t PageSize() {
    static const size_t Size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return Size;
}

void* AllocPages(size_t Count) {
    if (Count == 0)
        return nullptr;
    void* P = ::mmap(nullptr, Count * PageSize(), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return P == MAP_FAILED ? nullptr : P;
}

bool ProtectExecutable(void* Address, size_t Count) {
    if (!Address || Count == 0)
        return false;
    if (::mprotect(Address, Count * PageSize(), PROT_READ | PROT_EXEC) != 0)
        return false;
    __builtin___clear_cache(static_cast<char*>(Address),
                            static_cast<char*>(Address) + Count * PageSize());
    return true;
}

bool FreePages(void* Address, size_t Count) {
    if (!Address || Count == 0)
        return false;
    // Decommit first, as the page's contents must not linger; then release.
    if (::madvise(Address, Count * PageSize(), MADV_DONTNEED) != 0)
        return false;
    return ::munmap(Address, Count * PageSize()) == 0;
}

}  // namespace win
