// Random sequences of work on the tools buffer and the keyed table, each done on an object with the
// shortcuts, on one made while K17_BYPASS=all, and on a plain model of what the object must hold.
// After every step the three must agree byte for byte. K17_SEED_COUNT widens the run;
// K17_FIRST_SEED moves it. The test prints its coverage table.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bypass_variable.h"
#include "condition_coverage.h"
#include "judge.h"
#include "k17/trace_buffer.h"

namespace {

using k17::test::BypassVariable;
using k17::test::ConditionCoverage;
using k17::test::JudgeSeeds;
using k17::test::SeedRange;
using k17::test::SequenceOutcome;

constexpr uint64_t kSeeds = 60;
constexpr int kStepsPerSeed = 300;
constexpr int kFailuresShown = 5;
constexpr uint32_t kFirstCapacity = 32;
constexpr uint64_t kLargestCapacity = uint64_t{1} << 31;

// Makes one object with every shortcut and one with none.
template <class Make>
auto both_kinds(Make make) {
    auto fast = [&] {
        const BypassVariable none(nullptr);
        return make();
    }();
    const char* list = std::getenv("K17_JUDGE_BYPASS");
    const BypassVariable all(list ? list : "all");
    return std::pair(std::move(fast), make());
}

// How often each condition was met, and how often in a step whose results were then compared.
class Coverage : public ConditionCoverage {
public:
    static constexpr const char* kRows[] = {
        "buffer: fits behind the unread bytes",
        "buffer: fits exactly behind the unread bytes",
        "buffer: moves the unread bytes to the front",
        "buffer: moves them when they fill the block exactly",
        "buffer: grows with nothing consumed",
        "buffer: grows after consuming",
        "buffer: grows by more than double",
        "buffer: grows to exactly what it needs",
        "buffer: refuses more than the largest block",
        "buffer: lock of nothing",
        "buffer: commits less than it locked",
        "buffer: commits nothing",
        "buffer: commits all that it locked",
        "buffer: unlock without a lock",
        "buffer: commits more than it locked",
        "buffer: append between a lock and its unlock",
        "buffer: commit cut short by an append after the lock",
        "buffer: frees part",
        "buffer: frees all that it holds",
        "buffer: frees more than it holds",
        "buffer: frees from an empty buffer",
        "buffer: append of nothing",
        "buffer: reset",
        "buffer: clear of a grown block",
        "buffer: copied",
        "buffer: assigned",
        "table: insert of a new key",
        "table: insert of a key again",
        "table: insert into the bucket of another key",
        "table: find of a hidden key's newer entry",
        "table: find of an absent key in a used bucket",
        "table: delete of the newer of two",
        "table: delete of an absent key",
        "table: walk that stops a bucket early",
        "table: free key wraps at the limit",
        "table: free key skips used keys",
        "table: free key with every key in use",
        "table: free key below a limit of 2",
        "table: free key of limit 0",
        "table: destroyed with entries",
    };

    Coverage() : ConditionCoverage(kRows) {}
};

// What a buffer must hold: its capacity, where its unread bytes lie in the block, and those bytes.
// A byte that a lock left unwritten but an unlock committed is not known, and is not compared.
struct BufferModel {
    uint64_t capacity = kFirstCapacity;
    uint64_t read = 0, write = 0;
    std::vector<int> bytes;  // the unread ones; -1 where unknown
    bool replaced = true;    // the block is a new one, with its first byte unread

    uint64_t size() const { return write - read; }

