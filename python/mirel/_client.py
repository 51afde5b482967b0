"""The client: one connection to Mirel's remote control and the groups of commands on it."""

from __future__ import annotations

import enum
import time
from dataclasses import dataclass
from types import TracebackType

from . import _protocol
from ._protocol import MirelError
from ._settings import Attenuators, Hybrid, Impairments, Line, Station
from ._transport import SocketTransport, Transport, VisaTransport

DEFAULT_TIMEOUT = 30.0  # s: long enough for a configuration load with both modules at line speed


class StatusByte(enum.IntFlag):
    """The bits of ``*STB?``."""

    ERROR_QUEUE = 4
    QUESTIONABLE = 8
    MESSAGE_AVAILABLE = 16
    EVENT_STATUS = 32
    MASTER_SUMMARY = 64
    OPERATION = 128


class Operation(enum.IntFlag):
    """Mirel's bits of the ``OPERation`` register."""

    CAMPAIGN_RUNNING = 256


class Questionable(enum.IntFlag):
    """Mirel's bits of the ``QUEStionable`` register."""

    MODULE_A_LOST = 512
    MODULE_B_LOST = 1024
    POWER_FAILED = 2048
    MODULE_COMMAND_FAILED = 4096


class Mirel:
    """A connection to Mirel's remote control.

    ``Mirel("127.0.0.1", port=5025)`` speaks over a plain TCP socket; an address that is a VISA
    resource string (``"TCPIP::127.0.0.1::5025::SOCKET"``) goes through PyVISA, as does
    ``Mirel.from_visa(...)``. ``timeout`` bounds the wait for each answer, in seconds; Mirel
    answers a command once its module commands are done, so it is generous by default.

    Every command is checked: each program message goes out led by ``*STB?`` (so that it always
    gives one answer line, even when its first query fails) and followed by ``SYST:ERR:ALL?``, in
    one write; both answers are read. So each call costs one round trip, and an error Mirel
    reports raises ``MirelError`` with its code and text. After a timeout or a lost
    connection the connection is closed, since a late answer would be taken for the next one.

    One thread at a time may use a connection. Example::

        with Mirel("127.0.0.1") as mirel:
            mirel.mode = "VF4"
            mirel.channel(1).impairments.attenuation = 20
            mirel.channel(1).impairments.apply()
    """

    def __init__(self, address: str = "127.0.0.1", port: int = 5025,
                 timeout: float = DEFAULT_TIMEOUT) -> None:
        transport: Transport
        if "::" in address:
            transport = VisaTransport(address, timeout, "@py")
        else:
            transport = SocketTransport(address, port, timeout)
        self._start(transport)

    @classmethod
    def from_visa(cls, resource: str, timeout: float = DEFAULT_TIMEOUT,
                  backend: str = "@py") -> Mirel:
        """A connection through PyVISA to ``resource`` (``"TCPIP::host::5025::SOCKET"``);
        ``backend`` is PyVISA's (``"@py"``: pyvisa-py)."""
        client = cls.__new__(cls)
        client._start(VisaTransport(resource, timeout, backend))
        return client

    def _start(self, transport: Transport) -> None:
        self._transport = transport
        self._closed_because = ""
        self.campaign = Campaign(self)
        self.status = Status(self)

    def close(self) -> None:
        """Closes the connection."""
        if not self._closed_because:
            self._closed_because = "it was closed"
            self._transport.close()

    def __enter__(self) -> Mirel:
        return self

    def __exit__(self, kind: type[BaseException] | None, error: BaseException | None,
                 trace: TracebackType | None) -> None:
        self.close()

    # The protocol layer.

    def write(self, line: str) -> None:
        """Sends a program message (``"CHAN1:IMP:ATT 20;:CHAN1:IMP:APPL"``) and raises
        ``MirelError`` if Mirel refused it."""
        self.query(line)

    def query(self, line: str) -> str:
        """Sends a program message with queries and returns their answers (of several queries
        joined by ``;``; empty for a message without queries); raises ``MirelError`` if Mirel
        refused any part of it."""
        # A message whose first query fails answers nothing. Led by *STB?, which always answers
        # and changes nothing, it gives exactly one answer line whatever happens.
        message = f"*STB?;{line}"
        _protocol.check_line(message)
        if self._closed_because:
            raise ConnectionError(f"the connection to Mirel is closed: {self._closed_because}")
        try:
            self._transport.send(f"{message}\nSYST:ERR:ALL?\n")
            answer = self._transport.read_line()
            errors = _protocol.errors(self._transport.read_line())
        except (TimeoutError, OSError, ValueError) as error:
            # The answers that may still come would be taken for those of later messages.
            self._closed_because = f"{error} after {line!r}"
            self._transport.close()
            raise type(error)(self._closed_because) from error
        if errors:
            raise MirelError(*errors[0], command=line, errors=errors)
        return answer.partition(";")[2]

    # The instrument.

    @property
    def idn(self) -> str:
        """The identification: ``Orbex,Mirel,<serial number of channel A's module>,<version>``."""
        return self.query("*IDN?")

    @property
    def mode(self) -> str:
        """The operating mode: ``PSTN``, ``VF2``, ``VF24``, ``VF4`` or ``LL4``; setting it enters
        the mode as its menu item does."""
        return self.query("MODE?")

    @mode.setter
    def mode(self, mode: str) -> None:
        self.write(f"MODE {_protocol.word(mode)}")

    def channel(self, number: int) -> Channel:
        """Channel 1 (A) or 2 (B)."""
        if number not in (1, 2):
            raise ValueError(f"no channel {number}: channels are 1 (A) and 2 (B)")
        return Channel(self, number)

    def control_point(self, item: str | None = None) -> str:
        """Connects the test point named by its control menu item (``"T2AVF4"``), if given, and
        returns the connection in force: the item, ``MAN`` for a direct relay control, ``OFF``
        while control mode is off."""
        if item is None:
            return self.query("CONT:POIN?")
        return self.query(f"CONT:POIN {_protocol.word(item)};POIN?")

    def control_off(self) -> None:
        """Switches control mode off: the saved settings and the mode's relay codes back."""
        self.write("CONT:OFF")

    def relays(self, code_a: int, code_b: int) -> None:
        """Sets both channels' relay codes directly (0 … 255 each)."""
        self.write(f"REL:DIR {_protocol.integer(code_a)},{_protocol.integer(code_b)}")

    def load(self, file: str) -> None:
        """Loads every setting from a configuration file of Mirel's working folder (a plain
        name ending in ``.ini``)."""
        self.write(f"CONF:LOAD {_protocol.quote(file)}")

    def save(self, file: str) -> None:
        """Saves every setting into a configuration file of Mirel's working folder, replacing it."""
        self.write(f"CONF:SAVE {_protocol.quote(file)}")

    def reset(self) -> None:
        """Brings the simulator to the configuration Mirel read at start-up (``*RST``)."""
        self.write("*RST")

    def learn(self) -> str:
        """The commands that would restore the settings in force (``*LRN?``)."""
        return self.query("*LRN?")

    def protocol(self, count: int = 1) -> list[str]:
        """The last ``count`` protocol lines (1 … 1000), oldest first."""
        return _protocol.strings(self.query(f"PROT:LAST? {_protocol.integer(count)}"))

    @property
    def exchange_state(self) -> tuple[int, int]:
        """The exchange states of lines A and B; ``(1, 1)`` while both are idle."""
        a, b = (int(field) for field in _protocol.fields(self.query("EXCH:STAT?")))
        return a, b

    def wait(self) -> None:
        """Waits until everything sent before is complete, module commands included (``*OPC?``)."""
        self.query("*OPC?")


