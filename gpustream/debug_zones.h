// The stream driver's debug output.
#pragma once

// Writes the message, behind the place that support staff know it by, when the "Errors" zone is on.
void report_error(int line, const wchar_t* message);
