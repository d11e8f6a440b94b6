// This program defines os_lib_getaddr itself, to stand between es1core and es2core.

#include "fixture.h"
#include "k17/sysport.h"
#include "substitute_library.h"
#include "texture/unit.h"

namespace k17::test {

thread_local Es2Watch es2_watch;

void* es2_entry(const char* name) {
    static os_lib_handle* const module = os_lib_map("es2core.dll");
    return K17_REAL(os_lib_getaddr)(module, name);
}

namespace {

void watched_shader_source(GLuint shader, GLsizei, const GLchar* const* text, const GLint*) {
    es2_watch.sources.push_back(text[0]);
    const GLchar* source = es2_watch.break_shaders ? "no shader" : text[0];
    ES2(glShaderSource)(shader, 1, &source, nullptr);
}

void watched_link(GLuint program) {
    ++es2_watch.links;
    ES2(glLinkProgram)(program);
}

void wrapped_draw_arrays(GLenum mode, GLint first, GLsizei count) {
    ++es2_watch.wrapped_draws;
    ES2(glDrawArrays)(mode, first, count);
}

void watched_uniform_matrix3(GLint location, GLsizei count, GLboolean transpose,
                             const GLfloat* value) {
    constexpr GLsizei kPaletteMatrices = 20;
    if (count == kPaletteMatrices) ++es2_watch.palette_normal_uploads;
    ES2(glUniformMatrix3fv)(location, count, transpose, value);
}

void watched_tex_image(GLenum target, GLint level, GLint internal_format, GLsizei width,
                       GLsizei height, GLint border, GLenum format, GLenum type,
                       const void* pixels) {
    if (es2_watch.accept_yuv && internal_format == es1::kYuvImage) {
        target = GL_TEXTURE_YUV_TVX;
        internal_format = format = GL_YUV_TVX;
        type += GL_YUYV_TVX - es1::kFormatYuyv;
    }
    ES2(glTexImage2D)(target, level, internal_format, width, height, border, format, type, pixels);
}

}  // namespace
}  // namespace k17::test

using namespace k17::test;

void* os_lib_getaddr(os_lib_handle* library, const char* name) {
    const std::string wanted = name;
    if (es2_watch.hidden_entries.contains(wanted)) return nullptr;
    if (wanted == "glShaderSource") return export_of(watched_shader_source);
    if (wanted == "glLinkProgram") return export_of(watched_link);
    if (wanted == "glTexImage2D") return export_of(watched_tex_image);
    if (wanted == "glUniformMatrix3fv") return export_of(watched_uniform_matrix3);
    if (wanted == "glDrawArrays" && es2_watch.wrap_draws) return export_of(wrapped_draw_arrays);
    return K17_REAL(os_lib_getaddr)(library, name);
}
