#include "gui/dialog_view.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/dialog_widgets.h"

namespace mirel {
namespace {

// The dialog's text is as large as its contents allow within the client area.
constexpr int kLargestFontPixels = 11;
constexpr int kSmallestFontPixels = 9;
// Qt has no colour role for the desktop; this is the classic desktop colour.
const QColor kDesktopColour(0, 128, 128);
// A field takes four grid columns: caption, edit box, arrows, unit.
constexpr int kCellColumns = 4;
constexpr int kButtonMinimumWidth = 75;

QString ToQt(const std::string& text) { return QString::fromStdString(text); }
QColor ToQt(Rgb color) { return {color.red, color.green, color.blue}; }

QString ChildName(const DialogElement& element, const char* suffix) {
  return ToQt(element.Name()) + QLatin1String(suffix);
}

// The text colour of every state (active, inactive, disabled window) of a widget and, by
// inheritance, of its children that set none.
void SetTextColour(QWidget& widget, QColor colour) {
  QPalette palette = widget.palette();
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(role, colour);
  widget.setPalette(palette);
}

// Forgets the sizes that the layout and the layouts and widgets within it measured.
void Invalidate(QLayoutItem& item) {
  item.invalidate();
  if (QLayout* layout = item.layout()) {
    for (int i = 0; QLayoutItem* child = layout->itemAt(i); ++i) Invalidate(*child);
  }
}

// What the arrows and the arrow keys of a field do.
std::function<void(int)> Stepper(Field& field) {
  return [&field](int direction) { direction > 0 ? field.Up() : field.Down(); };
}

void SetGridSpacing(QGridLayout& grid) {
  grid.setHorizontalSpacing(3);
  grid.setVerticalSpacing(2);
}

}  // namespace

DialogView::DialogView(DialogModel& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      model_(model) {
  setWindowTitle(ToQt(model.Caption()));
  if (model.DesktopBackground()) {
    QPalette desktop = palette();
    desktop.setColor(QPalette::Window, kDesktopColour);
    setPalette(desktop);
    setAutoFillBackground(true);
  }

  auto* window = new QVBoxLayout(this);
  window->setContentsMargins(6, 6, 6, 6);
  window->setSpacing(6);
  auto* columns = new QHBoxLayout;
  columns->setSpacing(4);
  // The groups stand at the top of their column; a bevelled panel fills the column's height.
  for (const std::vector<GroupBox*>& groups : model.Columns()) {
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    columns_.emplace_back();
    bool filled = false;
    for (GroupBox* group : groups) {
      const bool bevelled = group->Border() == GroupBox::Frame::Bevel;
      column->addWidget(BuildGroup(*group), bevelled ? 1 : 0);
      filled = filled || bevelled;
    }
    if (!filled) column->addStretch(1);
    columns->addLayout(column, 1);
  }
  window->addLayout(columns, 1);
  AddButtons(*window);
  for (size_t i = 1; i < tabOrder_.size(); ++i) setTabOrder(tabOrder_[i - 1], tabOrder_[i]);
  LinkCaptions();
  FitFont();
  setFixedSize(model.ClientWidth(), model.ClientHeight());

  for (const auto& [element, refresh] : refreshers_) refresh();
  model.SetChangeListener([this](const DialogElement& element) { Refresh(element); });
  // Hides the window and ends its modal loop; its close event finds the model closed already.
  model.SetCloseListener([this] { done(QDialog::Rejected); });
}

DialogView::~DialogView() {
  model_.SetChangeListener({});
  model_.SetCloseListener({});
}

// The largest font whose layout fits into the client area; every text but those of an explicit
// size follows the dialog's font.
void DialogView::FitFont() {
  const QSize client(model_.ClientWidth(), model_.ClientHeight());
  for (int pixels = kLargestFontPixels; pixels >= kSmallestFontPixels; --pixels) {
    QFont dialogFont = font();
    dialogFont.setPixelSize(pixels);
    setFont(dialogFont);
    AlignEditBoxes();
    Invalidate(*layout());
    const QSize needed = layout()->minimumSize();
    if (needed.width() <= client.width() && needed.height() <= client.height()) return;
  }
}

// In every group at the top level of a column of the dialog, the caption column is as wide as the
// widest caption there and the box column as the widest box, so that the boxes of the column and
// their arrows stand one below the other.
void DialogView::AlignEditBoxes() {
  const auto widest = [](const auto& widgets) {
    int width = 0;
    for (const QWidget* widget : widgets) width = std::max(width, widget->sizeHint().width());
    return width;
  };
  for (const ColumnGrids& column : columns_) {
    const int captionWidth = widest(column.captions);
    const int boxWidth = widest(column.valueBoxes);
    for (QGridLayout* grid : column.grids) {
      grid->setColumnMinimumWidth(0, captionWidth);
      grid->setColumnMinimumWidth(1, boxWidth);
    }
  }
}

void DialogView::Place() {
  if (!placed_) {
    adjustPosition(parentWidget());
    placed_ = true;
  }
  QPoint at = pos();
  if (const std::optional<int> left = model_.Left()) at.setX(*left);
  if (const std::optional<int> top = model_.Top()) at.setY(*top);
  move(at);
}

// Escape and every other cancel: the model closes, and its close listener ends the window.
void DialogView::reject() {
  if (model_.Shown())
    model_.Close();
  else
    QDialog::reject();
}

// The title bar's close box, and the close that ends the window: the window always closes.
void DialogView::closeEvent(QCloseEvent* event) {
  if (model_.Shown()) model_.Close();
  event->accept();
}

void DialogView::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (enter && plain) {
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget()))
      focused->click();
    else if (defaultButton_ != nullptr)
      defaultButton_->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

QWidget* DialogView::BuildGroup(GroupBox& group, bool nested) {
  QWidget* box = nullptr;
  if (!group.Title().empty() || group.Border() == GroupBox::Frame::Box) {
    box = new QGroupBox(ToQt(group.Title()));
  } else if (group.Border() == GroupBox::Frame::Bevel) {
    auto* panel = new QFrame;
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    box = panel;
  } else {
    box = new QWidget;
  }
  box->setObjectName(ToQt(group.Name()));
  auto* grid = new QGridLayout(box);
  SetGridSpacing(*grid);
  if (!nested) columns_.back().grids.push_back(grid);
  if (group.Border() == GroupBox::Frame::None && group.Title().empty())
    grid->setContentsMargins(0, 0, 0, 0);
  else
    grid->setContentsMargins(4, 2, 4, 3);
  const int columns = std::max(group.Columns(), 1);
  const std::vector<DialogElement*>& children = group.Children();
  // A bevelled panel gets more height than it needs: its rows stand in the middle of it, a little
  // apart.
  const bool bevelled = group.Border() == GroupBox::Frame::Bevel;
  const int firstRow = bevelled ? 1 : 0;
  for (size_t i = 0; i < children.size(); ++i) {
    const int index = static_cast<int>(i);
    AddElement(*grid, firstRow + index / columns, index % columns * kCellColumns, *children[i]);
  }
  if (columns > 1) {  // a table
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
  }
  if (bevelled) {
    grid->setVerticalSpacing(8);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(grid->rowCount(), 1);
  }
  refreshers_[&group] = [&group, box] {
    box->setEnabled(group.Enabled());
    SetTextColour(*box, ToQt(group.TextColor()));
  };
  return box;
}

void DialogView::AddElement(QGridLayout& grid, int row, int column, DialogElement& element) {
  switch (element.Kind()) {
    case DialogElementKind::Group:
      grid.addWidget(BuildGroup(static_cast<GroupBox&>(element), true), row, column, 1,
                     kCellColumns);
      break;
    case DialogElementKind::Field:
      AddField(grid, row, column, static_cast<Field&>(element));
      break;
    case DialogElementKind::CheckBox: {
      auto& check = static_cast<CheckBox&>(element);
      auto* box = new QCheckBox(ToQt(check.Caption()));
      box->setObjectName(ToQt(check.Name()));
      connect(box, &QCheckBox::clicked, this, [&check] { check.Click(); });
      refreshers_[&check] = [&check, box] { box->setChecked(check.Checked()); };
      grid.addWidget(box, row, column, 1, kCellColumns);
      Focusable(*box);
      break;
    }
    case DialogElementKind::RadioGroup:
      AddRadioGroup(grid, row, column, static_cast<RadioGroup&>(element));
      break;
    case DialogElementKind::ComboBox:
      AddComboBox(grid, row, column, static_cast<ComboBox&>(element));
      break;
    case DialogElementKind::Text:
      AddText(grid, row, column, static_cast<const TextLabel&>(element));
      break;
    case DialogElementKind::Picture: {
      const auto& picture = static_cast<const Picture&>(element);
      auto* drawn = new ProductPicture(picture.Width(), picture.Height());
      drawn->setObjectName(ToQt(picture.Name()));
      grid.addWidget(drawn, row, column, 1, kCellColumns, Qt::AlignHCenter);
      break;
    }
    case DialogElementKind::Button: {
      QPushButton* push = AddButton(static_cast<PushButton&>(element));
      grid.addWidget(push, row, column, 1, kCellColumns, Qt::AlignRight | Qt::AlignVCenter);
      break;
    }
  }
}

void DialogView::AddField(QGridLayout& grid, int row, int column, Field& field) {
  auto* caption = new CaptionLabel(ToQt(field.Caption()));
  caption->setObjectName(ChildName(field, ".caption"));
  caption->setTextFormat(Qt::PlainText);
  captions_.emplace_back(caption, &field);
  QWidget* box = AddValueBox(field);
  grid.setColumnStretch(column + kCellColumns - 1, 1);  // the room left over is after the unit
  if (field.BoxBelowCaption()) {
    auto* stack = new QVBoxLayout;
    stack->setSpacing(2);
    stack->addWidget(caption);
    stack->addWidget(box);
    grid.addLayout(stack, row, column, 1, kCellColumns);
    return;
  }

  ColumnGrids& columnGrids = columns_.back();
  const bool aligned = std::find(columnGrids.grids.begin(), columnGrids.grids.end(), &grid) !=
                       columnGrids.grids.end();
  grid.addWidget(caption, row, column);
  if (aligned) columnGrids.captions.push_back(caption);
  // A box without arrows and unit (a relay code) takes their cells too and keeps its own width.
  if (!field.HasArrows() && field.Unit().empty()) {
    grid.addWidget(box, row, column + 1, 1, kCellColumns - 1, Qt::AlignLeft);
    return;
  }
  grid.addWidget(box, row, column + 1);
  if (aligned) columnGrids.valueBoxes.push_back(box);
  if (field.HasArrows()) {
    auto* arrows = new ArrowPair(caption->text());
    arrows->UpButton()->setObjectName(ChildName(field, ".up"));
    arrows->DownButton()->setObjectName(ChildName(field, ".down"));
    arrows->onStep = Stepper(field);
    grid.addWidget(arrows, row, column + 2);
  }
  if (!field.Unit().empty()) {
    auto* unit = new QLabel(ToQt(field.Unit()));
    unit->setObjectName(ChildName(field, ".unit"));
    grid.addWidget(unit, row, column + 3);
  }
}

// The field's edit box, or its value label where the operator cannot edit it.
QWidget* DialogView::AddValueBox(Field& field) {
  QStringList widestTexts;
  for (const std::string& text : field.WidestTexts()) widestTexts.push_back(ToQt(text));
  if (!field.Editable()) {
    auto* value = new ValueLabel(std::move(widestTexts));
    value->setObjectName(ToQt(field.Name()));
    refreshers_[&field] = [&field, value] { value->setText(ToQt(field.Text())); };
    return value;
  }
  auto* edit = new FieldEdit(std::move(widestTexts));
  edit->setObjectName(ToQt(field.Name()));
  connect(edit, &QLineEdit::textEdited, this,
          [&field](const QString& text) { field.Edit(text.toStdString()); });
  edit->onLeft = [this, &field] {
    if (model_.Shown()) field.Leave();
  };
  if (field.HasArrows()) edit->onStep = Stepper(field);
  refreshers_[&field] = [&field, edit] { edit->setText(ToQt(field.Text())); };
  editBoxes_[&field] = edit;
  Focusable(*edit);
  return edit;
}

// The items fill the columns one after the other, from top to bottom.
void DialogView::AddRadioGroup(QGridLayout& grid, int row, int column, RadioGroup& radio) {
  QWidget* box = radio.Caption().empty() ? new QWidget : new QGroupBox(ToQt(radio.Caption()));
  box->setObjectName(ToQt(radio.Name()));
  auto* items = new QGridLayout(box);
  SetGridSpacing(*items);
  if (radio.Caption().empty()) items->setContentsMargins(0, 0, 0, 0);
  auto* group = new QButtonGroup(box);
  const int count = static_cast<int>(radio.Items().size());
  const int columns = std::max(radio.Columns(), 1);
  const int perColumn = (count + columns - 1) / columns;
  for (int i = 0; i < count; ++i) {
    auto* button = new QRadioButton(ToQt(radio.Items()[static_cast<size_t>(i)]));
    button->setObjectName(ChildName(radio, ("." + std::to_string(i)).c_str()));
    group->addButton(button, i);
    items->addWidget(button, i % perColumn, i / perColumn);
    Focusable(*button);
  }
  connect(group, &QButtonGroup::idClicked, this, [&radio](int id) { radio.Click(id); });
  refreshers_[&radio] = [&radio, group] {
    if (radio.Selected() >= 0) {
      group->button(radio.Selected())->setChecked(true);
      return;
    }
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons()) button->setChecked(false);
    group->setExclusive(true);
  };
  grid.addWidget(box, row, column, 1, kCellColumns);
}

