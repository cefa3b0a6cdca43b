// The settings documents the key table writes: vexaron.ini.example and the README's table.
#pragma once
#include <cstdio>

// The README holds its table of keys between these two lines.
inline constexpr const char* kReadmeTableBegin = "<!-- settings keys: tools/settings_docs.cpp -->";
inline constexpr const char* kReadmeTableEnd = "<!-- end of settings keys -->";

// Every key with its built-in value and help, in the file's own format, under section headings.
void WriteSettingsExample(FILE* out);
// The markdown table of every key (with the two marker lines around it).
void WriteSettingsReadmeTable(FILE* out);
