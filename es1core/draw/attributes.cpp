// Connects client arrays, or the current values in their place, to the program's attributes. The
// arrays belong to the es2core context, so each call is made only where it would change what that
// context holds.
#include <atomic>
#include <bit>

#include "draw/draw.h"

namespace k17::es1 {
namespace {

constexpr GLboolean kAsGiven = GL_FALSE;
constexpr GLboolean kNormalized = GL_TRUE;

constinit std::atomic<uint32_t> deleted_buffers = 0;

AttributeValue bits_of(float x, float y, float z, float w) {
    return {std::bit_cast<uint32_t>(x), std::bit_cast<uint32_t>(y), std::bit_cast<uint32_t>(z),
            std::bit_cast<uint32_t>(w)};
}

// es2core fills in the components that a value lacks.
AttributeValue stored_value(float value) { return bits_of(value, 0, 0, 1); }
AttributeValue stored_value(const Vec3& value) { return bits_of(value[0], value[1], value[2], 1); }
AttributeValue stored_value(const Vec4& value) {
    return bits_of(value[0], value[1], value[2], value[3]);
}

void send_value(GLint location, float value) { gl2.glVertexAttrib1f(location, value); }
void send_value(GLint location, const Vec3& value) {
    gl2.glVertexAttrib3fv(location, value.data());
}
void send_value(GLint location, const Vec4& value) {
    gl2.glVertexAttrib4fv(location, value.data());
}

// Where nothing is known of an attribute, every call is made.
SentAttribute* sent_attribute(es1_context& ctx, GLint location) {
    if (ctx.bypass.sent_attributes || location < 0 || location >= kSentAttributes) return nullptr;
    return &ctx.sent_attributes.attributes[location];
}

}  // namespace

void count_buffer_deletion() { deleted_buffers.fetch_add(1, std::memory_order_relaxed); }
uint32_t buffer_deletions() { return deleted_buffers.load(std::memory_order_relaxed); }

void ArraySender::enable(GLint location, bool on) {
    SentAttribute* sent = sent_attribute(ctx_, location);
    if (sent && sent->enabled == on) return;
    on ? gl2.glEnableVertexAttribArray(location) : gl2.glDisableVertexAttribArray(location);
    if (sent) sent->enabled = on;
}

void ArraySender::point(GLint location, const AttributeSource& source) {
    SentAttribute* sent = sent_attribute(ctx_, location);
    if (sent && sent->source == source) return;
    // The binding is made anew for each pointer, so that it holds whatever else changed it.
    gl2.glBindBuffer(GL_ARRAY_BUFFER, source.buffer);
    bound_ = source.buffer;
    gl2.glVertexAttribPointer(location, source.size, source.type, source.normalized, source.stride,
                              source.pointer);
    if (sent) sent->source = source;
}

template <class Value>
void ArraySender::set_value(GLint location, const Value& value) {
    SentAttribute* sent = sent_attribute(ctx_, location);
    const AttributeValue stored = stored_value(value);
    if (sent && sent->value == stored) return;
    send_value(location, value);
    if (sent) sent->value = stored;
}

template void ArraySender::set_value(GLint, const float&);
template void ArraySender::set_value(GLint, const Vec3&);
template void ArraySender::set_value(GLint, const Vec4&);

// The application's binding is restored for the calls that follow the draw.
ArraySender::~ArraySender() {
    if (ctx_.bypass.array_binding || (bound_ && *bound_ != ctx_.array_buffer))
        gl2.glBindBuffer(GL_ARRAY_BUFFER, ctx_.array_buffer);
}

namespace {

AttributeSource source_of(const ClientArray& array, GLboolean normalized) {
    return {array.buffer, array.size, array.type, normalized, array.stride, array.pointer};
}

void use_array(ArraySender& send, GLint location, const ClientArray& array, GLboolean normalized) {
    if (location == kAbsent) return;
    send.point(location, source_of(array, normalized));
    send.enable(location, true);
}

template <class Value>
void feed(ArraySender& send, GLint location, const ClientArray& array, GLboolean normalized,
          const Value& current) {
    if (location == kAbsent) return;
    if (array.enabled) return use_array(send, location, array, normalized);
    send.set_value(location, current);
    send.enable(location, false);
}

// The generic attributes that the program reads.
uint32_t read_attributes(const es1_context& ctx, const ProgramLocations& at) {
    uint32_t mask = 0;
    const auto add = [&](GLint location) {
        if (location >= 0 && location < kSentAttributes) mask |= 1u << location;
    };
    for (const GLint location : {at.vertex, at.normal, at.point_size, at.texcoord[0],
                                 at.texcoord[1], at.weight, at.matrix_index})
        add(location);
    if (ctx.key.raster_bits.varying_color) add(at.color);
    return mask;
}

// True when nothing that the arrays depend on changed since they were connected for this program.
bool arrays_stand(const es1_context& ctx, const es1_program_entry& entry) {
    const SentAttributes& sent = ctx.sent_attributes;
    const ChangeClock& changes = ctx.changes;
    return !ctx.bypass.arrays_stand && sent.program == entry.serial &&
           sent.buffer_deletions == buffer_deletions() &&
           (sent.sent == changes.now() || (!changes.changed_since(sent.sent, Feed::Arrays) &&
                                           !changes.changed_since(sent.sent, Feed::CurrentValues)));
}

}  // namespace

// The sources are forgotten once a buffer has been deleted anywhere.
void es1_setup_vertex_arrays(es1_context& ctx, const es1_program_entry& entry) {
    if (arrays_stand(ctx, entry)) return;
    SentAttributes& sent = ctx.sent_attributes;
    if (const uint32_t deletions = buffer_deletions(); sent.buffer_deletions != deletions) {
        for (SentAttribute& attribute : sent.attributes) attribute.source.reset();
        sent.buffer_deletions = deletions;
    }

    const ProgramLocations& at = entry.locations;
    const ClientArrays& arrays = ctx.arrays;
    ArraySender send(ctx);
    // The vertex array's enable is ignored: a stored pointer always draws.
    send.enable(at.vertex, arrays.vertex.buffer || arrays.vertex.pointer);
    send.point(at.vertex, source_of(arrays.vertex, kAsGiven));

    if (ctx.key.raster_bits.varying_color)
        feed(send, at.color, arrays.color, kNormalized, ctx.current.color);
    for (int unit = 0; unit < kTextureUnits; ++unit)
        if (ctx.key.unit_bits[unit].enabled)
            feed(send, at.texcoord[unit], arrays.texcoord[unit], kAsGiven,
                 ctx.current.texcoord[unit]);
    feed(send, at.normal, arrays.normal, kNormalized, ctx.current.normal);
    feed(send, at.point_size, arrays.point_size, kAsGiven, ctx.points.size);
    // Both palette arrays are enabled, or the draw would have been skipped.
    if (ctx.key.transform_bits.palette) {
        use_array(send, at.weight, arrays.weight, kAsGiven);
        use_array(send, at.matrix_index, arrays.matrix_index, kAsGiven);
    }
    // es2core draws only while some array is enabled, so an array that an earlier program read
    // would otherwise decide whether this draw happens.
    const uint32_t read = read_attributes(ctx, at);
    for (int location = 0; location < kSentAttributes; ++location)
        if (!(read >> location & 1)) send.enable(location, false);
    sent.program = entry.serial;
    sent.sent = ctx.changes.now();
}

// es2core has dropped what was sent: it is to be sent again, and the program made current again.
void forget_sent_state(es1_context& ctx) {
    ctx.sent_attributes = {};
    ctx.fog_color_sent = 0;
    ctx.changes.touch_all();
    ctx.current_entry = nullptr;
}

}  // namespace k17::es1
