#pragma once

#include <istream>
#include <string>
#include <vector>

namespace talvora {

// Splits at every single space, so that two spaces give an empty word between them and a leading
// space an empty first word; trailing empty words are dropped (a text of spaces gives none).
std::vector<std::string> splitAtSpaces(const std::string& text);

// Reads one line and drops a carriage return before its end, so files written on any system read
// alike; false at the end of the stream.
bool readLine(std::istream& in, std::string& line);

// "true" or "false", as configuration echoes and saved settings write a boolean.
inline const char* boolText(bool value) {
    return value ? "true" : "false";
}

}  // namespace talvora
