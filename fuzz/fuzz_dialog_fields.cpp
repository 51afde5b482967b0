// Arbitrary operator input in the dialogs' edit boxes and combo boxes, mixed with leaving the
// boxes and the arrows: nothing crashes, the values stay within what each field allows, a value a
// box shows is no longer than the widest texts its box is made for, and a file name field always
// keeps its terminating zero.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/file_names.h"
#include "dialogs/dialogs.h"
#include "support/recording_operator.h"

namespace {

using namespace mirel;

struct Rig {
  test::RecordingOperator operatorServices;
  ChannelSettings work;
  ModuleInfoBlock moduleInfo[2] = {};
  Dialogs dialogs{operatorServices, work, moduleInfo};
  std::vector<Field*> fields;
  std::vector<ComboBox*> combos;

  Rig() {
    work.SimDelay_s = 0.5f;  // the record starts within every field's range
    for (DialogModel* dialog : std::initializer_list<DialogModel*>{
             &dialogs.CSetSimParm, &dialogs.CSetPhstParm, &dialogs.CSetRestParm,
             &dialogs.CSetHybParm, &dialogs.CRel}) {
      dialog->Activate();
      for (const auto& column : dialog->Columns()) {
        for (const GroupBox* group : column) Collect(*group);
      }
    }
  }

  void Collect(const GroupBox& group) {
    for (DialogElement* child : group.Children()) {
      if (child->Kind() == DialogElementKind::Field) fields.push_back(static_cast<Field*>(child));
      if (child->Kind() == DialogElementKind::ComboBox) {
        combos.push_back(static_cast<ComboBox*>(child));
      }
      if (child->Kind() == DialogElementKind::Group) Collect(*static_cast<GroupBox*>(child));
    }
  }

  // The limits the operator cannot leave (a typed number is either in range or a bound).
  void CheckInvariants() const {
    auto within = [](float value, const Range& range) {
      return std::isnan(value) || (value >= range.low && value <= range.high);
    };
    if (!within(work.AttValue_dB, parameters::kAttValue_dB.dialog)) std::abort();
    if (!within(work.SimDelay_s, parameters::kSimDelay_s.dialog)) std::abort();
    if (!within(work.DC_V, parameters::kDC_V.dialog)) std::abort();
    if (work.Reflect_Code < 0 || work.Reflect_Code > 127) std::abort();
    if (work.PhoneNumberLength < 0) std::abort();
    for (const FileNameField* name : {&work.FormFiltrAmp_Name, &work.FormFiltrGrD_Name}) {
      if (std::find(*name, *name + kFileNameCapacity, '\0') == *name + kFileNameCapacity) {
        std::abort();
      }
    }
    if (dialogs.RelayCodes[0] < 0 || dialogs.RelayCodes[0] > 255) std::abort();
  }

  // The box shows the field's value (not a typed text); a telephone number may scroll.
  static void CheckShownValue(const Field& field) {
    if (field.Name() == "PhoneNumber") return;
    size_t longest = 0;
    for (const std::string& text : field.WidestTexts()) longest = std::max(longest, text.size());
    if (field.Text().size() > longest) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Rig rig;
  // Each step: an action byte, a target byte, a length byte, then that many text bytes.
  size_t pos = 0;
  while (pos + 3 <= size) {
    const uint8_t action = data[pos];
    const uint8_t target = data[pos + 1];
    const size_t length = std::min<size_t>(data[pos + 2], size - pos - 3);
    const std::string text(reinterpret_cast<const char*>(data + pos + 3), length);
    pos += 3 + length;
    Field& field = *rig.fields[target % rig.fields.size()];
    switch (action % 5) {
      case 0:
        field.Edit(text);
        // Typing keeps the feed voltage out of its gap; only the arrows from a loaded 0 step
        // inside it.
        if (field.Name() == "DC_V" && std::fabs(rig.work.DC_V) < kFeedGap_V) std::abort();
        break;
      case 1:
        field.Leave();
        Rig::CheckShownValue(field);
        break;
      case 2:
        field.Up();
        Rig::CheckShownValue(field);
        break;
      case 3:
        field.Down();
        Rig::CheckShownValue(field);
        break;
      case 4:
        rig.combos[target % rig.combos.size()]->Edit(text);
        break;
    }
    rig.CheckInvariants();
  }
  return 0;
}
