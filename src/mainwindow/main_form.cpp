#include "mainwindow/main_form.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "commands/channel_settings.h"
#include "mainwindow/control_points.h"

namespace mirel {
namespace {

// ---------------------------------------------------------------------------------------------
// Blocks of the block diagram.

struct BlockKindInfo {
  std::string_view caption;
  std::string_view hint;  // followed by the channel letter
  int width;
  int height;
  bool bold;  // blocks with settings have bold captions; connectors normal ones
};

BlockKindInfo InfoOf(BlockKind kind) {
  switch (kind) {
    case BlockKind::VoiceChannel:
      return {"ТЧ", "Канал тональной частоты (ТЧ) ", 49, 49, true};
    case BlockKind::Hybrid:
      return {"ДФ", "Дифференциальная система ", 37, 113, true};
    case BlockKind::Station:
      return {"ТС", "Оборудование телефонной станции ", 49, 65, true};
    case BlockKind::Line:
      return {"АЛ", "Магазин абонентских линий ", 49, 65, true};
    case BlockKind::InAttenuator:
      return {"У1", "Предудлинитель полуплеча канала ТЧ ", 33, 33, true};
    case BlockKind::OutAttenuator:
      return {"У2", "Постудлинитель полуплеча канала ТЧ ", 33, 33, true};
    case BlockKind::Rj12:
      return {"RJ12", "Входной разъём RJ12-", 33, 25, false};
    case BlockKind::Rj45:
      return {"RJ45", "Входной разъём RJ45-", 33, 44, false};
  }
  return {};
}

struct BlockDesign {
  std::string_view name;
  BlockKind kind;
  int channel;  // 0 = A, 1 = B
  int x;
  int y;
  int width = 0;  // 0: the kind's size
  int height = 0;
};

struct PointPlace {
  std::string_view caption;
  int x;
  int y;
};

struct TextPlace {
  std::string_view text;
  int x;
  int y;
};

// How a wire between two blocks carries the signal: both ways on a two-wire line, or one way, to
// the second block, on a rail of a four-wire path.
enum class Flow { TwoWire, OneWay };

// A straight wire at height y between the facing sides of two blocks of the panel.
struct WireDesign {
  std::string_view from;
  std::string_view to;
  int y;
  Flow flow = Flow::OneWay;
};

// Component numbers of one channel's value labels in one panel; 0 where the panel has none.
struct ValueLabelNumbers {
  int summaryFirst;  // ten consecutive numbers
  int hybrid;
  int restFirst;  // У1, У2, АЛ: three consecutive numbers
  int feed;
};

struct PanelDesign {
  std::string_view name;
  std::string_view title;
  std::vector<BlockDesign> blocks;
  std::vector<WireDesign> wires;
  std::vector<PointPlace> points;
  std::vector<TextPlace> arrows;
  ValueLabelNumbers values[2];
  std::string_view warningTitle;
  std::string_view warningBody;
};

constexpr int kPanelTop = MainForm::kStripHeight;
constexpr int kPanelHeight = MainForm::kClientHeight - MainForm::kStripHeight;
constexpr int kChannelDivider = 396;
constexpr int kSummaryX[2] = {284, 460};
constexpr int kSummaryTop = 168;
constexpr int kSummaryStep = 16;
constexpr int kSummaryCount = 10;
constexpr int kSummaryWidth = 110;
constexpr int kValueWidth = 46;
constexpr int kTextHeight = 13;
constexpr int kPointWidth = 20;
constexpr int kGap = 2;

// The signal path: channel A sits on the left, so a rail that runs to the right carries the
// signal towards B and one that runs to the left towards A; each direction has its colour.
constexpr int kWireWidth = 2;
constexpr Rgb kTowardsBColor{0, 120, 60};
constexpr Rgb kTowardsAColor{140, 40, 150};

// Between the channels' blocks the four-wire path has two rails, y 64 towards B and y 128
// towards A; a two-wire connector (RJ12) reaches its hybrid at y 96, a four-wire one (RJ45) has a
// pin for each direction, y 84 towards B and y 108 towards A. Labels beside a wire keep clear of
// its arrowheads: above it at y - 17, below it at y + 4.
std::vector<PanelDesign> ModePanelDesigns() {
  using K = BlockKind;
  constexpr Flow kTwoWire = Flow::TwoWire;
  return {
      {"Panel1",
       "Канал коммутируемой сети",
       {{"Button11", K::Rj12, 0, 0, 84},
        {"Button8", K::Line, 0, 54, 64},
        {"Button5", K::Station, 0, 128, 64},
        {"Button2", K::Hybrid, 0, 184, 40},
        {"Button33", K::InAttenuator, 0, 248, 48},
        {"Button1", K::VoiceChannel, 0, 286, 40},
        {"Button9", K::OutAttenuator, 0, 340, 48},
        {"Button12", K::Rj12, 1, 760, 84},
        {"Button7", K::Line, 1, 690, 64},
        {"Button6", K::Station, 1, 616, 64},
        {"Button4", K::Hybrid, 1, 572, 40},
        {"Button41", K::InAttenuator, 1, 512, 112},
        {"Button3", K::VoiceChannel, 1, 458, 104},
        {"Button10", K::OutAttenuator, 1, 420, 112}},
       {{"Button11", "Button8", 96, kTwoWire},
        {"Button8", "Button5", 96, kTwoWire},
        {"Button5", "Button2", 96, kTwoWire},
        {"Button2", "Button33", 64},
        {"Button33", "Button1", 64},
        {"Button1", "Button9", 64},
        {"Button9", "Button4", 64},
        {"Button4", "Button6", 96, kTwoWire},
        {"Button6", "Button7", 96, kTwoWire},
        {"Button7", "Button12", 96, kTwoWire},
        {"Button4", "Button41", 128},
        {"Button41", "Button3", 128},
        {"Button3", "Button10", 128},
        {"Button10", "Button2", 128}},
       {{"T2A", 34, 79},
        {"T3A", 105, 79},
        {"T4A", 223, 47},
        {"T5A", 375, 47},
        {"T8A", 223, 132},
        {"T2B", 740, 79},
        {"T3B", 668, 79},
        {"T4B", 550, 132},
        {"T5B", 398, 132},
        {"T8B", 550, 47}},
       {{"< >", 34, 100}, {"> >", 470, 47}, {"< <", 300, 111}, {"< >", 740, 100}},
       {{15, 500, 50, 56}, {25, 530, 53, 57}},
       "Label58",
       "Label59"},
      {"Panel2",
       "Двухпроводный канал Тональной Частоты",
       {{"Button23", K::Rj12, 0, 0, 84},
        {"Button19", K::Line, 0, 64, 64},
        {"Button14", K::Hybrid, 0, 184, 40},
        {"Button42", K::InAttenuator, 0, 248, 48},
        {"Button13", K::VoiceChannel, 0, 286, 40},
        {"Button21", K::OutAttenuator, 0, 340, 48},
        {"Button24", K::Rj12, 1, 760, 84},
        {"Button20", K::Line, 1, 680, 64},
        {"Button16", K::Hybrid, 1, 572, 40},
        {"Button43", K::InAttenuator, 1, 512, 112},
        {"Button15", K::VoiceChannel, 1, 458, 104},
        {"Button22", K::OutAttenuator, 1, 420, 112}},
       {{"Button23", "Button19", 96, kTwoWire},
        {"Button19", "Button14", 96, kTwoWire},
        {"Button14", "Button42", 64},
        {"Button42", "Button13", 64},
        {"Button13", "Button21", 64},
        {"Button21", "Button16", 64},
        {"Button16", "Button20", 96, kTwoWire},
        {"Button20", "Button24", 96, kTwoWire},
        {"Button16", "Button43", 128},
        {"Button43", "Button15", 128},
        {"Button15", "Button22", 128},
        {"Button22", "Button14", 128}},
       {{"T2A", 38, 79},
        {"T3A", 140, 79},
        {"T4A", 223, 47},
        {"T5A", 375, 47},
        {"T8A", 223, 132},
        {"T2B", 735, 79},
        {"T3B", 635, 79},
        {"T4B", 550, 132},
        {"T5B", 398, 132},
        {"T8B", 550, 47}},
       {{"< >", 38, 100}, {"> >", 470, 47}, {"< <", 300, 111}, {"< >", 735, 100}},
       {{66, 990, 99, 0}, {76, 1020, 102, 0}},
       "Label107",
       "Label108"},
      {"Panel3",
       "Несимметричный канал Тональной Частоты",
       {{"Button31", K::Rj12, 0, 0, 84},
        {"Button27", K::Line, 0, 64, 64},
        {"Button18", K::Hybrid, 0, 176, 40},
        {"Button44", K::InAttenuator, 0, 242, 48},
        {"Button17", K::VoiceChannel, 0, 282, 40},
        {"Button29", K::OutAttenuator, 0, 338, 48},
        {"Button32", K::Rj45, 1, 760, 74, 33, 44},
        {"Button28", K::Line, 1, 620, 52, 49, 89},
        {"Button45", K::InAttenuator, 1, 518, 112},
        {"Button25", K::VoiceChannel, 1, 462, 104},
        {"Button30", K::OutAttenuator, 1, 422, 112}},
       {{"Button31", "Button27", 96, kTwoWire},
        {"Button27", "Button18", 96, kTwoWire},
        {"Button18", "Button44", 64},
        {"Button44", "Button17", 64},
        {"Button17", "Button29", 64},
        {"Button29", "Button28", 64},
        {"Button28", "Button32", 84},
        {"Button32", "Button28", 108},
        {"Button28", "Button45", 128},
        {"Button45", "Button25", 128},
        {"Button25", "Button30", 128},
        {"Button30", "Button18", 128}},
       {{"T2A", 38, 79},
        {"T3A", 140, 79},
        {"T4A", 215, 47},
        {"T5A", 373, 47},
        {"T6A", 690, 67},
        {"T8A", 215, 132},
        {"T2B", 730, 112},
        {"T3B", 598, 132},
        {"T4B", 554, 132},
        {"T5B", 400, 132}},
       {{"< >", 38, 100}, {"> >", 470, 47}, {"< <", 300, 111}},
       {{113, 1460, 146, 0}, {123, 0, 149, 0}},
       "Label152",
       "Label153"},
      {"Panel4",
       "Четырёхпроводный канал Тональной Частоты",
       {{"Button39", K::Rj45, 0, 0, 74, 33, 44},
        {"Button35", K::Line, 0, 120, 52, 49, 89},
        {"Button48", K::InAttenuator, 0, 240, 48},
        {"Button26", K::VoiceChannel, 0, 280, 40},
        {"Button37", K::OutAttenuator, 0, 336, 48},
        {"Button40", K::Rj45, 1, 760, 74},
        {"Button36", K::Line, 1, 620, 52, 49, 89},
        {"Button49", K::InAttenuator, 1, 520, 112},
        {"Button34", K::VoiceChannel, 1, 464, 104},
        {"Button38", K::OutAttenuator, 1, 424, 112}},
       {{"Button39", "Button35", 84},
        {"Button35", "Button48", 64},
        {"Button48", "Button26", 64},
        {"Button26", "Button37", 64},
        {"Button37", "Button36", 64},
        {"Button36", "Button40", 84},
        {"Button40", "Button36", 108},
        {"Button36", "Button49", 128},
        {"Button49", "Button34", 128},
        {"Button34", "Button38", 128},
        {"Button38", "Button35", 128},
        {"Button35", "Button39", 108}},
       {{"T2A", 60, 67},
        {"T3A", 172, 47},
        {"T4A", 216, 47},
        {"T5A", 372, 47},
        {"T6A", 690, 67},
        {"T2B", 730, 112},
        {"T3B", 597, 132},
        {"T4B", 556, 132},
        {"T5B", 400, 132},
        {"T6B", 60, 112}},
       {{"> >", 470, 47}, {"< <", 300, 111}},
       {{160, 0, 193, 0}, {170, 0, 196, 0}},
       "Label1980",
       "Label199"},
      {"Panel5",
       "Четырёхпроводная неискажающая линия",
       {{"Button46", K::Rj45, 0, 0, 74}, {"Button47", K::Rj45, 1, 760, 74}},
       {{"Button46", "Button47", 84}, {"Button47", "Button46", 108}},
       {{"T1A", 40, 67}, {"T7A", 730, 67}, {"T1B", 730, 112}, {"T7B", 40, 112}},
       {{"> >", 300, 67}, {"< <", 480, 112}},
       {{0, 0, 0, 0}, {0, 0, 0, 0}},
       "Label244",
       "Label245"},
  };
}

std::string LabelName(int number) { return "Label" + std::to_string(number); }

Geometry BoundsOf(const BlockDesign& block) {
  const BlockKindInfo info = InfoOf(block.kind);
  return {block.x, block.y, block.width != 0 ? block.width : info.width,
          block.height != 0 ? block.height : info.height};
}

const Geometry* FindBlock(const std::vector<MainForm::Block>& blocks, BlockKind kind, int channel) {
  for (const auto& block : blocks) {
    if (block.kind == kind && block.channel == channel) return &block.button->Bounds();
  }
  return nullptr;
}

// A value label centred under a block, at the given height.
void AddLabelUnder(Panel& panel, int number, const Geometry& block, int y) {
  panel
      .AddLabel(LabelName(number), "",
                {block.x + (block.width - kValueWidth) / 2, y, kValueWidth, kTextHeight})
      .SetCentered(true);
}

int Bottom(const Geometry& bounds) { return bounds.y + bounds.height; }

// The wire from the side of one block that faces the other to that block, on the pixels between
// them; a one-way wire ends in an arrowhead at the block it feeds.
PathLine WireLine(const Geometry& from, const Geometry& to, int y, Flow flow) {
  const bool towardsB = from.x < to.x;
  PathLine line;
  line.x1 = towardsB ? from.x + from.width : from.x - 1;
  line.x2 = towardsB ? to.x - 1 : to.x + to.width;
  line.y1 = line.y2 = y;
  line.width = kWireWidth;
  if (flow == Flow::OneWay) {
    line.color = towardsB ? kTowardsBColor : kTowardsAColor;
    line.arrowheadLength = std::min(kArrowheadLength, std::abs(line.x2 - line.x1));
  }
  return line;
}

// An arrow label takes the colour of the direction it shows; "< >" (both ways) stays black.
Rgb ArrowColor(std::string_view arrow) {
  if (arrow == "> >") return kTowardsBColor;
  if (arrow == "< <") return kTowardsAColor;
  return kBlack;
}

void AddValueLabels(Panel& panel, const PanelDesign& design,
                    const std::vector<MainForm::Block>& blocks) {
  for (int channel = 0; channel < 2; ++channel) {
    const int first = design.values[channel].summaryFirst;
    if (first == 0) continue;
    for (int i = 0; i < kSummaryCount; ++i) {
      panel.AddLabel(
          LabelName(first + i), "",
          {kSummaryX[channel], kSummaryTop + i * kSummaryStep, kSummaryWidth, kTextHeight});
    }
  }
  for (int channel = 0; channel < 2; ++channel) {
    const Geometry* hybrid = FindBlock(blocks, BlockKind::Hybrid, channel);
    if (design.values[channel].hybrid == 0 || hybrid == nullptr) continue;
    AddLabelUnder(panel, design.values[channel].hybrid, *hybrid, Bottom(*hybrid) + kGap);
  }
  for (int channel = 0; channel < 2; ++channel) {
    const int first = design.values[channel].restFirst;
    if (first == 0) continue;
    const Geometry* in = FindBlock(blocks, BlockKind::InAttenuator, channel);
    const Geometry* out = FindBlock(blocks, BlockKind::OutAttenuator, channel);
    const Geometry* line = FindBlock(blocks, BlockKind::Line, channel);
    const Geometry* voice = FindBlock(blocks, BlockKind::VoiceChannel, channel);
    // The attenuator labels go below the taller voice-channel block beside them.
    const int attenuatorY = Bottom(*voice) + kGap;
    AddLabelUnder(panel, first, *in, attenuatorY);
    AddLabelUnder(panel, first + 1, *out, attenuatorY);
    AddLabelUnder(panel, first + 2, *line, Bottom(*line) + kGap);
  }
  for (int channel = 0; channel < 2; ++channel) {
    const Geometry* station = FindBlock(blocks, BlockKind::Station, channel);
    if (design.values[channel].feed == 0 || station == nullptr) continue;
    AddLabelUnder(panel, design.values[channel].feed, *station, Bottom(*station) + kGap);
  }
}

std::unique_ptr<Panel> BuildModePanel(const PanelDesign& design, ChangeNotifier* notifier,
                                      std::vector<MainForm::Block>& blocks) {
  const std::string name(design.name);
  auto panel = std::make_unique<Panel>(name, std::string(design.title),
                                       Geometry{0, kPanelTop, MainForm::kClientWidth, kPanelHeight},
                                       notifier);

  Label& letterA = panel->AddLabel(name + "_A", "A", {8, 4, 24, 28});
  Label& letterB = panel->AddLabel(name + "_B", "B", {764, 288, 24, 28});
  for (Label* letter : {&letterA, &letterB}) {
    letter->SetBold(true);
    letter->SetFontPixelSize(24);
  }
  int arrowNumber = 0;
  for (const TextPlace& arrow : design.arrows) {
    Label& label =
        panel->AddLabel(name + "_Arrow" + std::to_string(++arrowNumber), std::string(arrow.text),
                        {arrow.x, arrow.y, kPointWidth, kTextHeight});
    label.SetColor(ArrowColor(arrow.text));
  }

  for (const BlockDesign& block : design.blocks) {
    const BlockKindInfo info = InfoOf(block.kind);
    const Geometry bounds = BoundsOf(block);
    Button& button =
        panel->AddButton(std::string(block.name), std::string(info.caption),
                         std::string(info.hint) + ChannelLetter(block.channel), bounds, info.bold);
    // A connector does nothing, so Tab passes it by.
    button.SetTabStop(info.bold);
    blocks.push_back({&button, block.kind, block.channel});
  }

  for (const PointPlace& point : design.points) {
    Label& label =
        panel->AddLabel(name + "_" + std::string(point.caption), std::string(point.caption),
                        {point.x, point.y, kPointWidth, kTextHeight});
    label.SetFontPixelSize(10);
  }

  AddValueLabels(*panel, design, blocks);

  Label& title = panel->AddLabel(std::string(design.warningTitle), "", {8, 188, 209, 24});
  title.SetFontPixelSize(18);
  Label& body = panel->AddLabel(std::string(design.warningBody), "", {8, 216, 209, 101});
  body.SetWordWrap(true);
  for (Label* warning : {&title, &body}) {
    warning->SetColor(kRed);
    warning->SetBold(true);
  }

  panel->AddLine({kChannelDivider, 24, kChannelDivider, kPanelHeight - 1, true});
  for (const WireDesign& wire : design.wires) {
    panel->AddLine(WireLine(panel->FindButton(wire.from)->Bounds(),
                            panel->FindButton(wire.to)->Bounds(), wire.y, wire.flow));
  }
  return panel;
}

// ---------------------------------------------------------------------------------------------
// Menus.

struct ItemText {
  std::string_view name;
  std::string_view caption;
};

void AddRadioItems(MenuItem& parent, const std::vector<ItemText>& items) {
  for (const ItemText& item : items) {
    parent.Add(std::string(item.name), std::string(item.caption), MainForm::kRadioGroup);
  }
}

// The control submenu of that name; one that is not in the menu yet is added to its parent,
// which is added first when it is missing too.
MenuItem& PointSubmenu(MenuItem& root, std::string_view name) {
  if (MenuItem* item = root.Find(name)) return *item;
  const std::span<const ControlSubmenu> submenus = ControlSubmenus();
  const auto submenu = std::ranges::find(submenus, name, &ControlSubmenu::name);
  return PointSubmenu(root, submenu->parent)
      .Add(std::string(name), std::string(submenu->caption), MainForm::kRadioGroup);
}

constexpr std::string_view kModeItemNames[kOperatingModeCount] = {"nPSTN", "nTF2", "nTF24", "nTF4",
                                                                  "nLL4"};

}  // namespace

MainForm::MainForm() : placement_(WindowBounds{0, 0, 800, 420}) {
  BuildStatusStrip();
  BuildModePanels();
  BuildMainMenu();
  ShowModePanel(OperatingMode::PSTN);
}

void MainForm::BuildStatusStrip() {
  statusStrip_ = std::make_unique<Panel>(
      "Panel0", "", mirel::Geometry{0, 0, kClientWidth, kStripHeight}, &notifier_);
  struct StripLabel {
    int number;
    int x;
    int width;
  };
  // The bit rate's label reaches over the three after it, which are empty while it says that
  // the port is not connected.
  static constexpr StripLabel kLabels[] = {
      {1, 0, 46},    {2, 46, 85},   {3, 96, 7},   {4, 103, 8},  {5, 111, 20},
      {10, 664, 46}, {11, 710, 82}, {12, 756, 7}, {13, 763, 8}, {14, 771, 21},
  };
  for (const StripLabel& label : kLabels) {
    statusStrip_->AddLabel(LabelName(label.number), "", {label.x, 2, label.width, kTextHeight});
  }
  statusStrip_->AddLine({kChannelDivider, 0, kChannelDivider, kStripHeight - 1, true});
  // A campaign shows between the two ports: its file and step before the divider, the bar of the
  // time gone and the time left after it.
  campaignStep_ = &statusStrip_->AddLabel("CampaignStep", "", {136, 2, 256, kTextHeight});
  campaignProgress_ = &statusStrip_->AddProgressBar("CampaignProgress", {402, 3, 120, 11});
  campaignLeft_ = &statusStrip_->AddLabel("CampaignLeft", "", {528, 2, 132, kTextHeight});
  statusStrip_->SetVisible(true);
  for (int channel = 0; channel < 2; ++channel) SetPortNotConnected(channel, 0);
}

void MainForm::BuildModePanels() {
  const std::vector<PanelDesign> designs = ModePanelDesigns();
  for (size_t i = 0; i < designs.size(); ++i) {
    modePanels_[i] = BuildModePanel(designs[i], &notifier_, blocks_[i]);
    warningTitles_[i] = modePanels_[i]->FindLabel(designs[i].warningTitle);
    warningBodies_[i] = modePanels_[i]->FindLabel(designs[i].warningBody);
  }
}

void MainForm::BuildMainMenu() {
  mainMenu_ = std::make_unique<MenuItem>("MainMenu1", "", &notifier_);

  MenuItem& file = mainMenu_->Add("ConfigurationFile", "&Файл конфигурации ");
  file.Add("Read", "Установить все параметры из файла ...");
  file.AddSeparator("N3");
  file.Add("N1", "Сохранить положения окон в mirel.ini");
  file.Add("A1", "Сохранить только параметры A в mirel.ini");
  file.Add("B1", "Сохранить только параметры B в mirel.ini");
  file.AddSeparator("N2");
  file.Add("N4", "Сохранить все параметры в файле ...");

  MenuItem& mode = mainMenu_->Add("WorkMode", " &Режим работы ");
  AddRadioItems(mode, {{"nTF4", "Четырёхпроводный канал ТЧ"},
                       {"nTF2", "Двухпроводный канал ТЧ"},
                       {"nTF24", "Несимметричный канал ТЧ"},
                       {"nPSTN", "Коммутируемый канал ТфОП"}});
  mode.AddSeparator("ModeSeparator");
  mode.Add("nLL4", "Четырёхпроводная неискажающая линия", kRadioGroup);

  MenuItem& equipment = mainMenu_->Add("EquipmentControl", " &Контроль тестируемого оборудования ");
  equipment.Add("Krato2", "Режим контроля выключен", kRadioGroup).SetChecked(true);
  MenuItem& blocks = mainMenu_->Add("SimulatorControl", " Ко&нтроль блоков имитатора ");
  blocks.Add("N15", "Режим контроля выключен", kRadioGroup).SetChecked(true);
  // A submenu comes into its parent before the first point it holds, so that the impedance
  // submenus follow the points of their channel.
  for (const ControlPoint& point : ControlPoints()) {
    PointSubmenu(*mainMenu_, point.menu)
        .Add(std::string(point.item), std::string(point.caption), kRadioGroup);
  }
  blocks.Add("Man", "Нестандартное подключение", kRadioGroup);

  MenuItem& campaign = mainMenu_->Add("Campaign", " &Сценарий ");
  campaign.Add("CampaignOpen", "&Открыть сценарий…");
  campaign.AddSeparator("CampaignSeparator");
  campaign.Add("CampaignRun", "&Запустить");
  campaign.Add("CampaignPause", "&Пауза");
  campaign.Add("CampaignContinue", "Про&должить");
  campaign.Add("CampaignStop", "О&становить");

  mainMenu_->Add("About1", " &О продукте ");
  mainMenu_->Add("Exit1", " В&ыход ");
}

MenuItem& MainForm::ModeMenuItem(OperatingMode mode) {
  return *FindMenuItem(kModeItemNames[static_cast<size_t>(mode)]);
}

Panel* MainForm::FindPanel(std::string_view name) {
  if (statusStrip_->Name() == name) return statusStrip_.get();
  for (const auto& panel : modePanels_) {
    if (panel->Name() == name) return panel.get();
  }
  return nullptr;
}

Label* MainForm::FindLabel(std::string_view name) {
  if (Label* label = statusStrip_->FindLabel(name)) return label;
  for (const auto& panel : modePanels_) {
    if (Label* label = panel->FindLabel(name)) return label;
  }
  return nullptr;
}

Button* MainForm::FindButton(std::string_view name) {
  for (const auto& panel : modePanels_) {
    if (Button* button = panel->FindButton(name)) return button;
  }
  return nullptr;
}

void MainForm::ShowModePanel(OperatingMode mode) {
  currentPanel_ = &ModePanel(mode);
  for (const auto& panel : modePanels_) {
    if (panel.get() != currentPanel_) panel->SetVisible(false);
  }
  ModeMenuItem(mode).SetChecked(true);
  currentPanel_->SetVisible(true);
}

void MainForm::Close(ExitCode code, const std::string& reason) {
  if (!closeRequested_) {
    closeRequested_ = true;
    closeCode_ = code;
    closeReason_ = reason;
  }
  if (auto handler = closeHandler_) handler();
}

void MainForm::SetPortStrip(int channel, const PortParams& params) {
  SetStripTexts(channel, {PortNameText(params.portNumber), std::to_string(params.bitRate),
                          std::to_string(params.dataBits), ParityText(params.parity),
                          StopBitsText(params.stopBits)});
}

void MainForm::SetPortNotConnected(int channel, int32_t portNumber) {
  SetStripTexts(channel,
                {portNumber > 0 ? PortNameText(portNumber) : "", kPortNotConnected, "", "", ""});
}

void MainForm::SetStripTexts(int channel, const std::array<std::string, 5>& texts) {
  const int first = channel == 0 ? 1 : 10;
  for (int i = 0; i < 5; ++i) statusStrip_->FindLabel(LabelName(first + i))->SetText(texts[i]);
}

std::string PortNameText(int32_t portNumber) {
  return portNumber <= 0 ? "None" : "COM" + std::to_string(portNumber);
}

std::string ParityText(uint8_t parity) {
  static constexpr std::string_view kLetters[] = {"N", "O", "E", "M", "S"};
  return std::string(parity < std::size(kLetters) ? kLetters[parity] : "?");
}

std::string StopBitsText(uint8_t stopBits) {
  static constexpr std::string_view kTexts[] = {"1", "5", "2"};
  return std::string(stopBits < std::size(kTexts) ? kTexts[stopBits] : "?");
}

}  // namespace mirel
