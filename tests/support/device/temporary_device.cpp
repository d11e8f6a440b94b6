// The temporary folder behind a test's device, and its child processes.
#include "temporary_device.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace k17::test {

namespace fs = std::filesystem;

TemporaryDevice::TemporaryDevice() : root_(fs::temp_directory_path() / "k17-device-XXXXXX") {
    if (!mkdtemp(root_.data())) throw std::runtime_error("cannot create " + root_);
    setenv("K17_ROOT", root_.c_str(), true);
    fs::create_directory(path("current"));
    fs::current_path(path("current"));
}

TemporaryDevice::~TemporaryDevice() {
    unsetenv("K17_ROOT");
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(root_);
}

void TemporaryDevice::write_file(const std::string& file, const std::string& contents) const {
    fs::create_directories(fs::path(path(file)).parent_path());
    std::ofstream(path(file), std::ios::binary) << contents;
}

std::string TemporaryDevice::read_file(const std::string& file) const {
    std::ostringstream contents;
    contents << std::ifstream(path(file), std::ios::binary).rdbuf();
    return contents.str();
}

bool TemporaryDevice::has_file(const std::string& file) const { return fs::exists(path(file)); }

ChildProcess::ChildProcess(const std::function<int()>& body) : pid_(fork()) {
    if (pid_ < 0) throw std::runtime_error("cannot fork");
    if (pid_ == 0) _exit(body());
}

int ChildProcess::wait() {
    int status = 0;
    waitpid(std::exchange(pid_, 0), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::kill() {
    if (pid_ == 0) return;
    ::kill(pid_, SIGKILL);
    wait();
}

}  // namespace k17::test
