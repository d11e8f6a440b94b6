// Looks a row up in a table with named columns.
#pragma once

#include <iterator>

namespace k17 {

// The first row whose `column` equals `key`, or null. The table is an array or a span.
template <class Table, class Row, class Column, class Key>
constexpr auto find_row(const Table& table, Column Row::*column, const Key& key)
    -> decltype(&*std::begin(table)) {
    for (const auto& row : table)
        if (row.*column == static_cast<Column>(key)) return &row;
    return nullptr;
}

}  // namespace k17
