// The folder that plays the device (K17_ROOT), and the files in it through which processes share
// their named objects.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace k17os {

// Empty when the process has a private device.
std::string device_root();

class File {
public:
    explicit File(int descriptor = -1) : descriptor_(descriptor) {}
    File(File&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    ~File();

    explicit operator bool() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }
    // flock, carried on when a signal interrupts it.
    bool lock(int operation) const;

private:
    int descriptor_;
};

// Where the named object of a kind is kept; empty on a private device. The process joins its device
// at the first call, and the first process to join finds no objects.
std::string object_path(std::string_view kind, std::wstring_view name);

// Creates the file when it is missing. Not open for an empty path.
File open_object(const std::string& path);

}  // namespace k17os
