#include "IniFiles.h"

#include "Classes.h"
#include "FileSystem.h"
#include "SysUtils.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// One physical line of the file, with its own line end kept verbatim.
struct RawLine {
    std::string_view text;
    std::string_view end;
};

std::vector<RawLine> splitKeepingEnds(std::string_view content) {
    std::vector<RawLine> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t i = start;
        while (i < content.size() && content[i] != '\r' && content[i] != '\n')
            ++i;
        std::size_t endLen = 0;
        if (i < content.size())
            endLen =
                (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ? 2 : 1;
        lines.push_back({content.substr(start, i - start), content.substr(i, endLen)});
        start = i + endLen;
    }
    return lines;
}

std::optional<std::string> sectionName(std::string_view line) {
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] != '[')
        return std::nullopt;
    std::size_t close = trimmed.find(']');
    std::string_view inner = std::string_view(trimmed).substr(
        1, close == std::string::npos ? std::string::npos : close - 1);
    return Trim(inner);
}

// Key and value of a "key=value" line; comments and lines without "=" have none.
bool keyValue(std::string_view line, std::string& key, std::string& value) {
    std::string trimmed = TrimLeft(line);
    if (trimmed.empty() || trimmed[0] == ';')
        return false;
    std::size_t eq = trimmed.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(std::string_view(trimmed).substr(0, eq));
    value = Trim(std::string_view(trimmed).substr(eq + 1));
    return true;
}

// Where a key lives: the line index, or where a new one would go.
struct Located {
    int sectionLine = -1;     // index of the section's header line
    int keyLine = -1;         // index of the key's line
    int lastContentLine = -1; // last non-blank line of the section
    std::string value;
};

Located locate(const std::vector<RawLine>& lines, const std::string& section,
               const std::string& key) {
    Located at;
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto name = sectionName(lines[i].text);
        if (name) {
            if (inSection)
                break; // only the first section of that name counts
            if (AnsiSameText(*name, section)) {
                inSection = true;
                at.sectionLine = at.lastContentLine = static_cast<int>(i);
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!Trim(lines[i].text).empty())
            at.lastContentLine = static_cast<int>(i);
        std::string k, v;
        if (at.keyLine < 0 && keyValue(lines[i].text, k, v) && AnsiSameText(k, key)) {
            at.keyLine = static_cast<int>(i);
            at.value = v;
        }
    }
    return at;
}

// A UTF-8 byte-order mark belongs to no line: taken for part of the first
// one, it would hide the first section.
std::string_view withoutByteOrderMark(std::string_view content) {
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    return content.starts_with(mark) ? content.substr(mark.size()) : content;
}

