// The library's entries: they turn errors into log text, and let no exception out.
#include "glslfront.h"

#include <algorithm>

#include "language/call_graph.h"
#include "language/parser.h"
#include "link/linker.h"
#include "source/preprocessor.h"

using namespace k17::glsl;

struct glsl_shader_object {
    Shader shader;
};

namespace {

constexpr size_t kLongestSource = 2 << 20;

void write_log(char* log, int log_size, std::string_view text) {
    if (!log || log_size <= 0) return;
    log[text.copy(log, static_cast<size_t>(log_size) - 1)] = '\0';
}

// Logs the warnings that `work` returns, or the error that it throws.
template <class Work>
bool run_logged(char* log, int log_size, Work work) {
    try {
        write_log(log, log_size, work());
        return true;
    } catch (const Error& error) {
        write_log(log, log_size, error.text);
    } catch (const std::bad_alloc&) {
        write_log(log, log_size, "ERROR: out of memory\n");
    } catch (const std::exception&) {
        write_log(log, log_size, "ERROR: internal compiler error\n");
    }
    return false;
}

std::string_view source_text(const char* source, int length) {
    if (!source || length <= 0) fail("the shader has no source");
    const std::string_view text(source, std::find(source, source + length, '\0'));
    if (text.size() > kLongestSource) fail("the source is too long");
    return text;
}

void compile(std::string_view source, Shader& shader) {
    Preprocessor preprocessor(source, shader.dialect);
    const Tokens tokens = preprocessor.run();
    Parser(tokens, shader).parse_shader();
    analyse_calls(shader);
}

bool is_of_stage(const glsl_shader_object* object, Stage stage) {
    return object && object->shader.dialect.stage == stage;
}

}  // namespace

glsl_shader_object* __compile_shader_source(int is_fragment, const char* source, int length,
                                            char* log, int log_size, const panel_settings*) {
    std::unique_ptr<glsl_shader_object> object;
    const bool compiled = run_logged(log, log_size, [&] {
        object = std::make_unique<glsl_shader_object>();
        object->shader.dialect.stage = is_fragment ? Stage::Fragment : Stage::Vertex;
        compile(source_text(source, length), object->shader);
        return std::string_view(object->shader.dialect.warnings);
    });
    return compiled ? object.release() : nullptr;
}

void __free_shader_object(glsl_shader_object* shader) { delete shader; }

int __link_shaders(glsl_linker_data** output, char* log, int log_size, int, int, int, int,
                   const glsl_shader_object* vertex, const glsl_shader_object* fragment,
                   const panel_settings*) {
    std::unique_ptr<glsl_linker_data> data;
    const bool linked = run_logged(log, log_size, [&] {
        if (!is_of_stage(vertex, Stage::Vertex) || !is_of_stage(fragment, Stage::Fragment)) {
            fail("a program needs a compiled vertex shader and a compiled fragment shader");
        }
        data = std::make_unique<glsl_linker_data>();
        link(vertex->shader, fragment->shader, *data);
        return std::string_view();
    });
    *output = linked ? data.release() : nullptr;
    return linked ? 0 : -1;
}

void __free_linker_data(glsl_linker_data* data) { delete data; }
