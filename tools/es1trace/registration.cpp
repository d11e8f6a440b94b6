// Introduces the ES 1.1 tools and their driver to the profiler.
#include "instance.h"

namespace k17::trace::es1 {
namespace {

constexpr uint32_t kClassVersion = 2;
constexpr uint32_t kVersionItem = 1;

struct DriverNames {
    char vendor[128];
    char version[128];
    char renderer[128];
};

const char* driver_string(GLenum name) {
    return reinterpret_cast<const char*>(driver().glGetString(name));
}

void write_versions(const YglToolsInstance& tools) {
    using enum Y3DToolsRecordClass;
    gl::Payload pairs;
    for (const Y3DToolsRecordClass kind : {Registration, Command, State, Capture, Call})
        pairs.add(record_id(Y3DToolsApi::Es1, kind, kVersionItem), kClassVersion);
    tools.write(kVersions, pairs.bytes());
}

void write_driver_info(const YglToolsInstance& tools) {
    DriverNames names = {};
    y3dToolsDrvStrCpy(names.vendor, sizeof names.vendor, driver_string(GL_VENDOR));
    y3dToolsDrvStrCpy(names.version, sizeof names.version, driver_string(GL_VERSION));
    y3dToolsDrvStrCpy(names.renderer, sizeof names.renderer, driver_string(GL_RENDERER));
    const PaddedText extensions(driver_string(GL_EXTENSIONS));
    tools.write(kDriverInfo, tools.instanceId, y3dToolsGetInstanceID(tools.hub), 0, bytes_of(names),
                extensions.text, extensions.padding);
}

// The profiler expects these two runs of ids, which are not quite the commands that we decode.
void write_command_list(const YglToolsInstance& tools) {
    gl::Payload ids;
    for (uint32_t id = kConnect; id <= kLogBufferData; ++id) ids.add(id);
    for (uint32_t id = kSkipRendering; id <= kColorWritesOff; ++id) ids.add(id);
    tools.write(kCommandList, ids.bytes());
}

}  // namespace
}  // namespace k17::trace::es1

using namespace k17::trace::es1;

void yglToolsYXRegisterWithProfilerApp(void* instance) {
    YglToolsInstance& tools = instance_of(instance);
    const bool is_heard = yxpIsConnectionActive();
    tools.registration_owed = is_heard && !has_current_context();
    if (!is_heard || tools.registration_owed) return;
    write_versions(tools);
    write_driver_info(tools);
    write_command_list(tools);
    k17::trace::flush_log();
}

void yglToolsYXDeregisterFromProfilerApp(void* tools) {
    instance_of(tools).deregister(kDeregistered);
}
