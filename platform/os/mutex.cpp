// Named mutexes. Threads queue inside the process; the thread that wins takes a record lock on the
// mutex's file, which the host releases should the process die.
#include <fcntl.h>

#include <cerrno>
#include <map>

#include "device_root.h"
#include "object.h"
#include "os/thread.h"
#include "waiting.h"

using namespace k17os;

namespace {

class Mutex : public Object {
public:
    explicit Mutex(File file) : file_(std::move(file)) {}

    DWORD wait(DWORD milliseconds) override {
        const DWORD start = GetTickCount();
        const DWORD self = GetCurrentThreadId();
        std::unique_lock lock(lock_);
        if (!wait_for(released_, lock, milliseconds,
                      [&] { return depth_ == 0 || owner_ == self; })) {
            return WAIT_TIMEOUT;
        }
        owner_ = self;
        if (++depth_ > 1 || !file_) return WAIT_OBJECT_0;
        lock.unlock();
        const DWORD result = lock_file(start, milliseconds);
        if (result != WAIT_OBJECT_0) release();
        return result;
    }

    bool release() {
        const DWORD self = GetCurrentThreadId();
        std::lock_guard lock(lock_);
        if (depth_ == 0 || owner_ != self) return false;
        if (--depth_ > 0) return true;
        if (file_) set_record_lock(F_SETLK, F_UNLCK);
        released_.notify_one();
        return true;
    }

private:
    bool set_record_lock(int command, short type) const {
        struct flock whole_file = {.l_type = type, .l_whence = SEEK_SET};
        return fcntl(file_.descriptor(), command, &whole_file) == 0;
    }

    DWORD lock_file(DWORD start, DWORD milliseconds) const {
        while (!set_record_lock(milliseconds == INFINITE ? F_SETLKW : F_SETLK, F_WRLCK)) {
            // The host's deadlock detection knows nothing of threads, and so raises false alarms.
            if (errno != EAGAIN && errno != EACCES && errno != EINTR && errno != EDEADLK) {
                return WAIT_FAILED;
            }
            if (milliseconds != INFINITE && GetTickCount() - start >= milliseconds)
                return WAIT_TIMEOUT;
            Sleep(1);
        }
        return WAIT_OBJECT_0;
    }

    const File file_;
    std::mutex lock_;
    std::condition_variable released_;
    DWORD owner_ = 0;
    unsigned depth_ = 0;
};

// A mutex stays here for good: closing any descriptor of its file would drop the process's lock.
struct MutexNames {
    std::mutex lock;
    std::map<std::wstring, std::shared_ptr<Mutex>> mutexes;
};

std::shared_ptr<Mutex> open_named(const wchar_t* name) {
    auto& names = the<MutexNames>();
    std::lock_guard lock(names.lock);
    auto& mutex = names.mutexes[name];
    if (mutex) return mutex;
    const std::string path = object_path("mutex", name);
    File file = open_object(path);
    if (file || path.empty()) mutex = std::make_shared<Mutex>(std::move(file));
    return mutex;
}

}  // namespace

HANDLE CreateMutexW(void*, BOOL initially_owned, const wchar_t* name) {
    return guarded(HANDLE{}, [&] {
        const auto mutex = name ? open_named(name) : std::make_shared<Mutex>(File());
        if (!mutex) return fail<HANDLE>(ERROR_WRITE_FAULT);
        const HANDLE handle = add_handle(mutex);
        if (initially_owned) mutex->wait(0);
        return handle;
    });
}

BOOL ReleaseMutex(HANDLE handle) {
    return guarded(FALSE, [&] {
        const auto mutex = find_object_as<Mutex>(handle);
        return mutex && mutex->release();
    });
}
