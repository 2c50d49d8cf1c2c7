/*
 * Text helpers for console input and for messages. splitAtSpaces and readLine break input into
 * lines and words. printableText walks a text one UTF-8 sequence at a time through
 * printableSequence and escapes what is not printable; quotedText wraps that in quotes at 40
 * characters. numberArgument parses decimal digits itself, so a value beyond long long is still
 * told apart from a text that is no number.
 */
#include "main/Text.h"

#include <cstdio>
#include <limits>

namespace talvora {

std::vector<std::string> splitAtSpaces(const std::string& text) {
    std::vector<std::string> words;
    std::size_t pos = 0;
    // Each space ends a word, so "a  b " gives "a", "", "b", "" before the trailing empty word is
    // dropped. "   " gives four empty words, and all are dropped.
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
    // Only one carriage return, at the very end, is dropped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

namespace {

// Length of the well-formed UTF-8 sequence at `pos` that encodes a printable character, or 0.
std::size_t printableSequence(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    // DEL (0x7f) is not in this range and falls through to the invalid case.
    if (lead >= 0x20 && lead < 0x7f) return 1;
    std::size_t length = 0;
    unsigned int code = 0;
    // Leads 0xc0 and 0xc1 could only start overlong two-byte forms, so leaving them out here
    // spares the overlong test below a two-byte case.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0fu;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;  // an ASCII control character, a stray continuation byte or an invalid lead
    }
    // A sequence cut off by the text's end is refused. Only its lead byte is escaped, and the
    // bytes after it are then judged one by one.
    if (pos + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xc0u) != 0x80u) return 0;
        code = (code << 6) | (byte(pos + i) & 0x3fu);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xd800 && code <= 0xdfff;
    // C1 controls are U+0080 to U+009F, the two-byte forms 0xc2 0x80 to 0xc2 0x9f.
    const bool c1Control = code >= 0x80 && code < 0xa0;
    // A lead of 0xf4 followed by 0x90 or more decodes above U+10FFFF and is refused here.
    if (overlong || surrogate || c1Control || code > 0x10ffff) return 0;
    return length;
}

}  // namespace

// The limit counts characters, not bytes: a multi-byte character and a \xNN escape each count as
// one. With limit 0, a non-empty text gives just "...".
std::string printableText(std::string_view text, std::size_t limit) {
    std::string shown;
    std::size_t characters = 0;
    std::size_t pos = 0;
    while (pos < text.size() && characters < limit) {
        const std::size_t length = printableSequence(text, pos);
        if (length > 0) {
            shown.append(text.substr(pos, length));
            pos += length;
        } else {
            char code[8];
            // The escape takes four characters plus the terminating NUL, so eight bytes are
            // enough; byte 0x1b becomes \x1b.
            std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(text[pos]));
            shown += code;
            ++pos;
        }
        ++characters;
    }
    // "..." is added only when bytes remain unread, so a text of exactly limit characters is not
    // marked as cut.
    if (pos < text.size()) shown += "...";
    return shown;
}

long long numberArgument(std::string_view text, long long low, long long high) {
    const bool negative = text.starts_with('-');
    const std::string_view digits = text.substr(negative ? 1 : 0);
    // Both "" and a lone "-" come here; a leading "+" fails in the digit loop instead.
    if (digits.empty()) throw NumberError("Not a whole number: " + quotedText(text));
    // Digits beyond what a long long holds are a number all the same, only out of every range.
    constexpr unsigned long long LIMIT = std::numeric_limits<unsigned long long>::max();
    bool huge = false;
    unsigned long long magnitude = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') throw NumberError("Not a whole number: " + quotedText(text));
        const unsigned digit = static_cast<unsigned>(c - '0');
        // magnitude * 10 + digit would exceed LIMIT exactly when magnitude > (LIMIT - digit) / 10.
        // Once that is true, magnitude stops changing, but the loop keeps checking the remaining
        // characters, so "99999999999999999999x" is still "Not a whole number".
        if (magnitude > (LIMIT - digit) / 10) huge = true;
        if (!huge) magnitude = magnitude * 10 + digit;
    }
    // The value, as far as a long long holds it; beyond that it lies outside every range.
    constexpr unsigned long long LARGEST = std::numeric_limits<long long>::max();
    // A negative number may go one further: magnitude 9223372036854775808 with "-" fits and
    // becomes the smallest long long, which cannot be written as a negated long long.
    const bool fits = !huge && magnitude <= LARGEST + (negative ? 1 : 0);
    long long value = 0;
    if (fits)
        value = !negative                  ? static_cast<long long>(magnitude)
                : magnitude == LARGEST + 1 ? std::numeric_limits<long long>::min()
                                           : -static_cast<long long>(magnitude);
    // A number too big for long long is too large or too small by its sign alone, whatever high
    // and low are; "-0" gives 0.
    if ((!fits && !negative) || (fits && value > high))
        throw NumberError("Number too large for its field: " + quotedText(text) + " (at most " +
                          std::to_string(high) + ")");
    if ((!fits && negative) || (fits && value < low))
        throw NumberError("Number too small for its field: " + quotedText(text) + " (at least " +
                          std::to_string(low) + ")");
    return value;
}

std::string quotedText(std::string_view text) {
    // The cut happens inside the quotes, so a long text reads as "first forty characters...".
    constexpr std::size_t LIMIT = 40;
    std::string quoted = "\"";
    quoted += printableText(text, LIMIT);
    quoted += '"';
    return quoted;
}

}  // namespace talvora
