// A profile file as lines of text, read and edited the way the Windows profile functions do:
// the first section and the first key of a name win, names compare without case, comments
// and the layout of untouched lines survive a rewrite. Internal to the platform library.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

class IniText {
  public:
    explicit IniText(const std::string& content);
    std::string str() const;

    std::vector<std::string> section_names() const;
    // Empty optional: no such section.
    std::optional<std::vector<std::string>> key_names(std::string_view section) const;
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    void set(std::string_view section, std::string_view key, std::string_view value);
    // Both return false when there was nothing to remove.
    bool remove_key(std::string_view section, std::string_view key);
    bool remove_section(std::string_view section);

  private:
    int find_section(std::string_view name) const; // header line, or -1
    int section_end(int header) const;             // one past its last line
    int find_key(int header, std::string_view key) const;
    std::vector<std::string> lines_;
    const char* eol_ = "\n";
};

bool equal_nocase(std::string_view a, std::string_view b);

} // namespace platform::detail