class Channel:
    """One channel's settings, in the groups of its blocks."""

    def __init__(self, client: Mirel, number: int) -> None:
        self._client = client
        self.number = number
        self.impairments = Impairments(client, number)
        self.attenuators = Attenuators(client, number)
        self.line = Line(client, number)
        self.station = Station(client, number)
        self.hybrid = Hybrid(client, number)

    @property
    def relay(self) -> int:
        """The relay code last sent to the channel's module."""
        return int(self._client.query(f"CHAN{self.number}:REL?"))


class Status:
    """The client's status registers."""

    def __init__(self, client: Mirel) -> None:
        self._client = client

    @property
    def stb(self) -> StatusByte:
        """The status byte (``*STB?``), which reading clears nothing of."""
        # Without the bit of the answer that leads every message of the client.
        answer = int(self._client.query("*STB?"))
        return StatusByte(answer & ~StatusByte.MESSAGE_AVAILABLE)

    @property
    def operation_condition(self) -> Operation:
        """The ``OPERation`` conditions as they are now."""
        return Operation(int(self._client.query("STAT:OPER:COND?")))

    @property
    def questionable_condition(self) -> Questionable:
        """The ``QUEStionable`` conditions as they are now."""
        return Questionable(int(self._client.query("STAT:QUES:COND?")))

    def operation_events(self) -> Operation:
        """The ``OPERation`` events since the last read, which this read clears."""
        return Operation(int(self._client.query("STAT:OPER?")))

    def questionable_events(self) -> Questionable:
        """The ``QUEStionable`` events since the last read, which this read clears."""
        return Questionable(int(self._client.query("STAT:QUES?")))

    def clear(self) -> None:
        """Clears the event registers and the error queue (``*CLS``)."""
        self._client.write("*CLS")


