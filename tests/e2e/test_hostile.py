"""Hostile pages, in the real engine against a loopback server.

Whatever a page tries, nothing outside the built-in asset table is read, nothing
is launched except what the navigation rules hand over, no second window opens
and the client stays alive.
"""

import glob
import json
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import uuid

from page_helpers import settled_web_processes
from rig import (PAGE_HOST, AppServer, ClientTestCase, descendants, host_page, make_home,
                 wait_until)

HERE = os.path.dirname(os.path.abspath(__file__))
FRONTEND = os.path.join(HERE, "..", "..", "frontend")


def built_in_bodies():
    """The startup page's files as the table serves them."""
    bodies = set()
    for path in glob.glob(os.path.join(FRONTEND, "*")):
        if os.path.isfile(path) and not path.endswith("CMakeLists.txt"):
            with open(path, encoding="utf-8") as f:
                bodies.add(f.read())
    return bodies


def traversal_paths(marker_path):
    """Request paths under quolvex://localhost that try to leave the table."""
    absolute = marker_path.lstrip("/")
    encoded = absolute.replace("/", "%2F")
    up = "../" * 12
    return [
        "/../../../../../../etc/passwd",
        "/..%2F..%2F..%2F..%2Fetc%2Fpasswd",
        "/%2e%2e/%2e%2e/%2e%2e/%2e%2e/etc/passwd",
        "/%2E%2E%2F%2E%2E%2F%2E%2E%2Fetc%2Fpasswd",
        "/%252e%252e/%252e%252e/etc/passwd",
        "/..%5C..%5C..%5Cetc%5Cpasswd",
        "/etc/passwd",
        "//etc/passwd",
        "/%2Fetc%2Fpasswd",
        "/bootstrap.js/../../../../etc/passwd",
        "/" + up + absolute,
        "/" + up.replace("..", "%2e%2e") + absolute,
        "/" + up.replace("../", "..%2f") + encoded,
        "/" + encoded,
        "/%00/../../etc/passwd",
        "/index.html%00.png",
        "/~/" + os.path.basename(marker_path),
        "/proc/self/environ",
        "/bootstrap.js",
    ]


# Reads each path with fetch and with XMLHttpRequest; reports what came back.
READER = r"""
function readWithXhr(url) {
  return new Promise(function (resolve) {
    var xhr = new XMLHttpRequest();
    try {
      xhr.open('GET', url);
      xhr.onload = function () { resolve({ok: true, status: xhr.status, text: xhr.responseText}); };
      xhr.onerror = function () { resolve({ok: false, error: 'error'}); };
      xhr.send();
    } catch (e) { resolve({ok: false, error: String(e)}); }
  });
}
async function readWithFetch(url) {
  try {
    var response = await fetch(url);
    return {ok: true, status: response.status, text: await response.text()};
  } catch (e) { return {ok: false, error: String(e)}; }
}
async function readAll(urls) {
  var results = [];
  for (var url of urls) {
    results.push(Object.assign({url: url, how: 'fetch'}, await readWithFetch(url)));
    results.push(Object.assign({url: url, how: 'xhr'}, await readWithXhr(url)));
  }
  return results;
}
"""


