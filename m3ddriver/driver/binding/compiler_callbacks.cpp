// Memory from the driver's heap, logging to the standard output, and the device's files.
#include "binding/compiler_callbacks.h"

#include "k17/sysport.h"
#include "os/file.h"
#include "translator/token_vector.h"

namespace k17::d3dm {
namespace {

void* allocate(void*, size_t size) { return os_calloc(size, 1); }

void* allocate_out(void* user, size_t size, void** result) {
    return *result = allocate(user, size);
}

int release(void*, void* block) {
    os_free(block);
    return 0;
}

int query(void*, uint32_t, uint32_t* result) {
    *result = 0;
    return 0;
}

void log_line(void*, const char* prefix, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    write_prefixed_text(stdout, prefix, format, arguments);
    va_end(arguments);
    std::putchar('\n');
}

void* open_file(void*, const char* name, sc::FileMode mode) {
    switch (mode) {
    case sc::FileMode::Read:
        return DeviceFileOpen(name, "r");
    case sc::FileMode::Write:
        return DeviceFileOpen(name, "w");
    case sc::FileMode::Update:
        return DeviceFileOpen(name, "r+");
    }
    return nullptr;
}

int close_file(void*, void* file) {
    return file && std::fclose(static_cast<std::FILE*>(file)) == 0;
}

size_t write_file(void*, void* file, const void* buffer, size_t size) {
    return file && buffer ? std::fwrite(buffer, 1, size, static_cast<std::FILE*>(file)) : 0;
}

size_t read_file(void*, void* file, void* buffer, size_t size) {
    return file && buffer ? std::fread(buffer, 1, size, static_cast<std::FILE*>(file)) : 0;
}

}  // namespace

sc::ClientCallbacks compiler_callbacks(void* user) {
    return {.clientWordA = -1,
            .version = sc::CompilerQueryVersion(sc::kInterfaceRequest),
            .clientWordC = 2,
            .user = user,
            .allocate = allocate,
            .free = release,
            .query = query,
            .log = log_line,
            .open = open_file,
            .close = close_file,
            .write = write_file,
            .read = read_file,
            .allocateOut = allocate_out};
}

}  // namespace k17::d3dm
