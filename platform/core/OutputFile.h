#pragma once

// Writing a report where the user points it. A regular file (or a new one) is
// replaced atomically, so that no reader sees half a report; anything else
// that can take a stream of bytes (a FIFO, a terminal or another character
// device, a pipe named through /dev/fd or /proc/self/fd) is written in place
// and never replaced.

#include <string>
#include <string_view>

enum class OutputTarget {
    NewOrRegularFile, // replaced atomically
    Stream,           // a FIFO or a character device, opened and written in place
    Descriptor,       // one of this process' open descriptors (/dev/stdout, /dev/fd/N)
    Unusable          // a folder, a socket, a block device
};

// What writing to path would do; descriptor is set for Descriptor.
OutputTarget OutputTargetOf(const std::string& path, int& descriptor);

// Writes content to path as OutputTargetOf says. Returns false on failure,
// with errno telling why; a regular file then keeps its old content.
bool WriteOutputFile(const std::string& path, std::string_view content);
