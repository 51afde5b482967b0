"""The client's protocol layer against a fake server: what goes on the wire, answers, errors
raised as exceptions, timeouts and lost connections."""

from __future__ import annotations

from typing import Callable

import pytest

from conftest import FakeMirel, connect
from mirel import CampaignState, Mirel, MirelError, Questionable
from mirel._protocol import errors


def test_each_message_is_checked_in_the_same_write(client: Mirel, fake: FakeMirel) -> None:
    fake.answers["MODE?"] = "VF4"
    assert client.mode == "VF4"
    client.channel(2).impairments.attenuation = 20
    assert fake.lines == ["*STB?;MODE?", "SYST:ERR:ALL?", "*STB?;CHAN2:IMP:ATT 20", "SYST:ERR:ALL?"]


# A refused message: a command, a first query (which answers nothing at all), a later query
# (after an answer), and a text with quotes, a comma and Cyrillic letters.
@pytest.mark.parametrize("line, code, text", [
    ("CHAN1:IMP:ATT 99", -222, "Data out of range;parameter 1"),
    ("CHAN1:BOGUS?", -113, "Undefined header"),
    ("MODE?;CHAN1:BOGUS?", -113, "Undefined header"),
    ("CONF:SAVE \"x.ini\"", -200, 'Execution error;ТЧ-A: АВАРИЯ! "x.ini", не записан'),
])
def test_a_refused_message_raises_its_error_and_the_next_gets_its_own_answer(
        client: Mirel, fake: FakeMirel, line: str, code: int, text: str) -> None:
    fake.answers["MODE?"] = "VF4"
    if code != -113:
        fake.failures[line] = (code, text)
    with pytest.raises(MirelError) as raised:
        client.query(line)
    assert (raised.value.code, raised.value.text, raised.value.command) == (code, text, line)
    assert client.query("MODE?") == "VF4"


@pytest.mark.parametrize("answer, expected", [
    ('0,"No error"', ()),
    ('-113,"Undefined header",-222,"Data out of range;parameter 1"',
     ((-113, "Undefined header"), (-222, "Data out of range;parameter 1"))),
    ('-200,"Execution error;a ""quoted"", name"', ((-200, 'Execution error;a "quoted", name'),)),
])
def test_error_lists(answer: str, expected: tuple[tuple[int, str], ...]) -> None:
    assert errors(answer) == expected


def test_a_timeout_closes_the_connection(fake: FakeMirel, transport: str) -> None:
    fake.answers["MODE?"] = "VF4"
    fake.silent = True
    with connect(fake, transport, timeout=0.3) as client:
        with pytest.raises(TimeoutError):
            client.mode
        fake.silent = False
        # A late answer would be taken for that of the next message: nothing more is sent.
        sent = len(fake.lines)
        with pytest.raises(ConnectionError, match="closed"):
            client.mode
        assert len(fake.lines) == sent


def test_a_connection_the_server_closed_raises(fake: FakeMirel) -> None:
    fake.hang_up = True
    with connect(fake) as client:
        with pytest.raises(ConnectionError):
            client.idn
        with pytest.raises(ConnectionError, match="closed"):
            client.idn


Action = Callable[[Mirel], object]


@pytest.mark.parametrize("action, message", [
    (lambda m: m.load('a"b.ini'), 'CONF:LOAD "a""b.ini"'),
    (lambda m: m.save("проверка.ini"), 'CONF:SAVE "проверка.ini"'),
    (lambda m: m.campaign.load("sweep.txt"), 'CAMP:LOAD "sweep.txt"'),
    (lambda m: setattr(m.channel(1).station, "phone_number", "12#*"), 'CHAN1:STAT:NUMB "12#*"'),
    (lambda m: setattr(m.channel(1).impairments, "section_files", ("a.cma", "b.cmd")),
     'CHAN1:IMP:SECT:FIL "a.cma","b.cmd"'),
    (lambda m: setattr(m.channel(1).impairments, "noise_enabled", True), "CHAN1:IMP:NOIS:STAT ON"),
    (lambda m: setattr(m.channel(2).impairments, "delay", 2.5e-3), "CHAN2:IMP:DEL 0.0025"),
    (lambda m: setattr(m.channel(2).attenuators, "input", 1e-5), "CHAN2:ATT:INP 1e-05"),
    (lambda m: setattr(m.channel(2).hybrid, "code", 100), "CHAN2:HYBR 100"),
    (lambda m: m.channel(2).impairments.apply(attenuation=20, noise_level=-40.5),
     "CHAN2:IMP:ATT 20;:CHAN2:IMP:NOIS -40.5;:CHAN2:IMP:APPL"),
    (lambda m: m.channel(1).line.apply(), "CHAN1:LINE:APPL"),
    (lambda m: m.relays(0x7A, 6), "REL:DIR 122,6"),
    (lambda m: setattr(m, "mode", "VF4"), "MODE VF4"),
    (lambda m: m.control_point("T2AVF4"), "CONT:POIN T2AVF4;POIN?"),
])
def test_messages(fake: FakeMirel, action: Action, message: str) -> None:
    fake.answers["POIN?"] = "T2AVF4"
    with connect(fake) as client:
        action(client)
    assert fake.messages == [message]


