"""The startup page in the real engine: its status line, the replacement, the
policy it is served with, and how it looks."""

import base64
import json
import socket
import subprocess
import unittest

from rig import PAGE_HOST, PAGE_HOST_CSP, AppServer, ClientTestCase, host_page, wait_until

CONNECTING = "Подключаемся к {}…"
GENERIC = "Подключаемся к серверу…"
UNKNOWN = "Не удалось определить адрес сервера."


class StatusLine(unittest.TestCase):
    CASES = [
        # (target, expected status, expected navigation or None)
        ("https://example.com/", CONNECTING.format("example.com"), "https://example.com/"),
        (" \n HTTPS://Example.COM:8443/x  ", CONNECTING.format("example.com:8443"),
         "https://example.com:8443/x"),
        ("https://example.com:443/", CONNECTING.format("example.com"), "https://example.com/"),
        ("http://localhost:3000/", CONNECTING.format("localhost:3000"), "http://localhost:3000/"),
        ("http://127.0.0.1", CONNECTING.format("127.0.0.1"), "http://127.0.0.1/"),
        ("HTTP://LOCALHOST/", CONNECTING.format("localhost"), "http://localhost/"),
        ("https://", GENERIC, None),
        ("http://localhost.example.com/", UNKNOWN, None),
        ("http://localhost:abc/", UNKNOWN, None),
        ("http://example.com/", UNKNOWN, None),
        ("", UNKNOWN, None),
        (None, UNKNOWN, None),
    ]

    def test_each_kind_of_target(self):
        for target, status, navigation in self.CASES:
            with self.subTest(target=target):
                navigated, shown = host_page(PAGE_HOST, target)
                self.assertEqual(shown, status)
                self.assertEqual(navigated, navigation)


# A 1 x 1 GIF, served over http by a live loopback server: without the policy it loads.
PIXEL = base64.b64decode("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7")

# Adds an image from `url` and waits (bounded) until it has loaded or failed and its
# violation, if any, has been recorded.
HTTP_IMAGE = """new Promise(function (done) {
    var image = new Image(), settled = false, started = Date.now();
    image.onload = image.onerror = function () { settled = true; };
    image.src = %s;
    document.body.appendChild(image);
    (function look() {
        var blocked = (window.violations || []).some(function (v) { return v.startsWith('img-src'); });
        if ((settled && blocked) || Date.now() - started > 3000) done(image.naturalWidth);
        else setTimeout(look, 20);
    })();
})"""


class Policy(unittest.TestCase):
    def test_built_in_pages_are_held_to_their_policy(self):
        server = AppServer()
        self.addCleanup(server.close)
        server.page("/pixel.gif", PIXEL, content_type="image/gif")
        image_url = server.origin + "/pixel.gif"
        _, facts = host_page(PAGE_HOST_CSP, expression=f"""[
            document.getElementById('data-image').naturalWidth,
            await {HTTP_IMAGE % json.dumps(image_url)},
            document.documentElement.dataset.inline || null,
            window.violations || null]""", wait_ms=800)
        data_width, http_width, inline, violations = facts
        self.assertEqual(data_width, 1, "the data: image did not load")
        self.assertEqual(http_width, 0, "the http image loaded")
        self.assertEqual(server.requests, [], "the http image was requested")
        self.assertIsNone(inline, "an inline script without a hash ran")
        self.assertIsNotNone(violations, "the page's own script did not run")
        self.assertIn("img-src " + image_url, violations)
        self.assertTrue(any(v.startswith("script-src") for v in violations), violations)


class StartupCard(ClientTestCase):
    def test_the_window_paints_the_startup_card(self):
        # A server that accepts and never answers keeps the startup page on screen.
        silent = socket.socket()
        silent.bind(("127.0.0.1", 0))
        silent.listen()
        self.addCleanup(silent.close)
        port = silent.getsockname()[1]
        client = self.start(url=f"http://127.0.0.1:{port}/")
        window = client.wait_window()

        def card_painted():
            path = client.screenshot(window, "startup-card.png")
            histogram = subprocess.run(
                ["convert", path, "-format", "%c", "histogram:info:-"], capture_output=True,
                text=True, timeout=30).stdout.upper()
            # The brand mark (#17191D) and the page background (#F4F6F9 family).
            dark = [line for line in histogram.splitlines() if "#17191D" in line]
            return dark and int(dark[0].split(":")[0]) > 1500
        wait_until(card_painted, timeout=20, interval=0.5, what="the startup card")
        self.assertTrue(client.running())

    def test_the_connection_opens_while_the_card_shows_and_the_page_is_asked_for_once(self):
        self.server.page("/", "<!doctype html><title>App</title>" +
                         self.server.report_script("{kind: 'shown'}"))
        client = self.start(url=self.server.origin + "/")
        self.server.wait_report(timeout=45, what="the app page")
        with self.server._lock:
            accepted, arrived = list(self.server.accepted), list(self.server.arrived)
            gets = [r for r in self.server.requests if r == ("GET", "/")]
        self.assertEqual(len(gets), 1, "the app's document was asked for more than once")
        # Opened as the card appears, ahead of the navigation after its pause; a
        # connection opened for the request itself carries it within a millisecond.
        self.assertLess(accepted[0], arrived[0] - 0.03, "no connection ahead of the request")
        self.assertTrue(client.running())


if __name__ == "__main__":
    unittest.main()
