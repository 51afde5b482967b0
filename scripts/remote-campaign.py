#!/usr/bin/python3
"""A small test campaign that drives Mirel through its remote control (SCPI over TCP) with PyVISA.

Start Mirel with its server first, for example the demo:

    MIREL_REMOTE=5025 ./scripts/demo

then, in a second terminal:

    scripts/remote-campaign.py [--host 127.0.0.1] [--port 5025]

The campaign puts the simulator into the four-wire mode VF4, steps channel A through a few
settings of attenuation and harmonic interference (each step's settings applied at once, so each
module command goes out once per step), connects the test instrument to a test point and releases
it, saves the whole configuration, changes channel B, loads the saved configuration back, and
shows how a mistake is reported. It needs the Debian packages
python3-pyvisa and python3-pyvisa-py. It stops at the first command that Mirel refuses.
"""

import argparse
import sys

import pyvisa

# Channel A's settings, one step each: attenuation in dB, harmonic interference level in dBm.
STEPS = [(10, -50), (20, -40)]
SAVED = "campaign.ini"  # a plain file name: Mirel keeps it in its working folder


def send(mirel, command):
    """Sends a command; stops the campaign when Mirel refuses it."""
    mirel.write(command)
    error = mirel.query("SYST:ERR?")
    if not error.startswith("0,"):
        sys.exit(f"{command}: {error}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=5025)
    arguments = parser.parse_args()

    resources = pyvisa.ResourceManager("@py")
    mirel = resources.open_resource(
        f"TCPIP::{arguments.host}::{arguments.port}::SOCKET",
        read_termination="\n", write_termination="\n", timeout=30000)
    mirel.encoding = "utf-8"  # the protocol's lines are Russian
    print("instrument:", mirel.query("*IDN?"))

    send(mirel, "MODE VF4")
    print("mode:", mirel.query("MODE?"))
    for attenuation, level in STEPS:
        send(mirel, f"CHAN1:IMP:ATT {attenuation};HARM:STAT ON;LEV {level};:CHAN1:IMP:APPL")
        print("step: channel A attenuation", mirel.query("CHAN1:IMP:ATT?"), "dB, harmonic",
              mirel.query("CHAN1:IMP:HARM?"), "dBm")
        # Here the campaign would measure the equipment under test.

    # The test instrument on the output of the equipment at RJ45-A ("6 : T2A"), then back.
    send(mirel, "CONT:POIN T2AVF4")
    print("test point:", mirel.query("CONT:POIN?"))
    send(mirel, "CONT:OFF")
    print("test point after the release:", mirel.query("CONT:POIN?"))

    send(mirel, f'CONF:SAVE "{SAVED}"')
    send(mirel, "CHAN2:IMP:ATT 30;APPL")
    print("channel B attenuation changed to", mirel.query("CHAN2:IMP:ATT?"), "dB")
    send(mirel, f'CONF:LOAD "{SAVED}"')
    print("loaded", SAVED + ": channel B attenuation", mirel.query("CHAN2:IMP:ATT?"), "dB")

    mirel.write("CHAN1:IMP:ATT 99")
    print("a value out of range:", mirel.query("SYST:ERR?"))
    print("the protocol's last line:", mirel.query("PROT:LAST? 1"))
    mirel.close()


if __name__ == "__main__":
    main()
