#include "mainwindow/main_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace mirel {
namespace {

constexpr OperatingMode kAllModes[] = {OperatingMode::PSTN, OperatingMode::VF2, OperatingMode::VF24,
                                       OperatingMode::VF4, OperatingMode::LL4};

std::vector<std::string> ChildNames(const Panel& panel, const std::regex& pattern) {
  std::vector<std::string> names;
  for (int i = 0; i < panel.ChildCount(); ++i) {
    if (std::regex_match(panel.Child(i).Name(), pattern)) names.push_back(panel.Child(i).Name());
  }
  return names;
}

std::vector<std::string> ItemNames(const MenuItem& menu) {
  std::vector<std::string> names;
  for (int i = 0; i < menu.ItemCount(); ++i) names.push_back(menu.Item(i).Name());
  return names;
}

std::vector<std::string> CheckedItems(MenuItem& root) {
  std::vector<std::string> checked;
  std::vector<const MenuItem*> pending{&root};
  while (!pending.empty()) {
    const MenuItem* item = pending.back();
    pending.pop_back();
    if (item->Checked()) checked.push_back(item->Name());
    for (int i = 0; i < item->ItemCount(); ++i) pending.push_back(&item->Item(i));
  }
  std::sort(checked.begin(), checked.end());
  return checked;
}

// ---------------------------------------------------------------------------------------------
// Value labels: groups written by one apply function are consecutive children of their panel.

struct LabelGroup {
  std::string panel;
  int first;
  int count;
};

class ValueLabelGroupTest : public ::testing::TestWithParam<LabelGroup> {};

TEST_P(ValueLabelGroupTest, FollowEachOtherInChildOrder) {
  MainForm form;
  const LabelGroup& group = GetParam();
  Panel& panel = *form.FindPanel(group.panel);
  Label* label = panel.FindLabel("Label" + std::to_string(group.first));
  ASSERT_NE(label, nullptr);
  for (int i = 1; i < group.count; ++i) {
    label = panel.NextLabel(*label);
    ASSERT_NE(label, nullptr) << "after label " << i - 1 << " of the group";
    EXPECT_EQ(label->Name(), "Label" + std::to_string(group.first + i));
    EXPECT_EQ(label->Text(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllPanels, ValueLabelGroupTest,
    ::testing::Values(LabelGroup{"Panel1", 15, 10}, LabelGroup{"Panel1", 25, 10},
                      LabelGroup{"Panel1", 50, 3}, LabelGroup{"Panel1", 53, 3},
                      LabelGroup{"Panel2", 66, 10}, LabelGroup{"Panel2", 76, 10},
                      LabelGroup{"Panel2", 99, 3}, LabelGroup{"Panel2", 102, 3},
                      LabelGroup{"Panel3", 113, 10}, LabelGroup{"Panel3", 123, 10},
                      LabelGroup{"Panel3", 146, 3}, LabelGroup{"Panel3", 149, 3},
                      LabelGroup{"Panel4", 160, 10}, LabelGroup{"Panel4", 170, 10},
                      LabelGroup{"Panel4", 193, 3}, LabelGroup{"Panel4", 196, 3}));

TEST(MainFormTest, EachPanelHoldsExactlyItsNamedLabels) {
  MainForm form;
  auto range = [](int first, int count) {
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i) numbers.push_back(first + i);
    return numbers;
  };
  auto join = [](std::initializer_list<std::vector<int>> parts) {
    std::set<std::string> names;
    for (const auto& part : parts) {
      for (int number : part) names.insert("Label" + std::to_string(number));
    }
    return names;
  };
  const std::pair<std::string, std::set<std::string>> expected[] = {
      {"Panel1", join({range(15, 20), {500, 530}, range(50, 10)})},
      {"Panel2", join({range(66, 20), {990, 1020}, range(99, 6), {107, 108}})},
      {"Panel3", join({range(113, 20), {1460}, range(146, 6), {152, 153}})},
      {"Panel4", join({range(160, 20), range(193, 6), {1980, 199}})},
      {"Panel5", join({{244, 245}})},
      {"Panel0", join({range(1, 5), range(10, 5)})},
  };
  for (const auto& [panelName, names] : expected) {
    const std::vector<std::string> found =
        ChildNames(*form.FindPanel(panelName), std::regex("Label[0-9]+"));
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), names) << panelName;
    EXPECT_EQ(found.size(), names.size()) << panelName << " has a name twice";
  }
}

TEST(MainFormTest, SingleValueLabelsSitInTheirPanels) {
  MainForm form;
  const std::pair<const char*, const char*> placed[] = {
      {"Panel1", "Label500"}, {"Panel1", "Label530"}, {"Panel1", "Label56"},
      {"Panel1", "Label57"},  {"Panel2", "Label990"}, {"Panel2", "Label1020"},
      {"Panel3", "Label1460"}};
  for (const auto& [panel, label] : placed) {
    EXPECT_NE(form.FindPanel(panel)->FindLabel(label), nullptr) << label;
  }
}

TEST(MainFormTest, WarningLabelsAreRedBoldAndEmpty) {
  MainForm form;
  const std::pair<OperatingMode, std::pair<const char*, const char*>> warnings[] = {
      {OperatingMode::PSTN, {"Label58", "Label59"}},
      {OperatingMode::VF2, {"Label107", "Label108"}},
      {OperatingMode::VF24, {"Label152", "Label153"}},
      {OperatingMode::VF4, {"Label1980", "Label199"}},
      {OperatingMode::LL4, {"Label244", "Label245"}}};
  for (const auto& [mode, names] : warnings) {
    Label& title = form.WarningTitle(mode);
    Label& body = form.WarningBody(mode);
    EXPECT_EQ(title.Name(), names.first);
    EXPECT_EQ(body.Name(), names.second);
    EXPECT_GE(form.ModePanel(mode).IndexOf(title), 0);
    EXPECT_EQ(title.Bounds(), (Geometry{8, 188, 209, 24}));
    EXPECT_EQ(body.Bounds(), (Geometry{8, 216, 209, 101}));
    for (Label* label : {&title, &body}) {
      EXPECT_EQ(label->Color(), kRed);
      EXPECT_TRUE(label->Bold());
      EXPECT_EQ(label->Text(), "");
    }
    EXPECT_TRUE(body.WordWrap());
    EXPECT_GT(title.FontPixelSize(), body.FontPixelSize());
  }
}

TEST(MainFormTest, ConnectionPointLabelsPerPanel) {
  MainForm form;
  const std::pair<OperatingMode, std::set<std::string>> points[] = {
      {OperatingMode::PSTN, {"T2A", "T3A", "T4A", "T5A", "T8A", "T2B", "T3B", "T4B", "T5B", "T8B"}},
      {OperatingMode::VF2, {"T2A", "T3A", "T4A", "T5A", "T8A", "T2B", "T3B", "T4B", "T5B", "T8B"}},
      {OperatingMode::VF24, {"T2A", "T3A", "T4A", "T5A", "T6A", "T8A", "T2B", "T3B", "T4B", "T5B"}},
      {OperatingMode::VF4, {"T2A", "T3A", "T4A", "T5A", "T6A", "T2B", "T3B", "T4B", "T5B", "T6B"}},
      {OperatingMode::LL4, {"T1A", "T7A", "T1B", "T7B"}}};
  const std::regex pointName("T[0-9][AB]");
  for (const auto& [mode, expected] : points) {
    const Panel& panel = form.ModePanel(mode);
    std::multiset<std::string> found;
    for (int i = 0; i < panel.ChildCount(); ++i) {
      const Control& child = panel.Child(i);
      if (!std::regex_match(child.Caption(), pointName)) continue;
      found.insert(child.Caption());
      ASSERT_EQ(child.Kind(), ElementKind::Label) << child.Name();
      const auto& label = static_cast<const Label&>(child);
      EXPECT_EQ(label.Color(), kBlack);
      EXPECT_FALSE(label.Bold());
      EXPECT_EQ(label.Bounds().width, 20);
      EXPECT_EQ(label.Bounds().height, 13);
    }
    EXPECT_EQ(found, std::multiset<std::string>(expected.begin(), expected.end()))
        << form.ModePanel(mode).Name();
  }
}

// ---------------------------------------------------------------------------------------------
// Block buttons.

struct ButtonRow {
  const char* panel;
  const char* name;
  const char* caption;
  char channel;
  Geometry bounds;
};

TEST(MainFormTest, BlockButtonsWithCaptionsPlacesAndHints) {
  MainForm form;
  const ButtonRow rows[] = {
      {"Panel1", "Button11", "RJ12", 'A', {0, 84, 33, 25}},
      {"Panel1", "Button8", "АЛ", 'A', {54, 64, 49, 65}},
      {"Panel1", "Button5", "ТС", 'A', {128, 64, 49, 65}},
      {"Panel1", "Button2", "ДФ", 'A', {184, 40, 37, 113}},
      {"Panel1", "Button33", "У1", 'A', {248, 48, 33, 33}},
      {"Panel1", "Button1", "ТЧ", 'A', {286, 40, 49, 49}},
      {"Panel1", "Button9", "У2", 'A', {340, 48, 33, 33}},
      {"Panel1", "Button12", "RJ12", 'B', {760, 84, 33, 25}},
      {"Panel1", "Button7", "АЛ", 'B', {690, 64, 49, 65}},
      {"Panel1", "Button6", "ТС", 'B', {616, 64, 49, 65}},
      {"Panel1", "Button4", "ДФ", 'B', {572, 40, 37, 113}},
      {"Panel1", "Button41", "У1", 'B', {512, 112, 33, 33}},
      {"Panel1", "Button3", "ТЧ", 'B', {458, 104, 49, 49}},
      {"Panel1", "Button10", "У2", 'B', {420, 112, 33, 33}},
      {"Panel2", "Button23", "RJ12", 'A', {0, 84, 33, 25}},
      {"Panel2", "Button19", "АЛ", 'A', {64, 64, 49, 65}},
      {"Panel2", "Button14", "ДФ", 'A', {184, 40, 37, 113}},
      {"Panel2", "Button42", "У1", 'A', {248, 48, 33, 33}},
      {"Panel2", "Button13", "ТЧ", 'A', {286, 40, 49, 49}},
      {"Panel2", "Button21", "У2", 'A', {340, 48, 33, 33}},
      {"Panel2", "Button24", "RJ12", 'B', {760, 84, 33, 25}},
      {"Panel2", "Button20", "АЛ", 'B', {680, 64, 49, 65}},
      {"Panel2", "Button16", "ДФ", 'B', {572, 40, 37, 113}},
      {"Panel2", "Button43", "У1", 'B', {512, 112, 33, 33}},
      {"Panel2", "Button15", "ТЧ", 'B', {458, 104, 49, 49}},
      {"Panel2", "Button22", "У2", 'B', {420, 112, 33, 33}},
      {"Panel3", "Button31", "RJ12", 'A', {0, 84, 33, 25}},
      {"Panel3", "Button27", "АЛ", 'A', {64, 64, 49, 65}},
      {"Panel3", "Button18", "ДФ", 'A', {176, 40, 37, 113}},
      {"Panel3", "Button44", "У1", 'A', {242, 48, 33, 33}},
      {"Panel3", "Button17", "ТЧ", 'A', {282, 40, 49, 49}},
      {"Panel3", "Button29", "У2", 'A', {338, 48, 33, 33}},
      {"Panel3", "Button32", "RJ45", 'B', {760, 74, 33, 44}},
      {"Panel3", "Button28", "АЛ", 'B', {620, 52, 49, 89}},
      {"Panel3", "Button45", "У1", 'B', {518, 112, 33, 33}},
      {"Panel3", "Button25", "ТЧ", 'B', {462, 104, 49, 49}},
      {"Panel3", "Button30", "У2", 'B', {422, 112, 33, 33}},
      {"Panel4", "Button39", "RJ45", 'A', {0, 74, 33, 44}},
      {"Panel4", "Button35", "АЛ", 'A', {120, 52, 49, 89}},
      {"Panel4", "Button48", "У1", 'A', {240, 48, 33, 33}},
      {"Panel4", "Button26", "ТЧ", 'A', {280, 40, 49, 49}},
      {"Panel4", "Button37", "У2", 'A', {336, 48, 33, 33}},
      {"Panel4", "Button40", "RJ45", 'B', {760, 74, 33, 44}},
      {"Panel4", "Button36", "АЛ", 'B', {620, 52, 49, 89}},
      {"Panel4", "Button49", "У1", 'B', {520, 112, 33, 33}},
      {"Panel4", "Button34", "ТЧ", 'B', {464, 104, 49, 49}},
      {"Panel4", "Button38", "У2", 'B', {424, 112, 33, 33}},
      {"Panel5", "Button46", "RJ45", 'A', {0, 74, 33, 44}},
      {"Panel5", "Button47", "RJ45", 'B', {760, 74, 33, 44}},
  };
  const std::map<std::string, std::string> hintStems = {
      {"ТЧ", "Канал тональной частоты (ТЧ) "},
      {"ДФ", "Дифференциальная система "},
      {"ТС", "Оборудование телефонной станции "},
      {"АЛ", "Магазин абонентских линий "},
      {"У1", "Предудлинитель полуплеча канала ТЧ "},
      {"У2", "Постудлинитель полуплеча канала ТЧ "},
      {"RJ12", "Входной разъём RJ12-"},
      {"RJ45", "Входной разъём RJ45-"}};
  std::map<std::string, std::vector<std::string>> buttonsPerPanel;
  for (const ButtonRow& row : rows) {
    SCOPED_TRACE(row.name);
    Button* button = form.FindPanel(row.panel)->FindButton(row.name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Caption(), row.caption);
    EXPECT_EQ(button->Hint(), hintStems.at(row.caption) + row.channel);
    EXPECT_EQ(button->Bounds(), row.bounds);
    EXPECT_EQ(button->BoldCaption(), std::string(row.caption).rfind("RJ", 0) != 0);
    buttonsPerPanel[row.panel].push_back(row.name);
  }
  // The blocks are children in the order above: each channel from its connector to the middle.
  for (const auto& [panel, names] : buttonsPerPanel) {
    EXPECT_EQ(ChildNames(*form.FindPanel(panel), std::regex("Button[0-9]+")), names) << panel;
  }
}

TEST(MainFormTest, ButtonClickRunsItsHandler) {
  MainForm form;
  Button& button = *form.FindButton("Button1");
  button.Click();  // no handler yet: nothing happens
  int clicks = 0;
  button.SetClickHandler([&] { ++clicks; });
  button.Click();
  EXPECT_EQ(clicks, 1);
}

TEST(MainFormTest, PanelChildrenStayInsideAndDoNotOverlap) {
  MainForm form;
  for (OperatingMode mode : kAllModes) {
    const Panel& panel = form.ModePanel(mode);
    EXPECT_EQ(panel.Bounds(), (Geometry{0, 17, 792, 336}));
    for (int i = 0; i < panel.ChildCount(); ++i) {
      const Geometry& a = panel.Child(i).Bounds();
      // Labels are ours to place; the buttons' places are given (RJ12 B ends a pixel outside).
      if (panel.Child(i).Kind() == ElementKind::Label) {
        EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= 792 && a.y + a.height <= 336)
            << panel.Child(i).Name();
      }
      for (int j = i + 1; j < panel.ChildCount(); ++j) {
        const Geometry& b = panel.Child(j).Bounds();
        const bool overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
                             b.y < a.y + a.height;
        EXPECT_FALSE(overlap) << panel.Name() << ": " << panel.Child(i).Name() << " and "
                              << panel.Child(j).Name();
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The signal path: the wires drawn between the blocks, followed from one connector to the other.

// The pixels a drawn line covers, with its arrowhead.
Geometry DrawnBox(const PathLine& line) {
  const int before = line.width / 2;
  const int left = std::min(line.x1, line.x2);
  const int top = std::min(line.y1, line.y2);
  Geometry box = line.y1 == line.y2
                     ? Geometry{left, top - before, std::abs(line.x2 - line.x1) + 1, line.width}
                     : Geometry{left - before, top, line.width, std::abs(line.y2 - line.y1) + 1};
  if (line.arrowheadLength > 0) {
    const int spread = std::max(0, kArrowheadHalfWidth - before);
    if (line.y1 == line.y2) {
      box.y -= spread;
      box.height += 2 * spread + 1;
    } else {
      box.x -= spread;
      box.width += 2 * spread + 1;
    }
  }
  return box;
}

bool Overlap(const Geometry& a, const Geometry& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// "ТЧ-A" for the voice-channel block of channel A: the caption and the hint's channel letter.
std::string BlockText(const Button& block) { return block.Caption() + "-" + block.Hint().back(); }

// The block whose left (side -1) or right (side +1) edge the line's end at (x, y) touches.
const Button* BlockAt(const Panel& panel, int x, int y, int side) {
  for (int i = 0; i < panel.ChildCount(); ++i) {
    if (panel.Child(i).Kind() != ElementKind::Button) continue;
    const Geometry& b = panel.Child(i).Bounds();
    const int edge = side < 0 ? b.x - 1 : b.x + b.width;
    if (x == edge && y >= b.y && y < b.y + b.height)
      return static_cast<const Button*>(&panel.Child(i));
  }
  return nullptr;
}

struct PathWalk {
  std::vector<std::string> blocks;
  std::set<const PathLine*> wires;
};

// Follows the signal from a connector, across the panel and never back: out of each block on
// its far side, by a two-way wire or by a one-way wire that starts there, into the block at the
// wire's other end; up to the block that has no way on.
PathWalk FollowSignal(const Panel& panel, const Button& start, int direction) {
  PathWalk walk;
  const Button* block = &start;
  while (block != nullptr && walk.blocks.size() < 20) {
    walk.blocks.push_back(BlockText(*block));
    const Button* next = nullptr;
    for (const PathLine& line : panel.Lines()) {
      if (line.dotted) continue;
      const bool oneWay = line.arrowheadLength > 0;
      for (const bool fromStart : {true, false}) {
        if (oneWay && !fromStart) continue;
        const int x = fromStart ? line.x1 : line.x2;
        const int y = fromStart ? line.y1 : line.y2;
        if (BlockAt(panel, x, y, direction) != block) continue;
        EXPECT_EQ(next, nullptr) << "two ways on from " << BlockText(*block);
        next = BlockAt(panel, fromStart ? line.x2 : line.x1, fromStart ? line.y2 : line.y1,
                       -direction);
        EXPECT_NE(next, nullptr) << "a wire from " << BlockText(*block) << " ends in the open";
        walk.wires.insert(&line);
      }
    }
    block = next;
  }
  return walk;
}

struct SignalPathRow {
  OperatingMode mode;
  const char* connectorA;
  const char* connectorB;
  std::vector<std::string> towardsB;
  std::vector<std::string> towardsA;
};

class SignalPathTest : public ::testing::TestWithParam<SignalPathRow> {};

TEST_P(SignalPathTest, RunsThroughTheBlocksInOrderBothWays) {
  MainForm form;
  const SignalPathRow& row = GetParam();
  const Panel& panel = form.ModePanel(row.mode);
  const PathWalk towardsB = FollowSignal(panel, *panel.FindButton(row.connectorA), +1);
  const PathWalk towardsA = FollowSignal(panel, *panel.FindButton(row.connectorB), -1);
  EXPECT_EQ(towardsB.blocks, row.towardsB);
  EXPECT_EQ(towardsA.blocks, row.towardsA);

  // Every wire is on the path; each one-way wire has the colour of its direction.
  std::set<const PathLine*> wires = towardsB.wires;
  wires.insert(towardsA.wires.begin(), towardsA.wires.end());
  std::set<std::tuple<int, int, int>> colours[2];
  for (const PathLine& line : panel.Lines()) {
    if (line.dotted) continue;
    EXPECT_EQ(wires.count(&line), 1u) << "a wire off the path at y " << line.y1;
    if (line.arrowheadLength == 0) continue;
    colours[line.x2 > line.x1 ? 0 : 1].insert({line.color.red, line.color.green, line.color.blue});
  }
  for (const auto& direction : colours) {
    ASSERT_EQ(direction.size(), 1u);
    for (Rgb taken : {kBlack, kRed, kBlue}) {
      EXPECT_NE(*direction.begin(), std::make_tuple(taken.red, taken.green, taken.blue));
    }
  }
  EXPECT_NE(colours[0], colours[1]);
}

INSTANTIATE_TEST_SUITE_P(
    AllPanels, SignalPathTest,
    ::testing::Values(
        SignalPathRow{OperatingMode::PSTN,
                      "Button11",
                      "Button12",
                      {"RJ12-A", "АЛ-A", "ТС-A", "ДФ-A", "У1-A", "ТЧ-A", "У2-A", "ДФ-B", "ТС-B",
                       "АЛ-B", "RJ12-B"},
                      {"RJ12-B", "АЛ-B", "ТС-B", "ДФ-B", "У1-B", "ТЧ-B", "У2-B", "ДФ-A", "ТС-A",
                       "АЛ-A", "RJ12-A"}},
        SignalPathRow{OperatingMode::VF2,
                      "Button23",
                      "Button24",
                      {"RJ12-A", "АЛ-A", "ДФ-A", "У1-A", "ТЧ-A", "У2-A", "ДФ-B", "АЛ-B", "RJ12-B"},
                      {"RJ12-B", "АЛ-B", "ДФ-B", "У1-B", "ТЧ-B", "У2-B", "ДФ-A", "АЛ-A", "RJ12-A"}},
        SignalPathRow{OperatingMode::VF24,
                      "Button31",
                      "Button32",
                      {"RJ12-A", "АЛ-A", "ДФ-A", "У1-A", "ТЧ-A", "У2-A", "АЛ-B", "RJ45-B"},
                      {"RJ45-B", "АЛ-B", "У1-B", "ТЧ-B", "У2-B", "ДФ-A", "АЛ-A", "RJ12-A"}},
        SignalPathRow{OperatingMode::VF4,
                      "Button39",
                      "Button40",
                      {"RJ45-A", "АЛ-A", "У1-A", "ТЧ-A", "У2-A", "АЛ-B", "RJ45-B"},
                      {"RJ45-B", "АЛ-B", "У1-B", "ТЧ-B", "У2-B", "АЛ-A", "RJ45-A"}},
        SignalPathRow{OperatingMode::LL4,
                      "Button46",
                      "Button47",
                      {"RJ45-A", "RJ45-B"},
                      {"RJ45-B", "RJ45-A"}}));

TEST(SignalPathTest, DrawingLeavesEveryControlClear) {
  MainForm form;
  for (OperatingMode mode : kAllModes) {
    const Panel& panel = form.ModePanel(mode);
    const Geometry inside{0, 0, panel.Bounds().width, panel.Bounds().height};
    for (const PathLine& line : panel.Lines()) {
      const Geometry drawn = DrawnBox(line);
      EXPECT_TRUE(drawn.x >= 0 && drawn.y >= 0 && drawn.x + drawn.width <= inside.width &&
                  drawn.y + drawn.height <= inside.height)
          << panel.Name() << ": line at " << line.x1 << "," << line.y1;
      EXPECT_TRUE(line.x1 == line.x2 || line.y1 == line.y2) << "lines run across or down";
      for (int i = 0; i < panel.ChildCount(); ++i) {
        EXPECT_FALSE(Overlap(drawn, panel.Child(i).Bounds()))
            << panel.Name() << ": the line at " << line.x1 << "," << line.y1 << " to " << line.x2
            << "," << line.y2 << " and " << panel.Child(i).Name();
      }
    }
  }
}

TEST(MainFormTest, TabReachesTheBlocksButNotTheConnectors) {
  MainForm form;
  for (OperatingMode mode : kAllModes) {
    const Panel& panel = form.ModePanel(mode);
    for (int i = 0; i < panel.ChildCount(); ++i) {
      if (panel.Child(i).Kind() != ElementKind::Button) continue;
      const auto& button = static_cast<const Button&>(panel.Child(i));
      EXPECT_EQ(button.TabStop(), button.Caption().rfind("RJ", 0) != 0) << button.Name();
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Modes.

TEST(OperatingModeTest, NamesAndTheirExactReading) {
  for (OperatingMode mode : kAllModes) {
    EXPECT_EQ(OperatingModeFromName(OperatingModeName(mode)), mode);
  }
  EXPECT_EQ(OperatingModeName(OperatingMode::VF24), "VF24");
  const std::pair<const char*, OperatingMode> readings[] = {
      {"PSTN", OperatingMode::PSTN}, {"VF2", OperatingMode::VF2},   {"VF24", OperatingMode::VF24},
      {"VF4", OperatingMode::VF4},   {"LL4", OperatingMode::LL4},   {"pstn", OperatingMode::LL4},
      {"VF 4", OperatingMode::LL4},  {"PSTN ", OperatingMode::LL4}, {"", OperatingMode::LL4}};
  for (const auto& [text, mode] : readings) EXPECT_EQ(OperatingModeFromName(text), mode) << text;
}

struct ModeRow {
  OperatingMode mode;
  const char* item;
  const char* caption;
  const char* panel;
  const char* title;
};

TEST(MainFormTest, ShowModePanelChecksOneItemAndShowsOnePanel) {
  const ModeRow rows[] = {{OperatingMode::PSTN, "nPSTN", "Коммутируемый канал ТфОП", "Panel1",
                           "Канал коммутируемой сети"},
                          {OperatingMode::VF2, "nTF2", "Двухпроводный канал ТЧ", "Panel2",
                           "Двухпроводный канал Тональной Частоты"},
                          {OperatingMode::VF24, "nTF24", "Несимметричный канал ТЧ", "Panel3",
                           "Несимметричный канал Тональной Частоты"},
                          {OperatingMode::VF4, "nTF4", "Четырёхпроводный канал ТЧ", "Panel4",
                           "Четырёхпроводный канал Тональной Частоты"},
                          {OperatingMode::LL4, "nLL4", "Четырёхпроводная неискажающая линия",
                           "Panel5", "Четырёхпроводная неискажающая линия"}};
  MainForm form;
  // Every mode entered from every other one.
  for (const ModeRow& from : rows) {
    for (const ModeRow& to : rows) {
      form.ShowModePanel(from.mode);
      form.ShowModePanel(to.mode);
      SCOPED_TRACE(std::string(from.item) + " -> " + to.item);
      EXPECT_EQ(&form.CurrentPanel(), form.FindPanel(to.panel));
      EXPECT_EQ(form.CurrentPanel().Title(), to.title);
      EXPECT_EQ(form.ModeMenuItem(to.mode).Caption(), to.caption);
      for (const ModeRow& other : rows) {
        EXPECT_EQ(form.FindPanel(other.panel)->Visible(), other.mode == to.mode) << other.panel;
        EXPECT_EQ(form.FindMenuItem(other.item)->Checked(), other.mode == to.mode) << other.item;
      }
      // The control menus keep their own marks.
      std::vector<std::string> marks{"Krato2", "N15", to.item};
      std::sort(marks.begin(), marks.end());
      EXPECT_EQ(CheckedItems(form.MainMenu()), marks);
    }
  }
}

TEST(MainFormTest, StartsInPstnWithTheStripShown) {
  MainForm form;
  EXPECT_EQ(form.Caption(), "Mirel");
  EXPECT_EQ(&form.CurrentPanel(), &form.ModePanel(OperatingMode::PSTN));
  EXPECT_TRUE(form.ModePanel(OperatingMode::PSTN).Visible());
  EXPECT_TRUE(form.StatusStrip().Visible());
  EXPECT_EQ(form.StatusStrip().Bounds(), (Geometry{0, 0, 792, 17}));
  EXPECT_EQ(CheckedItems(form.MainMenu()), (std::vector<std::string>{"Krato2", "N15", "nPSTN"}));
  EXPECT_FALSE(form.WindowPlacement().IsSet());
}

// ---------------------------------------------------------------------------------------------
// Menus.

TEST(MainMenuTest, MenuBarOrderAndCaptions) {
  MainForm form;
  const std::pair<const char*, const char*> menus[] = {
      {"ConfigurationFile", "&Файл конфигурации "},
      {"WorkMode", " &Режим работы "},
      {"EquipmentControl", " &Контроль тестируемого оборудования "},
      {"SimulatorControl", " Ко&нтроль блоков имитатора "},
      {"Campaign", " &Сценарий "},
      {"About1", " &О продукте "},
      {"Exit1", " В&ыход "}};
  MenuItem& bar = form.MainMenu();
  ASSERT_EQ(bar.ItemCount(), static_cast<int>(std::size(menus)));
  for (int i = 0; i < bar.ItemCount(); ++i) {
    EXPECT_EQ(bar.Item(i).Name(), menus[i].first);
    EXPECT_EQ(bar.Item(i).Caption(), menus[i].second);
    EXPECT_FALSE(bar.Item(i).IsRadio());
  }
  EXPECT_EQ(form.FindMenuItem("About1")->ItemCount(), 0);
  EXPECT_EQ(form.FindMenuItem("Exit1")->ItemCount(), 0);
}

TEST(MainMenuTest, ConfigurationFileItems) {
  MainForm form;
  const MenuItem& file = *form.FindMenuItem("ConfigurationFile");
  const std::pair<const char*, const char*> items[] = {
      {"Read", "Установить все параметры из файла ..."},
      {"N3", nullptr},
      {"N1", "Сохранить положения окон в mirel.ini"},
      {"A1", "Сохранить только параметры A в mirel.ini"},
      {"B1", "Сохранить только параметры B в mirel.ini"},
      {"N2", nullptr},
      {"N4", "Сохранить все параметры в файле ..."}};
  ASSERT_EQ(file.ItemCount(), static_cast<int>(std::size(items)));
  for (int i = 0; i < file.ItemCount(); ++i) {
    const MenuItem& item = file.Item(i);
    EXPECT_EQ(item.Name(), items[i].first);
    EXPECT_EQ(item.IsSeparator(), items[i].second == nullptr);
    if (items[i].second != nullptr) {
      EXPECT_EQ(item.Caption(), items[i].second);
    }
    EXPECT_FALSE(item.IsRadio());
  }
}

TEST(MainMenuTest, ModeItemsInMenuOrder) {
  MainForm form;
  const MenuItem& mode = *form.FindMenuItem("WorkMode");
  EXPECT_EQ(ItemNames(mode),
            (std::vector<std::string>{"nTF4", "nTF2", "nTF24", "nPSTN", "ModeSeparator", "nLL4"}));
  EXPECT_TRUE(mode.Item(4).IsSeparator());
  for (int i : {0, 1, 2, 3, 5}) {
    EXPECT_TRUE(mode.Item(i).IsRadio());
    EXPECT_EQ(mode.Item(i).RadioGroup(), mode.Item(0).RadioGroup());
  }
}

TEST(MainMenuTest, ControlMenusStructure) {
  MainForm form;
  const std::pair<const char*, std::vector<std::string>> structure[] = {
      {"EquipmentControl", {"Krato2", "CVF4", "CVF2", "CPSTN"}},
      {"SimulatorControl", {"N15", "A", "B", "AB", "Man"}},
  };
  for (const auto& [menu, names] : structure) {
    EXPECT_EQ(ItemNames(*form.FindMenuItem(menu)), names) << menu;
  }
  const std::pair<const char*, const char*> submenus[] = {
      {"Krato2", "Режим контроля выключен"},
      {"CVF4", "В режиме четырёхпроводного канала ТЧ"},
      {"CVF2", "В режиме двухпроводного канала ТЧ"},
      {"CPSTN", "В режиме коммутируемой линии"},
      {"N15", "Режим контроля выключен"},
      {"A", "Точки подключения к каналу A"},
      {"Imp", "Измерение импедансов блоков"},
      {"B", "Точки подключения к каналу B"},
      {"ImpB", "Измерение импедансов блоков"},
      {"AB", "Перекрестное подключение"},
      {"Man", "Нестандартное подключение"}};
  for (const auto& [name, caption] : submenus) {
    const MenuItem* item = form.FindMenuItem(name);
    ASSERT_NE(item, nullptr) << name;
    EXPECT_EQ(item->Caption(), caption);
    EXPECT_TRUE(item->IsRadio()) << name;
  }
  EXPECT_EQ(form.FindMenuItem("Imp")->Parent(), form.FindMenuItem("A"));
  EXPECT_EQ(form.FindMenuItem("ImpB")->Parent(), form.FindMenuItem("B"));
}

struct PointItem {
  const char* parent;
  const char* name;
  const char* caption;
};

TEST(MainMenuTest, EveryControlPointItemWithItsCaption) {
  MainForm form;
  const PointItem items[] = {
      {"CVF4", "T2AVF4", R"("6 : T2A")"},
      {"CVF4", "T6BVF4", R"("45 : T6B")"},
      {"CVF4", "T2BVF4", R"("38 : T2B")"},
      {"CVF4", "T6AVF4", R"("13 : T6A")"},
      {"CVF2", "T2AVF2", R"("6 : T2A")"},
      {"CVF2", "T2BVF2", R"("38 : T2B")"},
      {"CPSTN", "T2APSTN", R"("6 : T2A")"},
      {"CPSTN", "T2BPSTN", R"("38 : T2B")"},
      {"A", "T2T3600A", R"("0 : T2-T3/600 Ом" : АЛ)"},
      {"A", "T2T440A", R"("1 : T2-T4/40 кОм" : ДФ)"},
      {"A", "T8T3600A", R"("2 : T8-T3/600 Ом" : ДФ)"},
      {"A", "T8T440A1", R"("3 : T8-T4/40 кОм" : ДФ=600 Ом)"},
      {"A", "T8T440A2", R"("3 : T8-T4/40 кОм" : ДФ=нагрузка)"},
      {"A", "T2T5600A", R"("4 : T2-T5/600 Ом" : ТЧ)"},
      {"A", "T2T5600A2", R"("4 : T2-T5/600 Ом" : АЛ-ТС-ДФ-ТЧ)"},
      {"A", "T2T6600A1", R"("5 : T2-T6/600 Ом" : АЛ)"},
      {"A", "T2T6600A2", R"("5 : T2-T6/600 Ом" : АЛ-ТЧ-АЛ)"},
      {"A", "T2T6600A3", R"("5 : T2-T6/600 Ом" : АЛ-ДФ-ТЧ-АЛ)"},
      {"Imp", "T2A", R"("6 : T2" : вход  АЛ)"},
      {"Imp", "T3A1", R"("9 : T3" : выход АЛ)"},
      {"Imp", "T3A2", R"("9 : T3" : вход ТС)"},
      {"Imp", "T3A3", R"("9 : T3" : вх/вых. ДФ)"},
      {"Imp", "T4A1", R"("10 : T4" : вход ТЧ)"},
      {"Imp", "T4A2", R"("10 : T4" : выход ДФ)"},
      {"Imp", "T5A1", R"("11 : T5" : выход ТЧ)"},
      {"Imp", "T5A2", R"("11 : T5" : вход АЛ-B)"},
      {"Imp", "T8A", R"("12 : T8" : вход ДФ)"},
      {"Imp", "T6A", R"("13 : T6" : выход АЛ-B)"},
      {"B", "T2T3600B", R"("32 : T2-T3/600 Ом" : АЛ)"},
      {"B", "T2T440B", R"("33 : T2-T4/40 кОм" : ДФ)"},
      {"B", "T8T3600B", R"("34 : T8-T3/600 Ом" : ДФ)"},
      {"B", "T8T440B1", R"("35 : T8-T4/40 кОм" : ДФ=600 Ом)"},
      {"B", "T8T440B2", R"("35 : T8-T4/40 кОм" : ДФ=нагрузка)"},
      {"B", "T2T5600B", R"("36 : T2-T5/600 Ом" : ТЧ)"},
      {"B", "T2T5600B2", R"("36 : T2-T5/600 Ом" : АЛ-ТС-ДФ-ТЧ)"},
      {"B", "T2T6600B1", R"("37 : T2-T6/600 Ом" : АЛ)"},
      {"B", "T2T6600B2", R"("37 : T2-T6/600 Ом" : АЛ-ТЧ-АЛ)"},
      {"B", "T2T6600B3", R"("37 : T2-T6/600 Ом" : АЛ-ДФ-ТЧ-АЛ)"},
      {"ImpB", "T2B", R"("38 : T2" : вход  АЛ)"},
      {"ImpB", "T3B1", R"("41 : T3" : выход АЛ)"},
      {"ImpB", "T3B2", R"("41 : T3" : вход ТС)"},
      {"ImpB", "T3B3", R"("41 : T3" : вх/вых ДФ)"},
      {"ImpB", "T4B1", R"("42 : T4" : вход ТЧ)"},
      {"ImpB", "T4B2", R"("42 : T4" : выход ДФ)"},
      {"ImpB", "T5B1", R"("43 : T5" : выход ТЧ)"},
      {"ImpB", "T5B2", R"("43 : T5" : вход АЛ-A)"},
      {"ImpB", "T8B", R"("44 : T8" : вход ДФ)"},
      {"ImpB", "T6B", R"("45 : T6" : выход АЛ-A)"},
      {"AB", "T2BT2A1", R"("14 : T2B-T2A/600 Ом" : двухпроводный канал ТЧ)"},
      {"AB", "T2AT2B1", R"("46 : T2A-T2B/600 Ом" : двухпроводный канал ТЧ)"},
      {"AB", "T2BT2A2", R"("14 : T2B-T2A/600 Ом" : коммутируемый канал)"},
      {"AB", "T2AT2B2", R"("46 : T2A-T2B/600 Ом" : коммутируемый канал)"},
  };
  std::map<std::string, std::vector<std::string>> pointsOf;
  for (const PointItem& row : items) {
    SCOPED_TRACE(row.name);
    const MenuItem* item = form.FindMenuItem(row.name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Caption(), row.caption);
    EXPECT_EQ(item->Parent()->Name(), row.parent);
    EXPECT_TRUE(item->IsRadio());
    EXPECT_FALSE(item->Checked());
    EXPECT_EQ(item->ItemCount(), 0);
    pointsOf[row.parent].push_back(row.name);
  }
  EXPECT_EQ(std::size(items), 52u);
  // The points come in table order; in A and B the impedance submenu follows them.
  for (auto [parent, names] : pointsOf) {
    if (parent == "A") names.push_back("Imp");
    if (parent == "B") names.push_back("ImpB");
    EXPECT_EQ(ItemNames(*form.FindMenuItem(parent)), names) << parent;
  }
}

TEST(MenuItemTest, CheckingARadioItemClearsOnlyItsSiblingsOfTheSameGroup) {
  MainForm form;
  form.FindMenuItem("A")->SetChecked(true);
  form.FindMenuItem("Imp")->SetChecked(true);
  form.FindMenuItem("T2A")->SetChecked(true);
  EXPECT_EQ(CheckedItems(form.MainMenu()),
            (std::vector<std::string>{"A", "Imp", "Krato2", "T2A", "nPSTN"}));
  // A point directly in A clears the impedance submenu's mark but not the point inside it.
  form.FindMenuItem("T2T3600A")->SetChecked(true);
  EXPECT_EQ(CheckedItems(form.MainMenu()),
            (std::vector<std::string>{"A", "Krato2", "T2A", "T2T3600A", "nPSTN"}));
  form.FindMenuItem("N15")->SetChecked(true);
  EXPECT_EQ(CheckedItems(form.MainMenu()),
            (std::vector<std::string>{"Krato2", "N15", "T2A", "T2T3600A", "nPSTN"}));
  // Unchecking touches nothing else; plain items have no group.
  form.FindMenuItem("T2A")->SetChecked(false);
  form.FindMenuItem("N1")->SetChecked(true);
  form.FindMenuItem("A1")->SetChecked(true);
  EXPECT_EQ(CheckedItems(form.MainMenu()),
            (std::vector<std::string>{"A1", "Krato2", "N1", "N15", "T2T3600A", "nPSTN"}));
}

TEST(MenuItemTest, ClickRunsTheHandlerWithoutMovingTheMark) {
  MainForm form;
  MenuItem& item = *form.FindMenuItem("nTF2");
  int clicks = 0;
  item.SetClickHandler([&] { ++clicks; });
  item.Click();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(item.Checked());
  form.FindMenuItem("Exit1")->Click();  // no handler: nothing happens
}

// ---------------------------------------------------------------------------------------------
// Change notification and the panel's child order.

TEST(FormChangeTest, EachRealChangeIsReportedOnce) {
  MainForm form;
  std::vector<std::string> changed;
  form.Notifier().SetListener(
      [&](const FormElement& element) { changed.push_back(element.Name()); });
  Label& label = *form.FindLabel("Label15");
  label.SetText("Шум");
  label.SetText("Шум");
  label.SetColor(kBlue);
  label.SetBold(true);
  label.SetBold(true);
  EXPECT_EQ(changed, (std::vector<std::string>{"Label15", "Label15", "Label15"}));

  changed.clear();
  form.ShowModePanel(OperatingMode::VF4);
  std::sort(changed.begin(), changed.end());
  EXPECT_EQ(changed, (std::vector<std::string>{"Panel1", "Panel4", "nPSTN", "nTF4"}));

  changed.clear();
  const uint64_t revision = form.Notifier().Revision();
  form.ShowModePanel(OperatingMode::VF4);
  EXPECT_TRUE(changed.empty());
  EXPECT_EQ(form.Notifier().Revision(), revision);
}

TEST(PanelTest, ChildOrderNavigation) {
  Panel panel("Panel9", "", {0, 0, 100, 100});
  Label& first = panel.AddLabel("First", "1", {});
  Button& button = panel.AddButton("Middle", "ТЧ", "", {}, true);
  Label& last = panel.AddLabel("Last", "3", {});
  Label stranger("Stranger", "", {});
  EXPECT_EQ(panel.ChildCount(), 3);
  EXPECT_EQ(&panel.Child(1), &button);
  EXPECT_EQ(panel.IndexOf(last), 2);
  EXPECT_EQ(panel.IndexOf(stranger), -1);
  EXPECT_EQ(panel.NextChild(first), &button);
  EXPECT_EQ(panel.NextLabel(first), nullptr);  // a button follows
  EXPECT_EQ(panel.NextLabel(button), &last);
  EXPECT_EQ(panel.NextChild(last), nullptr);
  EXPECT_EQ(panel.NextChild(stranger), nullptr);
  EXPECT_EQ(panel.FindLabel("Middle"), nullptr);
  EXPECT_EQ(panel.FindButton("Middle"), &button);
  EXPECT_EQ(panel.Find("Nobody"), nullptr);
}

TEST(WindowGeometryTest, TheWindowGetsTheRequestedBoundsAlthoughItTracksWhileMoving) {
  WindowGeometry placement(WindowBounds{0, 330, 800, 167});
  std::vector<WindowBounds> applied;
  placement.SetListener([&](const WindowBounds& bounds) {
    placement.Track({bounds.left, bounds.top, 1, 1});  // the window reports its move first
    applied.push_back(bounds);
  });
  EXPECT_FALSE(placement.IsSet());
  placement.Set({-5, 7, 640, 200});
  EXPECT_TRUE(placement.IsSet());
  placement.Track({1, 2, 3, 4});
  EXPECT_EQ(applied, (std::vector<WindowBounds>{{-5, 7, 640, 200}}));
  EXPECT_EQ(placement.Bounds(), (WindowBounds{1, 2, 3, 4}));
}

TEST(MainFormTest, CloseGoesToTheWindowsHandler) {
  MainForm form;
  form.Close();  // no window yet: nothing happens
  int requests = 0;
  form.SetCloseHandler([&] { ++requests; });
  form.Close();
  EXPECT_EQ(requests, 1);
}

// ---------------------------------------------------------------------------------------------
// Port strip.

// Before the start-up no port is known, and none is connected.
TEST(PortStripTest, DefaultsAndPlaces) {
  MainForm form;
  const std::tuple<const char*, const char*, int> defaults[] = {{"Label1", "", 0},
                                                                {"Label2", kPortNotConnected, 46},
                                                                {"Label3", "", 96},
                                                                {"Label4", "", 103},
                                                                {"Label5", "", 111},
                                                                {"Label10", "", 664},
                                                                {"Label11", kPortNotConnected, 710},
                                                                {"Label12", "", 756},
                                                                {"Label13", "", 763},
                                                                {"Label14", "", 771}};
  for (const auto& [name, text, x] : defaults) {
    Label* label = form.StatusStrip().FindLabel(name);
    ASSERT_NE(label, nullptr) << name;
    EXPECT_EQ(label->Text(), text);
    EXPECT_EQ(label->Bounds().x, x);
  }
}

TEST(PortStripTest, APortNotConnectedShowsItsNameInItsOwnHalf) {
  MainForm form;
  PortParams params;
  params.portNumber = 12;
  params.bitRate = 19200;
  params.dataBits = 8;
  form.SetPortStrip(1, params);
  form.SetPortNotConnected(0, 3);
  form.SetPortNotConnected(1, 12);
  for (const auto& [first, name] : {std::pair{1, "COM3"}, std::pair{10, "COM12"}}) {
    const std::string texts[] = {name, kPortNotConnected, "", "", ""};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(form.FindLabel("Label" + std::to_string(first + i))->Text(), texts[i]);
    }
  }
}

struct PortStripRow {
  PortParams params;
  std::vector<std::string> texts;
};

void PrintTo(const PortStripRow& row, std::ostream* out) {
  for (const std::string& text : row.texts) *out << text << ' ';
}

PortParams Params(int32_t port, uint32_t bitRate, uint8_t dataBits, uint8_t parity,
                  uint8_t stopBits) {
  PortParams params;
  params.portNumber = port;
  params.bitRate = bitRate;
  params.dataBits = dataBits;
  params.parity = parity;
  params.stopBits = stopBits;
  return params;
}

class PortStripTextTest : public ::testing::TestWithParam<PortStripRow> {};

TEST_P(PortStripTextTest, ShowsEachChannelInItsOwnHalf) {
  const PortStripRow& row = GetParam();
  for (int channel : {0, 1}) {
    MainForm form;
    form.SetPortStrip(channel, row.params);
    const int first = channel == 0 ? 1 : 10;
    const int other = channel == 0 ? 10 : 1;
    const char* defaults[] = {"", kPortNotConnected, "", "", ""};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(form.FindLabel("Label" + std::to_string(first + i))->Text(), row.texts[i]);
      EXPECT_EQ(form.FindLabel("Label" + std::to_string(other + i))->Text(), defaults[i]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, PortStripTextTest,
    ::testing::Values(PortStripRow{Params(1, 19200, 8, 0, 0), {"COM1", "19200", "8", "N", "1"}},
                      PortStripRow{Params(8, 115200, 7, 1, 1), {"COM8", "115200", "7", "O", "5"}},
                      PortStripRow{Params(2, 9600, 6, 2, 2), {"COM2", "9600", "6", "E", "2"}},
                      PortStripRow{Params(3, 4800, 5, 3, 0), {"COM3", "4800", "5", "M", "1"}},
                      PortStripRow{Params(4, 2400, 8, 4, 0), {"COM4", "2400", "8", "S", "1"}},
                      PortStripRow{Params(0, 0, 0, 0, 0), {"None", "0", "0", "N", "1"}},
                      PortStripRow{Params(12, 57600, 8, 9, 7), {"COM12", "57600", "8", "?", "?"}},
                      PortStripRow{Params(-1, 4294967295u, 8, 0, 0),
                                   {"None", "4294967295", "8", "N", "1"}}));

}  // namespace
}  // namespace mirel
