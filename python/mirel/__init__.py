"""A client of Mirel's remote control for test scripts.

Example::

    from mirel import Mirel

    with Mirel("127.0.0.1", port=5025) as mirel:
        mirel.mode = "VF4"
        channel = mirel.channel(1)
        channel.impairments.attenuation = 20                  # dB, collected by Mirel
        channel.impairments.apply()                           # the ТЧ block takes it
        channel.impairments.apply(noise_enabled=True, noise_level=-40)  # one message
        mirel.campaign.load("noise.txt")
        mirel.campaign.run()
        print(mirel.campaign.wait_until_done(timeout=3600))
"""

from ._client import (Campaign, CampaignState, Channel, Mirel, Operation, Questionable, Status,
                      StatusByte)
from ._protocol import MirelError
from ._settings import (AppliedGroup, Attenuators, Group, Hybrid, Impairments, Line, Setting,
                        Station)

__all__ = ["AppliedGroup", "Attenuators", "Campaign", "CampaignState", "Channel", "Group", "Hybrid",
           "Impairments", "Line", "Mirel", "MirelError", "Operation", "Questionable", "Setting",
           "Station", "Status", "StatusByte"]