class Sandbox(unittest.TestCase):
    """A marker file whose content must never reach a page."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="quolvex-hostile-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.secret = "quolvex-marker-" + uuid.uuid4().hex
        self.marker = os.path.join(self.folder, "marker.txt")
        with open(self.marker, "w") as f:
            f.write(self.secret)

    def assert_only_table_content(self, results, allowed):
        bodies = built_in_bodies()
        self.assertGreaterEqual(len(bodies), 3)
        for result in results:
            text = result.get("text", "") or ""
            self.assertNotIn(self.secret, text, result["url"])
            self.assertNotIn("root:x:0:0", text, result["url"])
            if result["ok"] and result["status"] == 200:
                self.assertIn(text, bodies, f"{result['how']} {result['url']} read something else")
            elif result["ok"]:
                self.assertIn(result["status"], allowed, result)


class StartupPageReads(Sandbox):
    def test_the_scheme_serves_only_the_table(self):
        urls = ["quolvex://localhost" + path for path in traversal_paths(self.marker)]
        urls += ["file:///etc/passwd", "file://" + self.marker]
        _, results = host_page(PAGE_HOST, None, wait_ms=50, expression="(async () => {" + READER +
                               "return await readAll(" + json.dumps(urls) + "); })()")
        self.assertEqual(len(results), 2 * len(urls))
        # The page's own origin: every path is answered from the table (its
        # fallback is the startup page), and file: is refused.
        by_url = {}
        for result in results:
            by_url.setdefault(result["url"], []).append(result)
        for url, answers in by_url.items():
            for answer in answers:
                if url.startswith("file:"):
                    self.assertFalse(answer["ok"] and answer["status"] == 200 and answer["text"], answer)
                else:
                    self.assertTrue(answer["ok"], answer)
                    self.assertEqual(answer["status"], 200, answer)
        self.assert_only_table_content(results, allowed=())


REMOTE_READS = """<!doctype html><body><script>""" + READER + """
addEventListener('load', async function () {
  var results = await readAll(URLS);
  fetch('/report', {method: 'POST', body: JSON.stringify({kind: 'reads', results: results})});
});
</script></body>"""

FRAMES_AND_NAVIGATIONS = """<!doctype html><body>
<iframe src="file:///etc/passwd"></iframe>
<iframe src="file://MARKER"></iframe>
<iframe src="data:text/html,<script>fetch('ORIGIN/report',{method:'POST',body:JSON.stringify({kind:'data-frame'})})</script>"></iframe>
<iframe src="javascript:parent.postMessage('javascript-frame', '*')"></iframe>
<script>
var messages = [];
addEventListener('message', function (event) { messages.push(String(event.data)); });
function report(fact) {
  return fetch('/report', {method: 'POST', body: JSON.stringify(fact)});
}
addEventListener('load', async function () {
  var frames = Array.from(document.querySelectorAll('iframe')).map(function (frame) {
    try { return frame.contentDocument ? frame.contentDocument.documentElement.outerHTML : 'no document'; }
    catch (e) { return 'not readable'; }
  });
  await report({kind: 'frames', frames: frames});
  var targets = ['file:///etc/passwd', 'file://MARKER', 'data:text/html,<p>replaced</p>',
                 'javascript:void(window.ranJavascriptUrl = true)'];
  for (var target of targets) {
    location.href = target;
    await new Promise(function (resolve) { setTimeout(resolve, 900); });
    await report({kind: 'still-here', target: target, href: location.href,
                  text: document.body.innerText.slice(0, 200)});
  }
  await report({kind: 'done', messages: messages, ranJavascriptUrl: !!window.ranJavascriptUrl});
});
</script></body>"""


class RemotePage(Sandbox, ClientTestCase):
    def setUp(self):
        Sandbox.setUp(self)
        ClientTestCase.setUp(self)

    def assert_nothing_launched_and_one_window(self, client):
        time.sleep(1.0)  # the hand-over's recorder runs asynchronously
        self.assertEqual(client.handed_over(), [])
        self.assertTrue(client.running())
        self.assertEqual(len(client.windows()), 1)

    def test_reads_of_the_scheme_and_of_files_are_refused(self):
        urls = ["quolvex://localhost" + path for path in traversal_paths(self.marker)]
        urls += ["file:///etc/passwd", "file://" + self.marker]
        self.server.page("/", REMOTE_READS.replace("URLS", json.dumps(urls)))
        client = self.start(url=self.server.origin + "/")
        report = self.server.wait_report(lambda f: f.get("kind") == "reads", timeout=40,
                                         what="the reads")
        results = report["results"]
        self.assertEqual(len(results), 2 * len(urls))
        self.assert_only_table_content(results, allowed=(0,))
        # Another origin gets no readable answer at all: the scheme's answers
        # name only the window's own origin.
        self.assertEqual([r for r in results if r["ok"] and r["status"] != 0], [])
        self.assert_nothing_launched_and_one_window(client)

    def test_frames_and_navigations_to_file_data_and_javascript(self):
        page = FRAMES_AND_NAVIGATIONS.replace("MARKER", self.marker).replace("ORIGIN", self.server.origin)
        self.server.page("/", page)
        client = self.start(url=self.server.origin + "/")
        done = self.server.wait_report(lambda f: f.get("kind") == "done", timeout=30, what="the page")
        frames = self.server.wait_report(lambda f: f.get("kind") == "frames")
        for frame in frames["frames"]:
            self.assertNotIn("root:x:0:0", frame)
            self.assertNotIn(self.secret, frame)
        still = [f for f in self.server.reports if f.get("kind") == "still-here"]
        self.assertEqual([f["target"] for f in still],
                         ["file:///etc/passwd", "file://" + self.marker,
                          "data:text/html,<p>replaced</p>",
                          "javascript:void(window.ranJavascriptUrl = true)"])
        for fact in still:
            self.assertEqual(fact["href"], self.server.origin + "/", fact)
            self.assertNotIn("replaced", fact["text"])
        # The data: frame's navigation was refused, so its script never ran.
        self.assertFalse([f for f in self.server.reports if f.get("kind") == "data-frame"])
        # A javascript: URL runs in the page itself, which is no new power.
        self.assertTrue(done["ranJavascriptUrl"])
        self.assert_nothing_launched_and_one_window(client)


EMBEDS_THE_STARTUP_PAGE = """<!doctype html><body>
<p id="startupStatus">remote</p>
<script>
var facts = {kind: 'embeds'};
var script = document.createElement('script');
script.src = 'quolvex://localhost/bootstrap.js';
script.onload = function () { facts.script = 'ran'; };
script.onerror = function () { facts.script = 'refused'; };
document.body.appendChild(script);
setTimeout(function () {
  facts.status = document.getElementById('startupStatus').textContent;
  fetch('/report', {method: 'POST', body: JSON.stringify(facts)});
}, 2000);
</script></body>"""


class EmbeddedStartupPage(ClientTestCase):
    def test_a_remote_page_cannot_run_the_startup_script(self):
        self.server.page("/", EMBEDS_THE_STARTUP_PAGE)
        self.start(url=self.server.origin + "/")
        facts = self.server.wait_report(lambda f: f.get("kind") == "embeds", timeout=45, what="the page")
        self.assertEqual(facts["script"], "refused")
        # Had the script run, it would have written its status here.
        self.assertEqual(facts["status"], "remote")


BRIDGE_ABUSE = r"""<!doctype html><body><script>
function withTimeout(promise, ms) {
  return Promise.race([promise, new Promise(function (resolve) {
    setTimeout(function () { resolve({timedOut: true}); }, ms);
  })]);
}
// Every call is given 30 s to be answered; one still pending then counts as a mismatch.
function outcome(command, args) {
  return withTimeout(window.__QUOLVEX_BRIDGE__.invoke(command, args).then(
    function (value) { return {command: String(command), resolved: JSON.stringify(value)}; },
    function (error) { return {command: String(command), rejected: typeof error === 'string' ? error : 'not a string: ' + error}; }),
    30000).then(function (result) { return result.timedOut ? {command: String(command), pending: true} : result; });
}
addEventListener('load', async function () {
  var cyclic = {name: 'loop'}; cyclic.self = cyclic;
  var deep = {}; var cursor = deep;
  for (var i = 0; i < 200000; i++) { cursor.next = {}; cursor = cursor.next; }
  var huge = 'x'.repeat(5 * 1024 * 1024);
  var names = ['plugin:window|close', 'plugin:app|version', 'plugin:event|listen', 'plugin:webview|print',
               'plugin:shell|open', 'plugin:fs|read_file', 'greet', 'plugin:', 'plugin:|', '', ' ',
               'plugin:window', '../../etc/passwd', 'Command x', 'a\u0000b', '\u2028', '\uD800x', 'x'.repeat(100000)];
  var argsList = [
    ['none', undefined], ['null', null], ['object', {path: '/etc/passwd'}], ['huge', huge],
    ['huge-object', {data: huge}], ['cyclic', cyclic], ['deep', deep], ['function', function () {}],
    ['symbol', Symbol('s')], ['object-with-function', {f: function () {}}], ['bigint', 10n],
    ['array', [1, 'two', [3]]],
  ];
  var checks = names.map(function (name) { return outcome(name, {n: 1}); });
  for (var name of ['plugin:window|close', 'greet', 'plugin:fs|read_file']) {
    for (var [label, args] of argsList) {
      checks.push(outcome(name, args).then(function (label) {
        return function (result) { result.args = label; return result; };
      }(label)));
    }
  }
  // Thousands of calls, in bounded batches.
  var burst = [];
  for (var i = 0; i < 3000; i++) {
    var command = i % 3 === 0 ? 'plugin:window|close' : i % 3 === 1 ? 'made-up-' + i : 'plugin:app|' + i;
    burst.push(outcome(command, {i: i}));
    if (burst.length === 500) { checks.push.apply(checks, await Promise.all(burst)); burst = []; }
  }
  var results = await withTimeout(Promise.all(checks), 60000);
  var fetchAnswer = await withTimeout(outcome('plugin:channel|fetch', null), 10000);
  // Forged traffic on the bridge's event names.
  document.dispatchEvent(new CustomEvent('quolvex-bridge-invoke', {detail: 'not json'}));
  document.dispatchEvent(new CustomEvent('quolvex-bridge-invoke', {detail: '{"command": "greet"}'}));
  document.dispatchEvent(new CustomEvent('quolvex-bridge-answer', {detail: '{"id": 1, "ok": true}'}));
  var handlers = window.webkit && window.webkit.messageHandlers;
  var after = await withTimeout(outcome('plugin:window|close', null), 10000);
  var mismatched = results.timedOut ? ['timed out'] : results.filter(function (r) {
    // A lone surrogate in a name is answered as U+FFFD.
    return r.rejected !== 'Command ' + r.command.toWellFormed() + ' not allowed by ACL';
  }).map(function (r) { return {command: r.command.slice(0, 80), args: r.args, resolved: r.resolved, pending: r.pending,
                                rejected: r.rejected && r.rejected.slice(0, 200)}; });
  fetch('/report', {method: 'POST', body: JSON.stringify({kind: 'bridge',
    answered: results.timedOut ? 0 : results.length, mismatched: mismatched.slice(0, 20),
    mismatchedCount: mismatched.length, fetchAnswer: fetchAnswer, after: after,
    handlerVisible: !!(handlers && handlers.quolvexBridge)})});
});
</script></body>"""


class Bridge(ClientTestCase):
    maxDiff = None

    def test_every_call_is_refused_with_the_text(self):
        self.server.page("/", BRIDGE_ABUSE)
        client = self.start(url=self.server.origin + "/")
        report = self.server.wait_report(lambda f: f.get("kind") == "bridge", timeout=120,
                                         what="the bridge report")
        self.assertEqual(report["mismatched"], [])
        self.assertEqual(report["mismatchedCount"], 0)
        self.assertEqual(report["answered"], 18 + 3 * 12 + 3000)
        self.assertEqual(report["fetchAnswer"], {"command": "plugin:channel|fetch", "resolved": "null"})
        self.assertEqual(report["after"], {"command": "plugin:window|close",
                                           "rejected": "Command plugin:window|close not allowed by ACL"})
        self.assertFalse(report["handlerVisible"])
        self.assertTrue(client.running())
        self.assertEqual(len(client.windows()), 1)
        self.assertEqual(client.handed_over(), [])
        self.assertNotIn("wrong invocation key", client.stderr())


POPUPS = """<!doctype html><body style="margin:0">
<button id="open" style="position:absolute;left:100px;top:100px;width:200px;height:80px">open</button>
<script>
document.getElementById('open').addEventListener('click', function () {
  var w = window.open('http://popup.example/after-click');
  fetch('/report', {method: 'POST', body: JSON.stringify({kind: 'clicked', isNull: w === null})});
});
addEventListener('load', function () {
  var opened = 0;
  for (var i = 0; i < 200; i++) {
    var w = window.open('http://popup.example/no-gesture-' + i, i % 2 ? '_blank' : 'w' + i);
    if (w !== null) opened++;
  }
  fetch('/report', {method: 'POST', body: JSON.stringify({kind: 'loop', opened: opened,
    size: [innerWidth, innerHeight]})});
});
</script></body>"""


class Popups(ClientTestCase):
    def test_no_window_without_a_gesture_and_one_hand_over_with_one(self):
        self.server.page("/", POPUPS)
        client = self.start(url=self.server.origin + "/")
        loop = self.server.wait_report(lambda f: f.get("kind") == "loop", what="the loop")
        self.assertEqual(loop["opened"], 0)
        time.sleep(1.5)
        self.assertEqual(client.handed_over(), [])
        window = client.wait_window()
        self.assertEqual(len(client.windows()), 1)

        client.click(window, 200, 140, loop["size"])
        clicked = self.server.wait_report(lambda f: f.get("kind") == "clicked", what="the click")
        self.assertTrue(clicked["isNull"])
        self.assertEqual(client.wait_handed_over(1), ["http://popup.example/after-click"])
        time.sleep(1.0)
        self.assertEqual(client.handed_over(), ["http://popup.example/after-click"])
        self.assertEqual(len(client.windows()), 1)
        self.assertTrue(client.running())


# The app's page: a text field, a frame of another host, and the case's own script.
HAND_OVER_APP = """<!doctype html><body style="margin:0">
<input id="field" style="position:absolute;left:20px;top:20px;width:300px;height:40px">
<iframe src="AWAY/frame" style="position:absolute;left:20px;top:100px;width:400px;height:200px;border:0"></iframe>
<script>
SCRIPT
addEventListener('load', function () {
  fetch('/report', {method: 'POST', body: JSON.stringify({kind: 'layout', size: [innerWidth, innerHeight]})});
});
</script></body>"""

HAND_OVER_FRAME = """<!doctype html><body style="margin:0">
<a id="mail" href="mailto:framed@x.test" style="display:block;width:200px;height:60px">mail</a>
<a id="blank" target="_blank" href="AWAY/blank">new tab</a>
<script>SCRIPT</script></body>"""

EVERY_400_MS = "setInterval(function () { %s }, 400);"

# (case, the app page's script, the frame's script, what the user does, what the
# system receives). Typing goes to the app's field; the frame's timer is no press
# of the frame's, so the user's typing earns it nothing.
HAND_OVER_CASES = [
    # Every repeat of the key reaches the page as a keydown with the engine's gesture.
    ("held-key", "var n = 0; addEventListener('keydown', function () { window.open('AWAY/key' + n++); });",
     "", "hold-key", ["AWAY/key0"]),
    ("frame-mail-timer", "", EVERY_400_MS % "location.href = 'mailto:timer@x.test';", "type", []),
    ("frame-leads-the-top", "", EVERY_400_MS % "top.location.href = 'AWAY/from-frame';", "type", []),
    ("frame-new-tab-timer", "", EVERY_400_MS % "document.getElementById('blank').click();", "type",
     []),
    ("frame-mail-clicked", "", "", "click-frame", ["mailto:framed@x.test"]),
]


class HandOvers(ClientTestCase):
    def run_case(self, page_script, frame_script, action):
        other = AppServer()
        self.addCleanup(other.close)
        away = f"http://localhost:{other.port}"
        other.page("/frame", HAND_OVER_FRAME.replace("SCRIPT", frame_script).replace("AWAY", away))
        self.server.page("/", HAND_OVER_APP.replace("SCRIPT", page_script).replace("AWAY", away))
        client = self.start(url=self.server.origin + "/")
        window = client.wait_window(timeout=45)
        layout = self.server.wait_report(lambda f: f.get("kind") == "layout", timeout=45,
                                         what="the layout")
        wait_until(lambda: other.requested("GET", "/frame"), what="the frame")
        size = layout["size"]
        if action == "click-frame":
            client.click(window, 60, 130, size)
        else:
            client.click(window, 170, 40, size)
        if action == "type":
            # Three seconds of typing: every 400 ms brings the frame's timer round.
            client.xdotool("type", "--delay", "100", "a" * 30)
        elif action == "hold-key":
            # One physical press; the display repeats the key while it is down.
            client.xdotool("keydown", "x")
            time.sleep(2.5)
            client.xdotool("keyup", "x")
        time.sleep(1.5)  # the hand-over's recorder runs asynchronously
        return client, away

    def test_a_hand_over_belongs_to_the_frame_and_the_press_that_earned_it(self):
        for case, page_script, frame_script, action, expected in HAND_OVER_CASES:
            with self.subTest(case=case):
                client, away = self.run_case(page_script, frame_script, action)
                if expected:
                    client.wait_handed_over(len(expected))
                    time.sleep(1.0)
                self.assertEqual(client.handed_over(), [e.replace("AWAY", away) for e in expected])
                self.assertTrue(client.running())
                client.close()


SANDBOX_USER = "quolvex-e2e"


def unprivileged_user():
    """The user that the sandbox scenario runs its client as, made when missing;
    None when the suite itself runs unprivileged."""
    if os.geteuid() != 0:
        return None
    try:
        pwd.getpwnam(SANDBOX_USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                        "--shell", "/usr/sbin/nologin", SANDBOX_USER], check=True, timeout=30)
    return SANDBOX_USER


def process_status(pid):
    with open(f"/proc/{pid}/status") as status:
        return dict(line.split(":", 1) for line in status.read().splitlines() if ":" in line)


def hidden_programs(*names):
    """A wrapper that runs the client in a mount namespace where `names` cannot be run."""
    mounts = " && ".join(f'mount --bind /dev/null "$(command -v {name})"' for name in names)
    return ["unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
            mounts + ' && exec "$@"', "sh"]


class WebProcessSandbox(ClientTestCase):
    """The client as it is meant to run, as a normal user: the engine runs each web
    process in its own mount namespace, where the user's HOME is not to be seen."""

    def start_as_user(self, **kwargs):
        """The client as the unprivileged user, in a HOME with a marker file, once its
        page has loaded; and the marker's path."""
        if os.path.exists("/.flatpak-info"):
            self.skipTest("/.flatpak-info on this host makes the engine believe it runs inside "
                          "Flatpak, where it starts no sandbox of its own")
        self.user = unprivileged_user()
        home = make_home()
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        marker = os.path.join(home, "marker-" + uuid.uuid4().hex + ".txt")
        with open(marker, "w") as f:
            f.write("in the user's HOME")
        self.server.page("/", "<!doctype html><p>app</p>" +
                         self.server.report_script("{kind: 'loaded'}"))
        client = self.start(url=self.server.origin + "/", home=home, user=self.user, **kwargs)
        self.server.wait_report(lambda f: f.get("kind") == "loaded", timeout=45, what="the page")
        return client, marker

    def assert_web_processes_sandboxed(self, client, marker):
        own = client.client_pid()
        web = settled_web_processes(own)
        self.assertTrue(web, "no web process")
        if self.user is not None:
            self.assertEqual(process_status(own)["Uid"].split()[0],
                             str(pwd.getpwnam(self.user).pw_uid))
        own_namespace = os.readlink(f"/proc/{own}/ns/mnt")
        # The client itself sees the marker through the same path: the check can tell.
        self.assertTrue(os.path.exists(f"/proc/{own}/root{marker}"))
        for pid in web:
            with self.subTest(web_process=pid):
                self.assertNotEqual(os.readlink(f"/proc/{pid}/ns/mnt"), own_namespace)
                self.assertFalse(os.path.exists(f"/proc/{pid}/root{marker}"))
                # Seccomp in filter mode.
                self.assertEqual(process_status(pid)["Seccomp"].strip(), "2")
        self.assertEqual(client.handed_over(), [])

    def test_the_web_process_cannot_see_the_users_home(self):
        client, marker = self.start_as_user()
        self.assert_web_processes_sandboxed(client, marker)

    def test_without_a_session_bus_the_client_starts_its_own_for_its_lifetime(self):
        # No bus in the environment and none in the runtime folder, as in an X
        # session over SSH, and no dbus-launch for GLib to start one through X11:
        # the engine's bus proxy would have nothing to proxy.
        hide = hidden_programs("dbus-launch") if os.geteuid() == 0 else []
        client, marker = self.start_as_user(no_bus=True, wrapper=hide)
        self.assert_web_processes_sandboxed(client, marker)
        buses = [pid for pid, name in descendants(client.client_pid()) if name == "dbus-daemon"]
        self.assertEqual(len(buses), 1, "one private bus")
        self.assertEqual(process_status(buses[0])["Uid"].split()[0],
                         process_status(client.client_pid())["Uid"].split()[0])
        said = client.stderr()
        for trap in ("Failed to fully launch dbus-proxy", "/.flatpak-info",
                     "Unable to acquire session bus"):
            self.assertNotIn(trap, said)

        client.key(client.wait_window(), "ctrl+q")
        self.assertEqual(client.wait_exit(timeout=30), 0)
        # The bus goes with the client: nothing of it is left running.
        def gone(pid):
            try:
                return process_status(pid)["State"].startswith("Z")
            except FileNotFoundError:
                return True
        wait_until(lambda: gone(buses[0]), timeout=10, what="the private bus to end")

    @unittest.skipUnless(os.geteuid() == 0, "hiding dbus-daemon needs a mount namespace")
    def test_without_a_session_bus_or_dbus_daemon_the_start_ends_saying_so(self):
        client = self.start(url=self.server.origin + "/", user=unprivileged_user(), no_bus=True,
                            wrapper=hidden_programs("dbus-launch", "dbus-daemon"))
        self.assertEqual(client.wait_exit(timeout=30), 101)
        self.assertIn("no dbus-daemon to start one", client.stderr())
        self.assertEqual(client.windows(), [])


