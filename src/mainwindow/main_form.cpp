#include "mainwindow/main_form.h"

#include <string_view>
#include <vector>

#include "commands/channel_settings.h"

namespace mirel {
namespace {

// ---------------------------------------------------------------------------------------------
// Blocks of the block diagram.

enum class BlockKind {
  VoiceChannel,
  Hybrid,
  Station,
  Line,
  InAttenuator,
  OutAttenuator,
  Rj12,
  Rj45
};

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
  std::vector<PointPlace> points;
  ValueLabelNumbers values[2];
  std::string_view warningTitle;
  std::string_view warningBody;
  std::vector<PathLine> lines;
  std::vector<TextPlace> arrows;
};

constexpr PathLine Horizontal(int x1, int x2, int y) { return {x1, y, x2, y, false}; }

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

// The channel paths run at y 64 (A to B) and y 128 (B to A); a two-wire connector (RJ12) joins
// its hybrid at y 96, a four-wire one (RJ45) its line at y 84 and y 108.
std::vector<PanelDesign> ModePanelDesigns() {
  using K = BlockKind;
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
       {{"T2A", 34, 82},
        {"T3A", 105, 82},
        {"T4A", 224, 50},
        {"T5A", 376, 50},
        {"T8A", 224, 130},
        {"T2B", 740, 82},
        {"T3B", 667, 82},
        {"T4B", 549, 130},
        {"T5B", 398, 130},
        {"T8B", 549, 50}},
       {{15, 500, 50, 56}, {25, 530, 53, 57}},
       "Label58",
       "Label59",
       {Horizontal(33, 54, 96), Horizontal(103, 128, 96), Horizontal(177, 184, 96),
        Horizontal(609, 616, 96), Horizontal(665, 690, 96), Horizontal(739, 760, 96),
        Horizontal(221, 248, 64), Horizontal(281, 286, 64), Horizontal(335, 340, 64),
        Horizontal(373, 572, 64), Horizontal(545, 572, 128), Horizontal(507, 512, 128),
        Horizontal(453, 458, 128), Horizontal(221, 420, 128)},
       {{"> >", 470, 52}, {"< <", 300, 116}, {"< >", 34, 98}, {"< >", 740, 98}}},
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
       {{"T2A", 38, 82},
        {"T3A", 140, 82},
        {"T4A", 224, 50},
        {"T5A", 376, 50},
        {"T8A", 224, 130},
        {"T2B", 735, 82},
        {"T3B", 635, 82},
        {"T4B", 549, 130},
        {"T5B", 398, 130},
        {"T8B", 549, 50}},
       {{66, 990, 99, 0}, {76, 1020, 102, 0}},
       "Label107",
       "Label108",
       {Horizontal(33, 64, 96), Horizontal(113, 184, 96), Horizontal(609, 680, 96),
        Horizontal(729, 760, 96), Horizontal(221, 248, 64), Horizontal(281, 286, 64),
        Horizontal(335, 340, 64), Horizontal(373, 572, 64), Horizontal(545, 572, 128),
        Horizontal(507, 512, 128), Horizontal(453, 458, 128), Horizontal(221, 420, 128)},
       {{"> >", 470, 52}, {"< <", 300, 116}, {"< >", 38, 98}, {"< >", 735, 98}}},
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
       {{"T2A", 38, 82},
        {"T3A", 140, 82},
        {"T4A", 218, 50},
        {"T5A", 376, 50},
        {"T6A", 690, 70},
        {"T8A", 218, 130},
        {"T2B", 730, 110},
        {"T3B", 598, 130},
        {"T4B", 555, 130},
        {"T5B", 400, 130}},
       {{113, 1460, 146, 0}, {123, 0, 149, 0}},
       "Label152",
       "Label153",
       {Horizontal(33, 64, 96), Horizontal(113, 176, 96), Horizontal(213, 242, 64),
        Horizontal(275, 282, 64), Horizontal(331, 338, 64), Horizontal(371, 620, 64),
        Horizontal(669, 760, 84), Horizontal(669, 760, 108), Horizontal(551, 620, 128),
        Horizontal(511, 518, 128), Horizontal(455, 462, 128), Horizontal(213, 422, 128)},
       {{"> >", 470, 52}, {"< <", 300, 116}, {"< >", 38, 98}}},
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
       {{"T2A", 60, 70},
        {"T3A", 174, 50},
        {"T4A", 214, 50},
        {"T5A", 376, 50},
        {"T6A", 690, 70},
        {"T2B", 730, 110},
        {"T3B", 596, 130},
        {"T4B", 558, 130},
        {"T5B", 400, 130},
        {"T6B", 60, 110}},
       {{160, 0, 193, 0}, {170, 0, 196, 0}},
       "Label1980",
       "Label199",
       {Horizontal(33, 120, 84), Horizontal(33, 120, 108), Horizontal(169, 240, 64),
        Horizontal(273, 280, 64), Horizontal(329, 336, 64), Horizontal(369, 620, 64),
        Horizontal(669, 760, 84), Horizontal(669, 760, 108), Horizontal(553, 620, 128),
        Horizontal(513, 520, 128), Horizontal(457, 464, 128), Horizontal(169, 424, 128)},
       {{"> >", 470, 52}, {"< <", 300, 116}}},
      {"Panel5",
       "Четырёхпроводная неискажающая линия",
       {{"Button46", K::Rj45, 0, 0, 74}, {"Button47", K::Rj45, 1, 760, 74}},
       {{"T1A", 40, 70}, {"T7A", 730, 70}, {"T1B", 730, 110}, {"T7B", 40, 110}},
       {{0, 0, 0, 0}, {0, 0, 0, 0}},
       "Label244",
       "Label245",
       {Horizontal(33, 760, 84), Horizontal(33, 760, 108)},
       {{"> >", 300, 72}, {"< <", 480, 110}}},
  };
}

