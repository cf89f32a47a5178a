#!/usr/bin/env python3
"""Interactivity of the client, side by side with the engine's MiniBrowser.

Each pair starts both programs in turn on the same loopback page (the order
reverses every other pair), under one private Xvfb, each under its own
dbus-run-session with the same environment, each keeping one HOME across its
runs after a warm-up run. MiniBrowser's window is resized so that its page has
the client's viewport. In each run, after SETTLE seconds at rest:

  typing   54 keys at a steady 60 ms, then 54 at 30 ms, into a page-filling
           textarea; lag = the page's last input event minus the moment the
           last key reached the X server. Then 54 more at 60 ms while the page,
           like an editor with a live preview, lays out and repaints all of its
           viewport for each key. The text must arrive whole and in order.
  scroll   40 wheel notches down over a long page; lag = the page's last scroll
           event minus the last notch; frames = the scroll events the page saw
           (the engine fires at most one a frame).
  burst    60 zoom keys (40 in, 20 out) at 15 ms; then a plain key asks the page
           for its width, and the lag is from the last zoom key to that answer.
           The width read must be the one the page settles on.

Keys and notches come from bench/input_driver (XTEST), so their pace does not
depend on the machine's load; the page stamps its events with Date.now(), and
the driver prints the same clock. Prints a Markdown report and writes it to --out.
"""

import argparse
import datetime
import os
import signal
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from startup_bench import (MINIBROWSER, SETTLE, AppServer, Run, Xvfb, client_timeline,  # noqa: E402
                           cpu_ticks, log, process_tree, pss_kib, uptime, wait_for)

TEXT = "the quick brown fox jumps over the lazy dog then types"  # 54 keys
assert len(TEXT) == 54
# (row key, ms between keys, whether each key repaints the whole page)
TYPING_ROUNDS = (("type60", 60, False), ("type30", 30, False), ("preview60", 60, True))
NOTCHES, NOTCH_MS = 40, 40
ZOOM_IN, ZOOM_OUT, ZOOM_MS = 40, 20, 15
VIEWPORT = (1440, 900)   # the client's page; MiniBrowser's window is sized to match
RUN_TIMEOUT = 60.0
# A 10 ms floor on each lag, so that two zeros compare.
LAG_FLOOR = 0.010

PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Bench input</title>
<style>
html, body { margin: 0; }
textarea { box-sizing: border-box; display: block; width: 100vw; height: 100vh; margin: 0;
           font: 16px monospace; }