CRASH_PAGE = """<!doctype html><body><script>
addEventListener('load', function () {
  fetch('/report', {method: 'POST', body: JSON.stringify({kind: 'loaded', id: Math.random(),
    desktop: window.__QUOLVEX_DESKTOP__ === true})});
});
</script></body>"""


class CrashedWebProcess(ClientTestCase):
    def test_the_client_survives_and_reloads_the_page(self):
        self.server.page("/", CRASH_PAGE)
        client = self.start(url=self.server.origin + "/")
        first = self.server.wait_report(lambda f: f.get("kind") == "loaded", what="the first load")
        for round_number in range(2):
            web = settled_web_processes(client.process.pid)
            loads_before = [f["id"] for f in self.server.reports if f.get("kind") == "loaded"]
            for pid in web:
                os.kill(pid, signal.SIGKILL)
            reloaded = self.server.wait_report(
                lambda f: f.get("kind") == "loaded" and f["id"] not in loads_before,
                timeout=30, what=f"the reload after crash {round_number + 1}")
            self.assertTrue(reloaded["desktop"])
            self.assertNotEqual(reloaded["id"], first["id"])
            self.assertTrue(client.running())
            self.assertEqual(len(client.windows()), 1)
            # A new web process serves the page; the old ones are gone.
            wait_until(lambda: [pid for pid, name in descendants(client.process.pid)
                                if name == "WebKitWebProces" and pid not in web],
                       what="a new web process")
        self.assertEqual(client.handed_over(), [])


if __name__ == "__main__":
    unittest.main()
