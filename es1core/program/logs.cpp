// A debugging aid: the info logs of the current program, written to fixed files.
#include <mutex>

#include "os/file.h"
#include "program/program.h"

namespace k17::es1 {
namespace {

constexpr GLsizei kLogGrowthStep = 1024 * 1024;

// One buffer for all contexts. It only grows, and is never freed.
constinit std::mutex log_mutex;
constinit char* log_text = nullptr;
constinit GLsizei log_capacity = 0;

using GetParameter = void (*)(GLuint object, GLenum pname, GLint* value);
using GetLog = void (*)(GLuint object, GLsizei size, GLsizei* length, GLchar* log);

void write_log(const char* path, GLuint object, GetParameter get_parameter, GetLog get_log) {
    GLint length = 0;
    get_parameter(object, GL_INFO_LOG_LENGTH, &length);
    if (length > log_capacity) {
        os_free(log_text);
        log_text = static_cast<char*>(os_malloc(log_capacity + kLogGrowthStep));
        log_capacity = log_text ? log_capacity + kLogGrowthStep : 0;
    }
    if (log_text) get_log(object, log_capacity, nullptr, log_text);

    std::FILE* file = DeviceFileOpen(path, "w");
    if (!file) return;
    if (log_text) std::fprintf(file, "%s", log_text);
    std::fclose(file);
}

}  // namespace

constinit std::atomic<uint8_t> es1_log_switch = 0;

void es1_write_program_logs(const es1_context& ctx) {
    const es1_program_entry& entry = *ctx.current_entry;
    const std::scoped_lock lock(log_mutex);
    write_log("c:\\temp\\sp_log.txt", entry.program, gl2.glGetProgramiv, gl2.glGetProgramInfoLog);
    write_log("c:\\temp\\vs_log.txt", entry.vertex_shader, gl2.glGetShaderiv,
              gl2.glGetShaderInfoLog);
    write_log("c:\\temp\\fs_log.txt", entry.fragment_shader, gl2.glGetShaderiv,
              gl2.glGetShaderInfoLog);
}

}  // namespace k17::es1
