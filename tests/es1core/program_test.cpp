// Generated programs: their text, the cache, failures and the logs.
#include <random>

#include "fixture.h"
#include "heap_watch.h"
#include "program/cache.h"
#include "temporary_device.h"

namespace k17::test {
namespace {

using Programs = Es1Test;

TEST_F(Programs, TheDefaultStateWritesNothingThatItDoesNotNeed) {
    draw_quad();
    EXPECT_THAT(es2_watch.vertex_source(),
                testing::EndsWith("void main(void)\n{\n\n    gl_Position = es_ftransform();\n}\n"));
    EXPECT_THAT(es2_watch.fragment_source(),
                testing::StartsWith("\n\nuniform mediump vec4        gles_FragColor;\n"));
    EXPECT_THAT(
        es2_watch.fragment_source(),
        testing::EndsWith(
            "arg2;\n\n    currentColor = gles_FragColor;\n    gl_FragColor = currentColor;\n}\n"));
}

class RandomState {
public:
    // One in `odds` of the capabilities is off.
    RandomState(unsigned seed, unsigned odds) : random_(seed), odds_(odds) {}

    void apply_and_draw() {
        for (const GLenum cap : {GL_LIGHTING, GL_COLOR_MATERIAL, GL_NORMALIZE, GL_FOG,
                                 GL_CLIP_PLANE0, GL_ALPHA_TEST, GL_POINT_SMOOTH, GL_LINE_SMOOTH,
                                 GL_POINT_SPRITE_OES, GL_MATRIX_PALETTE_OES, GL_ALPHA_FACTOR_KYX})
            toggle(cap);
        set_lights();
        set_unit(GL_TEXTURE0);
        set_unit(GL_TEXTURE1);
        set_matrix(GL_MODELVIEW);
        glShadeModel(pick({GL_FLAT, GL_SMOOTH}));
        glAlphaFunc(GL_NEVER + random_() % 8, 0.5f);
        glFogx(GL_FOG_MODE, pick({GL_LINEAR, GL_EXP, GL_EXP2}));
        glFogf(GL_FOG_COORDINATE_SOURCE, pick<GLfloat>({GL_FOG_COORDINATE, GL_FRAGMENT_DEPTH}));
        glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, Floats{1, pick({0.0f, 1.0f})}.data());
        set_arrays();
        if (random_() % 6 == 0) return glDrawTexiOES(0, 0, 0, 1, 1);
        glDrawArrays(pick({GL_POINTS, GL_LINES, GL_TRIANGLES}), 0, 3);
    }

private:
    static constexpr GLfloat kZeros[12] = {};

    template <class T>
    T pick(std::initializer_list<T> values) {
        return values.begin()[random_() % values.size()];
    }

    void toggle(GLenum cap) { (random_() % odds_ ? glEnable : glDisable)(cap); }

    void set_lights() {
        const float specular = pick({0.0f, 1.0f});
        glLightModelx(GL_LIGHT_MODEL_TWO_SIDE, pick({0, kOne}));
        for (GLenum light = GL_LIGHT0; light <= GL_LIGHT7; ++light) {
            toggle(light);
            set_light(light, GL_POSITION, {0, 0, 1, pick({0.0f, 1.0f, 1.0f})});
            set_light(light, GL_SPECULAR, {specular});
            glLightf(light, GL_SPOT_CUTOFF, pick({30.0f, 180.0f}));
        }
    }

    void set_matrix(GLenum mode) {
        glMatrixMode(mode);
        glLoadIdentity();
        if (random_() % 3 == 0) glScalef(2, pick({1.0f, 2.0f}), 1);
        if (random_() % 4 == 0) glTranslatef(0, 0, 1);
        if (random_() % 5 == 0) glFrustumf(-1, 1, -1, 1, 1, 2);
    }

    void set_unit(GLenum unit) {
        glActiveTexture(unit);
        glClientActiveTexture(unit);
        toggle(GL_TEXTURE_2D);
        for (const GLenum cap : {GL_TEXTURE_CUBE_MAP_OES, GL_TEXTURE_GEN_STR_OES})
            (random_() % 4 ? glDisable : glEnable)(cap);
        glTexGeniOES(GL_TEXTURE_GEN_STR_OES, GL_TEXTURE_GEN_MODE_OES,
                     pick({GL_NORMAL_MAP_OES, GL_REFLECTION_MAP_OES}));
        const GLenum format = pick({GL_ALPHA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA});
        glTexImage2D(GL_TEXTURE_2D, 0, format, 1, 1, 0, format, GL_UNSIGNED_BYTE, kZeros);
        glTexCoordPointer(pick({2, 2, 3, 4}), GL_FLOAT, 0, kZeros);
        glTexEnvi(GL_POINT_SPRITE_OES, GL_COORD_REPLACE_OES, pick({0, 1}));
        set_matrix(GL_TEXTURE);
        set_environment();
    }

