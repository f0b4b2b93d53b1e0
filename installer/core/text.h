// Small text helpers of the script reader.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace installer::text {

std::string_view trim(std::string_view s);
bool equal_nocase(std::string_view a, std::string_view b);
// Comma-separated fields, each trimmed.
std::vector<std::string> split_fields(std::string_view s);
// Decimal digits up to the first other character (none gives 0), saturating.
long read_number(std::string_view s);
bool valid_utf8(std::string_view s);
std::string latin1_to_utf8(std::string_view s);
bool has_control(std::string_view s);

} // namespace installer::text
