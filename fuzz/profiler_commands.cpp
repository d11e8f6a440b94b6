// The profiler's messages, given to all four decoders of a connected process. A frame of each
// OpenGL ES version follows, in which the commands take effect.
#include "fuzzer.h"
#include "k17/trace_format.h"
#include "trace_scene.h"

using namespace k17::test;

// Every command of every API, with each of the usual lengths.
std::vector<std::string> seeds() {
    constexpr uint32_t kItemsTried = 0x48;
    std::vector<std::string> all;
    for (const Y3DToolsApi api :
         {Y3DToolsApi::Hub, Y3DToolsApi::Egl, Y3DToolsApi::Es1, Y3DToolsApi::Es2}) {
        for (uint32_t item = 1; item < kItemsTried; ++item) {
            for (const uint32_t length : {0, 1, 2, 3, 4, 6}) {
                const Y3DToolsRecordHeader header = {
                    k17::trace::record_id(api, Y3DToolsRecordClass::Command, item), length * 4, 0};
                std::vector<uint32_t> message = {header.id, header.payload_bytes, header.instance};
                message.resize(message.size() + length, 1);
                all.push_back(bytes_of(message));
            }
        }
    }
    return all;
}

void try_input(std::string_view input) {
    static Scene* const scene = new Scene;
    const std::pair<const wchar_t*, const char*> decoders[] = {
        {L"tracehub.dll", "y3dToolsYXDecodeStream"},
        {L"egltrace.dll", "yeglToolsYXDecodeStream"},
        {L"es1trace.dll", "yglToolsYXDecodeStream"},
        {L"es2trace.dll", "ygl2ToolsYXDecodeStream"}};
    for (const auto& [library, name] : decoders) {
        entry_of<void(const void*, uint32_t)>(library, name)(input.data(),
                                                             static_cast<uint32_t>(input.size()));
    }
    scene->draw_frames();
}
