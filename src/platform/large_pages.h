#pragma once
// Large arrays that are filled once and then walked (rows of a big file, People) fault in and
// stay in the TLB far better as 2 MB pages. Only a request: the system may not have them.

#include <QtGlobal>

#include <cstddef>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

inline void AskForLargePages(const void *data, std::size_t bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr quintptr Large = quintptr(2) << 20;
    if (bytes < 2 * Large)
        return;
    const quintptr first = (quintptr(data) + Large - 1) & ~(Large - 1);
    const quintptr last = (quintptr(data) + bytes) & ~(Large - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}
