#!/usr/bin/python3
"""A small test campaign that drives Mirel through its remote control with the Python client.

Start Mirel with its server first, for example the demo:

    MIREL_REMOTE=5025 ./scripts/demo

then, in a second terminal:

    scripts/remote-campaign.py [--host 127.0.0.1] [--port 5025]

The campaign puts the simulator into the four-wire mode VF4, steps channel A through a few
settings of attenuation and harmonic interference (each step's settings applied at once, so each
module command goes out once per step), connects the test instrument to a test point and releases
it, saves the whole configuration, changes channel B, loads the saved configuration back, and
shows how a mistake is reported. It uses the client `mirel` of this source tree (python/) or the
installed one. It stops at the first command that Mirel refuses.
"""

import argparse
import sys
from pathlib import Path

# The client of this source tree, ahead of an installed one.
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "python"))

from mirel import Mirel, MirelError

# Channel A's settings, one step each: attenuation in dB, harmonic interference level in dBm.
STEPS = [(10, -50), (20, -40)]
SAVED = "campaign.ini"  # a plain file name: Mirel keeps it in its working folder


def run(mirel: Mirel) -> None:
    print("instrument:", mirel.idn)
    mirel.mode = "VF4"
    print("mode:", mirel.mode)
    impairments = mirel.channel(1).impairments
    for attenuation, level in STEPS:
        impairments.apply(attenuation=attenuation, harmonic_enabled=True, harmonic_level=level)
        print(f"step: channel A attenuation {impairments.attenuation:g} dB, harmonic "
              f"{impairments.harmonic_level:g} dBm")
        # Here the campaign would measure the equipment under test.

    # The test instrument on the output of the equipment at RJ45-A ("6 : T2A"), then back.
    print("test point:", mirel.control_point("T2AVF4"))
    mirel.control_off()
    print("test point after the release:", mirel.control_point())

    mirel.save(SAVED)
    channel_b = mirel.channel(2).impairments
    channel_b.apply(attenuation=30)
    print(f"channel B attenuation changed to {channel_b.attenuation:g} dB")
    mirel.load(SAVED)
    print(f"loaded {SAVED}: channel B attenuation {channel_b.attenuation:g} dB")

    try:
        impairments.attenuation = 99
    except MirelError as error:
        print(f'a value out of range: {error.code},"{error.text}"')
    print(f"the protocol's last line: \"{mirel.protocol(1)[0]}\"")


def main() -> None:
    parser = argparse.ArgumentParser(description=(__doc__ or "").splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=5025)
    arguments = parser.parse_args()
    try:
        with Mirel(arguments.host, port=arguments.port) as mirel:
            run(mirel)
    except MirelError as error:
        sys.exit(f"Mirel refused {error.command}: {error.code},\"{error.text}\"")


if __name__ == "__main__":
    main()
