/*
 * Records how the process was started and buffers standard output on its way to the system.
 * InitProcess fills the strings that the getters hand out by reference; until it has run they are
 * empty. Output collects through overflow and xsputn, sync hands the buffer to write, and write
 * converts line ends before the bytes leave. The first failed write sets a flag that stops further
 * writing and that Finish reports.
 */
#include "Process.h"

#include "Os.h"
#include "TextFile.h"

namespace {
std::string commandLine;
std::vector<std::string> arguments;
std::string argv0;
} // namespace

void InitProcess(int argc, char** argv) {
    argv0 = argc > 0 && argv[0] ? argv[0] : "";
    arguments = os::Arguments(argc, argv);
    if (std::optional<std::string> native = os::NativeCommandLine()) {
        commandLine = std::move(*native);
        return;
    }
    // A Windows path cannot hold a double quote; dropping any keeps the quoted
    // program path from swallowing the project argument.
    std::string program;
    for (char c : argv0)
        if (c != '"')
            program += c;
    std::string text = "\"" + program + "\"";
    for (int i = 1; i < argc; ++i) {
        text += ' ';
        text += argv[i];
    }
    commandLine = text;
}

void SetCommandLine(std::string text) {
    commandLine = std::move(text);
}

const std::string& GetCommandLine() {
    return commandLine;
}

const std::vector<std::string>& ProgramArguments() {
    return arguments;
}

std::string ProgramFilePath() {
    std::string path = os::ProgramFile();
    return path.empty() ? argv0 : path;
}

bool WriteToStandardError(std::string_view text) {
    return os::WriteStandardError(WithNativeLineEnds(text));
}

namespace {
constexpr std::size_t outputChunk = std::size_t{64} << 10;
}

StandardOutputBuffer::StandardOutputBuffer() {
    buffer_.reserve(outputChunk);
}

StandardOutputBuffer::~StandardOutputBuffer() {
    Finish();
}

bool StandardOutputBuffer::Finish() {
    sync();
    return !failed_;
}

void StandardOutputBuffer::write(std::string_view text) {
    // front() and back() below need at least one character. After a failure later text is dropped,
    // so the output never resumes past a gap.
    if (text.empty() || failed_)
        return;
    bool written = false;
    if (LineBreak == "\n") {
        written = os::WriteStandardOutput(text);
    } else {
        // A LF right after a CR, even one of the chunk before, stays as it is.
        const bool lfLeads = text.front() == '\n' && afterCarriageReturn_;
        // With CR LF as line end, the chunks "a\r" and "\nb" come out as "a\r\nb"; converting the
        // second one alone would give "a\r\r\nb".
        written = os::WriteStandardOutput((lfLeads ? "\n" : "") +
                                          WithNativeLineEnds(text.substr(lfLeads ? 1 : 0)));
    }
    afterCarriageReturn_ = text.back() == '\r';
    failed_ = !written;
}

StandardOutputBuffer::int_type StandardOutputBuffer::overflow(int_type c) {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        buffer_.push_back(traits_type::to_char_type(c));
        if (buffer_.size() >= outputChunk)
            sync();
    }
    return traits_type::not_eof(c);
}

std::streamsize StandardOutputBuffer::xsputn(const char* text, std::streamsize count) {
    const auto size = static_cast<std::size_t>(count);
    if (buffer_.size() + size < outputChunk) {
        buffer_.append(text, size);
        return count;
    }
    // Text that would fill the buffer goes out without being copied into it. What is already
    // buffered must be written first to keep the order.
    sync();
    write(std::string_view(text, size));
    return count;
}

int StandardOutputBuffer::sync() {
    write(buffer_);
    // The buffer is emptied after a failed write too, so it cannot grow while the caller keeps
    // writing.
    buffer_.clear();
    return 0;
}
