"""A channel's settings, one row each, in the groups of its block dialogs.

Each row is a ``Setting`` attribute of its group's class: its header under ``CHANnel<n>:`` in the
long form, with the optional nodes in brackets as the README's table writes them, and its unit
and range, from which its docstring is made. Setting an attribute sends the value at once;
Mirel collects it until the group's ``apply()``. Reading one queries the value in force.
"""

from __future__ import annotations

import re
from typing import TYPE_CHECKING, Any, Callable, Generic, TypeVar, overload

from . import _protocol

if TYPE_CHECKING:
    from ._client import Mirel

T = TypeVar("T")


def short_form(header: str) -> str:
    """``IMPairments:ATTenuation[:LEVel]`` → ``IMP:ATT``: the optional nodes left out, each node
    cut to its capitals (and digits)."""
    required = re.sub(r"\[[^]]*\]", "", header)
    return ":".join(re.sub(r"[a-z]", "", node) for node in required.split(":"))


class Setting(Generic[T]):
    """One setting of a group: ``group.name = value`` collects it, ``group.name`` queries it."""

    def __init__(self, header: str, encode: Callable[[object], str], decode: Callable[[str], T],
                 doc: str, limits: tuple[float, float] | None = None) -> None:
        self.header = header
        self.limits = limits  # the ends of the range, as MIN and MAX answer them
        self._short = short_form(header)
        self._encode = encode
        self._decode = decode
        self.__doc__ = f"{doc} (``CHANnel<n>:{header}``)."

    @overload
    def __get__(self, group: None, owner: type) -> Setting[T]: ...

    @overload
    def __get__(self, group: Group, owner: type) -> T: ...

    def __get__(self, group: Group | None, owner: type) -> Setting[T] | T:
        if group is None:
            return self
        return self._decode(group._client.query(f"{group._prefix}{self._short}?"))

    def __set__(self, group: Group, value: T) -> None:
        group._client.write(self.command(group, value))

    def command(self, group: Group, value: object) -> str:
        """The program message that sets this setting of the group's channel to the value."""
        return f"{group._prefix}{self._short} {self._encode(value)}"


def number(header: str, low: float, high: float, unit: str, note: str = "") -> Setting[float]:
    """A decimal setting in ``unit`` from ``low`` to ``high``."""
    doc = f"{low:g} … {high:g} {unit}" + (f"; {note}" if note else "")
    return Setting(header, _protocol.number, float, doc, (low, high))


def integer(header: str, low: int, high: int, note: str = "") -> Setting[int]:
    """An integer setting from ``low`` to ``high``."""
    doc = f"an integer, {low} … {high}" + (f"; {note}" if note else "")
    return Setting(header, _protocol.integer, int, doc, (low, high))


def switch(header: str, what: str) -> Setting[bool]:
    """A check box of the dialog: ``True`` switches ``what`` on."""
    return Setting(header, _protocol.boolean, lambda answer: answer.strip() != "0",
                   f"True while {what} is on")


def _string(value: object) -> str:
    if not isinstance(value, str):
        raise TypeError(f"a string is needed, not {value!r}")
    return _protocol.quote(value)


def text(header: str, note: str) -> Setting[str]:
    """A string setting."""
    return Setting(header, _string, _protocol.unquote, note)


def _file_pair(value: object) -> str:
    if not (isinstance(value, tuple) and len(value) == 2
            and all(isinstance(name, str) for name in value)):
        raise TypeError(f"a pair of file names is needed, not {value!r}")
    return f"{_protocol.quote(value[0])},{_protocol.quote(value[1])}"


def _file_names(answer: str) -> tuple[str, str]:
    names = _protocol.strings(answer)
    if len(names) != 2:
        raise ValueError(f"not a pair of file names: {answer!r}")
    return names[0], names[1]


class Group:
    """The settings of one block of a channel."""

    def __init__(self, client: Mirel, channel: int) -> None:
        self._client = client
        self._prefix = f"CHAN{channel}:"

    @classmethod
    def settings(cls) -> dict[str, Setting[Any]]:
        """The group's settings by attribute name, in the order of the table."""
        return {name: value for klass in reversed(cls.__mro__)
                for name, value in vars(klass).items() if isinstance(value, Setting)}


