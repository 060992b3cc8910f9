#pragma once

// Test helpers for files: a scratch folder, writing and reading whole files,
// pipes and devices to refuse, a writer that holds a file open, and running a
// piece of code without the rights of the superuser. Paths are UTF-8, as in
// the program.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return path_; }
    // name in the folder, joined with the system's own delimiter.
    std::string File(const std::string& name) const;
    void Enter(); // makes it the current directory
    void Leave(); // back to where Enter was called

    // A path naming a pipe that no one writes to: a FIFO called name in the
    // folder, on Windows a named pipe (\\.\pipe\...name) while the folder lives.
    std::string Pipe(const std::string& name);
    // A path naming a device that reads without end: a link called name in
    // the folder to /dev/zero, on Windows the reserved name NUL in the folder.
    std::string Device(const std::string& name);

private:
    std::string path_;
    std::string previous_;
    std::vector<std::intptr_t> pipes_;
};

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool EntryExists(const std::string& path);

// Another writer keeps path open for writing, as the compiler does while it
// writes a listing, until this is destroyed: a child process on POSIX, on
// Windows a handle of this process, which share modes treat the same.
class HeldOpenForWriting {
public:
    explicit HeldOpenForWriting(const std::string& path);
    ~HeldOpenForWriting();
    HeldOpenForWriting(const HeldOpenForWriting&) = delete;
    HeldOpenForWriting& operator=(const HeldOpenForWriting&) = delete;

    bool Holding() const { return holding_; }

private:
    bool holding_ = false;
    std::intptr_t handle_ = -1; // the child's pipe, or the Windows handle
    std::intptr_t child_ = -1;
};

#ifndef _WIN32
// Runs body in a child process that has no superuser rights, so that file
// permissions apply even when the tests run as root. Returns what body
// returned; an exception in body comes back as its message with a "!" prefix.
// Windows has no such rights to drop: tests of file permissions are POSIX only.
std::string RunUnprivileged(const std::function<std::string()>& body);
#endif
