// Render overrides, texture overrides and driver controls.
#include "overrides.h"

#include "records.h"

namespace k17::trace::es2 {
namespace {

using Saved = Ygl2ToolsSavedState;
using Settings = Ygl2ToolsSettings;

struct Capability {
    bool is_forced_off(const Settings& settings) const { return off && settings.*off; }
    bool is_forced_on(const Settings& settings) const { return on && settings.*on; }

    GLenum cap;
    Live<bool> Saved::*saved;
    Setting off;
    Setting on;  // wins over `off`
};

constexpr Capability kCapabilities[] = {
    {GL_CULL_FACE, &Saved::cullEnabled, &Settings::noCulling, &Settings::cullAll},
    {GL_SCISSOR_TEST, &Saved::scissorEnabled, nullptr, &Settings::tinyScissor},
    {GL_BLEND, &Saved::blendEnabled, &Settings::noBlending, nullptr},
    {GL_STENCIL_TEST, &Saved::stencilEnabled, &Settings::noStencil, &Settings::stencilNever},
    {GL_DEPTH_TEST, &Saved::depthEnabled, &Settings::noDepthTest, &Settings::depthNever},
    {GL_MULTISAMPLE, &Saved::multisampleEnabled, &Settings::noMultisample, nullptr},
    // Last, because it holds some of the others off.
    {GL_WRITEONLY_RENDERING_TVX, &Saved::writeonlyEnabled, nullptr,
     &Settings::forceWriteonlyRendering},
};

struct StencilFace {
    Saved::Face index;
    GLenum face;
    GLenum func;  // the queries
    GLenum ref;
    GLenum mask;
};

constexpr StencilFace kStencilFaces[] = {
    {Saved::kFront, GL_FRONT, GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK},
    {Saved::kBack, GL_BACK, GL_STENCIL_BACK_FUNC, GL_STENCIL_BACK_REF, GL_STENCIL_BACK_VALUE_MASK},
};

// The numbers under which es2core knows its driver controls.
enum class DriverControlId : GLuint {
    InfiniteFastDriver,
    InfiniteFastHardware,
    PowerflagsOverride
};

struct DriverControl {
    DriverControlId control;
    Setting setting;
};

constexpr DriverControl kDriverControls[] = {
    {DriverControlId::PowerflagsOverride, &Settings::driverControl2},
    {DriverControlId::InfiniteFastDriver, &Settings::driverControl0},
    {DriverControlId::InfiniteFastHardware, &Settings::driverControl1},
};

Saved::Quad query_quad(GLenum pname) {
    GLint values[4] = {};
    ygl2DrvAPI_glGetIntegerv(pname, values);
    return {values[0], values[1], values[2], values[3]};
}

void impose(const Saved& saved, const Settings& overrides) {
    const Saved::Quad one_pixel = {0, 0, 1, 1};
    const Saved::Quad no_channel = {};
    const auto unless = [](bool overridden, GLenum forced, GLenum own) {
        return overridden ? forced : own;
    };

    ygl2DrvAPI_glCullFace(unless(overrides.cullAll, GL_FRONT_AND_BACK, saved.cullMode));
    std::apply(ygl2DrvAPI_glScissor, overrides.tinyScissor ? one_pixel : saved.scissorBox);
    std::apply(ygl2DrvAPI_glViewport, overrides.tinyViewport ? one_pixel : saved.viewport);
    for (const StencilFace& row : kStencilFaces)
        ygl2DrvAPI_glStencilFuncSeparate(
            row.face, unless(overrides.stencilNever, GL_NEVER, saved.stencilFunc[row.index]),
            saved.stencilRef[row.index], saved.stencilMask[row.index]);
    ygl2DrvAPI_glDepthFunc(unless(overrides.depthNever, GL_NEVER, saved.depthFunc));
    std::apply(ygl2DrvAPI_glColorMask, overrides.noColorWrites ? no_channel : saved.colorMask);
    ygl2DrvAPI_glHint(GL_TEXTURE_COMPRESSION_HINT,
                      unless(overrides.fastestTextureHint, GL_FASTEST, saved.textureHint));
    for (const Capability& row : kCapabilities) {
        const bool on =
            row.is_forced_on(overrides) || (saved.*row.saved && !row.is_forced_off(overrides));
        (on ? ygl2DrvAPI_glEnable : ygl2DrvAPI_glDisable)(row.cap);
    }
}

auto texture_settings(const Settings& settings) {
    return std::tuple<bool, GLint, GLint, bool, GLint, GLint>(
        settings.textureSizeOverride, settings.textureWidth, settings.textureHeight,
        settings.textureFilterOverride, settings.textureMinFilter, settings.textureMagFilter);
}

void ygl2ToolsApplyTextureOverrides(Ygl2ToolsInstance& tools, const Settings& settings) {
    gl::TextureOverrides overrides = {};
    if (settings.textureFilterOverride) {
        overrides.min_filter = settings.textureMinFilter;
        overrides.mag_filter = settings.textureMagFilter;
    }
    if (settings.textureSizeOverride) {
        overrides.width = settings.textureWidth;
        overrides.height = settings.textureHeight;
    }

    const Reading reading(tools.stateReader);
    for (const GLuint texture : ygl2ToolsListObjects(tools.stateReader, kTextureState)) {
        const GLenum target = ygl2ToolsTextureInfo(texture).target;
        if (target == GL_NONE || !ygl2ToolsObjectIsValid(kTextureState, texture)) continue;
        const gl::ScopedBinding binding = bind_texture(target, texture);
        tools.texture_overrider.apply(kDriver, target, texture, overrides);
    }
}

void ygl2ToolsSetDriverControl(DriverControlId control, bool enable) {
    (enable ? ygl2DrvAPI_glEnableDriverControlBRNC
            : ygl2DrvAPI_glDisableDriverControlBRNC)(static_cast<GLuint>(control));
}

}  // namespace

void ygl2ToolsSaveRenderState(Ygl2ToolsInstance& tools) {
    Saved& saved = tools.savedState;
    for (const Capability& row : kCapabilities) saved.*row.saved = ygl2DrvAPI_glIsEnabled(row.cap);
    saved.cullMode = kDriver.integer(GL_CULL_FACE_MODE);
    saved.scissorBox = query_quad(GL_SCISSOR_BOX);
    saved.viewport = query_quad(GL_VIEWPORT);
    for (const StencilFace& row : kStencilFaces) {
        saved.stencilFunc[row.index] = kDriver.integer(row.func);
        saved.stencilRef[row.index] = kDriver.integer(row.ref);
        saved.stencilMask[row.index] = kDriver.integer(row.mask);
    }
    saved.depthFunc = kDriver.integer(GL_DEPTH_FUNC);
    saved.colorMask = query_quad(GL_COLOR_WRITEMASK);
    saved.textureHint = kDriver.integer(GL_TEXTURE_COMPRESSION_HINT);
}

void ygl2ToolsApplyRenderOverrides(Ygl2ToolsInstance& tools, bool restore) {
    if (!tools.liveSettings.overridesDirty || !has_context()) return;
    tools.liveSettings.overridesDirty = false;
    const HiddenErrors errors;  // the saved state holds what the application asked, valid or not
    const Settings none;
    impose(tools.savedState, restore ? none : tools.liveSettings);
}

bool ygl2ToolsTrackCapability(Ygl2ToolsInstance& tools, GLenum cap, bool state) {
    const auto* row = std::ranges::find(kCapabilities, cap, &Capability::cap);
    if (row == std::end(kCapabilities)) return true;
    tools.savedState.*row->saved = state;
    return !row->is_forced_off(tools.liveSettings) && !row->is_forced_on(tools.liveSettings);
}

void push_driver_settings(Ygl2ToolsInstance& tools, const Settings& next) {
    const Settings& live = tools.liveSettings;
    if (texture_settings(next) != texture_settings(live))
        ygl2ToolsApplyTextureOverrides(tools, next);
    for (const DriverControl& row : kDriverControls)
        if (next.*row.setting != live.*row.setting)
            ygl2ToolsSetDriverControl(row.control, next.*row.setting);
}

}  // namespace k17::trace::es2
