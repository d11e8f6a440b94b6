// The exported shims. An entry gets the one that namespace `shim` names, or else a regular one.
#include "shims/objects.h"
#include "shims/programs.h"
#include "shims/render_state.h"
#include "shims/rendering.h"

namespace k17::trace::es2 {
namespace {

using Saved = Ygl2ToolsSavedState;
using Settings = Ygl2ToolsSettings;

// From here on the entries have no record, and go straight to the driver.
constexpr Es2Slot kFirstUntraced = Es2Slot::glGenFencesNV;

}  // namespace

namespace regular {
#define ES2_ENTRY(result, name, parameters, arguments) \
    [[maybe_unused]] constexpr auto name = record_and_forward;
#include "k17/es2_entries.inc"
}  // namespace regular

namespace shim {

using namespace regular;

#define SHIM(name, ...) constexpr auto name = __VA_ARGS__

// Rendering
SHIM(glClear, clear);
SHIM(glDrawArrays, draw_arrays);
SHIM(glDrawElements, draw_elements);
SHIM(glFinish, delimiting<&Settings::skipFinish, kDelimitGlFinish>);
SHIM(glFlush, delimiting<&Settings::skipFlush, kDelimitGlFlush>);
SHIM(glReadPixels, skippable<&Settings::skipReadPixels>);
SHIM(glReleaseShaderCompiler, skippable<&Settings::skipAll>);

// State that can be overridden
SHIM(glEnable, set_capability<true>);
SHIM(glDisable, set_capability<false>);
SHIM(glCullFace, set_state<&Saved::cullMode, &Settings::cullAll>);
SHIM(glDepthFunc, set_state<&Saved::depthFunc, &Settings::depthNever>);
SHIM(glColorMask, set_state<&Saved::colorMask, &Settings::noColorWrites>);
SHIM(glScissor, set_state<&Saved::scissorBox>);
SHIM(glViewport, set_state<&Saved::viewport>);
SHIM(glHint, hint);
SHIM(glStencilFunc, stencil_func);
SHIM(glStencilFuncSeparate, stencil_func_separate);

// Objects
SHIM(glGenBuffers, generate_names);
SHIM(glGenFramebuffers, generate_names);
SHIM(glGenRenderbuffers, generate_names);
SHIM(glGenTextures, generate_names);
SHIM(glDeleteBuffers, delete_names);
SHIM(glDeleteFramebuffers, delete_names);
SHIM(glDeleteRenderbuffers, delete_names);
SHIM(glDeleteTextures, delete_names);
SHIM(glTexImage2D, change_texture);
SHIM(glTexSubImage2D, change_texture);
SHIM(glCompressedTexImage2D, change_texture);
SHIM(glCompressedTexSubImage2D, change_texture);
SHIM(glCopyTexImage2D, change_texture);
SHIM(glCopyTexSubImage2D, change_texture);
SHIM(glTexImage3DOES, change_texture);
SHIM(glTexSubImage3DOES, change_texture);
SHIM(glCopyTexSubImage3DOES, change_texture);
SHIM(glCompressedTexImage3DOES, change_texture);
SHIM(glCompressedTexSubImage3DOES, change_texture);
SHIM(glTexParameterfv, texture_parameters);
SHIM(glTexParameteriv, texture_parameters);
SHIM(glBufferData, change_buffer);
SHIM(glBufferSubData, change_buffer);
SHIM(glUnmapBufferOES, unmap_buffer);
SHIM(glGetPerfMonitorGroupsTVX, monitor_groups);
SHIM(glGetPerfMonitorCountersTVX, monitor_counters);

// Vertex attributes
SHIM(glVertexAttrib1f, vertex_attrib);
SHIM(glVertexAttrib2f, vertex_attrib);
SHIM(glVertexAttrib3f, vertex_attrib);
SHIM(glVertexAttrib4f, vertex_attrib);
SHIM(glVertexAttrib1fv, vertex_attrib_vector<1>);
SHIM(glVertexAttrib2fv, vertex_attrib_vector<2>);
SHIM(glVertexAttrib3fv, vertex_attrib_vector<3>);
SHIM(glVertexAttrib4fv, vertex_attrib_vector<4>);
SHIM(glVertexAttribPointer, vertex_attrib_pointer);

// Shaders and programs
SHIM(glShaderSource, shader_source);
SHIM(glShaderBinary, shader_binary);
SHIM(glCompileShader, compile_shader);
SHIM(glBindAttribLocation, bind_attrib_location);
SHIM(glLinkProgram, link_program);
SHIM(glProgramBinaryOES, program_binary);
SHIM(glValidateProgram, validate_program);
SHIM(glUseProgram, use_program);
SHIM(glGetAttribLocation, get_location);
SHIM(glGetUniformLocation, get_location);

// Uniforms
SHIM(glUniform1f, uniform);
SHIM(glUniform2f, uniform);
SHIM(glUniform3f, uniform);
SHIM(glUniform4f, uniform);
SHIM(glUniform1i, uniform);
SHIM(glUniform2i, uniform);
SHIM(glUniform3i, uniform);
SHIM(glUniform4i, uniform);
SHIM(glUniform1fv, uniform_vector<1>);
SHIM(glUniform2fv, uniform_vector<2>);
SHIM(glUniform3fv, uniform_vector<3>);
SHIM(glUniform4fv, uniform_vector<4>);
SHIM(glUniform1iv, uniform_vector<1>);
SHIM(glUniform2iv, uniform_vector<2>);
SHIM(glUniform3iv, uniform_vector<3>);
SHIM(glUniform4iv, uniform_vector<4>);
SHIM(glUniformMatrix2fv, uniform_matrix<2>);
SHIM(glUniformMatrix3fv, uniform_matrix<3>);
SHIM(glUniformMatrix4fv, uniform_matrix<4>);

#undef SHIM

}  // namespace shim

namespace {

template <Es2Slot kSlot, auto kDriverEntry>
auto enter(const auto& shim, auto... arguments) {
    if constexpr (kSlot < kFirstUntraced) {
        if (const auto tools = ygl2ToolsFirstInstance.find()) {
            const uint32_t id = kFirstCall + static_cast<uint32_t>(kSlot);
            return shim(ForwardedCall<kDriverEntry>{{*tools, id}}, arguments...);
        }
    }
    return kDriverEntry(arguments...);
}

}  // namespace

// The shim goes first, before the entry's own arguments.
#define AFTER_SHIM(...) __VA_OPT__(, ) __VA_ARGS__
#define ES2_ENTRY(result, name, parameters, arguments)                                   \
    K17_API result ygl2ShimAPI_##name parameters {                                       \
        return enter<Es2Slot::name, ygl2DrvAPI_##name>(shim::name AFTER_SHIM arguments); \
    }
#include "k17/es2_entries.inc"
#undef AFTER_SHIM

}  // namespace k17::trace::es2
