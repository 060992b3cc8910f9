#pragma once

// Shared by the fuzz targets: a scratch folder for the file readers, plain
// file access that does not go through the code under test, and the abort
// that turns a broken invariant into a libFuzzer finding.

#include <string>
#include <string_view>

// A file name in this process' scratch folder, made once under $TMPDIR (or
// /tmp) and removed with its files when the process exits.
std::string ScratchFile(const std::string& name);

// Number of entries in the scratch folder.
int ScratchEntries();

void WriteBytes(const std::string& path, std::string_view bytes);
std::string ReadBytes(const std::string& path);

// Prints what broke, with the values involved, and aborts.
[[noreturn]] void Fail(std::string_view what, const std::string& detail);

// The detail is built only when the check fails: passing runs stay fast.
template <class Detail> void Check(bool holds, std::string_view what, const Detail& detail) {
    if (!holds)
        Fail(what, detail());
}

// Bytes as a C-style literal, so a report shows blanks and control bytes.
std::string Shown(std::string_view bytes);
