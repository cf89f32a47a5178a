"""The app's document sent elsewhere or answered without a page: a redirect to another
host, a 204, a file. The window says so on the client's own page, never stays on the
startup card, sends nothing to the other host and hands nothing over without a press."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from page_helpers import downloaded_files, page, shown
from rig import AppServer, ClientTestCase, holds_for, wait_until

REPORTING = {"QUOLVEX_DEV_REPORT_FAILURE_PAGE": "1"}
# Timed retries would ask the server again and again; these scenarios count its requests.
NO_TIMED_RETRY = dict(REPORTING, QUOLVEX_DEV_NO_TIMED_RETRY="1")

MARKER = b"QUOLVEX-NO-PAGE-MARKER-51ad"


class RedirectAwayTest(ClientTestCase):

    def setUp(self):
        super().setUp()
        # Another host as the engine sees it: another loopback address, another port.
        self.other = AppServer(host="127.0.0.2")
        self.addCleanup(self.other.close)
        self.other.page("/login", "<!doctype html><p>sign on</p>")

    def wait_failure_page(self, client, count=1, timeout=30):
        def reports():
            found = client.stdout_lines("failure-page")
            return len(found) >= count and found
        return wait_until(reports, timeout=timeout, what=f"failure page report {count}")[count - 1]

    def assert_nothing_written(self, client):
        self.assertEqual(downloaded_files(client.home, MARKER), [])

    def test_the_first_load_sent_elsewhere_or_answered_without_a_page_is_told(self):
        sign_on = self.other.origin + "/login?next=/"
        # (case, how the server answers GET /, kind, title, words of the status naming the
        # app's {host}, offered address)
        cases = [
            ("redirect", lambda s: s.redirects.__setitem__("/", sign_on), "redirected",
             "Сервер направил на другой адрес",
             "«{host}» отправил приложение на другой адрес: «127.0.0.2:%d»" % self.other.port,
             sign_on),
            ("no-content", lambda s: s.statuses.__setitem__("/", 204), "no-page",
             "Сервер не прислал страницу", "«{host}» ответил кодом 204 без содержимого", ""),
            ("attachment", lambda s: s.page("/", MARKER, "text/html", {
                "Content-Disposition": 'attachment; filename="app.html"'}), "no-page",
             "Сервер прислал файл вместо страницы", "«{host}» прислал файл (text/html)", ""),
            ("octet-stream", lambda s: s.page("/", MARKER, "application/octet-stream"), "no-page",
             "Сервер прислал файл вместо страницы",
             "«{host}» прислал файл (application/octet-stream)", ""),
        ]
        for case, answer, kind, title, words, offered in cases:
            with self.subTest(case=case):
                server = AppServer()
                self.addCleanup(server.close)
                answer(server)
                host = f"127.0.0.1:{server.port}"
                client = self.start(url=server.origin + "/", env=NO_TIMED_RETRY)
                shown_page = self.wait_failure_page(client)
                self.assertEqual(shown_page["href"], "quolvex://localhost/failure.html")
                self.assertEqual(shown_page["kind"], kind)
                self.assertEqual(shown_page["title"], title)
                self.assertIn(words.format(host=host), shown_page["status"])
                self.assertEqual(shown_page["button"], "Повторить")
                self.assertEqual(shown_page["openAddress"], offered)
                self.assertEqual(shown_page["open"], "Открыть в браузере" if offered else None)
                # In the startup page's place, with no way back to it.
                self.assertEqual(shown_page["history"], 1)
                holds_for(lambda: client.handed_over() == [], 1.5, what="nothing handed over")
                self.assertEqual(server.requests, [("GET", "/")])
                self.assertEqual(self.other.requests, [])
                self.assert_nothing_written(client)
                client.close()

    def test_the_second_button_hands_the_address_over_once_per_press_and_retry_loads_the_app(self):
        sign_on = self.other.origin + "/login?next=/"
        self.server.redirects["/"] = sign_on
        client = self.start(url=self.server.origin + "/", env=NO_TIMED_RETRY)
        window = client.wait_window(timeout=45)
        shown_page = self.wait_failure_page(client)
        size = (shown_page["width"], shown_page["height"])
        holds_for(lambda: client.handed_over() == [], 2.0, what="nothing handed over unasked")

        client.click(window, shown_page["openX"], shown_page["openY"], size)
        client.wait_handed_over(1)
        holds_for(lambda: client.handed_over() == [sign_on], 2.0, what="one hand-over per press")
        client.click(window, shown_page["openX"], shown_page["openY"], size)
        client.wait_handed_over(2)
        time.sleep(1.0)
        self.assertEqual(client.handed_over(), [sign_on, sign_on])
        self.assertEqual(self.other.requests, [], "the window never asked the other host")

        # «Повторить» asks for the app's address again; sent away again, the press that
        # asked for it hands nothing over.
        client.click(window, shown_page["buttonX"], shown_page["buttonY"], size)
        again = self.wait_failure_page(client, count=2)
        self.assertEqual((again["kind"], again["openAddress"]), ("redirected", sign_on))
        holds_for(lambda: client.handed_over() == [sign_on, sign_on], 2.0,
                  what="nothing handed over for «Повторить»")
        self.assertEqual(self.server.requests, [("GET", "/"), ("GET", "/")])

        # The server has come round: «Повторить» asks for the app's address, not the other host.
        del self.server.redirects["/"]
        self.server.page("/", page("App"))
        client.click(window, shown_page["buttonX"], shown_page["buttonY"], size)
        wait_until(lambda: shown(self.server, "/"), timeout=20, what="the app after «Повторить»")
        self.assertEqual(client.handed_over(), [sign_on, sign_on])
        self.assertEqual(self.other.requests, [])
        self.assertEqual(len(client.windows()), 1)

    def test_the_apps_document_redirected_away_later_without_a_press(self):
        """The app's own script reloads a page that the server now sends to a sign-on
        host (a session that ran out): the failure page, not a window stuck where it was,
        and no loop: with timed retries on, the page waits for «Повторить»."""
        self.server.redirects["/later"] = self.other.origin + "/login"
        self.server.page("/", page("App", """<script>
