/*
 * Prints floats with a digit after the point, in fixed or scientific notation chosen by magnitude,
 * and prints integer scores through it in pawn units.
 */
#include "engine/search/ScoreText.h"

#include <charconv>

namespace talvora {

std::string floatText(float value) {
    // Plain decimals in the usual range and "E" exponents outside it, always with a digit after
    // the point.
    char buffer[64];
    const float magnitude = value < 0 ? -value : value;
    // Zero and magnitudes from 0.001 up to just below 10^7 print fixed; 1e7 itself goes
    // scientific.
    const bool plain = magnitude == 0.0f || (magnitude >= 1e-3f && magnitude < 1e7f);
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value,
                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    if (plain) {
        if (text.find('.') == std::string::npos) text += ".0";
        return text;
    }
    const std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    // Scientific output such as "1e+07" splits into "1" and an exponent that stoi reads as 7,
    // giving "1.0E7".
    const int exponent = std::stoi(text.substr(e + 1));
    if (mantissa.find('.') == std::string::npos) mantissa += ".0";
    return mantissa + "E" + std::to_string(exponent);
}

std::string scoreText(int value, int pawnScore) {
    return floatText(static_cast<float>(value) / static_cast<float>(pawnScore));
}

}  // namespace talvora
