// The control modes as remote commands: which connection the query names, the points a mode
// refuses with the program's warning, the values refused, a direct relay control that changes
// nothing, and a relay command that fails.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/remote_window.h"
#include "support/temp_dir.h"
#include "support/working_configuration.h"

namespace mirel::test {
namespace {

using Strings = std::vector<std::string>;

constexpr char kWarning[] =
    "-221,\"Settings conflict;Подключение заданных контрольных точек в данном режиме, а равно и "
    "переключение из режима в режим в процессе контроля узлов НЕВОЗМОЖНО!\"";

class ControlRowsTest : public ::testing::Test {
 protected:
  void Start(const char* mode) {
    WriteFileBytes("mirel.ini", WorkingConfiguration(mode));
    rig = std::make_unique<RemoteWindow>();
    rig->Configure("mirel.ini");
  }

  TempDir folder;
  std::unique_ptr<RemoteWindow> rig;
};

// A point of the blocks menu stays marked there when a point of the equipment menu follows.
TEST_F(ControlRowsTest, TheQueryNamesTheConnectionInForce) {
  Start("VF4");
  EXPECT_EQ(rig->Run("CONT:POIN?"), "OFF");
  EXPECT_EQ(rig->Run("cont:poin t2a;poin?"), "T2A");
  EXPECT_EQ(rig->Run("CONTROL:POINT T2AVF4;POINT?"), "T2AVF4");
  EXPECT_TRUE(rig->window->Form.FindMenuItem("T2A")->Checked());
  EXPECT_EQ(rig->Run("CONT:OFF;POIN?"), "OFF");
  EXPECT_EQ(rig->Run("REL:DIR 1,2;:CONT:POIN?;:CHAN1:REL?;:CHAN2:REL?"), "MAN;1;2");
  EXPECT_EQ(rig->Run("CONT:OFF;POIN?;:CHAN1:REL?;:CHAN2:REL?"), "OFF;6;6");
  EXPECT_EQ(rig->Errors(), Strings{});
}

struct RefusedCase {
  const char* mode;
  const char* line;
  std::string error;
};

class RefusedControlTest : public ControlRowsTest,
                           public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedControlTest, RaisesItsErrorAndSendsNothing) {
  Start(GetParam().mode);
  EXPECT_EQ(rig->Run(GetParam().line), "-");
  EXPECT_EQ(rig->Errors(), Strings{GetParam().error});
  EXPECT_TRUE(rig->ModulesTookNothing());
  EXPECT_EQ(rig->Run("CONT:POIN?"), "OFF");
  EXPECT_EQ(rig->operatorServices.ShownDialogs(), Strings{});
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedControlTest,
    ::testing::Values(
        RefusedCase{"VF4", "CONT:POIN T2APSTN", kWarning},
        RefusedCase{"LL4", "CONT:POIN T2A", kWarning},
        RefusedCase{"VF2", "CONT:POIN T2T6600B3", kWarning},
        RefusedCase{"VF4", "CONT:POIN T9A", "-224,\"Illegal parameter value;parameter 1\""},
        RefusedCase{"VF4", "CONT:POIN", "-109,\"Missing parameter;parameter 1 is missing\""},
        RefusedCase{"VF4", "REL:DIR 256,0", "-222,\"Data out of range;parameter 1\""},
        RefusedCase{"VF4", "REL:DIR 1,-1", "-222,\"Data out of range;parameter 2\""},
        RefusedCase{"VF4", "REL:DIR 1", "-109,\"Missing parameter;parameter 2 is missing\""}));

TEST_F(ControlRowsTest, ADirectControlWithTheCodesInForceSendsNothing) {
  Start("VF4");
  EXPECT_EQ(rig->Run("REL:DIR 6,6;:CONT:POIN?"), "OFF");
  EXPECT_EQ(rig->Errors(), Strings{});
  EXPECT_TRUE(rig->ModulesTookNothing());
}

TEST_F(ControlRowsTest, AFailedRelayCommandIsAnExecutionError) {
  Start("VF4");
  rig->window->Records.CurrentSettings[1].ModulePresent = 0;
  EXPECT_EQ(rig->Run("CONT:POIN T4A1;POIN?"), "-") << "the failed command ends the line";
  EXPECT_EQ(rig->Errors(),
            Strings{"-200,\"Execution error;РЛ-B: АВАРИЯ! Неудачная попытка переключения реле\""});
  EXPECT_EQ(rig->window->Records.CurrentSettings[0].RelayCode, 1) << "channel A was switched";
}

}  // namespace
}  // namespace mirel::test
