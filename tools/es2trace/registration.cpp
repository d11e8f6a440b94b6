// The records with which the ES 2.0 tools introduce themselves to the profiler, and take their
// leave.
#include "instance.h"

namespace k17::trace::es2 {
namespace {

using gl::Payload;

// Words that the limits record keeps for each list of formats.
constexpr GLint kCompressedFormatRoom = 32;
constexpr GLint kBinaryFormatRoom = 8;

constexpr uint32_t kRecordVersions[] = {kRegistrationVersion, 1, kCommandVersion, 1,
                                        kStateVersion,        1, kDataVersion,    1,
                                        kCallVersion,         1};

// The decoder also takes the two replacement commands and kPowerOverride.
Payload advertised_commands() {
    Payload ids;
    ids.add(kSelectShims, kLogCalls, kLogDraws);
    for (uint32_t id = kDumpStatePerDraw; id <= kNoMultisample; ++id) ids.add(id);
    for (uint32_t id = kFastestTextureHint; id <= kSpareOverride; ++id) ids.add(id);
    return ids;
}

DriverInfo driver_info(const Ygl2ToolsInstance& tools) {
    DriverInfo info{tools.instanceId, y3dToolsGetInstanceID(tools.hub)};
    const auto copy = [](auto& field, GLenum name) {
        y3dToolsDrvStrCpy(field, sizeof field,
                          reinterpret_cast<const char*>(ygl2DrvAPI_glGetString(name)));
    };
    copy(info.vendor, GL_VENDOR);
    copy(info.version, GL_VERSION);
    copy(info.renderer, GL_RENDERER);
    copy(info.extensions, GL_EXTENSIONS);
    copy(info.shading_language_version, GL_SHADING_LANGUAGE_VERSION);
    return info;
}

void add_integers(Payload& limits, std::initializer_list<GLenum> pnames) {
    for (const GLenum pname : pnames) limits.add(kDriver.integer(pname));
}

// A list that leaves no room for its closing 0 is left out whole.
void add_formats(Payload& limits, GLint room, GLenum count, GLenum list) {
    if (kDriver.integer(count) < room)
        limits.query<GLint>(room, ygl2DrvAPI_glGetIntegerv, list);
    else
        limits.add_zeros(room);
}

// The third size would be that of 3D textures, and the fourth is reserved.
void add_texture_sizes(Payload& limits) {
    const GLint sizes[] = {kDriver.integer(GL_MAX_TEXTURE_SIZE),
                           kDriver.integer(GL_MAX_CUBE_MAP_TEXTURE_SIZE), 0, 0};
    for (const GLint size : sizes) limits.add(size);
    for (const GLint size : sizes) limits.add(std::bit_width<uint32_t>(std::max(size, 1)));
}

Payload ygl2ToolsReadLimits() {
    Payload limits;
    add_formats(limits, kCompressedFormatRoom, GL_NUM_COMPRESSED_TEXTURE_FORMATS,
                GL_COMPRESSED_TEXTURE_FORMATS);
    add_formats(limits, kBinaryFormatRoom, GL_NUM_SHADER_BINARY_FORMATS, GL_SHADER_BINARY_FORMATS);
    limits.query<GLfloat>(2, ygl2DrvAPI_glGetFloatv, GL_ALIASED_POINT_SIZE_RANGE);
    limits.query<GLfloat>(2, ygl2DrvAPI_glGetFloatv, GL_ALIASED_LINE_WIDTH_RANGE);
    add_integers(limits, {GL_SAMPLE_BUFFERS, GL_SAMPLES, GL_MAX_VERTEX_ATTRIBS,
                          GL_MAX_VARYING_VECTORS, GL_MAX_VERTEX_UNIFORM_VECTORS,
                          GL_MAX_FRAGMENT_UNIFORM_VECTORS, GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS,
                          GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, GL_MAX_TEXTURE_IMAGE_UNITS});
    add_texture_sizes(limits);
    add_integers(limits, {GL_IMPLEMENTATION_COLOR_READ_FORMAT, GL_IMPLEMENTATION_COLOR_READ_TYPE});
    limits.query<GLboolean>(1, ygl2DrvAPI_glGetBooleanv, GL_SHADER_COMPILER);
    add_integers(limits, {GL_MAX_RENDERBUFFER_SIZE});
    return limits;
}

}  // namespace
}  // namespace k17::trace::es2

using namespace k17::trace;
using namespace k17::trace::es2;

void ygl2ToolsYXRegisterWithProfilerApp(void* tools) {
    Ygl2ToolsInstance& instance = instance_of(tools);
    const bool listening = yxpIsConnectionActive();
    instance.registration_owed = listening && !has_context();
    if (!listening || instance.registration_owed) return;
    instance.write(kVersions, bytes_of(kRecordVersions));
    instance.write(kDriverInfo, bytes_of(driver_info(instance)));
    instance.write(kCommandList, advertised_commands().bytes());
    instance.write(kLimits, ygl2ToolsReadLimits().bytes());
    flush_log();
}

void ygl2ToolsYXDeregisterFromProfilerApp(void* tools) {
    instance_of(tools).deregister(kDeregistered);
}
