/*
 * Loads "key = value" text into a map once, and then answers typed lookups from it. The file
 * constructor reads the text through readFileText and turns its FileError into ConfigFileError.
 * Malformed lines stop parsing with ConfigFileError. Lookups of a missing key or a badly formed
 * value throw FatalConfigError.
 */
#include "main/ConfigFile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <sstream>

#include "main/Files.h"

namespace talvora {

ConfigFile::ConfigFile(const std::string& fileName) {
    std::string text;
    try {
        text = readFileText(fileName, FileKind::CONFIGURATION);
    } catch (const FileError& failure) {
        // Only the message is kept; the error number of the FileError is dropped.
        throw ConfigFileError(failure.what());
    }
    parse(text);
}

ConfigFile ConfigFile::fromText(const std::string& text) {
    ConfigFile file;
    file.parse(text);
    return file;
}

void ConfigFile::parse(const std::string& text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A line ends at a line feed, a carriage return, or both.
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end;
        // "\r\n" is taken as one line end; a lone '\r' or '\n' also ends a line.
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;

        // A line that holds only spaces is not empty and has no '=', so it throws.
        if (line.empty() || line[0] == '/') continue;
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) throw ConfigFileError("Line without '=': " + line);
        // Text after a second '=' is dropped: "a = 1 = 2" stores "1" under "a".
        std::size_t eq2 = line.find('=', eq + 1);
        std::string key = trimRight(trimLeft(line.substr(0, eq)));
        std::string value = trimRight(trimLeft(
            line.substr(eq + 1, eq2 == std::string::npos ? std::string::npos : eq2 - eq - 1)));
        // A repeated key keeps its last value.
        values_[key] = value;
    }
}

std::string ConfigFile::trimLeft(const std::string& text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) throw ConfigFileError("Empty key or value");
    return text.substr(first);
}

std::string ConfigFile::trimRight(const std::string& text) {
    std::size_t last = text.find_last_not_of(' ');
    if (last == std::string::npos) throw ConfigFileError("Empty key or value");
    return text.substr(0, last + 1);
}

bool ConfigFile::contains(const std::string& key) const noexcept {
    return values_.find(key) != values_.end();
}

void ConfigFile::notFound(const std::string& key) {
    throw FatalConfigError("Error in config file. Value " + key + " not found.");
}

void ConfigFile::notSetProperly(const std::string& key) {
    throw FatalConfigError("Error in config file. Value " + key + " not set properly.");
}

const std::string& ConfigFile::getString(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) notFound(key);
    return it->second;
}

bool ConfigFile::parseInt(const std::string& text, int& value) noexcept {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    // A lone "-" or an empty text is no number; "+5" and surrounding spaces also fail below.
    if (i == text.size()) return false;
    long long result = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        result = result * 10 + (text[i] - '0');
        // The cap of INT_MAX + 1 lets "-2147483648" through and ends long digit runs before the
        // long long overflows; "2147483648" passes here but fails the range check after the sign.
        if (result > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (negative) result = -result;
    if (result < INT_MIN || result > INT_MAX) return false;
    value = static_cast<int>(result);
    return true;
}

int ConfigFile::getInt(const std::string& key) const {
    const std::string& text = getString(key);
    int value = 0;
    if (!parseInt(text, value)) notSetProperly(key);
    return value;
}

bool ConfigFile::getBoolean(const std::string& key) const {
    // A copy, because it is lowered in place: "YES" and "Off" are accepted.
    std::string text = getString(key);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (text == "true" || text == "yes" || text == "on") return true;
    if (text == "false" || text == "no" || text == "off") return false;
    notSetProperly(key);
}

std::vector<int> ConfigFile::getIntList(const std::string& key) const {
    const std::string& text = getString(key);
    // Fewer than two characters cannot hold an enclosing pair.
    if (text.size() < 2) notSetProperly(key);
    // The enclosing characters are dropped whatever they are: {1,2}, [1,2] and (1,2) all work.
    std::string inner = text.substr(1, text.size() - 2);
    std::vector<int> list;
    std::size_t pos = 0;
    while (true) {
        std::size_t comma = inner.find(',', pos);
        std::string element =
            inner.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        std::size_t first = element.find_first_not_of(' ');
        std::size_t last = element.find_last_not_of(' ');
        // An empty or blank element fails, as in "{1,,2}" or "{}", so the list is never empty.
        if (first == std::string::npos) notSetProperly(key);
        int value = 0;
        if (!parseInt(element.substr(first, last - first + 1), value)) notSetProperly(key);
        list.push_back(value);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return list;
}

}  // namespace talvora