addEventListener('load', function () {
  if (sessionStorage.getItem('left')) { report({kind: 'back'}); return; }
  sessionStorage.setItem('left', '1');
  setTimeout(function () { location.href = '/later'; }, 300);
});
</script>"""))
        client = self.start(url=self.server.origin + "/", env=REPORTING)
        window = client.wait_window(timeout=45)
        shown_page = self.wait_failure_page(client)
        self.assertEqual(shown_page["kind"], "redirected")
        # Longer than the first timed retry of a failure that can pass (2 s).
        holds_for(lambda: self.server.requests.count(("GET", "/later")) == 1 and
                  len(client.stdout_lines("failure-page")) == 1, 5.0,
                  what="the redirect asked once, the page filled once")
        self.assertEqual(shown_page["host"], f"127.0.0.2:{self.other.port}")
        self.assertIn(f"Сервер «127.0.0.1:{self.server.port}» отправил приложение",
                      shown_page["status"])
        self.assertEqual(shown_page["openAddress"], self.other.origin + "/login")
        holds_for(lambda: client.handed_over() == [], 1.5, what="nothing handed over unasked")
        self.assertEqual(self.other.requests, [])

        # «Повторить» goes back to the application's address.
        client.click(window, shown_page["buttonX"], shown_page["buttonY"],
                     (shown_page["width"], shown_page["height"]))
        self.server.wait_report(lambda f: f.get("kind") == "back", timeout=20, what="the app again")
        self.assertEqual(client.handed_over(), [])
        self.assertEqual(self.other.requests, [])

    def test_a_port_the_engine_refuses_gets_the_clients_page_naming_it(self):
        """The engine never connects to some ports (1, 25 and the like): at start and
        after a redirect there, the client's page names the port, not the engine's own
        English page and not a startup card left up for good."""
        # (case, the application URL, how the server answers GET /)
        cases = [
            ("at start", "http://127.0.0.1:1/", None),
            ("redirect", None, lambda s: s.redirects.__setitem__("/", "http://127.0.0.1:1/x")),
        ]
        for case, url, answer in cases:
            with self.subTest(case=case):
                server = AppServer()
                self.addCleanup(server.close)
                if answer:
                    answer(server)
                client = self.start(url=url or server.origin + "/", env=NO_TIMED_RETRY)
                shown_page = self.wait_failure_page(client)
                self.assertEqual(shown_page["kind"], "restricted-port")
                self.assertEqual(shown_page["title"], "Порт закрыт")
                self.assertIn("«127.0.0.1:1»: порт 1 закрыт", shown_page["status"])
                self.assertEqual(shown_page["button"], "Повторить")
                self.assertEqual(shown_page["history"], 1)
                holds_for(lambda: client.handed_over() == [], 1.0, what="nothing handed over")
                client.close()
    def test_no_flat_frame_between_the_app_and_the_clients_page(self):
        """Into a new web process the engine shows nothing until its first frame: the
        window's own background, one flat colour, between the app and the client's page.
        Each way is watched frame by frame (a capture every few tens of milliseconds)."""
        self.server.redirects["/later"] = self.other.origin + "/login"
        self.server.page("/", page("App", """<h1 style="font-size:60px">The app</h1><script>
