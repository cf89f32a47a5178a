"""Start-up, the application URL and the main window."""

import time
import unittest

from rig import RELEASE_BINARY, AppServer, ClientTestCase, MapWatch, descendants, wait_until

HTTPS_MESSAGE = "QUOLVEX_URL must be HTTPS (HTTP is allowed only for localhost in debug builds)"
SETUP_PREFIX = "Failed to setup app: error encountered during setup hook: "

SIZE_REPORTER = """<!doctype html><title>App</title>
<script>
function report(kind) {
  fetch('/report', {method: 'POST', body: JSON.stringify(
    {kind: kind, width: innerWidth, height: innerHeight, history: history.length})});
}
report('load');
addEventListener('resize', function () { report('resize'); });
</script>"""


class MainWindow(ClientTestCase):
    def test_one_window_with_content_area_and_minimum(self):
        self.server.page("/", SIZE_REPORTER)
        # Arguments on the command line change nothing.
        client = self.start(url=self.server.origin + "/", args=("--unknown-option", "file.txt"))
        window = client.wait_window()
        first = self.server.wait_report(lambda f: f["kind"] == "load", what="the app page")
        self.assertEqual((first["width"], first["height"]), (1440, 900))
        self.assertEqual(len(client.windows()), 1)
        self.assertEqual(len(client.windows(".")), 1, "the client opened another window")

        client.xdotool("windowsize", window, "600", "400")
        wait_until(lambda: client.window_size(window)[0] >= 1080, what="the minimum size")
        width, height = client.window_size(window)
        self.assertGreaterEqual(width, 1080)
        self.assertGreaterEqual(height, 680)
        self.assertTrue(client.running())

    def test_dev_build_takes_loopback_http_and_reduces_it_to_the_origin(self):
        self.server.page("/", SIZE_REPORTER)
        client = self.start(url=f"  {self.server.origin}/some/path?q#f\n")
        self.server.wait_report(lambda f: f["kind"] == "load", what="the app page")
        self.assertTrue(self.server.requested("GET", "/"))
        paths = [path for _, path in self.server.requests]
        self.assertFalse(any(p.startswith("/some/path") or "?q" in p for p in paths), paths)
        self.assertTrue(client.running())


    def test_the_application_takes_over_the_startup_page_web_process(self):
        self.server.page("/", SIZE_REPORTER)
        client = self.start(url=self.server.origin + "/")
        web_processes = set()

        def loaded():
            web_processes.update(pid for pid, name in descendants(client.process.pid)
                                 if name.startswith("WebKitWebProces"))
            return self.server.reports or None
        wait_until(loaded, timeout=30, interval=0.02, what="the app page")
        settled = time.monotonic() + 1.5
        while time.monotonic() < settled:
            loaded()
            time.sleep(0.05)
        self.assertEqual(len(web_processes), 1, "a web process was launched for the app page")

    def test_dev_build_goes_to_ipv6_loopback(self):
        server = AppServer(host="::1")
        self.addCleanup(server.close)
        server.page("/", SIZE_REPORTER)
        client = self.start(url=server.origin + "/")
        server.wait_report(lambda f: f["kind"] == "load", timeout=45, what="the app page at [::1]")
        self.assertTrue(client.running())


class NoDisplay(ClientTestCase):
    def test_without_a_display_the_start_fails_with_101_and_says_why(self):
        for display in ("", ":97"):
            with self.subTest(display=display):
                client = self.start(url=self.server.origin + "/",
                                    env={"DISPLAY": display, "WAYLAND_DISPLAY": ""})
                self.assertEqual(client.wait_exit(), 101)
                lines = [line for line in client.stderr().splitlines()
                         if line and not line.startswith("dbus-daemon")]
                self.assertTrue(lines, "nothing said")
                self.assertTrue(lines[-1].startswith("failed to run Quolvex desktop application: "),
                                lines)
                self.assertEqual(self.server.requests, [])


class RejectedUrl(ClientTestCase):
    CASES = [
        ("", "relative URL without a base"),
        ("   ", "relative URL without a base"),
        ("https://", "empty host"),
        ("https://example.com:99999/", "invalid port number"),
        ("ftp://example.com/", HTTPS_MESSAGE),
        ("http://example.com/", HTTPS_MESSAGE),
        ("example.com:8080", HTTPS_MESSAGE),
        # Loopback http with user information: the startup page would not go there.
        ("http://user:pw@127.0.0.1:9/", HTTPS_MESSAGE),
    ]

    def test_rejected_url_ends_with_101_and_no_window(self):
        for value, message in self.CASES:
            with self.subTest(value=value):
                watch = MapWatch()
                self.addCleanup(watch.close)
                client = self.start(url=value)
                self.assertEqual(client.wait_exit(), 101)
                self.assertIn(SETUP_PREFIX + message + "\n", client.stderr())
                self.assertEqual(watch.mapped(), [], "a window was mapped")
                watch.close()

    def test_release_build_refuses_loopback_http(self):
        client = self.start(binary=RELEASE_BINARY, url=self.server.origin + "/some/path?q")
        self.assertEqual(client.wait_exit(), 101)
        self.assertIn(SETUP_PREFIX + HTTPS_MESSAGE, client.stderr())
        self.assertEqual(self.server.requests, [])


if __name__ == "__main__":
    unittest.main()