bool readExisting(const std::string& path, std::string& content, bool& exists) {
    if (const FileFacts facts = FileFactsOfPath(path); facts.Kind == FileKind::Missing) {
        exists = false;
        return facts.Error == ENOENT;
    }
    exists = true;
    try {
        content = ReadWholeFile(path);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// The file a write replaces: a symbolic link is followed to the file it
// names, so the link stays.
struct WriteTarget {
    std::string path;
    std::string folder; // ends in a delimiter
    std::string name;
};

WriteTarget writeTargetOf(const std::string& path) {
    WriteTarget target{os::FinalPath(path), std::string(".") + PathDelim, ""};
    // The system's own delimiters only: elsewhere '\\' and ':' are letters of a name.
    const char* delimiters = PathDelim == '/' ? "/" : "/\\:";
    if (std::size_t cut = target.path.find_last_of(delimiters); cut != std::string::npos) {
        target.folder = target.path.substr(0, cut + 1);
        target.name = target.path.substr(cut + 1);
    } else {
        target.name = target.path;
    }
    return target;
}

// A writer's temporary file: the target's name after a "." and before ".tmp-"
// and six letters or digits, in the target's folder.
const std::string tempMark = ".tmp-";
constexpr std::size_t tempUniqueLength = 6;

std::string tempFileTemplate(const WriteTarget& target) {
    return target.folder + "." + target.name + tempMark + std::string(tempUniqueLength, 'X');
}

bool isTempFileOf(std::string_view entry, const WriteTarget& target) {
    const std::string prefix = "." + target.name + tempMark;
    if (entry.size() != prefix.size() + tempUniqueLength || !entry.starts_with(prefix))
        return false;
    for (char c : entry.substr(prefix.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

// Temporary files that writers killed mid-write left behind. Only with the
// lock held: every writer holds it while its temporary file exists, so any
// found then belongs to a writer that is gone. Links and folders stay.
void removeStaleTempFiles(const WriteTarget& target) {
    namespace fs = std::filesystem;
    // Our paths are UTF-8, on Windows too.
    const std::u8string folder(target.folder.begin(), target.folder.end());
    std::error_code error;
    for (auto it = fs::directory_iterator(fs::path(folder), error);
         !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        const std::u8string name = it->path().filename().u8string();
        if (isTempFileOf(std::string(name.begin(), name.end()), target) &&
            it->symlink_status(ignored).type() == fs::file_type::regular)
            fs::remove(it->path(), ignored);
    }
}

// How long a write waits for another writer of the same file: a moment, so
// that the window never hangs on a writer that is stuck.
constexpr std::chrono::milliseconds writerPatience{1000};

} // namespace

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& fallback) const {
    std::string content;
    try {
        content = ReadWholeFile(fileName_);
    } catch (const Exception&) {
        return fallback;
    }
    Located at = locate(splitKeepingEnds(withoutByteOrderMark(content)), section, key);
    if (at.keyLine < 0)
        return fallback;
    std::string& v = at.value;
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    const std::string failure = "Unable to write to " + fileName_;
    // Names or values with a line break would corrupt the file's structure.
    for (const std::string* part : {&section, &key, &value})
        if (part->find_first_of("\r\n") != std::string::npos ||
            part->find('\0') != std::string::npos)
            throw EIniFileException(failure);
    if (section.find(']') != std::string::npos || key.find('=') != std::string::npos)
        throw EIniFileException(failure);
    // Names a read could not find again: it trims both ends of the names in
    // the file, and takes a line starting with ";" or "[" for a comment or a
    // section header.
    if (Trim(section) != section || Trim(key) != key || key.starts_with(';') ||
        key.starts_with('['))
        throw EIniFileException(failure);

    // Two instances in one folder must not lose each other's choices: the
    // whole read-modify-write runs under the lock. A file system without locks
    // is written as before.
    const FileLock lock(LockFileFor(fileName_), writerPatience);
    if (lock.Result() == FileLock::Outcome::Busy || lock.Result() == FileLock::Outcome::Failed)
        throw EIniFileException(failure);
    if (lock.Result() == FileLock::Outcome::Held)
        removeStaleTempFiles(writeTargetOf(fileName_));

    std::string content;
    bool exists = false;
    if (!readExisting(fileName_, content, exists))
        throw EIniFileException(failure);
    if (exists && os::IsReadOnly(fileName_))
        throw EIniFileException(failure); // the rename would otherwise replace it

    const std::string_view body = withoutByteOrderMark(content);
    std::vector<RawLine> lines = splitKeepingEnds(body);
    std::string eol = "\r\n";
    if (!lines.empty() && !lines[0].end.empty())
        eol = std::string(lines[0].end);

    Located at = locate(lines, section, key);
    const std::string entry = key + "=" + value;
    std::string out;
    out.reserve(content.size() + entry.size() + section.size() + 8);
    // A last line without a line end gets one only when something follows it.
    auto endLine = [&] {
        if (!out.empty() && out.back() != '\n' && out.back() != '\r')
            out += eol;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (static_cast<int>(i) == at.keyLine) {
            // Keep whatever stood before the key (indentation) and the key's own spelling.
            std::string_view text = lines[i].text;
            std::size_t eq = text.find('=');
            out.append(text.substr(0, eq + 1));
            out.append(value);
            out.append(lines[i].end);
            continue;
        }
        endLine();
        out.append(lines[i].text);
        out.append(lines[i].end);
        if (at.keyLine < 0 && static_cast<int>(i) == at.lastContentLine) {
            endLine();
            out += entry;
            out += eol;
        }
    }
    if (at.sectionLine < 0) {
        endLine();
        out += "[" + section + "]" + eol;
        out += entry + eol;
    }
    out.insert(0, content.substr(0, content.size() - body.size())); // the mark stays
    if (!WriteFileAtomically(fileName_, out))
        throw EIniFileException(failure);
}

std::int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                                   std::int32_t fallback) const {
    std::string text = ReadString(section, key, "");
    // "0x" is accepted as a hex prefix as well as "$".
    return text.empty() ? fallback : StrToIntDef(text, fallback);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key,
                            std::int32_t value) {
    WriteString(section, key, IntToStr(value));
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool fallback) const {
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

std::string LockFileFor(const std::string& path) {
    const WriteTarget target = writeTargetOf(path);
    return target.folder + "." + target.name + ".lock";
}

bool WriteFileAtomically(const std::string& path, const std::string& content) {
    const WriteTarget written = writeTargetOf(path);
    // Only a regular file is replaced: never a device, FIFO or folder.
    if (const FileFacts facts = FileFactsOfPath(written.path);
        facts.Kind != FileKind::Regular && facts.Kind != FileKind::Missing)
        return false;
    return os::ReplaceFileAtomically(written.path, tempFileTemplate(written), content);
}