class AppliedGroup(Group):
    """A group whose settings Mirel collects until ``apply()``."""

    _node = ""  # the group's node, whose APPLy applies it

    def apply(self, **values: object) -> None:
        """Sets the given settings (by attribute name) and applies the group, all in one program
        message; without arguments applies what was set before. Mirel applies them as the block's
        dialog does, so each module command goes out once."""
        known = self.settings()
        unknown = sorted(set(values) - set(known))
        if unknown:
            raise TypeError(f"{type(self).__name__} has no setting {', '.join(unknown)}")
        units = [known[name].command(self, value) for name, value in values.items()]
        units.append(f"{self._prefix}{short_form(self._node)}:APPL")
        self._client.write(";:".join(units))

    def abort(self) -> None:
        """Discards the group's settings that are set and not applied."""
        self._client.write(f"{self._prefix}{short_form(self._node)}:APPL:ABOR")

    @property
    def pending(self) -> str:
        """The group's settings that are set and not applied, as Mirel lists them."""
        return self._client.query(f"{self._prefix}{short_form(self._node)}:PEND?")


_SECONDS = 99999  # the longest duration and period of the impairments' bursts and hits, s
_SIGNAL_SECONDS = 1000  # of the station's signals, s


class Impairments(AppliedGroup):
    """The impairments of the voice-frequency channel (block ТЧ)."""

    _node = "IMPairments"
    attenuation = number("IMPairments:ATTenuation[:LEVel]", -6, 60, "dB")
    attenuation_hit = number("IMPairments:ATTenuation:HIT[:LEVel]", 0, 60, "dB")
    attenuation_hit_duration = number("IMPairments:ATTenuation:HIT:DURation", 0, _SECONDS, "s")
    attenuation_hit_period = number("IMPairments:ATTenuation:HIT:PERiod", 0, _SECONDS, "s")
    attenuation_drift_limit = number("IMPairments:ATTenuation:DRIFt[:LIMit]", 0, 12, "dB")
    attenuation_drift_rise = number("IMPairments:ATTenuation:DRIFt:RISE", 0, 2000, "dB/s")
    attenuation_drift_fall = number("IMPairments:ATTenuation:DRIFt:FALL", 0, 2000, "dB/s")
    noise_enabled = switch("IMPairments:NOISe:STATe", "the noise")
    noise_level = number("IMPairments:NOISe[:LEVel]", -67, 0, "dBm")
    noise_burst_level = number("IMPairments:NOISe:BURSt[:LEVel]", -67, 0, "dBm")
    noise_burst_duration = number("IMPairments:NOISe:BURSt:DURation", 0, _SECONDS, "s")
    noise_burst_period = number("IMPairments:NOISe:BURSt:PERiod", 0, _SECONDS, "s")
    harmonic_enabled = switch("IMPairments:HARMonic:STATe", "the harmonic interference")
    harmonic_level = number("IMPairments:HARMonic[:LEVel]", -60, 0, "dBm")
    harmonic_frequency = number("IMPairments:HARMonic:FREQuency", 40, 4000, "Hz")
    harmonic_burst_level = number("IMPairments:HARMonic:BURSt[:LEVel]", -60, 0, "dBm")
    harmonic_burst_duration = number("IMPairments:HARMonic:BURSt:DURation", 0, _SECONDS, "s")
    harmonic_burst_period = number("IMPairments:HARMonic:BURSt:PERiod", 0, _SECONDS, "s")
    pulse_enabled = switch("IMPairments:PULSe:STATe", "the pulse interference")
    pulse_level = number("IMPairments:PULSe[:LEVel]", -40, 6, "dBm")
    pulse_frequency = number("IMPairments:PULSe:FREQuency", 0, 1000, "Hz")
    pulse_burst_level = number("IMPairments:PULSe:BURSt[:LEVel]", -40, 6, "dBm")
    pulse_burst_duration = number("IMPairments:PULSe:BURSt:DURation", 0, _SECONDS, "s")
    pulse_burst_period = number("IMPairments:PULSe:BURSt:PERiod", 0, _SECONDS, "s")
    jitter_amplitude = number("IMPairments:JITTer[:AMPLitude]", 0, 45, "degrees")
    jitter_frequency = number("IMPairments:JITTer:FREQuency", 0, 300, "Hz")
    phase_hit_amplitude = number("IMPairments:PHASe:HIT[:AMPLitude]", -45, 45, "degrees")
    phase_hit_period = number("IMPairments:PHASe:HIT:PERiod", 0, _SECONDS, "s")
    frequency_offset = number("IMPairments:FREQuency:OFFSet", -4000, 4000, "Hz")
    nonlinearity = number("IMPairments:NONLinear", 0, 5, "%")
    delay = number("IMPairments:DELay", 0.016, 1.015, "s")
    sections = integer("IMPairments:SECTions[:COUNt]", 0, 12,
                       "built-in re-reception sections; -1 while files are in use")
    section_files = Setting[tuple[str, str]](
        "IMPairments:SECTions:FILes", _file_pair, _file_names,
        "the characteristic files (.cma, .cmd) of the working folder, as a pair of plain names")


