// Named mappings of the paging file. A name lasts while any process has a handle to it.
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "device_root.h"
#include "object.h"
#include "os/memory.h"

using namespace k17os;

namespace {

struct Mapping : Object {
    File file;
    size_t size;

    Mapping(File backing, size_t length) : file(std::move(backing)), size(length) {}
};

struct Mappings {
    std::mutex lock;
    std::map<std::wstring, std::weak_ptr<Mapping>> by_name;
    std::map<const void*, size_t> views;
};

std::shared_ptr<Mapping> create_in(File file, size_t size) {
    if (size == 0 || ftruncate(file.descriptor(), static_cast<off_t>(size)) != 0) return nullptr;
    return std::make_shared<Mapping>(std::move(file), size);
}

std::shared_ptr<Mapping> create_private(size_t size) {
    return create_in(File(memfd_create("mapping", MFD_CLOEXEC)), size);
}

// Each process with a handle holds a read lock on the file; one without any is a leftover.
std::shared_ptr<Mapping> open_common(const std::string& path, size_t size, bool& existed) {
    const File opening = open_object(object_path("mappings", L""));
    File file = open_object(path);
    if (!opening.lock(LOCK_EX) || !file) return nullptr;
    existed = !file.lock(LOCK_EX | LOCK_NB);
    file.lock(LOCK_SH);
    if (!existed)
        return ftruncate(file.descriptor(), 0) == 0 ? create_in(std::move(file), size) : nullptr;
    struct stat status;
    if (fstat(file.descriptor(), &status) != 0) return nullptr;
    return std::make_shared<Mapping>(std::move(file), static_cast<size_t>(status.st_size));
}

std::shared_ptr<Mapping> open_named(const wchar_t* name, size_t size, bool& existed) {
    auto& mappings = the<Mappings>();
    std::lock_guard lock(mappings.lock);
    auto mapping = mappings.by_name[name].lock();
    existed = mapping != nullptr;
    if (existed) return mapping;
    const std::string path = object_path("mapping", name);
    mapping = path.empty() ? create_private(size) : open_common(path, size, existed);
    mappings.by_name[name] = mapping;
    return mapping;
}

}  // namespace

HANDLE CreateFileMappingW(HANDLE file, void*, DWORD protection, DWORD size_high, DWORD size,
                          const wchar_t* name) {
    if (file != INVALID_HANDLE_VALUE || protection != PAGE_READWRITE || size_high != 0) {
        return fail<HANDLE>(ERROR_INVALID_PARAMETER);
    }
    return guarded(HANDLE{}, [&] {
        bool existed = false;
        const auto mapping = name ? open_named(name, size, existed) : create_private(size);
        if (!mapping) return fail<HANDLE>(ERROR_NOT_ENOUGH_MEMORY);
        const HANDLE handle = add_handle(mapping);
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return handle;
    });
}

void* MapViewOfFile(HANDLE handle, DWORD, DWORD offset_high, DWORD offset, size_t size) {
    const auto mapping =
        guarded(std::shared_ptr<Mapping>(), [&] { return find_object_as<Mapping>(handle); });
    if (!mapping) return fail<void*>(ERROR_INVALID_HANDLE);
    if (offset_high != 0 || offset >= mapping->size || size > mapping->size - offset) {
        return fail<void*>(ERROR_INVALID_PARAMETER);
    }
    if (size == 0) size = mapping->size - offset;
    void* view =
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, mapping->file.descriptor(), offset);
    if (view == MAP_FAILED) return fail<void*>(ERROR_NOT_ENOUGH_MEMORY);
    // A view that cannot be recorded could never be unmapped.
    const bool recorded = guarded(false, [&] {
        auto& mappings = the<Mappings>();
        std::lock_guard lock(mappings.lock);
        mappings.views[view] = size;
        return true;
    });
    if (recorded) return view;
    munmap(view, size);
    return nullptr;
}

BOOL UnmapViewOfFile(const void* view) {
    auto& mappings = the<Mappings>();
    std::lock_guard lock(mappings.lock);
    const auto mapped = mappings.views.extract(view);
    if (!mapped) return fail(ERROR_INVALID_PARAMETER);
    return munmap(const_cast<void*>(view), mapped.mapped()) == 0;
}
