#!/usr/bin/env python3
"""Start-up and memory of the client, side by side with the engine's MiniBrowser.

Runs the two programs in turn (client, MiniBrowser, client, MiniBrowser, ...)
under a private Xvfb, each under its own dbus-run-session, against a loopback
HTTP server only. Each program keeps one HOME (with its XDG folders) across all
of its runs after a warm-up run, as a user's HOME is kept: caches the engine
builds on a first run are then warm for both. The first run in a fresh HOME is
measured apart and reported as its own row. Measured from outside:

  paint  exec -> first capture of the screen showing the startup card's brand
         mark (#17191D). The client (release build) shows its built-in page; its
         application URL points at a loopback port that accepts and never answers,
         so the card stays up. MiniBrowser opens the same page files from a loopback server.
  get    exec -> the loopback server receives GET / (dev build: plain http).
         The client's figure includes the time its startup card holds the app
         back; it is also given with that time taken out, as measured on each run
         from the client's timeline (startup page committed -> app page load
         started: the page's 120 ms pause and whatever delays it).
  load   exec -> the app page's load event, posted back to the server.
  pss    2 s after the load event: total PSS of the program and all its
         descendants (web and network processes), and of the program alone.

The client's app-page runs also print its own timeline of the start
(QUOLVEX_STARTUP_TIMELINE=1: one "quolvex-timeline <monotonic µs> <phase>" line
on standard error per phase); the bench adds what it sees from outside for both
programs (each engine process appearing, the server receiving GET /), so the
gap between the two can be read phase by phase.

Every wait is bounded. Prints a Markdown report and writes it to --out.
"""

import argparse
import datetime
import functools
import http.server
import json
import os
import queue
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

# The end-to-end rig's display, server, process-tree and certificate helpers.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from rig import (AppServer, Xvfb, child_pids, descendants, process_name,  # noqa: E402
                 self_signed_certificate, trusting_only)

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkitgtk-6.0/MiniBrowser"
BRAND_MARK = "17191D"
# The probe samples every 12th row: the 54 x 54 px mark (rounded, with text) crosses
# four or five of them.
BRAND_MARK_MIN_PIXELS = 80
# The client's phases between which its startup card holds the app back.
CARD_SHOWN, CARD_LEFT = "startup page committed", "app page load started"
RUN_TIMEOUT = 30.0
SETTLE = 2.0

APP_PAGE = """<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Bench app</title></head>
<body><h1>Application</h1><p>Loopback page for the start-up benchmark.</p>
<script>
addEventListener("load", function () {
  fetch("/report", {method: "POST", body: JSON.stringify({event: "load"})});
});
</script></body></html>
"""


def log(message):
    print(message, file=sys.stderr, flush=True)


# --- loopback servers --------------------------------------------------------

def bench_server(tls=None):
    """The rig's loopback server with the app page at /; keep-alive, as real servers do."""
    server = AppServer(tls=tls, keep_alive=True)
    server.page("/", APP_PAGE, headers={"Cache-Control": "no-store"})
    return server


def first_after(moments, started):
    return next((at for at in moments if at >= started), None)


def first_get(server, started):
    """When the run begun at `started` got to GET / on `server`, or None."""
    return first_after(server.arrivals("/"), started)


def load_event(server, started):
    """When that run's page posted its load event (the page's only report), or None."""
    return first_after(server.arrivals("/report", method="POST"), started)


def process_tree(program):
    """`program` and every process below it."""
    return [program, *(pid for pid, _ in descendants(program))]


class QuietFileHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class LinkProxy:
    """A loopback TCP proxy standing in for a network link with a round trip of
    `rtt` seconds: every byte is delivered half a round trip after it was sent,
    in order, and a new connection's first bytes wait one more round trip (the
    TCP handshake that loopback does not pay)."""

    def __init__(self, target_port, rtt, scheme="http"):
        self.target_port = target_port
        self.half = rtt / 2.0
        self.rtt = rtt
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(64)
        self.socket.settimeout(0.5)
        self.port = self.socket.getsockname()[1]
        self.url = f"{scheme}://127.0.0.1:{self.port}/"
        self.running = True
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while self.running:
            try:
                inbound, _ = self.socket.accept()
            except OSError:
                continue
            opened = time.monotonic()
            try:
                outbound = socket.create_connection(("127.0.0.1", self.target_port), timeout=5)
            except OSError:
                inbound.close()
                continue
            for source, sink in ((inbound, outbound), (outbound, inbound)):
                threading.Thread(target=self._carry, args=(source, sink, opened),
                                 daemon=True).start()

    def _carry(self, source, sink, opened):
        """Reads from `source` and writes each chunk to `sink` when it is due."""
        chunks = queue.Queue()

        def deliver():
            while True:
                due, data = chunks.get()
                delay = due - time.monotonic()
                if delay > 0:
                    time.sleep(delay)
                try:
                    if data:
                        sink.sendall(data)
                    else:
                        sink.shutdown(socket.SHUT_WR)
                        return
                except OSError:
                    return
        threading.Thread(target=deliver, daemon=True).start()
        source.settimeout(None)
        while True:
            try:
                data = source.recv(65536)
            except OSError:
                data = b""
            chunks.put((max(time.monotonic() + self.half, opened + self.rtt + self.half), data))
            if not data:
                return

    def close(self):
        self.running = False
        self.socket.close()


