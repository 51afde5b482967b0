"""The text of the remote command language as the client writes and reads it.

Pure functions, no I/O: the words, numbers and strings of a program message, the fields of an
answer, and the error list of ``SYST:ERR:ALL?``.
"""

from __future__ import annotations

import math
import re

_WORD = re.compile(r"[A-Za-z][A-Za-z0-9_]*\Z")


class MirelError(Exception):
    """An error Mirel reported for a program message.

    ``code`` and ``text`` are those of ``SYST:ERR?`` (``-222`` and ``"Data out of range;parameter
    1"``), ``command`` the program message that caused it, and ``errors`` every error the message
    raised as ``(code, text)`` pairs, the first one included.
    """

    def __init__(self, code: int, text: str, command: str = "",
                 errors: tuple[tuple[int, str], ...] = ()) -> None:
        self.code = code
        self.text = text
        self.command = command
        self.errors = errors or ((code, text),)
        message = f'{code},"{text}"'
        if len(self.errors) > 1:
            message += "".join(f'; then {c},"{t}"' for c, t in self.errors[1:])
        if command:
            message += f" (sent: {command})"
        super().__init__(message)


MAX_LINE_BYTES = 65536  # Mirel drops a longer line, without an answer


def check_line(line: str) -> None:
    """Refuses a line that Mirel would not take as one program message: one with a line break
    in it, or one longer than it reads."""
    if "\n" in line or "\r" in line:
        raise ValueError(f"a program message is one line: {line!r}")
    if len(line.encode("utf-8")) > MAX_LINE_BYTES:
        raise ValueError(f"a program message is at most {MAX_LINE_BYTES} bytes long")


def word(text: str) -> str:
    """A character-data parameter (``VF4``, ``T2AVF4``): letters, digits and underscores only, so
    that nothing in it can start another command."""
    if not _WORD.match(text):
        raise ValueError(f"not a word of the command language: {text!r}")
    return text


def quote(text: str) -> str:
    """A string parameter in double quotes, with the quotes inside it doubled. Control characters
    are refused: a line break would end the program message."""
    if any(ord(c) < 0x20 or ord(c) == 0x7F for c in text):
        raise ValueError(f"a control character in a string parameter: {text!r}")
    return '"' + text.replace('"', '""') + '"'


def number(value: object) -> str:
    """A decimal number parameter, in the setting's unit."""
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise TypeError(f"a number is needed, not {value!r}")
    if isinstance(value, float) and not math.isfinite(value):
        raise ValueError(f"a finite number is needed, not {value!r}")
    return repr(value) if isinstance(value, float) else str(value)


def integer(value: object) -> str:
    """An integer parameter (codes, counts)."""
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"an integer is needed, not {value!r}")
    return str(value)


def boolean(value: object) -> str:
    """A boolean parameter: ``ON`` or ``OFF``."""
    if not isinstance(value, bool):
        raise TypeError(f"True or False is needed, not {value!r}")
    return "ON" if value else "OFF"


def fields(answer: str) -> list[str]:
    """The comma-separated fields of an answer; commas inside quoted strings stay in their field."""
    result: list[str] = []
    start = 0
    quote_char = ""
    for index, char in enumerate(answer):
        if quote_char:
            if char == quote_char:
                quote_char = ""  # a doubled quote closes and reopens: the same field goes on
        elif char in "\"'":
            quote_char = char
        elif char == ",":
            result.append(answer[start:index])
            start = index + 1
    result.append(answer[start:])
    return result


def unquote(field: str) -> str:
    """The text of a quoted string field, its doubled quotes made single; an unquoted field as it
    is."""
    if len(field) >= 2 and field[0] in "\"'" and field[-1] == field[0]:
        return field[1:-1].replace(field[0] * 2, field[0])
    return field


def strings(answer: str) -> list[str]:
    """An answer of quoted strings separated by commas, as a list of their texts."""
    return [unquote(field) for field in fields(answer)] if answer else []


def errors(answer: str) -> tuple[tuple[int, str], ...]:
    """The errors of a ``SYST:ERR:ALL?`` answer, oldest first; none for ``0,"No error"``."""
    items = fields(answer)
    if len(items) % 2 != 0:
        raise ValueError(f"not an error list: {answer!r}")
    pairs = tuple((int(items[i]), unquote(items[i + 1])) for i in range(0, len(items), 2))
    return tuple(pair for pair in pairs if pair[0] != 0)
