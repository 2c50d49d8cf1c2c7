#pragma once

#include <cstddef>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace talvora {

// Splits at every single space, so that two spaces give an empty word between them and a leading
// space an empty first word; trailing empty words are dropped (a text of spaces gives none).
std::vector<std::string> splitAtSpaces(const std::string& text);

// Reads one line and drops a carriage return before its end, so files written on any system read
// alike; false at the end of the stream.
bool readLine(std::istream& in, std::string& line);

// Outside text made safe to show: control characters and bytes that are not well-formed UTF-8
// become \xNN codes, and text beyond `limit` characters is cut off with "...". Whatever a file
// or a command line holds then cannot garble a terminal or flood it.
std::string printableText(std::string_view text, std::size_t limit);

// Outside text as a message quotes it: printable (above), cut at 40 characters, in double quotes.
std::string quotedText(std::string_view text);

// A number given as a command's argument that cannot be used; its text says why.
class NumberError final : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// The whole number a command's argument gives, from `low` to `high`: decimal digits with an
// optional leading "-". Anything else throws NumberError in the words every command uses: "Not a
// whole number: "x"", "Number too large for its field: "x" (at most N)", "Number too small for
// its field: "x" (at least N)".
long long numberArgument(std::string_view text, long long low, long long high);

// "true" or "false", as configuration echoes and saved settings write a boolean.
inline const char* boolText(bool value) {
    return value ? "true" : "false";
}

}  // namespace talvora
