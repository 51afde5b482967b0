// How every parameter dialog closes: the three buttons and the title bar, and what each leaves
// in the request flags.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "dialog_rig.h"
#include "dialogs/hybrid_dialog.h"
#include "dialogs/impairment_dialog.h"
#include "dialogs/rest_dialog.h"
#include "dialogs/station_dialog.h"

namespace mirel::test {
namespace {

// One way to close a dialog, with the two request flags it should leave behind.
struct CloseCase {
  const char* name;
  DialogAction action;
  bool apply;
  bool close;
};

// All four end the showing, Set included; only CloseRequested tells whether the dialog is meant to
// stay away. The title bar counts as the Close button, so neither applies anything.
const CloseCase kCloses[] = {
    {"Set", Act::Click("Установить"), true, false},
    {"SetAndClose", Act::Click("Установить и закрыть"), true, true},
    {"Close", Act::Click("Закрыть"), false, true},
    {"TitleBar", Act::CloseWindow(), false, true},
};

using Factory =
    std::function<std::unique_ptr<DialogModel>(OperatorServices&, DialogFlags&, ChannelSettings&)>;
// Gives the different dialog classes one common function type, so that they can stand in one
// table. The dialog gets references, so what it writes to the flags is seen by the test that owns
// them.
template <typename Dialog>
Factory Make() {
  return [](OperatorServices& op, DialogFlags& flags, ChannelSettings& work) {
    return std::make_unique<Dialog>(op, flags, work);
  };
}

struct Kind {
  const char* name;
  Factory create;
  const char* field;  // a field to edit before closing
};

const Kind kDialogs[] = {
    {"Impairments", Make<TCSetSimParm>(), "AttValue_dB"},
    {"Lines", Make<TCSetRestParm>(), "OutAttValue_dB"},
    {"Station", Make<TCSetPhstParm>(), "Dial_dBm"},
    {"Hybrid", Make<TCSetHybParm>(), "Reflect_Code"},
};

// Runs every dialog with every way of closing, four by four, which makes 16 tests.
class CloseTableTest : public DialogTest,
                       public testing::WithParamInterface<std::tuple<Kind, CloseCase>> {};

TEST_P(CloseTableTest, FlagsAfterClosing) {
  const auto& [kind, close] = GetParam();
  const auto dialog = kind.create(operator_, flags_, work_);
  // Flags of an earlier showing, the opposite of what this close leaves.
  flags_ = {.ButtonPressed = true, .ApplyRequested = !close.apply, .CloseRequested = !close.close};
  // A field is edited before closing, so closing without applying is tested with a change pending.
  Show(*dialog, {Act::Type(kind.field, "-5"), close.action});
  EXPECT_FALSE(dialog->Shown());
  EXPECT_EQ(flags_.ApplyRequested, close.apply);
  EXPECT_EQ(flags_.CloseRequested, close.close);
  // Only the dialog itself was shown: neither the unsaved edit nor the value -5 brings up a second
  // window.
  EXPECT_EQ(operator_.ShownDialogs().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(AllDialogs, CloseTableTest,
                         testing::Combine(testing::ValuesIn(kDialogs), testing::ValuesIn(kCloses)),
                         [](const auto& info) {
                           // The two names are joined, as in StationTitleBar, and each pair must
                           // stay unique and free of spaces to be a valid test name.
                           return std::string(std::get<0>(info.param).name) +
                                  std::get<1>(info.param).name;
                         });

// The buttons' texts, in their row, are those of every parameter dialog.
TEST_F(DialogTest, ParameterDialogsShareTheButtonRow) {
  for (const Kind& kind : kDialogs) {
    const auto dialog = kind.create(operator_, flags_, work_);
    std::vector<std::string> captions;
    for (const PushButton* button : dialog->Buttons()) captions.push_back(button->Caption());
    // Comparing the whole list fixes the number and order of the buttons as well, so an extra one
    // fails here.
    EXPECT_EQ(captions, (std::vector<std::string>{"Установить", "Установить и закрыть", "Закрыть"}))
        << kind.name;
  }
}

}  // namespace
}  // namespace mirel::test
