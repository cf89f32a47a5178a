"""Web view defaults: extra mouse buttons, downloads, edit keys, camera requests."""

import os
import subprocess
import time
import unittest

from page_helpers import downloaded_files, page, shown
from rig import ClientTestCase, holds_for, wait_until

DRAG_SOURCE = os.environ.get("QUOLVEX_DRAG_SOURCE", "")


def deny(client, dialog):
    """Clicks the prompt's deny button, the left one."""
    width, height = client.window_size(dialog)
    client.xdotool("mousemove", "--window", dialog, str(width // 4), str(height - 15), "click", "1")


class MouseButtons(ClientTestCase):
    def test_back_and_forward_buttons_reach_the_page_then_step_through_history(self):
        self.server.page("/", page("One", """<script>
addEventListener('load', function () {
  if (sessionStorage.getItem('left')) return;
  sessionStorage.setItem('left', '1');
  setTimeout(function () { location.href = '/two'; }, 300);
});
</script>"""))
        self.server.page("/two", page("Two", """
<div id="pad" style="position:fixed;inset:0"></div>
<script>
addEventListener('pageshow', function () {
  sessionStorage.setItem('twoShown', String(Number(sessionStorage.getItem('twoShown') || 0) + 1));
});
function seen(e) {
  // From its second showing on, the page keeps the back button for itself.
  var cancel = e.type === 'mouseup' && Number(sessionStorage.getItem('twoShown')) >= 2;
  if (cancel) e.preventDefault();
  report({kind: e.type, button: e.button, cancelable: e.cancelable, bubbles: e.bubbles,
          target: e.target.id, x: e.clientX, y: e.clientY, cancelled: cancel});
}
addEventListener('mousedown', seen);
addEventListener('mouseup', seen);
</script>"""))
        client = self.start(url=self.server.origin + "/")
        window = client.wait_window(timeout=45)
        wait_until(lambda: shown(self.server, "/two"), timeout=45, what="the second page")
        client.xdotool("mousemove", "--window", window, "300", "400")

        client.xdotool("click", "8")
        wait_until(lambda: len(shown(self.server, "/")) == 2, what="going back")
        down = self.server.wait_report(lambda f: f["kind"] == "mousedown", what="mousedown")
        up = self.server.wait_report(lambda f: f["kind"] == "mouseup", what="mouseup")
        for event in (down, up):
            self.assertEqual((event["button"], event["cancelable"], event["bubbles"]),
                             (3, True, True))
            self.assertEqual(event["target"], "pad")
        self.assertGreater(down["y"], 300)

        client.xdotool("click", "9")
        wait_until(lambda: len(shown(self.server, "/two")) == 2, what="going forward")

        client.xdotool("click", "8")
        self.server.wait_report(lambda f: f["kind"] == "mouseup" and f["cancelled"],
                                what="the cancelled mouseup")
        time.sleep(1.0)
        self.assertEqual(len(shown(self.server, "/")), 2, "a cancelled mouseup still went back")


DRAG_PAGE = """
<div id="item" draggable="true" style="position:fixed;left:100px;top:100px;width:150px;height:80px;background:#8cf">item</div>
<div id="zone" style="position:fixed;left:500px;top:300px;width:400px;height:300px;background:#fc8">zone</div>
<script>
var counts = {};
function count(e) { counts[e.type] = (counts[e.type] || 0) + 1; }
var item = document.getElementById('item'), zone = document.getElementById('zone');
item.addEventListener('dragstart', function (e) {
  count(e);
  e.dataTransfer.setData('text/plain', 'payload-' + Date.now());
});
['dragenter', 'dragover'].forEach(function (type) {
  addEventListener(type, function (e) { count(e); e.preventDefault(); });
});
addEventListener('drop', function (e) {
  e.preventDefault();
  report({kind: 'drop', counts: counts, text: e.dataTransfer.getData('text/plain'),
          files: e.dataTransfer.files.length, types: Array.from(e.dataTransfer.types)});
});
addEventListener('load', function () {
  function centre(el) { var r = el.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; }
  report({kind: 'layout', item: centre(item), zone: centre(zone), size: [innerWidth, innerHeight]});
});
setInterval(function () { report({kind: 'counts', counts: counts}); }, 500);
</script>"""


class Drops(ClientTestCase):
    def test_drags_inside_the_page_drop_and_drops_from_outside_are_refused(self):
        self.server.page("/", page("Drag", DRAG_PAGE))
        client = self.start(url=self.server.origin + "/")
        window = client.wait_window(timeout=45)
        layout = self.server.wait_report(lambda f: f["kind"] == "layout", timeout=45, what="the page")
        zone = client.screen_point(window, *layout["zone"], layout["size"])

        # From another program: a file and a line of text dragged onto the zone.
        marker = os.path.join(client.home, "dropped-file.txt")
        with open(marker, "w") as f:
            f.write("must not reach the page")
        source = subprocess.Popen([DRAG_SOURCE, marker], env=client.environment,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(source.wait, 10)
        self.addCleanup(source.terminate)
        source_window = wait_until(
            lambda: client.xdotool("search", "--onlyvisible", "--name", "^drag-source$",
                                   check=False).split(), what="the drag source")[0]
        client.xdotool("windowmove", "--sync", source_window, "1600", "950", check=False)
        client.xdotool("windowactivate", "--sync", source_window, check=False)
        geometry = dict(line.split("=", 1) for line in
                        client.xdotool("getwindowgeometry", "--shell", source_window).split()
                        if "=" in line)
        start = (int(geometry["X"]) + 100, int(geometry["Y"]) + 100)
        self.server.reports.clear()
        client.drag(start, zone)
        # The page keeps reporting its counts; several reports after the release
        # show no drag event at all.
        wait_until(lambda: len([f for f in self.server.reports if f["kind"] == "counts"]) >= 4,
                   what="the page's counts")
        self.assertFalse([f for f in self.server.reports if f["kind"] == "drop"])
        # Counts only grow, so any report that counted a drag event shows one, in
        # whatever order the reports arrived.
        self.assertEqual([f["counts"] for f in self.server.reports
                          if f["kind"] == "counts" and f["counts"]], [])

        # Inside the page: the engine's own drag and drop, with its data.
        item = client.screen_point(window, *layout["item"], layout["size"])
        client.drag(item, zone)
        drop = self.server.wait_report(lambda f: f["kind"] == "drop", what="the drop")
        self.assertTrue(drop["text"].startswith("payload-"), drop)
        self.assertEqual(drop["files"], 0)
        self.assertEqual(drop["counts"]["dragstart"], 1)
        self.assertGreaterEqual(drop["counts"]["dragover"], 1)
        self.assertTrue(client.running())


class Tooltips(ClientTestCase):
    # The whole page carries a title; it goes elsewhere once the server says so.
    TITLED = """<div title="Подсказка прежней страницы"
  style="position:fixed;left:0;top:0;right:0;bottom:0"></div>
<script>
setInterval(function () {
  fetch('/go').then(function (r) { if (r.ok) location.href = '/next'; });
}, 200);
</script>"""

    def test_a_pages_tooltip_ends_with_its_document(self):
        self.server.page("/", page("App", self.TITLED))
        self.server.page("/next", page("Next", """<div title="Подсказка новой страницы"
  style="position:fixed;left:0;top:600px;right:0;bottom:0"></div>"""))
        client = self.start(url=self.server.origin + "/")
        window = client.wait_window(timeout=45)
        wait_until(lambda: shown(self.server, "/"), timeout=45, what="the page")

        # A tooltip is a small window of the client's beside the pointer.
        def tooltips():
            return [w for w in client.windows() if w != window]
        client.xdotool("mousemove", "--window", window, "300", "300")
        client.xdotool("mousemove_relative", "--sync", "3", "3")
        tooltip = wait_until(tooltips, timeout=10, what="the tooltip")[0]
        width, height = client.window_size(tooltip)
        self.assertLess(width * height, 400 * 100)

        # The pointer stays where it is: only the document's going ends the tooltip.
        self.server.page("/go", "go")
        wait_until(lambda: shown(self.server, "/next"), timeout=20, what="the next page")
        wait_until(lambda: not tooltips(), timeout=5, what="the tooltip to go")
        holds_for(lambda: not tooltips(), 2, what="no tooltip on the next page")
        # The next page's own tooltips still show.
        client.xdotool("mousemove", "--window", window, "300", "700")
        client.xdotool("mousemove_relative", "--sync", "3", "3")
        wait_until(tooltips, timeout=10, what="the next page's tooltip")


class PageDefaults(ClientTestCase):
    def test_downloads_write_nothing_and_leave_the_page(self):
        marker = b"QUOLVEX-DOWNLOAD-MARKER-7f3c"
        no_store = {"Cache-Control": "no-store"}
        self.server.page("/file.bin", marker * 100, "application/octet-stream", no_store)
        self.server.page("/report.pdf", marker * 100, "application/x-quolvex-unknown",
                         dict(no_store, **{"Content-Disposition": 'attachment; filename="r.pdf"'}))
        self.server.page("/", page("App", """<a id="d" href="/file.bin" download="saved.bin">x</a>
<script>
addEventListener('load', function () {
  if (sessionStorage.getItem('started')) { report({kind: 'reloaded'}); return; }
  sessionStorage.setItem('started', '1');
  document.getElementById('d').click();
  setTimeout(function () { location.href = '/report.pdf'; }, 800);
  setTimeout(function () { report({kind: 'still-here'}); }, 2500);
});
</script>"""))
        client = self.start(url=self.server.origin + "/")
        client.wait_window(timeout=45)
        self.server.wait_report(lambda f: f["kind"] == "still-here", timeout=45, what="the page after both")
        self.assertTrue(self.server.requested("GET", "/report.pdf"))
        self.assertEqual(len(shown(self.server, "/")), 1)
        time.sleep(0.5)

        self.assertEqual(downloaded_files(client.home, marker,
                                          ("saved.bin", "file.bin", "r.pdf", "report.pdf")), [])
        self.assertTrue(client.running())


    def test_edit_keys_reach_the_page_first_and_then_edit_it(self):
        self.server.page("/", page("App", """<input id="i" value="hello">
<script>
var input = document.getElementById('i');
input.focus();
input.select();
addEventListener('keydown', function (e) {
  if (e.ctrlKey && e.key.length === 1) report({kind: 'key', key: e.key});
  // A page can keep a key for itself.
  if (e.ctrlKey && e.key === 'a') e.preventDefault();
});
input.addEventListener('input', function () { report({kind: 'value', value: input.value}); });
report({kind: 'ready'});
</script>"""))
        client = self.start(url=self.server.origin + "/")
        window = client.wait_window(timeout=45)
        self.server.wait_report(lambda f: f["kind"] == "ready", timeout=45, what="the page")

        def values():
            with self.server._lock:
                return [f["value"] for f in self.server.reports if f["kind"] == "value"]

        for keys, expected in (("ctrl+x", [""]), ("ctrl+z", ["", "hello"]),
                               ("ctrl+shift+z", ["", "hello", ""])):
            client.xdotool("key", "--clearmodifiers", "--window", window, keys)
            wait_until(lambda: values() == expected, timeout=10, what=f"{keys}: {expected}")
        client.xdotool("key", "--clearmodifiers", "--window", window, "ctrl+a")
        self.server.wait_report(lambda f: f["kind"] == "key" and f["key"] == "a", what="Control+A")
        keys = [f["key"].lower() for f in self.server.reports if f["kind"] == "key"]
        self.assertEqual(keys, ["x", "z", "z", "a"])

    def test_camera_and_microphone_requests_ask_the_user_each_time(self):
        self.server.page("/", page("App", """<script>
function ask(constraints) {
  navigator.mediaDevices.getUserMedia(constraints).then(
    function (stream) {
      report({kind: 'media', granted: true, tracks: stream.getTracks().map(function (t) {
        return t.kind; })});
    },
    function (e) {
      report({kind: 'media', granted: false, name: e.name});
      ask({audio: true});  // then the microphone
    });
}
ask({video: true});
</script>"""))
        client = self.start(url=self.server.origin + "/",
                            env={"QUOLVEX_DEV_MOCK_CAPTURE_DEVICES": "1"})
        client.wait_window(timeout=45)
        dialog = client.wait_window("^Запрос доступа$", timeout=45)
        # Nothing is decided before the user answers.
        time.sleep(0.5)
        self.assertFalse([f for f in self.server.reports if f["kind"] == "media"])
        # Denied with the dialog's left button: a key could repeat under load and answer
        # the next prompt too.
        deny(client, dialog)
        answer = self.server.wait_report(lambda f: f["kind"] == "media", what="the answer")
        self.assertEqual((answer["granted"], answer.get("name")), (False, "NotAllowedError"))

        # The second request, for the microphone, is allowed with the dialog's right button,
        # which takes clicks only after a short delay: click until it does. The first
        # dialog's window may linger a moment, so the new one is told apart from it.
        first_dialog = dialog
        dialog = wait_until(lambda: [w for w in client.windows("^Запрос доступа$") if w != first_dialog],
                            timeout=20, what="the second dialog")[0]
        width, height = client.window_size(dialog)

        def allowed():
            # In from outside each time: GTK picks the button anew on entering, not when
            # it wakes under a pointer that stays put.
            client.xdotool("mousemove", "--window", dialog, str(width // 2), "2", check=False)
            client.xdotool("mousemove", "--window", dialog, str(width * 3 // 4), str(height - 15),
                           "click", "1", check=False)
            return [f for f in self.server.reports if f["kind"] == "media" and f["granted"]]
        granted = wait_until(allowed, timeout=20, interval=0.3, what="the allowed request")[0]
        self.assertEqual(granted["tracks"], ["audio"])
        wait_until(lambda: client.windows("^Запрос доступа$") == [], timeout=10,
                   what="the dialog to close")

    def test_one_prompt_at_a_time_and_the_allow_button_wakes_late(self):
        # The engine hands the client one request of a page at a time, but a page that
        # goes elsewhere leaves its prompt up: the next page's request then comes while
        # a prompt is open and is denied at once, with no second prompt beside the first.
        # Once the test says so (/go answers), that page asks for the camera.
        self.server.page("/", page("App", """<script>
navigator.mediaDevices.getUserMedia({video: true});
setTimeout(function () { location.href = '/next'; }, 1000);
</script>"""))
        self.server.page("/next", page("Next", """<script>
function ask(constraints, then) {
  navigator.mediaDevices.getUserMedia(constraints).then(
    function () { report({kind: 'media', asked: Object.keys(constraints), granted: true}); },
    function (e) {
      report({kind: 'media', asked: Object.keys(constraints), granted: false, name: e.name});
      if (then) then();
    });
}
ask({audio: true}, function wait() {
  fetch('/go').then(function (answer) {
    if (answer.ok) ask({video: true}); else setTimeout(wait, 200);
  });
});
</script>"""))
        # The allow button's delay is stretched so that the click below surely falls in it.
        client = self.start(url=self.server.origin + "/",
                            env={"QUOLVEX_DEV_MOCK_CAPTURE_DEVICES": "1",
                                 "QUOLVEX_DEV_CAPTURE_ALLOW_DELAY_MS": "30000"})
        client.wait_window(timeout=45)
        first = client.wait_window("^Запрос доступа$", timeout=45)
        refused = self.server.wait_report(lambda f: f["kind"] == "media", timeout=30,
                                          what="the next page's request answered")
        self.assertEqual((refused["asked"], refused["granted"], refused["name"]),
                         (["audio"], False, "NotAllowedError"))
        self.assertEqual(client.windows("^Запрос доступа$"), [first])

        # Once the open prompt is answered, the next request gets one of its own.
        deny(client, first)
        self.server.page("/go", "go", content_type="text/plain")
        second = wait_until(lambda: [w for w in client.windows("^Запрос доступа$") if w != first],
                            timeout=20, what="the second prompt")[0]
        with self.server._lock:
            answered = len(self.server.reports)

        # A click on its allow button while it is still inactive decides nothing.
        width, height = client.window_size(second)
        client.xdotool("mousemove", "--window", second, str(width * 3 // 4), str(height - 15),
                       "click", "1", check=False)
        holds_for(lambda: len(self.server.reports) == answered and
                  client.windows("^Запрос доступа$") == [second], 2.0,
                  what="the prompt open and its request unanswered")

        deny(client, second)
        last = self.server.wait_report(lambda f: f["kind"] == "media" and f["asked"] == ["video"],
                                       what="the answer of the prompt")
        self.assertEqual((last["granted"], last["name"]), (False, "NotAllowedError"))
        self.assertFalse(any(f.get("granted") for f in self.server.reports))

if __name__ == "__main__":
    unittest.main()
