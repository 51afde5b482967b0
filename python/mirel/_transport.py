"""The connections the client speaks over: a plain TCP socket, or a PyVISA resource.

A transport sends whole lines and reads answer lines, each read bounded by the timeout; a read
that times out raises ``TimeoutError``, a connection the other side closed ``ConnectionError``.
"""

from __future__ import annotations

import socket
import time
from typing import Protocol


class Transport(Protocol):
    def send(self, text: str) -> None:
        """Sends lines, each ended by LF, in one write."""

    def read_line(self) -> str:
        """The next answer line without its line end, decoded as UTF-8."""

    def close(self) -> None:
        """Closes the connection; a second call does nothing."""


class SocketTransport:
    """SCPI over a raw TCP socket (the ``::SOCKET`` resources of VISA), with no dependency."""

    def __init__(self, host: str, port: int, timeout: float) -> None:
        self._timeout = timeout
        self._socket = socket.create_connection((host, port), timeout=timeout)
        # Each exchange is one small write answered at once: no waiting for more to send.
        self._socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self._buffer = bytearray()

    def send(self, text: str) -> None:
        self._socket.settimeout(self._timeout)
        self._socket.sendall(text.encode("utf-8"))

    def read_line(self) -> str:
        deadline = time.monotonic() + self._timeout
        while (end := self._buffer.find(b"\n")) < 0:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"no answer within {self._timeout:g} s")
            self._socket.settimeout(left)
            try:
                chunk = self._socket.recv(65536)
            except socket.timeout:
                raise TimeoutError(f"no answer within {self._timeout:g} s") from None
            if not chunk:
                raise ConnectionError("Mirel closed the connection")
            self._buffer += chunk
        line = bytes(self._buffer[:end])
        del self._buffer[: end + 1]
        # Decoded whole, so that a character split between two reads stays one.
        return line.rstrip(b"\r").decode("utf-8", errors="replace")

    def close(self) -> None:
        self._socket.close()


class VisaTransport:
    """SCPI through PyVISA (Debian packages python3-pyvisa and python3-pyvisa-py for ``@py``)."""

    def __init__(self, resource: str, timeout: float, backend: str) -> None:
        import pyvisa  # only this transport needs it

        self._errors = pyvisa.errors
        self._timeout_code = pyvisa.constants.StatusCode.error_timeout
        self._manager = pyvisa.ResourceManager(backend)
        opened = self._manager.open_resource(resource, read_termination="\n",
                                             write_termination="", timeout=round(timeout * 1000))
        if not isinstance(opened, pyvisa.resources.MessageBasedResource):
            opened.close()
            self._manager.close()
            raise ValueError(f"{resource} is not a message-based resource")
        self._resource = opened
        self._resource.encoding = "utf-8"
        self._timeout = timeout
        self._closed = False

    def send(self, text: str) -> None:
        self._resource.write_raw(text.encode("utf-8"))

    def read_line(self) -> str:
        try:
            line: str = self._resource.read()
        except self._errors.VisaIOError as error:
            if error.error_code == self._timeout_code:
                raise TimeoutError(f"no answer within {self._timeout:g} s") from None
            raise ConnectionError(str(error)) from error
        return line.rstrip("\r")

    def close(self) -> None:
        if not self._closed:
            self._closed = True
            self._resource.close()
            self._manager.close()