# Values that would change what a message does, or that no setting takes: refused before
# anything is sent.
@pytest.mark.parametrize("action, error", [
    (lambda m: m.load("a.ini\n*RST"), ValueError),
    (lambda m: m.save("a\tb.ini"), ValueError),
    (lambda m: m.write("MODE VF4\n*RST"), ValueError),
    (lambda m: m.write("*CLS;" * 13107), ValueError),
    (lambda m: setattr(m, "mode", "VF4;*RST"), ValueError),
    (lambda m: m.control_point("T2A VF4"), ValueError),
    (lambda m: setattr(m.channel(1).impairments, "attenuation", float("nan")), ValueError),
    (lambda m: setattr(m.channel(1).impairments, "attenuation", True), TypeError),
    (lambda m: setattr(m.channel(1).impairments, "attenuation", "20"), TypeError),
    (lambda m: setattr(m.channel(1).impairments, "noise_enabled", 1), TypeError),
    (lambda m: setattr(m.channel(1).hybrid, "code", 1.5), TypeError),
    (lambda m: setattr(m.channel(1).impairments, "section_files", "a.cma"), TypeError),
    (lambda m: m.channel(1).impairments.apply(atenuation=20), TypeError),
    (lambda m: m.channel(3), ValueError),
])
def test_refused_values(fake: FakeMirel, action: Action, error: type[Exception]) -> None:
    with connect(fake) as client:
        with pytest.raises(error):
            action(client)
    assert fake.lines == []


@pytest.mark.parametrize("query, answer, read, expected", [
    ("PROT:LAST? 2", '"a, ""b""","Режим VF4"', lambda m: m.protocol(2), ['a, "b"', "Режим VF4"]),
    ("CHAN1:IMP:SECT:FIL?", '"sip4.cma","sip4.cmd"',
     lambda m: m.channel(1).impairments.section_files, ("sip4.cma", "sip4.cmd")),
    ("CHAN1:IMP:NOIS:STAT?", "0", lambda m: m.channel(1).impairments.noise_enabled, False),
    ("CHAN1:IMP:SECT?", "-1", lambda m: m.channel(1).impairments.sections, -1),
    ("CHAN2:STAT:NUMB?", '""', lambda m: m.channel(2).station.phone_number, ""),
    ("EXCH:STAT?", "1,3", lambda m: m.exchange_state, (1, 3)),
    ("CAMP:STAT?", "3,12,RUNNING", lambda m: m.campaign.state, CampaignState(3, 12, "running")),
    ("CAMP:STAT?", '0,0,"idle"', lambda m: m.campaign.state, CampaignState(0, 0, "idle")),
    ("STAT:QUES:COND?", "1536", lambda m: m.status.questionable_condition,
     Questionable.MODULE_A_LOST | Questionable.MODULE_B_LOST),
])
def test_answers(fake: FakeMirel, query: str, answer: str, read: Action, expected: object) -> None:
    fake.answers[query] = answer
    with connect(fake) as client:
        assert read(client) == expected


def test_a_character_split_between_two_reads_stays_whole(fake: FakeMirel) -> None:
    fake.answers["PROT:LAST? 1"] = '"ТЧ-A: Затухание изменено"'
    fake.split_answers = True
    with connect(fake) as client:
        assert client.protocol(1) == ["ТЧ-A: Затухание изменено"]


def test_waiting_for_a_campaign_polls_until_it_ends(fake: FakeMirel) -> None:
    polls = 0

    def condition() -> str:
        nonlocal polls
        polls += 1
        return "256" if polls < 4 else "0"

    fake.answers["STAT:OPER:COND?"] = condition
    fake.answers[":CAMP:STAT?"] = "3,3,finished"
    with connect(fake) as client:
        ended = client.campaign.wait_until_done(poll_interval=0.01)
    assert ended == CampaignState(3, 3, "finished")
    assert polls == 4


def test_waiting_for_a_campaign_times_out_without_a_busy_loop(fake: FakeMirel) -> None:
    polls = 0

    def condition() -> str:
        nonlocal polls
        polls += 1
        return "256"

    fake.answers["STAT:OPER:COND?"] = condition
    fake.answers[":CAMP:STAT?"] = "1,3,paused"
    with connect(fake) as client:
        with pytest.raises(TimeoutError, match="paused"):
            client.campaign.wait_until_done(timeout=0.5, poll_interval=0.1)
    assert 1 <= polls <= 10
