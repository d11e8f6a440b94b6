// Starts the profiler of a test, and points this process's link at it.
#include "trace_session.h"

#include <stdexcept>

#include "os/registry.h"

namespace k17::test {
namespace {

constexpr std::chrono::seconds kPatience{20};

// The protocol has no acknowledgement, so a bit of the delimiter mask that no call has serves.
constexpr uint32_t kMarkerBit = 1u << 31;

}  // namespace

void point_link_at(uint16_t port) {
    constexpr wchar_t kAddress[] = L"127.0.0.1";
    const DWORD number = port;
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, trace::kLinkKey, 0, nullptr, 0, 0, nullptr, &key, nullptr);
    RegSetValueExW(key, trace::kPcPortValue, 0, REG_DWORD, &number, sizeof number);
    RegSetValueExW(key, trace::kPcAddressValue, 0, REG_SZ, kAddress, sizeof kAddress);
    RegCloseKey(key);
}

TraceSession::TraceSession() : Profiler(0) { point_link_at(port()); }

void TraceSession::accept_device(Mode mode) {
    if (!accept(kPatience, mode)) throw std::runtime_error("the device did not connect");
    wait_until(yxpIsConnectionActive, "the link to come up");
}

void TraceSession::settle(uint32_t delimiters) {
    const auto pending_mask = [] {
        const trace::ToolsLock lock;
        return uint32_t{y3dToolsGetInstancePtr(nullptr)->pending.frame_delimiters};
    };
    const uint32_t mask = (delimiters & ~kMarkerBit) | (~pending_mask() & kMarkerBit);
    send(trace::hub::kFrameDelimiters, {mask});
    wait_until([&] { return pending_mask() == mask; }, "commands to be decoded");
}

void TraceSession::send_header(const Y3DToolsRecordHeader& header) {
    send_bytes({reinterpret_cast<const uint8_t*>(&header), sizeof header});
}

Records TraceSession::read_until(uint32_t id) {
    Records records;
    while (records.empty() || records.back().id != id) {
        std::optional<Record> record = next(kPatience);
        if (!record) throw std::runtime_error("no record " + profiler::describe({id}) + " came");
        records.push_back(std::move(*record));
    }
    return records;
}

Records TraceSession::read_all() {
    y3dToolsLogText(kTextFlushesPacket, 0, "end");
    Records records = read_until(trace::hub::kText);
    records.pop_back();
    return records;
}

void wait_until(const std::function<bool()>& condition, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error(std::string("waited in vain for ") + what);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

}  // namespace k17::test
