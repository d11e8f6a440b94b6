// Loading the driver, locking its objects, and writing commands.
#include <cstring>
#include <stdexcept>

#include "d3dmruntime.h"

namespace k17::d3dm {
namespace {

// Calls `copy(address, offset, bytes)` for each row: where it is locked, and in `size` tight bytes.
template <class Copy>
d3dm_result for_each_row(const Runtime& runtime, d3dm_handle surface, const d3dm_rect& region,
                         size_t size, Copy copy) {
    const d3dm_lock_args lock = runtime.lock(surface, region);
    if (lock.result < 0) return lock.result;
    for (int32_t y = 0; y < region.height(); ++y) {
        const size_t row = size / region.height();
        copy(static_cast<std::byte*>(lock.locked.address) + y * lock.locked.pitch, y * row, row);
    }
    return runtime.unlock(surface);
}

}  // namespace

CommandBuffer& CommandBuffer::token(Command command, uint16_t count) {
    return append_record(d3dm_command_token{command, 0, count});
}

CommandBuffer& CommandBuffer::append(std::span<const std::byte> data) {
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
}

CommandBuffer& CommandBuffer::set_transform(uint32_t slot, const Matrix& matrix) {
    return add(d3dm_transform{slot, matrix, Format::Float});
}

CommandBuffer& CommandBuffer::set_light(uint32_t index, const d3dm_light& light) {
    return add(LightRecord{index, LightAction::SetAndEnable})
        .append_record(LightData{light, Format::Float});
}

Runtime::Runtime() : module_(LoadLibraryW(L"m3ddriver.dll")) {
    if (!module_) throw std::runtime_error("the Direct3D Mobile driver does not load");
    const auto initialize =
        reinterpret_cast<decltype(&D3DM_Initialize)>(GetProcAddressW(module_, L"D3DM_Initialize"));
    if (initialize && initialize(&table_)) return;
    FreeLibrary(module_);
    throw std::runtime_error("the Direct3D Mobile driver does not start");
}

Runtime::~Runtime() { FreeLibrary(module_); }

d3dm_lock_args Runtime::lock(d3dm_handle object, const d3dm_rect& region) const {
    return call(&d3dm_ddi_table::lock_resource, {.region = region, .object = object});
}

d3dm_result Runtime::unlock(d3dm_handle object) const {
    return call(&d3dm_ddi_table::unlock_resource, {object}).result;
}

d3dm_result Runtime::destroy(d3dm_handle object) const {
    return call(&d3dm_ddi_table::destroy_resource, {object}).result;
}

d3dm_result Runtime::write_buffer(d3dm_handle buffer, std::span<const std::byte> data) const {
    const d3dm_lock_args locking = lock(buffer);
    if (locking.result < 0) return locking.result;
    // A buffer's pitch is its size: longer data would run past its end.
    const bool fits = data.size() <= locking.locked.pitch;
    if (fits) std::memcpy(locking.locked.address, data.data(), data.size());
    const d3dm_result unlocked = unlock(buffer);
    return fits ? unlocked : d3dm_status_invalid_call;
}

d3dm_result Runtime::write_pixels(d3dm_handle surface, const d3dm_rect& region,
                                  std::span<const std::byte> pixels) const {
    return for_each_row(*this, surface, region, pixels.size(),
                        [&](std::byte* row, size_t offset, size_t size) {
                            std::memcpy(row, &pixels[offset], size);
                        });
}

d3dm_result Runtime::read_pixels(d3dm_handle surface, const d3dm_rect& region,
                                 std::span<std::byte> pixels) const {
    return for_each_row(*this, surface, region, pixels.size(),
                        [&](std::byte* row, size_t offset, size_t size) {
                            std::memcpy(&pixels[offset], row, size);
                        });
}

}  // namespace k17::d3dm
