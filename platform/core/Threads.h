#pragma once

// Whether there are threads: libstdc++ built without thread support (MinGW's
// win32 threads) has no std::thread, and the work meant for a second thread
// is then done in turn on the one there is.

#include <cstddef> // the library's configuration

#if defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)
#define ZELMORA_HAS_THREADS 0
#else
#define ZELMORA_HAS_THREADS 1
#include <thread>
#endif
