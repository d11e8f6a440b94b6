// The random judge of a level's kept memory: seeded sequences of definitions of a volume texture's
// levels (format, width, height, depth, level and how the texels come), each made on a texture that
// keeps a level's memory when it is defined alike again and on one that always takes fresh memory,
// and the chains' records, the results and every byte of every level compared. K17_FIRST_SEED and
// K17_SEED_COUNT move and widen the run; it prints its coverage table.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "backend.h"
#include "bypass_variable.h"
#include "drawmill.h"
#include "judge.h"

namespace k17::test {
namespace {

constexpr int32_t kFormats[] = {DW_TEXEL_RGBA8888, DW_TEXEL_RGB565, DW_TEXEL_L8, DW_TEXEL_RGBX16F,
                                DW_TEXEL_RGBA32F};
constexpr int kLevels = 4;

// How a definition brings its texels.
enum class Texels : int { Loaded, Zeroed, FilledByTheCaller, SubImage, Count };

struct Definition {
    int format = 0;  // of kFormats
    int width = 4;
    int height = 4;
    int depth = 1;
    int level = 0;
    int row_padding = 0;  // bytes beyond each client row
    Texels texels = Texels::Loaded;
    std::uint32_t seed = 0;
    bool alike = false;  // the level held an image of this format and size already
    bool took = false;   // the call succeeded

    std::string describe() const {
        std::ostringstream out;
        out << "code " << kFormats[format] << ' ' << width << 'x' << height << 'x' << depth
            << " level " << level << " padding " << row_padding << " texels "
            << static_cast<int>(texels) << " seed " << seed;
        return out.str();
    }
};

std::vector<uint8_t> random_bytes(std::uint32_t seed, std::size_t count) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
}

// One texture made while K17_BYPASS names the kept memory, or while it does not.
class Volume {
public:
    explicit Volume(bool fresh_memory) {
        std::optional<BypassVariable> bypass;
        if (fresh_memory) bypass.emplace("level_memory");
        texture_ = dw_texture_alloc(DW_TEXTURE_3D, 0);
    }
    ~Volume() { dw_texture_free(nullptr, texture_); }
    Volume(const Volume&) = delete;
    Volume& operator=(const Volume&) = delete;

    // The result of the call, and what the caller wrote.
    int32_t define(const Definition& d) {
        const int32_t code = kFormats[d.format];
        const int32_t stride = dw_texture_gettexelstride(code);
        dw_image* image = dw_texture_get3dimage(texture_);
        const int32_t pitch = stride * d.width + d.row_padding;
        const std::vector<uint8_t> bytes =
            random_bytes(d.seed, std::size_t(pitch) * d.height * d.depth);
        switch (d.texels) {
        case Texels::Loaded:
            return dw_texture_loadimage(nullptr, texture_, image, d.level, code, d.width, d.height,
                                        d.depth, pitch, bytes.data());
        case Texels::Zeroed:
            return dw_texture_loadimage(nullptr, texture_, image, d.level, code, d.width, d.height,
                                        d.depth, pitch, nullptr);
        case Texels::FilledByTheCaller: {
            auto* texels = static_cast<uint8_t*>(dw_texture_defineimage(
                nullptr, texture_, image, d.level, code, d.width, d.height, d.depth));
            if (!texels) return -1;
            // Every texel, as the caller must.
            std::memcpy(texels, bytes.data(), std::size_t(stride) * d.width * d.height * d.depth);
            return DW_OK;
        }
        default:
            // The box is the definition's size at the origin, in whatever format the level has.
            return dw_texture_loadsubimage(nullptr, texture_, image, 0, d.level, 0, 0, 0, d.width,
                                           d.height, d.depth, pitch, bytes.data());
        }
    }

