"""A seeded sequence of server faults, user actions and engine faults, with the window's
promises checked after every step: it shows the app, the startup card for a few seconds, or
the client's own page with a button, never a blank page; the address the user asked for comes
back by itself once the server answers; no other host shows and nothing is handed over
without a press; one window, the client alive, nothing the page stored lost.

The TLS variant runs the same sequence over https: the client trusts the server's own
certificate alone, and one more fault has the server present a self-signed one instead.

QUOLVEX_FAULT_SEED replays a sequence (random when unset), QUOLVEX_FAULT_STEPS sets its length
(scripts/fault-sequence.sh runs long ones). The seed is printed at the start and named in
every failure. QUOLVEX_FAULT_SEED=ci plays the fixed sequence CI runs instead, which starts on
a silent server and meets every promise of the table below; it must meet each at least once.
Every run prints which promises it met and how often."""

import http.server
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from page_helpers import settled_web_processes
from rig import (AppServer, ClientTestCase, pixels, self_signed_certificate, tls_context,
                 trusting_only, wait_until)

REPORTING = {"QUOLVEX_DEV_REPORT_FAILURE_PAGE": "1"}
QUESTION = "^Покинуть страницу\\?$"

# How the server answers the app's documents, with the weight of each in a draw. Up is drawn
# most, so that the sequence keeps coming back to a server that answers.
MODES = [
    ("up", 4),
    ("refused", 1),      # nothing listens on the port
    ("hang", 1),         # takes the request and says nothing until it is switched again
    ("slow", 1),         # answers after 10 s
    ("unavailable", 1),  # 503 with Retry-After
    ("empty-500", 1),
    ("elsewhere", 1),    # 302 to another host
]
# Over https the server may also present a certificate the client does not trust: drawn more
# often than each other fault, so that the variant's short run in CI mostly meets it.
TLS_MODES = MODES + [("untrusted", 3)]
ACTIONS = ["click", "retry", "crash", "close-with-draft", "quit-with-draft", "none"]

# The client's pages that wait for a press on «Повторить» rather than retry by themselves:
# a page that kept crashing, and an answer that would come back the same if asked again (a
# redirect away, an answer without a page). A refused certificate is retried by itself, as
# an unreachable server is: a server whose certificate was changed by mistake and put right
# brings the app back with no input.
WAITS_FOR_USER = {"stopped", "redirected", "no-page"}

DOCUMENTS = ("/", "/next")
SLOW_ANSWER = 10.0
RETRY_AFTER = 3
# Bounds, in seconds: the card before it says the server keeps silent (8 s) and more;
# nothing fresh on screen (a load between two pages: a blank page that stays is the fault,
# and under CI's load the reports of two pages can be some 5 s apart); the app back once the
# server answers; the certificate page after a load the client refused the certificate of.
CARD_BOUND = 12.0
BLANK_BOUND = 8.0
BACK_BOUND = 13.0
CERTIFICATE_BOUND = 10.0
# A report older than this no longer says what the window shows (the app reports every 0.3 s,
# a local page every 0.5 s).
FRESH = 1.2