    void set_environment() {
        set_env(GL_TEXTURE_ENV_MODE, pick({GL_MODULATE, GL_DECAL, GL_ADD, GL_BLEND, GL_REPLACE,
                                           GL_COMBINE, GL_COMBINE, GL_COMBINE}));
        set_env(GL_COMBINE_RGB,
                pick({GL_REPLACE, GL_ADD_SIGNED, GL_INTERPOLATE, GL_DOT3_RGB, GL_DOT3_RGBA}));
        set_env(GL_COMBINE_ALPHA, pick({GL_REPLACE, GL_MODULATE, GL_INTERPOLATE, GL_SUBTRACT}));
        set_env(GL_ALPHA_SCALE, pick({1, 2}));
        for (int n = 0; n < 3; ++n) {
            for (const GLenum first : {GL_SRC0_RGB, GL_SRC0_ALPHA})
                set_env(first + n, pick({GL_TEXTURE, GL_TEXTURE0, GL_TEXTURE1, GL_CONSTANT,
                                         GL_PRIMARY_COLOR, GL_PREVIOUS}));
            set_env(GL_OPERAND0_RGB + n, GL_SRC_COLOR + random_() % 4);
            set_env(GL_OPERAND0_ALPHA + n, GL_SRC_ALPHA + random_() % 2);
        }
    }

    void set_arrays() {
        glVertexPointer(pick({2, 4}), GL_FLOAT, 0, kZeros);
        glColorPointer(4, GL_FLOAT, 0, kZeros);
        (random_() % 2 ? glEnableClientState : glDisableClientState)(GL_COLOR_ARRAY);
        const GLint units = pick({1, 2, 3, 4});
        glMatrixIndexPointerOES(units, GL_UNSIGNED_BYTE, 0, kZeros);
        glWeightPointerOES(units, GL_FLOAT, 0, kZeros);
        glEnableClientState(GL_MATRIX_INDEX_ARRAY_OES);
        glEnableClientState(GL_WEIGHT_ARRAY_OES);
    }

