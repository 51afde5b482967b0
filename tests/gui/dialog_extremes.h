// Driving a dialog's fields to the ends of their ranges as the operator does, for the suites that
// look at the widest values the boxes show.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "dialogs/dialog_model.h"

namespace mirel::test {

// Typed texts beyond every numeric field's range: a decimal field reads them as far beyond its
// bounds, the hybrid code reads the digits before the e as the ends of a 16-bit number.
inline constexpr const char* kBelowEveryRange = "-32768e9";
inline constexpr const char* kAboveEveryRange = "32767e9";

// Every field of the dialog, column by column and group by group, nested groups included.
std::vector<Field*> FieldsOf(const DialogModel& dialog);

// Types the text over the content of the field's edit box in the dialog's window, key by key, then
// leaves the box, so that it shows what the field took.
void TypeInto(QWidget& window, Field& field, const std::string& text);

// The same for every numeric field (a field with arrows) of the dialog.
void TypeIntoNumericFields(QWidget& window, const DialogModel& dialog, const std::string& text);

}  // namespace mirel::test