    // Whether `need` bytes can be had from the first unread one, and what that takes.
    bool make_room(uint64_t need, Coverage& coverage) {
        if (capacity - read >= need) {
            coverage.Seen(capacity - read == need ? "buffer: fits exactly behind the unread bytes"
                                                  : "buffer: fits behind the unread bytes");
            return true;
        }
        if (need > kLargestCapacity) {
            coverage.Seen("buffer: refuses more than the largest block");
            return false;
        }
        if (read != 0 && need <= capacity) {
            coverage.Seen(need == capacity ? "buffer: moves them when they fill the block exactly"
                                           : "buffer: moves the unread bytes to the front");
        } else {
            coverage.Seen(read == 0 ? "buffer: grows with nothing consumed"
                                    : "buffer: grows after consuming");
            const uint64_t grown = std::bit_ceil(need);
            if (grown > 2 * capacity) coverage.Seen("buffer: grows by more than double");
            if (grown == need) coverage.Seen("buffer: grows to exactly what it needs");
            capacity = grown;
            replaced = true;
        }
        write -= read;
        read = 0;
        return true;
    }
};

std::string hex(int byte) {
    std::ostringstream out;
    out << std::hex << byte;
    return out.str();
}

class BufferJudge {
public:
    BufferJudge(std::mt19937_64& random, Coverage& coverage)
        : random_(random), coverage_(coverage) {
        auto [fast, general] = both_kinds([] { return std::make_unique<Y3DToolsBuffer>(); });
        fast_ = std::move(fast);
        general_ = std::move(general);
    }

    // The first difference after one step, or an empty string.
    std::string step() {
        trail_.str("");
        do_step();
        if (fault_.empty()) compare(*fast_, "with the shortcuts");
        if (fault_.empty()) check_place(*fast_);
        if (fault_.empty()) compare(*general_, "without the shortcuts");
        if (fault_.empty()) coverage_.Compared();
        return fault_.empty() ? "" : trail_.str() + ": " + fault_;
    }

private:
    uint32_t pick(uint32_t n) { return static_cast<uint32_t>(random_() % n); }
    bool chance(int percent) { return pick(100) < static_cast<uint32_t>(percent); }

    // A size: mostly small, sometimes near what is free, sometimes far too large.
    uint32_t size() {
        const uint64_t free_behind = model_.capacity - model_.write;
        // Far too large to be had, whatever the buffer holds.
        constexpr uint32_t kTooLarge[] = {UINT32_MAX, UINT32_MAX - 2, (1u << 31) + 1};
        if (chance(3)) return kTooLarge[pick(3)];
        // A block that has grown large is given only small work until it is cleared.
        if (model_.capacity > (1u << 16)) return pick(40);
        switch (pick(8)) {
        case 0:
            return 0;
        case 1:
            return static_cast<uint32_t>(free_behind);
        case 2:
            return static_cast<uint32_t>(model_.capacity - model_.size());
        case 3:
            return static_cast<uint32_t>(model_.capacity - model_.size() + 1);
        case 4:
            return 1 + pick(static_cast<uint32_t>(2 * model_.capacity));
        case 5:
            return 1 + pick(3000);
        default:
            return 1 + pick(40);
        }
    }

    std::vector<uint8_t> noise(uint32_t count) {
        std::vector<uint8_t> bytes(count);
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random_());
        return bytes;
    }

    void both(auto call) {
        call(*fast_);
        call(*general_);
    }

