// Memory pages for generated code. Pages are never writable and executable
// at once: they are handed out read+write, and a page that holds finished
// code is switched to read+execute.
#pragma once

#include <cstddef>

namespace win {

// Size of one page on this machine.
size_t PageSize();
// Count pages, committed, read+write; none on failure.
void* AllocPages(size_t Count);
// Makes Count pages at Address read+execute (no longer writable).
bool ProtectExecutable(void* Address, size_t Count);
// Decommits and releases Count pages at Address.
bool FreePages(void* Address, size_t Count);

}  // namespace win