class Collector:
    """Takes the app page's reports on a port of its own, which no fault touches, so that a
    page left on screen while its server is down still says so. `tls`: a server context, for
    an app page served over https, which may post only to https."""

    def __init__(self, tls=None):
        self.reports = []  # (time.monotonic(), fact)
        self.command = None  # "follow": the page's script follows its link, with no press
        self.lock = threading.Lock()
        collector = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                try:
                    fact = json.loads(body)
                except ValueError:
                    fact = {"unparsed": body.decode("utf-8", "replace")}
                with collector.lock:
                    collector.reports.append((time.monotonic(), fact))
                    # A command for the page's own script, given to the next beat once.
                    command = b""
                    if fact.get("kind") == "beat" and collector.command:
                        command, collector.command = collector.command.encode(), None
                self.send_response(200)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", str(len(command)))
                self.end_headers()
                self.wfile.write(command)

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        if tls is not None:
            # The handshake runs in the request's thread, not in the accepting loop.
            self.httpd.socket = tls.wrap_socket(self.httpd.socket, server_side=True,
                                                do_handshake_on_connect=False)
        scheme = "https" if tls is not None else "http"
        self.origin = f"{scheme}://127.0.0.1:{self.httpd.server_address[1]}"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def since(self, moment):
        with self.lock:
            return [(at, fact) for at, fact in self.reports if at >= moment]

    def all(self):
        with self.lock:
            return list(self.reports)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def app_page(collector_origin, path):
    other = "/next" if path == "/" else "/"
    return f"""<!doctype html><meta charset=utf-8><title>App</title>
<style>body {{ font: 20px sans-serif; background: #fff; color: #123; margin: 40px; }}
a {{ display: inline-block; padding: 16px 24px; background: #dde; }}
textarea {{ display: block; width: 480px; height: 120px; margin-top: 24px; }}</style>
<h1>App at {path}</h1><a id=link href="{other}">Onward to {other}</a><textarea id=draft></textarea>
<script>
// A value stored on the first load ever, read on every load: it must never go missing.
var kept = localStorage.getItem('kept');
var first = kept === null;
if (first) {{ kept = 'kept-' + Math.random(); localStorage.setItem('kept', kept); }}
function report(fact) {{
  fact.path = location.pathname; fact.href = location.href; fact.kept = kept; fact.first = first;
  fetch('{collector_origin}/report', {{method: 'POST', keepalive: true,
                                        body: JSON.stringify(fact)}})
    .then(function (answer) {{ return answer.text(); }})
    .then(function (command) {{
      // The app's own script goes on, with no press of the user's.
      if (command === 'follow') location.href = document.getElementById('link').href;
    }}).catch(function () {{}});
}}
function centre(element) {{
  var box = element.getBoundingClientRect();
  return [box.left + box.width / 2, box.top + box.height / 2];
}}
report({{kind: 'load'}});
setInterval(function () {{
  var draft = document.getElementById('draft');
  report({{kind: 'beat', draft: draft.value, link: centre(document.getElementById('link')),
          field: centre(draft), width: innerWidth, height: innerHeight}});
}}, 300);
addEventListener('beforeunload', function (e) {{
  var draft = document.getElementById('draft').value;
  report({{kind: 'asked', draft: draft}});
  if (draft) {{ e.preventDefault(); e.returnValue = ''; }}
}});
</script>"""


# The promises a run can put to the test, each met when its situation came up and the
# window kept the promise through it; a run that never meets one says nothing of it.
PROMISES = {
    "draft": "a draft kept with the server up",
    "elsewhere-unpressed": "a load without a press while the server sends the window elsewhere",
    "failure-off-root": "a failure while on another page than /",
    "retry-press": "a press on «Повторить»",
    "silent-card": "the startup card on a silent server",
    "crash": "a crash of the page's process",
    "certificate": "a refused certificate",
}

# The sequences CI plays: the server silent at start, then each promise's situation in turn.
CI_START = "hang"
CI_SEQUENCE = [
    ("up", "none"),
    ("elsewhere", "script"),       # the app's script sent elsewhere: nothing handed over
    ("up", "none"),                # «Повторить», then back at /
    ("up", "click"),               # to /next
    ("refused", "crash"),          # a failure on /next, through a crash
    ("elsewhere", "wait"),         # its timed retry sent elsewhere: nothing handed over
    ("elsewhere", "retry"),        # «Повторить» sent elsewhere again
    ("up", "none"),                # waits for «Повторить», then back at /next
    ("elsewhere", "crash"),        # the reload after a crash sent elsewhere
    ("up", "none"),
    ("up", "close-with-draft"),
    ("unavailable", "click"),      # 503 for the link
    ("unavailable", "retry"),
    ("up", "none"),
]
CI_TLS_SEQUENCE = [
    ("untrusted", "crash"),
    ("up", "none"),
    ("untrusted", "click"),
    ("up", "none"),
]
CI_PROMISES = {"draft", "elsewhere-unpressed", "failure-off-root", "retry-press", "silent-card",
               "crash"}
