#include "dialog_extremes.h"

#include <QLineEdit>
#include <QTest>
#include <stdexcept>

namespace mirel::test {
namespace {

void CollectFields(const GroupBox& group, std::vector<Field*>& fields) {
  for (DialogElement* child : group.Children()) {
    if (child->Kind() == DialogElementKind::Field) fields.push_back(static_cast<Field*>(child));
    if (child->Kind() == DialogElementKind::Group)
      CollectFields(*static_cast<const GroupBox*>(child), fields);
  }
}

}  // namespace

std::vector<Field*> FieldsOf(const DialogModel& dialog) {
  std::vector<Field*> fields;
  for (const std::vector<GroupBox*>& column : dialog.Columns()) {
    for (const GroupBox* group : column) CollectFields(*group, fields);
  }
  return fields;
}

void TypeInto(QWidget& window, Field& field, const std::string& text) {
  auto* edit = window.findChild<QLineEdit*>(QString::fromStdString(field.Name()));
  if (edit == nullptr) throw std::logic_error("no edit box " + field.Name());
  edit->selectAll();
  QTest::keyClicks(edit, QString::fromStdString(text));
  field.Leave();
}

void TypeIntoNumericFields(QWidget& window, const DialogModel& dialog, const std::string& text) {
  for (Field* field : FieldsOf(dialog)) {
    if (field->HasArrows()) TypeInto(window, *field, text);
  }
}

}  // namespace mirel::test
