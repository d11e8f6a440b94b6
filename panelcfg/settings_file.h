// The settings file: one key and one value a line.
#pragma once

#include <cstdio>

#include "k17/panel_settings.h"

// Applies the first "varnel_panel.txt" on the search path, if there is one.
void panel_parse_file(panel_settings* settings);
void panel_apply_lines(panel_settings* settings, std::FILE* file);
