// k17-profiler: waits for an application, captures some of its frames and prints their calls.
#include <charconv>
#include <cstdio>
#include <string_view>

#include "profiler.h"

using namespace k17::profiler;
using namespace k17::trace;
using namespace std::chrono_literals;

namespace {

// A printf format, whose one argument is the default port.
constexpr const char* kUsage =
    "usage: k17-profiler [--port N] [--frames N]\n"
    "Listens on 127.0.0.1 (port %u; 0 takes any free one) for one application, whose registry\n"
    "has \"PCAddress\" and \"PCPort\" under SOFTWARE\\Brennic\\VEVozazavi. Prints what it calls "
    "until\n"
    "N frames have been swapped, or until it ends.\n";

struct Options {
    uint16_t port = kDefaultPort;
    uint32_t frames = hub::kCaptureForever;
};

template <typename Number>
bool parse_number(std::string_view text, Number& number) {
    const auto [end, error] = std::from_chars(text.begin(), text.end(), number);
    return error == std::errc() && end == text.end();
}

std::optional<Options> parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; i += 2) {
        const std::string_view name = argv[i], value = i + 1 < argc ? argv[i + 1] : "";
        const bool valid = (name == "--port" && parse_number(value, options.port)) ||
                           (name == "--frames" && parse_number(value, options.frames));
        if (!valid || options.frames == 0) return std::nullopt;
    }
    return options;
}

bool is_es_call(uint32_t id) {
    return class_of(id) == Y3DToolsRecordClass::Call && api_of(id) != Y3DToolsApi::Egl;
}

// None once the application has gone.
std::optional<Record> next_record(Profiler& profiler) {
    for (;;) {
        const bool more_may_come = profiler.is_connected();
        std::optional<Record> record = profiler.next(1s);
        if (record || !more_may_come) return record;
    }
}

// An ES shim starts only with its library's first context, and misses earlier commands. The first
// boundary may come before that, but after it only swaps end frames: so the answer to a second
// connect command shows that the shims are there. Only that registration is printed.
void wait_for_a_swap(Profiler& profiler) {
    const auto read_registration = [&profiler](bool print) {
        while (const std::optional<Record> record = next_record(profiler)) {
            if (print && api_of(record->id) == Y3DToolsApi::Hub)
                std::puts(describe(*record).c_str());
            if (record->id == hub::kRegistrationEnd) return;
        }
    };
    read_registration(false);
    profiler.send(hub::kConnect);
    read_registration(true);
}

void print_capture(Profiler& profiler) {
    bool es_traced = false;
    while (const std::optional<Record> record = next_record(profiler)) {
        std::puts(describe(*record).c_str());
        if (record->id == hub::kCaptureStopped) return;
        // The application's first context may be yet to come.
        es_traced = es_traced || is_es_call(record->id);
        if (record->id == hub::kFrameStart && !es_traced) profiler.request_call_records();
    }
}

}  // namespace

int main(int argc, char** argv) try {
    const std::optional<Options> options = parse_options(argc, argv);
    if (!options) {
        std::fprintf(stderr, kUsage, unsigned{kDefaultPort});
        return 2;
    }
    Profiler profiler(options->port);
    std::printf("listening on port %u\n", profiler.port());
    std::fflush(stdout);
    while (!profiler.accept(1min)) {
    }

    profiler.send(hub::kFrameDelimiters, {kDelimitEglSwapBuffers});
    profiler.send(hub::kConnect);
    // An endless capture starts at once, since it has frames to spare for catching up.
    if (options->frames != hub::kCaptureForever) wait_for_a_swap(profiler);
    profiler.request_call_records();
    profiler.send(hub::kCapture, {options->frames});
    print_capture(profiler);
    // Left alone, the application would go on writing records for nobody.
    profiler.send(hub::kReset);
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "k17-profiler: %s\n", error.what());
    return 1;
}
