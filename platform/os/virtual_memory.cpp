// Reserving and committing pages, in the process and in the area that all processes share.
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>

#include "address_space.h"
#include "device_root.h"
#include "object.h"
#include "os/poison.h"

#ifdef K17_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

using namespace k17os;

namespace {

// The whole area is accessible all the time, so that pages which one process commits are there for
// the others. Its first page counts the bytes reserved.
class SharedArea {
public:
    SharedArea() {
        const std::string path = object_path("area", L"");
        if (path.empty() || window_.empty()) return;
        const File file = open_object(path);
        common_ = ftruncate(file.descriptor(), static_cast<off_t>(window_.size())) == 0 &&
                  mmap(window_.data(), window_.size(), PROT_READ | PROT_WRITE,
                       MAP_SHARED | MAP_FIXED, file.descriptor(), 0) == window_.data();
    }

    bool common() const { return common_; }

    void* reserve(size_t size) {
        if (size >= window_.size()) return nullptr;
        std::atomic_ref reserved(*reinterpret_cast<size_t*>(window_.data()));
        size_t offset = reserved;
        do {
            if (kPageSize + offset + size > window_.size()) return nullptr;
        } while (!reserved.compare_exchange_weak(offset, offset + size));
        std::byte* start = window_.data() + kPageSize + offset;
#ifdef K17_ADDRESS_SANITIZER
        __lsan_register_root_region(start, size);
#endif
        return start;
    }

    bool decommit(void* start, size_t size) const {
        return madvise(start, size, common_ ? MADV_REMOVE : MADV_DONTNEED) == 0;
    }

private:
    std::span<std::byte> window_ = shared_window();
    bool common_ = false;
};

struct Reservations {
    std::mutex lock;
    std::map<uintptr_t, size_t> sizes;
};

struct Sections {
    std::mutex lock;
    std::map<std::wstring, void*> by_name;
};

bool contains(uintptr_t base, size_t length, const void* start, size_t size) {
    const uintptr_t offset = reinterpret_cast<uintptr_t>(start) - base;
    return offset < length && size <= length - offset;
}

bool in_shared_area(const void* start, size_t size) {
    const auto window = shared_window();
    return contains(reinterpret_cast<uintptr_t>(window.data()), window.size(), start, size);
}

bool is_reserved(const void* start, size_t size) {
    auto& reservations = the<Reservations>();
    std::lock_guard lock(reservations.lock);
    auto reservation = reservations.sizes.upper_bound(reinterpret_cast<uintptr_t>(start));
    if (reservation == reservations.sizes.begin()) return false;
    --reservation;
    return contains(reservation->first, reservation->second, start, size);
}

void* reserve(size_t size) {
    void* start =
        mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (start == MAP_FAILED) return nullptr;
    // A reservation that cannot be recorded could never be released.
    const bool recorded = guarded(false, [&] {
        auto& reservations = the<Reservations>();
        std::lock_guard lock(reservations.lock);
        reservations.sizes[reinterpret_cast<uintptr_t>(start)] = size;
        return true;
    });
    if (recorded) return start;
    munmap(start, size);
    return nullptr;
}

bool release(void* start) {
    auto& reservations = the<Reservations>();
    std::lock_guard lock(reservations.lock);
    const auto reservation = reservations.sizes.extract(reinterpret_cast<uintptr_t>(start));
    return reservation && munmap(start, reservation.mapped()) == 0;
}

bool commit(void* start, size_t size, DWORD protection) {
    if (in_shared_area(start, size)) return true;
    int host_protection = PROT_NONE;
    if (protection == PAGE_READWRITE) host_protection = PROT_READ | PROT_WRITE;
    if (protection == PAGE_EXECUTE_READWRITE) host_protection = PROT_READ | PROT_WRITE | PROT_EXEC;
    return is_reserved(start, size) && mprotect(start, size, host_protection) == 0;
}

bool decommit(void* start, size_t size) {
    if (in_shared_area(start, size)) return the<SharedArea>().decommit(start, size);
    return is_reserved(start, size) && map_fresh_pages(start, size, PROT_NONE);
}

void* map_shared_section(const wchar_t* name, size_t size) {
    auto& sections = the<Sections>();
    std::lock_guard lock(sections.lock);
    void*& section = sections.by_name[name];
    if (section) return section;
    // A section may point into the shared area, so a process that cannot see the area keeps its
    // own.
    if (!the<SharedArea>().common()) {
        return section = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    }
    const File file = open_object(object_path("section", name));
    if (ftruncate(file.descriptor(), static_cast<off_t>(size)) != 0) return nullptr;
    void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file.descriptor(), 0);
    return section = view == MAP_FAILED ? nullptr : view;
}

}  // namespace

void* VirtualAlloc(void* address, size_t size, DWORD type, DWORD protection) {
    size = whole_pages(size);
    if (size == 0 || (address && type != MEM_COMMIT)) return fail<void*>(ERROR_INVALID_PARAMETER);
    return guarded(static_cast<void*>(nullptr), [&] {
        void* start = address;
        if (!start)
            start = type & MEM_SHARED_AREA ? the<SharedArea>().reserve(size) : reserve(size);
        if (start && (!(type & MEM_COMMIT) || commit(start, size, protection))) return start;
        if (!address) release(start);
        return fail<void*>(ERROR_NOT_ENOUGH_MEMORY);
    });
}

BOOL VirtualFree(void* address, size_t size, DWORD type) {
    return guarded(FALSE, [&] {
        const bool done =
            type & MEM_RELEASE ? release(address) : decommit(address, whole_pages(size));
        return done ? TRUE : fail(ERROR_INVALID_PARAMETER);
    });
}

BOOL FlushInstructionCache(HANDLE /*process*/, void* address, DWORD size) {
    auto* start = static_cast<char*>(address);
    __builtin___clear_cache(start, start + size);
    return TRUE;
}

void* MapSharedSection(const wchar_t* name, size_t size) {
    return guarded(static_cast<void*>(nullptr), [&] { return map_shared_section(name, size); });
}
