// The window of a dialog model: built once from the model (its columns of group boxes side by
// side, the buttons in a row at the bottom, the model's client size, a border that cannot be
// resized), kept up to date through the model's change listener, and closed when the model
// closes. The operator's actions go to the model's elements; Escape and the title bar's close
// box close the dialog as DialogModel::Close does. Enter presses the focused button, else the
// model's default button; a dialog without one (the parameter dialogs, whose "Установить" shows
// them again) ignores Enter. In an edit box with arrows, the Up and Down keys step as the arrows.
//
// Every widget is named after its element (DialogElement::Name); a field's caption, arrows and
// unit add ".caption", ".up", ".down" and ".unit", a radio group's items ".0", ".1", ...
//
// Thread safety: user-interface thread only.
#pragma once

#include <QDialog>
#include <functional>
#include <unordered_map>
#include <vector>

#include "dialogs/dialog_model.h"

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace mirel {

class CaptionLabel;

class DialogView final : public QDialog {
  Q_OBJECT

 public:
  // Takes the model's change and close listeners until the window is destroyed, so a model has
  // one window at a time; the model must outlive the window.
  explicit DialogView(DialogModel& model, QWidget* parent = nullptr);
  ~DialogView() override;

  DialogModel& Model() const { return model_; }
  // Moves the window to the model's Left and Top where they are set; the first time, the window
  // starts where Qt puts a dialog (centred on its parent or the screen).
  void Place();
  // Escape and every other cancel: closes the model as the title bar does.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* BuildGroup(GroupBox& group, bool nested = false);
  void AddElement(QGridLayout& grid, int row, int column, DialogElement& element);
  void AddField(QGridLayout& grid, int row, int column, Field& field);
  QWidget* AddValueBox(Field& field);
  void AddRadioGroup(QGridLayout& grid, int row, int column, RadioGroup& radio);
  void AddComboBox(QGridLayout& grid, int row, int column, ComboBox& combo);
  void AddText(QGridLayout& grid, int row, int column, const TextLabel& text);
  void AddButtons(QVBoxLayout& window);
  QPushButton* AddButton(PushButton& button);
  void Focusable(QWidget& widget);
  void LinkCaptions();
  void FitFont();
  void AlignEditBoxes();
  void Refresh(const DialogElement& element);

  // The grids of the groups at the top level of each column of the dialog, and their fields'
  // captions and value boxes.
  struct ColumnGrids {
    std::vector<QGridLayout*> grids;
    std::vector<QLabel*> captions;
    std::vector<QWidget*> valueBoxes;
  };

  DialogModel& model_;
  std::vector<ColumnGrids> columns_;
  std::unordered_map<const DialogElement*, std::function<void()>> refreshers_;
  // The edit box of each editable field, for the caption clicks.
  std::unordered_map<const Field*, QWidget*> editBoxes_;
  std::vector<std::pair<CaptionLabel*, Field*>> captions_;
  // Every widget that takes the focus, in the visual order: columns top to bottom, then the
  // buttons.
  std::vector<QWidget*> tabOrder_;
  QPushButton* defaultButton_ = nullptr;
  bool placed_ = false;
};

}  // namespace mirel
