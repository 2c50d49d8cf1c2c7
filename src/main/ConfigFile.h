#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace talvora {

// A configuration file could not be read or one of its lines is malformed.
class ConfigFileError final : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A key is missing or its value has the wrong form. Such an error is fatal: it travels up to the
// program entry, which reports the message and ends the process with status -1.
class FatalConfigError final : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Read-only "key = value" configuration, read once into memory.
class ConfigFile final {
  public:
    // Reads the whole file; throws ConfigFileError when it is missing, unreadable or malformed.
    explicit ConfigFile(const std::string& fileName);

    // Parses text in the file syntax (used by the file constructor and by tests).
    static ConfigFile fromText(const std::string& text);

    bool contains(const std::string& key) const noexcept;
    const std::string& getString(const std::string& key) const;
    int getInt(const std::string& key) const;
    bool getBoolean(const std::string& key) const;
    std::vector<int> getIntList(const std::string& key) const;

    // Strip leading / trailing space characters (tabs are kept); throw ConfigFileError on a text
    // that is empty or holds only spaces.
    static std::string trimLeft(const std::string& text);
    static std::string trimRight(const std::string& text);

    // Decimal 32-bit integer with an optional leading "-"; false when the text is anything else.
    static bool parseInt(const std::string& text, int& value) noexcept;

    std::size_t size() const noexcept { return values_.size(); }

  private:
    ConfigFile() = default;
    void parse(const std::string& text);
    [[noreturn]] static void notFound(const std::string& key);
    [[noreturn]] static void notSetProperly(const std::string& key);

    std::map<std::string, std::string> values_;
};

}  // namespace talvora