void DialogView::AddComboBox(QGridLayout& grid, int row, int column, ComboBox& combo) {
  auto* caption = new QLabel(ToQt(combo.Caption()));
  caption->setObjectName(ChildName(combo, ".caption"));
  grid.addWidget(caption, row, column);
  auto* box = new QComboBox;
  box->setObjectName(ToQt(combo.Name()));
  box->setEditable(true);
  // The model keeps the list; typing neither adds to it nor completes from it, so that the text
  // the operator sees is always the text the model took.
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setCompleter(nullptr);
  for (const std::string& item : combo.Items()) box->addItem(ToQt(item));
  caption->setBuddy(box);
  connect(box->lineEdit(), &QLineEdit::textEdited, this,
          [&combo](const QString& text) { combo.Edit(text.toStdString()); });
  connect(box, &QComboBox::textActivated, this,
          [&combo](const QString& text) { combo.Edit(text.toStdString()); });
  refreshers_[&combo] = [&combo, box] {
    const QString text = ToQt(combo.Text());
    if (box->currentText() != text) {
      box->setCurrentIndex(box->findText(text, Qt::MatchExactly));
      box->setEditText(text);
    }
    QPalette colours = box->lineEdit()->palette();
    for (QPalette::ColorGroup state : {QPalette::Active, QPalette::Inactive})
      colours.setColor(state, QPalette::Text, ToQt(combo.TextColor()));
    box->lineEdit()->setPalette(colours);
  };
  grid.addWidget(box, row, column + 1, 1, kCellColumns - 1);
  grid.setColumnStretch(column + 1, 1);  // the box takes the room left over
  Focusable(*box);
}

