/*
 * Checks that Main::splitWords splits only on single spaces: runs of spaces give empty words and a
 * leading space gives an empty first word. Trailing spaces are dropped, an empty line gives one
 * empty word, and tabs do not split.
 */
#include <gtest/gtest.h>

#include "main/Main.h"

namespace talvora {
namespace {

TEST(SplitWords, SingleSpacesOnly) {
    using W = std::vector<std::string>;
    struct Case {
        const char* line;
        W words;
    } cases[] = {
        {"usermove e2e4", W{"usermove", "e2e4"}},
        {"a  b", W{"a", "", "b"}},
        {" a", W{"", "a"}},
        {"a   ", W{"a"}},
        {"    ", W{}},
        {"", W{""}},
        {"a\tb", W{"a\tb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.line + "'");
        EXPECT_EQ(Main::splitWords(c.line), c.words);
    }
}

}  // namespace
}  // namespace talvora