    void do_step() {
        switch (pick(10)) {
        case 0:
        case 1:
        case 2: {
            const uint32_t count = size();
            trail_ << "AppendChunk " << count;
            if (count == 0) {
                coverage_.Seen("buffer: append of nothing");
                both([](Y3DToolsBuffer& b) { b.AppendChunk("x", 0); });
                both([](Y3DToolsBuffer& b) { b.AppendChunk(nullptr, 5); });
                return;
            }
            if (count > (1u << 20)) {
                // Refused before a byte is read.
                const uint8_t byte = 0;
                model_.make_room(model_.size() + count, coverage_);
                both([&](Y3DToolsBuffer& b) { b.AppendChunk(&byte, count); });
                return;
            }
            const std::vector<uint8_t> bytes = noise(count);
            if (!model_.make_room(model_.size() + count, coverage_)) return;
            model_.bytes.insert(model_.bytes.end(), bytes.begin(), bytes.end());
            model_.write += count;
            both([&](Y3DToolsBuffer& b) { b.AppendChunk(bytes.data(), count); });
            return;
        }
        case 3:
        case 4:
            lock_and_unlock();
            return;
        case 5:
        case 6: {
            const uint64_t held = model_.size();
            const uint32_t count = chance(30)   ? static_cast<uint32_t>(held + 1 + pick(50))
                                   : chance(20) ? static_cast<uint32_t>(held)
                                   : chance(5)  ? UINT32_MAX
                                                : pick(static_cast<uint32_t>(held) + 1);
            trail_ << "Free " << count << " of " << held;
            coverage_.Seen(held == 0       ? "buffer: frees from an empty buffer"
                           : count > held  ? "buffer: frees more than it holds"
                           : count == held ? "buffer: frees all that it holds"
                                           : "buffer: frees part");
            const uint64_t freed = std::min<uint64_t>(count, held);
            model_.read += freed;
            model_.bytes.erase(model_.bytes.begin(), model_.bytes.begin() + freed);
            both([&](Y3DToolsBuffer& b) { b.Free(count); });
            return;
        }
        case 7: {
            const bool clear = chance(50);
            trail_ << (clear ? "Clear" : "Reset");
            if (clear && model_.capacity > kFirstCapacity)
                coverage_.Seen("buffer: clear of a grown block");
            if (!clear) coverage_.Seen("buffer: reset");
            if (clear) model_.capacity = kFirstCapacity;
            model_.replaced |= clear;
            model_.read = model_.write = 0;
            model_.bytes.clear();
            both([&](Y3DToolsBuffer& b) { clear ? b.Clear() : b.Reset(); });
            return;
        }
        case 8: {
            // A copy holds what the original holds; the original goes on with its own block.
            const bool assign = chance(50);
            trail_ << (assign ? "assigned" : "copied");
            coverage_.Seen(assign ? "buffer: assigned" : "buffer: copied");
            for (auto* buffer : {&fast_, &general_}) {
                // The copy is made as its original was.
                const BypassVariable kind(buffer == &fast_ ? nullptr : "all");
                std::unique_ptr<Y3DToolsBuffer> copy;
                if (assign) {
                    copy = std::make_unique<Y3DToolsBuffer>();
                    copy->AppendChunk("stale", 5);
                    *copy = **buffer;
                } else {
                    copy = std::make_unique<Y3DToolsBuffer>(**buffer);
                }
                compare(*copy, "in a copy");
                if (chance(50)) {
                    *buffer = std::move(copy);
                    if (buffer == &fast_) model_.replaced = true;
                }
            }
            return;
        }
        default: {
            // An unlock with no lock before it commits nothing.
            trail_ << "Unlock without a lock";
            coverage_.Seen("buffer: unlock without a lock");
            both([&](Y3DToolsBuffer& b) { b.Unlock(1 + pick(8)); });
            return;
        }
        }
    }

