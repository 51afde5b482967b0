#include "support/working_configuration.h"

namespace mirel::test {
namespace {

constexpr char kImpairments[] =
    "AttValue_dB=6.0\r\nAttHit_dB=0.0\r\nAttHit_1_s=0.000\r\nAttHit_2_s=0.000\r\n"
    "AttLinLim_dB=0.0\r\nAttLinPlus_dB_s=0.000\r\nAttLinMinus_dB_s=0.000\r\n"
    "Noise_2_dBm=-50.0\r\nNoise_1_dBm=-50.0\r\nNoise_1_s=0.000\r\nNoise_2_s=0.000\r\n"
    "Noise_Flag=1\r\nHarm_2_dBm=-45.0\r\nHarm_Hz=50.0\r\nHarm_1_dBm=-45.0\r\nHarm_1_s=0.000\r\n"
    "Harm_2_s=0.000\r\nHarm_Flag=0\r\nJitter_degree=0.0\r\nJitter_Hz=0.0\r\ndF_Hz=0.0\r\n"
    "FormFiltr_N=0.0\r\nPulse_2_dBm=-20.0\r\nPulse_Hz=1.0\r\nPulse_1_dBm=-20.0\r\n"
    "Pulse_1_s=0.000\r\nPulse_2_s=0.000\r\nPulse_Flag=0\r\nPhHit_degree=0.0\r\nPhHit_s=0.000\r\n"
    "NonLin_percent=0.0\r\nSimDelay_s=0.016\r\n";

constexpr char kRest[] = "InAttValue_dB=0.0\r\nOutAttValue_dB=0.0\r\nLine_km=2.0\r\n";

constexpr char kStation[] =
    "Ring_Hz=25.0\r\nRing_percent=2.0\r\nRing_1_s=1.000\r\nRing_2_s=5.000\r\nDC_V=-60.0\r\n"
    "DC_V_invert=0\r\nDial_Hz=425.0\r\nDial_dBm=-10.0\r\nDial_percent=0.0\r\nStan_Hz=425.0\r\n"
    "Stan_dBm=-10.0\r\nStan_percent=0.0\r\nStan_s=30.000\r\nBUSY_Hz=425.0\r\nBUSY_dBm=-10.0\r\n"
    "BUSY_percent=0.0\r\nBUSY_1_s=0.350\r\nBUSY_2_s=0.700\r\n";

}  // namespace

std::string WorkingConfiguration(const std::string& mode, int32_t speed) {
  std::string text =
      "[WindowsParam]\r\nMainHeight= 420\r\nMainLeft= 10\r\nMainTop= 20\r\nMainWidth= 800\r\n"
      "ProtHeight= 200\r\nProtLeft= 10\r\nProtTop= 470\r\nProtWidth= 800\r\n"
      "[COMPortParameters]\r\nPortA= 1\r\nPortB= 2\r\nSpeed= " +
      std::to_string(speed) + "\r\n[WorkMode]\r\nMode=" + mode + "\r\n";
  for (const char channel : {'A', 'B'}) {
    const std::string letter(1, channel);
    text += "[Sim" + letter + "Setting]\r\n" + kImpairments;
    text += "[Rest" + letter + "Setting]\r\n" + kRest;
    text += "[Hyb" + letter + "Setting]\r\nReflect_Code=64\r\n";
    text += "[PhSt" + letter + "Setting]\r\n" + kStation +
            "PhoneNumber=" + (channel == 'A' ? "101" : "202") + "\r\n";
  }
  return text;
}

}  // namespace mirel::test
