// A device of the test's own, for tests that need files, registry values or a second process.
#pragma once

#include <functional>
#include <string>

namespace k17::test {

// Makes an empty folder the process's K17_ROOT, and its sub-folder "current" the current directory.
// Create it before the first call of the driver, which reads its settings only once.
class TemporaryDevice {
public:
    TemporaryDevice();
    ~TemporaryDevice();
    TemporaryDevice(const TemporaryDevice&) = delete;
    TemporaryDevice& operator=(const TemporaryDevice&) = delete;

    // Paths are relative to the root, with forward slashes.
    std::string path(const std::string& file) const { return root_ + "/" + file; }
    void write_file(const std::string& file, const std::string& contents) const;
    // Empty when the file is missing.
    std::string read_file(const std::string& file) const;
    bool has_file(const std::string& file) const;

private:
    std::string root_;
};

// Runs a function in a forked process, which ends with the function's result as its exit status.
class ChildProcess {
public:
    explicit ChildProcess(const std::function<int()>& body);
    ~ChildProcess() { kill(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit status, or -1 when a signal ended the process.
    int wait();
    void kill();

private:
    int pid_;
};

}  // namespace k17::test
