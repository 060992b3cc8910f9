#pragma once

// Test helpers for files: a scratch folder, writing and reading whole files,
// and running a piece of code without the rights of the superuser.

#include <functional>
#include <string>

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    void Enter(); // makes it the current directory
    void Leave(); // back to where Enter was called

private:
    std::string path_;
    std::string previous_;
};

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool EntryExists(const std::string& path);

// Runs body in a child process that has no superuser rights, so that file
// permissions apply even when the tests run as root. Returns what body
// returned; an exception in body comes back as its message with a "!" prefix.
std::string RunUnprivileged(const std::function<std::string()>& body);