std::string LabelName(int number) { return "Label" + std::to_string(number); }

struct PlacedBlock {
  BlockKind kind;
  int channel;
  Geometry bounds;
};

Geometry BoundsOf(const BlockDesign& block) {
  const BlockKindInfo info = InfoOf(block.kind);
  return {block.x, block.y, block.width != 0 ? block.width : info.width,
          block.height != 0 ? block.height : info.height};
}

const Geometry* FindBlock(const std::vector<PlacedBlock>& blocks, BlockKind kind, int channel) {
  for (const auto& block : blocks) {
    if (block.kind == kind && block.channel == channel) return &block.bounds;
  }
  return nullptr;
}

// A value label centred under a block, at the given height.
Geometry Under(const Geometry& block, int y) {
  return {block.x + (block.width - kValueWidth) / 2, y, kValueWidth, kTextHeight};
}

int Bottom(const Geometry& bounds) { return bounds.y + bounds.height; }

void AddValueLabels(Panel& panel, const PanelDesign& design,
                    const std::vector<PlacedBlock>& blocks) {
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
    panel.AddLabel(LabelName(design.values[channel].hybrid), "",
                   Under(*hybrid, Bottom(*hybrid) + kGap));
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
    panel.AddLabel(LabelName(first), "", Under(*in, attenuatorY));
    panel.AddLabel(LabelName(first + 1), "", Under(*out, attenuatorY));
    panel.AddLabel(LabelName(first + 2), "", Under(*line, Bottom(*line) + kGap));
  }
  for (int channel = 0; channel < 2; ++channel) {
    const Geometry* station = FindBlock(blocks, BlockKind::Station, channel);
    if (design.values[channel].feed == 0 || station == nullptr) continue;
    panel.AddLabel(LabelName(design.values[channel].feed), "",
                   Under(*station, Bottom(*station) + kGap));
  }
}

