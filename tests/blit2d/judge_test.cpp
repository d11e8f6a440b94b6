// Random sequences of the 2D API, each call made in two contexts: one with every shortcut, and one
// made while K17_BYPASS=all, which takes the general paths. After every frame both contexts are
// finished and each pair of surfaces must hold the same bytes; every call must answer alike.
// K17_SEED_COUNT widens the run; K17_FIRST_SEED moves it. The test prints its coverage table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bypass_variable.h"
#include "condition_coverage.h"
#include "judge.h"
#include "n2d.h"

namespace {

using k17::test::BypassVariable;
using k17::test::ConditionCoverage;
using k17::test::JudgeSeeds;
using k17::test::SeedRange;
using k17::test::SequenceOutcome;

constexpr uint64_t kSeeds = 300;
constexpr int kFramesPerSeed = 24;
constexpr int kFailuresShown = 5;
constexpr int kMostStepsPerFrame = 9;
constexpr size_t kMostSurfaces = 6;
constexpr int kOpaque = 255;
constexpr int kStripRows = 16;
constexpr int64_t kLargestUnshiftedFill = 512;
constexpr int kFillsPerBatch = 42;
constexpr int kLinesPerBatch = 64;
constexpr int kRowsInFlight = 8;

int bytes_per_pixel(int format) {
    return format == N2D_FORMAT_RGB888 ? 3 : format >= N2D_FORMAT_ARGB8888 ? 4 : 2;
}

constexpr int kFormats[] = {N2D_FORMAT_RGBA4444, N2D_FORMAT_ARGB4444, N2D_FORMAT_ARGB1555,
                            N2D_FORMAT_RGB565,   N2D_FORMAT_ARGB8888, N2D_FORMAT_RGBA8888,
                            N2D_FORMAT_ABGR8888, N2D_FORMAT_RGB888};
constexpr int kSides[] = {1, 2, 3, 5, 8, 12, 16, 17, 20, 24, 31, 32, 33, 40};

bool sideways(int degrees) { return degrees % 180 != 0; }

// A rectangle as the application gives it, in the surface's own pixels.
n2d_rect to_surface(const n2d_rect& r, int width, int height, int degrees) {
    if (degrees == 90) return {r.y, height - r.width - r.x, r.height, r.width};
    if (degrees == 180) return {width - r.width - r.x, height - r.height - r.y, r.width, r.height};
    if (degrees == 270) return {width - r.height - r.y, r.x, r.height, r.width};
    return r;
}

bool same(const n2d_rect& a, const n2d_rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// How often each shortcut's condition was met in a sequence, and how often in a frame that was
// then compared. Every row is made up front, so that what no seed reaches shows as 0.
class Coverage : public ConditionCoverage {
public:
    static constexpr const char* kRows[] = {
        // The dirty groups: a register that one operation changed, restored for the next.
        "dirty: sample control after a shifted fill",
        "dirty: line control after collected lines",
        "dirty: vertex control after a gradient or line",
        "dirty: colour control after a dithered gradient",
        "dirty: setup control after a close copy downwards",
        // The batch, and the setters that flush it only on a change.
        "batch: destination set to another while pending",
        "batch: destination set again unchanged while pending",
        "batch: ROP changed while pending",
        "batch: ROP set again unchanged while pending",
        "batch: foreground changed while pending",
        "batch: foreground set again unchanged while pending",
        "batch: destination rotation changed while pending",
        "batch: destination rotation set again unchanged while pending",
        "batch: clip set while pending",
        "batch: clip x alone changed while pending",
        "batch: clip y alone changed while pending",
        "batch: clip width alone changed while pending",
        "batch: clip height alone changed while pending",
        "batch: clip set again unchanged while pending",
        "batch: clip taken away while pending",
        "batch: background, alpha or blend changed while pending",
        "batch: fill after lines",
        "batch: line after fills",
        "batch: fill with another shift",
        "batch: full of fills",
        "batch: full of lines",
        "batch: flushed by a blit",
        "batch: flushed by a gradient, pattern or single line",
        "batch: destination freed while pending",
        "batch: waited for while pending",
        "batch: destination locked while pending",
        // The fill shift.
        "shift: 4 pixels wide",
        "shift: 2 pixels wide",
        "shift: none, at the largest unshifted area",
        "shift: just above the largest unshifted area",
        "shift: none, for a 24-bit surface",
        "shift: odd x alone",
        "shift: odd width alone",
        "shift: x alone not a multiple of 4",
        "shift: width alone not a multiple of 4",
        "shift: 16-bit surface",
        "shift: rotated destination",
        "shift: clipped",
        // The blit paths.
        "blit: plain",
        "blit: stretched",
        "blit: stretched linear",
        "blit: rotated",
        "blit: rotated in strips",
        "blit: rotated sideways at the strip height",
        "blit: composite by global alpha alone",
        "blit: composite by blend mode 1 alone",
        "blit: composite by another blend mode alone",
        "blit: composite by colour key alone",
        "blit: composite fading over",
        "blit: composite keyed over",
        "blit: composite keyed fading",
        "blit: composite keyed fading over",
        "blit: composite rotated",
        "blit: composite stretched",
        "blit: composite onto a 24-bit surface that mixes",
        "blit: composite onto a 24-bit surface that copies or keys",
        "blit: 24-bit source with a flag",
        "blit: 24-bit source plain",
        "blit: global alpha 255 set back",
        // The overlapping copy.
        "overlap: copy",
        "overlap: copy downwards and right",
        "overlap: copy downwards and left",
        "overlap: copy upwards and right",
        "overlap: copy upwards and left",
        "overlap: fewer rows down than in flight",
        "overlap: by one column",
        "overlap: a filtered stretch touching its source",
        "overlap: by one row",
        "overlap: touching on the left, apart",
        "overlap: touching on the right, apart",
        "overlap: touching above, apart",
        "overlap: touching below, apart",
        "overlap: with stretching",
        "overlap: with a composite flag",
        "overlap: 24-bit surface",
        // The scratch memory.
        "scratch: a surface takes it",
        "scratch: a surface finds it taken",
        "scratch: freed and taken again",
        "scratch: an intermediate while a surface holds it",
        // The bound surfaces and busy surfaces.
        "bound: same source twice",
        "bound: source changed alone",
        "bound: source unlocked and read again",
        "bound: composite onto the same destination twice",
        "busy: locked after use",
        "busy: locked before any use",
        // Repeats.
        "repeat: the same draw right after",
    };

    Coverage() : ConditionCoverage(kRows) {}
};

// One surface in both contexts.
struct Pair {
    n2d_surface* surface[2];
    n2d_surface_desc desc[2];
    bool locked = false;
    bool used = false;  // by a submitted operation
};

// What the application has set, as the Parts describe it, to tell which shortcut a call meets.
struct Model {
    int destination = -1, source = -1, brush = -1;
    std::optional<n2d_rect> destination_rect, source_rect, clip;
    int destination_rotation = 0, source_rotation = 0;
    int rop = N2D_ROP_SOURCE, alpha = kOpaque, blend = N2D_BLEND_NONE, stretch = 0;
    uint32_t foreground = 0;
    bool keyed = false;
    enum class Batch { None, Fills, Lines } batch = Batch::None;
    int batch_items = 0, batch_shift = 0;
    std::set<std::string> overrides;  // by the last drawing operation
    int last_composite_destination = -1;
    int last_bound_source = -1;
    bool scratch_taken = false;
};

class Judge {
public:
    Judge(uint64_t seed, Coverage& coverage) : random_(seed), coverage_(coverage) {
        {
            const BypassVariable none(nullptr);
            created_ = n2dCreateContext(&context_[0]) == N2D_STATUS_OK;
        }
        {
            // K17_JUDGE_BYPASS names fewer shortcuts, to find which one a fault lies in.
            const char* list = std::getenv("K17_JUDGE_BYPASS");
            const BypassVariable all(list ? list : "all");
            created_ &= n2dCreateContext(&context_[1]) == N2D_STATUS_OK;
        }
    }
    ~Judge() {
        for (n2d_context* context : context_) {
            if (context) n2dDestroyContext(context, 0);
        }
    }

    // The first difference, or an empty string.
    std::string run() {
        if (!created_) return "a context could not be made";
        set_up();
        if (!fault_.empty()) return where(0, 0);
        for (int frame = 0; frame < kFramesPerSeed; ++frame) {
            const int steps = 1 + pick(kMostStepsPerFrame);
            for (int step = 0; step < steps; ++step) {
                trail_.str("");
                step_once();
                steps_.push_back(trail_.str());
                if (!fault_.empty()) return where(frame, step);
            }
            steps_.push_back("-- end of frame " + std::to_string(frame));
            trail_.str("");
            trail_ << "n2dFinish";
            both([&](n2d_context* c, int) { return n2dFinish(c, 0); });
            end_batch();
            compare_surfaces();
            if (!fault_.empty()) return where(frame, steps);
            coverage_.Compared();
        }
        return "";
    }

private:
    // Where the fault showed, and the steps of the seed that led there.
    std::string where(int frame, int step) const {
        std::ostringstream out;
        out << "frame " << frame << ", step " << step << " (" << trail_.str() << "): " << fault_;
        if (std::getenv("K17_JUDGE_STEPS")) {
            for (const std::string& line : steps_) out << "\n  " << line;
        }
        return out.str();
    }

    int pick(int n) { return static_cast<int>(random_() % static_cast<uint64_t>(n)); }
    bool chance(int percent) { return pick(100) < percent; }
    int one_of(std::initializer_list<int> values) {
        return values.begin()[pick(static_cast<int>(values.size()))];
    }

    // Makes the call in both contexts; they must answer alike.
    template <class Call>
    int32_t both(Call call) {
        const int32_t fast = call(context_[0], 0);
        const int32_t general = call(context_[1], 1);
        if (fast != general && fault_.empty()) {
            std::ostringstream out;
            out << "answers " << fast << " with the shortcuts and " << general << " without";
            fault_ = out.str();
        }
        return fast;
    }

    n2d_surface* surface(int index, int side) const {
        return index >= 0 && static_cast<size_t>(index) < pairs_.size()
                   ? pairs_[index].surface[side]
                   : nullptr;
    }
    const Pair* pair(int index) const {
        return index >= 0 && static_cast<size_t>(index) < pairs_.size() ? &pairs_[index] : nullptr;
    }
    // A surface of the pool, or none.
    int any_surface() { return pairs_.empty() || chance(8) ? -1 : pick(int(pairs_.size())); }

    void compare_surfaces() {
        for (size_t i = 0; i < pairs_.size() && fault_.empty(); ++i) {
            const Pair& p = pairs_[i];
            const auto* fast = static_cast<const uint8_t*>(p.desc[0].cpu_address);
            const auto* general = static_cast<const uint8_t*>(p.desc[1].cpu_address);
            const int row_bytes = p.desc[0].width * bytes_per_pixel(p.desc[0].format);
            for (int y = 0; y < p.desc[0].height && fault_.empty(); ++y) {
                const int offset = y * p.desc[0].pitch;
                if (std::memcmp(fast + offset, general + offset, row_bytes) == 0) continue;
                int x = 0;
                while (fast[offset + x] == general[offset + x]) ++x;
                std::ostringstream out;
                out << "surface " << i << " (format " << p.desc[0].format << ", " << p.desc[0].width
                    << " x " << p.desc[0].height << ") differs at byte " << x << " of row " << y
                    << ": " << int(fast[offset + x]) << " with the shortcuts, "
                    << int(general[offset + x]) << " without";
                fault_ = out.str();
            }
        }
    }

    // Fills the surface with the same noise in both contexts, through a lock.
    void write_pixels(int index) {
        Pair& p = pairs_[index];
        trail_ << "; write surface " << index;
        both([](n2d_context* c, int) { return n2dFlush(c, 0, 0); });
        end_batch();
        std::vector<uint8_t> noise(static_cast<size_t>(p.desc[0].pitch) * p.desc[0].height);
        const int kind = pick(3);
        for (size_t i = 0; i < noise.size(); ++i) {
            // Runs of one colour, so that colour keys and repeats meet pixels they match.
            noise[i] = kind == 0 ? uint8_t(random_()) : uint8_t(i / 16 * 37 + kind);
        }
        for (int side = 0; side < 2; ++side) {
            void* pixels = p.desc[side].cpu_address;
            if (!p.locked) {
                pixels = nullptr;
                const int32_t status = n2dSurfLock(context_[side], p.surface[side], &pixels);
                if (status != N2D_STATUS_OK || !pixels) fault_ = "a surface would not lock";
            }
            if (pixels) std::memcpy(pixels, noise.data(), noise.size());
            if (!p.locked) n2dSurfUnlock(context_[side], p.surface[side]);
        }
        if (p.used)
            coverage_.Seen("busy: locked after use");
        else
            coverage_.Seen("busy: locked before any use");
        if (model_.last_bound_source == index) {
            coverage_.Seen("bound: source unlocked and read again");
            model_.last_bound_source = -1;
        }
    }

    void allocate() {
        if (pairs_.size() >= kMostSurfaces) return;
        Pair p = {};
        const int format = kFormats[pick(std::size(kFormats))];
        const int width = kSides[pick(std::size(kSides))];
        const int height = kSides[pick(std::size(kSides))];
        const uint32_t flags =
            (chance(30) ? N2D_SURFACE_SCRATCH : 0) | (chance(20) ? N2D_SURFACE_CLIP_REPLACES : 0);
        trail_ << "allocate " << format << ", " << width << " x " << height << ", flags " << flags;
        for (int side = 0; side < 2; ++side)
            p.desc[side] = {.format = format, .width = width, .height = height, .flags = flags};
        if (flags & N2D_SURFACE_SCRATCH) {
            const bool fits = width * height * 4 <= 800 * 480 * 4;
            coverage_.Seen(model_.scratch_taken || !fits ? "scratch: a surface finds it taken"
                                                         : "scratch: a surface takes it");
        }
        const int32_t status = both([&](n2d_context* c, int side) {
            return n2dSurfAlloc(c, &p.surface[side], &p.desc[side]);
        });
        if (status != N2D_STATUS_OK) return;
        if (p.desc[0].pitch != p.desc[1].pitch) fault_ = "the pitches differ";
        if (flags & N2D_SURFACE_SCRATCH && !model_.scratch_taken) {
            model_.scratch_taken = true;
            scratch_owner_ = int(pairs_.size());
        }
        pairs_.push_back(p);
        write_pixels(int(pairs_.size() - 1));
    }

    void free_surface() {
        if (pairs_.empty()) return;
        const int index = pick(int(pairs_.size()));
        trail_ << "free surface " << index;
        if (index == model_.destination && model_.batch != Model::Batch::None) {
            coverage_.Seen("batch: destination freed while pending");
            end_batch();
        }
        both([&](n2d_context* c, int side) { return n2dSurfFree(c, pairs_[index].surface[side]); });
        if (index == scratch_owner_) {
            model_.scratch_taken = false;
            scratch_owner_ = -1;
            coverage_.Seen("scratch: freed and taken again");
        } else if (scratch_owner_ > index) {
            --scratch_owner_;
        }
        pairs_.erase(pairs_.begin() + index);
        for (int* role : {&model_.destination, &model_.source, &model_.brush,
                          &model_.last_composite_destination, &model_.last_bound_source}) {
            if (*role == index)
                *role = -1;
            else if (*role > index)
                --*role;
        }
    }

    // A rectangle in and around a surface of that size, or one field of the last changed alone,
    // or the one before the last again.
    std::optional<n2d_rect> rectangle(std::optional<n2d_rect>& last,
                                      std::optional<n2d_rect>& before, int width, int height,
                                      const char* coverage_prefix) {
        std::optional<n2d_rect> next;
        const int how = pick(10);
        if (how == 0) {
            next = std::nullopt;
        } else if (how <= 3 && last) {
            next = last;
            int* fields[] = {&next->x, &next->y, &next->width, &next->height};
            const int field = pick(4);
            *fields[field] += one_of({-3, -1, 1, 2, 4});
            if (coverage_prefix) {
                static const char* kNames[] = {" x alone", " y alone", " width alone",
                                               " height alone"};
                pending_clip_field_ =
                    std::string(coverage_prefix) + kNames[field] + " changed while pending";
            }
        } else if (how == 4) {
            next = before;
        } else if (how == 5 && last) {
            next = last;
        } else {
            const int w = pick(width + 4), h = pick(height + 4);
            next = n2d_rect{pick(width + 4) - 2 - (chance(20) ? w / 2 : 0),
                            pick(height + 4) - 2 - (chance(20) ? h / 2 : 0), w, h};
        }
        before = last;
        last = next;
        return next;
    }

    int frame_width(int index, int degrees) const {
        const Pair* p = pair(index);
        if (!p) return 40;
        return sideways(degrees) ? p->desc[0].height : p->desc[0].width;
    }
    int frame_height(int index, int degrees) const {
        const Pair* p = pair(index);
        if (!p) return 40;
        return sideways(degrees) ? p->desc[0].width : p->desc[0].height;
    }

    void end_batch() {
        if (model_.batch == Model::Batch::Fills) {
            model_.overrides = {};
            if (model_.batch_shift)
                model_.overrides.insert("dirty: sample control after a shifted fill");
        } else if (model_.batch == Model::Batch::Lines) {
            model_.overrides = {"dirty: line control after collected lines",
                                "dirty: vertex control after a gradient or line"};
        }
        model_.batch = Model::Batch::None;
        model_.batch_items = 0;
    }

    // A drawing operation that overrides these registers follows the last one.
    void drawn(std::set<std::string> overrides) {
        for (const std::string& row : model_.overrides) {
            if (!overrides.contains(row)) coverage_.Seen(row);
        }
        model_.overrides = std::move(overrides);
    }

    void flushed_by(const char* row) {
        if (model_.batch == Model::Batch::None) return;
        coverage_.Seen(row);
        end_batch();
    }

    template <class Value>
    void flushing_setter(Value& field, Value value, const char* changed, const char* unchanged) {
        if (model_.batch != Model::Batch::None) {
            coverage_.Seen(field == value ? unchanged : changed);
            if (field != value) end_batch();
        }
        field = value;
    }

    void set_clip() {
        const int w = frame_width(model_.destination, model_.destination_rotation);
        const int h = frame_height(model_.destination, model_.destination_rotation);
        pending_clip_field_.clear();
        apply_clip(rectangle(last_clip_, before_clip_, w, h, "batch: clip"));
    }

    void apply_clip(const std::optional<n2d_rect>& clip) {
        const std::optional<n2d_rect> old = model_.clip;
        trail_ << "clip " << (clip ? describe(*clip) : "none");
        both([&](n2d_context* c, int) { return n2dSetDstClipRect(c, clip ? &*clip : nullptr); });
        if (model_.batch != Model::Batch::None) {
            const bool unchanged =
                old.has_value() == clip.has_value() && (!clip || same(*old, *clip));
            if (unchanged) {
                if (clip) coverage_.Seen("batch: clip set again unchanged while pending");
            } else {
                coverage_.Seen(!clip  ? "batch: clip taken away while pending"
                               : !old ? "batch: clip set while pending"
                               : !pending_clip_field_.empty() ? pending_clip_field_
                                                              : "batch: clip set while pending");
                end_batch();
            }
        }
        model_.clip = clip;
    }

    static std::string describe(const n2d_rect& r) {
        std::ostringstream out;
        out << '(' << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ')';
        return out.str();
    }

    n2d_rect destination_area() const {
        const Pair& d = pairs_[model_.destination];
        const n2d_rect rect = model_.destination_rect.value_or(
            n2d_rect{0, 0, frame_width(model_.destination, model_.destination_rotation),
                     frame_height(model_.destination, model_.destination_rotation)});
        return to_surface(rect, d.desc[0].width, d.desc[0].height, model_.destination_rotation);
    }
    n2d_rect source_area() const {
        const Pair& s = pairs_[model_.source];
        const n2d_rect rect = model_.source_rect.value_or(
            n2d_rect{0, 0, frame_width(model_.source, model_.source_rotation),
                     frame_height(model_.source, model_.source_rotation)});
        return to_surface(rect, s.desc[0].width, s.desc[0].height, model_.source_rotation);
    }

    // Counts what a solid fill meets, as the batch's rules choose.
    void note_fill() {
        const Pair& d = pairs_[model_.destination];
        const n2d_rect area = destination_area();
        const int64_t pixels = int64_t{area.width} * area.height;
        const int bits = bytes_per_pixel(d.desc[0].format) * 8;
        int shift = 0;
        if (bits != 24 && pixels > kLargestUnshiftedFill) {
            const int columns = area.x | area.width;
            shift = columns % 4 == 0 ? 2 : columns % 2 == 0 ? 1 : 0;
            if (shift == 2) coverage_.Seen("shift: 4 pixels wide");
            if (shift == 1) coverage_.Seen("shift: 2 pixels wide");
            if (area.x % 2 != 0 && area.width % 4 == 0) coverage_.Seen("shift: odd x alone");
            if (area.width % 2 != 0 && area.x % 4 == 0) coverage_.Seen("shift: odd width alone");
            if (area.x % 4 == 2 && area.width % 4 == 0)
                coverage_.Seen("shift: x alone not a multiple of 4");
            if (area.width % 4 == 2 && area.x % 4 == 0)
                coverage_.Seen("shift: width alone not a multiple of 4");
            if (shift && bits == 16) coverage_.Seen("shift: 16-bit surface");
            if (shift && model_.destination_rotation) coverage_.Seen("shift: rotated destination");
            if (shift && model_.clip) coverage_.Seen("shift: clipped");
            if (pixels <= kLargestUnshiftedFill + 8)
                coverage_.Seen("shift: just above the largest unshifted area");
        } else if (bits == 24 && pixels > kLargestUnshiftedFill) {
            coverage_.Seen("shift: none, for a 24-bit surface");
        } else if (pixels == kLargestUnshiftedFill) {
            coverage_.Seen("shift: none, at the largest unshifted area");
        }
        if (model_.batch == Model::Batch::Fills && shift != model_.batch_shift) {
            coverage_.Seen("batch: fill with another shift");
            end_batch();
        }
        if (model_.batch == Model::Batch::Lines) {
            coverage_.Seen("batch: fill after lines");
            end_batch();
        }
        if (model_.batch == Model::Batch::Fills && model_.batch_items == kFillsPerBatch) {
            coverage_.Seen("batch: full of fills");
            end_batch();
        }
        model_.batch = Model::Batch::Fills;
        model_.batch_shift = shift;
        ++model_.batch_items;
    }

    void note_line() {
        if (model_.batch == Model::Batch::Fills) {
            coverage_.Seen("batch: line after fills");
            end_batch();
        }
        if (model_.batch == Model::Batch::Lines && model_.batch_items == kLinesPerBatch) {
            coverage_.Seen("batch: full of lines");
            end_batch();
        }
        model_.batch = Model::Batch::Lines;
        ++model_.batch_items;
    }

    bool usable(int index) const { return pair(index) && !pairs_[index].locked; }

    // Counts which path a blit that will be drawn takes.
    void note_blit() {
        flushed_by("batch: flushed by a blit");
        const n2d_rect from = source_area(), to = destination_area();
        const bool overlap = model_.source == model_.destination && to.x < from.x + from.width &&
                             to.y < from.y + from.height && to.x + to.width > from.x &&
                             to.y + to.height > from.y;
        const bool stretch = !same(from, n2d_rect{from.x, from.y, to.width, to.height});
        const bool rotation = model_.source_rotation != model_.destination_rotation;
        const bool composite = model_.alpha != kOpaque || model_.blend != 0 || model_.keyed;
        const bool source24 = pairs_[model_.source].desc[0].format == N2D_FORMAT_RGB888;
        const bool dest24 = pairs_[model_.destination].desc[0].format == N2D_FORMAT_RGB888;
        std::set<std::string> overrides;
        if (model_.source == model_.destination && stretch && model_.stretch &&
            ((to.y < from.y + from.height && to.y + to.height > from.y &&
              (to.x == from.x + from.width || to.x + to.width == from.x)) ||
             (to.x < from.x + from.width && to.x + to.width > from.x &&
              (to.y == from.y + from.height || to.y + to.height == from.y))))
            coverage_.Seen("overlap: a filtered stretch touching its source");
        if (model_.source == model_.destination && !overlap) {
            const bool apart_x = to.y < from.y + from.height && to.y + to.height > from.y;
            const bool apart_y = to.x < from.x + from.width && to.x + to.width > from.x;
            if (apart_x && to.x == from.x + from.width)
                coverage_.Seen("overlap: touching on the right, apart");
            if (apart_x && to.x + to.width == from.x)
                coverage_.Seen("overlap: touching on the left, apart");
            if (apart_y && to.y == from.y + from.height)
                coverage_.Seen("overlap: touching below, apart");
            if (apart_y && to.y + to.height == from.y)
                coverage_.Seen("overlap: touching above, apart");
        }
        if (overlap) {
            if (source24) coverage_.Seen("overlap: 24-bit surface");
            if (stretch) coverage_.Seen("overlap: with stretching");
            if (rotation || composite) coverage_.Seen("overlap: with a composite flag");
        }
        if (overlap && !stretch && !rotation && !composite && !source24) {
            coverage_.Seen("overlap: copy");
            if (to.x + 1 == from.x + from.width || from.x + 1 == to.x + to.width)
                coverage_.Seen("overlap: by one column");
            if (to.y + 1 == from.y + from.height || from.y + 1 == to.y + to.height)
                coverage_.Seen("overlap: by one row");
            coverage_.Seen(to.y > from.y ? (to.x >= from.x ? "overlap: copy downwards and right"
                                                           : "overlap: copy downwards and left")
                                         : (to.x >= from.x ? "overlap: copy upwards and right"
                                                           : "overlap: copy upwards and left"));
            if (from.y < to.y && to.y - from.y < kRowsInFlight) {
                coverage_.Seen("overlap: fewer rows down than in flight");
                overrides.insert("dirty: setup control after a close copy downwards");
            }
        } else if (source24 && (overlap || stretch || rotation || composite)) {
            coverage_.Seen("blit: 24-bit source with a flag");
        } else if (composite) {
            const bool fades = model_.alpha != kOpaque,
                       over = model_.blend == N2D_BLEND_SOURCE_OVER;
            if (fades && !model_.blend && !model_.keyed)
                coverage_.Seen("blit: composite by global alpha alone");
            if (!fades && over && !model_.keyed)
                coverage_.Seen("blit: composite by blend mode 1 alone");
            if (!fades && model_.blend > 1 && !model_.keyed)
                coverage_.Seen("blit: composite by another blend mode alone");
            if (!fades && !model_.blend && model_.keyed)
                coverage_.Seen("blit: composite by colour key alone");
            if (fades && over && !model_.keyed) coverage_.Seen("blit: composite fading over");
            if (!fades && over && model_.keyed) coverage_.Seen("blit: composite keyed over");
            if (fades && !over && model_.keyed) coverage_.Seen("blit: composite keyed fading");
            if (fades && over && model_.keyed) coverage_.Seen("blit: composite keyed fading over");
            if (rotation) coverage_.Seen("blit: composite rotated");
            if (stretch) coverage_.Seen("blit: composite stretched");
            if (dest24)
                coverage_.Seen(fades || over
                                   ? "blit: composite onto a 24-bit surface that mixes"
                                   : "blit: composite onto a 24-bit surface that copies or keys");
            if (model_.last_composite_destination == model_.destination)
                coverage_.Seen("bound: composite onto the same destination twice");
            model_.last_composite_destination = model_.destination;
        } else if (rotation) {
            coverage_.Seen("blit: rotated");
            const int angle = (model_.destination_rotation - model_.source_rotation + 360) % 360;
            if (sideways(angle) && from.height > kStripRows)
                coverage_.Seen("blit: rotated in strips");
            if (sideways(angle) && from.height == kStripRows)
                coverage_.Seen("blit: rotated sideways at the strip height");
        } else {
            coverage_.Seen(source24  ? "blit: 24-bit source plain"
                           : stretch ? "blit: stretched"
                                     : "blit: plain");
            if (stretch && model_.stretch) coverage_.Seen("blit: stretched linear");
        }
        if (!overlap) {
            coverage_.Seen(model_.last_bound_source == model_.source ? "bound: same source twice"
                           : model_.last_bound_source >= 0           ? "bound: source changed alone"
                                                                     : "bound: same source twice");
        }
        model_.last_bound_source = model_.source;
        if (model_.source == scratch_owner_ || model_.destination == scratch_owner_ ||
            (scratch_owner_ >= 0 && (overlap ? stretch || rotation || composite
                                             : source24 && (stretch || rotation || composite))))
            coverage_.Seen("scratch: an intermediate while a surface holds it");
        pairs_[model_.source].used = pairs_[model_.destination].used = true;
        drawn(std::move(overrides));
    }

    // A stretched sideways blit drawn in strips samples some pixels exactly between two texels,
    // where the strips' edges and one quad round apart; either texel is right, so none is drawn.
    bool meets_strip_ties() const {
        const n2d_rect from = source_area(), to = destination_area();
        const int angle = (model_.destination_rotation - model_.source_rotation + 360) % 360;
        const bool composite = model_.alpha != kOpaque || model_.blend != 0 || model_.keyed;
        return sideways(angle) && !composite && from.height > kStripRows &&
               !(from.width == to.height && from.height == to.width);
    }

    void draw_blit() {
        trail_ << "n2dDrawBlit";
        const bool drawn = model_.source >= 0 && usable(model_.destination) &&
                           (!pairs_[model_.source].locked || !reads_source()) &&
                           !(reads_pattern() && pair(model_.brush) && pairs_[model_.brush].locked);
        if (drawn && meets_strip_ties()) {
            trail_ << " left out: stretched in strips";
            return;
        }
        if (drawn) note_blit();
        both([](n2d_context* c, int) { return n2dDrawBlit(c); });
        last_draw_ = [this] { draw_blit(); };
    }

    bool reads_source() const { return (model_.rop ^ model_.rop >> 2) & 0x3333; }
    bool reads_pattern() const { return (model_.rop ^ model_.rop >> 4) & 0x0F0F; }

    void draw_rect() {
        const int mode = one_of({N2D_FILL_SOLID, N2D_FILL_SOLID, N2D_FILL_SOLID, N2D_FILL_GRADIENT,
                                 N2D_FILL_PATTERN, 3});
        trail_ << "n2dDrawRect " << mode;
        draw_rect_mode(mode);
        last_draw_ = [this, mode] {
            trail_ << "n2dDrawRect " << mode;
            draw_rect_mode(mode);
        };
    }

    void draw_rect_mode(int mode) {
        const bool brush_locked = pair(model_.brush) && pairs_[model_.brush].locked;
        const bool refused =
            ((mode & 4) && reads_pattern() && brush_locked) || !usable(model_.destination);
        if (!refused) {
            if (mode == N2D_FILL_SOLID) {
                note_fill();
                pairs_[model_.destination].used = true;
            } else if (mode == N2D_FILL_GRADIENT ||
                       (mode == N2D_FILL_PATTERN && pair(model_.brush) &&
                        pairs_[model_.brush].desc[0].format != N2D_FORMAT_RGB888)) {
                flushed_by("batch: flushed by a gradient, pattern or single line");
                std::set<std::string> overrides;
                if (mode == N2D_FILL_GRADIENT) {
                    overrides.insert("dirty: vertex control after a gradient or line");
                    if (pairs_[model_.destination].desc[0].format == N2D_FORMAT_RGB565)
                        overrides.insert("dirty: colour control after a dithered gradient");
                } else {
                    model_.last_bound_source = model_.brush;
                }
                drawn(std::move(overrides));
                pairs_[model_.destination].used = true;
            }
        }
        both([mode](n2d_context* c, int) { return n2dDrawRect(c, mode); });
    }

    void draw_line() {
        const int w = frame_width(model_.destination, model_.destination_rotation);
        const int h = frame_height(model_.destination, model_.destination_rotation);
        const n2d_point start = {pick(w + 4) - 2, pick(h + 4) - 2};
        const n2d_point end = chance(20) ? start : n2d_point{pick(w + 4) - 2, pick(h + 4) - 2};
        const uint32_t flags = chance(35) ? N2D_LINE_SINGLE : 0;
        trail_ << "n2dDrawLine (" << start.x << ", " << start.y << ") to (" << end.x << ", "
               << end.y << ") flags " << flags;
        draw_line_between(start, end, flags);
        last_draw_ = [this, start, end, flags] { draw_line_between(start, end, flags); };
    }

    void draw_line_between(n2d_point start, n2d_point end, uint32_t flags) {
        if (flags & N2D_LINE_SINGLE) {
            if (usable(model_.destination)) {
                flushed_by("batch: flushed by a gradient, pattern or single line");
                drawn({"dirty: vertex control after a gradient or line"});
                pairs_[model_.destination].used = true;
            }
        } else if (pair(model_.destination)) {
            if (model_.batch != Model::Batch::None && pairs_[model_.destination].locked)
                coverage_.Seen("batch: destination locked while pending");
            note_line();
            pairs_[model_.destination].used = true;
        }
        both([&](n2d_context* c, int) { return n2dDrawLine(c, &start, &end, flags); });
    }

    // Each kind of step by its share of the steps.
    int kind_of_step() {
        static constexpr int kShares[] = {3, 1, 2, 1, 2, 0, 3, 0, 2, 1, 1, 1, 1, 2, 4, 1, 6,
                                          0, 0, 4, 0, 3, 0, 1, 1, 1, 2, 1, 1, 2, 0, 1, 2, 2};
        static constexpr int kTotal = [] {
            int total = 0;
            for (const int share : kShares) total += share;
            return total;
        }();
        int left = pick(kTotal);
        int kind = 0;
        while (left >= kShares[kind]) left -= kShares[kind++];
        return kind;
    }

    // Two or three surfaces, one the destination and one the source.
    void set_up() {
        const int surfaces = 2 + pick(2);
        for (int i = 0; i < surfaces && fault_.empty(); ++i) {
            trail_.str("");
            allocate();
            steps_.push_back(trail_.str());
        }
        if (pairs_.size() < 2) return;
        model_.destination = 0;
        model_.source = 1;
        both([&](n2d_context* c, int side) { return n2dSetDstSurface(c, surface(0, side)); });
        both([&](n2d_context* c, int side) { return n2dSetSrcSurface(c, surface(1, side)); });
    }

    template <class Value>
    void set_state(const char* what, Value& field, Value value,
                   int32_t (*setter)(n2d_context*, Value)) {
        trail_ << what << ' ' << value << "; ";
        field = value;
        both([&](n2d_context* c, int) { return setter(c, value); });
    }
    void set_rect(const char* what, std::optional<n2d_rect>& field, std::optional<n2d_rect>& last,
                  const std::optional<n2d_rect>& rect,
                  int32_t (*setter)(n2d_context*, const n2d_rect*)) {
        trail_ << what << ' ' << (rect ? describe(*rect) : "none") << "; ";
        field = last = rect;
        both([&](n2d_context* c, int) { return setter(c, rect ? &*rect : nullptr); });
    }
    void set_surfaces(int destination, int source) {
        trail_ << "destination " << destination << ", source " << source << "; ";
        flushing_setter(model_.destination, destination,
                        "batch: destination set to another while pending",
                        "batch: destination set again unchanged while pending");
        model_.source = source;
        both([&](n2d_context* c, int side) {
            return n2dSetDstSurface(c, surface(destination, side));
        });
        both([&](n2d_context* c, int side) { return n2dSetSrcSurface(c, surface(source, side)); });
    }
    // Plain copies: no alpha, blending or key.
    void opaque_copy() {
        set_state("alpha", model_.alpha, kOpaque, n2dSetGlobalAlpha);
        set_state("blend", model_.blend, int(N2D_BLEND_NONE), n2dSetBlendMode);
        trail_ << "no key; ";
        model_.keyed = false;
        both([](n2d_context* c, int) { return n2dSetSrcColorkey(c, 0, 0); });
    }

    // Work that random states seldom reach: a sideways copy taller than a strip, a copy within one
    // surface in each direction, a fill just larger than the largest that keeps its pixels.
    void chosen_work() {
        if (pairs_.size() < 2) return;
        const int kind = pick(3);
        trail_ << "chosen " << kind << ": ";
        if (kind == 0) {
            int tall = -1;
            for (size_t i = 0; i < pairs_.size(); ++i) {
                if (!pairs_[i].locked && pairs_[i].desc[0].height > kStripRows) tall = int(i);
            }
            if (tall < 0) return;
            const int target = (tall + 1 + pick(int(pairs_.size()) - 1)) % int(pairs_.size());
            opaque_copy();
            set_surfaces(target, tall);
            set_state("source rotation", model_.source_rotation, 0, n2dSetSrcRotate);
            flushing_setter(model_.destination_rotation, one_of({90, 270}),
                            "batch: destination rotation changed while pending",
                            "batch: destination rotation set again unchanged while pending");
            both([&](n2d_context* c, int) {
                return n2dSetDstRotate(c, model_.destination_rotation);
            });
            const Pair& s = pairs_[tall];
            set_rect("source rectangle", model_.source_rect, last_source_rect_, std::nullopt,
                     n2dSetSrcRectangle);
            set_rect("destination rectangle", model_.destination_rect, last_destination_rect_,
                     n2d_rect{pick(5) - 2, pick(5) - 2, s.desc[0].height, s.desc[0].width},
                     n2dSetDstRectangle);
            draw_blit();
        } else if (kind == 1) {
            const int index = pick(int(pairs_.size()));
            const Pair& p = pairs_[index];
            if (p.locked) return;
            opaque_copy();
            set_surfaces(index, index);
            set_state("source rotation", model_.source_rotation, model_.destination_rotation,
                      n2dSetSrcRotate);
            const int w = frame_width(index, model_.destination_rotation);
            const int h = frame_height(index, model_.destination_rotation);
            const n2d_rect from = {pick(w), pick(h), 1 + pick(w), 1 + pick(h)};
            // Overlapping, or touching side by side; sometimes a pixel larger, so that filtering
            // reads a pixel around the source.
            const bool touching = chance(30);
            const bool across = chance(50);
            const int dx =
                (touching && across ? from.width : pick(from.width)) * (chance(50) ? 1 : -1);
            const int dy = touching && across ? 0
                                              : (touching ? from.height : pick(from.height)) *
                                                    (chance(50) ? 1 : -1);
            const bool larger = chance(40);
            if (larger)
                set_state("stretch mode", model_.stretch, int(N2D_STRETCH_LINEAR),
                          n2dSetStretchMode);
            set_rect("source rectangle", model_.source_rect, last_source_rect_, from,
                     n2dSetSrcRectangle);
            set_rect("destination rectangle", model_.destination_rect, last_destination_rect_,
                     n2d_rect{from.x + dx, from.y + dy, from.width + larger, from.height},
                     n2dSetDstRectangle);
            draw_blit();
        } else {
            if (!usable(model_.destination)) return;
            const int width = one_of({4, 6, 12}), height = 516 / width;
            set_rect("destination rectangle", model_.destination_rect, last_destination_rect_,
                     n2d_rect{2 * pick(4) - 2, pick(5) - 2, width, height}, n2dSetDstRectangle);
            draw_rect_mode(N2D_FILL_SOLID);
        }
    }

    // A fill waits in the batch while one thing that it is drawn with changes alone; then another
    // fill joins, and the batch is flushed. A fill of the whole destination shows a change of the
    // clip; a rotation shows in a fill of part of it.
    void probe_batch() {
        if (!usable(model_.destination)) return;
        const int what = pick(4);
        const int w = frame_width(model_.destination, model_.destination_rotation);
        const int h = frame_height(model_.destination, model_.destination_rotation);
        const std::optional<n2d_rect> area =
            what == 0 ? std::nullopt
                      : std::optional(n2d_rect{pick(w), pick(h), 1 + pick(w), 1 + pick(h)});
        trail_ << "probe " << what << ", fill " << (area ? describe(*area) : "all") << "; ";
        const auto fill = [&] {
            model_.destination_rect = last_destination_rect_ = area;
            both([&](n2d_context* c, int) {
                return n2dSetDstRectangle(c, area ? &*area : nullptr);
            });
            draw_rect_mode(N2D_FILL_SOLID);
        };
        if (what == 0 && !model_.clip)
            apply_clip(n2d_rect{pick(w), pick(h), 1 + pick(w), 1 + pick(h)});
        fill();
        if (what == 0) {
            n2d_rect clip = *model_.clip;
            int* fields[] = {&clip.x, &clip.y, &clip.width, &clip.height};
            static const char* kNames[] = {"x", "y", "width", "height"};
            const int field = pick(4);
            *fields[field] += one_of({-2, -1, 1, 2});
            pending_clip_field_ =
                std::string("batch: clip ") + kNames[field] + " alone changed while pending";
            last_clip_ = clip;
            apply_clip(clip);
        } else if (what == 1) {
            const uint32_t color = uint32_t(random_());
            trail_ << "foreground " << color << "; ";
            flushing_setter(model_.foreground, color, "batch: foreground changed while pending",
                            "batch: foreground set again unchanged while pending");
            both([&](n2d_context* c, int) { return n2dSetFgColor(c, color); });
        } else if (what == 2) {
            const int degrees = (model_.destination_rotation + one_of({90, 180, 270})) % 360;
            trail_ << "destination rotation " << degrees << "; ";
            flushing_setter(model_.destination_rotation, degrees,
                            "batch: destination rotation changed while pending",
                            "batch: destination rotation set again unchanged while pending");
            both([&](n2d_context* c, int) { return n2dSetDstRotate(c, degrees); });
        } else {
            const int index = any_surface();
            trail_ << "destination " << index << "; ";
            flushing_setter(model_.destination, index,
                            "batch: destination set to another while pending",
                            "batch: destination set again unchanged while pending");
            both([&](n2d_context* c, int side) {
                return n2dSetDstSurface(c, surface(index, side));
            });
            if (!usable(model_.destination)) return;
        }
        fill();
        both([](n2d_context* c, int) { return n2dFlush(c, 0, 0); });
        end_batch();
    }

    void step_once() {
        switch (kind_of_step()) {
        case 32:
            probe_batch();
            break;
        case 33:
            chosen_work();
            break;
        case 0:
        case 1: {
            const int index = any_surface();
            trail_ << "destination " << index;
            flushing_setter(model_.destination, index,
                            "batch: destination set to another while pending",
                            "batch: destination set again unchanged while pending");
            both([&](n2d_context* c, int side) {
                return n2dSetDstSurface(c, surface(index, side));
            });
            break;
        }
        case 2: {
            const int index = chance(30) ? model_.destination : any_surface();
            trail_ << "source " << index;
            model_.source = index;
            both([&](n2d_context* c, int side) {
                return n2dSetSrcSurface(c, surface(index, side));
            });
            break;
        }
        case 3: {
            const int index = any_surface();
            const std::optional<n2d_point> offset =
                chance(30) ? std::nullopt : std::optional(n2d_point{pick(50) - 10, pick(50) - 10});
            trail_ << "brush " << index;
            model_.brush = index;
            both([&](n2d_context* c, int side) {
                return n2dSetBrushSurface(c, surface(index, side), offset ? &*offset : nullptr);
            });
            break;
        }
        case 4: {
            const int index = any_surface();
            trail_ << "mask " << index;
            both([&](n2d_context* c, int side) {
                return n2dSetMaskSurface(c, surface(index, side), nullptr);
            });
            break;
        }
        case 5:
        case 6: {
            const int w = frame_width(model_.source, model_.source_rotation);
            const int h = frame_height(model_.source, model_.source_rotation);
            const std::optional<n2d_rect> rect =
                rectangle(last_source_rect_, before_source_rect_, w, h, nullptr);
            trail_ << "source rectangle " << (rect ? describe(*rect) : "none");
            model_.source_rect = rect;
            both([&](n2d_context* c, int) {
                return n2dSetSrcRectangle(c, rect ? &*rect : nullptr);
            });
            break;
        }
        case 7:
        case 8: {
            const int w = frame_width(model_.destination, model_.destination_rotation);
            const int h = frame_height(model_.destination, model_.destination_rotation);
            std::optional<n2d_rect> rect =
                rectangle(last_destination_rect_, before_destination_rect_, w, h, nullptr);
            if (chance(45) && model_.source >= 0) {
                // The source's size, turned with the frames when they are sideways to each other,
                // so that plain, overlapping and rotated copies come without stretching.
                const int sw = model_.source_rect
                                   ? model_.source_rect->width
                                   : frame_width(model_.source, model_.source_rotation);
                const int sh = model_.source_rect
                                   ? model_.source_rect->height
                                   : frame_height(model_.source, model_.source_rotation);
                const bool turned = sideways(model_.destination_rotation - model_.source_rotation);
                // Near the source rectangle: a few pixels off, or overlapping it by one column or
                // row, or just touching it.
                const auto near = [&](int from, int size, int otherwise) {
                    if (!model_.source_rect || chance(50)) return otherwise;
                    const int step = one_of({0, 1, 2, 3}) == 0 ? pick(7) - 3 : size - 1 + pick(2);
                    return from + (chance(50) ? step : -step);
                };
                const int x = near(model_.source_rect ? model_.source_rect->x : 0, turned ? sh : sw,
                                   pick(w + 2) - 1);
                const int y = near(model_.source_rect ? model_.source_rect->y : 0, turned ? sw : sh,
                                   pick(h + 2) - 1);
                rect = n2d_rect{x, y, turned ? sh : sw, turned ? sw : sh};
                last_destination_rect_ = rect;
            }
            trail_ << "destination rectangle " << (rect ? describe(*rect) : "none");
            model_.destination_rect = rect;
            both([&](n2d_context* c, int) {
                return n2dSetDstRectangle(c, rect ? &*rect : nullptr);
            });
            break;
        }
        case 9:
            set_clip();
            break;
        case 10: {
            const int degrees = one_of({0, 0, 90, 180, 270, 45});
            trail_ << "source rotation " << degrees;
            if (degrees % 90 == 0) model_.source_rotation = degrees;
            both([&](n2d_context* c, int) { return n2dSetSrcRotate(c, degrees); });
            break;
        }
        case 11: {
            const int degrees = one_of({0, 0, 90, 180, 270, -90});
            trail_ << "destination rotation " << degrees;
            if (degrees % 90 == 0 && degrees >= 0)
                flushing_setter(model_.destination_rotation, degrees,
                                "batch: destination rotation changed while pending",
                                "batch: destination rotation set again unchanged while pending");
            both([&](n2d_context* c, int) { return n2dSetDstRotate(c, degrees); });
            break;
        }
        case 12: {
            const int rop =
                one_of({N2D_ROP_SOURCE, N2D_ROP_SOURCE, N2D_ROP_NOT_PATTERN, N2D_ROP_NOT_SOURCE,
                        N2D_ROP_MASKED_SOURCE, N2D_ROP_PATTERN, 0x00CC});
            trail_ << "ROP " << rop;
            if (rop != 0x00CC)
                flushing_setter(model_.rop, rop, "batch: ROP changed while pending",
                                "batch: ROP set again unchanged while pending");
            both([&](n2d_context* c, int) { return n2dSetRop(c, rop); });
            break;
        }
        case 13: {
            const uint32_t color = chance(40)   ? model_.foreground
                                   : chance(50) ? last_foreground_
                                                : uint32_t(random_());
            trail_ << "foreground " << color;
            last_foreground_ = model_.foreground;
            flushing_setter(model_.foreground, color, "batch: foreground changed while pending",
                            "batch: foreground set again unchanged while pending");
            both([&](n2d_context* c, int) { return n2dSetFgColor(c, color); });
            break;
        }
        case 14: {
            const int what = one_of({0, 1, 1, 1, 2, 2, 3});
            const uint32_t value = uint32_t(random_());
            const int alpha = one_of({kOpaque, kOpaque, 0, 1, 128, 254, 256, int(value % 256)});
            const int blend = one_of({0, 0, 1, 2});
            trail_ << "setter " << what << " value " << value << " alpha " << alpha << " blend "
                   << blend;
            if (model_.batch != Model::Batch::None && what != 3)
                coverage_.Seen("batch: background, alpha or blend changed while pending");
            if (what == 0) both([&](n2d_context* c, int) { return n2dSetBgColor(c, value); });
            if (what == 1) {
                if (alpha == kOpaque && model_.alpha != kOpaque)
                    coverage_.Seen("blit: global alpha 255 set back");
                if (alpha <= kOpaque) model_.alpha = alpha;
                both([&](n2d_context* c, int) { return n2dSetGlobalAlpha(c, alpha); });
            }
            if (what == 2) {
                model_.blend = blend;
                both([&](n2d_context* c, int) { return n2dSetBlendMode(c, blend); });
            }
            if (what == 3) {
                const int direction = 3 + pick(6);
                const int stretch = pick(3);
                both([&](n2d_context* c, int) { return n2dSetGradientDirection(c, direction); });
                if (stretch < 2) model_.stretch = stretch;
                both([&](n2d_context* c, int) { return n2dSetStretchMode(c, stretch); });
                both([&](n2d_context* c, int) { return n2dSetDstColorkey(c, value); });
            }
            break;
        }
        case 15: {
            // A key that some source pixel has, in the source's own format.
            const bool enable = chance(40);
            uint32_t key = uint32_t(random_());
            if (const Pair* s = pair(model_.source); s && chance(80)) {
                const int bytes = bytes_per_pixel(s->desc[0].format);
                const int x = pick(s->desc[0].width), y = pick(s->desc[0].height);
                key = 0;
                std::memcpy(&key,
                            static_cast<const uint8_t*>(s->desc[0].cpu_address) +
                                y * s->desc[0].pitch + x * bytes,
                            bytes);
            }
            trail_ << "colour key " << key << " on " << enable;
            model_.keyed = enable;
            both([&](n2d_context* c, int) { return n2dSetSrcColorkey(c, key, enable); });
            break;
        }
        case 16:
        case 17:
        case 18:
            draw_blit();
            break;
        case 19:
        case 20:
            draw_rect();
            break;
        case 21:
        case 22:
            draw_line();
            break;
        case 23: {
            const int which = pick(4);
            trail_ << "wait or flush " << which;
            if (which == 0) {
                both([](n2d_context* c, int) { return n2dFlush(c, 0, 0); });
                end_batch();
            } else if (which == 1) {
                both([](n2d_context* c, int) { return n2dFinish(c, 0); });
                end_batch();
            } else {
                if (model_.batch != Model::Batch::None)
                    coverage_.Seen("batch: waited for while pending");
                both([which](n2d_context* c, int) {
                    return which == 2 ? n2dWaitForTimestamp(c) : n2dWaitForTimestampAsync(c);
                });
            }
            break;
        }
        case 24:
            allocate();
            break;
        case 25:
            if (chance(40)) free_surface();
            break;
        case 26:
            if (!pairs_.empty()) write_pixels(pick(int(pairs_.size())));
            break;
        case 28: {
            if (pairs_.empty()) break;
            const int index = pick(int(pairs_.size()));
            Pair& p = pairs_[index];
            trail_ << (p.locked ? "unlock " : "lock ") << index;
            if (p.locked) {
                both([&](n2d_context* c, int side) { return n2dSurfUnlock(c, p.surface[side]); });
                if (model_.last_bound_source == index) model_.last_bound_source = -1;
                p.locked = false;
            } else {
                if (index == model_.destination && model_.batch != Model::Batch::None)
                    coverage_.Seen("batch: destination locked while pending");
                void* pixels[2] = {};
                both([&](n2d_context* c, int side) {
                    return n2dSurfLock(c, p.surface[side], &pixels[side]);
                });
                p.locked = pixels[0] != nullptr;
                if ((pixels[0] == nullptr) != (pixels[1] == nullptr))
                    fault_ = "only one lock gave pixels";
            }
            break;
        }
        case 27: {
            // A run of small fills or collected lines, enough to fill a batch.
            const int count = 10 + pick(60);
            const bool lines = chance(40);
            trail_ << "a run of " << count << (lines ? " lines" : " fills");
            for (int i = 0; i < count && fault_.empty(); ++i) {
                const int w = frame_width(model_.destination, model_.destination_rotation);
                const int h = frame_height(model_.destination, model_.destination_rotation);
                if (lines) {
                    const n2d_point start = {pick(w + 2) - 1, pick(h + 2) - 1};
                    const n2d_point end = {pick(w + 2) - 1, pick(h + 2) - 1};
                    draw_line_between(start, end, 0);
                } else {
                    const n2d_rect rect = {pick(w + 2) - 1, pick(h + 2) - 1, 1 + pick(4),
                                           1 + pick(4)};
                    model_.destination_rect = last_destination_rect_ = rect;
                    both([&](n2d_context* c, int) { return n2dSetDstRectangle(c, &rect); });
                    draw_rect_mode(N2D_FILL_SOLID);
                }
            }
            break;
        }
        case 29:
        case 30:
            if (last_draw_) {
                trail_ << "again: ";
                coverage_.Seen("repeat: the same draw right after");
                last_draw_();
            }
            break;
        default:
            trail_ << "n2dDrawArc";
            both([](n2d_context* c, int) { return n2dDrawArc(c); });
            break;
        }
    }

    std::mt19937_64 random_;
    Coverage& coverage_;
    n2d_context* context_[2] = {};
    bool created_ = false;
    std::vector<Pair> pairs_;
    Model model_;
    int scratch_owner_ = -1;
    std::optional<n2d_rect> last_clip_, before_clip_, last_source_rect_, before_source_rect_,
        last_destination_rect_, before_destination_rect_;
    uint32_t last_foreground_ = 0;
    std::string pending_clip_field_;
    std::function<void()> last_draw_;
    std::ostringstream trail_;
    std::vector<std::string> steps_;  // what each step did, for the report of a fault
    std::string fault_;
};

// The seeds that found faults, each with what it found.
struct Found {
    uint64_t seed;
    const char* fault;
};
constexpr Found kFound[] = {
    {25,
     "a source rectangle outside its surface, copied for a second pass, read memory that the "
     "copy left unwritten"},
    {29, "the same"},
    {11876,
     "a source rectangle of negative size, copied for a second pass, lacked the margin that "
     "filtering reads"},
    {47,
     "an empty rectangle drawn through an intermediate was refused, where one pass draws "
     "nothing"},
    {66, "the same"},
    {199,
     "a copy within one surface whose source reaches out of it read pixels that it had "
     "already written"},
    {226, "the same"},
    {62, "a stretched copy within one surface read, by filtering, the edge that it was writing"},
    {499, "the same"},
};

TEST(Blit2dJudge, FoundSeedsDrawAlikeBothWays) {
    Coverage coverage;
    for (const Found& found : kFound) {
        Judge judge(found.seed, coverage);
        EXPECT_EQ(judge.run(), "") << "seed " << found.seed << " (" << found.fault << ")";
    }
}

TEST(Blit2dJudge, RandomSequencesDrawAlikeBothWays) {
    const SeedRange seeds(kSeeds, 1);
    Coverage coverage;
    JudgeSeeds(seeds, kFailuresShown, [&](uint64_t seed) {
        Judge judge(seed, coverage);
        const std::string fault = judge.run();
        return SequenceOutcome{fault.empty() ? "" : "seed " + std::to_string(seed) + ", " + fault};
    });
    std::cout << seeds.count << " sequences from seed " << seeds.first << ", " << kFramesPerSeed
              << " frames each\n";
    coverage.Print(std::cout);
    if (seeds.count >= kSeeds) coverage.ExpectNoHoles();
}

}  // namespace
