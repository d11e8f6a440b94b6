// Events.
#include "object.h"
#include "waiting.h"

using namespace k17os;

namespace {

class Event : public Object {
public:
    Event(bool manual_reset, bool signalled) : manual_reset_(manual_reset), signalled_(signalled) {}

    void set(bool signalled) {
        std::lock_guard lock(lock_);
        signalled_ = signalled;
        changed_.notify_all();
    }

    DWORD wait(DWORD milliseconds) override {
        std::unique_lock lock(lock_);
        if (!wait_for(changed_, lock, milliseconds, [&] { return signalled_; }))
            return WAIT_TIMEOUT;
        signalled_ = manual_reset_;
        return WAIT_OBJECT_0;
    }

private:
    const bool manual_reset_;
    bool signalled_;
    std::mutex lock_;
    std::condition_variable changed_;
};

}  // namespace

HANDLE CreateEventW(void*, BOOL manual_reset, BOOL signalled, const wchar_t* name) {
    if (name) return fail<HANDLE>(ERROR_INVALID_PARAMETER);
    return guarded(HANDLE{},
                   [&] { return add_handle(std::make_shared<Event>(manual_reset, signalled)); });
}

BOOL EventModify(HANDLE handle, DWORD operation) {
    const auto event = find_object_as<Event>(handle);
    if (!event) return fail(ERROR_INVALID_HANDLE);
    if (operation != EVENT_SET && operation != EVENT_RESET) return fail(ERROR_INVALID_PARAMETER);
    event->set(operation == EVENT_SET);
    return TRUE;
}