class Attenuators(AppliedGroup):
    """The input and output attenuators (blocks У1, У2), applied with the line."""

    _node = "ATTenuator"
    input = number("ATTenuator:INPut", -7.5, 15, "dB", "in the module's 1.5 dB steps")
    output = number("ATTenuator:OUTPut", -6, 60, "dB")


class Line(AppliedGroup):
    """The subscriber line (block АЛ), applied with the attenuators."""

    _node = "LINE"
    length = number("LINE[:LENGth]", 0, 16, "km",
                    "0 (switched out), 0.5, 1, 2, 4, 6, 8, 10, 12, 14 or 16")


class Station(AppliedGroup):
    """The telephone station's signals to the subscriber (block ТС); channel 1's are subscriber
    A's."""

    _node = "STATion"
    ring_frequency = number("STATion:RING:FREQuency", 20, 50, "Hz")
    ring_harmonics = number("STATion:RING:HARMonics", 2, 6, "%", "2, 3, 4 or 6")
    ring_duration = number("STATion:RING:DURation", 0.1, _SIGNAL_SECONDS, "s")
    ring_period = number("STATion:RING:PERiod", 0.1, _SIGNAL_SECONDS, "s")
    feed_voltage = number("STATion:FEED[:VOLTage]", -80, 80, "V", "none between -10 and 10")
    feed_inverted = switch("STATion:FEED:INVersion", "the feed's inversion")
    dial_frequency = number("STATion:DIAL:FREQuency", 50, 1000, "Hz")
    dial_level = number("STATion:DIAL:LEVel", -60, 0, "dBm")
    dial_harmonics = number("STATion:DIAL:HARMonics", 0, 10, "%")
    answer_frequency = number("STATion:ANSWer:FREQuency", 50, 1000, "Hz")
    answer_level = number("STATion:ANSWer:LEVel", -60, 0, "dBm")
    answer_harmonics = number("STATion:ANSWer:HARMonics", 0, 10, "%")
    answer_duration = number("STATion:ANSWer:DURation", 0.1, _SIGNAL_SECONDS, "s")
    busy_frequency = number("STATion:BUSY:FREQuency", 50, 1000, "Hz")
    busy_level = number("STATion:BUSY:LEVel", -60, 0, "dBm")
    busy_harmonics = number("STATion:BUSY:HARMonics", 0, 10, "%")
    busy_duration = number("STATion:BUSY:DURation", 0.1, _SIGNAL_SECONDS, "s")
    busy_period = number("STATion:BUSY:PERiod", 0.1, _SIGNAL_SECONDS, "s")
    phone_number = text("STATion:NUMBer", "the subscriber's telephone number: up to 30 of 0-9, "
                        "*, #, A-D; '' for none")


class Hybrid(Group):
    """The hybrid (block ДФ): its one setting is applied at once."""

    code = integer("HYBRid[:CODE]", 0, 127, "the hybrid's return-loss code, applied at once")
