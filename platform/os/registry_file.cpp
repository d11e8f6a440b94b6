// Reads and extends registry.txt.
#include "registry_file.h"

#include <charconv>
#include <fstream>
#include <iomanip>
#include <optional>
#include <sstream>

namespace k17os {
namespace {

constexpr std::string_view kNumberPrefix = "dword:";
constexpr std::string_view kRootPrefix = "HKEY_LOCAL_MACHINE\\";

std::optional<RegistryValue> read_value(std::istream& line) {
    std::string text;
    const bool is_string = (line >> std::ws).peek() == '"';
    if (!(line >> std::quoted(text))) return std::nullopt;
    if (is_string) return text;
    DWORD number = 0;
    if (!text.starts_with(kNumberPrefix)) return std::nullopt;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data() + kNumberPrefix.size(), end, number, 16);
    if (error != std::errc() || stop != end) return std::nullopt;
    return number;
}

// One write, so that what several processes append does not interleave.
bool append(const std::string& path, const std::string& key, const std::string& lines) {
    std::ofstream file(path, std::ios::app);
    file << "\n[" + key + "]\n" + lines;
    return file.flush().good();
}

}  // namespace

bool fits_key_line(const std::string& key) {
    return key.find_first_of("\n]") == key.npos && !key.starts_with(kRootPrefix);
}

bool fits_value_line(const std::string& name, const RegistryValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    return name.find('\n') == name.npos && (!text || text->find('\n') == text->npos);
}

RegistryKeys read_registry(const std::string& path) {
    RegistryKeys keys;
    RegistryKey* key = nullptr;
    std::ifstream file(path);
    for (std::string text; std::getline(file, text);) {
        std::istringstream line(text);
        std::string name;
        char mark = 0;
        if ((line >> std::ws).peek() == '[') {
            std::getline(line >> mark, name, ']');
            key = &keys[name.substr(name.starts_with(kRootPrefix) ? kRootPrefix.size() : 0)];
        } else if (key && line.peek() == '"' && line >> std::quoted(name) >> mark && mark == '=') {
            if (auto value = read_value(line)) (*key)[name] = std::move(*value);
        }
    }
    return keys;
}

bool append_key(const std::string& path, const std::string& key) { return append(path, key, ""); }

bool append_value(const std::string& path, const std::string& key, const std::string& name,
                  const RegistryValue& value) {
    std::ostringstream line;
    line << std::quoted(name) << '=';
    if (const auto* text = std::get_if<std::string>(&value)) {
        line << std::quoted(*text);
    } else {
        line << kNumberPrefix << std::hex << std::setfill('0') << std::setw(8)
             << std::get<DWORD>(value);
    }
    return append(path, key, line.str() + "\n");
}

}  // namespace k17os
