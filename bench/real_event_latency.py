#!/usr/bin/env python3
"""Event latency and idle load of the real program: mirel against pelta-emu, over RFC 2217.

Subscriber A lifts the handset and puts it down in turn (the emulator's console commands
"a lift" and "a hangup"). For each event the time from the console command, which makes the
module send its event frame at once, to the module's receipt of the station-state frame that the
exchange answers with is taken on one clock: the emulator stamps its receipts with the
monotonic clock's milliseconds ("a log"), and this script stamps the console command with the
same clock. Prints the median and the worst latency (goal: 10 ms and 20 ms at most), and the
processor time mirel took while idle after its start-up, in percent of one core (goal: 0.1 at
most).

Run by hand after a release build, from the repository root:
  bench/real_event_latency.py [--build build/release] [--events 40] [--idle-seconds 60]
                              [--port-a 7111 --port-b 7112]
Mirel runs on Qt's offscreen platform in a temporary working folder; both programs are stopped at
the end.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

LIFTED = "ТС-A: Трубка снята, формируется сигнал ответа станции"
IDLE = "ТС-2: Коммутируемый канал в исходном состоянии"
RECEIPT = re.compile(r"^A: (\d+) ms frame stationState")


def ticks():
    """The emulator's clock: steady (monotonic) milliseconds, modulo 2^32."""
    return (time.monotonic_ns() // 1_000_000) & 0xFFFFFFFF


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.005)
    sys.exit(f"real_event_latency: timed out waiting for {what}")


def cpu_seconds(pid):
    """Processor time its running threads have taken so far, to the nanosecond (schedstat)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as file:
                total += int(file.read().split()[0])
        except FileNotFoundError:
            pass  # the thread has ended
    return total / 1e9


def protocol_lines(folder):
    """The protocol's texts, without their time stamps."""
    try:
        with open(os.path.join(folder, "Protocol.txt"), "rb") as file:
            return [line[21:] for line in file.read().decode("cp1251").splitlines()]
    except FileNotFoundError:
        return []


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--events", type=int, default=40)
    parser.add_argument("--idle-seconds", type=float, default=60)
    parser.add_argument("--port-a", type=int, default=7111)
    parser.add_argument("--port-b", type=int, default=7112)
    options = parser.parse_args()

    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(options.build)
    folder = tempfile.mkdtemp(prefix="mirel-latency-")
    demo_files = os.path.join(root, "scripts/demo-files")
    for name in os.listdir(demo_files):
        shutil.copy(os.path.join(demo_files, name), folder)
    with open(os.path.join(folder, "mirel.ini"), encoding="cp1251") as file:
        ini = file.read()
    ini = ini.replace("127.0.0.1:7001", f"127.0.0.1:{options.port_a}")
    ini = ini.replace("127.0.0.1:7002", f"127.0.0.1:{options.port_b}")
    with open(os.path.join(folder, "mirel.ini"), "w", encoding="cp1251", newline="") as file:
        file.write(ini)

    console = os.path.join(folder, "console")
    emulator_log = open(os.path.join(folder, "pelta-emu.log"), "w+")
    emulator = subprocess.Popen(
        [os.path.join(build, "emulator/pelta-emu"), "--port-a", str(options.port_a),
         "--port-b", str(options.port_b), "--console", console],
        stdout=emulator_log, stderr=subprocess.STDOUT)
    program = None
    try:
        wait_for(lambda: os.path.exists(console) and "module B on" in open(emulator_log.name).read(),
                 10, "the emulator")
        environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        program = subprocess.Popen([os.path.join(build, "src/mirel")], cwd=folder, env=environment,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        fifo = os.open(console, os.O_WRONLY)

        def command(text):
            os.write(fifo, (text + "\n").encode())

        # The start-up is over once its protocol lines stopped coming for a while.
        wait_for(lambda: "COM2 / 19200: Канал B инициализирован" in protocol_lines(folder),
                 30, "the start-up")
        settled = [0, time.monotonic()]

        def quiet():
            count = len(protocol_lines(folder))
            if count != settled[0]:
                settled[:] = [count, time.monotonic()]
            return time.monotonic() - settled[1] > 1.5

        wait_for(quiet, 60, "the end of the start-up")
        idle_start = (cpu_seconds(program.pid), time.monotonic())
        time.sleep(options.idle_seconds)
        idle_percent = 100 * (cpu_seconds(program.pid) - idle_start[0]) / (
            time.monotonic() - idle_start[1])
        command("a lift")
        wait_for(lambda: LIFTED in protocol_lines(folder), 10, "the first lift")
        command("a hangup")
        wait_for(lambda: protocol_lines(folder)[-1] == IDLE, 10, "the first hang-up")
        time.sleep(0.5)

        latencies = []
        for i in range(options.events):
            lift = i % 2 == 0
            expected = LIFTED if lift else IDLE
            before = len(protocol_lines(folder))
            emulator_log.seek(0, os.SEEK_END)
            mark = emulator_log.tell()
            injected = ticks()
            command("a lift" if lift else "a hangup")
            wait_for(lambda: expected in protocol_lines(folder)[before:], 10, f"event {i}")
            received = []

            # The frame may still be on its way at line speed when the line was written: the
            # module's log is asked for until it shows the receipt.
            def answered():
                command("a log")
                time.sleep(0.02)
                emulator_log.seek(mark)
                received[:] = [int(m.group(1)) for line in emulator_log.read().splitlines()
                               if (m := RECEIPT.match(line))
                               and ((int(m.group(1)) - injected) & 0xFFFFFFFF) < 0x80000000]
                return bool(received)

            wait_for(answered, 10, f"the receipt of event {i}")
            latencies.append(min((tick - injected) & 0xFFFFFFFF for tick in received))
            time.sleep(0.15)  # events a little apart, as an operator makes them
        latencies.sort()
        print(f"events {len(latencies)}  median_ms {latencies[len(latencies) // 2]}  "
              f"worst_ms {latencies[-1]}  idle_cpu_percent {idle_percent:.3f} "
              f"(over {options.idle_seconds:g} s)")
    finally:
        if program is not None:
            program.send_signal(signal.SIGTERM)
            program.wait(timeout=30)
        emulator.send_signal(signal.SIGTERM)
        emulator.wait(timeout=30)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
