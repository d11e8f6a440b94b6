// Contexts, the process's table of handles, errors and completion.
#include "context.h"

#include <map>
#include <mutex>
#include <utility>

namespace k17::vg {
namespace {

struct Entry {
    const ShareGroup* group;  // null once the object has been destroyed
    Object object;
    int references = 0;
};

struct Handles {
    std::mutex lock;
    std::map<VGHandle, Entry> entries;
    VGHandle last = VG_INVALID_HANDLE;

    static bool is_spent(const std::pair<const VGHandle, Entry>& entry) {
        return !entry.second.group && entry.second.references == 0;
    }

    void update(VGHandle handle, auto change) {
        std::lock_guard guard(lock);
        const auto entry = entries.find(handle);
        if (entry == entries.end()) return;
        change(entry->second);
        if (is_spent(*entry)) entries.erase(entry);
    }
};

// Never destroyed: EGL destroys contexts from its process detach.
Handles& handles() {
    static Handles* const table = new Handles;
    return *table;
}

std::optional<Object> look_up(const Context* context, VGHandle handle) {
    std::optional<Object> object;
    handles().update(handle, [&](const Entry& entry) {
        if (entry.group && (!context || entry.group == context->group.get())) object = entry.object;
    });
    return object;
}

}  // namespace

ShareGroup::~ShareGroup() {
    std::lock_guard guard(handles().lock);
    for (auto& [handle, entry] : handles().entries) {
        if (entry.group == this) entry.group = nullptr;
    }
    std::erase_if(handles().entries, Handles::is_spent);
}

VGHandle add_object(const Context& context, Object object) {
    Handles& table = handles();
    std::lock_guard guard(table.lock);
    do {
        ++table.last;
    } while (table.last == VG_INVALID_HANDLE || table.entries.contains(table.last));
    table.entries.emplace(table.last, Entry{context.group.get(), std::move(object)});
    return table.last;
}

Object object_of(const Context& context, VGHandle handle) {
    const auto object = look_up(&context, handle);
    require(object.has_value(), VG_BAD_HANDLE_ERROR);
    return *object;
}

void remove_object(VGHandle handle) {
    handles().update(handle, [](Entry& entry) { entry.group = nullptr; });
}

std::shared_ptr<Image> find_image(const Context* context, VGImage handle) {
    const auto object = look_up(context, handle);
    const auto* image = object ? std::get_if<std::shared_ptr<Image>>(&*object) : nullptr;
    return image ? *image : nullptr;
}

void reference_image(VGImage handle) {
    handles().update(handle, [](Entry& entry) { ++entry.references; });
}

void unreference_image(VGImage handle) {
    handles().update(handle,
                     [](Entry& entry) { entry.references = std::max(entry.references - 1, 0); });
}

Context* create_context(Context* share) {
    return new Context{.group = share ? share->group : std::make_shared<ShareGroup>()};
}

void destroy_context(Context* context) { delete context; }

void set_targets(Context& context, std::shared_ptr<Drawable> drawable) {
    context.drawable = std::move(drawable);
}

bool Context::passes_scissor(int x, int y) const {
    return !scissoring || std::ranges::any_of(
                              scissor_rects, [&](const Area& rect) { return rect.contains(x, y); });
}

Image& Context::target() {
    require(drawable != nullptr, VG_NO_CONTEXT_ERROR);
    make_resident(drawable->image, Residency::Host);
    return *drawable->image;
}

}  // namespace k17::vg

using namespace k17::vg;

VGErrorCode vgGetError() {
    Context* context = vg_port_current_context();
    return context ? std::exchange(context->error, VG_NO_ERROR) : VG_NO_CONTEXT_ERROR;
}

// Drawing into host pixels is complete when its call returns, and nobody can see a surface before a
// finish or a swap, so there is nothing to start.
void vgFlush() {}

void vgFinish() {
    entry([](Context& context) {
        if (context.drawable) make_resident(context.drawable->image, Residency::Surface);
    });
}
