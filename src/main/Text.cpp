#include "main/Text.h"

namespace talvora {

std::vector<std::string> splitAtSpaces(const std::string& text) {
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (true) {
        const std::size_t space = text.find(' ', pos);
        if (space == std::string::npos) {
            words.push_back(text.substr(pos));
            break;
        }
        words.push_back(text.substr(pos, space - pos));
        pos = space + 1;
    }
    while (!words.empty() && words.back().empty()) words.pop_back();
    return words;
}

bool readLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace talvora
