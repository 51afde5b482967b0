"""The client's table of settings against the README's table of the channel settings."""

from __future__ import annotations

import re

import pytest

from conftest import ROOT
from mirel import Attenuators, Hybrid, Impairments, Line, Station


def readme_headers() -> set[str]:
    """The headers of the README's table "Channel settings", the rows of the APPLy commands
    (APPLy, APPLy:ABORt, PENDing?) left out. A cell such as ``IMPairments:HARMonic[:LEVel]``,
    ``:FREQuency`` names a header below the node before the optional one,
    ``STATion:RING:FREQuency``, ``:HARMonics`` one beside the first."""
    readme = ROOT / "README.md"
    if not readme.is_file():
        pytest.skip("no README.md beside the client")
    text = readme.read_text(encoding="utf-8")
    section = re.split(r"^#", text.split("### Channel settings\n", 1)[1], flags=re.MULTILINE)[0]
    headers = set()
    for row in re.findall(r"^\| (`[^|]*)\|", section, flags=re.MULTILINE):
        first, *others = (cell.split(" ")[0] for cell in re.findall(r"`([^`]*)`", row))
        if first.endswith(("APPLy", "APPLy:ABORt", "PENDing?")):
            continue
        headers.add(first)
        parent = re.sub(r"\[[^]]*\]$", "", first)
        if parent == first:
            parent = first.rsplit(":", 1)[0]
        headers.update(parent + other if other.startswith(":") else other for other in others)
    return headers


def test_the_client_has_every_setting_of_the_readme() -> None:
    client = {setting.header for group in (Impairments, Attenuators, Line, Station, Hybrid)
              for setting in group.settings().values()}
    assert client == readme_headers()