addEventListener('load', function () {
  if (!sessionStorage.getItem('left')) {
    sessionStorage.setItem('left', '1');
    setTimeout(function () { location.href = '/later'; }, 1500);
  }
});
</script>"""))
        client = self.start(url=self.server.origin + "/", env=REPORTING)
        window = client.wait_window(timeout=45)
        wait_until(lambda: shown(self.server, "/"), timeout=45, what="the app")
        # To the client's page: the app's script goes where the server sends it away.
        flat = flat_frames(client, window, lambda: client.stdout_lines("failure-page"),
                           "the client's page")
        self.assertEqual(flat, [], "flat frames on the way to the client's page")
        # And back: «Повторить» once the server answers again.
        del self.server.redirects["/later"]
        shown_page = self.wait_failure_page(client)
        client.click(window, shown_page["buttonX"], shown_page["buttonY"],
                     (shown_page["width"], shown_page["height"]))
        flat = flat_frames(client, window, lambda: len(shown(self.server, "/")) >= 2, "the app")
        self.assertEqual(flat, [], "flat frames on the way back to the app")


def flat_frames(client, window, arrived, what, after=1.5):
    """Captures the window's page area as fast as `xwd` allows until `arrived()` holds and
    `after` seconds more; returns the times of the captures that are one flat colour."""
    folder = tempfile.mkdtemp(prefix="frames-")
    captures, started, done = [], time.monotonic(), None
    while done is None or time.monotonic() < done + after:
        if done is None and arrived():
            done = time.monotonic()
        if time.monotonic() - started > 30:
            raise AssertionError(f"timed out after 30 s waiting for {what}")
        path = os.path.join(folder, f"{len(captures):04d}.xwd")
        subprocess.run(["xwd", "-id", window, "-silent", "-out", path], env=client.environment,
                       check=True, timeout=10)
        captures.append((time.monotonic() - started, path))
    flat = []
    width, height = client.window_size(window)
    for moment, path in captures:
        # Below the menu bar, whatever the window's size.
        data = subprocess.run(["convert", path, "-crop", f"{width}x{height - 60}+0+60",
                               "+repage", "-depth", "8", "rgb:-"], capture_output=True,
                              check=True, timeout=30).stdout
        if len({data[i:i + 3] for i in range(0, len(data) - 2, 3 * 97)}) <= 1:
            flat.append(round(moment, 2))
    shutil.rmtree(folder, ignore_errors=True)
    return flat


if __name__ == "__main__":
    unittest.main()
