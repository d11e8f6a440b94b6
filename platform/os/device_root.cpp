// The device's file system and its namespace of named objects.
#include "device_root.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "object.h"
#include "os/file.h"
#include "text.h"

namespace k17os {
namespace {

// Every process of the device holds a read lock on one file. Whoever can lock it exclusively is
// alone, and boots the device by removing the objects that earlier processes left.
struct Membership {
    std::string folder;
    File members = join();

    File join() {
        const std::string root = device_root();
        if (root.empty()) return File();
        // Records in shared memory hold pointers, so the two pointer widths keep apart.
        std::error_code error;
        const auto system = std::filesystem::absolute(root, error) /
                            (".system" + std::to_string(8 * sizeof(void*)));
        std::filesystem::create_directories(system, error);
        const File boot = open_object(system / "boot");
        File file = open_object(system / "members");
        if (!boot.lock(LOCK_EX) || !file) return File();
        if (file.lock(LOCK_EX | LOCK_NB)) std::filesystem::remove_all(system / "objects", error);
        file.lock(LOCK_SH);
        std::filesystem::create_directory(system / "objects", error);
        folder = system / "objects";
        return file;
    }
};

// Names are long and hold any character, so a file is named for the name's 64-bit FNV-1a hash.
uint64_t hash_of(std::wstring_view name) {
    constexpr uint64_t kOffsetBasis = 0xCBF29CE484222325;
    constexpr uint64_t kPrime = 0x100000001B3;
    uint64_t hash = kOffsetBasis;
    for (const char byte : narrow(name)) hash = (hash ^ static_cast<uint8_t>(byte)) * kPrime;
    return hash;
}

}  // namespace

std::string device_root() {
    const char* root = std::getenv("K17_ROOT");
    return root ? root : "";
}

File::~File() {
    if (descriptor_ >= 0) close(descriptor_);
}

bool File::lock(int operation) const {
    return TEMP_FAILURE_RETRY(flock(descriptor_, operation)) == 0;
}

std::string object_path(std::string_view kind, std::wstring_view name) {
    const std::string& folder = the<Membership>().folder;
    if (folder.empty()) return {};
    return folder + "/" + std::string(kind) + "-" + std::to_string(hash_of(name));
}

File open_object(const std::string& path) {
    return File(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
}

}  // namespace k17os

namespace {

std::FILE* open_device_file(const char* device_path, const char* mode) {
    std::string path = device_path;
    std::ranges::replace(path, '\\', '/');
    if (path.size() > 2 && path.compare(1, 2, ":/") == 0) path.erase(0, 2);
    if (path.starts_with('/')) {
        const std::string root = k17os::device_root();
        if (root.empty()) {
            errno = ENOENT;
            return nullptr;
        }
        path.insert(0, root);
    }
    return std::fopen(path.c_str(), mode);
}

}  // namespace

std::FILE* DeviceFileOpen(const char* device_path, const char* mode) {
    return k17os::guarded(static_cast<std::FILE*>(nullptr),
                          [&] { return open_device_file(device_path, mode); });
}
