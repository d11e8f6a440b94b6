// The registry's contents and their text form.
#pragma once

#include <map>
#include <string>
#include <variant>

#include "os/base.h"
#include "text.h"

namespace k17os {

struct IgnoringCase {
    bool operator()(const std::string& a, const std::string& b) const {
        return lower_case(a) < lower_case(b);
    }
};

using RegistryValue = std::variant<DWORD, std::string>;
using RegistryKey = std::map<std::string, RegistryValue, IgnoringCase>;
using RegistryKeys = std::map<std::string, RegistryKey, IgnoringCase>;

// Whether the file can hold the name of a key, or the name and the value of a value: a line break
// would start a line of its own, a key's name ends at its first closing bracket, and the root's
// name in front of a key's name is read as the root itself.
bool fits_key_line(const std::string& key);
bool fits_value_line(const std::string& name, const RegistryValue& value);

// A missing file is an empty registry; lines that make no sense are skipped.
RegistryKeys read_registry(const std::string& path);
// These append, so that what a person wrote in the file stays as it is; the last setting holds.
bool append_key(const std::string& path, const std::string& key);
bool append_value(const std::string& path, const std::string& key, const std::string& name,
                  const RegistryValue& value);

}  // namespace k17os
