#pragma once

// Line-by-line reading of a text file: a line ends at LF or CR LF (a lone CR
// stays part of the line). Opening and reading raise EInOutError; only a
// regular file the program can hold is opened (see OpenForReading).

#include "Os.h"

#include <cstdint>
#include <string>
#include <string_view>

class TTextReader {
public:
    explicit TTextReader(const std::string& path); // opens; raises on failure
    ~TTextReader();
    TTextReader(const TTextReader&) = delete;
    TTextReader& operator=(const TTextReader&) = delete;

    bool Eof();
    // Reads the next line without its line end; returns false at the end.
    bool ReadLn(std::string& line);
    void Close();

private:
    bool fill();

    std::string path_;
    os::File file_;
    std::uint64_t bytesRead_ = 0;
    std::string buffer_;
    std::size_t pos_ = 0;
    bool atEnd_ = false;
};

// text with every lone LF made lineBreak; CR LF and a lone CR stay as they are.
std::string WithLineBreaks(std::string_view text, std::string_view lineBreak);

// text with the system's own line ends (LineBreak): CR LF on Windows, so that
// text written there reads as text in every program; unchanged elsewhere.
std::string WithNativeLineEnds(std::string_view text);
