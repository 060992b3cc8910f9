#include "TextFile.h"

#include "Classes.h"
#include "FileSystem.h"
#include "SysUtils.h"

#include <cerrno>
#include <unistd.h>

TTextReader::TTextReader(const std::string& path) : path_(path), fd_(OpenForReading(path)) {}

TTextReader::~TTextReader() {
    Close();
}

void TTextReader::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool TTextReader::fill() {
    if (atEnd_ || fd_ < 0)
        return false;
    buffer_.erase(0, pos_);
    pos_ = 0;
    char chunk[1 << 16];
    for (;;) {
        ssize_t got = ::read(fd_, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            RaiseFileError(errno);
        }
        if (got == 0) {
            atEnd_ = true;
            return false;
        }
        // A file that grows while it is read must not fill the memory.
        bytesRead_ += static_cast<std::uint64_t>(got);
        if (bytesRead_ > MaxReadableFileSize)
            RaiseFileTooLarge(path_);
        buffer_.append(chunk, static_cast<std::size_t>(got));
        return true;
    }
}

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
        scanned = buffer_.size() - pos_;
        if (!fill()) {
            line.assign(buffer_, pos_, std::string::npos);
            pos_ = buffer_.size();
            return true;
        }
    }
}