    void lock_and_unlock() {
        const uint32_t count = size();
        trail_ << "Lock " << count;
        if (count == 0) {
            coverage_.Seen("buffer: lock of nothing");
            both([&](Y3DToolsBuffer& b) {
                if (b.Lock(0) != nullptr) fault_ = "a lock of nothing gave room";
            });
            return;
        }
        const bool room = model_.make_room(model_.size() + count, coverage_);
        const uint32_t written = count > (1u << 20) ? 0 : pick(count + 1);
        const std::vector<uint8_t> bytes = noise(written);
        const uint32_t committed = chance(15)   ? 0
                                   : chance(15) ? written + 1 + pick(8)
                                                : pick(written + 1);
        // Sometimes bytes are appended between the lock and its unlock, into the room that the
        // lock handed out, and past it.
        const uint32_t between =
            room && count <= (1u << 20) && chance(20) ? 1 + pick(std::min(count, 64u) + 8) : 0;
        const std::vector<uint8_t> appended = noise(between);
        trail_ << ", writes " << written;
        if (between) trail_ << ", AppendChunk " << between;
        trail_ << ", Unlock " << committed;
        for (Y3DToolsBuffer* buffer : {fast_.get(), general_.get()}) {
            auto* pointer = static_cast<uint8_t*>(buffer->Lock(count));
            if ((pointer != nullptr) != room) {
                fault_ = room ? "a lock gave no room" : "a lock gave room that it cannot have";
                return;
            }
            if (!pointer) continue;
            if (pointer != static_cast<uint8_t*>(buffer->GetDataPointer()) + buffer->GetDataSize())
                fault_ = "a lock's room is not behind the unread bytes";
            if (buffer == fast_.get() && !model_.replaced &&
                pointer + count > block_ + model_.capacity)
                fault_ = "a lock's room runs past the block";
            if (written) std::memcpy(pointer, bytes.data(), written);
            if (between) buffer->AppendChunk(appended.data(), between);
            buffer->Unlock(committed);
        }
        if (!room) return;
        if (between) {
            coverage_.Seen("buffer: append between a lock and its unlock");
            // The append takes as much of the lock's room as it fills. It may move the unread
            // bytes, and the room's bytes stay behind, so what is left of the room is not known.
            model_.make_room(model_.size() + between, coverage_);
            model_.bytes.insert(model_.bytes.end(), appended.begin(), appended.end());
            model_.write += between;
            const uint64_t left = count - std::min(count, between);
            const uint64_t kept =
                std::min<uint64_t>({committed, left, model_.capacity - model_.write});
            if (kept < std::min(committed, count))
                coverage_.Seen("buffer: commit cut short by an append after the lock");
            model_.bytes.insert(model_.bytes.end(), kept, -1);
            model_.write += kept;
            return;
        }
        coverage_.Seen(committed == 0      ? "buffer: commits nothing"
                       : committed > count ? "buffer: commits more than it locked"
                       : committed < count ? "buffer: commits less than it locked"
                                           : "buffer: commits all that it locked");
        // Never more than the lock handed out.
        const uint64_t kept = std::min(committed, count);
        for (uint64_t i = 0; i < kept; ++i) model_.bytes.push_back(i < written ? bytes[i] : -1);
        model_.write += kept;
    }

    // The unread bytes lie where the model says in the block: a copy of a buffer that keeps its
    // offsets needs to move nothing. The block is learnt whenever it is new.
    void check_place(const Y3DToolsBuffer& buffer) {
        const auto* front = static_cast<const uint8_t*>(buffer.GetDataPointer());
        if (model_.replaced) {
            block_ = front - model_.read;
            model_.replaced = false;
        } else if (front != block_ + model_.read) {
            std::ostringstream out;
            out << "the unread bytes begin at " << front - block_ << " in the block, not at "
                << model_.read;
            fault_ = out.str();
        }
    }

    void compare(const Y3DToolsBuffer& buffer, const char* which) {
        if (!fault_.empty()) return;
        std::ostringstream out;
        if (buffer.capacity() != model_.capacity) {
            out << "capacity " << buffer.capacity() << " " << which << ", not " << model_.capacity;
        } else if (buffer.GetDataSize() != model_.size()) {
            out << "holds " << buffer.GetDataSize() << " bytes " << which << ", not "
                << model_.size();
        } else {
            const auto* bytes = static_cast<const uint8_t*>(buffer.GetDataPointer());
            for (size_t i = 0; i < model_.bytes.size(); ++i) {
                if (model_.bytes[i] < 0 || bytes[i] == model_.bytes[i]) continue;
                out << "byte " << i << " is " << hex(bytes[i]) << " " << which << ", not "
                    << hex(model_.bytes[i]);
                break;
            }
        }
        fault_ = out.str();
    }

