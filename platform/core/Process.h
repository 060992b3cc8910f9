#pragma once

// What the process knows about its own start: the command line as one text,
// as Windows reports it, the arguments, the program file's path, and its
// standard output and error.

#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

// Records the start. The command line is Windows' own; elsewhere it is
// rebuilt from argv: the program path in double quotes followed by the
// arguments joined by blanks.
void InitProcess(int argc, char** argv);

// Replaces the command line text; lets tests act as a given start.
void SetCommandLine(std::string commandLine);

const std::string& GetCommandLine();

// The arguments after the program, one by one; UTF-8 on Windows too.
const std::vector<std::string>& ProgramArguments();

// Full path of the running program file.
std::string ProgramFilePath();

// Writes text to standard error with the system's line ends (CR LF on
// Windows). Returns false when it could not. Standard output goes through
// StandardOutputBuffer.
bool WriteToStandardError(std::string_view text);

// Standard output as a stream buffer that writes as it goes, with the
// system's line ends: a large report needs no copies of its own. A write
// that fails is noted, not reported to the stream, so that what writes to
// it goes on as it would; Finish writes the rest and tells whether every
// write succeeded.
class StandardOutputBuffer : public std::streambuf {
public:
    StandardOutputBuffer();
    ~StandardOutputBuffer() override;
    bool Finish();

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    void write(std::string_view text);

    std::string buffer_;
    bool afterCarriageReturn_ = false; // the last byte written was a CR
    bool failed_ = false;
};
