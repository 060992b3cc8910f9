#pragma once

// Vectors for large tables, on large pages where the system gives them.

#include "Os.h"

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

// A table of this size or more has memory of its own (os::TakePages): it
// starts on a large page's boundary and takes whole large pages, so that all
// of it can be on large pages. On machines where every
// 4 KiB page fault is costly, a million-line listing's tables would fault
// more than they work. Its memory goes back to the system when it is freed,
// and pages never touched cost none. Elements are default-initialized: a
// table filled later is not zeroed first.
constexpr std::size_t LargePageSize = std::size_t{2} << 20;

template <typename T> struct LargePages {
    using value_type = T;
    LargePages() = default;
    template <typename U> LargePages(const LargePages<U>&) {}

    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < LargePageSize)
            return static_cast<T*>(::operator new(bytes));
        return static_cast<T*>(os::TakePages(bytes));
    }
    void deallocate(T* p, std::size_t n) {
        if (n * sizeof(T) < LargePageSize)
            ::operator delete(p);
        else
            os::GivePagesBack(p, n * sizeof(T));
    }
    template <typename U> void construct(U* p) { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const LargePages&, const LargePages&) { return true; }
};

template <typename T> using LargeVector = std::vector<T, LargePages<T>>;
