// Counts what the process takes from the heap while it draws.
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

#include "backend.h"

namespace {

constinit std::atomic<int> allocations = 0;

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++allocations;
    return std::malloc(size ? size : 1);
}

void* operator new(std::size_t size) {
    if (void* memory = operator new(size, std::nothrow)) return memory;
    throw std::bad_alloc();
}

// Where the heap's own alignment is 8 bytes, the GPU's vectors come this way.
void* operator new(std::size_t size, std::align_val_t alignment) {
    ++allocations;
    void* memory = nullptr;
    if (posix_memalign(&memory, static_cast<std::size_t>(alignment), size) != 0)
        throw std::bad_alloc();
    return memory;
}

void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace k17::test {
namespace {

using Allocations = Backend;

TEST_F(Allocations, OnlyTheFirstDrawOfAProgramMakesAny) {
    constexpr int kVertices = 300;
    draw_into(surface(DW_SURFACE_RGBA8888, 32, 32), DW_ORIENTATION_OFFSCREEN,
              surface(DW_SURFACE_DEPTH24_STENCIL8, 32, 32));
    dw_state_enables(context, DW_ENABLE_BLEND | DW_ENABLE_DEPTH_TEST | DW_ENABLE_STENCIL_TEST, 1);
    dw_depth_func(context, DW_COMPARE_ALWAYS);
    dw_texture* image = texture();
    load(image, dw_texture_get2dimage(image), 0, 2, 2, Words(4, kGreen));
    dw_texture_generatemipmaps(context, image);
    dw_texture_setstate(image, DW_TEXSTATE_MIP_FILTER, DW_MIP_LINEAR);
    bind(image);
    paint("texture2D(image, at)", "uniform sampler2D image;");

    // Many of these lie outside the view or behind the eye, so the clipper has work too.
    std::vector<float> corners(4 * kVertices);
    std::mt19937 random(1);
    for (float& value : corners) value = std::uniform_real_distribution(-1.0f, 2.0f)(random);
    attach({floats(buffer(corners), 4, 16)}, {0});

    const auto allocations_of = [&](int32_t primitive, uint32_t count) {
        const int before = allocations;
        const int32_t result = dw_primitive_drawarrays(context, primitive, 0, count);
        const int made = allocations - before;
        EXPECT_EQ(result, DW_OK);
        return made;
    };
    ASSERT_GT(allocations_of(DW_POINTS, 1), 0) << "the count must see the back end's allocations";
    for (int32_t primitive = DW_POINTS; primitive <= DW_TRIANGLE_FAN; ++primitive) {
        EXPECT_EQ(allocations_of(primitive, kVertices), 0) << "primitive " << primitive;
    }
    EXPECT_THAT(picture(), testing::Contains(kGreen));
}

}  // namespace
}  // namespace k17::test
