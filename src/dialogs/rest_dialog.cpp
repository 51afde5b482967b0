#include "dialogs/rest_dialog.h"

#include <iterator>
#include <string>
#include <vector>

#include "commands/line_tables.h"
#include "platform/number_text.h"

namespace mirel {
namespace {

// One item per allowed length, each text beginning with its length.
std::vector<std::string> LineItems() {
  std::vector<std::string> items;
  items.reserve(std::size(kLineLengths_km));
  for (const float length_km : kLineLengths_km) {
    items.push_back(FormatC("%g км", static_cast<double>(length_km)));
  }
  items.front() += " (выключена)";
  return items;
}

// The length an item's text begins with.
float ItemLength(const std::string& item) { return ParseDecimal(item); }

}  // namespace

TCSetRestParm::TCSetRestParm(OperatorServices& operatorServices, DialogFlags& flags,
                             ChannelSettings& work)
    : ParameterDialog(operatorServices, flags, work,
                      {.caption = "Установка параметров удлинителей и абонентских линий",
                       .clientWidth = 505,
                       .clientHeight = 296}) {
  GroupBox& attenuators = AddPanel(0, "Attenuators");
  AddDecimals(attenuators, {&parameters::kInAttValue_dB, &parameters::kOutAttValue_dB});
  GroupBox& line = AddPanel(0, "Line");
  lineLength_ = &line.Add<RadioGroup>(parameters::kLine_km.caption, parameters::kLine_km.caption,
                                      LineItems(), 3);
  lineLength_->SetClickHandler(
      [this](int item) { Work().Line_km = ItemLength(lineLength_->Items()[item]); });
}

// The item whose length equals Line_km; a length between two items selects the lower one, a
// length above the last the last one (and one below the first, which no command stores, the
// first).
void TCSetRestParm::FillOthers() {
  const std::vector<std::string>& items = lineLength_->Items();
  int selected = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (ItemLength(items[i]) <= Work().Line_km) selected = static_cast<int>(i);
  }
  lineLength_->Select(selected);
}

}  // namespace mirel