class SilentServer:
    """Accepts connections on a loopback port and never answers, so a page that
    navigates there keeps showing what it showed."""

    def __init__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(64)
        self.socket.settimeout(0.5)
        self.held = []
        self.running = True
        self.url = f"https://127.0.0.1:{self.socket.getsockname()[1]}/"
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        while self.running:
            try:
                connection, _ = self.socket.accept()
                self.held.append(connection)
            except OSError:
                continue

    def drop_connections(self):
        for connection in self.held:
            connection.close()
        self.held.clear()

    def close(self):
        self.running = False
        self.thread.join(timeout=2)
        self.drop_connections()
        self.socket.close()


# --- one run of a program ----------------------------------------------------

def sandbox_environment(home, display, extra):
    environment = {k: v for k, v in os.environ.items()
                   if not k.startswith(("XDG_", "QUOLVEX_", "WAYLAND_", "GSK_", "GDK_", "WEBKIT_"))}
    environment.pop("DBUS_SESSION_BUS_ADDRESS", None)
    folders = {}
    for name in ("config", "data", "cache", "runtime"):
        folders[name] = os.path.join(home, name)
        os.makedirs(folders[name], mode=0o700, exist_ok=True)
    environment.update({
        "HOME": home,
        "XDG_CONFIG_HOME": folders["config"],
        "XDG_DATA_HOME": folders["data"],
        "XDG_CACHE_HOME": folders["cache"],
        "XDG_RUNTIME_DIR": folders["runtime"],
        "DISPLAY": display,
        "GTK_A11Y": "none",
        "NO_AT_BRIDGE": "1",
    })
    environment.update(extra)
    return environment


