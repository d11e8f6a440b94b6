// What the random judges of the shortcuts share. A judge runs seeded random sequences of changes,
// does every frame with the shortcuts and without, and compares the bits; K17_FIRST_SEED and
// K17_SEED_COUNT move and widen the run.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iomanip>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace k17::test {

// The environment's number, or `otherwise` where it is unset or empty.
inline std::uint64_t Setting(const char* name, std::uint64_t otherwise) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : otherwise;
}

// The seeds of a run: K17_FIRST_SEED (`first` unless set) and K17_SEED_COUNT (`count` unless set).
struct SeedRange {
    explicit SeedRange(std::uint64_t count, std::uint64_t first = 0)
        : first(Setting("K17_FIRST_SEED", first)), count(Setting("K17_SEED_COUNT", count)) {}
    std::uint64_t end() const { return first + count; }

    std::uint64_t first;
    std::uint64_t count;
};

// What one seed's sequence came to.
struct SequenceOutcome {
    std::string fault;  // empty when every frame agreed
    int frames = 0;     // compared
};

// Judges the sequence of every seed in the range, `judge(seed)` giving its outcome: a fault fails
// the test, and the run stops at the `failures_shown`th. Gives the frames compared in all.
template <class Judge>
std::uint64_t JudgeSeeds(const SeedRange& seeds, int failures_shown, Judge judge) {
    int failures = 0;
    std::uint64_t frames = 0;
    for (std::uint64_t seed = seeds.first; seed < seeds.end(); ++seed) {
        const SequenceOutcome outcome = judge(seed);
        frames += outcome.frames;
        if (outcome.fault.empty()) continue;
        ADD_FAILURE() << outcome.fault;
        if (++failures == failures_shown) break;
    }
    return frames;
}

// A step of a sequence that makes no new program: the change that the step before kept is taken
// back, or nothing changes (`kind` 1), or one change drawn from `changes` is made, kept to be taken
// back at the next step where `kind` is 2 and followed by a second where it is 3. The frame's
// `change` names the step. Gives whether the step changed one thing alone.
template <class Frame, class Changes, class Random>
bool ChangeFrame(unsigned kind, Frame& frame, std::optional<Frame>& revert, const Changes& changes,
                 Random& random) {
    if (revert) {
        frame = *revert;
        frame.change = "changed back";
        revert.reset();
        return true;
    }
    if (kind == 1) {
        frame.change = "unchanged";
        return true;
    }
    const Frame before = frame;
    const auto& change = changes[random() % changes.size()];
    change.apply(frame, random);
    frame.change = change.name;
    if (kind == 2) revert = before;
    if (kind != 3) return true;
    changes[random() % changes.size()].apply(frame, random);
    return false;
}

// Whether two words are the same, or both a float's NaN. Where the host's compiler may swap the
// operands of a sum or a product, a NaN takes its sign and payload from either, so any NaN stands
// for any other; every other value must match to the bit.
inline bool SameOrNan(std::uint32_t a, std::uint32_t b) {
    const auto nan = [](std::uint32_t bits) { return (bits & 0x7FFF'FFFFu) > 0x7F80'0000u; };
    return a == b || (nan(a) && nan(b));
}

// Where two runs of output words differ, any NaN matching any other, or empty where they agree.
inline std::string WordDifference(std::span<const std::uint32_t> fast,
                                  std::span<const std::uint32_t> general) {
    if (fast.size() != general.size()) return "output sizes";
    for (std::size_t i = 0; i < fast.size(); ++i) {
        if (SameOrNan(fast[i], general[i])) continue;
        std::ostringstream out;
        out << "output word " << i << ": " << std::hex << fast[i] << " with the shortcuts, "
            << general[i] << " without";
        return out.str();
    }
    return {};
}

// Where two runs of output words differ to the bit, NaNs included, or empty where they agree: for
// paths that must give the same NaN, sign and payload, from the same operands.
inline std::string ExactWordDifference(std::span<const std::uint32_t> fast,
                                       std::span<const std::uint32_t> general) {
    if (fast.size() != general.size()) return "output sizes";
    for (std::size_t i = 0; i < fast.size(); ++i) {
        if (fast[i] == general[i]) continue;
        std::ostringstream out;
        out << "output word " << i << ": " << std::hex << fast[i] << " with the shortcuts, "
            << general[i] << " without";
        return out.str();
    }
    return {};
}

// Whether two runs of floats are the same bit for bit.
inline bool SameBits(const float* a, const float* b, int count) {
    return std::memcmp(a, b, sizeof(float) * static_cast<std::size_t>(count)) == 0;
}

// A row for every field of a cache key or change mark and every condition by which a fast path is
// chosen: how often a step changed it alone, and how often a frame compared it. A row is a named
// measure of the frame's state, a truth or a count; the row holds where it is not 0, and was
// changed alone when the step changed one thing and the measure moved with it.
template <class State>
class Coverage {
public:
    using Holds = std::function<long(const State&)>;

    void Row(std::string name, Holds holds) {
        rows_.push_back({std::move(name), std::move(holds)});
    }

    // `alone` says whether the step before the frame changed one thing only.
    void Frame(const State& state, bool alone) {
        for (Entry& row : rows_) {
            const long measure = row.holds(state);
            if (alone && row.seen && measure != row.held) ++row.changed;
            if (measure != 0) ++row.compared;
            row.held = measure;
            row.seen = true;
        }
    }

    // A fresh sequence starts; the rows' last answers belong to the one before.
    void StartSequence() {
        for (Entry& row : rows_) row.seen = false;
    }

    // The least reached rows first.
    void Print(std::ostream& out) const;
    std::vector<std::string> Holes() const;

    // A failure for each hole, said as `unreached` and the row's name; for a run of at least the
    // seeds that are meant to fill every row.
    void ExpectNoHoles(const char* unreached) const {
        for (const std::string& hole : Holes()) ADD_FAILURE() << unreached << ' ' << hole;
    }

private:
    struct Entry {
        std::string name;
        Holds holds;
        std::uint64_t changed = 0;
        std::uint64_t compared = 0;
        long held = 0;
        bool seen = false;
    };
    std::vector<Entry> rows_;
};

// The least reached rows first: by the lesser of the two counts, then in the given order.
inline void PrintCoverageRows(
    std::ostream& out, std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>> rows) {
    std::ranges::stable_sort(
        rows, {}, [](const auto& row) { return std::min(std::get<1>(row), std::get<2>(row)); });
    out << "  changed   compared  field or condition\n";
    for (const auto& [name, changed, compared] : rows) {
        out << std::setw(9) << changed << ' ' << std::setw(10) << compared << "  " << name << '\n';
    }
}

template <class State>
void Coverage<State>::Print(std::ostream& out) const {
    std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>> rows;
    for (const Entry& row : rows_) rows.emplace_back(row.name, row.changed, row.compared);
    PrintCoverageRows(out, std::move(rows));
}

// Rows that no step changed alone, or that no frame compared.
template <class State>
std::vector<std::string> Coverage<State>::Holes() const {
    std::vector<std::string> holes;
    for (const Entry& row : rows_) {
        if (row.changed == 0 || row.compared == 0) holes.push_back(row.name);
    }
    return holes;
}

}  // namespace k17::test
