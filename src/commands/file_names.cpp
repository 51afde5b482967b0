#include "commands/file_names.h"

#include <algorithm>
#include <optional>

#include "platform/cp1251.h"
#include "platform/files.h"

namespace mirel {
namespace {

// The name's bytes in code page 1251, or nothing when the field cannot hold it. A character the
// code page lacks, or a byte that is not UTF-8, does not come back from the round trip.
std::optional<std::string> FieldBytes(std::string_view utf8) {
  std::string bytes = Utf8ToCp1251(utf8);
  const bool fits = bytes.size() < kFileNameCapacity && bytes.find('\0') == std::string::npos &&
                    Cp1251ToUtf8(bytes) == utf8;
  return fits ? std::optional<std::string>(std::move(bytes)) : std::nullopt;
}

}  // namespace

bool FitsFileNameField(std::string_view utf8) { return FieldBytes(utf8).has_value(); }

std::string FileNameText(const FileNameField& field) {
  return Cp1251ToUtf8(std::string_view(field, std::find(field, field + kFileNameCapacity, '\0')));
}

bool SetFileName(FileNameField& field, std::string_view utf8) {
  const std::optional<std::string> bytes = FieldBytes(utf8);
  if (!bytes) return false;
  std::fill(std::begin(field), std::end(field), '\0');
  std::copy(bytes->begin(), bytes->end(), field);
  return true;
}

std::vector<std::string> ListCharacteristicFiles(const std::string& pattern) {
  std::vector<std::string> names = ListFiles(pattern);
  std::erase_if(names, [](const std::string& name) { return !FitsFileNameField(name); });
  return names;
}

}  // namespace mirel
