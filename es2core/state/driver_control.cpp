// Driver controls: profiling switches that act on the whole process. They work while the driver is
// infinitely fast, or that could never be switched off again.
#include "state/driver_control.h"

namespace k17::es2 {
namespace {

constexpr uint32_t kPowerOverrideOn = 16;
constexpr uint32_t kPowerOverrideOff = 32;

// The two share one field of the settings, so that switching one on switches the other off.
void set_performance_mode(es2_context& ctx, PanelFlag0 mode, PanelFlag0 other, bool on) {
    if (on) ctx.settings->flags0.set(other, false);
    ctx.settings->flags0.set(mode, on);
}

void set_fast_driver(es2_context& ctx, bool on) {
    set_performance_mode(ctx, PanelFlag0::InfiniteFastDriver, PanelFlag0::InfiniteFastHardware, on);
}

void set_fast_hardware(es2_context& ctx, bool on) {
    set_performance_mode(ctx, PanelFlag0::InfiniteFastHardware, PanelFlag0::InfiniteFastDriver, on);
}

void set_power_override(es2_context& ctx, bool on) {
    if (!ctx.infinitely_fast())
        pvl_device_setpowerstate(ctx.node->device, on ? kPowerOverrideOn : kPowerOverrideOff);
}

void set_auto_compression(es2_context& ctx, bool on) {
    ctx.settings->flags0.set(PanelFlag0::AutoTextureCompression, on);
}

struct DriverControl {
    GLenum capability;
    void (*set)(es2_context& ctx, bool on);
    std::string_view description;
};

constexpr DriverControl kControls[] = {
    {GL_INFINITE_FAST_DRIVER_BRNC, set_fast_driver,
     "INFINITE_FAST_DRIVER Driver returns after very minimal work. Useful when you want to profile "
     "the performance of your app with no GPU or driver CPU overhead. It is unsafe to disable this "
     "mode after it has been enabled because the driver is in an undefined state and none of the "
     "GL objects will have been created."},
    {GL_INFINITE_FAST_HARDWARE_BRNC, set_fast_hardware,
     "INFINITE_FAST_HARDWARE Driver does all error checking and command buffer generation, but the "
     "command buffer is not sent to the GPU. Useful when you want to profile CPU performance of "
     "your app and the driver with no GPU overhead. It is unsafe to disable this mode after it has "
     "been enabled because none of the GL objects will have been created."},
    {GL_POWERFLAGS_OVERRIDE_BRNC, set_power_override,
     "POWERFLAGS_OVERRIDE Override GPU power management clocks to high."},
    {GL_AUTO_TEX_COMPRESSION_BRNC, set_auto_compression,
     "AUTO_TEX_COMPRESSION Driver automatically compresses all newly created textures. Textures "
     "generated before this function was enabled are not affected."},
};

const DriverControl* find_control(GLuint index) {
    return index < std::size(kControls) ? &kControls[index]
                                        : fail<const DriverControl*>(GL_INVALID_VALUE);
}

void set_control(GLuint index, bool on) {
    es2_context* ctx = current_context();
    if (const DriverControl* control = ctx ? find_control(index) : nullptr) control->set(*ctx, on);
}

}  // namespace

bool set_driver_capability(es2_context& ctx, GLenum capability, bool on) {
    const DriverControl* control = find_row(kControls, &DriverControl::capability, capability);
    if (control) control->set(ctx, on);
    return control != nullptr;
}

K17_API void ygl2DrvAPI_glGetDriverControlsBRNC(GLint* num, GLsizei size, GLuint* driverControls) {
    if (!current_context()) return;
    store(num, std::size(kControls));
    for (GLsizei i = 0; driverControls && i < size && i < std::ssize(kControls); ++i)
        driverControls[i] = i;
}

K17_API void ygl2DrvAPI_glGetDriverControlStringBRNC(GLuint driverControl, GLsizei bufSize,
                                                     GLsizei* length, GLchar* string) {
    if (const DriverControl* control = current_context() ? find_control(driverControl) : nullptr)
        return_name(control->description, bufSize, length, string);
}

K17_API void ygl2DrvAPI_glEnableDriverControlBRNC(GLuint driverControl) {
    set_control(driverControl, true);
}

K17_API void ygl2DrvAPI_glDisableDriverControlBRNC(GLuint driverControl) {
    set_control(driverControl, false);
}

}  // namespace k17::es2
