#include "OutputFile.h"

#include "FileSystem.h"
#include "IniFiles.h"
#include "Os.h"

#include <cerrno>

namespace {
// A read-only file is refused as the shell's ">" refuses it: the rename of
// the atomic write would replace it all the same.
bool replaceRegularFile(const std::string& path, std::string_view content) {
    if (FileFactsOfPath(path).Kind == FileKind::Regular && os::IsReadOnly(path)) {
        errno = EACCES;
        return false;
    }
    return WriteFileAtomically(path, std::string(content));
}
} // namespace

OutputTarget OutputTargetOf(const std::string& path, int& descriptor) {
    if (auto named = os::DescriptorNamed(path)) {
        if (!named->Open)
            return OutputTarget::Unusable;
        descriptor = named->Number;
        return OutputTarget::Descriptor;
    }
    descriptor = -1;
    switch (os::WritePlaceOf(path)) {
    case os::WritePlace::Replaceable:
        return OutputTarget::NewOrRegularFile;
    case os::WritePlace::InPlace:
        return OutputTarget::Stream;
    case os::WritePlace::Unusable:
        return OutputTarget::Unusable;
    }
    return OutputTarget::Unusable;
}

bool WriteOutputFile(const std::string& path, std::string_view content) {
    int descriptor = -1;
    switch (OutputTargetOf(path, descriptor)) {
    case OutputTarget::NewOrRegularFile:
        return replaceRegularFile(path, content);
    case OutputTarget::Descriptor:
        return os::WriteAll(descriptor, content);
    case OutputTarget::Stream:
        // No O_CREAT: what stands there is written to, never made anew.
        return os::WriteInPlace(path, content);
    case OutputTarget::Unusable:
        return false;
    }
    return false;
}
