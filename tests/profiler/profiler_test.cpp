// The profiler's reading of the stream.
#include "profiler.h"

#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <thread>

namespace k17::profiler {
namespace {

using Words = std::vector<uint32_t>;

constexpr uint32_t kMagic = 0xabcd0001;

// A byte at a time, as TCP may deliver it.
std::deque<Record> parse(const Words& wire) {
    StreamParser parser;
    std::deque<Record> records;
    const auto* bytes = reinterpret_cast<const uint8_t*>(wire.data());
    for (size_t i = 0; i < 4 * wire.size(); ++i) parser.feed({bytes + i, 1}, records);
    return records;
}

TEST(StreamParser, JoinsRecordsAcrossPacketsAndNamesCalls) {
    const auto records = parse({kMagic, 7, 8, 0x04050011, 4,  //
                                kMagic, 8, 20, 1, 0x4000, 0x0305002a, 0, 1});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(describe(records[0]), "ES2 glClear 0x4000");
    EXPECT_EQ(describe(records[1]), "ES1 glFinish");
}

TEST(StreamParser, RefusesWhatCannotBeATrace) {
    constexpr uint32_t kMostPayload = 1024 - 12;
    const struct {
        const char* what;
        Words stream;
    } cases[] = {
        {"a bad magic", {kMagic + 1, 0, 0}},
        {"a packet too long", {kMagic, 0, kMostPayload + 1}},
        {"a gap in the numbering", {kMagic, 0, 0, kMagic, 2, 0}},
        {"a record of no API", {kMagic, 0, 12, 0x09000000, 0, 0}},
    };
    for (const auto& [what, stream] : cases)
        EXPECT_THROW(parse(stream), std::runtime_error) << what;
}

// A timer's signal every few milliseconds, as a fuzzer or a debugger may send, for as long as it
// lives; the handler does nothing and asks no system call to be restarted.
class TickingTimer {
public:
    TickingTimer() {
        struct sigaction action = {};
        action.sa_handler = [](int) {};
        sigaction(SIGALRM, &action, &previous_);
        const itimerval every = {{0, 5000}, {0, 5000}};
        setitimer(ITIMER_REAL, &every, nullptr);
    }
    ~TickingTimer() {
        const itimerval off = {};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &previous_, nullptr);
    }

private:
    struct sigaction previous_ = {};
};

TEST(Profiler, WaitsForADeviceThroughSignals) {
    Profiler profiler(0);
    const TickingTimer timer;
    EXPECT_FALSE(profiler.accept(std::chrono::milliseconds(100)));

    std::thread device([port = profiler.port()] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}};
        connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        close(socket);
    });
    EXPECT_TRUE(profiler.accept(std::chrono::seconds(10), Profiler::Mode::Silent));
    device.join();
}

}  // namespace
}  // namespace k17::profiler
