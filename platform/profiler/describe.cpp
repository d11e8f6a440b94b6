// Records as text.
#include <algorithm>
#include <cstdio>

#include "k17/es2_trace_format.h"
#include "profiler.h"

namespace k17::profiler {
namespace {

using namespace k17::trace;

constexpr size_t kWordsShown = 10;

struct Name {
    uint32_t id;
    const char* text;
};

constexpr uint32_t call_id(Y3DToolsApi api, uint32_t item) {
    return record_id(api, Y3DToolsRecordClass::Call, item);
}

constexpr Name kCalls[] = {
#define EGL_CALL(item, name) {call_id(Y3DToolsApi::Egl, item), #name},
#include "k17/egl_call_items.inc"
#define ES1_CALL(item, name) {call_id(Y3DToolsApi::Es1, item), #name},
#include "k17/es1_call_items.inc"
};

// The items of ES 2.0 follow its slots.
constexpr const char* kEs2Calls[] = {
#define ES2_ENTRY(result, name, parameters, arguments) #name,
#include "k17/es2_entries.inc"
};

constexpr Name kEvents[] = {
    {hub::kResetDone, "reset done"},
    {hub::kFrameStart, "frame start"},
    {hub::kFrameEnd, "frame end"},
    {hub::kCaptureStarted, "capture started"},
    {hub::kCaptureStopped, "capture stopped"},
    {hub::kCounterSample, "counter sample"},
};

// By Y3DToolsApi and Y3DToolsRecordClass, which both start at 1.
constexpr const char* kApis[] = {"hub", "EGL", "ES1", "ES2"};
constexpr const char* kClasses[] = {"registration", "event", "state", "capture", "call"};

std::string find_name(std::span<const Name> names, uint32_t id) {
    const auto found = std::ranges::find(names, id, &Name::id);
    return found == names.end() ? "" : found->text;
}

template <typename Enumeration>
std::string name_of(std::span<const char* const> names, Enumeration value) {
    const size_t index = static_cast<uint32_t>(value) - 1;
    return index < names.size() ? names[index] : "?";
}

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%#x", value);
    return text;
}

}  // namespace

std::string call_name(uint32_t id) {
    if (id - es2::kFirstCall < std::size(kEs2Calls)) return kEs2Calls[id - es2::kFirstCall];
    return find_name(kCalls, id);
}

std::string describe(const Record& record) {
    std::string name = call_name(record.id);
    if (name.empty()) name = find_name(kEvents, record.id);
    if (name.empty()) name = name_of(kClasses, class_of(record.id)) + " " + hex(record.id);

    std::string line = name_of(kApis, api_of(record.id)) + " " + name;
    const std::vector<uint32_t> words = record.words();
    const size_t shown = std::min(words.size(), kWordsShown);
    for (size_t i = 0; i < shown; ++i) line += " " + hex(words[i]);
    if (record.payload.size() > sizeof(uint32_t) * shown)
        line += " ... (" + std::to_string(record.payload.size()) + " bytes)";
    return line;
}

}  // namespace k17::profiler
