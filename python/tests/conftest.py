"""Test rigs: a small fake SCPI server, and the real mirel with pelta-emu in a fresh folder."""

from __future__ import annotations

import os
import queue
import re
import shutil
import signal
import socket
import subprocess
import threading
import time
from collections.abc import Iterator
from dataclasses import dataclass, field
from pathlib import Path
from typing import IO, Callable

import pytest

from mirel import Mirel

ROOT = Path(__file__).resolve().parents[2]


def _quoted(text: str) -> str:
    return '"' + text.replace('"', '""') + '"'


class FakeMirel:
    """A SCPI server that answers the queries of ``answers`` (a text, or a function that gives
    it) and fails the units of ``failures``, with an error queue per connection, as Mirel does:
    the first error ends the line, and a line without answers gives no answer line. It records
    every line it receives.

    ``silent`` makes it answer nothing; ``split_answers`` sends each answer in two writes, cut
    inside its first multi-byte character; ``hang_up`` closes a connection on its next line.
    """

    def __init__(self) -> None:
        self.answers: dict[str, str | Callable[[], str]] = {"*STB?": "0"}
        self.failures: dict[str, tuple[int, str]] = {}
        self.lines: list[str] = []
        self.silent = False
        self.split_answers = False
        self.hang_up = False
        self._server = socket.create_server(("127.0.0.1", 0))
        self.port: int = self._server.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()

    @property
    def messages(self) -> list[str]:
        """The program messages the client sent, without its leading *STB? and its error
        checks."""
        return [line.removeprefix("*STB?;") for line in self.lines if line != "SYST:ERR:ALL?"]

    def close(self) -> None:
        self._server.close()

    def _accept(self) -> None:
        while True:
            try:
                connection, _ = self._server.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(connection,), daemon=True).start()

    def _serve(self, connection: socket.socket) -> None:
        errors: list[tuple[int, str]] = []
        with connection, connection.makefile("rb") as stream:
            for raw in stream:
                line = raw.decode("utf-8").rstrip("\r\n")
                self.lines.append(line)
                if self.hang_up:
                    return
                answer = self._run(line, errors)
                if answer is None or self.silent:
                    continue
                data = (answer + "\n").encode("utf-8")
                cut = next((i + 1 for i, byte in enumerate(data) if byte >= 0x80), 0)
                if self.split_answers and cut:
                    connection.sendall(data[:cut])
                    time.sleep(0.05)  # lets the client read the first part on its own
                    data = data[cut:]
                connection.sendall(data)

    def _run(self, line: str, errors: list[tuple[int, str]]) -> str | None:
        answers: list[str] = []
        for unit in line.split(";"):
            if unit == "SYST:ERR:ALL?":
                answers.append(",".join(f"{code},{_quoted(text)}" for code, text in errors)
                               or '0,"No error"')
                errors.clear()
            elif unit in self.failures:
                errors.append(self.failures[unit])
                break
            elif "?" in unit:
                if unit not in self.answers:
                    errors.append((-113, "Undefined header"))
                    break
                answer = self.answers[unit]
                answers.append(answer if isinstance(answer, str) else answer())
        return ";".join(answers) if answers else None


@pytest.fixture
def fake() -> Iterator[FakeMirel]:
    server = FakeMirel()
    yield server
    server.close()


def connect(fake: FakeMirel, transport: str = "socket", timeout: float = 10) -> Mirel:
    """A client of the fake server over a plain socket or through PyVISA."""
    if transport == "socket":
        return Mirel("127.0.0.1", port=fake.port, timeout=timeout)
    return Mirel(f"TCPIP::127.0.0.1::{fake.port}::SOCKET", timeout=timeout)


@pytest.fixture(params=["socket", "visa"])
def transport(request: pytest.FixtureRequest) -> str:
    name: str = request.param
    return name


@pytest.fixture
def client(fake: FakeMirel, transport: str) -> Iterator[Mirel]:
    """A client of the fake server, over each transport."""
    with connect(fake, transport) as connected:
        yield connected


def _program(variable: str, default: str) -> Path:
    """A program of the build: from the environment (CTest sets it), else the release build."""
    path = Path(os.environ.get(variable) or ROOT / default).resolve()
    if not path.is_file():
        pytest.skip(f"{path} is not built ({variable} names another)")
    return path