std::unique_ptr<Panel> BuildModePanel(const PanelDesign& design, ChangeNotifier* notifier) {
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
    panel->AddLabel(name + "_Arrow" + std::to_string(++arrowNumber), std::string(arrow.text),
                    {arrow.x, arrow.y, kPointWidth, kTextHeight});
  }

  std::vector<PlacedBlock> blocks;
  for (const BlockDesign& block : design.blocks) {
    const BlockKindInfo info = InfoOf(block.kind);
    const Geometry bounds = BoundsOf(block);
    panel->AddButton(std::string(block.name), std::string(info.caption),
                     std::string(info.hint) + ChannelLetter(block.channel), bounds, info.bold);
    blocks.push_back({block.kind, block.channel, bounds});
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

  panel->AddLine({kChannelDivider, 24, kChannelDivider, kPanelHeight, true});
  for (const PathLine& line : design.lines) panel->AddLine(line);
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
    std::string_view text;
    int x;
    int width;
  };
  static constexpr StripLabel kLabels[] = {
      {1, "None", 0, 46}, {2, "9600", 46, 50},   {3, "8", 96, 7},       {4, "N", 103, 8},
      {5, "1", 111, 20},  {10, "None", 664, 46}, {11, "9600", 710, 46}, {12, "8", 756, 7},
      {13, "N", 763, 8},  {14, "1", 771, 21},
  };
  for (const StripLabel& label : kLabels) {
    statusStrip_->AddLabel(LabelName(label.number), std::string(label.text),
                           {label.x, 2, label.width, kTextHeight});
  }
  statusStrip_->AddLine({kChannelDivider, 0, kChannelDivider, kStripHeight, true});
  statusStrip_->SetVisible(true);
}

