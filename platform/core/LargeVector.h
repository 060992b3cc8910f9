#pragma once

// Vectors for large tables, on large pages where the system gives them.

#include "Os.h"

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

// A table of this size or more starts on a large page's boundary and takes
// whole large pages, so that all of it can be on large pages: on machines
// where every 4 KiB page fault is costly, a million-line listing's tables
// would fault more than they work. Pages never touched cost no memory.
// Elements are default-initialized: a table filled later is not zeroed first.
constexpr std::size_t LargePageSize = std::size_t{2} << 20;

template <typename T> struct LargePages {
    using value_type = T;
    LargePages() = default;
    template <typename U> LargePages(const LargePages<U>&) {}

    static std::size_t rounded(std::size_t bytes) {
        return (bytes + LargePageSize - 1) / LargePageSize * LargePageSize;
    }
    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < LargePageSize)
            return static_cast<T*>(::operator new(bytes));
        void* p = ::operator new (rounded(bytes), std::align_val_t{LargePageSize});
        os::AdviseLargeBuffer(p, rounded(bytes));
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) {
        if (n * sizeof(T) < LargePageSize)
            ::operator delete(p);
        else
            ::operator delete (p, std::align_val_t{LargePageSize});
    }
    template <typename U> void construct(U* p) { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const LargePages&, const LargePages&) { return true; }
};

template <typename T> using LargeVector = std::vector<T, LargePages<T>>;
