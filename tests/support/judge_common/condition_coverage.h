// A coverage table whose rows are named conditions that a step meets: how often a step met each,
// and how often a comparison followed. A row that no comparison followed is a hole in the judge.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace k17::test {

class ConditionCoverage {
public:
    explicit ConditionCoverage(std::span<const char* const> rows) {
        for (const char* name : rows) rows_[name];
    }

    // A step met the condition; the row must be one of the table's.
    void Seen(const std::string& name) {
        EXPECT_TRUE(rows_.contains(name)) << name;
        ++rows_[name].seen;
        pending_.push_back(name);
    }

    // The objects were compared: every condition met since the last comparison was compared.
    void Compared() {
        for (const std::string& name : pending_) ++rows_[name].compared;
        pending_.clear();
    }

    // The least compared rows first, in the order of their names where they tie.
    void Print(std::ostream& out) const {
        std::vector<std::pair<std::string, Row>> rows(rows_.begin(), rows_.end());
        std::ranges::stable_sort(rows, {}, [](const auto& row) { return row.second.compared; });
        out << "     seen  compared  condition\n";
        for (const auto& [name, row] : rows) {
            out << std::setw(9) << row.seen << ' ' << std::setw(9) << row.compared << "  " << name
                << '\n';
        }
    }

    // Rows that no comparison followed.
    std::vector<std::string> Holes() const {
        std::vector<std::string> names;
        for (const auto& [name, row] : rows_) {
            if (row.compared == 0) names.push_back(name);
        }
        return names;
    }

    // A failure for each hole; for a run of at least the seeds that are meant to fill them all.
    void ExpectNoHoles() const {
        for (const std::string& hole : Holes()) ADD_FAILURE() << "never compared: " << hole;
    }

private:
    struct Row {
        std::uint64_t seen = 0;
        std::uint64_t compared = 0;
    };
    std::map<std::string, Row> rows_;
    std::vector<std::string> pending_;
};

}  // namespace k17::test