    std::mt19937_64& random_;
    Coverage& coverage_;
    std::unique_ptr<Y3DToolsBuffer> fast_, general_;
    BufferModel model_;
    const uint8_t* block_ = nullptr;  // of the buffer with the shortcuts
    std::ostringstream trail_;
    std::string fault_;
};

// What a table must hold: its entries from the oldest, and the last free key handed out.
struct TableModel {
    uint32_t buckets;
    std::vector<std::pair<uint32_t, uintptr_t>> entries;
    uint32_t last_key = 0;

    // The newest entry with the key.
    std::optional<size_t> newest(uint32_t key) const {
        for (size_t i = entries.size(); i-- > 0;) {
            if (entries[i].first == key) return i;
        }
        return std::nullopt;
    }
    // Bucket by bucket from bucket 0, each from its newest entry.
    std::vector<std::pair<uint32_t, uintptr_t>> walk() const {
        std::vector<std::pair<uint32_t, uintptr_t>> order;
        for (uint32_t bucket = 0; bucket < buckets; ++bucket) {
            for (size_t i = entries.size(); i-- > 0;) {
                if (entries[i].first % buckets == bucket) order.push_back(entries[i]);
            }
        }
        return order;
    }
    // From the key after the last one handed out, round once, never back to that one.
    uint32_t available(uint32_t limit) {
        if (limit == 0) return 0;
        const auto after = [limit](uint32_t key) {
            const uint32_t next = key + 1;
            return next >= limit || next == 0 ? 1u : next;
        };
        uint32_t candidate = after(last_key);
        const uint64_t candidates = limit > 1 ? limit - 1 : 1;
        for (uint64_t tried = 0; tried < candidates; ++tried) {
            if (tried > 0 && candidate == last_key) return 0;
            if (!newest(candidate)) return last_key = candidate;
            candidate = after(candidate);
        }
        return 0;
    }
};

// Each entry's key and value, in the order that a walk met them.
struct Walk {
    std::vector<std::pair<uint32_t, uintptr_t>> seen;
    uintptr_t stopper;  // a value that ends the walk of its bucket
};

int record_entry(uint32_t key, uintptr_t value, void* user) {
    auto* walk = static_cast<Walk*>(user);
    walk->seen.emplace_back(key, value);
    return value % 7 != walk->stopper;
}

class TableJudge {
public:
    TableJudge(std::mt19937_64& random, Coverage& coverage) : random_(random), coverage_(coverage) {
        constexpr uint32_t kBucketCounts[] = {1, 2, 3, 4, 5, 7, 8, 9, 16, 31, 61, 97, 257};
        model_.buckets = kBucketCounts[pick(std::size(kBucketCounts))];
        auto [fast, general] = both_kinds([&] { return y3dToolsTableCreateTable(model_.buckets); });
        tables_[0] = fast;
        tables_[1] = general;
        // Keys from a small range meet each other in buckets; others lie far up, anywhere or in the
        // bucket of a small key.
        key_range_ = 2 + pick(std::min(3 * model_.buckets + 6, 40u));
        for (uint32_t& key : far_keys_) key = static_cast<uint32_t>(random_());
    }
    ~TableJudge() {
        for (Y3DToolsTable* table : tables_) y3dToolsTableDestroyTable(table, nullptr, nullptr);
    }

    std::string step() {
        trail_.str("");
        if (!tables_[0] || !tables_[1]) return "a table could not be made";
        do_step();
        if (fault_.empty()) coverage_.Compared();
        return fault_.empty() ? "" : trail_.str() + ": " + fault_;
    }

