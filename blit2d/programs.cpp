// The microcode of the drawing operations, assembled at compile time. Vertex programs export window
// coordinates. An image has the length that the operations reserve for it.
#include "programs.h"

#include <algorithm>

#include "microcode_builder.h"

using namespace k17::microcode;
using namespace k17::microcode::build;
using enum VectorOp;

namespace {

constexpr Source c(Constant constant, std::string_view channels = "xyzw", uint32_t row = 0) {
    return build::c(static_cast<uint32_t>(constant) / kChannels + row, channels);
}

constexpr Source kOne = c(Constant::Numbers, "w");

// The slots of one clause.
struct Clause {
    std::array<Slot, kMaxClauseLength> slots{};
    size_t count = 0;

    constexpr Clause(std::initializer_list<Slot> first = {}) {
        for (const Slot& slot : first) add(slot);
    }
    // The first ALU word after a fetch, and a fetch after an ALU word, wait for earlier results.
    constexpr void add(const Slot& slot) {
        const bool waits = count > 0 && slots[count - 1].is_fetch != slot.is_fetch;
        slots.at(count++) = waits ? slot.waiting() : slot;
    }
    constexpr Clause waiting() const {
        Clause result = *this;
        result.slots[0].waits = true;
        return result;
    }
    constexpr std::span<const Slot> span() const { return {slots.data(), count}; }
};

// Nothing may follow an image's last clause, so the spare units are NOPs behind the end of the
// control flow, which cost no time.
template <size_t Words>
class Program {
public:
    constexpr Program& allocate(AllocType type, size_t size = 0) {
        image_.add(alloc(type, static_cast<uint32_t>(size)));
        --spare_controls_;
        return *this;
    }
    constexpr Program& exec(const Clause& clause, CfOp op = CfOp::Exec) {
        image_.exec(op, clause.span());
        spare_controls_ -= 1 + static_cast<int>(clause.count * kCfPerUnit);
        return *this;
    }
    constexpr auto end_with(const Clause& clause) {
        exec(clause, CfOp::ExecEnd);
        for (int i = 0; i < spare_controls_; ++i) image_.add(control(CfOp::Nop));
        return image_.dwords();
    }

private:
    ImageBuilder<Words / kUnitDwords> image_;
    int spare_controls_ = Words / kUnitDwords * kCfPerUnit;
};

template <size_t Words>
constexpr auto vertex_program(const Clause& fetches, const Clause& position,
                              const Clause& varyings = {}) {
    Program<Words> program;
    program.exec(fetches).allocate(AllocType::Position);
    if (varyings.count == 0) return program.end_with(position.waiting());
    program.exec(position.waiting()).allocate(AllocType::Parameter, varyings.count - 1);
    return program.end_with(varyings);
}

template <size_t Words>
constexpr auto pixel_program(const Clause& fetches, const Clause& color) {
    Program<Words> program;
    if (fetches.count != 0) program.exec(fetches);
    return program.allocate(AllocType::Parameter).end_with(color.waiting());
}

constexpr Slot fetch_vertex(uint32_t to, std::string_view selects, DataFormat format,
                            uint32_t stride, FetchSlot from = FetchSlot::Vertices) {
    Slot slot = fetch_slot(FetchOp::Vertex, static_cast<uint32_t>(from), to, selects, r(0, "x"));
    slot.word.set(vertex_fetch::kDataFormat, format).set(vertex_fetch::kStride, stride);
    slot.word.set(vertex_fetch::kSigned, true).set(vertex_fetch::kInteger, true);
    return slot;
}

constexpr Slot sample(uint32_t to, std::string_view selects, FetchSlot from, Source coordinates) {
    return fetch_slot(FetchOp::Sample, static_cast<uint32_t>(from), to, selects, coordinates);
}

// Scales a point by the first half of a constant and moves it by the second.
constexpr Slot place(Target to, Source point, Constant placement) {
    return Alu().vector(MulAdd, to, point, c(placement, "xy"), c(placement, "zw"));
}

constexpr Slot export_position(Source from) { return Alu().move(out(kExportPosition), from); }

// ---- Vertex programs. r1 is a corner of the unit square. ----

constexpr Slot kFetchCorner = fetch_vertex(1, "xy01", DataFormat::Fmt32_32Float, 2);
constexpr Clause kPlacedSquare = {place(out(kExportPosition, "xy"), r(1), Constant::Placement),
                                  Alu().move(out(kExportPosition, "zw"), r(1))};
constexpr Clause kTransformedSquare = {
    Alu().vector(Dot3, to(2, "x"), r(1, "xyw"), c(Constant::Matrix)),
    Alu().vector(Dot3, to(2, "y"), r(1, "xyw"), c(Constant::Matrix, "xyzw", 1)),
    Alu().move(to(2, "zw"), r(1)), export_position(r(2))};
constexpr Slot kRotatedSource = place(out(0, "xy"), r(1), Constant::Placement);
constexpr Slot kPlaceInDestination =
    Alu().vector(Mul, out(1, "xy"), r(2), c(Constant::DestinationSize));

constexpr auto kBlitVertex = vertex_program<27>(
    {kFetchCorner}, kPlacedSquare, {place(out(0, "xy"), r(1), Constant::SourcePlacement)});
constexpr auto kRotatedVertex =
    vertex_program<33>({kFetchCorner}, kTransformedSquare, {kRotatedSource});
constexpr auto kCompositeVertex =
    vertex_program<36>({kFetchCorner}, kTransformedSquare, {kRotatedSource, kPlaceInDestination});
constexpr auto kMaskedVertex = vertex_program<45>(
    {kFetchCorner}, kTransformedSquare,
    {kRotatedSource, kPlaceInDestination, place(out(2, "xy"), r(1), Constant::MaskPlacement)});
constexpr auto kGradientVertex = vertex_program<24>(
    {kFetchCorner,
     fetch_vertex(2, "xyzw", DataFormat::Fmt32_32_32_32Float, 4, FetchSlot::GradientColors)},
    kPlacedSquare, {Alu().move(out(0), r(2))});
constexpr auto kBatchVertex =
    vertex_program<18>({fetch_vertex(1, "xy01", DataFormat::Fmt16_16, 1)}, {export_position(r(1))});

// Inline vertices have x in the upper half of their word, and a second word of texture coordinates.
constexpr auto kSingleLineVertex =
    vertex_program<18>({fetch_vertex(1, "yx01", DataFormat::Fmt16_16, 2)}, {export_position(r(1))});
// r1 is x, y, s, t. The scalar half fills in w, and z stays s, which no test reads.
constexpr auto kOverlapVertex =
    vertex_program<18>({fetch_vertex(1, "yxwz", DataFormat::Fmt16_16_16_16, 2)},
                       {Alu()
                            .move(out(kExportPosition, "xyz"), r(1))
                            .scalar(ScalarOp::Max, out(kExportPosition, "w"), kOne)},
                       {place(out(0, "xy"), r(1, "zw"), Constant::SourcePlacement)});

// ---- Pixel programs. r0 is the place in the source, r1 in the destination, r2 in the mask. ----

constexpr Slot kFetchSource = sample(0, "xyzw", FetchSlot::Source, r(0));
constexpr Slot kExportSource = Alu().move(out(0), r(0));

constexpr auto kBlitPixel = pixel_program<12>({kFetchSource}, {kExportSource});
constexpr auto kGradientPixel = pixel_program<6>({}, {kExportSource});
constexpr auto kSolidPixel = pixel_program<6>({}, {Alu().move(out(0), c(Constant::Foreground))});

// A pixel's centre is its green byte; blue lies before it and red behind.
static_assert(static_cast<uint32_t>(Constant::TexelWidth) % kChannels == 2);
constexpr auto kBlit24Pixel =
    pixel_program<36>({Alu().vector(Add, to(0, "z"), r(0, "x"), -c(Constant::TexelWidth, "z")),
                       Alu().vector(Add, to(0, "w"), r(0, "x"), c(Constant::TexelWidth, "z")),
                       sample(1, "x__1", FetchSlot::Source, r(0, "wy")),
                       sample(1, "_x__", FetchSlot::Source, r(0, "xy")),
                       sample(1, "__x_", FetchSlot::Source, r(0, "zy"))},
                      {Alu().move(out(0), r(1))});

constexpr void drop_keyed_texels(Clause& clause) {
    clause.add(Alu().vector(Add, to(3, "xyz"), r(0), -c(Constant::ColorKey)));
    clause.add(Alu().vector(Dot3, to(3, "x"), r(3), r(3)));
    clause.add(Alu().vector(KillGt, nowhere, c(Constant::KeyTolerance, "x"), r(3, "x")));
}

// destination + (source - destination) * weight. Under source-over, alpha runs towards 1 instead.
constexpr Clause mix_into_destination(uint32_t key) {
    const bool over = key & (kCompositeOver | kCompositeFadeOver);
    Clause clause = {Alu().vector(Add, to(3), r(0), -r(1))};
    if (over) clause.add(Alu().vector(Add, to(3, "w"), kOne, -r(1)));

    Source weight;
    bool has_weight = false;
    const auto multiply_by = [&](Source factor) {
        if (has_weight) clause.add(Alu().vector(Mul, to(0, "w"), weight, factor));
        weight = has_weight ? r(0, "w") : factor;
        has_weight = true;
    };
    if (over) multiply_by(r(0, "w"));
    if (key & (kCompositeFade | kCompositeFadeOver)) multiply_by(c(Constant::GlobalAlpha, "x"));
    if (key & kCompositeMasked) multiply_by(r(2, "w"));
    clause.add(Alu().vector(MulAdd, out(0), r(3), weight, r(1)));
    return clause;
}

template <size_t Words>
constexpr auto composite_pixel(uint32_t key) {
    const bool mixes = (key & ~kCompositeKeyed) != kCompositeCopy;
    Clause fetches = {kFetchSource};
    if (mixes) fetches.add(sample(1, "xyzw", FetchSlot::Destination, r(1)));
    if (key & kCompositeMasked) fetches.add(sample(2, "xyzw", FetchSlot::Mask, r(2)));
    if (key & kCompositeKeyed) drop_keyed_texels(fetches);
    return pixel_program<Words>(fetches, mixes ? mix_into_destination(key) : Clause{kExportSource});
}

struct Composite {
    uint32_t key;
    n2d_program program;
};

template <uint32_t Key, size_t Words>
constexpr auto kCompositePixel = composite_pixel<Words>(Key);

template <uint32_t Key, size_t Words>
constexpr Composite kPlain = {Key, {kCompositeVertex, kCompositePixel<Key, Words>, 0x10130302}};

template <uint32_t Key, size_t Words>
constexpr Composite kMasked = {
    Key | kCompositeMasked,
    {kMaskedVertex, kCompositePixel<Key | kCompositeMasked, Words>, 0x10230402}};

constexpr Composite kComposites[] = {
    kPlain<kCompositeCopy, 15>,      kPlain<kCompositeCopy | kCompositeKeyed, 27>,
    kPlain<kCompositeFade, 21>,      kPlain<kCompositeFade | kCompositeKeyed, 33>,
    kPlain<kCompositeOver, 21>,      kPlain<kCompositeOver | kCompositeKeyed, 33>,
    kPlain<kCompositeFadeOver, 24>,  kPlain<kCompositeFadeOver | kCompositeKeyed, 36>,
    kMasked<kCompositeCopy, 24>,     kMasked<kCompositeCopy | kCompositeKeyed, 36>,
    kMasked<kCompositeFade, 30>,     kMasked<kCompositeFade | kCompositeKeyed, 42>,
    kMasked<kCompositeOver, 30>,     kMasked<kCompositeOver | kCompositeKeyed, 42>,
    kMasked<kCompositeFadeOver, 33>, kMasked<kCompositeFadeOver | kCompositeKeyed, 45>,
};

}  // namespace

constinit const n2d_program kBlitProgram = {kBlitVertex, kBlitPixel, 0x10030102};
constinit const n2d_program kBlit24Program = {kBlitVertex, kBlit24Pixel, 0x10010302};
constinit const n2d_program kOverlappingCopyProgram = {kOverlapVertex, kBlitPixel, 0x10020102};
constinit const n2d_program kGradientProgram = {kGradientVertex, kGradientPixel, 0x10010102};
constinit const n2d_program kBatchProgram = {kBatchVertex, kSolidPixel, 0x10010001};
constinit const n2d_program kSingleLineProgram = {kSingleLineVertex, kSolidPixel, 0x10000001};
constinit const n2d_program kRotatedBlitProgram = {kRotatedVertex, kBlitPixel, 0x10030102};

const n2d_program& n2d_composite_program(uint32_t key) {
    return std::ranges::find(kComposites, key, &Composite::key)->program;
}
