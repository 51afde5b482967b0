// Characteristic files of the re-reception sections: text files of (frequency, value) points, the
// amplitude response in dB (".cma") or the group delay in ms (".cmd").
//
// Layout: lines whose first character is '=' or '!' are comments until the first point has been
// read, and end the data after it; the end line is required. Every other line, up to a line feed,
// carriage return or '!', is a data line of at most 79 characters read as "%g %g"; lines that do
// not hold two numbers are ignored; a number that is not finite makes the file invalid. CR LF reads
// like LF. Frequencies must strictly ascend.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirel {

inline constexpr int kCharacteristicCapacity = 512;
inline constexpr int kMaxDataLineLength = 79;

struct CharacteristicTable {
  std::array<float, kCharacteristicCapacity> frequency_Hz{};
  std::array<float, kCharacteristicCapacity> value{};
  int16_t count = 0;  // 0 after a failed read: the table is unusable
};

// Results of a read.
inline constexpr int16_t kReadOk = 1;
inline constexpr int16_t kReadCannotOpen = -1;  // missing, unreadable, or not a regular file
// A data line of 80 characters or more, a number that is not finite, no end line, or fewer than two
// points.
inline constexpr int16_t kReadBadFormat = -2;
inline constexpr int16_t kReadTooManyPoints = -3;
inline constexpr int16_t kReadNotAscending = -4;

// Reads the file at path (relative names from the working folder) into table, replacing it.
int16_t ReadCharacteristicFile(const char* path, CharacteristicTable& table);

// Reads the file of a name as the settings record holds it (UTF-8). A name the record cannot hold
// (FitsFileNameField) gives kReadCannotOpen and an unusable table.
int16_t ReadRecordedCharacteristicFile(std::string_view name, CharacteristicTable& table);

enum class Characteristic { Amplitude, GroupDelay };  // "АЧХ", "ГВП"

// The alarm text of a failed read (result < 0) of a characteristic file of kind, such as
// "АВАРИЯ! Файл характеристики АЧХ переприёмных участков не может быть открыт".
std::string CharacteristicFileFailure(Characteristic kind, int16_t result);

}  // namespace mirel