    // Destroys both tables, and compares what their callbacks saw.
    std::string destroy() {
        trail_.str("");
        trail_ << "destroyed";
        const auto expected = model_.walk();
        if (!expected.empty()) coverage_.Seen("table: destroyed with entries");
        for (Y3DToolsTable*& table : tables_) {
            Walk walk{.stopper = 100};
            y3dToolsTableDestroyTable(table, record_entry, &walk);
            table = nullptr;
            if (walk.seen != expected && fault_.empty()) fault_ = "destruction met other entries";
        }
        if (fault_.empty()) coverage_.Compared();
        return fault_.empty() ? "" : trail_.str() + ": " + fault_;
    }

private:
    uint32_t pick(uint32_t n) { return static_cast<uint32_t>(random_() % n); }
    bool chance(int percent) { return pick(100) < static_cast<uint32_t>(percent); }
    uint32_t key() {
        switch (pick(10)) {
        case 0:
            return UINT32_MAX - pick(3);
        case 1:
            return far_keys_[pick(std::size(far_keys_))];
        case 2:
            return pick(key_range_) + model_.buckets * (1 + pick(1u << 20));
        default:
            return pick(key_range_);
        }
    }

    template <class Result, class Call>
    void agree(Result expected, Call call, const char* what) {
        for (int side = 0; side < 2 && fault_.empty(); ++side) {
            const Result found = call(tables_[side]);
            if (found == expected) continue;
            std::ostringstream out;
            out << what << " gave " << found << (side ? " without" : " with")
                << " the shortcuts, not " << expected;
            fault_ = out.str();
        }
    }

    void do_step() {
        switch (pick(6)) {
        case 0:
        case 1: {
            const uint32_t k = key();
            const uintptr_t value = 1 + pick(1000);
            trail_ << "insert " << k << " = " << value;
            const bool again = model_.newest(k).has_value();
            const bool shared = std::ranges::any_of(model_.entries, [&](const auto& entry) {
                return entry.first != k && entry.first % model_.buckets == k % model_.buckets;
            });
            coverage_.Seen(again ? "table: insert of a key again" : "table: insert of a new key");
            if (shared) coverage_.Seen("table: insert into the bucket of another key");
            model_.entries.emplace_back(k, value);
            agree(
                1, [&](Y3DToolsTable* t) { return y3dToolsTableInsertEntry(t, k, value); },
                "insert");
            return;
        }
        case 2: {
            const uint32_t k = key();
            trail_ << "find " << k;
            const std::optional<size_t> at = model_.newest(k);
            if (at &&
                std::ranges::count(model_.entries, k, &std::pair<uint32_t, uintptr_t>::first) > 1)
                coverage_.Seen("table: find of a hidden key's newer entry");
            if (!at && std::ranges::any_of(model_.entries, [&](const auto& entry) {
                    return entry.first % model_.buckets == k % model_.buckets;
                }))
                coverage_.Seen("table: find of an absent key in a used bucket");
            agree(
                at ? model_.entries[*at].second : 0,
                [&](Y3DToolsTable* t) { return y3dToolsTableFindEntry(t, k); }, "find");
            return;
        }
        case 3: {
            const uint32_t k = key();
            trail_ << "delete " << k;
            const std::optional<size_t> at = model_.newest(k);
            uintptr_t value = 0;
            if (at) {
                if (std::ranges::count(model_.entries, k, &std::pair<uint32_t, uintptr_t>::first) >
                    1)
                    coverage_.Seen("table: delete of the newer of two");
                value = model_.entries[*at].second;
                model_.entries.erase(model_.entries.begin() + *at);
            } else {
                coverage_.Seen("table: delete of an absent key");
            }
            agree(
                value, [&](Y3DToolsTable* t) { return y3dToolsTableDeleteEntry(t, k); }, "delete");
            return;
        }
        case 4: {
            const uintptr_t stopper = pick(8);
            trail_ << "walk, stopping a bucket at values of " << stopper << " mod 7";
            std::vector<std::pair<uint32_t, uintptr_t>> expected;
            uint32_t bucket = UINT32_MAX;
            bool stopped = false;
            for (const auto& entry : model_.walk()) {
                if (entry.first % model_.buckets != bucket) {
                    bucket = entry.first % model_.buckets;
                    stopped = false;
                }
                if (stopped) {
                    coverage_.Seen("table: walk that stops a bucket early");
                    continue;
                }
                expected.push_back(entry);
                stopped = entry.second % 7 == stopper;
            }
            for (Y3DToolsTable* table : tables_) {
                Walk walk{.stopper = stopper};
                y3dToolsTableIterate(table, record_entry, &walk);
                if (walk.seen != expected && fault_.empty()) fault_ = "the walk met other entries";
            }
            return;
        }
        default: {
            const uint32_t limit = chance(10)   ? pick(3)
                                   : chance(10) ? UINT32_MAX
                                                : 1 + pick(key_range_ + 2);
            trail_ << "free key below " << limit << " after " << model_.last_key;
            const uint32_t before = model_.last_key;
            const uint32_t expected = model_.available(limit);
            if (limit == 0) coverage_.Seen("table: free key of limit 0");
            if (limit != 0 && limit <= 2) coverage_.Seen("table: free key below a limit of 2");
            if (expected == 0 && limit > 2) coverage_.Seen("table: free key with every key in use");
            if (expected != 0 && expected <= before)
                coverage_.Seen("table: free key wraps at the limit");
            if (expected > before + 1) coverage_.Seen("table: free key skips used keys");
            agree(
                expected, [&](Y3DToolsTable* t) { return y3dToolsTableGetAvailableKey(t, limit); },
                "free key");
            // The judge takes the key, as a user does.
            if (expected != 0 && chance(70)) {
                model_.entries.emplace_back(expected, 1);
                for (Y3DToolsTable* table : tables_) y3dToolsTableInsertEntry(table, expected, 1);
            }
            return;
        }
        }
    }