    // The chain's record, then each level's bytes as the sizes defined last say.
    std::vector<uint8_t> contents(const std::array<Definition, kLevels>& last) {
        const dw_image& image = *dw_texture_get3dimage(texture_);
        std::vector<uint8_t> out;
        for (const int32_t field :
             {int32_t{image.width}, int32_t{image.height}, int32_t{image.depth}, image.format,
              image.highest_level, static_cast<int32_t>(image.present_levels)}) {
            out.insert(out.end(), reinterpret_cast<const uint8_t*>(&field),
                       reinterpret_cast<const uint8_t*>(&field) + sizeof field);
        }
        for (int level = 0; level < kLevels; ++level) {
            const auto* texels = static_cast<const uint8_t*>(
                dw_texture_lockmiplevel(texture_, dw_texture_get3dimage(texture_), level));
            out.push_back(texels != nullptr);
            if (!texels) continue;
            const Definition& d = last[level];
            const std::size_t bytes = std::size_t(dw_texture_gettexelstride(kFormats[d.format])) *
                                      d.width * d.height * d.depth;
            out.insert(out.end(), texels, texels + bytes);
            dw_texture_unlockmiplevel(texture_, dw_texture_get3dimage(texture_), level);
        }
        return out;
    }

private:
    dw_texture* texture_;
};

struct Change {
    const char* name;
    void (*apply)(Definition&, std::mt19937&);
};

int random_size(std::mt19937& r) { return 1 + static_cast<int>(r() % 6); }

constexpr Change kChanges[] = {
    {"format", [](Definition& d, std::mt19937& r) { d.format = int(r() % std::size(kFormats)); }},
    {"width", [](Definition& d, std::mt19937& r) { d.width = random_size(r); }},
    {"height", [](Definition& d, std::mt19937& r) { d.height = random_size(r); }},
    {"depth", [](Definition& d, std::mt19937& r) { d.depth = 1 + int(r() % 4); }},
    {"level", [](Definition& d, std::mt19937& r) { d.level = int(r() % kLevels); }},
    {"row padding", [](Definition& d, std::mt19937& r) { d.row_padding = int(r() % 3) * 2; }},
    {"texels",
     [](Definition& d, std::mt19937& r) {
         d.texels = static_cast<Texels>(r() % static_cast<int>(Texels::Count));
     }},
    {"new texels", [](Definition& d, std::mt19937& r) { d.seed = static_cast<uint32_t>(r()); }},
};

void add_rows(Coverage<Definition>& coverage) {
    coverage.Row("format", [](const Definition& d) { return long{d.format}; });
    coverage.Row("width", [](const Definition& d) { return long{d.width}; });
    coverage.Row("height", [](const Definition& d) { return long{d.height}; });
    coverage.Row("depth", [](const Definition& d) { return long{d.depth}; });
    coverage.Row("level", [](const Definition& d) { return long{d.level}; });
    coverage.Row("padded client rows", [](const Definition& d) { return long{d.row_padding}; });
    coverage.Row("texels loaded",
                 [](const Definition& d) { return long{d.texels == Texels::Loaded}; });
    coverage.Row("level zeroed",
                 [](const Definition& d) { return long{d.texels == Texels::Zeroed}; });
    coverage.Row("level filled by the caller",
                 [](const Definition& d) { return long{d.texels == Texels::FilledByTheCaller}; });
    coverage.Row("the call succeeded", [](const Definition& d) { return long{d.took}; });
    coverage.Row("level defined alike again",
                 [](const Definition& d) { return long{d.alike && d.texels != Texels::SubImage}; });
    coverage.Row("sub-image",
                 [](const Definition& d) { return long{d.texels == Texels::SubImage}; });
}

// One seed's sequence; empty when both textures agreed throughout.
std::string judge_sequence(std::uint64_t seed, int steps, Coverage<Definition>& coverage) {
    std::mt19937 random(static_cast<std::uint32_t>(seed * 2654435761u + 17));
    Volume kept(false);
    Volume fresh(true);
    Definition d;
    std::array<Definition, kLevels> last{};
    std::array<bool, kLevels> defined{};
    coverage.StartSequence();
    for (int step = 0; step < steps; ++step) {
        const Change& change = kChanges[random() % std::size(kChanges)];
        change.apply(d, random);
        bool alone = true;
        if (random() % 5 == 0) {
            kChanges[random() % std::size(kChanges)].apply(d, random);
            alone = false;
        }
        const Definition& before = last[d.level];
        d.alike = defined[d.level] && before.format == d.format && before.width == d.width &&
                  before.height == d.height && before.depth == d.depth;
        const int32_t kept_result = kept.define(d);
        const int32_t fresh_result = fresh.define(d);
        d.took = kept_result == DW_OK;
        if (d.texels != Texels::SubImage && d.took) {
            last[d.level] = d;
            defined[d.level] = true;
        }
        coverage.Frame(d, alone);
        std::ostringstream fault;
        if (kept_result != fresh_result) {
            fault << "the results differ: " << kept_result << " kept, " << fresh_result << " fresh";
        } else if (kept.contents(last) != fresh.contents(last)) {
            fault << "the levels differ";
        }
        if (!fault.str().empty()) {
            fault << " at seed " << seed << " step " << step << " (" << change.name
                  << (alone ? "" : " and another") << "): " << d.describe();
            return fault.str();
        }
    }
    return {};
}

// Levels live in the device's memory, which the fixture opens.
class LevelMemoryJudge : public Backend {};

TEST_F(LevelMemoryJudge, KeptMemoryGivesFreshMemorysBits) {
    constexpr std::uint64_t kSeeds = 200;
    constexpr int kSteps = 40;
    const SeedRange seeds(kSeeds);
    Coverage<Definition> coverage;
    add_rows(coverage);
    constexpr int kFailuresShown = 3;
    JudgeSeeds(seeds, kFailuresShown, [&](std::uint64_t seed) {
        return SequenceOutcome{judge_sequence(seed, kSteps, coverage)};
    });
    std::cout << seeds.count << " sequences from seed " << seeds.first << '\n';
    coverage.Print(std::cout);
    if (seeds.first == 0 && seeds.count >= kSeeds) coverage.ExpectNoHoles("no frame reached");
}

}  // namespace
}  // namespace k17::test