class _Lines:
    """The lines a program writes, read by a thread so that a wait for one is bounded."""

    def __init__(self, stream: IO[str]) -> None:
        self._lines: queue.Queue[str] = queue.Queue()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream: IO[str]) -> None:
        for line in stream:
            self._lines.put(line.rstrip("\n"))

    def wait_for(self, prefix: str, seconds: float = 60) -> str:
        deadline = time.monotonic() + seconds
        while (left := deadline - time.monotonic()) > 0:
            try:
                line = self._lines.get(timeout=left)
            except queue.Empty:
                break
            if line.startswith(prefix):
                return line
        raise AssertionError(f"no line {prefix!r} within {seconds} s")


@dataclass
class Programs:
    """pelta-emu and mirel, with its remote control on a free port, in a working folder that
    holds the demo's files."""

    folder: Path
    port: int = 0
    processes: list[subprocess.Popen[str]] = field(default_factory=list)

    def client(self) -> Mirel:
        return Mirel("127.0.0.1", port=self.port)

    def protocol_texts(self) -> list[str]:
        """The protocol file's lines without their time stamps; a line still being written, not
        yet ended by CR LF, is left out."""
        text = (self.folder / "Protocol.txt").read_bytes().decode("cp1251")
        return [line[21:] for line in text.split("\r\n")[:-1]]


LISTENING = "Удалённое управление: сервер SCPI запущен на 127.0.0.1:"


def _start_programs(programs: Programs) -> None:
    folder = programs.folder
    emulator_path = _program("MIREL_PELTA_EMU", "build/release/emulator/pelta-emu")
    program_path = _program("MIREL_PROGRAM", "build/release/src/mirel")
    demo_files = Path(os.environ.get("MIREL_DEMO_FILES") or ROOT / "scripts/demo-files")
    for file in demo_files.iterdir():
        shutil.copy(file, folder)
    emulator = subprocess.Popen([str(emulator_path), "--port-a", "0", "--port-b", "0",
                                 "--unpaced"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
    programs.processes.append(emulator)
    assert emulator.stdout is not None
    output = _Lines(emulator.stdout)
    configuration = (folder / "mirel.ini").read_bytes()
    for port, module in (("COM1", "A"), ("COM2", "B")):
        device = output.wait_for(f"pelta-emu: module {module} on ").rsplit(" ", 1)[1]
        configuration = re.sub(rf"^{port}=.*?\r$".encode(), f"{port}={device}\r".encode(),
                               configuration, flags=re.MULTILINE)
    (folder / "mirel.ini").write_bytes(configuration)

    log = open(folder / "mirel.log", "w")
    program = subprocess.Popen([str(program_path), "--remote", "0"], cwd=folder, stdout=log,
                               stderr=subprocess.STDOUT, text=True,
                               env={**os.environ, "QT_QPA_PLATFORM": "offscreen"})
    log.close()
    programs.processes.append(program)
    deadline = time.monotonic() + 60
    while not programs.port:
        assert program.poll() is None, (folder / "mirel.log").read_text(errors="replace")
        assert time.monotonic() < deadline, "mirel did not start its remote control in 60 s"
        if (folder / "Protocol.txt").exists():
            for line in programs.protocol_texts():
                if line.startswith(LISTENING):
                    programs.port = int(line[len(LISTENING):])
        time.sleep(0.1)


def _stop_programs(programs: Programs) -> None:
    """Ends mirel as the operator would, by SIGTERM, then the emulator."""
    for process in reversed(programs.processes):
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            process.wait(60)


@pytest.fixture(scope="session")
def programs(tmp_path_factory: pytest.TempPathFactory) -> Iterator[Programs]:
    """One mirel for the whole session: every test sets what it relies on."""
    started = Programs(tmp_path_factory.mktemp("working"))
    try:
        _start_programs(started)
        yield started
    finally:
        _stop_programs(started)
    log = (started.folder / "mirel.log").read_text(errors="replace")
    assert started.processes[-1].returncode == 0, log


@pytest.fixture
def mirel(programs: Programs) -> Iterator[Mirel]:
    """A client of the real mirel."""
    with programs.client() as client:
        yield client
