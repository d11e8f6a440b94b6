// The entries, resources, copies and presentation, and what the driver refuses.
#include <random>

#include "context.h"
#include "driver.h"
#include "heap_watch.h"
#include "rig.h"

namespace k17::d3dm {
namespace {

using testing::Each;
using testing::ElementsAre;
using Table = d3dm_ddi_table;
using Kind = ResourceKind;
using Entries = Rig;

constexpr Format kArgb = Format::A8R8G8B8;

d3dm_create_resource_args level(uint32_t index, uint32_t count) {
    return {.kind = Kind::TextureLevel,
            .format = kArgb,
            .width = 1,
            .height = 1,
            .level = index,
            .level_count = count};
}

TEST_F(Entries, DescribeTheDeviceAndAnswerQueries) {
    d3dm_device_identity identity;
    d3dm_display_mode modes[4];
    const auto info = runtime.call(&Table::get_info, {.identity = &identity, .modes = modes});
    EXPECT_THAT((std::array{info.mode_count, info.format_count, info.list_a_count,
                            info.list_b_count, info.extra_byte_count}),
                ElementsAre(4, 11, 1, 1, 0));
    EXPECT_EQ(std::u16string(identity.name), u"VARNEL_D3DM");
    EXPECT_EQ(modes[3].format, Format::R5G6B5);
    EXPECT_EQ(int(modes[3].width), kScreenWidth);

    const auto query = [&](ObjectQuery kind, d3dm_handle object) {
        return runtime.call(&Table::query_object, {.kind = kind, .object = object}).result;
    };
    const d3dm_handle managed =
        device.create({.kind = Kind::VertexBuffer, .attribute = kAttributeManaged, .size = 12})
            .object;
    const ObjectQuery kUnknownQuery{3};
    EXPECT_THAT((std::array{query(ObjectQuery::Any, 0), query(ObjectQuery::ManagedA, managed),
                            query(ObjectQuery::ManagedB, device.back_buffer),
                            query(ObjectQuery::ManagedA, 0), query(kUnknownQuery, managed)}),
                ElementsAre(S_OK, S_OK, d3dm_status_invalid_call, E_FAIL, d3dm_status_unsupported));
    EXPECT_EQ(runtime.call(&Table::unsupported, {}).result, d3dm_status_unsupported);

    device.add(VertexStreamRecord{0, managed});
    device.submit();
    EXPECT_EQ(runtime.call(&Table::query_stream, {device.context}).bound, 1u);
    runtime.destroy(managed);
    EXPECT_EQ(runtime.call(&Table::query_stream, {device.context}).result,
              d3dm_status_invalid_call);
    EXPECT_EQ(runtime.call(&Table::query_stream, {}).result, E_FAIL);
    EXPECT_EQ(runtime.call(&Table::process_commands, {}).result, E_FAIL);
    EXPECT_EQ(runtime.call(&Table::create_resource, level(0, 1)).result, E_FAIL);
}

TEST_F(Entries, UnsuitableResourcesAreRefused) {
    const std::pair<d3dm_create_resource_args, d3dm_result> cases[] = {
        {{.kind = Kind(8)}, E_FAIL},
        {{.kind = Kind::Surface, .format = Format::R8G8B8, .width = 1, .height = 1}, E_FAIL},
        {{.kind = Kind::BackBuffer,
          .format = kArgb,
          .usage = kUsageLockable,
          .width = 1,
          .height = 1},
         E_FAIL},
        {{.kind = Kind::Surface, .format = kArgb, .width = 0x8001, .height = 0x8000},
         E_OUTOFMEMORY},
        {{.kind = Kind::VertexBuffer, .size = 12, .vertex_flags = 0x800}, E_FAIL},
        {{.kind = Kind::VertexBuffer}, E_OUTOFMEMORY},
        {{.kind = Kind::IndexBuffer, .format = kArgb, .size = 4}, E_FAIL},
        {level(1, 2), E_FAIL},
        {level(0, 12), E_FAIL},
        {level(0, 3), S_OK},
        {level(3, 4), E_FAIL},
        {level(1, 3), S_OK},
        {level(1, 3), E_FAIL},
        {level(2, 3), S_OK},
    };
    for (const auto& row : cases) {
        const auto created = device.create(row.first);
        EXPECT_EQ(created.result, row.second) << &row - cases;
        EXPECT_EQ(created.object != 0, row.second == S_OK);
    }
    runtime.destroy(device.create(level(0, 2)).object);
    EXPECT_EQ(device.create(level(1, 2)).result, E_FAIL);
}

TEST_F(Entries, LocksAreExclusiveAndStayInsideTheObject) {
    const d3dm_handle surface = device.make_surface(320, 4, Format::R5G6B5);
    const d3dm_handle buffer = device.make_indices<uint16_t>({1, 2});
    for (const d3dm_handle object :
         {surface, buffer, device.make_texture(1, 1, {0}), device.back_buffer,
          device.make_vertices<float>(0, {0, 0, 0})}) {
        EXPECT_EQ(runtime.unlock(object), d3dm_status_invalid_call);
        EXPECT_EQ(runtime.lock(object, {-1, 0, 1, 1}).result, d3dm_status_invalid_call);
        EXPECT_EQ(runtime.lock(object, {321, 0, 321, 1}).result, d3dm_status_invalid_call);
        EXPECT_EQ(runtime.lock(object).result, S_OK);
        EXPECT_EQ(runtime.lock(object).result, d3dm_status_already_locked);
        EXPECT_EQ(runtime.unlock(object), S_OK);
    }
    const auto* origin = static_cast<char*>(runtime.lock(surface).locked.address);
    runtime.unlock(surface);
    EXPECT_EQ(runtime.lock(surface, {4, 2, 5, 3}).locked.address, origin + 2 * 640 + 8);
    runtime.destroy(buffer);
    device.make_indices<uint16_t>({1});  // takes its place in the registry
    EXPECT_EQ(runtime.lock(buffer).result, E_FAIL);
    EXPECT_EQ(runtime.unlock(0), E_FAIL);
}

TEST_F(Entries, ARefusedSecondLockOfThePrimaryKeepsWhatTheFirstWrote) {
    const d3dm_handle primary = device.create({.kind = Kind::Primary}).object;
    const d3dm_lock_args first = runtime.lock(primary, {0, 0, 1, 1});
    ASSERT_EQ(first.result, S_OK);
    auto* pixel = static_cast<uint32_t*>(first.locked.address);
    const uint32_t written = ~screen(0, 0, 1, 1)[0];
    *pixel = written;
    EXPECT_EQ(runtime.lock(primary, {0, 0, 1, 1}).result, d3dm_status_already_locked);
    EXPECT_EQ(*pixel, written);
    EXPECT_EQ(runtime.unlock(primary), S_OK);
}

TEST_F(Entries, TheRuntimeWritesNoMoreThanABufferHolds) {
    const d3dm_handle buffer = device.make_indices<uint16_t>({1, 2});
    const uint16_t longer[] = {7, 8, 9};
    EXPECT_EQ(runtime.write_buffer(buffer, std::as_bytes(std::span(longer))),
              d3dm_status_invalid_call);
    const d3dm_lock_args locked = runtime.lock(buffer);
    ASSERT_EQ(locked.result, S_OK);
    const auto* indices = static_cast<const uint16_t*>(locked.locked.address);
    EXPECT_THAT((std::array{indices[0], indices[1]}), ElementsAre(1, 2));
    EXPECT_EQ(runtime.unlock(buffer), S_OK);
}

TEST_F(Entries, BadRecordsFailTheBufferAndTheRestStillRuns) {
    const d3dm_handle vertices = device.make_vertices(0, std::vector<float>(9));
    const d3dm_handle window = device.make_vertices(kWindowPositionFloat, std::vector<float>(8));
    const d3dm_handle narrow = device.make_surface(8, 8, Format::R5G6B5), back = device.back_buffer;
    const d3dm_rect all = device.bounds;
    const auto one = [](const auto& record) { return CommandBuffer().add(record); };
    const auto in_scene = [](const auto& record) {
        return CommandBuffer().begin_scene().add(record).end_scene();
    };
    const CommandBuffer cases[] = {
        one(RenderTargetRecord{}),
        one(RenderTargetRecord{back, vertices}),
        in_scene(RenderTargetRecord{back}),
        one(RenderStateRecord{State(50)}),
        one(RenderStateRecord{State::ColorWrite, 16}).set(State::ColorWrite, 15),
        one(RenderStateRecord{State::BlendOperation, 6}),
        one(RenderStateRecord{State::BlendOperation, 0}),
        one(d3dm_transform{7, kIdentity, Format::Float}),
        one(d3dm_transform{0, kIdentity, kArgb}),
        one(MaterialRecord{}),
        one(LightRecord{8}),
        one(StageStateRecord{4}),
        one(StageStateRecord{0, StageState(22)}),
        one(StageStateRecord{0, StageState::Texture, narrow}),
        one(StageStateRecord{0, StageState::CoordinateIndex, 4}),
        one(StageStateRecord{0, StageState::TransformFlags, 4}),
        one(StageStateRecord{0, StageState::TransformFlags, kTransformProjected}),
        one(VertexStreamRecord{1, vertices}),
        one(IndexBufferRecord{vertices}),
        one(DrawRecord{Primitive::Points, 0, 1}),
        in_scene(DrawRecord{Primitive(7), 0, 1}),
        in_scene(DrawRecord{Primitive::Triangles, 1, 1}),
        in_scene(DrawRecord{Primitive::Triangles, 0, 0x55555556}),
        in_scene(DrawIndexedRecord{Primitive::Triangles, 0, 3, 1, 1}),
        in_scene(DrawIndexedRecord{Primitive::Triangles, 1, ~0u, 0, 1}),
        one(ProcessVerticesRecord{0, 0, 1, 0}),
        one(ProcessVerticesRecord{0, 0, 1, vertices}),
        one(ProcessVerticesRecord{1, 1, ~0u, window}),
        one(ProcessVerticesRecord{0, 0, 1, window, 2}),
        one(ColorFillRecord{}),
        one(CopyRecord{0, all, back}),
        one(CopyRecord{narrow, all, back}),
        one(StretchCopyRecord{back, all, 0, all}),
        one(PresentRecord{0, all, all}),
    };
    device.add(VertexStreamRecord{0, vertices})
        .add(IndexBufferRecord{device.make_indices<uint16_t>({0, 1, 2})});
    ASSERT_EQ(device.submit(), S_OK);
    for (const CommandBuffer& row : cases) {
        const auto number = uint32_t(&row - cases);
        device.append(row.bytes).add(ColorFillRecord{number + 1, back, all});
        EXPECT_EQ(device.submit(), E_FAIL) << number;
        EXPECT_THAT(read(back, {0, 0, 1, 1}), ElementsAre(number + 1));
    }
}

// The last value of each range that the cases above go one past.
TEST_F(Entries, RecordsAtTheirLimitsAreAccepted) {
    const auto one = [](const auto& record) { return CommandBuffer().add(record); };
    const CommandBuffer cases[] = {
        one(RenderStateRecord{State::SlopeDepthBias, 0}),
        one(RenderStateRecord{State::ColorWrite, kWriteAllChannels}),
        one(RenderStateRecord{State::BlendOperation, uint32_t(BlendOperation::Max)}),
        one(d3dm_transform{6, kIdentity, Format::Float}),
        one(LightRecord{7, LightAction::Disable}),
        one(StageStateRecord{3, StageState::ColorOperation, uint32_t(StageOperation::Disable)}),
        one(StageStateRecord{0, StageState::ResultArgument, 0}),
        one(StageStateRecord{0, StageState::CoordinateIndex, 3}),
        one(StageStateRecord{0, StageState::TransformFlags, 3}),
        one(StageStateRecord{0, StageState::TransformFlags, 3 | kTransformProjected}),
    };
    for (const CommandBuffer& row : cases) {
        device.append(row.bytes);
        EXPECT_EQ(device.submit(), S_OK) << &row - cases;
    }
}

TEST_F(Entries, TruncatedAndGarbledBuffersNeverCrash) {
    const d3dm_handle back = device.back_buffer, other = device.make_texture(2, 2, Pixels(4));
    const d3dm_rect all = device.bounds;
    CommandBuffer script;
    std::vector<size_t> boundaries{0};
    const auto mark = [&](CommandBuffer&) { boundaries.push_back(script.bytes.size()); };
    mark(script.add(RenderTargetRecord{back, device.depth_buffer}));
    mark(script.add(d3dm_viewport{0, 0, 8, 8, 0, 1}));
    mark(script.add(
        VertexStreamRecord{0, device.make_vertices<float>(0, {0, 0, 0, 0, 1, 0, 1, 0, 0})}));
    mark(script.add(IndexBufferRecord{device.make_indices<uint16_t>({0, 1, 2})}));
    mark(script.add(ClearRecord{7}, {all, all}));
    mark(script.set(State::Lighting, true));
    mark(script.set(0, StageState::Texture, other));
    mark(script.set_transform(kWorld, kIdentity));
    mark(script.set_light(0, {LightType::Point}));
    mark(script.add(MaterialRecord{{}, Format::Fixed}));
    mark(script.token(Command::SkippedWordA).append_record(0));
    mark(script.token(Command::SkippedWordB).append_record(0));
    mark(script.add(SkippedTableRecord{}));
    mark(script.begin_scene());
    mark(script.add(DrawRecord{Primitive::Triangles, 0, 1}));
    mark(script.add(DrawIndexedRecord{Primitive::Triangles, 0, 3, 0, 1}));
    mark(script.end_scene());
    mark(script.add(ProcessVerticesRecord{
        0, 0, 1, device.make_vertices(kWindowPositionFixed | kDiffuse, Pixels(5))}));
    mark(script.add(ColorFillRecord{0, other, all}));
    mark(script.add(CopyRecord{back, all, other}));
    mark(script.add(StretchCopyRecord{other, all, back, all}));
    mark(script.add(PresentRecord{back, all, all}, {all}));

    // In a block of its own size, so that the sanitizer sees any read beyond it.
    const auto run = [&](const std::vector<std::byte>& bytes) {
        device.end_scene();
        device.submit();
        return runtime
            .call(&Table::process_commands,
                  {device.context, bytes.data(), 0, uint32_t(bytes.size())})
            .result;
    };
    for (size_t size = 0; size <= script.bytes.size(); ++size) {
        ASSERT_EQ(run({script.bytes.begin(), script.bytes.begin() + size}),
                  std::ranges::count(boundaries, size) ? S_OK : E_FAIL)
            << size;
    }
    const std::array<std::byte, kSkippedTableBytes> table{};
    EXPECT_EQ(run(CommandBuffer().add(SkippedTableRecord{0, 1}).append(table).bytes), S_OK);
    EXPECT_EQ(run(CommandBuffer().token(Command(22), 0).bytes), E_FAIL);
    EXPECT_EQ(run(CommandBuffer().add(ClearRecord{.rect_count = 1u << 28}).bytes), E_FAIL);

    std::mt19937 random(17);
    for (int round = 0; round < 600; ++round) {
        std::vector<std::byte> bytes = script.bytes;
        for (int i = 0; i < 1 + round % 8; ++i)
            bytes[random() % bytes.size()] = std::byte(random());
        ASSERT_THAT(run(bytes), testing::AnyOf(S_OK, E_FAIL));
        for (std::byte& byte : bytes) byte = std::byte(random());
        ASSERT_EQ(run(bytes), E_FAIL);
    }
}

TEST_F(Entries, DestroyedResourcesAreUnboundFromEveryContext) {
    Device second(runtime, {4, 4});
    const d3dm_handle texture = second.make_texture(1, 1, {kRed});
    bind<uint32_t>(kDiffuse, {0, 0, 0, kWhite});
    device.set(0, StageState::Texture, texture);
    expect_point(unpacked(kRed));
    runtime.destroy(texture);
    runtime.destroy(device.depth_buffer);
    device.set(State::DepthTest, false).add(RenderTargetRecord{device.back_buffer});
    expect_point(unpacked(kWhite));
    runtime.destroy(device.back_buffer);
    device.add(d3dm_viewport{0, 0, 1, 1});
    EXPECT_EQ(device.submit(), S_OK);
    EXPECT_EQ(device.clear(kRed).submit(), E_FAIL);
}

// As after attach found no memory for the first array.
TEST(Registry, GrowsFromNothing) {
    const d3dm_object_registry others = std::exchange(process.registry, {});
    {
        const d3dm_object object;
        EXPECT_NE(object.handle, 0u);
        EXPECT_EQ(process.registry.find(object.handle), &object);
    }
    process.registry.free();
    process.registry = others;
}

TEST(Detach, FreesWhatTheRuntimeLeftBehind) {
    const auto session = [](int levels) {
        const Runtime runtime;
        d3dm_create_resource_args request = level(0, 1);
        request.context = runtime.call(&Table::create_context, {}).context;
        for (int i = 0; i < levels; ++i)
            ASSERT_EQ(runtime.call(&Table::create_resource, request).result, S_OK);
    };
    test::HeapWatch heap;
    session(70);
    EXPECT_GT(heap.requests, 70);
    EXPECT_EQ(heap.live.size(), 0u);
}

TEST_F(Entries, CopiesAreClampedBetweenEveryKindOfSurface) {
    const auto make = [&](int kind) {
        return kind == 2 ? device.make_texture(2, 2, Pixels(4))
                         : device.make_surface(2, 2, kArgb, kind);
    };
    const Pixels quadrants{kRed, kGreen, kBlue, kWhite};
    constexpr d3dm_rect kAll{0, 0, 2, 2}, kBeyond{9, 9, -9, -9};
    for (int pair = 0; pair < 9; ++pair) {
        SCOPED_TRACE(pair);
        const d3dm_handle from = make(pair / 3), to = make(pair % 3);
        runtime.write_pixels(from, kAll, std::as_bytes(std::span(quadrants)));
        device.add(ColorFillRecord{kBlack, to, kBeyond}).add(CopyRecord{from, kBeyond, to, 1, -1});
        ASSERT_EQ(device.submit(), S_OK);
        EXPECT_THAT(read(to, kAll), ElementsAre(kBlack, kBlue, kBlack, kBlack));
        device.add(StretchCopyRecord{from, {1, 0, 9, 9}, to, kBeyond, Filter::Point});
        ASSERT_EQ(device.submit(), S_OK);
        EXPECT_THAT(read(to, kAll), ElementsAre(kGreen, kGreen, kWhite, kWhite));
        runtime.lock(to);
        device.add(CopyRecord{from, kAll, to});
        EXPECT_EQ(device.submit(), E_FAIL);
    }
}

TEST_F(Entries, EveryFormatIsFilledAndPresented) {
    const std::pair<Format, uint16_t> formats[] = {
        {Format::R5G6B5, 0xF81F}, {Format::A1R5G5B5, 0x7C1F}, {Format::A4R4G4B4, 0x7F0F}};
    constexpr d3dm_rect kAll{0, 0, 3, 2};
    for (const auto& [format, magenta] : formats) {
        for (const uint32_t usage : {0, 1}) {
            const d3dm_handle surface = device.make_surface(3, 2, format, usage);
            device.add(ColorFillRecord{kGreen, surface, kAll})
                .add(ColorFillRecord{0x70FF00FF, surface, {0, 1, 1, 2}});
            device.clear(kBlack).present().add(PresentRecord{surface, kAll, kAll});
            ASSERT_EQ(device.submit(), S_OK);
            EXPECT_THAT(read<uint16_t>(surface, {0, 1, 1, 2}), ElementsAre(magenta));
            EXPECT_THAT(screen(0, 0, 3, 2),
                        ElementsAre(kGreen, kGreen, kGreen, 0xFFFF00FF, kGreen, kGreen));
        }
    }
}

TEST_F(Entries, PresentClipsAndStretchesAndThePrimaryShowsTheScreen) {
    const d3dm_handle back = device.back_buffer;
    device.clear(kRed)
        .add(ClearRecord{kClearColor, kGreen}, {{4, -5, 99, 99}})
        .add(ClearRecord{kClearColor, kBlue}, {});
    device.add(PresentRecord{back, {2, 0, 6, 1}, {20, 10, 24, 11}},
               {{23, 0, 99, 99}, {0, 0, 9, 9}, {0, 0, 21, 99}});
    device.add(PresentRecord{back, {0, 0, 2, 2}, {30, 10, 36, 14}});
    device.begin_scene().add(PresentRecord{back, device.bounds, {20, 10, 28, 18}}).end_scene();
    ASSERT_EQ(device.submit(), S_OK);
    const Pixels row = screen(20, 10, 4, 1);
    const uint32_t desktop = screen(50, 50, 1, 1)[0];
    EXPECT_THAT(row, ElementsAre(kRed, desktop, desktop, kGreen));
    EXPECT_THAT(screen(30, 10, 6, 4), Each(kRed));

    const auto primary = device.create({.kind = Kind::Primary});
    EXPECT_EQ(int(primary.height), kScreenHeight);
    runtime.destroy(primary.object);
    Pixels seen = read(primary.object, {20, 10, 24, 11});
    for (uint32_t& pixel : seen) pixel |= kBlack;
    EXPECT_EQ(seen, row);
}

TEST_F(Entries, APresentThatTheScreenCannotShowStillFlips) {
    const d3dm_handle target = device.make_surface(kSize, kSize, kArgb, 1);
    device.add(RenderTargetRecord{target, device.depth_buffer});
    device.add(PresentRecord{device.depth_buffer, device.bounds, device.bounds}, {});
    EXPECT_EQ(device.submit(), S_OK);
    EXPECT_EQ(device.context->render_target->kind, Kind::BackBuffer);
}

}  // namespace
}  // namespace k17::d3dm