CI_TLS_PROMISES = {"crash", "certificate"}


def draw_sequence(seed, steps, modes):
    """(mode, action) for each step, modes drawn from `modes`; the last brings the server
    back."""
    rng = random.Random(seed)
    names, weights = zip(*modes)
    sequence = [(rng.choices(names, weights)[0], rng.choice(ACTIONS)) for _ in range(steps)]
    return sequence + [("up", "none")]


class FaultSequenceTest(ClientTestCase):

    def test_the_window_keeps_its_promises_through_a_seeded_sequence_of_faults(self):
        self.run_seeded(default_steps=12, tls=False)

    def test_over_https_a_certificate_the_client_does_not_trust_is_one_more_fault(self):
        self.run_seeded(default_steps=6, tls=True)

    def run_seeded(self, default_steps, tls):
        variant = "https" if tls else "http"
        self.met = {name: 0 for name in PROMISES}
        self.log = []
        asked = os.environ.get("QUOLVEX_FAULT_SEED")
        if asked == "ci":
            seed, start = "ci", CI_START if not tls else "up"
            sequence = CI_TLS_SEQUENCE if tls else CI_SEQUENCE
            required = CI_TLS_PROMISES if tls else CI_PROMISES
            print(f"\nfault sequence over {variant}: the fixed CI sequence", file=sys.stderr,
                  flush=True)
        else:
            seed = int(asked or random.randrange(1 << 32))
            steps = int(os.environ.get("QUOLVEX_FAULT_STEPS") or default_steps)
            start, required = "up", set()
            sequence = draw_sequence(seed, steps, TLS_MODES if tls else MODES)
            print(f"\nfault sequence over {variant}: seed {seed}, {steps} steps "
                  f"(replay with QUOLVEX_FAULT_SEED={seed} QUOLVEX_FAULT_STEPS={steps})",
                  file=sys.stderr, flush=True)
        self.seed = seed
        try:
            self.run_sequence(sequence, tls, start)
            print("  " + "\n  ".join(self.log), file=sys.stderr, flush=True)
        except AssertionError as failure:
            raise AssertionError(f"seed {seed}: {failure}\nsteps so far:\n  " +
                                 "\n  ".join(self.log)) from None
        finally:
            print("promises met:\n" + "\n".join(f"  {self.met[name]:3d}  {text}"
                                                 for name, text in PROMISES.items()),
                  file=sys.stderr, flush=True)
        unmet = sorted(name for name in required if self.met[name] == 0)
        self.assertEqual(unmet, [], f"the sequence never put these promises to the test: "
                                    f"{[PROMISES[name] for name in unmet]}")

    # --- set-up -------------------------------------------------------------
    def run_sequence(self, sequence, tls, start="up"):
        trusted, untrusted, wrapper = None, None, ()
        if tls:
            folder = tempfile.mkdtemp(prefix="quolvex-fault-tls-")
            self.addCleanup(shutil.rmtree, folder, True)
            os.makedirs(os.path.join(folder, "trusted"))
            os.makedirs(os.path.join(folder, "untrusted"))
            trusted = self_signed_certificate(os.path.join(folder, "trusted"))
            untrusted = self_signed_certificate(os.path.join(folder, "untrusted"))
            # The client trusts the server's own certificate and nothing else.
            wrapper = trusting_only(trusted[0])
            tried = subprocess.run([*wrapper, "true"], capture_output=True, text=True, timeout=30)
            self.assertEqual(tried.returncode, 0,
                             f"no private mount namespace to trust one certificate in (it needs "
                             f"root): {tried.stderr.strip()}")
        self.collector = Collector(tls_context(trusted) if tls else None)
        self.addCleanup(self.collector.close)
        # The other host: a sign-on server on another loopback address, which the window
        # must never reach.
        self.other = AppServer(host="127.0.0.2")
        self.addCleanup(self.other.close)
        # The app's server, whose answer to the app's documents is switched step by step.
        self.app = AppServer(tls=trusted, untrusted_tls=untrusted, keep_alive=True)
        self.addCleanup(self.app.close)
        self.app.slow_seconds, self.app.retry_after = SLOW_ANSWER, RETRY_AFTER
        self.app.elsewhere = self.other.origin
        for path in DOCUMENTS:
            self.app.page(path, app_page(self.collector.origin, path),
                          headers={"Cache-Control": "no-store"})
        self.app.switch(start)
        self.client = self.start(url=self.app.origin + "/", env=REPORTING, wrapper=wrapper)
        self.window = self.client.wait_window(timeout=45)

        self.mode = "up"
        self.wanted = {"/"}
        self.presses_elsewhere = 0  # presses made while the server sent the window away
        self.held_click = None  # the page a click left, when the server holds its request
        self.crashes = []
        self.kept = None
        self.local_count, self.local_seen, self.local_latest = 0, None, None
        self.card_since = None
        self.blank_since = None
        self.last_windows_check = 0.0
        self.started = time.monotonic()
        if start == "hang":
            # The card says the server keeps silent and offers «Повторить»; the check of
            # every poll holds it to saying so within its bound.
            def silent_card():
                local = self.local_now()
                return local if local and local.get("page") == "startup" and local.get("button") \
                    else None
            card = self.watch_until(silent_card, CARD_BOUND + 5, "the card on a silent server")
            self.met["silent-card"] += 1
            self.log.append(f"   the card on a silent server: {card['status']}")
            self.app.switch("up")
        self.watch_until(self.app_at_wanted, 45, "the app's first page")

        for number, (mode, action) in enumerate(sequence, 1):
            self.log.append(f"{number}: server {mode}, {action}")
            self.step(mode, action)
        self.check_screen()

    # --- what the window shows ---------------------------------------------
    def app_now(self):
        """The app page's latest report when it is fresh: the app page shows."""
        reports = self.collector.since(time.monotonic() - FRESH)
        beats = [fact for _, fact in reports if fact.get("kind") == "beat"]
        return beats[-1] if beats else None

    def local_now(self):
        """The latest report of a local page (startup card, failure page) when fresh."""
        lines = [r for r in self.client.stdout_lines("local-page-now")]
        if len(lines) > self.local_count:
            self.local_count, self.local_seen, self.local_latest = (len(lines), time.monotonic(),
                                                                    lines[-1])
        if self.local_seen is not None and time.monotonic() - self.local_seen <= FRESH:
            return self.local_latest
        return None

    def app_at_wanted(self):
        app = self.app_now()
        return app if app is not None and app["path"] in self.wanted else None

    def failure_page(self):
        local = self.local_now()
        return local if local is not None and local.get("page") == "failure" else None

    # --- the invariants, checked at every poll -------------------------------
    def check(self):
        now = time.monotonic()
        self.assertIsNone(self.client.process.poll(), "the client ended")
        app, local = self.app_now(), self.local_now()

        for _, fact in self.collector.all():
            if "kept" not in fact:
                continue
            if self.kept is None and fact["first"]:
                self.kept = fact["kept"]
            self.assertEqual(fact["kept"], self.kept, f"the page's stored value was lost: {fact}")
            self.assertTrue(fact["href"].startswith(self.app.origin + "/"),
                            f"the app page reported from another address: {fact}")
        self.assertEqual(self.other.requests, [], "the other host got a request")
        self.assertEqual(self.app.untrusted_requests, [],
                         "requests went over a certificate the client does not trust")
        handed = self.client.handed_over()
        self.assertTrue(len(handed) <= self.presses_elsewhere and
                        all(h.startswith(self.other.origin + "/") for h in handed),
                        f"handed over {handed} after {self.presses_elsewhere} press(es) while "
                        "the server sent the window elsewhere")

        if app is None and local is None:
            self.blank_since = self.blank_since or now
            self.assertLess(now - self.blank_since, BLANK_BOUND,
                            f"neither the app nor a page of the client's for {BLANK_BOUND} s")
        else:
            self.blank_since = None
        if app is None and local is not None:
            self.assertIn(local.get("page"), ("startup", "failure"), local)
            if local["page"] == "failure":
                self.assertTrue(local["button"], f"the failure page without a button: {local}")
        card = app is None and local is not None and local["page"] == "startup" and not local["button"]
        if card:
            self.card_since = self.card_since or now
            self.assertLess(now - self.card_since, CARD_BOUND,
                            f"the startup card for {CARD_BOUND} s without a word: {local}")
        else:
            self.card_since = None
        if now - self.last_windows_check > 1.0:
            self.last_windows_check = now
            windows = self.client.windows()
            if not windows:
                # xdotool's search now and then finds nothing while the window is there
                # (seen right after a web process was killed, the window still listed a
                # moment later): only a window missing twice is missing.
                time.sleep(0.3)
                windows = self.client.windows()
            self.assertEqual(len(windows), 1, "one window")

    def watch_until(self, predicate, timeout, what):
        """Polls `predicate`, checking the invariants at every poll, until it holds."""
        deadline = time.monotonic() + timeout
        while True:
            self.check()
            value = predicate()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out after {timeout} s waiting for {what} "
                                     f"(app: {self.app_now()}, local page: {self.local_now()})")
            time.sleep(0.2)

    def watch(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.check()
            time.sleep(0.2)

    def check_screen(self):
        """The window's page area is not one flat colour."""
        shown = self.app_now() or self.local_now()
        if shown is None or "height" not in shown:
            return
        path = self.client.screenshot(self.window, "fault-sequence.png")
        width, height = self.client.window_size(self.window)
        top = max(0, height - int(shown["height"]))
        _, _, data = pixels(path, (0, top, width, height - top))
        colours = {data[i:i + 3] for i in range(0, len(data), 3 * 97)}
        self.assertGreater(len(colours), 1, f"the window is one flat colour: {shown}")

    # --- a step --------------------------------------------------------------
    def step(self, mode, action):
        # A click whose request the server held (silent, slow) is answered as the
        # server now answers: sent elsewhere, the user's link may be handed over.
        if self.held_click is not None and mode == "elsewhere":
            self.presses_elsewhere += 1
            self.wanted = self.wanted | {self.held_click}  # handed over, the window stays
        self.held_click = None
        self.app.switch(mode)
        self.mode = mode
        if mode == "up":
            self.recovers()
        shown_before = self.app_now()
        page_before = self.failure_page()
        loads = False  # whether the action loads a document of the app's server
        if action == "click":
            loads = self.click_link()
        elif action == "script":
            loads = self.script_follows_link()
        elif action == "retry":
            page = self.failure_page()
            if page is not None:
                self.press_retry(page)
                self.met["retry-press"] += 1
                loads = True
        elif action == "crash":
            loads = self.crash()
        elif action in ("close-with-draft", "quit-with-draft"):
            if mode == "up" and self.draft_kept("ctrl+w" if action == "close-with-draft"
                                                else "ctrl+q"):
                self.met["draft"] += 1
        if mode == "untrusted" and loads:
            self.certificate_refused()
            self.met["certificate"] += 1
        # A wait outlasts the pauses of the first timed retries.
        self.watch(9.0 if action == "wait" else 3.0)
        self.check_screen()
        # Met once the step's watch has held every promise through it.
        if action == "crash" and loads:
            self.met["crash"] += 1
        retried_by_itself = (action == "wait" and page_before is not None and
                             page_before["kind"] not in WAITS_FOR_USER)
        if mode == "elsewhere" and ((action in ("crash", "script") and loads) or
                                    retried_by_itself):
            self.met["elsewhere-unpressed"] += 1
        if (mode != "up" and loads and shown_before is not None and shown_before["path"] != "/"
                and self.app_now() is None):
            self.met["failure-off-root"] += 1

    def recovers(self):
        """Once the server answers, the address asked for is back within the bound; a page
        of the client's that waits for the user gets the press first."""
        started = time.monotonic()

        def back_or_waiting():
            page = self.failure_page()
            if page is not None and page["kind"] in WAITS_FOR_USER and page["button"] == "Повторить":
                return "press"
            return self.app_at_wanted() and "back"

        found = self.watch_until(back_or_waiting, BACK_BOUND, f"the app at {sorted(self.wanted)}")
        if found == "press":
            self.log.append(f"   pressed «Повторить» on {self.failure_page()['kind']}")
            self.press_retry(self.failure_page())
            started = time.monotonic()
            self.watch_until(self.app_at_wanted, BACK_BOUND, f"the app at {sorted(self.wanted)}")
        self.log.append(f"   back at {self.app_now()['path']} in {time.monotonic() - started:.1f} s")

    def certificate_refused(self):
        """A load while the server presents a certificate the client does not trust ends on
        the client's page that says so, with «Повторить»."""
        def refused(button=None):
            page = self.failure_page()
            if page is None or page["kind"] != "certificate":
                return None
            return page if button is None or page["button"] == button else None
        page = self.watch_until(refused, CERTIFICATE_BOUND, "the certificate page")
        if page["button"] != "Повторить":
            # Reached by a retry (the load before it broke off): the attempt shows on
            # the button a moment longer.
            page = self.watch_until(lambda: refused("Повторить"), 3,
                                    f"«Повторить» on the certificate page {page}")
        self.log.append(f"   the certificate page for {page['host']}")

    def press_retry(self, page):
        if self.mode == "elsewhere":
            self.presses_elsewhere += 1
        self.client.click(self.window, page["buttonX"], page["buttonY"],
                          (page["width"], page["height"]))

    def click_link(self):
        app = self.app_now()
        if app is None:
            return False
        target = "/next" if app["path"] == "/" else "/"
        if self.mode == "elsewhere":
            # The press may hand the address it was sent to over; the window stays.
            self.presses_elsewhere += 1
            self.wanted = {app["path"], target}
        else:
            self.wanted = {target}
        self.held_click = app["path"] if self.mode in ("hang", "slow") else None
        self.client.click(self.window, *app["link"], (app["width"], app["height"]))
        return True

    def script_follows_link(self):
        """The app page's own script follows its link, with no press of the user's."""
        app = self.app_now()
        if app is None:
            return False
        target = "/next" if app["path"] == "/" else "/"
        self.wanted = {app["path"], target} if self.mode == "elsewhere" else {target}
        with self.collector.lock:
            self.collector.command = "follow"
        return True

    def crash(self):
        """Kills the page's process; True when the app page showed, which the client then
        loads again."""
        now = time.monotonic()
        # A third crash within a minute stops the page on purpose; not the fault tested here.
        if len([at for at in self.crashes if now - at < 65]) >= 2:
            return False
        self.crashes.append(now)
        app_showed = self.app_now() is not None
        for pid in settled_web_processes(self.client.client_pid() or self.client.process.pid):
            os.kill(pid, signal.SIGKILL)
        return app_showed

    def draft_kept(self, keys):
        """A draft typed into the app page survives closing or quitting answered «Остаться»."""
        app = self.app_at_wanted()
        if app is None:
            return False
        size = (app["width"], app["height"])
        self.client.click(self.window, *app["field"], size)
        self.client.key(self.window, *"draft")
        self.watch_until(lambda: (self.app_now() or {}).get("draft") == "draft", 10, "the draft")
        self.client.key(self.window, keys)

        def asked():
            if not self.client.running() or not self.client.windows():
                raise AssertionError(f"{keys} with a draft typed ended the window unasked")
            return self.client.windows(QUESTION)
        question = wait_until(asked, 15, what="«Покинуть страницу?»")[0]
        self.client.key(question, "Escape")
        self.watch_until(lambda: not self.client.windows(QUESTION), 10, "the question to go")
        kept = self.watch_until(self.app_now, 5, "the app page after «Остаться»")
        self.assertEqual(kept["draft"], "draft", "the draft after «Остаться»")
        self.assertIn(kept["path"], self.wanted)
        # Cleared, so that the next navigation is not asked about it.
        self.client.click(self.window, *app["field"], size)
        self.client.key(self.window, "ctrl+a", "BackSpace")
        self.watch_until(lambda: (self.app_now() or {}).get("draft") == "", 10, "the draft cleared")
        return True


if __name__ == "__main__":
    unittest.main()
