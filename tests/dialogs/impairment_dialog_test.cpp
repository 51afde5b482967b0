// The impairment dialog beyond its numeric fields: the layout it gives the view, the switch-on
// check boxes over the off flags, and the re-reception sections with their characteristic files.
#include "dialogs/impairment_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/file_names.h"
#include "dialog_rig.h"

namespace mirel::test {
namespace {

using Strings = std::vector<std::string>;

class ImpairmentDialogTest : public DialogTest {
 protected:
  // Created when a test first asks, after it has put its files into the working folder.
  TCSetSimParm& Dialog() {
    if (!dialog_) dialog_ = std::make_unique<TCSetSimParm>(operator_, flags_, work_);
    return *dialog_;
  }
  ComboBox& Combo(const char* caption) { return *Dialog().Find<ComboBox>(caption); }
  GroupBox& Group(const char* name) { return *Dialog().Find<GroupBox>(name); }
  RadioGroup& Source() { return *Dialog().Find<RadioGroup>("FormFiltrSource"); }

  std::unique_ptr<TCSetSimParm> dialog_;
};

TEST_F(ImpairmentDialogTest, ColumnsOfGroupsAndTheButtons) {
  TCSetSimParm& dialog = Dialog();
  EXPECT_EQ(dialog.Caption(), "Установка параметров канала ТЧ");
  EXPECT_EQ(dialog.ClientWidth(), 753);
  EXPECT_EQ(dialog.ClientHeight(), 424);
  std::vector<Strings> columns;
  int fields = 0;
  for (const auto& column : dialog.Columns()) {
    columns.emplace_back();
    for (const GroupBox* group : column) columns.back().push_back(group->Title());
  }
  EXPECT_EQ(columns, (std::vector<Strings>{
                         {"Затухание", "Шум", "Изменение частоты"},
                         {"Гармоническая помеха", "Дрожание фазы", "Переприёмные участки"},
                         {"Импульсная помеха", "Скачки фазы", "Коэффициент нелинейных искажений",
                          "Время чистой задержки в канале"}}));
  Strings buttons;
  for (const PushButton* button : dialog.Buttons()) buttons.push_back(button->Caption());
  EXPECT_EQ(buttons, (Strings{"Установить", "Установить и закрыть", "Закрыть"}));

  // Every field of the record has its box, caption and unit.
  const Field& delay = FieldOf(dialog, "SimDelay_s");
  EXPECT_EQ(delay.Caption(), "Установленное значение");
  EXPECT_EQ(delay.Unit(), " с");
  EXPECT_TRUE(delay.HasArrows());
  EXPECT_EQ(FieldOf(dialog, "Jitter_degree").Unit(), " град.");
  EXPECT_EQ(FieldOf(dialog, "FormFiltr_N").Caption(), "Количество участков");
  std::function<void(const GroupBox&)> count = [&](const GroupBox& group) {
    for (const DialogElement* child : group.Children()) {
      if (child->Kind() == DialogElementKind::Field) ++fields;
      if (child->Kind() == DialogElementKind::Group) count(*static_cast<const GroupBox*>(child));
    }
  };
  for (const auto& column : dialog.Columns()) {
    for (const GroupBox* group : column) count(*group);
  }
  EXPECT_EQ(fields, 29);
}

TEST_F(ImpairmentDialogTest, CheckBoxesShowAndSetTheOffFlagsInverted) {
  work_.Noise_Flag = 0;  // on
  work_.Harm_Flag = 1;   // off
  work_.Pulse_Flag = 1;
  Show(Dialog(), {Act::Click("Включить шум"), Act::Click("Включить гармоническую помеху")});
  EXPECT_FALSE(Dialog().Find<CheckBox>("Включить шум")->Checked());
  EXPECT_TRUE(Dialog().Find<CheckBox>("Включить гармоническую помеху")->Checked());
  EXPECT_FALSE(Dialog().Find<CheckBox>("Включить импульсную помеху")->Checked());
  EXPECT_EQ(work_.Noise_Flag, 1);
  EXPECT_EQ(work_.Harm_Flag, 0);
  EXPECT_EQ(work_.Pulse_Flag, 1);
}

TEST_F(ImpairmentDialogTest, SectionsCountSelectsTheBuiltInSections) {
  work_.FormFiltr_N = 2.5f;
  Show(Dialog());
  EXPECT_EQ(Source().Selected(), 1);
  EXPECT_EQ(FieldOf(Dialog(), "FormFiltr_N").Text(), "2.5");
  EXPECT_TRUE(Group("SectionsBox").Enabled());
  EXPECT_FALSE(Group("FileBox").Enabled());
  EXPECT_EQ(Group("FileBox").TextColor(), (Rgb{128, 128, 128}));
  EXPECT_EQ(work_.FormFiltr_N, 2.5f);
}

// The count is taken from the box as typed, without the field's limits.
TEST_F(ImpairmentDialogTest, BuiltInSectionsTakeTheBoxUnlimited) {
  work_.FormFiltr_N = -1;
  Show(Dialog(), {Act::Choose("FormFiltrSource", "СИП-60")});
  EXPECT_EQ(work_.FormFiltr_N, 0);  // the box showed 0.0
  work_.FormFiltr_N = 20;
  Show(Dialog(),
       {Act::Choose("FormFiltrSource", "Файл"), Act::Choose("FormFiltrSource", "СИП-60")});
  EXPECT_EQ(work_.FormFiltr_N, 20);
}

TEST_F(ImpairmentDialogTest, FilesInUseShowZeroSectionsAndTakeTheComboTexts) {
  work_.FormFiltr_N = -1;
  ASSERT_TRUE(SetFileName(work_.FormFiltrAmp_Name, "a.cma"));
  Show(Dialog());
  EXPECT_EQ(Source().Selected(), 0);
  EXPECT_EQ(FieldOf(Dialog(), "FormFiltr_N").Text(), "0.0");
  EXPECT_TRUE(Group("FileBox").Enabled());
  EXPECT_EQ(Group("FileBox").TextColor(), kBlack);
  EXPECT_FALSE(Group("SectionsBox").Enabled());
  EXPECT_EQ(Combo("АЧХ").Text(), "a.cma");
  EXPECT_EQ(FileNameText(work_.FormFiltrAmp_Name), "a.cma");
  EXPECT_EQ(work_.FormFiltr_N, -1);
}

TEST_F(ImpairmentDialogTest, FilesWithEmptyCombosLeaveNoNames) {
  work_.FormFiltr_N = 3;
  ASSERT_TRUE(SetFileName(work_.FormFiltrAmp_Name, "old.cma"));
  ASSERT_TRUE(SetFileName(work_.FormFiltrGrD_Name, "old.cmd"));
  Show(Dialog(),
       {Act::Type("АЧХ", ""), Act::Type("ГВП", ""), Act::Choose("FormFiltrSource", "Файл")});
  EXPECT_EQ(FileNameText(work_.FormFiltrAmp_Name), "");
  EXPECT_EQ(FileNameText(work_.FormFiltrGrD_Name), "");
  EXPECT_EQ(work_.FormFiltr_N, -1);
  EXPECT_EQ(operator_.Beeps(), 0);
}

TEST_F(ImpairmentDialogTest, ListsTheFolderOnceWithTheirCaseRule) {
  const std::string tooLong = std::string(36, 'n') + ".cma";
  for (const std::string& name :
       {std::string("SECT2.CMA"), std::string("afc.cma"), std::string("ГВП.CMD"),
        std::string("плоская.cmd"), std::string("x.txt"), std::string("b.Cmd"), tooLong}) {
    WriteFileBytes(name, "!\n");
  }
  Dialog();
  WriteFileBytes("later.cma", "!\n");
  Show(Dialog());
  EXPECT_EQ(Combo("АЧХ").Items(), (Strings{"Afc.cma", "Sect2.cma"}));
  EXPECT_EQ(Combo("ГВП").Items(), (Strings{"B.cmd", "ГВП.cmd", "Плоская.cmd"}));
}

// On a case-sensitive file system the listed text is not the file's name: the name is taken.
TEST_F(ImpairmentDialogTest, ChoosingAListedFileTakesItsName) {
  WriteFileBytes("SECT2.CMA", "!\n");
  work_.FormFiltr_N = -1;
  Show(Dialog(), {Act::Type("АЧХ", "Sect2.cma")});
  EXPECT_EQ(FileNameText(work_.FormFiltrAmp_Name), "SECT2.CMA");
  Show(Dialog(), {Act::Type("АЧХ", "other.cma")});
  EXPECT_EQ(FileNameText(work_.FormFiltrAmp_Name), "other.cma");
}

TEST_F(ImpairmentDialogTest, NameTooLongForTheFieldIsRefusedAndMarked) {
  work_.FormFiltr_N = -1;
  ASSERT_TRUE(SetFileName(work_.FormFiltrGrD_Name, "kept.cmd"));
  const std::string longest(35, 'n');  // with ".cmd", 39 characters: fits
  Show(Dialog(), {Act::Type("ГВП", longest + "x.cmd")});
  EXPECT_EQ(FileNameText(work_.FormFiltrGrD_Name), "kept.cmd");
  EXPECT_EQ(operator_.Beeps(), 1);
  EXPECT_EQ(Combo("ГВП").TextColor(), kRed);
  EXPECT_EQ(Combo("ГВП").Text(), longest + "x.cmd");

  Show(Dialog(), {Act::Type("ГВП", longest + "x.cmd"), Act::Type("ГВП", longest + ".cmd")});
  EXPECT_EQ(FileNameText(work_.FormFiltrGrD_Name), longest + ".cmd");
  EXPECT_EQ(Combo("ГВП").TextColor(), kBlack);
}

// The field holds code page 1251, one byte per character.
TEST_F(ImpairmentDialogTest, NamesCountInCodePage1251) {
  std::string cyrillic;
  for (int i = 0; i < 35; ++i) cyrillic += "ж";
  Show(Dialog(), {Act::Type("АЧХ", cyrillic + ".cma")});
  EXPECT_EQ(FileNameText(work_.FormFiltrAmp_Name), cyrillic + ".cma");
  Show(Dialog(), {Act::Type("АЧХ", "日本.cma")});
  EXPECT_EQ(FileNameText(work_.FormFiltrAmp_Name), cyrillic + ".cma");
  EXPECT_EQ(operator_.Beeps(), 1);
}

// "График…" asks for the plot of the sections as the dialog holds them at the click, the edits
// just made included, and leaves the dialog open with no request.
TEST_F(ImpairmentDialogTest, PlotButtonShowsTheCurrentChoiceAndKeepsTheDialogOpen) {
  for (const char* file : {"sip4.cma", "sip4.cmd"}) WriteFileBytes(file, "");
  struct Case {
    const char* choice;
    std::function<void()> choose;
    ShownPlot plot;
  };
  const Case cases[] = {
      {"the sections as opened", [] {}, {2, "old.cma", "old.cmd"}},
      {"a count typed",
       [&] { FieldOf(Dialog(), "FormFiltr_N").Edit("5"); },
       {5, "old.cma", "old.cmd"}},
      {"files chosen from the lists",
       [&] {
         Source().Click(0);
         Combo("АЧХ").Edit("Sip4.cma");
         Combo("ГВП").Edit("Sip4.cmd");
       },
       {-1, "sip4.cma", "sip4.cmd"}},
      {"files, then СИП-60 again",
       [&] {
         Source().Click(0);
         Source().Click(1);
       },
       {2, "old.cma", "old.cmd"}},
  };
  for (const Case& c : cases) {
    work_.FormFiltr_N = 2;
    ASSERT_TRUE(SetFileName(work_.FormFiltrAmp_Name, "old.cma"));
    ASSERT_TRUE(SetFileName(work_.FormFiltrGrD_Name, "old.cmd"));
    Dialog().Activate();
    c.choose();
    const std::vector<ShownPlot> before = operator_.ShownPlots();
    Dialog().Find<PushButton>("График…")->Click();
    std::vector<ShownPlot> expected = before;
    expected.push_back(c.plot);
    EXPECT_EQ(operator_.ShownPlots(), expected) << c.choice;
    EXPECT_TRUE(Dialog().Shown()) << c.choice;
    EXPECT_FALSE(flags_.ButtonPressed) << c.choice;
    Dialog().Close();
  }
}

TEST(ListedFileName, FirstLetterUpperLaterLatinLower) {
  EXPECT_EQ(ListedFileName("SECT2.CMA"), "Sect2.cma");
  EXPECT_EQ(ListedFileName("afc.cma"), "Afc.cma");
  EXPECT_EQ(ListedFileName("ёлка.ГВП.CMD"), "Ёлка.ГВП.cmd");
  EXPECT_EQ(ListedFileName("яAB"), "Яab");
  EXPECT_EQ(ListedFileName("1A.CMA"), "1a.cma");
  EXPECT_EQ(ListedFileName(""), "");
}

}  // namespace
}  // namespace mirel::test
