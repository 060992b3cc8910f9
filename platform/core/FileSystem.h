#pragma once

// The few file-system facts and locks the readers and the settings file rely
// on, each a small function over the operating system's calls (Os.h).

#include "Os.h"

#include <cstdint>
#include <string>
#include <string_view>

// The largest file the program reads: a listing's lines are addressed by
// 32-bit offsets.
inline constexpr std::uint64_t MaxReadableFileSize = UINT32_MAX;

// What stands at path, following symbolic links.
FileFacts FileFactsOfPath(const std::string& path);
// What an open file refers to.
FileFacts FileFactsOfOpenFile(const os::File& file);

// Raises EInOutError unless facts show a regular file of at most
// MaxReadableFileSize bytes: the file error of a missing one, "File access
// denied" for a folder, FIFO, device or socket, and RaiseFileTooLarge.
void RequireReadableFile(const FileFacts& facts, const std::string& path);

// Raises EInOutError 'File "<path>" is too large to read'.
[[noreturn]] void RaiseFileTooLarge(std::string_view path);