class Run:
    """One run of a program. With `home` the run uses (and keeps) that HOME;
    without, a fresh one that is removed afterwards."""

    def __init__(self, command, display, extra_env, home=None, trusted=None):
        self.fresh_home = home is None
        self.home = tempfile.mkdtemp(prefix="quolvex-bench-") if self.fresh_home else home
        self.environment = sandbox_environment(self.home, display, extra_env)
        # Standard error is kept outside HOME, so HOME holds only what the program wrote.
        self.stderr_path = tempfile.mkstemp(prefix="quolvex-bench-stderr-")[1]
        self.stderr = open(self.stderr_path, "wb")
        self.executable = os.path.realpath(command[0])
        self.command = ["dbus-run-session", "--", *command]
        if trusted is not None:
            # The system's certificate bundle is replaced by `trusted` for this run
            # only, inside a mount namespace of its own: nothing changes outside.
            self.command = [*trusting_only(trusted), *self.command]
        self.processes = None

    def start(self, watch_processes=False):
        self.started = time.monotonic()
        self.process = subprocess.Popen(self.command, env=self.environment,
                                        stdout=subprocess.DEVNULL, stderr=self.stderr,
                                        start_new_session=True)
        if watch_processes:
            self.processes = ProcessWatch(self.process.pid)
        return self.started

    def stderr_text(self):
        self.stderr.flush()
        with open(self.stderr_path, "rb") as text:
            return text.read().decode("utf-8", "replace")

    def program_pid(self, timeout=10.0):
        """The pid of the program itself (a child of dbus-run-session)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for pid, _ in descendants(self.process.pid):
                try:
                    if os.path.realpath(f"/proc/{pid}/exe") == self.executable:
                        return pid
                except OSError:
                    continue
            time.sleep(0.02)
        raise RuntimeError(f"{self.executable} did not start")

    def stop(self):
        if self.processes:
            self.processes.stop()
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(timeout=5)
            except ProcessLookupError:
                pass
        self.stderr.close()
        os.unlink(self.stderr_path)
        # WebKit's helpers may outlive their parent for a moment; wait for them
        # before the next run so they do not load the machine, and before the
        # next run opens the same HOME.
        time.sleep(0.3)
        if self.fresh_home:
            shutil.rmtree(self.home, ignore_errors=True)


class ProcessWatch:
    """Records when each process of a program's tree first appears (for the
    timeline), polling the tree from its root every 10 ms. It reads a handful
    of small /proc files a poll and runs for both programs alike."""

    INTERVAL = 0.010

    def __init__(self, root):
        self.root = root
        self.seen = {}
        self.running = True
        self.thread = threading.Thread(target=self._watch, daemon=True)
        self.thread.start()

    def _watch(self):
        while self.running:
            now = time.monotonic()
            queue = [self.root]
            while queue:
                pid = queue.pop()
                for child in child_pids(pid):
                    # A new process shows its parent's name until it has called
                    # exec: keep the first time, and the latest name.
                    name = process_name(child)
                    if child in self.seen:
                        if name != "?":
                            self.seen[child][1] = name
                    else:
                        self.seen[child] = [now, name]
                    queue.append(child)
            time.sleep(self.INTERVAL)

    def stop(self):
        self.running = False
        self.thread.join(timeout=2)

    def first_seen(self, started):
        """{process name: [seconds after `started` of each appearance]}."""
        found = {}
        for when, name in sorted(self.seen.values()):
            found.setdefault(name, []).append(when - started)
        return found


TIMELINE_PREFIX = "quolvex-timeline "
# /proc/PID/comm keeps 15 characters.
ENGINE_PROCESSES = {"WebKitWebProces": "WebKitWebProcess", "WebKitNetworkPr": "WebKitNetworkProcess",
                    "WebKitGPUProces": "WebKitGPUProcess"}


def client_timeline(stderr_text, started):
    """The client's own phases, in seconds after `started`, from its standard error.
    A phase that repeats keeps its first time."""
    phases = {}
    for line in stderr_text.splitlines():
        if not line.startswith(TIMELINE_PREFIX):
            continue
        fields = line[len(TIMELINE_PREFIX):].split(" ", 1)
        if len(fields) == 2 and fields[0].isdigit():
            phases.setdefault(fields[1].strip(), int(fields[0]) / 1e6 - started)
    return phases


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value is not None:
            return value
        time.sleep(0.005)
    raise TimeoutError(f"timed out after {timeout:.0f} s waiting for {what}")


# --- the measurements --------------------------------------------------------

class Bench:
    def __init__(self, args):
        self.args = args
        self.xvfb = Xvfb(size="1280x900x24")
        self.app = bench_server()
        self.silent = SilentServer()
        self.link = LinkProxy(self.app.port, args.link_rtt_ms / 1000.0)
        self.certificates = tempfile.mkdtemp(prefix="quolvex-bench-tls-")
        self.tls = self_signed_certificate(self.certificates)
        self.tls_app = bench_server(tls=self.tls)
        self.tls_link = LinkProxy(self.tls_app.port, args.link_rtt_ms / 1000.0, scheme="https")
        self.client_env = dict(item.split("=", 1) for item in args.client_env)
        # The page files over loopback http: the page names its files from the
        # origin's root, which a file:// address would put at the file system's.
        self.frontend = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(QuietFileHandler,
                                                directory=os.path.join(args.source, "frontend")))
        self.frontend.daemon_threads = True
        threading.Thread(target=self.frontend.serve_forever, daemon=True).start()
        self.frontend_url = f"http://127.0.0.1:{self.frontend.server_address[1]}/index.html"
        # One HOME per program, kept across all of its runs.
        self.homes = {who: tempfile.mkdtemp(prefix=f"quolvex-bench-{who}-")
                      for who in ("client", "minibrowser")}

    def close(self):
        self.frontend.shutdown()
        self.frontend.server_close()
        self.tls_link.close()
        self.tls_app.close()
        shutil.rmtree(self.certificates, ignore_errors=True)
        self.link.close()
        self.silent.close()
        self.app.close()
        self.xvfb.close()
        for home in self.homes.values():
            shutil.rmtree(home, ignore_errors=True)

    def command_for(self, who, client, url, minibrowser_target=None, client_extra=None):
        """The command and extra environment of one run: the client binary `client`
        with `url` as its application URL, or MiniBrowser opening
        `minibrowser_target` (by default `url`)."""
        if who == "client":
            return [client], {"QUOLVEX_URL": url, **(client_extra or {}), **self.client_env}
        return [self.args.minibrowser, minibrowser_target or url], {}

    def home_for(self, who, fresh):
        return None if fresh else self.homes[who]

    def paint(self, who, fresh=False):
        """Seconds from exec to the first capture showing the startup card."""
        command, extra = self.command_for(who, self.args.release, self.silent.url,
                                          minibrowser_target=self.frontend_url)
        probe = subprocess.Popen(
            [self.args.probe, BRAND_MARK, str(BRAND_MARK_MIN_PIXELS), str(int(RUN_TIMEOUT * 1000))],
            env={**os.environ, "DISPLAY": self.xvfb.display}, stdout=subprocess.PIPE, text=True)
        run = Run(command, self.xvfb.display, extra, self.home_for(who, fresh))
        try:
            if probe.stdout.readline().strip() != "ready":
                raise RuntimeError("paint_probe did not start")
            started = run.start()
            line = probe.stdout.readline().strip()
            probe.wait(timeout=RUN_TIMEOUT + 5)
            if probe.returncode != 0 or not line:
                raise TimeoutError(f"{who}: the startup card was not painted")
            return {"paint": float(line) - started}
        finally:
            if probe.poll() is None:
                probe.kill()
                probe.wait(timeout=5)
            run.stop()
            self.silent.drop_connections()

    def over_link(self, who):
        """Seconds to GET / and to the load event through the link proxy."""
        figures = self.app_page(who, url=self.link.url)
        return {"link_get": figures["get"], "link_load": figures["load"]}

    def over_tls_link(self, who):
        """The same over https (release build), trusting the bench's own certificate."""
        command, extra = self.command_for(who, self.args.release, self.tls_link.url)
        run = Run(command, self.xvfb.display, extra, self.home_for(who, False),
                  trusted=self.tls[0])
        try:
            started = run.start()
            loaded = wait_for(lambda: load_event(self.tls_app, started), RUN_TIMEOUT,
                              f"{who}: the https load event")
            return {"tls_get": first_get(self.tls_app, started) - started,
                    "tls_load": loaded - started}
        finally:
            run.stop()

    def app_page(self, who, fresh=False, url=None):
        """Seconds to GET / and to the load event, then PSS 2 s after the load;
        the timeline of the start."""
        url = url or self.app.origin + "/"
        command, extra = self.command_for(who, self.args.dev, url,
                                          client_extra={"QUOLVEX_STARTUP_TIMELINE": "1"})
        run = Run(command, self.xvfb.display, extra, self.home_for(who, fresh))
        try:
            started = run.start(watch_processes=True)
            loaded = wait_for(lambda: load_event(self.app, started), RUN_TIMEOUT,
                              f"{who}: the load event")
            got = first_get(self.app, started)
            run.processes.stop()
            timeline = {f"{ENGINE_PROCESSES.get(name, name)} #{index + 1} appears (seen from outside)": when
                        for name, times in run.processes.first_seen(started).items()
                        if name.startswith("WebKit")
                        for index, when in enumerate(times)}
            own = client_timeline(run.stderr_text(), started)
            timeline.update(own)
            card = 0.0
            if who == "client":
                if CARD_SHOWN not in own or CARD_LEFT not in own:
                    raise RuntimeError(f"client: the timeline lacks {CARD_SHOWN!r} or {CARD_LEFT!r}")
                card = own[CARD_LEFT] - own[CARD_SHOWN]
            timeline["GET / received by the server"] = got - started
            timeline["load event reported to the server"] = loaded - started
            time.sleep(SETTLE)
            program = run.program_pid()
            tree = process_tree(program)
            sizes = {pid: pss_kib(pid) for pid in tree}
            unreadable = [pid for pid, size in sizes.items() if size is None]
            if unreadable:
                log(f"  {who}: PSS unreadable for {[process_name(p) for p in unreadable]}")
            return {
                "get": got - started,
                "load": loaded - started,
                "card": card,
                "pss_total": sum(s for s in sizes.values() if s) / 1024.0,
                "pss_ui": (sizes[program] or 0) / 1024.0,
                "processes": ", ".join(
                    f"{process_name(p)} {sizes[p] / 1024:.0f}"
                    for p in sorted(tree, key=lambda p: -(sizes[p] or 0)) if (sizes[p] or 0) >= 1024),
                "timeline": timeline,
            }
        finally:
            run.stop()


    def idle(self, who):
        """CPU time per minute of the program's process tree, and of each of its
        processes, on the static app page: measured over IDLE_SECONDS from SETTLE
        after the load event."""
        command, extra = self.command_for(who, self.args.dev, self.app.origin + "/")
        run = Run(command, self.xvfb.display, extra, self.home_for(who, False))
        try:
            started = run.start()
            wait_for(lambda: load_event(self.app, started), RUN_TIMEOUT, f"{who}: the load event")
            time.sleep(SETTLE)
            program = run.program_pid()
            before = {pid: cpu_ticks(pid) for pid in process_tree(program)}
            time.sleep(self.args.idle_seconds)
            after = {pid: cpu_ticks(pid) for pid in process_tree(program)}
            per_minute = 60.0 / self.args.idle_seconds * 1000.0 / os.sysconf("SC_CLK_TCK")
            by_name = {}
            for pid, ticks in after.items():
                if ticks is None:
                    continue
                name = "UI process" if pid == program else ENGINE_PROCESSES.get(
                    process_name(pid), process_name(pid))
                used = ticks - (before.get(pid) or 0)
                by_name[name] = by_name.get(name, 0.0) + used * per_minute
            return {"idle_total": sum(by_name.values()), "idle_processes": by_name}
        finally:
            run.stop()


