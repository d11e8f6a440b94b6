// The handle table, windows and device contexts.
#include "desktop.h"

#include <cstdlib>
#include <utility>

namespace k17::display {
namespace {

constexpr int kScreenWidthMm = 152;
constexpr int kScreenHeightMm = 91;

// Handles are never reused, so a stale one stays invalid.
constexpr uintptr_t kFirstHandle = 0x100;

// What a new memory context has selected: it names no pixels, but can be selected back.
const HBITMAP kStockBitmap = reinterpret_cast<HBITMAP>(kFirstHandle - 1);

constinit std::mutex desktop_mutex;
constinit uintptr_t next_handle = kFirstHandle;
constinit uint32_t screen_pixels[kScreenWidth * kScreenHeight] = {};

bool is_valid(const Window& window) {
    const auto within = [](int value, int low) { return value >= low && value <= kMaxExtent; };
    return within(window.x, -kMaxExtent) && within(window.y, -kMaxExtent) &&
           within(window.width, 0) && within(window.height, 0);
}

BOOL remove_context(HDC dc, bool in_memory) {
    Desktop desktop;
    const DeviceContext* context = desktop.find<DeviceContext>(dc);
    return context && context->in_memory == in_memory && desktop.remove<DeviceContext>(dc);
}

}  // namespace

Desktop::Desktop() : lock_(desktop_mutex) {}

void* Desktop::add(const Object& object) {
    void* handle = reinterpret_cast<void*>(next_handle++);
    objects().emplace(handle, object);
    return handle;
}

uint32_t* Desktop::screen() { return screen_pixels; }

std::map<void*, Desktop::Object>& Desktop::objects() {
    static auto& table = *new std::map<void*, Object>;  // used after static destructors have run
    return table;
}

}  // namespace k17::display

using namespace k17::display;

HWND DisplayCreateWindow(int x, int y, int width, int height) {
    const Window window{x, y, width, height};
    return is_valid(window) ? Desktop().add(window) : nullptr;
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL /*repaint*/) {
    const Window moved{x, y, width, height};
    Desktop desktop;
    Window* window = desktop.find<Window>(handle);
    if (!window || !is_valid(moved)) return FALSE;
    *window = moved;
    return TRUE;
}

BOOL DestroyWindow(HWND window) { return Desktop().remove<Window>(window); }

BOOL IsWindow(HWND window) { return Desktop().find<Window>(window) != nullptr; }

BOOL GetClientRect(HWND handle, RECT* rect) {
    Desktop desktop;
    const Window* window = desktop.find<Window>(handle);
    if (!window || !rect) return FALSE;
    *rect = {0, 0, window->width, window->height};
    return TRUE;
}

int GetSystemMetrics(int index) {
    return index == SM_CXSCREEN ? kScreenWidth : index == SM_CYSCREEN ? kScreenHeight : 0;
}

HDC GetDC(HWND window) {
    Desktop desktop;
    if (window && !desktop.find<Window>(window)) return nullptr;
    return desktop.add(DeviceContext{.in_memory = false, .window = window});
}

int ReleaseDC(HWND /*window*/, HDC dc) { return remove_context(dc, false); }

HDC CreateCompatibleDC(HDC dc) {
    Desktop desktop;
    if (dc && !desktop.find<DeviceContext>(dc)) return nullptr;
    return desktop.add(DeviceContext{.in_memory = true, .bitmap = kStockBitmap});
}

BOOL DeleteDC(HDC dc) { return remove_context(dc, true); }

HGDIOBJ SelectObject(HDC dc, HGDIOBJ bitmap) {
    Desktop desktop;
    DeviceContext* context = desktop.find<DeviceContext>(dc);
    if (!context || !context->in_memory) return nullptr;
    if (bitmap != kStockBitmap && !desktop.find<Bitmap>(bitmap)) return nullptr;
    return std::exchange(context->bitmap, bitmap);
}

int GetDeviceCaps(HDC dc, int index) {
    if (!Desktop().find<DeviceContext>(dc)) return 0;
    switch (index) {
    case HORZSIZE:
        return kScreenWidthMm;
    case VERTSIZE:
        return kScreenHeightMm;
    case HORZRES:
        return kScreenWidth;
    case VERTRES:
        return kScreenHeight;
    default:
        return 0;
    }
}