void DialogView::AddText(QGridLayout& grid, int row, int column, const TextLabel& text) {
  const TextLabel::Look& look = text.Appearance();
  QLabel* label = look.fontPixelSize > 0 && !look.wordWrap ? new FittingLabel : new QLabel;
  label->setObjectName(ToQt(text.Name()));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(look.wordWrap);
  label->setAlignment((look.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
  // Only what the look asks for: the rest follows the dialog's font.
  QFont textFont;
  textFont.setBold(look.bold);
  if (look.fontPixelSize > 0) textFont.setPixelSize(look.fontPixelSize);
  if (look.serif) {
    textFont.setFamily(QStringLiteral("serif"));
    textFont.setStyleHint(QFont::Serif);
  }
  label->setFont(textFont);
  SetTextColour(*label, ToQt(look.color));
  // At least the model's width, so that a column of values lines up; more where the font needs it.
  if (look.width > 0) label->setMinimumWidth(look.width);
  refreshers_[&text] = [&text, label] { label->setText(ToQt(text.Text())); };
  grid.addWidget(label, row, column, 1, kCellColumns);
}

void DialogView::AddButtons(QVBoxLayout& window) {
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addStretch(1);
  for (PushButton* button : model_.Buttons()) row->addWidget(AddButton(*button));
  row->addStretch(1);
  window.addLayout(row);
}

QPushButton* DialogView::AddButton(PushButton& button) {
  auto* push = new QPushButton(ToQt(button.Caption()));
  push->setObjectName(ToQt(button.Name()));
  push->setMinimumWidth(kButtonMinimumWidth);
  // Enter is handled by keyPressEvent alone.
  push->setAutoDefault(false);
  if (button.IsDefault()) {
    push->setDefault(true);
    defaultButton_ = push;
  }
  connect(push, &QPushButton::clicked, this, [&button] { button.Click(); });
  Focusable(*push);
  return push;
}

void DialogView::Focusable(QWidget& widget) { tabOrder_.push_back(&widget); }

// Each caption names the edit box that the model gives the focus to when it is clicked.
void DialogView::LinkCaptions() {
  for (const auto& [caption, field] : captions_) {
    Field& target = field->CaptionClicked();
    const auto box = editBoxes_.find(&target);
    if (box == editBoxes_.end()) continue;
    caption->setBuddy(box->second);
    caption->onClicked = [this, field = field] {
      const auto clicked = editBoxes_.find(&field->CaptionClicked());
      if (clicked != editBoxes_.end()) clicked->second->setFocus(Qt::MouseFocusReason);
    };
  }
}

void DialogView::Refresh(const DialogElement& element) {
  const auto found = refreshers_.find(&element);
  if (found != refreshers_.end()) found->second();
}

}  // namespace mirel
