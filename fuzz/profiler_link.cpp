// Bytes from the PC, through a loopback socket into the link thread: its framing, header checks,
// receive buffer and routing to the four decoders. Each input is one connection, which the PC
// closes at the end; the device's reconnection shows that the link has taken everything. A frame
// of each OpenGL ES version follows, in which the commands take effect.
#include "fuzzer.h"
#include "k17/trace_format.h"
#include "trace_scene.h"

using namespace k17::test;

namespace {

// A message that no library takes: read and dropped, it makes every connection deliver a whole one.
constexpr Y3DToolsRecordHeader kDropped = {0x10u << 24, 0, 0};

// Payloads longer than the input are filled up to here; enough to make the receive buffer grow
// past the size at which it gives its memory back.
constexpr uint32_t kLongestSent = 0x10000;

Scene& scene() {
    static Scene* const one = new Scene;
    return *one;
}

// The input is pieces: raw bytes, or a message whose header comes from the input and whose
// payload the input begins and a pattern completes.
std::string wire_bytes(std::string_view input) {
    std::string wire(reinterpret_cast<const char*>(&kDropped), sizeof kDropped);
    InputReader in(input);
    while (!in.empty()) {
        if (in.take() & 1) {
            wire += in.take_bytes(in.take());
            continue;
        }
        Y3DToolsRecordHeader header = in.take<Y3DToolsRecordHeader>();
        // Mostly lengths that can be sent whole.
        if (!(in.take() & 0x80)) header.payload_bytes %= kLongestSent;
        wire.append(reinterpret_cast<const char*>(&header), sizeof header);
        const std::string_view given = in.take_bytes(std::min(header.payload_bytes, 256u));
        wire += given;
        for (uint32_t i = given.size(); i < std::min(header.payload_bytes, kLongestSent); ++i)
            wire += static_cast<char>(i * 7);
    }
    return wire;
}

std::string message(Y3DToolsApi api, uint32_t item, std::vector<uint32_t> words) {
    std::string piece(1, '\0');
    const Y3DToolsRecordHeader header = {
        k17::trace::record_id(api, Y3DToolsRecordClass::Command, item),
        static_cast<uint32_t>(words.size() * 4), 0};
    piece.append(reinterpret_cast<const char*>(&header), sizeof header);
    piece += '\0';
    return piece + bytes_of(words);
}

}  // namespace

std::vector<std::string> seeds() {
    std::vector<std::string> all;
    for (const Y3DToolsApi api :
         {Y3DToolsApi::Hub, Y3DToolsApi::Egl, Y3DToolsApi::Es1, Y3DToolsApi::Es2}) {
        for (uint32_t item = 1; item < 0x30; item += 3)
            all.push_back(message(api, item, {1}) + message(api, item + 1, {0, 2}));
    }
    // A long message, and a header that the link refuses.
    std::string long_one(1, '\0');
    const Y3DToolsRecordHeader header = {0x20u << 24, 40000, 0};
    long_one.append(reinterpret_cast<const char*>(&header), sizeof header);
    all.push_back(long_one + '\x80' + message(Y3DToolsApi::Hub, 1, {}));
    all.push_back(std::string("\x01\x0c") + std::string(12, '\x05'));
    return all;
}

void try_input(std::string_view input) {
    Scene& s = scene();
    const std::string wire = wire_bytes(input);
    s.profiler.send_bytes({reinterpret_cast<const uint8_t*>(wire.data()), wire.size()});
    s.profiler.disconnect();
    s.profiler.accept_device();
    s.draw_frames();
}
