// The judges' seeds and the printing of their coverage tables.
#include "judge.h"

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <tuple>

namespace k17::test {

std::uint64_t Setting(const char* name, std::uint64_t otherwise) {
    const char* text = std::getenv(name);
    return text ? std::strtoull(text, nullptr, 10) : otherwise;
}

SeedRange::SeedRange(std::uint64_t count)
    : first(Setting("K17_FIRST_SEED", 0)), count(Setting("K17_SEED_COUNT", count)) {}

void PrintCoverageRows(std::ostream& out,
                       std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>> rows) {
    std::ranges::stable_sort(
        rows, {}, [](const auto& row) { return std::min(std::get<1>(row), std::get<2>(row)); });
    out << "  changed   compared  field or condition\n";
    for (const auto& [name, changed, compared] : rows) {
        out << std::setw(9) << changed << ' ' << std::setw(10) << compared << "  " << name << '\n';
    }
}

}  // namespace k17::test
