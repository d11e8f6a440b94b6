// The random judge of mipmap generation's fixed loops: seeded sequences of changes to an image (its
// format, size, row layout and texels), each frame's whole chain of levels made with the fixed
// loops and with them turned off, every byte of every level compared. K17_FIRST_SEED and
// K17_SEED_COUNT move and widen the run; it prints its coverage table.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gpu/bypass.h"
#include "gpu/format.h"
#include "gpu/image.h"
#include "judge.h"
#include "program_judge.h"

namespace k17::gpu::test {
namespace {

using k17::test::Coverage;
using k17::test::JudgeSeeds;
using k17::test::SeedRange;
using k17::test::SequenceOutcome;

// The formats that the fixed loops name, and beside them every other format that mipmaps can be
// made of, which the fixed loops must leave to the general path or serve with the same bits.
constexpr Format kFixedFormats[] = {Format::L8,       Format::A8,       Format::La8,
                                    Format::Rgbx8888, Format::Rgba8888, Format::Bgra8888,
                                    Format::Rgb565,   Format::Rgba4444, Format::Rgba5551};

bool can_be_mipmapped(Format format) {
    const Encoding encoding = format_info(format).encoding;
    return encoding == Encoding::Half || encoding == Encoding::Float ||
           (encoding == Encoding::Packed && !is_depth(format));
}

const std::vector<Format>& other_formats() {
    static const std::vector<Format> kOthers = [] {
        std::vector<Format> others;
        for (int i = 0; i < static_cast<int>(Format::Count); ++i) {
            const auto format = static_cast<Format>(i);
            if (can_be_mipmapped(format) &&
                std::ranges::find(kFixedFormats, format) == std::end(kFixedFormats))
                others.push_back(format);
        }
        return others;
    }();
    return kOthers;
}

std::string name_of(Format format) {
    static const std::map<Format, std::string> kNames = {{Format::L8, "L8"},
                                                         {Format::A8, "A8"},
                                                         {Format::La8, "La8"},
                                                         {Format::Rgb565, "Rgb565"},
                                                         {Format::Rgba4444, "Rgba4444"},
                                                         {Format::Argb4444, "Argb4444"},
                                                         {Format::Rgba5551, "Rgba5551"},
                                                         {Format::Argb1555, "Argb1555"},
                                                         {Format::Rgb888, "Rgb888"},
                                                         {Format::Bgr888, "Bgr888"},
                                                         {Format::Rgbx8888, "Rgbx8888"},
                                                         {Format::Rgba8888, "Rgba8888"},
                                                         {Format::Bgra8888, "Bgra8888"},
                                                         {Format::Abgr8888, "Abgr8888"},
                                                         {Format::Rgb10A2, "Rgb10A2"},
                                                         {Format::Rgb10X2, "Rgb10X2"},
                                                         {Format::L16F, "L16F"},
                                                         {Format::A16F, "A16F"},
                                                         {Format::La16F, "La16F"},
                                                         {Format::Rgb16F, "Rgb16F"},
                                                         {Format::Rgbx16F, "Rgbx16F"},
                                                         {Format::Rgba16F, "Rgba16F"},
                                                         {Format::L32F, "L32F"},
                                                         {Format::A32F, "A32F"},
                                                         {Format::La32F, "La32F"},
                                                         {Format::Rgb32F, "Rgb32F"},
                                                         {Format::Rgbx32F, "Rgbx32F"},
                                                         {Format::Rgba32F, "Rgba32F"}};
    const auto name = kNames.find(format);
    return name != kNames.end() ? name->second
                                : "format " + std::to_string(static_cast<int>(format));
}

Format random_format(std::mt19937& random) {
    if (random() % 3 != 0) return kFixedFormats[random() % std::size(kFixedFormats)];
    return other_formats()[random() % other_formats().size()];
}

// One image and the way its chain is made.
struct Frame {
    Format format = Format::Rgba8888;
    Format target = Format::Rgba8888;  // the levels' format; mostly the image's own
    int width = 1;
    int height = 1;
    int depth = 1;
    int row_padding = 0;    // texels beyond the width in each row
    bool flipped = false;   // rows stored last first, with a negative pitch
    bool off_size = false;  // the first level is not half the image, as the next level would be
    std::uint32_t texels = 0;

