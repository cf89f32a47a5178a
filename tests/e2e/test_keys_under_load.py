"""A backlog never changes what keys mean: with the machine busy, every typed key
reaches the page once and in order, and a burst of zoom keys leaves the zoom where
the same keys leave it on a quiet machine."""

import os
import signal
import subprocess

from rig import ClientTestCase, wait_until

PAGE = """<!doctype html><meta charset="utf-8"><title>Keys</title>
<style>html, body { margin: 0 } textarea { display: block; width: 100vw; height: 100vh;
box-sizing: border-box; margin: 0 }</style>
<textarea id="box" autofocus></textarea>
<script>
var downs = [];
box.addEventListener('keydown', function (e) { if (e.key.length === 1) downs.push(e.key); });
// F2 asks for what the keys before it have left: the text, each key seen, the width.
addEventListener('keydown', function (e) {
  if (e.key !== 'F2') return;
  fetch('/report', {method: 'POST', body: JSON.stringify(
      {kind: 'state', text: box.value, downs: downs.join(''), width: innerWidth})});
});
addEventListener('load', function () {
  box.focus();
  fetch('/report', {method: 'POST', body: JSON.stringify({kind: 'loaded'})});
});
</script>"""

TEXT = "backlog0keys9arrive1once2each3in4order5whatever6the7load8is"
# From level 1, 40 steps in give 9 and 20 steps out 5: innerWidth 1440 / 5. A step
# taken twice would reach the limit 10 on the way in and end elsewhere.
ZOOM_KEYS = ["ctrl+equal"] * 40 + ["ctrl+minus"] * 20


class KeysUnderLoad(ClientTestCase):
    def busy(self, count=2):
        """`count` busy loops for the rest of the test: a backlog on two cores."""
        for _ in range(count):
            loop = subprocess.Popen(["sh", "-c", "while :; do :; done"], start_new_session=True)
            self.addCleanup(loop.wait, 5)
            self.addCleanup(os.killpg, loop.pid, signal.SIGKILL)

    def state(self, client, window):
        """The page's answer to F2, once every key sent before it has been handled."""
        with self.server._lock:
            since = len(self.server.reports)
        client.xdotool("key", "F2")

        def answer():
            with self.server._lock:
                return [f for f in self.server.reports[since:] if f.get("kind") == "state"]
        return wait_until(answer, timeout=90, what="the page's state")[0]

    def open(self):
        self.server.page("/", PAGE)
        client = self.start(url=self.server.origin + "/")
        window = client.wait_window(timeout=45)
        self.server.wait_report(lambda f: f.get("kind") == "loaded", timeout=45, what="the page")
        # Keys go through XTEST to the focused window, as a keyboard's do.
        client.xdotool("windowfocus", "--sync", window, check=False)
        client.xdotool("mousemove", "--window", window, "400", "400", "click", "1")
        return client, window

    def test_typed_keys_arrive_once_each_in_order_under_load(self):
        client, window = self.open()
        self.busy()
        client.xdotool("type", "--delay", "15", TEXT)
        state = self.state(client, window)
        self.assertEqual(state["downs"], TEXT)
        self.assertEqual(state["text"], TEXT)

    def test_a_zoom_burst_under_load_ends_where_it_ends_at_rest(self):
        client, window = self.open()
        # At rest: one key at a time, each handled before the next is sent.
        for key in ZOOM_KEYS:
            client.xdotool("key", key)
            self.state(client, window)
        at_rest = self.state(client, window)["width"]
        self.assertEqual(at_rest, 288)
        client.xdotool("key", "ctrl+0")
        self.assertEqual(self.state(client, window)["width"], 1440)

        self.busy()
        client.xdotool("key", "--delay", "5", *ZOOM_KEYS)
        self.assertEqual(self.state(client, window)["width"], at_rest)
