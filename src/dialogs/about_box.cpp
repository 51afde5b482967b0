/*
 * Builds the about box once and fills in the modules' data each time it is shown. The constructor
 * lays out the product panel and a table whose value labels start empty, keeping pointers to them
 * in values_ by channel and row. FormActivate decodes each channel's block and writes the texts
 * through those pointers, so the row order of the two must agree.
 */
#include "dialogs/about_box.h"

#include <string>

#include "link/module_info.h"
#include "platform/number_text.h"
#include "program_version.h"

namespace mirel {
namespace {

// Pixel widths for the value labels, which have no text to size them until the first activation.
constexpr int kNumberWidth = 29;
constexpr int kDateWidth = 57;

std::string NumberText(unsigned value) { return FormatC("%u", value); }

// Day and month are padded with blanks, not zeros: 5, 3, 2020 gives " 5. 3.2020".
std::string DateText(unsigned day, unsigned month, unsigned year) {
  return FormatC("%2u.%2u.%4u", day, month, year);
}

}  // namespace

// moduleInfo is kept by reference, so the caller's blocks must outlive the dialog.
TAboutBox::TAboutBox(OperatorServices& operatorServices, const ModuleInfoBlock (&moduleInfo)[2])
    : DialogModel(operatorServices,
                  {.caption = "О продукте", .clientWidth = 323, .clientHeight = 363}),
      moduleInfo_(moduleInfo) {
  SetPosition(235, 92);
  using Look = TextLabel::Look;
  GroupBox& panel = AddPanel(0, "Panel1", GroupBox::Frame::Bevel);
  panel.Add<Picture>("ProgramIcon", 257, 45);
  panel.Add<TextLabel>("ProductName", "Имитатор телефонного канала",
                       Look{.bold = true, .fontPixelSize = 19, .serif = true, .centred = true});
  panel.Add<TextLabel>("Label3", "Orbex Mirel",
                       Look{.bold = true, .fontPixelSize = 24, .centred = true});
  panel.Add<TextLabel>("Label4", "Версия управляющего ПО - v" + std::string(kProgramVersion),
                       Look{.centred = true});

  // Children fill the three columns row by row, so the order of the Add calls is the layout: three
  // headings, then caption, channel A and channel B for each row.
  GroupBox& table = panel.Add<GroupBox>("Modules", "", GroupBox::Frame::None, 3);
  const Look head{.bold = true};
  table.Add<TextLabel>("Label5", "Параметры модулей SIM", head);
  table.Add<TextLabel>("Label6", "канал A", head);
  table.Add<TextLabel>("Label7", "канал B", head);
  struct Row {
    const char* name;
    const char* caption;
    const char* valueA;
    const char* valueB;
    int width;
  };
  // A row's position here is the index that FormActivate uses in values_; a new row also needs a
  // larger second dimension there.
  constexpr Row kRows[] = {
      {"Label20", "Код аппаратной версии", "Label21", "Label22", kNumberWidth},
      {"Label8", "Серийный номер", "Label12", "Label13", kNumberWidth},
      {"Label11", "Дата калибровки", "Label18", "Label19", kDateWidth},
      {"Label9", "Версия встроенного ПО", "Label14", "Label15", kNumberWidth},
      {"Label10", "Дата модификации ПО", "Label16", "Label17", kDateWidth},
  };
  for (size_t row = 0; row < std::size(kRows); ++row) {
    table.Add<TextLabel>(kRows[row].name, kRows[row].caption, Look{});
    values_[0][row] = &table.Add<TextLabel>(kRows[row].valueA, "", Look{.width = kRows[row].width});
    values_[1][row] = &table.Add<TextLabel>(kRows[row].valueB, "", Look{.width = kRows[row].width});
  }
  AddButton(
      "OK", [this] { Close(); }, true);
}

// SetText reports only texts that differ, so showing the box again with unchanged data notifies
// nobody.
void TAboutBox::FormActivate() {
  for (int channel = 0; channel < 2; ++channel) {
    const ModuleInfoFields info = DecodeModuleInfo(moduleInfo_[channel]);
    TextLabel* const* labels = values_[channel];
    labels[0]->SetText(NumberText(info.HardwareCode));
    labels[1]->SetText(NumberText(info.SerialNumber));
    labels[2]->SetText(DateText(info.CalibratedDay, info.CalibratedMonth, info.CalibratedYear));
    labels[3]->SetText(NumberText(info.FirmwareVersion));
    labels[4]->SetText(DateText(info.ModifiedDay, info.ModifiedMonth, info.ModifiedYear));
  }
}

}  // namespace mirel
