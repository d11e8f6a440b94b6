// A device, and the default state that a driver is sent before anything else.
#include <stdexcept>

#include "d3dmruntime.h"

namespace k17::d3dm {
namespace {

void require(d3dm_result result, const char* what) {
    if (result < 0) throw std::runtime_error(what);
}

// The states that are not listed start at 0.
void send_render_states(CommandBuffer& commands) {
    using State = RenderState;
    std::array<uint32_t, kRenderStateCount> values{};
    const auto start = [&](std::initializer_list<State> states, auto value) {
        for (const State state : states)
            values[static_cast<uint32_t>(state)] = static_cast<uint32_t>(value);
    };
    start({State::DepthTest, State::DepthWrite, State::LastPixel, State::TexturePerspective,
           State::Clipping, State::Lighting, State::ColorVertex, State::LocalViewer},
          true);
    start({State::FillMode}, FillMode::Solid);
    start({State::ShadeMode}, ShadeMode::Smooth);
    start({State::CullMode}, CullMode::CounterClockwise);
    start({State::SourceBlend}, BlendFactor::One);
    start({State::DestinationBlend}, BlendFactor::Zero);
    start({State::BlendOperation}, BlendOperation::Add);
    start({State::DepthCompare}, Compare::LessEqual);
    start({State::AlphaCompare, State::StencilCompare}, Compare::Always);
    start({State::StencilFail, State::StencilDepthFail, State::StencilPass},
          StencilOperation::Keep);
    start({State::StencilMask, State::StencilWriteMask, State::TextureFactor}, ~0u);
    start({State::FogEnd, State::FogDensity}, std::bit_cast<uint32_t>(1.0f));
    start({State::DiffuseSource}, MaterialSource::VertexDiffuse);
    start({State::SpecularSource}, MaterialSource::VertexSpecular);
    start({State::ColorWrite}, kWriteAllChannels);

    commands.token(Command::RenderState, kRenderStateCount);
    for (uint32_t state = 0; state < kRenderStateCount; ++state)
        commands.append_record(RenderStateRecord{static_cast<State>(state), values[state]});
}

void send_stage_states(CommandBuffer& commands, uint16_t stage) {
    using enum StageState;
    using Operation = StageOperation;
    const auto start = [&](std::initializer_list<StageState> states, auto value) {
        for (const StageState state : states) commands.set(stage, state, value);
    };
    start({Texture, BorderColor, LodBias, MaxMipLevel, TransformFlags}, 0);
    start({ColorOperation}, stage == 0 ? Operation::Modulate : Operation::Disable);
    start({AlphaOperation}, stage == 0 ? Operation::SelectArgument1 : Operation::Disable);
    start({ColorArgument1, AlphaArgument1}, kArgumentTexture);
    start({ColorArgument0, ColorArgument2, AlphaArgument0, AlphaArgument2, ResultArgument},
          kArgumentCurrent);
    start({CoordinateIndex}, stage);
    start({AddressU, AddressV, AddressW}, AddressMode::Wrap);
    start({MagFilter, MinFilter}, Filter::Point);
    start({MipFilter}, Filter::None);
    start({MaxAnisotropy}, 1);
}

// The targets come first: the viewport and the depth states need them.
void send_defaults(Device& device) {
    device.add(RenderTargetRecord{device.back_buffer, device.depth_buffer});
    device.add(d3dm_viewport{0, 0, device.bounds.right, device.bounds.bottom, 0, 1});
    for (uint32_t slot = 0; slot < kTextureTransform + kStageCount; ++slot)
        device.set_transform(slot, kIdentity);
    device.add(MaterialRecord{{.diffuse = {1, 1, 1, 1}}, Format::Float});
    send_render_states(device);
    for (uint16_t stage = 0; stage < kStageCount; ++stage) send_stage_states(device, stage);
}

d3dm_create_resource_args image(ResourceKind kind, int32_t width, int32_t height, Format format,
                                uint32_t usage = 0) {
    return {.kind = kind,
            .format = format,
            .usage = usage,
            .width = static_cast<uint32_t>(width),
            .height = static_cast<uint32_t>(height),
            .level_count = 1};
}

}  // namespace

Device::Device(const Runtime& loaded, const DeviceParameters& parameters)
    : runtime(loaded), bounds{0, 0, parameters.width, parameters.height} {
    const auto [width, height, format, depth_format] = parameters;
    context =
        runtime.call(&d3dm_ddi_table::create_context, {.present_mode = kFirstPresentMode}).context;
    try {
        back_buffer = make(image(ResourceKind::BackBuffer, width, height, format));
        if (depth_format != Format::Unknown)
            depth_buffer = make(image(ResourceKind::DepthStencil, width, height, depth_format));
        send_defaults(*this);
        require(submit(), "the driver refuses the default state");
    } catch (...) {
        release();
        throw;
    }
}

Device::~Device() { release(); }

void Device::release() {
    for (const d3dm_handle resource : resources_) runtime.destroy(resource);
    runtime.call(&d3dm_ddi_table::destroy_context, {context});
}

d3dm_result Device::submit() {
    const d3dm_result result =
        runtime
            .call(&d3dm_ddi_table::process_commands,
                  {context, bytes.data(), 0, static_cast<uint32_t>(bytes.size())})
            .result;
    bytes.clear();
    return result;
}

Device& Device::clear(uint32_t argb, float depth, uint32_t stencil) {
    add(ClearRecord{kClearColor | kClearDepth | kClearStencil, argb, depth, stencil}, {bounds});
    return *this;
}

Device& Device::present() {
    add(PresentRecord{back_buffer, bounds, bounds}, {});
    return *this;
}

d3dm_create_resource_args Device::create(d3dm_create_resource_args request) {
    request.context = context;
    request = runtime.call(&d3dm_ddi_table::create_resource, request);
    if (request.object) resources_.push_back(request.object);
    return request;
}

d3dm_handle Device::make(const d3dm_create_resource_args& request) {
    const d3dm_create_resource_args created = create(request);
    require(created.result, "the driver refuses a resource");
    return created.object;
}

d3dm_handle Device::make_surface(int32_t width, int32_t height, Format format, uint32_t usage) {
    return make(image(ResourceKind::Surface, width, height, format, usage));
}

d3dm_handle Device::make_texture(int32_t width, int32_t height, const std::vector<uint32_t>& argb) {
    const d3dm_handle level =
        make(image(ResourceKind::TextureLevel, width, height, Format::A8R8G8B8));
    require(runtime.write_pixels(level, {0, 0, width, height}, std::as_bytes(std::span(argb))),
            "the driver refuses a texture's pixels");
    return level;
}

d3dm_handle Device::make_buffer(d3dm_create_resource_args request,
                                std::span<const std::byte> data) {
    request.size = static_cast<uint32_t>(data.size());
    const d3dm_handle buffer = make(request);
    require(runtime.write_buffer(buffer, data), "the driver refuses a buffer's contents");
    return buffer;
}

}  // namespace k17::d3dm
