#!/usr/bin/env python3
"""Whole-process measurements of the program against a device played on a
pseudo-terminal, side by side with another program that takes the same
--port 1=DEVICE option (for instance a minimal poller built for comparison).

  measure.py flood   PROGRAM [--seconds S] [--rate BYTES_PER_S] [--chunk N]
      A device that sends without being asked: CHUNK-byte pieces at RATE
      bytes/s (0: as fast as the line takes them). Prints the program's CPU
      use in percent of one core over the steady part of the run.
  measure.py startup PROGRAM [PROGRAM...] [--runs N]
      Time from starting the process to the first request on the line; the
      programs take turns, run after run. Prints each one's median and
      spread in milliseconds and its median against the first program's.
  measure.py poll    PROGRAM [PROGRAM...] [--seconds S] [--runs N] [--also PID]
      A device that answers every request with a frame of an oscillating
      crystal. The program's CPU use in percent of one core over S seconds
      of polling after start-up has settled, and the requests answered a
      second; the programs take turns, run after run, and each prints the
      medians over the runs and its CPU against the first program's. With
      --also PID, the CPU of that process over the same spans too (the X
      server: work a program hands to it is not in its own figure).
  measure.py run     PROGRAM --layers FILE --probe DIR [--baseline OTHER]
                     [--run-log] [--seconds S] [--runs N] [--also PID]
      The program's CPU use during a run of the layer program FILE (started
      from inside by the window probe built into DIR/generic), with its run
      log on with --run-log, side by side with OTHER polling; the two take
      turns, run after run. --also PID as for poll.
  measure.py memory  PROGRAM [PROGRAM...] [--seconds S] [--runs N] [--detail]
      A device that answers every request with a frame of an oscillating
      crystal. After S seconds of polling, the resident set size (VmRSS of
      /proc/PID/status); the programs take turns, run after run, and each
      prints the median over the runs and its difference from the first
      program. --detail adds the medians of the anonymous, file-backed and
      private parts (/proc/PID/status, /proc/PID/smaps_rollup).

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


def cpu_ns(pid):
    """CPU time of every thread the process has now, in nanoseconds
    (/proc/PID/task/*/schedstat): finer than the clock ticks of cpu_seconds,
    for programs that use well under a percent of a core."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass  # a thread that ended meanwhile
    return total


def start(program, device, data_dir, extra_args=(), extra_env=None):
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "xcb")
    env.update(extra_env or {})
    return subprocess.Popen([program, "--port", f"1={device}", "--data-dir", data_dir,
                             *extra_args],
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


def frame_for(hz, status=0x04):
    """The four bytes a monitor sends for a crystal at hz."""
    count = round(49996000.0 * 3147109.0 / hz - 16777216.0)
    count = max(0, min(0xFFFFFF, count))
    return bytes([status, count >> 16, (count >> 8) & 0xFF, count & 0xFF])


def serve_requests(master, seconds, hz=5990000.0):
    """Answers every request (0x0F 0x01) for the given time with a frame of a
    crystal whose frequency falls slowly, as while material goes down.
    Returns the number of requests answered."""
    t0 = time.monotonic()
    pending = b""
    answered = 0
    while True:
        left = seconds - (time.monotonic() - t0)
        if left <= 0:
            return answered
        if not select.select([master], [], [], min(left, 0.05))[0]:
            continue
        try:
            pending += os.read(master, 4096)
        except OSError:
            return answered
        while (at := pending.find(b"\x0f\x01")) >= 0:
            pending = pending[at + 2:]
            os.write(master, frame_for(hz - 2.0 * answered))
            answered += 1
        pending = pending[-1:]


MEMORY_FIELDS = ("VmRSS", "RssAnon", "RssFile", "RssShmem")
ROLLUP_FIELDS = ("Private_Clean", "Private_Dirty", "Shared_Clean", "Shared_Dirty")


def kib_fields(path, names):
    got = {}
    with open(path) as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in names:
                got[key] = int(rest.split()[0])
    return got


def memory_once(program, seconds):
    master, slave, device = open_device()
    try:
        with tempfile.TemporaryDirectory() as data:
            proc = start(program, device, data)
            try:
                if not wait_for_request(master, time.monotonic() + 20):
                    sys.exit(f"{program} never polled")
                answered = serve_requests(master, seconds)
                if proc.poll() is not None:
                    sys.exit(f"{program} ended while polled")
                got = kib_fields(f"/proc/{proc.pid}/status", MEMORY_FIELDS)
                got.update(kib_fields(f"/proc/{proc.pid}/smaps_rollup", ROLLUP_FIELDS))
            finally:
                proc.terminate()
                proc.wait(timeout=10)
    finally:
        os.close(master)
        os.close(slave)
    if answered < seconds * 5:
        sys.exit(f"{program} polled only {answered} times in {seconds} s")
    return got


def memory(args):
    samples = {p: [] for p in args.programs}
    for _ in range(args.runs):
        for p in args.programs:
            samples[p].append(memory_once(p, args.seconds))

    def median_mb(p, key):
        return statistics.median(s[key] for s in samples[p]) / 1024.0

    platform = os.environ.get("QT_QPA_PLATFORM", "xcb")
    first = args.programs[0]
    for p in args.programs:
        rss = [s["VmRSS"] / 1024.0 for s in samples[p]]
        line = (f"{p}: VmRSS median {median_mb(p, 'VmRSS'):.1f} MB (min {min(rss):.1f}, "
                f"max {max(rss):.1f}, {args.runs} runs of {args.seconds:g} s polling, {platform})")
        if p != first:
            line += f", {median_mb(p, 'VmRSS') - median_mb(first, 'VmRSS'):+.1f} MB against {first}"
        print(line)
        if args.detail:
            parts = ", ".join(f"{k} {median_mb(p, k):.1f}" for k in MEMORY_FIELDS[1:] + ROLLUP_FIELDS)
            print(f"    {parts} (MB)")


def poll_once(program, seconds, also=None):
    master, slave, device = open_device()
    try:
        with tempfile.TemporaryDirectory() as data:
            proc = start(program, device, data)
            try:
                if not wait_for_request(master, time.monotonic() + 20):
                    sys.exit(f"{program} never polled")
                serve_requests(master, 1.0)  # let start-up settle
                t0 = time.monotonic()
                c0 = cpu_ns(proc.pid)
                a0 = cpu_ns(also) if also else 0
                answered = serve_requests(master, seconds)
                t1 = time.monotonic()
                c1 = cpu_ns(proc.pid)
                a1 = cpu_ns(also) if also else 0
                if proc.poll() is not None:
                    sys.exit(f"{program} ended while polled")
            finally:
                proc.terminate()
                proc.wait(timeout=10)
    finally:
        os.close(master)
        os.close(slave)
    span = 1e9 * (t1 - t0)
    return 100.0 * (c1 - c0) / span, answered / (t1 - t0), 100.0 * (a1 - a0) / span


def poll(args):
    samples = {p: [] for p in args.programs}
    for _ in range(args.runs):
        for p in args.programs:
            samples[p].append(poll_once(p, args.seconds, args.also))
    first = args.programs[0]
    first_cpu = statistics.median(c for c, _, _ in samples[first])
    for p in args.programs:
        cpu = [c for c, _, _ in samples[p]]
        line = (f"{p}: CPU median {statistics.median(cpu):.3f} % of a core (min {min(cpu):.3f}, "
                f"max {max(cpu):.3f}), {statistics.median(r for _, r, _ in samples[p]):.2f} "
                f"requests/s, {args.runs} runs of {args.seconds:g} s polling")
        if p != first and first_cpu > 0:
            line += f", {statistics.median(cpu) / first_cpu:.2f} x {first}"
        if args.also:
            line += (f"; process {args.also} meanwhile "
                     f"{statistics.median(a for _, _, a in samples[p]):.3f} %")
        print(line)


def run_once(program, seconds, layers, probe, run_log, also=None):
    """The program's CPU use during a run: the window probe (a toolkit plugin
    in PROBE/generic, loaded into the unchanged program) loads the layer
    program through the File menu and presses the run button, then stops
    its own timer; the device's crystal loses frequency, so the run deposits."""
    master, slave, device = open_device()
    try:
        with tempfile.TemporaryDirectory() as data, tempfile.TemporaryDirectory() as logs:
            report = os.path.join(data, "probe-report")
            env = {"QT_PLUGIN_PATH": os.path.abspath(probe), "QT_QPA_GENERIC_PLUGINS": "vzrprobe",
                   "VZR_PROBE_LOAD": os.path.abspath(layers), "VZR_PROBE_RUN": "1",
                   "VZR_PROBE_SECONDS": "0", "VZR_PROBE_OUT": report}
            proc = start(program, device, data, ["--run-log", logs] if run_log else [], env)
            try:
                if not wait_for_request(master, time.monotonic() + 20):
                    sys.exit(f"{program} never polled")
                deadline = time.monotonic() + 20
                while not os.path.exists(report) and time.monotonic() < deadline:
                    serve_requests(master, 0.1)
                with open(report) as f:
                    if "run=Stop" not in f.read().split():
                        sys.exit(f"{program} did not start the run")
                serve_requests(master, 1.0)  # let the run's start settle
                t0 = time.monotonic()
                c0 = cpu_ns(proc.pid)
                a0 = cpu_ns(also) if also else 0
                answered = serve_requests(master, seconds)
                t1 = time.monotonic()
                c1 = cpu_ns(proc.pid)
                a1 = cpu_ns(also) if also else 0
                if proc.poll() is not None:
                    sys.exit(f"{program} ended during the run")
                if run_log and not any(n.endswith(".csv") for n in os.listdir(logs)):
                    sys.exit(f"{program} logged nothing")
            finally:
                proc.terminate()
                proc.wait(timeout=10)
    finally:
        os.close(master)
        os.close(slave)
    return (100.0 * (c1 - c0) / 1e9 / (t1 - t0), answered / (t1 - t0),
            100.0 * (a1 - a0) / 1e9 / (t1 - t0))


def run(args):
    # The baseline polls (it has no run); the program runs a layer. They take
    # turns, run after run.
    samples = {"baseline": [], "program": []}
    for _ in range(args.runs):
        if args.baseline:
            samples["baseline"].append(poll_once(args.baseline, args.seconds, args.also))
        samples["program"].append(
            run_once(args.program, args.seconds, args.layers, args.probe, args.run_log,
                     args.also))
    what = "during a run" + (" with the run log" if args.run_log else "")
    base = statistics.median(c for c, *_ in samples["baseline"]) if args.baseline else 0.0
    if args.baseline:
        cpu = [c for c, *_ in samples["baseline"]]
        also = (f"; process {args.also} meanwhile "
                f"{statistics.median(a for *_, a in samples['baseline']):.3f} %"
                if args.also else "")
        print(f"{args.baseline}: CPU median {base:.3f} % of a core (min {min(cpu):.3f}, "
              f"max {max(cpu):.3f}) polling, {args.runs} runs of {args.seconds:g} s{also}")
    cpu = [c for c, *_ in samples["program"]]
    line = (f"{args.program}: CPU median {statistics.median(cpu):.3f} % of a core "
            f"(min {min(cpu):.3f}, max {max(cpu):.3f}) {what}, "
            f"{statistics.median(r for _, r, _ in samples['program']):.2f} requests/s, "
            f"{args.runs} runs of {args.seconds:g} s")
    if base > 0:
        line += f", {statistics.median(cpu) / base:.2f} x {args.baseline}"
    if args.also:
        line += (f"; process {args.also} meanwhile "
                 f"{statistics.median(a for *_, a in samples['program']):.3f} %")
    print(line)


def startup_once(program):
    master, slave, device = open_device()
    try:
        with tempfile.TemporaryDirectory() as data:
            t0 = time.monotonic()
            proc = start(program, device, data)
            ok = wait_for_request(master, t0 + 20)
            t1 = time.monotonic()
            proc.terminate()
            proc.wait(timeout=10)
    finally:
        os.close(master)
        os.close(slave)
    if not ok:
        sys.exit(f"{program} never polled")
    return 1000.0 * (t1 - t0)


def startup(args):
    # The programs take turns, run after run, so that a machine whose load
    # changes meanwhile weighs on each alike.
    times = {p: [] for p in args.programs}
    for _ in range(args.runs):
        for p in args.programs:
            times[p].append(startup_once(p))
    first = args.programs[0]
    for p in args.programs:
        t = sorted(times[p])
        line = (f"{p}: start to first request median {statistics.median(t):.1f} ms "
                f"(min {t[0]:.1f}, max {t[-1]:.1f}, {len(t)} runs)")
        if p != first:
            line += (f", {statistics.median(t) - statistics.median(times[first]):+.1f} ms "
                     f"against {first}")
        print(line)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    sub = p.add_subparsers(dest="what", required=True)
    f = sub.add_parser("flood")
    f.add_argument("program")
    f.add_argument("--seconds", type=float, default=20.0)
    f.add_argument("--rate", type=float, default=1920.0)
    f.add_argument("--chunk", type=int, default=8)
    s = sub.add_parser("startup")
    s.add_argument("programs", nargs="+", metavar="PROGRAM")
    s.add_argument("--runs", type=int, default=20)
    q = sub.add_parser("poll")
    q.add_argument("programs", nargs="+", metavar="PROGRAM")
    q.add_argument("--seconds", type=float, default=20.0)
    q.add_argument("--runs", type=int, default=5)
    q.add_argument("--also", type=int, metavar="PID",
                   help="also give this process's CPU over the same spans (the X server, say)")
    r = sub.add_parser("run")
    r.add_argument("program")
    r.add_argument("--layers", required=True, help="a layer program file to run")
    r.add_argument("--probe", required=True, help="the folder holding generic/ of the window probe")
    r.add_argument("--baseline", help="a program measured polling, side by side")
    r.add_argument("--run-log", action="store_true", help="the program logs the run")
    r.add_argument("--seconds", type=float, default=20.0)
    r.add_argument("--runs", type=int, default=5)
    r.add_argument("--also", type=int, metavar="PID",
                   help="also give this process's CPU over the same spans (the X server, say)")
    m = sub.add_parser("memory")
    m.add_argument("programs", nargs="+", metavar="PROGRAM")
    m.add_argument("--seconds", type=float, default=20.0)
    m.add_argument("--runs", type=int, default=5)
    m.add_argument("--detail", action="store_true")
    args = p.parse_args()
    {"flood": flood, "startup": startup, "poll": poll, "run": run, "memory": memory}[args.what](args)


if __name__ == "__main__":
    main()
