// The names of the characteristic files as the settings record holds them (FormFiltrAmp_Name,
// FormFiltrGrD_Name): code page 1251, one byte per character, at most kFileNameCapacity - 1
// characters and a terminating zero. The program hands names around as UTF-8, which is also how
// the file system spells them; these functions convert at the record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/channel_settings.h"

namespace mirel {

using FileNameField = char[kFileNameCapacity];

// True when the record can hold the UTF-8 name: every character exists in code page 1251, none is
// a zero, and there are at most kFileNameCapacity - 1 of them.
bool FitsFileNameField(std::string_view utf8);

// The name a field holds, in UTF-8.
std::string FileNameText(const FileNameField& field);

// Stores the UTF-8 name in field; false, and the field unchanged, when it does not fit.
bool SetFileName(FileNameField& field, std::string_view utf8);

// The files of the working folder that match pattern (ListFiles) and whose names the record can
// hold, so that every name offered can be stored.
std::vector<std::string> ListCharacteristicFiles(const std::string& pattern);

}  // namespace mirel