void MainForm::BuildModePanels() {
  const std::vector<PanelDesign> designs = ModePanelDesigns();
  for (size_t i = 0; i < designs.size(); ++i) {
    modePanels_[i] = BuildModePanel(designs[i], &notifier_);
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
  AddRadioItems(equipment.Add("CVF4", "В режиме четырёхпроводного канала ТЧ", kRadioGroup),
                {
                    {"T2AVF4", R"("6 : T2A")"},
                    {"T6BVF4", R"("45 : T6B")"},
                    {"T2BVF4", R"("38 : T2B")"},
                    {"T6AVF4", R"("13 : T6A")"},
                });
  AddRadioItems(equipment.Add("CVF2", "В режиме двухпроводного канала ТЧ", kRadioGroup),
                {
                    {"T2AVF2", R"("6 : T2A")"},
                    {"T2BVF2", R"("38 : T2B")"},
                });
  AddRadioItems(equipment.Add("CPSTN", "В режиме коммутируемой линии", kRadioGroup),
                {
                    {"T2APSTN", R"("6 : T2A")"},
                    {"T2BPSTN", R"("38 : T2B")"},
                });

  MenuItem& blocks = mainMenu_->Add("SimulatorControl", " Ко&нтроль блоков имитатора ");
  blocks.Add("N15", "Режим контроля выключен", kRadioGroup).SetChecked(true);
  MenuItem& channelA = blocks.Add("A", "Точки подключения к каналу A", kRadioGroup);
  AddRadioItems(channelA, {
                              {"T2T3600A", R"("0 : T2-T3/600 Ом" : АЛ)"},
                              {"T2T440A", R"("1 : T2-T4/40 кОм" : ДФ)"},
                              {"T8T3600A", R"("2 : T8-T3/600 Ом" : ДФ)"},
                              {"T8T440A1", R"("3 : T8-T4/40 кОм" : ДФ=600 Ом)"},
                              {"T8T440A2", R"("3 : T8-T4/40 кОм" : ДФ=нагрузка)"},
                              {"T2T5600A", R"("4 : T2-T5/600 Ом" : ТЧ)"},
                              {"T2T5600A2", R"("4 : T2-T5/600 Ом" : АЛ-ТС-ДФ-ТЧ)"},
                              {"T2T6600A1", R"("5 : T2-T6/600 Ом" : АЛ)"},
                              {"T2T6600A2", R"("5 : T2-T6/600 Ом" : АЛ-ТЧ-АЛ)"},
                              {"T2T6600A3", R"("5 : T2-T6/600 Ом" : АЛ-ДФ-ТЧ-АЛ)"},
                          });
  AddRadioItems(channelA.Add("Imp", "Измерение импедансов блоков", kRadioGroup),
                {
                    {"T2A", R"("6 : T2" : вход  АЛ)"},
                    {"T3A1", R"("9 : T3" : выход АЛ)"},
                    {"T3A2", R"("9 : T3" : вход ТС)"},
                    {"T3A3", R"("9 : T3" : вх/вых. ДФ)"},
                    {"T4A1", R"("10 : T4" : вход ТЧ)"},
                    {"T4A2", R"("10 : T4" : выход ДФ)"},
                    {"T5A1", R"("11 : T5" : выход ТЧ)"},
                    {"T5A2", R"("11 : T5" : вход АЛ-B)"},
                    {"T8A", R"("12 : T8" : вход ДФ)"},
                    {"T6A", R"("13 : T6" : выход АЛ-B)"},
                });
  MenuItem& channelB = blocks.Add("B", "Точки подключения к каналу B", kRadioGroup);
  AddRadioItems(channelB, {
                              {"T2T3600B", R"("32 : T2-T3/600 Ом" : АЛ)"},
                              {"T2T440B", R"("33 : T2-T4/40 кОм" : ДФ)"},
                              {"T8T3600B", R"("34 : T8-T3/600 Ом" : ДФ)"},
                              {"T8T440B1", R"("35 : T8-T4/40 кОм" : ДФ=600 Ом)"},
                              {"T8T440B2", R"("35 : T8-T4/40 кОм" : ДФ=нагрузка)"},
                              {"T2T5600B", R"("36 : T2-T5/600 Ом" : ТЧ)"},
                              {"T2T5600B2", R"("36 : T2-T5/600 Ом" : АЛ-ТС-ДФ-ТЧ)"},
                              {"T2T6600B1", R"("37 : T2-T6/600 Ом" : АЛ)"},
                              {"T2T6600B2", R"("37 : T2-T6/600 Ом" : АЛ-ТЧ-АЛ)"},
                              {"T2T6600B3", R"("37 : T2-T6/600 Ом" : АЛ-ДФ-ТЧ-АЛ)"},
                          });
  AddRadioItems(channelB.Add("ImpB", "Измерение импедансов блоков", kRadioGroup),
                {
                    {"T2B", R"("38 : T2" : вход  АЛ)"},
                    {"T3B1", R"("41 : T3" : выход АЛ)"},
                    {"T3B2", R"("41 : T3" : вход ТС)"},
                    {"T3B3", R"("41 : T3" : вх/вых ДФ)"},
                    {"T4B1", R"("42 : T4" : вход ТЧ)"},
                    {"T4B2", R"("42 : T4" : выход ДФ)"},
                    {"T5B1", R"("43 : T5" : выход ТЧ)"},
                    {"T5B2", R"("43 : T5" : вход АЛ-A)"},
                    {"T8B", R"("44 : T8" : вход ДФ)"},
                    {"T6B", R"("45 : T6" : выход АЛ-A)"},
                });
  AddRadioItems(blocks.Add("AB", "Перекрестное подключение", kRadioGroup),
                {
                    {"T2BT2A1", R"("14 : T2B-T2A/600 Ом" : двухпроводный канал ТЧ)"},
                    {"T2AT2B1", R"("46 : T2A-T2B/600 Ом" : двухпроводный канал ТЧ)"},
                    {"T2BT2A2", R"("14 : T2B-T2A/600 Ом" : коммутируемый канал)"},
                    {"T2AT2B2", R"("46 : T2A-T2B/600 Ом" : коммутируемый канал)"},
                });
  blocks.Add("Man", "Нестандартное подключение", kRadioGroup);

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
  const int first = channel == 0 ? 1 : 10;
  const std::string texts[] = {PortNameText(params.portNumber), std::to_string(params.bitRate),
                               std::to_string(params.dataBits), ParityText(params.parity),
                               StopBitsText(params.stopBits)};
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
