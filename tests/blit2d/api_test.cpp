// Contexts, surfaces, refusals, and the words on the wire.
#include <gmock/gmock.h>

#include "canvas.h"
#include "context.h"
#include "microcode_builder.h"
#include "os/device.h"
#include "temporary_device.h"

namespace {

using k17::microcode::build::Alu;
using k17::microcode::build::r;
using k17::microcode::build::to;
using k17::packets::ProgramKind;
using Words = std::vector<uint32_t>;

Words submitted(const n2d_context* context) {
    const n2d_cmdbuf& buffer = context->ring.buffers[context->ring.current];
    return {buffer.start, buffer.submitted};
}

bool has_run(const Words& words, const Words& run) {
    return !std::ranges::search(words, run).empty();
}

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

TEST_F(Blit2dShortcuts, WritesTheKnownPackets) {
    EXPECT_EQ(submitted(context).size(), 144u);
    const Canvas source = canvas(N2D_FORMAT_ARGB8888, 100, 50),
                 target = canvas(N2D_FORMAT_ARGB8888, 100, 50);
    EXPECT_EQ(source.desc.pitch, 512);
    n2dSetSrcSurface(context, source.surface);
    draw_to(target);
    n2dDrawBlit(context);

    const n2d_rect from = {10, 10, 30, 20}, to = {15, 12, 30, 20}, fill = {10, 5, 20, 30};
    n2dSetSrcRectangle(context, &from);
    draw_to(source, &to);
    n2dDrawBlit(context);
    draw_to(target, &fill);
    n2dDrawRect(context, N2D_FILL_SOLID);
    const n2d_point start = {10, 20}, end = {5, 30};
    n2dDrawLine(context, &start, &end, N2D_LINE_SINGLE);

    const Words runs[] = {
        {0x0F01, 0x1C004046, 0xC0012D00, 0x00040100, 0x00FFFFFF},
        {0xC0012D00, 0x00040081, 0x80000000, 0xC0012D00, 0x00040082, 0x00320064},
        {0xC0042D00, 72, bits(50), bits(25), bits(50), bits(25), 0xC0012D00, 0x00040180, 0x10030102,
         0xC01C2B00, 0, 27},
        {0xC0062D00, 0x00010006, 4 << 22 | 0x4802, source.desc.gpu_address | 6, 99 | 49 << 13,
         0x01000C14, 0x3C0, 0x200},
        {0xC0012200, 0, 0x00040086, 0xC0004600, 6, 0xC0002600, 0},
        {0x00040205, 0x00800240},
        {0xC0073600, 0, 0x00030053, 0x000F000C, 0, 0x002D000C, 0x7FFF0000, 0x000F0020, 0x7FFF},
        {0x00040000, 0x4040},
        {0xC0053600, 0, 0x00020055, 0x0005001E, 0, 0x000A0014, 0}};
    for (const Words& run : runs)
        EXPECT_TRUE(has_run(submitted(context), run)) << testing::PrintToString(run);
    uint32_t interrupts = 0;
    EXPECT_EQ(n2dWaitIrq(context, &interrupts, 0), 0);
    EXPECT_EQ(interrupts, 5u);
    EXPECT_EQ(n2dWaitIrq(context, &interrupts, 0), N2D_STATUS_FAILED);
}

TEST_F(Blit2d, HasTwoContextsAndGivesAllMemoryBack) {
    const uint32_t free_before = pvl_memory_getlargestfreeblock(0, 0);
    n2d_context *second, *third = context;
    ASSERT_EQ(n2dCreateContext(&second), 0);
    EXPECT_EQ(n2dCreateContext(&third), N2D_STATUS_NO_RESOURCES);
    EXPECT_EQ(third, nullptr);
    EXPECT_EQ(n2dDestroyContext(second, 0), 0);
    EXPECT_EQ(n2dDrawRect(second, N2D_FILL_SOLID), N2D_STATUS_INVALID);

    // Leaves room for the command buffers but not for the scratch memory.
    pvl_memdesc hoard;
    ASSERT_EQ(pvl_memory_alloc(0, free_before - (1 << 20), 0, &hoard), 0);
    EXPECT_EQ(n2dCreateContext(&third), N2D_STATUS_NO_RESOURCES);
    pvl_memory_free(&hoard);
    EXPECT_EQ(pvl_memory_getlargestfreeblock(0, 0), free_before);
}

TEST_F(Blit2d, RefusesSurfacesThatTheGpuCannotDescribe) {
    const struct {
        n2d_surface_desc desc;
        int status;
    } cases[] = {
        {{7, 8, 8}, N2D_STATUS_NOT_SUPPORTED},   // between the named formats
        {{13, 8, 8}, N2D_STATUS_NOT_SUPPORTED},  // past the last
        {{N2D_FORMAT_ARGB8888, 0, 8}, N2D_STATUS_INVALID},
        {{N2D_FORMAT_ARGB8888, 8, 8193}, N2D_STATUS_INVALID},
        {{N2D_FORMAT_ARGB8888, 8193, 8}, N2D_STATUS_INVALID},
        {{N2D_FORMAT_ARGB8888, 8, 8192}, N2D_STATUS_OK},
        {{N2D_FORMAT_ARGB8888, 8192, 8}, N2D_STATUS_OK},
        {{N2D_FORMAT_RGB888, 2731, 8}, N2D_STATUS_INVALID},
        {{N2D_FORMAT_RGB888, 2730, 8}, N2D_STATUS_OK},
        {{N2D_FORMAT_ARGB8888, 8192, 8192}, N2D_STATUS_NO_RESOURCES},
        {{N2D_FORMAT_ARGB8888, 8, 8, 128, 0x1010, nullptr, N2D_SURFACE_CALLER_MEMORY},
         N2D_STATUS_INVALID},
        {{N2D_FORMAT_ARGB8888, 8, 8, 64, 0x1000, nullptr, N2D_SURFACE_CALLER_MEMORY},
         N2D_STATUS_INVALID},
        {{N2D_FORMAT_ARGB8888, 33, 8, 128, 0x1000, nullptr, N2D_SURFACE_CALLER_MEMORY},
         N2D_STATUS_INVALID},
        // rows exactly as long as the surface is wide
        {{N2D_FORMAT_ARGB8888, 32, 8, 128, 0x1000, nullptr, N2D_SURFACE_CALLER_MEMORY},
         N2D_STATUS_OK},
        {{N2D_FORMAT_RGB888, 32, 8, 96, 0x1000, nullptr, N2D_SURFACE_CALLER_MEMORY}, N2D_STATUS_OK},
        {{N2D_FORMAT_RGB565, 64, 8, 128, 0x1000, nullptr, N2D_SURFACE_CALLER_MEMORY},
         N2D_STATUS_OK},
        // the longest rows that a texture fetch can step over, 511 times 32 pixels
        {{N2D_FORMAT_ARGB8888, 32, 8, 65408, 0x1000, nullptr, N2D_SURFACE_CALLER_MEMORY},
         N2D_STATUS_OK},
        {{N2D_FORMAT_ARGB8888, 32, 8, 65536, 0x1000, nullptr, N2D_SURFACE_CALLER_MEMORY},
         N2D_STATUS_INVALID}};
    for (auto [desc, status] : cases) {
        n2d_surface* surface;
        EXPECT_EQ(n2dSurfAlloc(context, &surface, &desc), status)
            << desc.format << " " << desc.width << " " << desc.height << " " << desc.pitch;
    }
}

TEST_F(Blit2dShortcuts, OneSurfaceAtATimeLivesInTheScratchMemory) {
    const Canvas first = canvas(N2D_FORMAT_ARGB8888, 8, 8, N2D_SURFACE_SCRATCH),
                 second = canvas(N2D_FORMAT_ARGB8888, 8, 8, N2D_SURFACE_SCRATCH);
    EXPECT_EQ(first.desc.gpu_address, context->scratch.gpuaddr);
    EXPECT_NE(second.desc.gpu_address, context->scratch.gpuaddr);
    draw_to(first);
    n2dDrawRect(context, N2D_FILL_SOLID);
    EXPECT_EQ(n2dSurfFree(context, first.surface), 0);
    EXPECT_EQ(first.pixel(7, 7), 0u) << "the pending fill was drawn first";
    EXPECT_EQ(n2dDrawRect(context, N2D_FILL_SOLID), N2D_STATUS_INVALID);
    EXPECT_EQ(n2dSurfFree(context, nullptr), N2D_STATUS_INVALID);
    EXPECT_EQ(canvas(N2D_FORMAT_ARGB8888, 8, 8, N2D_SURFACE_SCRATCH).desc.gpu_address,
              context->scratch.gpuaddr);
}

TEST_F(Blit2d, RefusesLockedSurfacesAndBadValues) {
    const Canvas source = canvas(N2D_FORMAT_RGB888, 8, 8),
                 target = canvas(N2D_FORMAT_ARGB8888, 8, 8);
    draw_to(target);
    EXPECT_THAT((std::array{n2dDrawBlit(context), n2dDrawRect(context, 12),
                            n2dSetGlobalAlpha(context, 256), n2dSetGlobalAlpha(context, -1)}),
                testing::Each(N2D_STATUS_INVALID));
    n2dSetBrushSurface(context, source.surface, nullptr);
    EXPECT_THAT(
        (std::array{n2dDrawRect(context, 12), n2dDrawRect(context, 3), n2dSetRop(context, 0xCC),
                    n2dSetSrcRotate(context, 45), n2dSetStretchMode(context, 2),
                    n2dSetGradientDirection(context, 8), n2dSetGradientDirection(context, 3),
                    n2dSetDstColorkey(context, 0),
                    n2dSetMaskSurface(context, source.surface, nullptr), n2dDrawArc(context)}),
        testing::Each(N2D_STATUS_NOT_SUPPORTED));

    void* pixels;
    n2dSetSrcSurface(context, source.surface);
    ASSERT_EQ(n2dSurfLock(context, source.surface, &pixels), 0);
    EXPECT_EQ(pixels, source.memory());
    EXPECT_EQ(n2dSurfLock(context, source.surface, &pixels), N2D_STATUS_INVALID);
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(n2dDrawBlit(context), N2D_STATUS_INVALID);
    n2dSetRop(context, N2D_ROP_PATTERN);
    EXPECT_EQ(n2dDrawBlit(context), N2D_STATUS_INVALID) << "the brush is the same locked surface";
    n2dSetBrushSurface(context, nullptr, nullptr);
    EXPECT_EQ(n2dDrawBlit(context), 0);
    EXPECT_EQ(n2dSurfUnlock(context, source.surface), N2D_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(n2dSurfLock(context, source.surface, &pixels), 0);
}

TEST_F(Blit2dShortcuts, ReportsARefusedSubmissionAndRecovers) {
    const Canvas target = canvas(N2D_FORMAT_ARGB8888, 8, 8);
    draw_to(target);
    const HANDLE driver = CreateFileW(L"PVL1:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    for (DWORD power : {D4, D0}) {
        DeviceIoControl(driver, IOCTL_POWER_SET, nullptr, 0, &power, sizeof power, nullptr,
                        nullptr);
        n2dDrawRect(context, N2D_FILL_SOLID);
        EXPECT_EQ(n2dFinish(context, 0), power == D4 ? N2D_STATUS_FAILED : N2D_STATUS_OK);
    }
    EXPECT_TRUE(target.shows(kEverything, [](int, int) { return Rgba{}; }));
}

TEST_F(Blit2dShortcuts, DestructionReportsAFillThatItCouldNotDraw) {
    draw_to(canvas(N2D_FORMAT_ARGB8888, 8, 8));
    n2dDrawRect(context, N2D_FILL_SOLID);
    pvl_context_destroy(context->device, context->gpu_context);
    EXPECT_EQ(n2dDestroyContext(context, 0), N2D_STATUS_FAILED);
    EXPECT_EQ(n2dCreateContext(&context), 0);
}

TEST(Blit2dSettings, WithoutHardwareBlitsNothingIsDrawn) {
    k17::test::TemporaryDevice device;
    device.write_file("varnel_panel.txt", "2D.HwBlt 0\n2D.WaitTimestamp idle");
    n2d_context* context;
    ASSERT_EQ(n2dCreateContext(&context), 0);
    EXPECT_EQ(n2dDrawRect(context, N2D_FILL_SOLID), N2D_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(n2dFinish(context, 0), 0);
    n2d_surface* surface;
    n2d_surface_desc desc = {.format = N2D_FORMAT_ARGB8888, .width = 8, .height = 8};
    ASSERT_EQ(pvl_library_open(0), 0);  // to see the memory once the context has gone
    const uint32_t free_before = pvl_memory_getlargestfreeblock(0, 0);
    ASSERT_EQ(n2dSurfAlloc(context, &surface, &desc), 0);
    EXPECT_EQ(n2dDestroyContext(context, 0), 0);
    EXPECT_EQ(pvl_memory_getlargestfreeblock(0, 0), free_before) << "the surface went with it";
    EXPECT_EQ(pvl_library_close(), 0);
    EXPECT_EQ(pvl_library_close(), -8);
}

Words joined(std::initializer_list<Words> parts) {
    Words all;
    for (const Words& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Runs `work` and jumps back to it for ever.
Words endless_program(k17::packets::ProgramKind kind, k17::microcode::build::Slot work) {
    using namespace k17::microcode;
    using namespace k17::microcode::build;
    const auto image = ImageBuilder<4>()
                           .exec(CfOp::Exec, {work})
                           .add(control(CfOp::Jump, 0).set(cf::kForced, true))
                           .exec(CfOp::ExecEnd, {Alu().move(out(0), r(1))})
                           .dwords();
    const auto length = static_cast<uint32_t>(image.size());
    Words packet = {0xC0002B00 | (length + 1) << 16, static_cast<uint32_t>(kind), length};
    packet.insert(packet.end(), image.begin(), image.end());
    return packet;
}

k17::microcode::build::Slot fetch_from_inline_vertices() {
    using namespace k17::microcode;
    build::Slot fetch = build::fetch_slot(FetchOp::Vertex, 0, 1, "xyzw", build::r(0, "x"));
    fetch.word.set(vertex_fetch::kDataFormat, DataFormat::Fmt32_32Float)
        .set(vertex_fetch::kStride, 2);
    return fetch;
}

// The command processor, given packets of the test's own after those of a real fill.
TEST_F(Blit2d, CommandProcessorRefusesMalformedPackets) {
    const Canvas target = canvas(N2D_FORMAT_ARGB8888, 8, 8);
    draw_to(target);
    n2dSetFgColor(context, 0x80402010);
    n2dDrawRect(context, N2D_FILL_SOLID);
    n2dFlush(context, 0, 0);
    const Words fill = submitted(context);
    pvl_memdesc memory;
    ASSERT_EQ(pvl_memory_alloc(1, 4096, 0, &memory), 0);
    uint32_t timestamp;
    const auto run = [&](const Words& words) {
        pvl_memory_write(&memory, words.data(), words.size() * 4, 0);
        return pvl_cp_issueibcommands(context->device, context->gpu_context, memory.gpuaddr,
                                      words.size(), &timestamp, 0);
    };
    const Words draw = {0xC0012200, 0, 0x00030088};
    const Words longest_line = {0xC0023600, 0, 0xFFFF0055, 0};  // of 65535 inline vertices
    const auto drawn_after = [&](Words words) {
        words.insert(words.end(), draw.begin(), draw.end());
        return words;
    };
    const Words refused[] = {
        {0xC0012D00, 0x00040000},
        {0x80000000, 0},
        {0xC0007700, 0},
        {0xC0022D00, 1023, 0, 0},
        {0xC0012D00, 0x00020000, 0},
        {0xC0012200, 0, 0x00030087},
        {0xC0042B00, 0, 4, 0, 0, 0},
        drawn_after({0xC0012D00, 0x00040001, 0x7000255}),
        drawn_after({0xC0022D00, 0x00010000, memory.gpuaddr | 3, memory.gpuaddr + 4100}),
        // Programs that hang the GPU, which ends the submission before the second draw.
        joined({endless_program(ProgramKind::Vertex, fetch_from_inline_vertices()), longest_line,
                longest_line}),
        joined({endless_program(ProgramKind::Pixel, Alu().move(to(1), r(0))), draw, draw})};
    for (const Words& words : refused) {
        ASSERT_EQ(run(fill), 0);
        ASSERT_EQ(run(draw), 0) << "registers and programs outlast a submission";
        EXPECT_EQ(run(words), PVL_FAILURE_DEVICEERROR) << testing::PrintToString(words);
    }
    std::ranges::copy(target.before, target.memory());
    ASSERT_EQ(run(fill), 0);
    EXPECT_TRUE(target.shows(kEverything, [](int, int) {
        return Rgba{0x40 / 255.0, 0x20 / 255.0, 0x10 / 255.0, 0x80 / 255.0};
    }));
    EXPECT_EQ(pvl_cp_issueibcommands(context->device, context->gpu_context, memory.gpuaddr, 1025,
                                     &timestamp, 0),
              -5);
}

}  // namespace
