"""The client against the real mirel and pelta-emu: every setting's header and range, values set
and read back, refusals as exceptions, test points, files, status and campaigns."""

from __future__ import annotations

from typing import Callable

import pytest

from conftest import Programs
from mirel import (AppliedGroup, Attenuators, CampaignState, Group, Hybrid, Impairments, Line,
                   Mirel, MirelError, Operation, Questionable, Station)
from mirel._settings import short_form

GROUPS: dict[str, type[Group]] = {"impairments": Impairments, "attenuators": Attenuators,
                                  "line": Line, "station": Station, "hybrid": Hybrid}


def require(mirel: Mirel, query: str) -> None:
    """Skips the test while this build of mirel lacks the command (-113 Undefined header)."""
    try:
        mirel.query(query)
    except MirelError as error:
        if error.code != -113:
            raise
        pytest.skip(f"{query} is not in this build of mirel")


@pytest.mark.parametrize("group, name", [
    pytest.param(group, name, id=f"{group}.{name}")
    for group, cls in GROUPS.items() for name in cls.settings()])
def test_every_setting_answers_and_has_the_limits_its_documentation_gives(
        mirel: Mirel, group: str, name: str) -> None:
    setting = GROUPS[group].settings()[name]
    getattr(getattr(mirel.channel(2), group), name)  # its query answers, and the answer decodes
    if setting.limits is not None:
        query = f"CHAN2:{short_form(setting.header)}?"
        assert (float(mirel.query(f"{query} MIN")), float(mirel.query(f"{query} MAX"))) \
            == setting.limits


@pytest.mark.parametrize("group, name, value", [
    ("impairments", "attenuation", 20.5),
    ("impairments", "noise_enabled", None),  # None: the opposite of the value in force
    ("impairments", "section_files", ("sip4.cma", "sip4.cmd")),
    ("attenuators", "input", 4.5),
    ("line", "length", 8.0),
    ("station", "feed_voltage", -48.0),
    ("station", "feed_inverted", None),
    ("station", "phone_number", "12#*"),
    ("hybrid", "code", 100),
])
def test_a_setting_applied_is_in_force(mirel: Mirel, group: str, name: str, value: object) -> None:
    mirel.mode = "PSTN"  # every block is on its panel
    settings = getattr(mirel.channel(1), group)
    if value is None:
        value = not getattr(settings, name)
    setattr(settings, name, value)
    if isinstance(settings, AppliedGroup):
        settings.apply()
    assert getattr(settings, name) == value


def test_settings_given_to_apply_go_in_one_message(mirel: Mirel) -> None:
    mirel.mode = "VF4"
    impairments = mirel.channel(2).impairments
    impairments.apply(attenuation=12.5, noise_enabled=True, noise_level=-42)
    assert (impairments.attenuation, impairments.noise_enabled, impairments.noise_level) \
        == (12.5, True, -42)
    assert any(line.startswith("ТЧ-B: Шум", 21) and ": -42.0дБм" in line
               for line in mirel.protocol(10))


def test_the_section_files_replace_the_built_in_sections(mirel: Mirel) -> None:
    mirel.mode = "VF4"
    impairments = mirel.channel(1).impairments
    impairments.apply(section_files=("sip4.cma", "sip4.cmd"))
    assert impairments.sections == -1
    impairments.apply(sections=4)
    assert impairments.sections == 4


Action = Callable[[Mirel], object]


@pytest.mark.parametrize("action, code", [
    (lambda m: setattr(m.channel(1).impairments, "attenuation", 99), -222),
    (lambda m: setattr(m.channel(1).line, "length", 3), -224),
    (lambda m: setattr(m.channel(1).hybrid, "code", 200), -222),
    (lambda m: setattr(m.channel(1).station, "phone_number", "12-34"), -224),
    (lambda m: setattr(m, "mode", "XX"), -224),
    (lambda m: m.load("missing.ini"), -256),
    (lambda m: m.load("../mirel.ini"), -224),
    (lambda m: m.protocol(1001), -222),
])
def test_a_refused_command_raises_its_error(mirel: Mirel, action: Action, code: int) -> None:
    with pytest.raises(MirelError) as raised:
        action(mirel)
    assert raised.value.code == code
    assert mirel.idn.startswith("Orbex,Mirel,")


def test_an_apply_without_its_block_is_refused_and_keeps_the_setting(mirel: Mirel) -> None:
    mirel.mode = "VF4"
    impairments = mirel.channel(1).impairments
    impairments.apply(attenuation=10)
    mirel.mode = "LL4"
    impairments.attenuation = 15
    with pytest.raises(MirelError) as raised:
        impairments.apply()
    assert raised.value.code == -221
    mirel.mode = "VF4"
    assert impairments.attenuation == 10
    impairments.apply()
    assert impairments.attenuation == 15


def test_test_points_and_direct_relay_codes(mirel: Mirel) -> None:
    mirel.mode = "VF4"
    assert mirel.control_point("T2AVF4") == "T2AVF4"
    with pytest.raises(MirelError) as raised:
        mirel.mode = "PSTN"
    assert raised.value.code == -221
    assert "НЕВОЗМОЖНО" in raised.value.text
    mirel.control_off()
    assert mirel.control_point() == "OFF"
    mirel.relays(0x7A, 6)
    assert (mirel.control_point(), mirel.channel(1).relay, mirel.channel(2).relay) \
        == ("MAN", 0x7A, 6)
    mirel.control_off()
    assert mirel.control_point() == "OFF"


