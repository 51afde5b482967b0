#include "remote/file_name_rules.h"

#include <filesystem>
#include <system_error>

namespace mirel::remote {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWithWithoutCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  const std::string_view tail = text.substr(text.size() - end.size());
  for (size_t i = 0; i < end.size(); ++i)
    if (Lower(tail[i]) != Lower(end[i])) return false;
  return true;
}

}  // namespace

bool IsPlainFileName(std::string_view name, std::string_view extension) {
  if (name.size() <= extension.size() || !EndsWithWithoutCase(name, extension)) return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

ScpiError FileFaultError(const std::string& name, FileFault fault, const std::string& problem,
                         std::string& detail) {
  detail = name;
  switch (fault) {
    case FileFault::kNone:
      detail.clear();
      return ScpiError::kNoError;
    case FileFault::kMissing:
      return ScpiError::kFileNameNotFound;
    case FileFault::kNotRegular:
    case FileFault::kLink:
      detail += ": " + problem;
      return ScpiError::kIllegalParameterValue;
    case FileFault::kSystem:
      break;
  }
  detail += ": " + problem;
  return ScpiError::kExecutionError;
}

std::string WorkingFolderPath(const std::string& name) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? name : (folder / name).string();
}

}  // namespace mirel::remote