@dataclass(frozen=True)
class CampaignState:
    """Where a campaign is: the current or last step (from 1; 0 before the first), the number
    of steps, and the state: ``idle``, ``loaded``, ``running``, ``paused``, ``stopped``,
    ``finished`` or ``failed``."""

    step: int
    total: int
    state: str

    @property
    def running(self) -> bool:
        """True while the campaign runs, paused or not."""
        return self.state in ("running", "paused")

    @classmethod
    def parse(cls, answer: str) -> CampaignState:
        """The state from the answer of ``CAMP:STAT?``: ``<step>,<total>,<state>``."""
        step, total, state = _protocol.fields(answer)
        return cls(int(step), int(total), _protocol.unquote(state).lower())


class Campaign:
    """The campaign of Mirel's working folder that runs from the remote control."""

    def __init__(self, client: Mirel) -> None:
        self._client = client

    def load(self, name: str) -> None:
        """Loads and checks a campaign file of Mirel's working folder (a plain file name); a
        refused file raises ``MirelError`` naming its line."""
        self._client.write(f"CAMP:LOAD {_protocol.quote(name)}")

    def run(self) -> None:
        """Starts the loaded campaign from its first step."""
        self._client.write("CAMP:RUN")

    def pause(self) -> None:
        """Pauses the campaign, keeping what is left of the step's dwell."""
        self._client.write("CAMP:PAUS")

    def resume(self) -> None:
        """Continues a paused campaign."""
        self._client.write("CAMP:CONT")

    def stop(self) -> None:
        """Stops the campaign; the settings of the last applied step stay in force."""
        self._client.write("CAMP:STOP")

    @property
    def state(self) -> CampaignState:
        """Where the campaign is."""
        return CampaignState.parse(self._client.query("CAMP:STAT?"))

    def wait_until_done(self, timeout: float | None = None,
                        poll_interval: float = 0.2) -> CampaignState:
        """Waits until no campaign runs (``OPERation`` bit 8 clear), polling every
        ``poll_interval`` seconds, and returns where it ended; raises ``TimeoutError`` after
        ``timeout`` seconds (None: no limit). A paused campaign still runs."""
        deadline = None if timeout is None else time.monotonic() + timeout
        while True:
            condition, _, state = self._client.query("STAT:OPER:COND?;:CAMP:STAT?").partition(";")
            if not int(condition) & Operation.CAMPAIGN_RUNNING:
                return CampaignState.parse(state)
            pause = poll_interval
            if deadline is not None:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f"the campaign still runs after {timeout:g} s: {state}")
                pause = min(pause, left)
            time.sleep(pause)
