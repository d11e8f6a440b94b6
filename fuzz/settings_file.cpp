// The text of the settings file.
#include "settings_file.h"

#include "fuzzer.h"

std::vector<std::string> seeds() {
    return {
        "performance = ifh\nlog.pm4 1\r\ngmemSize=262144\nlog.sc_dev_shader_name sky\ntriJuice "
        "2\n2D.eglSwapMode idle\nuseSafeMode 0\n"};
}

void try_input(std::string_view input) {
    std::string text(input);
    std::FILE* file = fmemopen(text.data(), text.size(), "r");
    if (!file) return;
    panel_settings settings = {};
    panel_apply_lines(&settings, file);
    std::fclose(file);
}
