#pragma once

// Vectors for large tables, on large pages where the system gives them.

#include "Os.h"
#include "Tuning.h"

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// A table of this size or more starts on a large page's boundary and takes
// whole large pages, so that all of it can be on large pages: on machines
// where every 4 KiB page fault is costly, a million-line listing's tables
// would fault more than they work. Pages never touched cost no memory.
// Where the heap itself is on large pages (os::PreferLargePages), a table
// has memory of its own (os::TakePages), given back when it is freed: an
// aligned block within that heap would leave the heap's bookkeeping around
// it on whole large pages of their own. Elsewhere it comes from the heap,
// whose freed blocks serve the next table (a window that reloads). Each
// table keeps the way its memory was had. Elements are default-initialized:
// a table filled later is not zeroed first.
constexpr std::size_t LargePageSize = std::size_t{2} << 20;

template <typename T> struct LargePages {
    using value_type = T;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    LargePages() : ownPages(os::HeapPrefersLargePages()) {}
    template <typename U> LargePages(const LargePages<U>& other) : ownPages(other.ownPages) {}

    static std::size_t rounded(std::size_t bytes) {
        return (bytes + LargePageSize - 1) / LargePageSize * LargePageSize;
    }
    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < LargePageSize)
            return static_cast<T*>(::operator new(bytes));
        if (ownPages)
            return static_cast<T*>(os::TakePages(bytes));
        void* p = ::operator new (rounded(bytes), std::align_val_t{LargePageSize});
        os::AdviseLargeBuffer(p, rounded(bytes));
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < LargePageSize)
            ::operator delete(p);
        else if (ownPages)
            os::GivePagesBack(p, bytes);
        else
            ::operator delete (p, std::align_val_t{LargePageSize});
    }
    template <typename U> void construct(U* p) { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const LargePages& a, const LargePages& b) {
        return a.ownPages == b.ownPages;
    }

    bool ownPages; // from TakePages, or from the heap
};

template <typename T> using LargeVector = std::vector<T, LargePages<T>>;

// Gives the pages of a large table's room beyond its elements back at once
// (all of them once it is cleared): a table reserved for the most it could
// hold seldom fills it, and the heap keeps the pages of a block it frees.
// Room used again later comes back zeroed.
template <typename T> void GiveBackRoom(LargeVector<T>& table) {
    const std::size_t bytes = (table.capacity() - table.size()) * sizeof(T);
    if (bytes >= CurrentTuning().LargeBufferBytes)
        os::ReleaseLargeBuffer(table.data() + table.size(), bytes);
}
