// The exported shims. An entry gets the one that namespace `shim` declares, or else a regular one.
#include "shims/shims.h"

namespace k17::trace::es1 {
namespace {

template <Es1Slot kSlot, auto kEntry>
constexpr auto record_and_forward = [](auto... arguments) {
    if constexpr (call_record_id(kSlot) != 0) TracedCall(kSlot).record(arguments...);
    return (driver().*kEntry)(arguments...);
};

}  // namespace

namespace regular {
#define ES1_ENTRY(result, name, parameters, arguments) \
    [[maybe_unused]] constexpr auto name = record_and_forward<Es1Slot::name, &DriverTable::name>;
#include "k17/es1_entries.inc"
}  // namespace regular

namespace shim {

using namespace regular;

// These three records do not simply follow the arguments.

static void glColor4ub(GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha) {
    const GLubyte packed[] = {red, green, blue, alpha};
    TracedCall(Es1Slot::glColor4ub).record_with_data(bytes_of(packed));
    driver().glColor4ub(red, green, blue, alpha);
}

static void glGetPerfMonitorGroupsTVX(GLint* count, GLsizei capacity, GLuint* groups) {
    TracedCall(Es1Slot::glGetPerfMonitorGroupsTVX).record(capacity, count, groups);
    driver().glGetPerfMonitorGroupsTVX(count, capacity, groups);
}

static void glGetPerfMonitorCountersTVX(GLuint group, GLint* count, GLint* max_active,
                                        GLsizei capacity, GLuint* counters) {
    TracedCall(Es1Slot::glGetPerfMonitorCountersTVX)
        .record(group, capacity, count, max_active, counters);
    driver().glGetPerfMonitorCountersTVX(group, count, max_active, capacity, counters);
}

}  // namespace shim
}  // namespace k17::trace::es1

#define ES1_ENTRY(result, name, parameters, arguments) \
    K17_API result yglShimAPI_##name parameters { return k17::trace::es1::shim::name arguments; }
#define ES1_UNEXPORTED_ENTRY(result, name, parameters, arguments)
#include "k17/es1_entries.inc"
