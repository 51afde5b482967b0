#include "commands/characteristic_file.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "commands/c_locale.h"
#include "commands/file_names.h"
#include "platform/files.h"
#include "platform/number_text.h"

namespace mirel {
namespace {

// Characters of a file read in text mode: a carriage return directly before a line feed is
// dropped, so CR LF files read like LF files.
class TextReader {
 public:
  explicit TextReader(std::FILE* file) : file_(file) {}

  int Get() {
    const int c = std::getc(file_);
    if (c != '\r') return c;
    const int next = std::getc(file_);
    if (next == '\n') return '\n';
    if (next != EOF) std::ungetc(next, file_);
    return c;
  }

  void SkipLine() {
    int c;
    do {
      c = Get();
    } while (c != EOF && c != '\n');
  }

 private:
  std::FILE* file_;
};

bool IsMarkLine(int c) { return c == '=' || c == '!'; }
bool EndsDataText(int c) { return c == EOF || c == '\n' || c == '\r' || c == '!'; }

// Reads points up to the end line. The first character of a data line is kept whatever it is, so
// an empty line joins the next line to it.
int16_t ReadPoints(TextReader& reader, CharacteristicTable& table) {
  for (;;) {
    int c = reader.Get();
    if (c == EOF) return kReadBadFormat;  // the end line is missing
    if (IsMarkLine(c)) {
      if (table.count > 0) return kReadOk;
      reader.SkipLine();
      continue;
    }
    char text[kMaxDataLineLength + 1];
    int length = 0;
    text[length++] = static_cast<char>(c);
    while (!EndsDataText(c = reader.Get())) {
      if (length == kMaxDataLineLength) return kReadBadFormat;
      text[length++] = static_cast<char>(c);
    }
    text[length] = '\0';
    float frequency;
    float value;
    if (std::sscanf(text, "%g %g", &frequency, &value) == 2) {
      // An infinite or undefined number ("1e400", "nan", "inf") would make the whole response
      // undefined: the file is broken.
      if (!std::isfinite(frequency) || !std::isfinite(value)) return kReadBadFormat;
      if (table.count == kCharacteristicCapacity) return kReadTooManyPoints;
      table.frequency_Hz[table.count] = frequency;
      table.value[table.count] = value;
      ++table.count;
    }
  }
}

int16_t CheckPoints(const CharacteristicTable& table) {
  for (int i = 1; i < table.count; ++i) {
    if (!(table.frequency_Hz[i] > table.frequency_Hz[i - 1])) return kReadNotAscending;
  }
  // A single point gives no slope to interpolate with.
  return table.count < 2 ? kReadBadFormat : kReadOk;
}

}  // namespace

int16_t ReadCharacteristicFile(const char* path, CharacteristicTable& table) {
  table.count = 0;
  const OpenedFile file = OpenRegularFile(path, FileAccess::kRead);
  if (!file) return kReadCannotOpen;
  TextReader reader(file.Stream());
  int16_t result;
  {
    ScopedCLocale cLocale;
    result = ReadPoints(reader, table);
  }
  if (std::ferror(file.Stream())) result = kReadCannotOpen;
  if (result == kReadOk) result = CheckPoints(table);
  if (result != kReadOk) table.count = 0;
  return result;
}

int16_t ReadRecordedCharacteristicFile(std::string_view name, CharacteristicTable& table) {
  if (!FitsFileNameField(name)) {
    table.count = 0;
    return kReadCannotOpen;
  }
  return ReadCharacteristicFile(std::string(name).c_str(), table);
}

std::string CharacteristicFileFailure(Characteristic kind, int16_t result) {
  const char* name = kind == Characteristic::Amplitude ? "АЧХ" : "ГВП";
  switch (result) {
    case kReadCannotOpen:
      return FormatC("АВАРИЯ! Файл характеристики %s переприёмных участков не может быть открыт",
                     name);
    case kReadBadFormat:
      return FormatC("АВАРИЯ! Не верный формат файла характеристики %s переприёмных участков",
                     name);
    case kReadTooManyPoints:
      return FormatC("АВАРИЯ! Слишком длинный файл характеристики %s переприёмных участков", name);
    default:
      return FormatC(
          "АВАРИЯ! Частоты в файле характеристики %s переприёмных участков не упорядочены", name);
  }
}

}  // namespace mirel