    std::string describe() const {
        std::ostringstream out;
        out << name_of(format) << " into " << name_of(target) << ' ' << width << 'x' << height
            << 'x' << depth << " padding " << row_padding << (flipped ? " flipped" : "")
            << (off_size ? " off-size" : "") << " texels " << texels;
        return out.str();
    }
};

int random_size(std::mt19937& random) {
    switch (random() % 4) {
    case 0:
        return 1 + static_cast<int>(random() % 3);
    case 1:
        return 1 << (random() % 7);
    default:
        return 1 + static_cast<int>(random() % 70);
    }
}

// An image's memory, with room for its padding; the bytes of one seed are the same in both runs.
struct Level {
    std::vector<std::byte> bytes;
    Image image;

    Level(Format format, int width, int height, int depth, int row_padding, bool flipped,
          std::uint32_t seed) {
        const auto pitch = static_cast<std::int32_t>(row_bytes(format, width + row_padding));
        const std::int32_t slice = pitch * height;
        bytes.resize(static_cast<std::size_t>(slice) * depth);
        std::mt19937 random(seed);
        k17::test::FillBytes(random, bytes);
        image = {bytes.data(), format, width, height, depth, pitch, slice};
        if (flipped) image = image.flipped();
    }
};

// The whole chain down to 1x1x1, each level made from the one above.
std::vector<Level> make_chain(const Frame& f) {
    std::vector<Level> chain;
    chain.emplace_back(f.format, f.width, f.height, f.depth, f.row_padding, f.flipped, f.texels);
    for (int level = 1;; ++level) {
        const Image above = chain.back().image;  // the vector may move the levels, not their bytes
        if (above.width == 1 && above.height == 1 && above.depth == 1) break;
        int width = std::max(1, above.width / 2);
        int height = std::max(1, above.height / 2);
        if (f.off_size && level == 1) {
            width = std::max(1, above.width - 1);
            height = above.height;
        }
        chain.emplace_back(f.target, width, height, std::max(1, above.depth / 2), f.row_padding,
                           f.flipped, f.texels + static_cast<std::uint32_t>(level));
        downsample(above, chain.back().image);
    }
    return chain;
}

// Runs with the fixed loops turned off or on, and puts the switch back afterwards.
class BypassScope {
public:
    explicit BypassScope(bool off) : saved_(::gpu::bypass().fixed_downsample) {
        ::gpu::bypass().fixed_downsample = off;
    }
    ~BypassScope() { ::gpu::bypass().fixed_downsample = saved_; }

private:
    bool saved_;
};

// The first level and byte at which two chains differ, or empty.
std::string difference(const std::vector<Level>& fast, const std::vector<Level>& general) {
    if (fast.size() != general.size()) return "the chains differ in length";
    for (std::size_t level = 0; level < fast.size(); ++level) {
        const auto& a = fast[level].bytes;
        const auto& b = general[level].bytes;
        const auto [at, other] = std::ranges::mismatch(a, b);
        if (at == a.end()) continue;
        std::ostringstream out;
        out << "level " << level << " byte " << (at - a.begin()) << ": fixed "
            << std::to_integer<int>(*at) << ", general " << std::to_integer<int>(*other);
        return out.str();
    }
    return {};
}

struct Change {
    const char* name;
    std::function<void(Frame&, std::mt19937&)> apply;
};

const std::vector<Change>& changes() {
    static const std::vector<Change> kChanges = {
        {"format",
         [](Frame& f, std::mt19937& r) {
             const bool kept = f.target == f.format;
             f.format = random_format(r);
             if (kept) f.target = f.format;
         }},
        {"level format",
         [](Frame& f, std::mt19937& r) {
             f.target = f.target != f.format || r() % 2 ? f.format : random_format(r);
         }},
        {"width", [](Frame& f, std::mt19937& r) { f.width = random_size(r); }},
        {"height", [](Frame& f, std::mt19937& r) { f.height = random_size(r); }},
        {"width by one",
         [](Frame& f, std::mt19937& r) { f.width = std::max(1, f.width + (r() % 2 ? 1 : -1)); }},
        {"height by one",
         [](Frame& f, std::mt19937& r) { f.height = std::max(1, f.height + (r() % 2 ? 1 : -1)); }},
        {"depth", [](Frame& f, std::mt19937& r) { f.depth = f.depth > 1 ? 1 : 2 + r() % 3; }},
        {"row padding",
         [](Frame& f, std::mt19937& r) {
             f.row_padding = f.row_padding ? 0 : 1 + static_cast<int>(r() % 5);
         }},
        {"flipped rows", [](Frame& f, std::mt19937&) { f.flipped = !f.flipped; }},
        {"level size", [](Frame& f, std::mt19937&) { f.off_size = !f.off_size; }},
        {"texels", [](Frame& f, std::mt19937& r) { f.texels = static_cast<std::uint32_t>(r()); }},
    };
    return kChanges;
}

void add_rows(Coverage<Frame>& coverage) {
    for (const Format format : kFixedFormats) {
        coverage.Row("fixed format " + name_of(format),
                     [format](const Frame& f) { return f.format == format && f.target == format; });
    }
    for (const Format format : other_formats()) {
        coverage.Row("format beside them " + name_of(format),
                     [format](const Frame& f) { return f.format == format && f.target == format; });
    }
    const std::pair<const char*, std::function<long(const Frame&)>> conditions[] = {
        {"levels of another format", [](const Frame& f) { return f.target != f.format; }},
        {"even width", [](const Frame& f) { return f.width % 2 == 0; }},
        {"odd width above 1", [](const Frame& f) { return f.width % 2 == 1 && f.width > 1; }},
        {"width 1", [](const Frame& f) { return f.width == 1; }},
        {"even height", [](const Frame& f) { return f.height % 2 == 0; }},
        {"odd height above 1", [](const Frame& f) { return f.height % 2 == 1 && f.height > 1; }},
        {"height 1", [](const Frame& f) { return f.height == 1; }},
        {"volume", [](const Frame& f) { return f.depth > 1; }},
        {"padded rows", [](const Frame& f) { return f.row_padding > 0; }},
        {"flipped rows", [](const Frame& f) { return f.flipped; }},
        {"first level off the next level's size", [](const Frame& f) { return f.off_size; }},
        {"fixed loop of a wide image",
         [](const Frame& f) {
             return f.format == f.target && f.depth == 1 && f.width >= 64 && f.height >= 2 &&
                    std::ranges::find(kFixedFormats, f.format) != std::end(kFixedFormats);
         }},
    };
    for (const auto& [name, holds] : conditions) coverage.Row(name, holds);
}

Frame first_frame(std::mt19937& random) {
    Frame f;
    f.format = f.target = random_format(random);
    f.width = random_size(random);
    f.height = random_size(random);
    f.texels = static_cast<std::uint32_t>(random());
    return f;
}

using Outcome = SequenceOutcome;

// One seed's sequence of frames.
Outcome judge_sequence(std::uint64_t seed, int steps, Coverage<Frame>* coverage) {
    std::mt19937 random(static_cast<std::uint32_t>(seed * 2654435761u + 29));
    Frame frame = first_frame(random);
    Outcome outcome;
    if (coverage) coverage->StartSequence();
    for (int step = 0; step < steps; ++step) {
        const Change& change = changes()[random() % changes().size()];
        change.apply(frame, random);
        std::string what = change.name;
        bool alone = true;
        if (random() % 6 == 0) {
            const Change& second = changes()[random() % changes().size()];
            second.apply(frame, random);
            what += std::string(" and ") + second.name;
            alone = false;
        }
        std::vector<Level> fast, general;
        {
            const BypassScope on(false);
            fast = make_chain(frame);
        }
        {
            const BypassScope off(true);
            general = make_chain(frame);
        }
        ++outcome.frames;
        if (coverage) coverage->Frame(frame, alone);
        const std::string fault = difference(fast, general);
        if (!fault.empty()) {
            std::ostringstream out;
            out << "seed " << seed << " step " << step << " (" << what << "): " << fault
                << "\n  frame: " << frame.describe();
            outcome.fault = out.str();
            return outcome;
        }
    }
    return outcome;
}

constexpr int kStepsPerSeed = 40;
constexpr std::uint64_t kSeeds = 200;

// K17_SEED_COUNT widens this run, K17_FIRST_SEED moves it. It prints the coverage table.
TEST(DownsampleJudge, FixedLoopsGiveTheGeneralPathsBits) {
    const SeedRange seeds(kSeeds);
    constexpr int kFailuresShown = 5;
    Coverage<Frame> coverage;
    add_rows(coverage);
    const std::uint64_t frames = JudgeSeeds(seeds, kFailuresShown, [&](std::uint64_t seed) {
        return judge_sequence(seed, kStepsPerSeed, &coverage);
    });
    std::cout << seeds.count << " sequences from seed " << seeds.first << ", " << frames
              << " frames compared\n";
    coverage.Print(std::cout);
    // A wider or moved run need not reach every row; the set that always runs must.
    if (seeds.first == 0 && seeds.count >= kSeeds) coverage.ExpectNoHoles("no frame reached");
}

}  // namespace
}  // namespace k17::gpu::test
