/*
 * Tests of ConfigFile, the reader of the program's key = value configuration. They cover how a
 * line is split into key and value, which lines or files are refused, how values turn into
 * integers, booleans and integer lists, and the exact error messages. A text the parser cannot
 * read raises ConfigFileError. Asking for a value that is missing or badly formed raises
 * FatalConfigError. Every case builds its file from text with fromText except the last two tests,
 * which open files on disk.
 */
#include <gtest/gtest.h>

#include "main/ConfigFile.h"
#include "support/Process.h"

namespace talvora {
namespace {

struct LineCase {
    const char* text;
    const char* key;
    // Each case is a one-line file, and key is looked up after parsing.
    const char* value;  // nullptr: the key must be absent
};

// Lines that read well, and what they give.
TEST(ConfigFileSyntax, AcceptedLines) {
    // Spaces around the key and value are trimmed, but tabs are not: "Key\t = x" keeps the tab in
    // its key. The value ends at the next '=', so "A=B=C" gives B. A line whose first character is
    // '/' is a comment and gives no entry, while '#' starts an ordinary key.
    const LineCase cases[] = {
        {"BoardStructure = BitBoard ", "BoardStructure", "BitBoard"},
        {"  Key   =   value with spaces  ", "Key", "value with spaces"},
        {"A=B=C", "A", "B"},
        {"Key\t = x", "Key\t", "x"},
        {"Key = \tx\t", "Key", "\tx\t"},
        {"<OptionalValue>Algorithm.OpenBook.Default = true",
         "<OptionalValue>Algorithm.OpenBook.Default", "true"},
        {"#NotAComment = 1", "#NotAComment", "1"},
        {"// comment = ignored", "// comment", nullptr},
        {"/ also a comment", "/ also a comment", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ConfigFile file = ConfigFile::fromText(std::string(c.text) + "\n");
        // A comment line must leave the file with no entries at all.
        if (c.value == nullptr) {
            EXPECT_FALSE(file.contains(c.key));
            EXPECT_EQ(file.size(), 0u);
        } else {
            ASSERT_TRUE(file.contains(c.key));
            EXPECT_EQ(file.getString(c.key), c.value);
        }
    }
}

TEST(ConfigFileSyntax, TabKeptInKeySoTabFreeNameIsMissing) {
    ConfigFile file = ConfigFile::fromText("Key\t= 1\n");
    EXPECT_FALSE(file.contains("Key"));
    EXPECT_THROW(file.getString("Key"), FatalConfigError);
}

// A line without '=', a line of spaces only, a comment not in the first column, an empty key or an
// empty value each fail the whole file. The last case shows that one bad line spoils a file whose
// earlier lines were good.
TEST(ConfigFileSyntax, RejectedFiles) {
    const char* cases[] = {
        "NoEqualsSign\n", "   \n",          " // indented comment\n",
        "Key =\n",        "Key =    \n",    " = value\n",
        "=value\n",       "Key == value\n", "Good = 1\nBad line\n",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ConfigFile::fromText(text), ConfigFileError);
    }
}

TEST(ConfigFileSyntax, LineEndsAndEmptyLines) {
    // \r\n, a lone \r and \n each end a line, truly empty lines are skipped, and the last line
    // needs no line end.
    ConfigFile file = ConfigFile::fromText("A = 1\r\nB = 2\rC = 3\n\n\r\nD = 4");
    EXPECT_EQ(file.getString("A"), "1");
    EXPECT_EQ(file.getString("B"), "2");
    EXPECT_EQ(file.getString("C"), "3");
    EXPECT_EQ(file.getString("D"), "4");
    EXPECT_EQ(file.size(), 4u);
}

TEST(ConfigFileSyntax, LastKeyWins) {
    // A repeated key is not an error; the later line replaces the earlier value.
    ConfigFile file = ConfigFile::fromText("A = 1\nA = 2\n");
    EXPECT_EQ(file.getInt("A"), 2);
}

// getInt takes exactly the signed 32-bit range. 2147483648, a fraction, a bare '-', trailing
// letters and a leading '+' are refused, and the message names the key.
TEST(ConfigFileValues, Integers) {
    ConfigFile file = ConfigFile::fromText(
        "A = 42\nB = -17\nC = 2147483647\nD = -2147483648\nE = 2147483648\nF = 1.5\nG = -\n"
        "H = 12abc\nI = +5\n");
    EXPECT_EQ(file.getInt("A"), 42);
    EXPECT_EQ(file.getInt("B"), -17);
    EXPECT_EQ(file.getInt("C"), 2147483647);
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    EXPECT_EQ(file.getInt("D"), -2147483647 - 1);
    for (const char* key : {"E", "F", "G", "H", "I"}) {
        SCOPED_TRACE(key);
        try {
            file.getInt(key);
            FAIL() << "accepted";
        } catch (const FatalConfigError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Error in config file. Value ") + key + " not set properly.");
        }
    }
}

// yes, on and true are true and no, off and false are false, whatever the letter case. Digits and
// near-miss words are refused.
TEST(ConfigFileValues, Booleans) {
    ConfigFile file = ConfigFile::fromText(
        "a = Yes\nb = ON\nc = False\nd = true\ne = no\nf = off\ng = 1\nh = 0\ni = yess\n");
    EXPECT_TRUE(file.getBoolean("a"));
    EXPECT_TRUE(file.getBoolean("b"));
    EXPECT_FALSE(file.getBoolean("c"));
    EXPECT_TRUE(file.getBoolean("d"));
    EXPECT_FALSE(file.getBoolean("e"));
    EXPECT_FALSE(file.getBoolean("f"));
    for (const char* key : {"g", "h", "i"}) EXPECT_THROW(file.getBoolean(key), FatalConfigError);
}

// The first and last characters are dropped as brackets whatever they are, so {}, [] and () all
// work. An empty list, an empty element and a non-number are refused, and spaces around a number
// are allowed.
TEST(ConfigFileValues, IntegerLists) {
    ConfigFile file = ConfigFile::fromText(
        "a = {1, 2, 3}\nb = [1,2,3]\nc = (1,2,3)\nd = 123\ne = {}\nf = {1,,2}\ng = {1, x}\n"
        "h = { -5 }\ni = x\n");
    EXPECT_EQ(file.getIntList("a"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(file.getIntList("b"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(file.getIntList("c"), (std::vector<int>{1, 2, 3}));
    // Without enclosing characters the first and last digits are lost.
    EXPECT_EQ(file.getIntList("d"), (std::vector<int>{2}));
    EXPECT_EQ(file.getIntList("h"), (std::vector<int>{-5}));
    for (const char* key : {"e", "f", "g", "i"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(file.getIntList(key), FatalConfigError);
    }
}

TEST(ConfigFileValues, MissingKeyMessage) {
    ConfigFile file = ConfigFile::fromText("A = 1\n");
    try {
        file.getInt("Evaluator.LazyEval");
        FAIL() << "found";
    } catch (const FatalConfigError& e) {
        EXPECT_STREQ(e.what(), "Error in config file. Value Evaluator.LazyEval not found.");
    }
}

TEST(ConfigFileValues, TrimHelpers) {
    EXPECT_EQ(ConfigFile::trimLeft("  a b "), "a b ");
    EXPECT_EQ(ConfigFile::trimRight("  a b "), "  a b");
    EXPECT_EQ(ConfigFile::trimLeft("\ta"), "\ta");
    // A string of only spaces, or an empty one, throws instead of trimming to nothing.
    EXPECT_THROW(ConfigFile::trimLeft("   "), ConfigFileError);
    EXPECT_THROW(ConfigFile::trimRight(""), ConfigFileError);
}

TEST(ConfigFileRead, MissingFileFails) {
    test::TempDir dir;
    EXPECT_THROW(ConfigFile((dir / "nothing.config").string()), ConfigFileError);
}

// Reads data/Talvora.config from the source tree, so this fails if the shipped file loses any of
// these keys or values.
TEST(ConfigFileRead, ShippedConfigurationReads) {
    ConfigFile file((test::sourceDir() / "data" / "Talvora.config").string());
    EXPECT_EQ(file.getString("BoardStructure"), "BitBoard");
    EXPECT_EQ(file.getString("LogicalProcessorsCount"), "Auto");
    EXPECT_EQ(file.getInt("Evaluator.Material.PawnScore"), 100);
    EXPECT_EQ(file.getInt("TranspositionTableMemory(MB)"), 16);
    EXPECT_EQ(file.getIntList("Evaluator.PositionTable.PawnScore.Line2").size(), 8u);
}

}  // namespace
}  // namespace talvora