def test_a_configuration_saved_and_loaded_under_a_cyrillic_name(
        mirel: Mirel, programs: Programs) -> None:
    mirel.mode = "VF4"
    impairments = mirel.channel(2).impairments
    impairments.apply(attenuation=7)
    mirel.save("проверка.ini")
    assert (programs.folder / "проверка.ini").is_file()
    impairments.apply(attenuation=30)
    mirel.load("проверка.ini")
    assert impairments.attenuation == 7
    assert any(line.endswith("читает все параметры из файла проверка.ini")
               for line in mirel.protocol(100))


def test_status_and_state(mirel: Mirel) -> None:
    mirel.wait()
    assert mirel.status.questionable_condition == Questionable(0)
    assert Operation.CAMPAIGN_RUNNING not in mirel.status.operation_condition
    assert mirel.status.stb == 0
    mirel.mode = "PSTN"
    assert mirel.exchange_state == (1, 1)


def test_through_pyvisa(mirel: Mirel, programs: Programs) -> None:
    with Mirel.from_visa(f"TCPIP::127.0.0.1::{programs.port}::SOCKET") as visa:
        assert visa.idn == mirel.idn
        with pytest.raises(MirelError, match="Undefined header"):
            visa.query("CHAN1:BOGUS?")
        assert visa.mode == mirel.mode


def write_campaign(programs: Programs, name: str, text: str) -> str:
    (programs.folder / name).write_text(text, encoding="utf-8")
    return name


def test_a_campaign_runs_to_its_end(mirel: Mirel, programs: Programs) -> None:
    require(mirel, "CAMP:STAT?")
    mirel.campaign.load(write_campaign(programs, "sweep.txt", (
        "MODE VF4\n"
        "SWEEP CHAN1:IMP:ATT 10 30 10\n"
        "  CHAN1:IMP:APPL\n"
        "  WAIT 0.1\n"
        "END\n")))
    assert mirel.campaign.state == CampaignState(0, 3, "loaded")
    mirel.campaign.run()
    assert mirel.campaign.wait_until_done(timeout=120) == CampaignState(3, 3, "finished")
    assert mirel.channel(1).impairments.attenuation == 30
    assert any(line.startswith("Сценарий: завершён") for line in programs.protocol_texts())


def test_a_campaign_paused_continued_and_stopped_in_a_dwell(
        mirel: Mirel, programs: Programs) -> None:
    require(mirel, "CAMP:STAT?")
    mirel.campaign.load(write_campaign(programs, "long.txt", (
        "MODE VF4\n"
        "REPEAT 3\n"
        "  CHAN1:IMP:ATT 25;:CHAN1:IMP:APPL\n"
        "  WAIT 600\n"
        "END\n")))
    mirel.campaign.run()
    assert mirel.campaign.state.running
    assert Operation.CAMPAIGN_RUNNING in mirel.status.operation_condition
    mirel.campaign.pause()
    assert mirel.campaign.state.state == "paused"
    assert Operation.CAMPAIGN_RUNNING in mirel.status.operation_condition
    mirel.campaign.resume()
    assert mirel.campaign.state.state == "running"
    mirel.campaign.stop()
    ended = mirel.campaign.wait_until_done(timeout=60)
    assert (ended.state, ended.step, ended.total) == ("stopped", 1, 3)
    assert mirel.channel(1).impairments.attenuation == 25


def test_a_campaign_with_a_wrong_line_is_refused_with_its_number(
        mirel: Mirel, programs: Programs) -> None:
    require(mirel, "CAMP:STAT?")
    with pytest.raises(MirelError, match="line 2"):
        mirel.campaign.load(write_campaign(programs, "wrong.txt", "MODE VF4\nCHAN1:BOGUS 5\n"))
    assert not mirel.campaign.state.running


def test_reset_brings_back_the_start_up_configuration(mirel: Mirel) -> None:
    require(mirel, "*LRN?")
    mirel.reset()
    impairments = mirel.channel(2).impairments
    at_start = (mirel.mode, impairments.attenuation)
    mirel.mode = "VF4" if at_start[0] != "VF4" else "VF2"
    impairments.apply(attenuation=at_start[1] + 1)
    mirel.reset()
    assert (mirel.mode, impairments.attenuation) == at_start
    assert mirel.control_point() == "OFF"


def test_learned_settings_restore_those_in_force(mirel: Mirel) -> None:
    require(mirel, "*LRN?")
    mirel.mode = "VF4"
    impairments = mirel.channel(1).impairments
    impairments.apply(attenuation=17)
    learned = mirel.learn()
    impairments.apply(attenuation=18)
    mirel.write(learned)
    mirel.wait()
    assert impairments.attenuation == 17


def test_collected_settings_are_listed_and_discarded(mirel: Mirel) -> None:
    require(mirel, "CHAN1:IMP:PEND?")
    mirel.mode = "VF4"
    impairments = mirel.channel(1).impairments
    impairments.apply(attenuation=11)
    impairments.attenuation = 46
    assert "46" in impairments.pending
    impairments.abort()
    assert "46" not in impairments.pending
    impairments.apply()
    assert impairments.attenuation == 11
