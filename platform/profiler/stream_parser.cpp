// Checks packets, and cuts their joined payloads into records.
#include <cstring>
#include <stdexcept>

#include "profiler.h"

namespace k17::profiler {
namespace {

// Calls take(header, payload) for each whole unit at the front of `bytes`, and removes those.
template <typename Header, typename Check, typename Take>
void take_whole_units(std::vector<uint8_t>& bytes, Check check, Take take) {
    std::span<const uint8_t> rest = bytes;
    while (rest.size() >= sizeof(Header)) {
        Header header;
        std::memcpy(&header, rest.data(), sizeof header);
        check(header);
        if (rest.size() - sizeof header < header.payload_bytes) break;
        take(header, rest.subspan(sizeof header, header.payload_bytes));
        rest = rest.subspan(sizeof header + header.payload_bytes);
    }
    bytes.erase(bytes.begin(), bytes.end() - static_cast<ptrdiff_t>(rest.size()));
}

void check_record(const Y3DToolsRecordHeader& record) {
    const Y3DToolsApi api = trace::api_of(record.id);
    if (api < Y3DToolsApi::Hub || api > Y3DToolsApi::Es2)
        throw std::runtime_error("a record belongs to no known API");
}

}  // namespace

std::vector<uint32_t> Record::words() const {
    std::vector<uint32_t> words(payload.size() / sizeof(uint32_t));
    if (!words.empty()) std::memcpy(words.data(), payload.data(), words.size() * sizeof(uint32_t));
    return words;
}

void StreamParser::check(const Y3DToolsPacketHeader& packet) const {
    if (packet.magic != trace::kPacketMagic) throw std::runtime_error("a packet has a bad magic");
    if (packet.payload_bytes > trace::kPacketBytes - sizeof packet)
        throw std::runtime_error("a packet is too long");
    if (!packets_.empty() && packet.sequence != packets_.back().sequence + 1)
        throw std::runtime_error("packets are missing");
}

void StreamParser::feed(std::span<const uint8_t> bytes, std::deque<Record>& records) {
    wire_.insert(wire_.end(), bytes.begin(), bytes.end());
    take_whole_units<Y3DToolsPacketHeader>(
        wire_, [this](const Y3DToolsPacketHeader& packet) { check(packet); },
        [this](const Y3DToolsPacketHeader& packet, std::span<const uint8_t> payload) {
            packets_.push_back(packet);
            stream_.insert(stream_.end(), payload.begin(), payload.end());
        });
    take_whole_units<Y3DToolsRecordHeader>(
        stream_, check_record,
        [&records](const Y3DToolsRecordHeader& record, std::span<const uint8_t> payload) {
            records.push_back({record.id, record.instance, {payload.begin(), payload.end()}});
        });
}

}  // namespace k17::profiler
