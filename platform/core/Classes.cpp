#include "Classes.h"

#include "FileSystem.h"
#include "SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

TStringList::TStringList(std::initializer_list<std::string_view> items) {
    for (std::string_view item : items)
        Add(item);
}

void TStringList::Add(std::string_view item) {
    if (text_.size() + item.size() > UINT32_MAX)
        throw EInOutError(8, "Insufficient memory"); // beyond what 32-bit spans address
    spans_.push_back(
        {static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(item.size())});
    text_.append(item);
}

void TStringList::Clear() {
    text_.clear();
    text_.shrink_to_fit();
    spans_.clear();
    spans_.shrink_to_fit();
}

int TStringList::IndexOf(std::string_view text) const {
    for (std::size_t i = 0; i < spans_.size(); ++i)
        if (AnsiSameText((*this)[i], text))
            return static_cast<int>(i);
    return -1;
}

std::vector<std::string> TStringList::Items() const {
    std::vector<std::string> items;
    items.reserve(spans_.size());
    for (std::size_t i = 0; i < spans_.size(); ++i)
        items.emplace_back((*this)[i]);
    return items;
}

bool TStringList::operator==(const TStringList& other) const {
    if (Count() != other.Count())
        return false;
    for (std::size_t i = 0; i < spans_.size(); ++i)
        if ((*this)[i] != other[i])
            return false;
    return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
    TStringList lines;
    lines.SetText(std::string(text));
    return lines.Items();
}

namespace {
// The general split: CR LF, a lone CR and a lone LF each end a line.
void splitAtEveryLineEnd(const std::string& text, std::vector<TStringListSpan>& spans,
                         const std::function<void()>& pump) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* start = begin;
    while (start < end) {
        const auto rest = static_cast<std::size_t>(end - start);
        const char* lf = static_cast<const char*>(std::memchr(start, '\n', rest));
        const char* cr = static_cast<const char*>(
            std::memchr(start, '\r', static_cast<std::size_t>((lf ? lf : end) - start)));
        const char* stop = cr ? cr : lf;
        if (!stop)
            break;
        spans.push_back(
            {static_cast<std::uint32_t>(start - begin), static_cast<std::uint32_t>(stop - start)});
        if (pump && (spans.size() & 0xFFFF) == 0)
            pump();
        start = stop + 1;
        if (*stop == '\r' && start < end && *start == '\n')
            ++start;
    }
    if (start < end)
        spans.push_back(
            {static_cast<std::uint32_t>(start - begin), static_cast<std::uint32_t>(end - start)});
}
} // namespace

void TStringList::SetText(std::string text, const std::function<void()>& pump) {
    if (std::size_t nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    if (text.size() > UINT32_MAX)
        throw EInOutError(8, "Insufficient memory"); // beyond what 32-bit spans address
    std::vector<Span> spans;
    // Room for lines of 16 characters on average; untouched room costs no memory.
    spans.reserve(text.size() / 16 + 1);
    AdviseLargeBuffer(spans.data(), spans.capacity() * sizeof(Span));
    splitAtEveryLineEnd(text, spans, pump);
    text_ = std::move(text);
    spans_ = std::move(spans);
}

void AdviseLargeBuffer(void* data, std::size_t bytes) {
    constexpr std::size_t worthIt = std::size_t{4} << 20;
    if (bytes >= worthIt)
        os::AdviseLargeBuffer(data, bytes);
}

std::string ReadAll(const os::File& file, const std::function<void()>& pump,
                    std::string_view path) {
    const FileFacts facts = FileFactsOfOpenFile(file);
    if (facts.Kind == FileKind::Missing)
        RaiseFileError(facts.Error);
    if (facts.Kind == FileKind::Folder)
        RaiseFileError(EISDIR);
    std::string content;
    // One byte more than the file holds shows the end without a second buffer.
    std::size_t capacity = facts.Kind == FileKind::Regular && facts.Size > 0
                               ? static_cast<std::size_t>(facts.Size) + 1
                               : 1 << 16;
    std::size_t used = 0;
    for (;;) {
        // Read straight into the string: one copy, and usually one call.
        if (used == content.size()) {
            if (!content.empty())
                capacity = content.size() * 2;
            content.reserve(capacity);
            AdviseLargeBuffer(content.data(), content.capacity());
            content.resize(content.capacity());
        }
        // Large files come in slices, so that pump can run in between.
        const std::size_t slice = pump ? std::size_t{4} << 20 : content.size() - used;
        std::size_t got = 0;
        if (const int error =
                os::Read(file, content.data() + used, std::min(slice, content.size() - used), got))
            RaiseFileError(error);
        if (got == 0)
            break;
        used += got;
        // A file that grows while it is read, or a stream, never ends the read.
        if (used > MaxReadableFileSize)
            RaiseFileTooLarge(path);
        if (pump)
            pump();
    }
    content.resize(used);
    return content;
}

os::File OpenForReading(const std::string& path, os::Writers writers) {
    // A device is refused before it is opened: opening one can wait or act.
    RequireReadableFile(FileFactsOfPath(path), path);
    os::File file;
    if (const int error = os::OpenForReading(path, writers, file))
        RaiseFileError(error);
    // The path may name another file by now.
    RequireReadableFile(FileFactsOfOpenFile(file), path);
    return file;
}

std::string ReadWholeFile(const std::string& path, os::Writers writers,
                          const std::function<void()>& pump) {
    return ReadAll(OpenForReading(path, writers), pump, path);
}

void TStringList::LoadFromFile(const std::string& path) {
    SetText(ReadWholeFile(path));
}