    std::mt19937_64& random_;
    Coverage& coverage_;
    Y3DToolsTable* tables_[2] = {};
    TableModel model_;
    uint32_t key_range_;
    uint32_t far_keys_[6];
    std::ostringstream trail_;
    std::string fault_;
};

// The seeds that found faults, each with what it found.
struct Found {
    uint64_t seed;
    const char* fault;
};
constexpr Found kFound[] = {
    {1, "an unlock with no lock before it committed bytes that nobody wrote"},
    {2000, "an unlock committed more than its lock handed out, as far as the block reached"},
    {7,
     "bytes appended between a lock and its unlock took none of its room where the unread "
     "bytes moved, and the unlock committed bytes that nobody wrote"},
};

std::string run_seed(uint64_t seed, Coverage& coverage) {
    std::mt19937_64 random(seed);
    BufferJudge buffer(random, coverage);
    auto table = std::make_unique<TableJudge>(random, coverage);
    for (int step = 0; step < kStepsPerSeed; ++step) {
        const bool on_table = random() % 3 == 0;
        std::string fault = on_table ? table->step() : buffer.step();
        if (!fault.empty()) return "step " + std::to_string(step) + ", " + fault;
    }
    return table->destroy();
}

TEST(TraceBufferJudge, FoundSeedsAgreeWithTheModel) {
    Coverage coverage;
    for (const Found& found : kFound)
        EXPECT_EQ(run_seed(found.seed, coverage), "")
            << "seed " << found.seed << " (" << found.fault << ")";
}

TEST(TraceBufferJudge, RandomSequencesAgreeWithTheModel) {
    const SeedRange seeds(kSeeds, 1);
    Coverage coverage;
    JudgeSeeds(seeds, kFailuresShown, [&](uint64_t seed) {
        const std::string fault = run_seed(seed, coverage);
        return SequenceOutcome{fault.empty() ? "" : "seed " + std::to_string(seed) + ", " + fault};
    });
    std::cout << seeds.count << " sequences from seed " << seeds.first << ", " << kStepsPerSeed
              << " steps each\n";
    coverage.Print(std::cout);
    if (seeds.count >= kSeeds) coverage.ExpectNoHoles();
}

}  // namespace
