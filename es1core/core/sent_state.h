// What a context has sent to es2core, and what its setters have changed since: a draw sends only
// the difference. Uniforms belong to a program, so each generated program remembers when it was
// last fed; attribute arrays and their current values belong to the es2core context, which
// remembers what it last sent them.
#pragma once

#include <GLES/gl.h>

#include <array>
#include <cstdint>
#include <optional>

namespace k17::es1 {

// Groups of values that draws send. A setter stamps the group of whatever it changed.
enum class Feed : uint32_t {
    Transform,  // the modelview and projection tops, and the rescaling of normals
    TextureMatrices,
    TextureEnvironment,  // colours and scales
    Fog,
    Points,
    Lines,
    AlphaTest,  // the reference, and the alpha factor
    ClipPlane,
    Lights,  // lights, their enables, the light model and the material
    Palette,
    CurrentValues,  // colour, normal, texture coordinates and point size
    Arrays,         // client arrays, their enables and their buffers
};
inline constexpr size_t kFeeds = static_cast<size_t>(Feed::Arrays) + 1;

// The time of a change, or of a reading: 0 is before every change.
using Stamp = uint64_t;

// Time advances with each change. A send is stamped with the time at which it was made, 0 for one
// that never was; a group must be sent again when it changed after that. State from which a draw
// derives values carries stamps of its own, taken on the same clock, and the derived values
// remember the time at which they were made. The count has 64 bits so that it never comes round
// again.
class ChangeClock {
public:
    void touch(Feed feed) { changed_[index(feed)] = ++now_; }
    void touch_all() { changed_.fill(++now_); }
    // Stamps a piece of state that is not a feed.
    void stamp(Stamp& changed) { changed = ++now_; }
    // The same, for a piece of a group whose summary stamp tells a reader that any of it changed.
    void stamp(Stamp& changed, Stamp& summary) { changed = summary = ++now_; }
    Stamp now() const { return now_; }
    bool changed_since(Stamp sent, Feed feed) const { return changed_[index(feed)] > sent; }

private:
    static constexpr size_t index(Feed feed) { return static_cast<size_t>(feed); }

    uint64_t now_ = 1;
    std::array<uint64_t, kFeeds> changed_ = [] {
        std::array<uint64_t, kFeeds> times;
        times.fill(1);
        return times;
    }();
};

// The arguments of glVertexAttribPointer, and the buffer that was bound for the call.
struct AttributeSource {
    GLuint buffer = 0;
    GLint size = 0;
    GLenum type = 0;
    GLboolean normalized = GL_FALSE;
    GLsizei stride = 0;
    const void* pointer = nullptr;

    bool operator==(const AttributeSource&) const = default;
};

// A current value as es2core stores it, four components with the missing ones filled in. Compared
// by their bits, so that -0.0 and 0.0 stay apart.
using AttributeValue = std::array<uint32_t, 4>;

// What es2core holds for one generic attribute, where this context knows it.
struct SentAttribute {
    std::optional<bool> enabled;
    std::optional<AttributeSource> source;
    std::optional<AttributeValue> value;
};

// es2core's number of generic attributes. The generated programs use fewer.
inline constexpr int kSentAttributes = 16;

struct SentAttributes {
    SentAttribute attributes[kSentAttributes];
    // The count of buffer deletions when the sources were sent: a deleted buffer's name may come
    // back on a new buffer, which es2core's arrays would not see without a new
    // glVertexAttribPointer. A count, not a stamp: the deletion may happen in any context of the
    // process, and each context's clock is its own, so no context could stamp the others' clocks.
    uint32_t buffer_deletions = 0;
    // The program (by its serial number) and the time for which the arrays were last connected.
    uint64_t program = 0;
    uint64_t sent = 0;
};

// Counts the deletions of buffers in every context of the process, for SentAttributes.
void count_buffer_deletion();
uint32_t buffer_deletions();

}  // namespace k17::es1