.rest { height: 30000px; background: linear-gradient(#fff, #89a); }
/* Shown only in the third round: a fixed element would slow every later scroll. */
#preview { display: none; }
.previewing #preview { display: block; position: fixed; inset: 0; margin: 0; overflow: hidden;
                       white-space: pre-wrap; font: 15px/1.3 serif; color: #345;
                       background: linear-gradient(hsl(var(--hue), 40%, 88%), #fff); }
.previewing textarea { position: relative; background: transparent; }
</style></head>
<body><pre id="preview"></pre><textarea id="box" autofocus></textarea><div class="rest"></div>
<script>
var state = {seq: 0, loaded: false, inputs: 0, lastInput: 0, text: "", scrolls: 0,
             lastScroll: 0, width: innerWidth, height: innerHeight, reads: []};
var sent = -1, changed = 0;
function touch() { changed++; }
// The third round's keys (inputs PREVIEW_FROM+1 to PREVIEW_TO) each lay out and
// repaint the whole viewport, as an editor's live preview does.
var PREVIEW_FROM = 108, PREVIEW_TO = 162;
function repaintPreview() {
  var on = state.inputs > PREVIEW_FROM && state.inputs <= PREVIEW_TO;
  document.body.classList.toggle("previewing", on);
  if (on) document.body.style.setProperty("--hue", state.inputs * 37 % 360);
  var line = box.value.slice(-80), lines = [];
  for (var i = 0; on && i < 60; i++) lines.push(i + " " + line.split("").reverse().join(""));
  document.getElementById("preview").textContent = lines.join("\\n");
}
box.addEventListener("input", function () {
  state.inputs++; state.lastInput = Date.now(); state.text = box.value; touch();
  repaintPreview();
});
addEventListener("scroll", function () { state.scrolls++; state.lastScroll = Date.now(); touch(); });
addEventListener("resize", function () {
  state.width = innerWidth; state.height = innerHeight; touch();
});
// F2 asks for the width the keys before it have left.
addEventListener("keydown", function (e) {
  if (e.key === "F2") { state.reads.push([innerWidth, Date.now()]); touch(); }
});
addEventListener("load", function () { state.loaded = true; touch(); });
setInterval(function () {
  if (innerWidth !== state.width || innerHeight !== state.height) {
    state.width = innerWidth; state.height = innerHeight; touch();
  }
  if (changed === sent) return;
  sent = changed; state.seq++;
  fetch("/report", {method: "POST", body: JSON.stringify(state)});
}, 100);
</script></body></html>
"""


class PageServer:
    """The rig's loopback server with the page at /, and the newest state the page
    posted (by its sequence)."""

    def __init__(self):
        self.server = AppServer(keep_alive=True)
        self.server.page("/", PAGE, headers={"Cache-Control": "no-store"})
        self.url = self.server.origin + "/"

    def reset(self):
        self.server.reports.clear()

    def get(self, key=None, test=lambda value: True):
        states = [fact for fact in list(self.server.reports)
                  if isinstance(fact, dict) and "seq" in fact]
        if not states:
            return None
        state = max(states, key=lambda fact: fact["seq"])
        value = state if key is None else state.get(key)
        return value if test(value) else None

    def close(self):
        self.server.close()


def quiet_then(server, key, quiet=1.0, timeout=RUN_TIMEOUT):
    """The page's state once `key` has not changed for `quiet` seconds."""
    deadline = time.monotonic() + timeout
    last, since = None, time.monotonic()
    while time.monotonic() < deadline:
        value = server.get(key)
        if value != last:
            last, since = value, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return server.get()
        time.sleep(0.05)
    raise TimeoutError(f"the page's {key} did not settle")


class Bench:
    def __init__(self, args):
        self.args = args
        self.xvfb = Xvfb(size="1920x1200x24")
        self.page = PageServer()
        self.common_env = dict(item.split("=", 1) for item in args.env)
        self.client_env = dict(item.split("=", 1) for item in args.client_env)
        import tempfile
        self.homes = {who: tempfile.mkdtemp(prefix=f"quolvex-ibench-{who}-")
                      for who in ("client", "minibrowser")}

    def close(self):
        import shutil
        self.page.close()
        self.xvfb.close()
        for home in self.homes.values():
            shutil.rmtree(home, ignore_errors=True)

    def x(self, *arguments, check=True):
        done = subprocess.run(arguments, env={**os.environ, "DISPLAY": self.xvfb.display},
                              capture_output=True, text=True, timeout=30)
        if check and done.returncode != 0:
            raise RuntimeError(f"{' '.join(arguments)}: {done.stderr.strip()}")
        return done.stdout

    def drive(self, *arguments):
        return float(self.x(self.args.driver, *arguments).strip())

    def window(self, title):
        def find():
            found = self.x("xdotool", "search", "--onlyvisible", "--name", title, check=False).split()
            return found[-1] if found else None
        return wait_for(find, RUN_TIMEOUT, f"a window named {title}")

    def geometry(self, window):
        text = self.x("xdotool", "getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in text.split() if "=" in line)
        return {k: int(v) for k, v in values.items() if k in ("X", "Y", "WIDTH", "HEIGHT")}

    def run(self, who):
        if who == "client":
            command = [self.args.dev]
            # The timeline says which renderer and acceleration the client chose.
            extra = {**self.common_env, "QUOLVEX_URL": self.page.url,
                     "QUOLVEX_STARTUP_TIMELINE": "1", **self.client_env}
            title = "^Quolvex$"
        else:
            command = [self.args.minibrowser, self.page.url]
            extra = dict(self.common_env)
            title = "Bench input"
        self.page.reset()
        run = Run(command, self.xvfb.display, extra, self.homes[who])
        try:
            run.start()
            wait_for(lambda: self.page.get("loaded", bool), RUN_TIMEOUT, f"{who}: the page")
            window = self.window(title)
            if who == "minibrowser":
                geometry = self.geometry(window)
                width = self.page.get("width")
                height = self.page.get("height")
                self.x("xdotool", "windowsize", window,
                       str(geometry["WIDTH"] + VIEWPORT[0] - width),
                       str(geometry["HEIGHT"] + VIEWPORT[1] - height))
                try:
                    wait_for(lambda: self.page.get(None, lambda s: (s["width"], s["height"]) == VIEWPORT),
                             10, "MiniBrowser's page at the client's viewport")
                except TimeoutError:
                    pass  # reported as it is
            viewport = (self.page.get("width"), self.page.get("height"))
            geometry = self.geometry(window)
            # Focus the window and put the caret in the textarea.
            self.x("xdotool", "windowfocus", "--sync", window, check=False)
            self.x("xdotool", "mousemove", str(geometry["X"] + geometry["WIDTH"] // 2),
                   str(geometry["Y"] + geometry["HEIGHT"] // 2), "click", "1")
            time.sleep(SETTLE)
            program = run.program_pid()
            tree = process_tree(program)
            figures = {"viewport": viewport}

            typed = ""
            for key, pace, _ in TYPING_ROUNDS:
                before = {pid: cpu_ticks(pid) for pid in tree}
                started = time.monotonic()
                last_key = self.drive("keys", str(pace), *[
                    "space" if c == " " else c for c in TEXT])
                typed += TEXT
                state = wait_for(lambda: self.page.get(None, lambda s: s["inputs"] >= len(typed)),
                                 RUN_TIMEOUT, f"{who}: {len(typed)} input events")
                state = quiet_then(self.page, "inputs")
                elapsed = time.monotonic() - started
                ui = ((cpu_ticks(program) or 0) - (before[program] or 0)) / os.sysconf("SC_CLK_TCK")
                figures[key] = max(0.0, state["lastInput"] / 1000.0 - last_key)
                figures[f"{key}_cpu"] = ui / elapsed
                figures[f"{key}_intact"] = state["text"] == typed and state["inputs"] == len(typed)

            last_notch = self.drive("wheel", str(NOTCH_MS), str(NOTCHES), "5")
            state = wait_for(lambda: self.page.get(None, lambda s: s["lastScroll"] / 1000.0 >= last_notch),
                             RUN_TIMEOUT, f"{who}: a scroll after the last notch")
            state = quiet_then(self.page, "scrolls")
            figures["scroll"] = max(0.0, state["lastScroll"] / 1000.0 - last_notch)
            figures["scroll_frames"] = state["scrolls"]

            self.drive("keys", str(ZOOM_MS), *(["ctrl+equal"] * ZOOM_IN + ["ctrl+minus"] * ZOOM_OUT))
            last_zoom = time.time()
            self.drive("keys", "20", "F2")
            state = wait_for(lambda: self.page.get(None, lambda s: s["reads"]), RUN_TIMEOUT,
                             f"{who}: the width after the burst")
            read_width, read_at = state["reads"][0]
            settled = quiet_then(self.page, "width", quiet=1.5)
            figures["burst"] = max(0.0, read_at / 1000.0 - last_zoom)
            figures["burst_read"] = read_width
            figures["burst_settled"] = settled["width"]
            sizes = [pss_kib(pid) for pid in process_tree(program)]
            figures["pss"] = sum(s for s in sizes if s) / 1024.0
            figures["said"] = [phase for phase in client_timeline(run.stderr_text(), 0.0)
                               if phase.startswith(("toolkit renderer:", "web view acceleration:"))]
            return figures
        finally:
            run.stop()


def busy_loops(count):
    return [subprocess.Popen(["sh", "-c", "while :; do :; done"], start_new_session=True)
            for _ in range(count)]


def report(args, samples, load_before, load_after):
    c, m = samples["client"], samples["minibrowser"]

    def med(who, key):
        return statistics.median(s[key] for s in samples[who])

    said = sorted({line for s in c for line in s["said"]}) or ["nothing"]

    env = " ".join(args.env) or "none"
    lines = [
        "# Interactivity: client vs MiniBrowser",
        "",
        f"{datetime.datetime.now().isoformat(timespec='seconds')}, commit {args.commit}, "
        f"{len(c)} pairs (order reversed every other pair, after a warm-up), Xvfb 1920x1200, "
        f"{'no /dev/dri render node' if not os.path.isdir('/dev/dri') else '/dev/dri present'}.",
        f"Conditions: both pages {VIEWPORT[0]}x{VIEWPORT[1]} (seen: client "
        f"{sorted({tuple(s['viewport']) for s in c})}, MiniBrowser "
        f"{sorted({tuple(s['viewport']) for s in m})}); each program keeps one warm HOME; "
        f"environment of both: `{env}`; client only: `{' '.join(args.client_env) or 'none'}`; "
        f"busy loops started by the bench: {args.busy_loops}.",
        f"Renderers: MiniBrowser uses GTK's default (GL, here Mesa's llvmpipe) and the engine's "
        f"default acceleration unless the environment above says otherwise; the client said: "
        f"{'; '.join(said)}.",
        f"Machine load: before `{load_before}`, after `{load_after}`.",
        "",
        "| measure | client median | MiniBrowser median | ratio of medians | client per pair | "
        "MiniBrowser per pair |",
        "|---|---|---|---|---|---|",
    ]

    def row(name, key, unit="ms", scale=1000.0, floor=0.0, digits=0):
        cm, mm = med("client", key), med("minibrowser", key)
        ratio = (cm + floor) / (mm + floor) if mm + floor else float("nan")
        lines.append(f"| {name} | {cm * scale:.{digits}f} {unit} | {mm * scale:.{digits}f} {unit} | "
                     f"{ratio:.2f} | {' '.join(f'{s[key] * scale:.{digits}f}' for s in c)} | "
                     f"{' '.join(f'{s[key] * scale:.{digits}f}' for s in m)} |")
        return ratio

    ratios = {}
    for key, pace, whole_page in TYPING_ROUNDS:
        what = f"{len(TEXT)} keys at {pace} ms{', each repainting the page' if whole_page else ''}"
        ratios[key] = row(f"typing lag, {what} (+10 ms in the ratio)", key, floor=LAG_FLOOR)
        row(f"UI process CPU while typing, {what} (share of a core)", f"{key}_cpu",
            unit="%", scale=100.0)
    ratios["scroll"] = row(f"scroll lag, {NOTCHES} notches at {NOTCH_MS} ms (+10 ms in the ratio)",
                           "scroll", floor=LAG_FLOOR)
    ratios["frames"] = row("scroll frames the page saw", "scroll_frames", unit="", scale=1.0)
    row(f"zoom burst ({ZOOM_IN} in, {ZOOM_OUT} out at {ZOOM_MS} ms): last key → page's read "
        "(+10 ms in the ratio)", "burst", floor=LAG_FLOOR)
    row("total PSS at the end of the run (process tree)", "pss", unit="MiB", scale=1.0)
    intact = all(s[f"{key}_intact"] for s in c for key, _, _ in TYPING_ROUNDS)
    intact_m = all(s[f"{key}_intact"] for s in m for key, _, _ in TYPING_ROUNDS)
    reads = all(s["burst_read"] == s["burst_settled"] for s in c)
    reads_m = all(s["burst_read"] == s["burst_settled"] for s in m)
    lines += [
        "",
        f"Typed text whole and in order, each key once: client {'every run' if intact else 'NOT every run'}, "
        f"MiniBrowser {'every run' if intact_m else 'NOT every run'}.",
        f"Width read right after the burst = width settled: client {'every run' if reads else 'NOT every run'} "
        f"({sorted({s['burst_read'] for s in c})}), MiniBrowser "
        f"{'every run' if reads_m else 'NOT every run'} ({sorted({s['burst_read'] for s in m})}).",
        "",
        "## Goals",
        "",
    ]
    for key, pace, whole_page in TYPING_ROUNDS:
        r = ratios[key]
        lines.append(f"- typing lag at {pace} ms{' with the page repainted' if whole_page else ''} "
                     f"≤ MiniBrowser's (ratio ≤ 1.00): {r:.2f} — {'met' if r <= 1 else 'missed'}")
    lines.append(f"- scroll lag ≤ MiniBrowser's: {ratios['scroll']:.2f} — "
                 f"{'met' if ratios['scroll'] <= 1 else 'missed'}")
    lines.append(f"- scroll frames ≥ MiniBrowser's: {ratios['frames']:.2f} — "
                 f"{'met' if ratios['frames'] >= 1 else 'missed'}")
    lines.append(f"- keys whole and in order, burst read = settled state: "
                 f"{'met' if intact and reads else 'missed'}")
    return "\n".join(lines) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dev", required=True, help="dev build of quolvex-desktop (loopback http)")
    parser.add_argument("--driver", required=True, help="the input_driver helper")
    parser.add_argument("--minibrowser", default=MINIBROWSER)
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                        help="extra environment for both programs (e.g. GSK_RENDERER)")
    parser.add_argument("--client-env", action="append", default=[], metavar="NAME=VALUE",
                        help="extra environment for the client's runs (for experiments)")
    parser.add_argument("--busy-loops", type=int, default=0,
                        help="shell busy loops to run alongside, as load")
    parser.add_argument("--commit", default="?")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    for path in (args.dev, args.driver, args.minibrowser):
        if not os.access(path, os.X_OK):
            parser.error(f"not an executable: {path}")
    del here

    bench = Bench(args)
    loops = busy_loops(args.busy_loops)
    samples = {"client": [], "minibrowser": []}
    try:
        load_before = uptime()
        log("warm-up (fills each program's kept HOME)")
        for who in ("client", "minibrowser"):
            bench.run(who)
        for index in range(args.pairs):
            order = ("client", "minibrowser") if index % 2 == 0 else ("minibrowser", "client")
            pair = {who: bench.run(who) for who in order}
            for who in order:
                samples[who].append(pair[who])
            c, m = pair["client"], pair["minibrowser"]
            log(f"pair {index + 1}/{args.pairs} ({order[0]} first): typing "
                f"{c['type60']:.3f}/{m['type60']:.3f} s, {c['type30']:.3f}/{m['type30']:.3f} s, "
                f"{c['preview60']:.3f}/{m['preview60']:.3f} s; "
                f"scroll {c['scroll']:.3f}/{m['scroll']:.3f} s, frames {c['scroll_frames']}/"
                f"{m['scroll_frames']}; burst {c['burst']:.3f}/{m['burst']:.3f} s")
        load_after = uptime()
    finally:
        for loop in loops:
            os.killpg(loop.pid, signal.SIGKILL)
            loop.wait(timeout=5)
        bench.close()
    text = report(args, samples, load_before, load_after)
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w") as out:
        out.write(text)
    print(text)


if __name__ == "__main__":
    main()