    std::mt19937 random_;
    unsigned odds_;
};

TEST(GeneratedText, LinksForRandomStates) {
    constexpr int kStates = 80;
    for (const unsigned seed : {1, 2, 3}) {
        es2_watch = {};
        if (seed == 2) es2_watch.hidden_entries = {"glAlphaFuncTVX", "glFogfvTVX"};
        const EglSession egl(kEs1Setup);
        RandomState state(seed, seed == 3 ? 30 : 2);  // the last has nearly everything on
        for (int i = 0; i < kStates; ++i)
            ASSERT_EQ(error_of([&] { state.apply_and_draw(); }), GLenum{GL_NO_ERROR})
                << es2_watch.vertex_source() << es2_watch.fragment_source();
        EXPECT_GT(es2_watch.links, kStates * 9 / 10);
    }
}

// The low bits of a number switch these capabilities, one bit each; the next picks flat shading
// and the one after a point in place of the quad.
constexpr GLenum kSwitchedByNumber[] = {GL_CLIP_PLANE0, GL_ALPHA_FACTOR_KYX, GL_COLOR_MATERIAL,
                                        GL_FOG, GL_TEXTURE_2D};
constexpr int kFlatBit = std::size(kSwitchedByNumber), kPointBit = kFlatBit + 1;

// Each of 128 numbers gives another key, and a white pixel. Returns the links that it took.
int draw_state(int number) {
    const auto has = [number](int bit) { return (number >> bit & 1) != 0; };
    for (int bit = 0; bit < kFlatBit; ++bit)
        (has(bit) ? glEnable : glDisable)(kSwitchedByNumber[bit]);
    glShadeModel(has(kFlatBit) ? GL_FLAT : GL_SMOOTH);
    const int links = es2_watch.links;
    EXPECT_EQ(has(kPointBit) ? draw_point() : draw_quad(), kWhite) << number;
    return es2_watch.links - links;
}

TEST_F(Programs, AStateSeenBeforeLinksNothing) {
    EXPECT_EQ(draw_state(0), 1);
    EXPECT_EQ(draw_state(1), 1);
    EXPECT_EQ(draw_state(0), 0);

    glEnable(GL_LIGHT3);
    glEnable(GL_NORMALIZE);
    set_env(GL_TEXTURE_ENV_MODE, GL_ADD);
    EXPECT_EQ(draw_state(0), 0) << "none of these shows while lighting and the unit are off";
}

TEST_F(Programs, TheSixtyFifthKeyEvictsTheLeastRecentlyUsed) {
    for (int number = 0; number < 64; ++number) ASSERT_EQ(draw_state(number), 1);
    EXPECT_EQ(draw_state(0), 0);
    EXPECT_EQ(draw_state(64), 1);
    for (int number = 2; number <= 64; ++number) EXPECT_EQ(draw_state(number), 0) << number;
    EXPECT_EQ(draw_state(0), 0);
    EXPECT_EQ(draw_state(1), 1);

    EXPECT_THAT(ask<GLint>(glGetProgramsTVX, nullptr, 0), ElementsAre(64));
    EXPECT_THAT(ask<GLint>(glGetShadersTVX, nullptr, 0), ElementsAre(128));
}

TEST_F(Programs, AFailedLinkSkipsTheDrawAndIsNotRepeated) {
    draw_quad();
    glEnable(GL_FOG);
    es2_watch.break_shaders = true;
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_ERROR(GL_INVALID_OPERATION, EXPECT_EQ(draw_quad(), kClear));
    es2_watch.break_shaders = false;
    EXPECT_EQ(es2_watch.links, 2);
    glDisable(GL_FOG);
    EXPECT_EQ(draw_quad(), kWhite);
}

TEST_F(Programs, CachedDrawsAllocateNothing) {
    draw_state(0);
    draw_state(31);
    HeapWatch heap("libes1core");
    EXPECT_EQ(draw_state(0) + draw_state(0) + draw_state(31), 0);
    EXPECT_EQ(heap.requests, 0);
    draw_state(1);
    EXPECT_EQ(heap.requests, 1) << "a new key takes a node";
}

using Node = es1::es1_program_cache_node;

// Checks order and colours, and returns the black height.
int check_subtree(const Node* node) {
    if (!node) return 1;
    for (const bool side : {es1::kLeft, es1::kRight}) {
        const Node* child = node->child[side];
        if (!child) continue;
        EXPECT_FALSE(node->red && child->red);
        EXPECT_EQ(compare_keys(child->entry.key, node->entry.key) > 0, side);
    }
    const int height = check_subtree(node->child[es1::kLeft]);
    EXPECT_EQ(check_subtree(node->child[es1::kRight]), height);
    return height + !node->red;
}

TEST(CacheTree, StaysBalancedAndKeepsTheOrderOfUse) {
    const auto key_of = [](GLuint number) {
        es1::es1_state_key key = {};
        key.raster_bits.light_types = number;
        return key;
    };
    es1::es1_program_cache cache;
    std::vector<Node> nodes(64);
    std::vector<Node*> spare;
    for (Node& node : nodes) spare.push_back(&node);
    std::vector<GLuint> by_age;
    std::mt19937 random(1);

    for (int step = 0; step < 3000 && !HasFailure(); ++step) {
        const GLuint number = random() % 64;
        if (std::erase(by_age, number)) {
            Node* removed = es1_tree_remove(cache, key_of(number));
            ASSERT_EQ(removed->entry.program, number);
            removed->unlink();
            spare.push_back(removed);
            ASSERT_EQ(es1_tree_find(cache, key_of(number)), nullptr);
        } else {
            Node& node = *spare.back();
            spare.pop_back();
            node.entry = {.key = key_of(number), .program = number};
            es1_tree_insert(cache, node);
            node.link_before(cache.sentinel);
            by_age.push_back(number);
        }
        check_subtree(cache.root);
        const Node* listed = cache.sentinel.next;
        for (const GLuint expected : by_age) {
            ASSERT_EQ(listed->entry.program, expected);
            ASSERT_EQ(es1_tree_find(cache, key_of(expected)), listed);
            listed = listed->next;
        }
    }
}

TEST(ProgramLogs, GoToThreeFiles) {
    const TemporaryDevice device;
    device.write_file("temp/vs_log.txt", "old");
    const EglSession egl;
    const auto ctx = std::make_unique<es1::es1_context>();
    ctx->es2_module = os_lib_map("es2core.dll");
    ASSERT_TRUE(es1_bind_es2_api(*ctx));

    using es1::gl2;
    es1::es1_program_entry entry = {.program = gl2.glCreateProgram()};
    const auto add_shader = [&](GLenum type, const char* text) {
        const GLuint shader = gl2.glCreateShader(type);
        gl2.glShaderSource(shader, 1, &text, nullptr);
        gl2.glCompileShader(shader);
        gl2.glAttachShader(entry.program, shader);
        return shader;
    };
    entry.vertex_shader = add_shader(GL_VERTEX_SHADER, "void main() { first_unknown; }");
    entry.fragment_shader = add_shader(GL_FRAGMENT_SHADER, "void main() { second_unknown; }");
    gl2.glLinkProgram(entry.program);
    ctx->current_entry = &entry;
    es1_write_program_logs(*ctx);

    EXPECT_TRUE(device.has_file("temp/sp_log.txt"));
    EXPECT_THAT(device.read_file("temp/vs_log.txt"), HasSubstr("first_unknown"));
    EXPECT_THAT(device.read_file("temp/fs_log.txt"), HasSubstr("second_unknown"));
    os_lib_unmap(ctx->es2_module);
}

}  // namespace
}  // namespace k17::test
