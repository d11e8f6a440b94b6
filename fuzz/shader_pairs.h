// Shaders that between them use most of the language, and a small surface to run them on.
#pragma once

#include "gles2_helpers.h"

inline constexpr const char* kShaderPairs[][2] = {
    {k17::test::kQuadVertexShader,
     "varying mediump vec2 uv; uniform sampler2D t; void main() { gl_FragColor = texture2D(t, uv, "
     "1.0); }"},
    {R"(#define SCALE(a, b) ((a) * (b))
#if defined(GL_ES) && __VERSION__ >= 100
attribute vec4 position; attribute mat2 turn; uniform mat4 bones[3]; uniform int which;
#else
#error no
#endif
struct Light { vec3 way; float power[2]; }; uniform Light lights[2];
invariant varying vec3 shade; const int count = 1 + 1;
float lit(in Light l, inout vec3 n, out bool ok) { n = normalize(n); ok = l.power[1] > 0.; return dot(l.way, n); }
void main() {
    vec3 n = position.zyx; bool ok;
    for (int i = 0; i < count; ++i) { shade += lit(lights[i], n, ok); if (ok) continue; else break; }
    gl_PointSize = SCALE(2.0, 1e1); gl_Position = bones[which] * position + vec4(position.xy + turn[1], 0, 1);
})",
     R"(#extension GL_OES_standard_derivatives : enable
precision highp float; invariant varying vec3 shade; uniform samplerCube sky; uniform bvec2 on;
void main() {
    int k = 0; do { k++; } while (k < 3 && !any(on));
    if (gl_FragCoord.x > 3.0 ^^ gl_FrontFacing) discard;
    mat3 m = matrixCompMult(mat3(shade, dFdx(shade), vec3(k)), mat3(1.5));
    gl_FragData[0] = k == 2 ? textureCube(sky, m * shade) : vec4(mix(pow(shade.x, 2.), atan(1., 2.), .5), gl_PointCoord, -1);
})"}};

inline void open_surface() {
    static const auto* session = new k17::test::EglSession({.width = 4, .height = 4});
}

inline void draw_and_delete(GLuint program) {
    glUseProgram(program);
    k17::test::draw_quad();
    glUseProgram(0);
    glDeleteProgram(program);
}
