#pragma once

// Windows-style ini file, read from disk on every call and written through.
// Section and key names match without regard to case; a read strips one pair
// of enclosing single or double quotes; a write keeps every other line of the
// file as it was and replaces the file atomically, so a crash or a full disk
// never leaves it truncated. Writers of one file take turns (see LockFileFor);
// one that waits longer than a moment gives up with "Unable to write to".

#include <cstdint>
#include <string>

class TIniFile {
public:
    explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
    virtual ~TIniFile() = default;
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& fallback) const;
    // Raises EIniFileException "Unable to write to <file>" on failure, and
    // also, leaving the file as it was, for what would not read back: a line
    // break or NUL anywhere, "]" in the section, "=" in the key, blanks or
    // control characters at either end of a name, a key starting with ";" or "[".
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

    std::int32_t ReadInteger(const std::string& section, const std::string& key,
                             std::int32_t fallback) const;
    void WriteInteger(const std::string& section, const std::string& key, std::int32_t value);
    bool ReadBool(const std::string& section, const std::string& key, bool fallback) const;
    void WriteBool(const std::string& section, const std::string& key, bool value);

private:
    std::string fileName_;
};

// The lock file beside path's file (a link followed) that its writers share;
// it exists only while a write holds it.
std::string LockFileFor(const std::string& path);

// Replaces path's content atomically: a temporary file in the same folder,
// then a rename. Returns false on any failure, leaving the old file untouched,
// also when path names (or links to) something other than a regular file.
bool WriteFileAtomically(const std::string& path, const std::string& content);
