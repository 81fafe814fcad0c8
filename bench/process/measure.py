#!/usr/bin/env python3
"""Whole-process measurements of the program against a device played on a
pseudo-terminal, side by side with another program that takes the same
--port 1=DEVICE option (for instance a minimal poller built for comparison).

  measure.py flood   PROGRAM [--seconds S] [--rate BYTES_PER_S] [--chunk N]
      A device that sends without being asked: CHUNK-byte pieces at RATE
      bytes/s (0: as fast as the line takes them). Prints the program's CPU
      use in percent of one core over the steady part of the run.
  measure.py startup PROGRAM [--runs N]
      Time from starting the process to the first request on the line.
      Prints the median and the spread in milliseconds.

The program runs on the display given by DISPLAY (an Xvfb server, say),
with its data folder in a fresh temporary folder.
"""
import argparse
import os
import pty
import random
import select
import statistics
import subprocess
import sys
import tempfile
import termios
import time
import tty

CLK_TCK = os.sysconf("SC_CLK_TCK")


def open_device():
    master, slave = pty.openpty()
    tty.setraw(master)
    tty.setraw(slave)
    path = os.ttyname(slave)
    return master, slave, path


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def start(program, device, data_dir):
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "xcb")
    return subprocess.Popen([program, "--port", f"1={device}", "--data-dir", data_dir],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def drain(master):
    got = b""
    while select.select([master], [], [], 0)[0]:
        try:
            got += os.read(master, 4096)
        except OSError:
            break
    return got


def wait_for_request(master, deadline):
    seen = b""
    while time.monotonic() < deadline:
        if select.select([master], [], [], 0.001)[0]:
            seen += os.read(master, 4096)
            if b"\x0f\x01" in seen:
                return True
    return False


def flood(args):
    master, slave, device = open_device()
    with tempfile.TemporaryDirectory() as data:
        proc = start(args.program, device, data)
        try:
            if not wait_for_request(master, time.monotonic() + 20):
                sys.exit("the program never polled")
            time.sleep(1.0)  # let start-up settle
            rng = random.Random(1)
            period = args.chunk / args.rate if args.rate > 0 else 0.0
            t0 = time.monotonic()
            c0 = cpu_seconds(proc.pid)
            sent = 0
            next_at = t0
            while time.monotonic() - t0 < args.seconds:
                if period:
                    delay = next_at - time.monotonic()
                    if delay > 0:
                        time.sleep(delay)
                    next_at += period
                # A babbling device: every piece different, so every frame the
                # program takes from it shows another frequency.
                chunk = bytes(rng.randrange(256) for _ in range(args.chunk))
                try:
                    sent += os.write(master, chunk)
                except BlockingIOError:
                    pass
                drain(master)
            t1 = time.monotonic()
            c1 = cpu_seconds(proc.pid)
        finally:
            proc.terminate()
            proc.wait(timeout=10)
    print(f"{os.path.basename(args.program)}: {100.0 * (c1 - c0) / (t1 - t0):.1f} % of a core, "
          f"{sent / (t1 - t0):.0f} bytes/s in {args.chunk}-byte pieces over {t1 - t0:.1f} s")


def startup(args):
    times = []
    for _ in range(args.runs):
        master, slave, device = open_device()
        with tempfile.TemporaryDirectory() as data:
            t0 = time.monotonic()
            proc = start(args.program, device, data)
            ok = wait_for_request(master, t0 + 20)
            t1 = time.monotonic()
            proc.terminate()
            proc.wait(timeout=10)
        os.close(master)
        os.close(slave)
        if not ok:
            sys.exit("the program never polled")
        times.append(1000.0 * (t1 - t0))
    times.sort()
    print(f"{os.path.basename(args.program)}: start to first request median "
          f"{statistics.median(times):.1f} ms (min {times[0]:.1f}, max {times[-1]:.1f}, "
          f"{len(times)} runs)")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    sub = p.add_subparsers(dest="what", required=True)
    f = sub.add_parser("flood")
    f.add_argument("program")
    f.add_argument("--seconds", type=float, default=20.0)
    f.add_argument("--rate", type=float, default=1920.0)
    f.add_argument("--chunk", type=int, default=8)
    s = sub.add_parser("startup")
    s.add_argument("program")
    s.add_argument("--runs", type=int, default=20)
    args = p.parse_args()
    flood(args) if args.what == "flood" else startup(args)


if __name__ == "__main__":
    main()
