/*
 * Reads a text file line by line and converts bare LFs to other line breaks. Eof and ReadLn draw
 * on one buffer that fill extends by up to 64 KiB at a time, so a line may span several blocks.
 * The end of the file is remembered once seen, and read errors are raised as exceptions.
 */
#include "TextFile.h"

#include "Classes.h"
#include "FileSystem.h"
#include "SysUtils.h"

TTextReader::TTextReader(const std::string& path) : path_(path), file_(OpenForReading(path)) {}

TTextReader::~TTextReader() {
    Close();
}

void TTextReader::Close() {
    file_.Close();
}

bool TTextReader::fill() {
    if (atEnd_ || !file_.IsOpen())
        return false;
    // Dropping the consumed bytes moves the unread ones to the front, so pos_ has to return to 0
    // with it.
    buffer_.erase(0, pos_);
    pos_ = 0;
    char chunk[1 << 16];
    std::size_t got = 0;
    if (const int error = os::Read(file_, chunk, sizeof chunk, got))
        RaiseFileError(error);
    if (got == 0) {
        atEnd_ = true;
        return false;
    }
    // A file that grows while it is read must not fill the memory.
    bytesRead_ += got;
    if (bytesRead_ > MaxReadableFileSize)
        RaiseFileTooLarge(path_);
    buffer_.append(chunk, got);
    return true;
}

// May read from the file, and so may raise, because only a read can tell whether more follows.
bool TTextReader::Eof() {
    while (pos_ >= buffer_.size())
        if (!fill())
            return true;
    return false;
}

bool TTextReader::ReadLn(std::string& line) {
    if (Eof())
        return false;
    std::size_t scanned = 0; // bytes after pos_ known to hold no LF
    for (;;) {
        std::size_t lf = buffer_.find('\n', pos_ + scanned);
        if (lf != std::string::npos) {
            std::size_t end = lf;
            if (end > pos_ && buffer_[end - 1] == '\r')
                --end;
            line.assign(buffer_, pos_, end - pos_);
            pos_ = lf + 1;
            return true;
        }
        // Counted from pos_, so it still holds after fill shifts the buffer, and a long line is
        // not searched again from its start.
        scanned = buffer_.size() - pos_;
        if (!fill()) {
            // The last line has no LF and is returned as it stands, including a CR at its end.
            line.assign(buffer_, pos_, std::string::npos);
            pos_ = buffer_.size();
            return true;
        }
    }
}

std::string WithLineBreaks(std::string_view text, std::string_view lineBreak) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += lineBreak;
        else
            out += text[i];
    }
    return out;
}

std::string WithNativeLineEnds(std::string_view text) {
    return LineBreak == "\n" ? std::string(text) : WithLineBreaks(text, LineBreak);
}
