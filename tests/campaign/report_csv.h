// Reading a campaign report's CSV back, for the tests that check it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace mirel::campaign::test {

// Records by RFC 4180: fields separated by commas, records ended by CR LF, quoted fields with
// doubled quotes. A bare line feed or quote outside a quoted field fails the test.
inline std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> records(1);
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"' && field.empty()) {
      quoted = true;
    } else if (c == ',') {
      records.back().push_back(std::exchange(field, {}));
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      records.back().push_back(std::exchange(field, {}));
      records.emplace_back();
      ++i;
    } else {
      EXPECT_TRUE(c != '\n' && c != '"') << "unquoted special character at " << i;
      field += c;
    }
  }
  EXPECT_TRUE(field.empty() && records.back().empty()) << "the last record has no CR LF";
  records.pop_back();
  return records;
}

// The items of a list field.
inline std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> items;
  if (text.empty()) return items;
  size_t begin = 0;
  for (size_t end = text.find(separator); end != std::string::npos;
       end = text.find(separator, begin)) {
    items.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  items.push_back(text.substr(begin));
  return items;
}

}  // namespace mirel::campaign::test