def cpu_ticks(pid):
    """User and system time of `pid` in clock ticks, or None once it has gone."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError, ValueError):
        return None


def ratio_text(values):
    return " ".join(f"{v:.2f}" for v in values)


def run_suite(args):
    bench = Bench(args)
    samples = {"client": [], "minibrowser": []}
    fresh = {"client": [], "minibrowser": []}
    idle = {"client": [], "minibrowser": []}
    measures = [bench.app_page, bench.paint]
    if args.memory_only:
        measures = [bench.app_page]
    if args.link_rtt_ms > 0:
        measures += [bench.over_link, bench.over_tls_link]
    try:
        # A first start in a fresh HOME is a cost each user pays once; it is
        # measured apart, in HOMEs of its own, and never mixed into the pairs.
        for index in range(args.fresh_runs):
            log(f"fresh HOME {index + 1}/{args.fresh_runs}")
            for who in ("client", "minibrowser"):
                fresh[who].append(bench.app_page(who, fresh=True))
        if args.warmup:
            log("warm-up (fills each program's kept HOME)")
            for who in ("client", "minibrowser"):
                for measure in measures:
                    measure(who)
        for index in range(args.pairs):
            pair = {"client": {}, "minibrowser": {}}
            for measure in measures:
                for who in ("client", "minibrowser"):   # A B
                    pair[who].update(measure(who))
            for who in pair:
                samples[who].append(pair[who])
            c, m = pair["client"], pair["minibrowser"]
            log(f"pair {index + 1}/{args.pairs}: paint {c.get('paint', 0):.3f}/{m.get('paint', 0):.3f} s, "
                f"GET {c['get']:.3f}/{m['get']:.3f} s, load {c['load']:.3f}/{m['load']:.3f} s, "
                f"PSS {c['pss_total']:.1f}/{m['pss_total']:.1f} MiB")
        # At rest: a run apart from the start-up pairs, since each lasts
        # IDLE_SECONDS longer.
        for index in range(args.idle_pairs):
            log(f"idle pair {index + 1}/{args.idle_pairs}")
            for who in ("client", "minibrowser"):
                idle[who].append(bench.idle(who))
    finally:
        bench.close()
    return samples, fresh, idle


def value(sample, key, less=None):
    """`sample[key]`, less `sample[less]` (e.g. the card's time) when given."""
    return sample[key] - (sample.get(less, 0.0) if less else 0.0)


def median_of(samples, who, key, less=None):
    return statistics.median(value(s, key, less) for s in samples[who])


def stripped_size(path):
    with tempfile.TemporaryDirectory() as folder:
        target = os.path.join(folder, "stripped")
        subprocess.run(["strip", "-o", target, path], check=True, timeout=60)
        return os.path.getsize(target)


def hot_path_rows(json_files):
    rows = []
    for path in json_files:
        try:
            with open(path) as source:
                report = json.load(source)
        except (OSError, ValueError):
            continue
        program = os.path.basename(path).rsplit(".", 1)[0]
        for entry in report.get("benchmarks", []):
            if entry.get("run_type") == "aggregate" and entry.get("aggregate_name") != "median":
                continue
            extra = []
            if "allocs_per_decision" in entry:
                extra.append(f"allocations per decision: {entry['allocs_per_decision']:g}")
            if "bytes_per_second" in entry:
                extra.append(f"{entry['bytes_per_second'] / 2**20:.0f} MiB/s")
            if entry.get("error_occurred"):
                extra.append("ERROR: " + entry.get("error_message", ""))
            rows.append(f"| {program} | {entry['name']} | {entry['real_time']:.1f} "
                        f"{entry['time_unit']} | {'; '.join(extra)} |")
    return rows


def navigation_figures(json_files):
    """The slowest median time (ns) of the navigation decision and its largest
    allocation count, from navigation_bench's JSON output."""
    times, allocations = [], []
    for path in json_files:
        if not os.path.basename(path).startswith("navigation_bench"):
            continue
        try:
            with open(path) as source:
                entries = json.load(source).get("benchmarks", [])
        except (OSError, ValueError):
            continue
        for entry in entries:
            if entry.get("run_type") == "aggregate" and entry.get("aggregate_name") != "median":
                continue
            scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[entry.get("time_unit", "ns")]
            times.append(entry["real_time"] * scale)
            allocations.append(entry.get("allocs_per_decision", float("nan")))
    if not times:
        return None
    return max(times), max(allocations)


def timeline_rows(c, m):
    """Median time of every phase seen in at least half of the runs, in order."""
    def medians(runs):
        phases = {}
        for run in runs:
            for phase, when in run.get("timeline", {}).items():
                phases.setdefault(phase, []).append(when)
        return {phase: statistics.median(times) for phase, times in phases.items()
                if len(times) * 2 >= len(runs)}
    client, minibrowser = medians(c), medians(m)
    order = sorted(set(client) | set(minibrowser),
                   key=lambda phase: min(client.get(phase, 1e9), minibrowser.get(phase, 1e9)))

    def cell(figures, phase):
        return f"{figures[phase] * 1000:.0f} ms" if phase in figures else "—"
    return [f"| {phase} | {cell(client, phase)} | {cell(minibrowser, phase)} |" for phase in order]


def report(args, samples, load_before, fresh, idle):
    c, m = samples["client"], samples["minibrowser"]
    def ratios(key, less=None):
        return [value(a, key, less) / b[key] for a, b in zip(c, m)]

    lines = [
        "# Start-up and memory: client vs MiniBrowser",
        "",
        f"{datetime.datetime.now().isoformat(timespec='seconds')}, commit {args.commit}, "
        f"{len(c)} pairs (A B A B, after a warm-up: {'yes' if args.warmup else 'no'}), "
        f"Xvfb 1280x900, software GL.",
        "Conditions: each program keeps one HOME across all its runs (warm, as a user's is"
        f"{'' if args.warmup else '; no warm-up, so the first pair ran in an empty HOME'}); "
        "both run under dbus-run-session with the same environment apart from the client's "
        "QUOLVEX_URL and QUOLVEX_STARTUP_TIMELINE, against the same loopback server.",
        f"Machine load: before `{load_before}`, after `{uptime()}`.",
    ]
    if args.client_env:
        lines.append(f"Client environment: `{' '.join(args.client_env)}`.")
    lines += [
        "",
        "| measure | client build | client median | MiniBrowser median | ratio of medians | "
        "ratio per pair (client / MiniBrowser) |",
        "|---|---|---|---|---|---|",
    ]

    def row(name, build, key, less=None, unit="ms", scale=1000.0):
        cm, mm = median_of(samples, "client", key, less), median_of(samples, "minibrowser", key)
        per_pair = ratios(key, less)
        lines.append(f"| {name} | {build} | {cm * scale:.0f} {unit} | {mm * scale:.0f} {unit} | "
                     f"{cm / mm:.2f} (median per pair {statistics.median(per_pair):.2f}) | "
                     f"{ratio_text(per_pair)} |")

    if "paint" in c[0]:
        row("exec → startup card painted", "release", "paint")
    card_times = " ".join(f"{s['card'] * 1000:.0f}" for s in c)
    lines_before = len(lines)
    row("exec → GET / (with the startup card)", "dev", "get")
    row("exec → GET / (card's measured time taken out)", "dev", "get", "card")
    row("exec → app page load event", "dev", "load")
    row("exec → app page load event (card's measured time taken out)", "dev", "load", "card")
    lines.insert(lines_before, f"| startup card's time (startup page committed → app page load "
                 f"started) | dev | {median_of(samples, 'client', 'card') * 1000:.0f} ms | — | — | "
                 f"per run: {card_times} ms |")
    if "link_load" in c[0]:
        row(f"exec → GET / over a {args.link_rtt_ms:g} ms round trip (card included)", "dev",
            "link_get")
        row(f"exec → app page load event over a {args.link_rtt_ms:g} ms round trip "
            "(card included)", "dev", "link_load")
    if "tls_load" in c[0]:
        row(f"exec → GET / over https and a {args.link_rtt_ms:g} ms round trip (card included)",
            "release", "tls_get")
        row(f"exec → app page load event over https and a {args.link_rtt_ms:g} ms round trip "
            "(card included)", "release", "tls_load")
    row("total PSS, 2 s after load (process tree)", "dev", "pss_total", unit="MiB", scale=1.0)
    row("PSS of the UI process alone", "dev", "pss_ui", unit="MiB", scale=1.0)
    if fresh["client"]:
        fc, fm = fresh["client"], fresh["minibrowser"]

        def fresh_row(name, key, unit="ms", scale=1000.0):
            cm = statistics.median(r[key] for r in fc)
            mm = statistics.median(r[key] for r in fm)
            lines.append(f"| {name}, first run in a fresh HOME | dev | {cm * scale:.0f} {unit} | "
                         f"{mm * scale:.0f} {unit} | {cm / mm:.2f} | "
                         f"{ratio_text([a[key] / b[key] for a, b in zip(fc, fm)])} |")
        fresh_row("exec → GET /", "get")
        fresh_row("exec → app page load event", "load")
    at_rest = None
    if idle["client"]:
        ic, im = idle["client"], idle["minibrowser"]
        ctotal = statistics.median(r["idle_total"] for r in ic)
        mtotal = statistics.median(r["idle_total"] for r in im)
        at_rest = ctotal / max(mtotal, 1e-9)
        lines.append(f"| CPU at rest, static page, {args.idle_seconds:g} s from {SETTLE:g} s after "
                     f"load (process tree) | dev | {ctotal:.0f} ms/min | {mtotal:.0f} ms/min | "
                     f"{at_rest:.2f} | "
                     f"{ratio_text([a['idle_total'] / max(b['idle_total'], 1e-9) for a, b in zip(ic, im)])} |")
        for name in sorted(set().union(*(r["idle_processes"] for r in ic + im))):
            cm = statistics.median(r["idle_processes"].get(name, 0.0) for r in ic)
            mm = statistics.median(r["idle_processes"].get(name, 0.0) for r in im)
            lines.append(f"| CPU at rest: {name} | dev | {cm:.0f} ms/min | {mm:.0f} ms/min | "
                         f"{cm / mm if mm else float('nan'):.2f} | |")
    lines += [
        "",
        "## Timeline of a start (dev build, warm HOME), median ms after exec",
        "",
        "The client's own phases come from its standard error (QUOLVEX_STARTUP_TIMELINE=1); "
        "process appearances are polled from outside every 10 ms for both programs.",
        "",
        "| phase | client | MiniBrowser |",
        "|---|---|---|",
        *timeline_rows(c, m),
    ]
    lines += [
        "",
        f"Process tree of the last pair, PSS in MiB (bwrap and proxies below 1 MiB left out): "
        f"client: {c[-1]['processes']}; MiniBrowser: {m[-1]['processes']}.",
        "",
        "| executable | size |",
        "|---|---|",
        f"| quolvex-desktop (release), stripped | {stripped_size(args.release) / 1024:.0f} KiB |",
        f"| quolvex-desktop (release), as built | {os.path.getsize(args.release) / 1024:.0f} KiB |",
        f"| MiniBrowser, stripped (for reference: its engine is in shared libraries, as the "
        f"client's is) | {stripped_size(args.minibrowser) / 1024:.0f} KiB |",
    ]
    hot = hot_path_rows(args.hot_json)
    if hot:
        lines += ["", "## Hot paths (Google Benchmark, dev build)", "",
                  "| program | benchmark | time | notes |", "|---|---|---|---|", *hot]
    lines += ["", "## Goals", ""]
    paint_ratio = (median_of(samples, "client", "paint") / median_of(samples, "minibrowser", "paint")
                   if "paint" in c[0] else float("nan"))
    load_ratio = (median_of(samples, "client", "load", "card") /
                  median_of(samples, "minibrowser", "load"))
    pss_ratio = (median_of(samples, "client", "pss_total") /
                 median_of(samples, "minibrowser", "pss_total"))
    lines += [
        f"- startup card, ratio ≤ 1.00: {paint_ratio:.2f} — {'met' if paint_ratio <= 1 else 'missed'}",
        f"- app page load event (card's time out), ratio ≤ 1.00: {load_ratio:.2f} — "
        f"{'met' if load_ratio <= 1 else 'missed'}",
        # Interactivity comes first (bench/interactivity_bench.py); memory is held at parity.
        f"- total PSS ≤ 1.00 × MiniBrowser: {pss_ratio:.2f} — {'met' if pss_ratio <= 1 else 'missed'}",
    ]
    # Three decimals: at parity, two would print a ratio just above 1 as 1.00. A
    # user's client reaches its server over https: plain http is taken only by
    # development builds and only to loopback, so over a 100 ms link it is a
    # developer's tunnel, shown but not a goal.
    for key, name, goal in (
            ("tls_load", "app page load event over https and a 100 ms round trip (release)", True),
            ("link_load", "the same over plain http (dev; a developer's tunnel to loopback, "
                          "not a user's link)", False)):
        if key in c[0]:
            ratio = median_of(samples, "client", key) / median_of(samples, "minibrowser", key)
            per_pair = statistics.median(ratios(key))
            lines.append(f"- {name}, card included, ratio ≤ 1.00: {ratio:.3f} (median per pair "
                         f"{per_pair:.3f}) — "
                         f"{('met' if ratio <= 1 else 'missed') if goal else 'for reference'}")
    if at_rest is not None:
        lines.append(f"- CPU at rest of the process tree, ratio ≤ 1.00: {at_rest:.2f} — "
                     f"{'met' if at_rest <= 1 else 'missed'}")
    decisions = navigation_figures(args.hot_json)
    if decisions:
        slowest, allocations = decisions
        lines.append(f"- navigation decision < 50 ns and allocation-free: slowest case {slowest:.1f} ns, "
                     f"{allocations:g} allocations per decision — "
                     f"{'met' if slowest < 50 and allocations == 0 else 'missed'}")
    return "\n".join(lines) + "\n"


def uptime():
    with open("/proc/loadavg") as loadavg:
        return " ".join(loadavg.read().split()[:3])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--release", required=True, help="release build of quolvex-desktop")
    parser.add_argument("--dev", required=True, help="dev build of quolvex-desktop (loopback http)")
    parser.add_argument("--probe", required=True, help="the paint_probe helper")
    parser.add_argument("--minibrowser", default=MINIBROWSER)
    parser.add_argument("--source", default=os.path.dirname(here), help="the repository root")
    parser.add_argument("--pairs", type=int, default=7)
    parser.add_argument("--no-warmup", dest="warmup", action="store_false")
    parser.add_argument("--fresh-runs", type=int, default=1,
                        help="app-page runs of each program in a fresh HOME, reported apart")
    parser.add_argument("--client-env", action="append", default=[], metavar="NAME=VALUE",
                        help="extra environment for the client's runs (for experiments)")
    parser.add_argument("--hot-json", action="append", default=[],
                        help="Google Benchmark JSON output to include in the report")
    parser.add_argument("--memory-only", action="store_true",
                        help="only the app-page runs (GET, load event, PSS)")
    parser.add_argument("--link-rtt-ms", type=float, default=100.0,
                        help="round trip of the link proxy for the over-a-link runs "
                             "(0 leaves them out)")
    parser.add_argument("--idle-pairs", type=int, default=3,
                        help="pairs of runs that measure CPU at rest (0 leaves them out)")
    parser.add_argument("--idle-seconds", type=float, default=30.0,
                        help="how long each of those runs is measured")
    parser.add_argument("--commit", default="?")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    if args.pairs < 1:
        parser.error("--pairs must be at least 1")
    for path in (args.release, args.dev, args.probe, args.minibrowser):
        if not os.access(path, os.X_OK):
            parser.error(f"not an executable: {path}")

    load_before = uptime()
    samples, fresh, idle = run_suite(args)
    text = report(args, samples, load_before, fresh, idle)
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w") as out:
        out.write(text)
    print(text)


if __name__ == "__main__":
    main()
