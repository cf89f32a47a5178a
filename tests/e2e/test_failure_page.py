"""The client's own failure page: an unreachable server, a refused certificate, a server
answering with a gateway's error and a page that keeps crashing; retrying by the button and
by itself, and what the page shows meanwhile; what the history keeps. Also the startup
card of a server that keeps silent."""

import os
import re
import socket
import signal
import subprocess
import tempfile
import email.utils
import sys
import time
import shutil
import unittest

from page_helpers import page, shown, settled_web_processes
from rig import (PAGE_HOST, AppServer, ClientTestCase, free_port, holds_for, host_page,
                 self_signed_certificate, wait_until)

REPORTING = {"QUOLVEX_DEV_REPORT_FAILURE_PAGE": "1"}

# The app page reports its history length with every showing.
APP = page("App", """<script>
addEventListener('pageshow', function () { report({kind: 'history', length: history.length}); });
</script>""")


class FailurePageTest(ClientTestCase):

    def failure_pages(self, client):
        return client.stdout_lines("failure-page")

    def wait_failure_page(self, client, count=1, timeout=45):
        return wait_until(lambda: len(self.failure_pages(client)) >= count and self.failure_pages(client),
                          timeout=timeout, what=f"failure page report {count}")[count - 1]

    def listening_server(self, port):
        server = AppServer(port=port)
        self.addCleanup(server.close)
        server.page("/", APP)
        return server

    def test_an_unreachable_server_shows_the_failure_page_and_the_app_loads_once_it_listens(self):
        port = free_port()
        client = self.start(url=f"http://127.0.0.1:{port}/", env=REPORTING)
        client.wait_window(timeout=45)
        shown_page = self.wait_failure_page(client)
        self.assertEqual(shown_page["href"], "quolvex://localhost/failure.html")
        self.assertEqual(shown_page["title"], "Сервер недоступен")
        self.assertEqual(shown_page["host"], f"127.0.0.1:{port}")
        self.assertIn(f"«127.0.0.1:{port}»", shown_page["status"])
        self.assertEqual(shown_page["button"], "Повторить")
        # The client's own page needs no command: no bridge is offered on it.
        self.assertEqual(shown_page["bridge"], "undefined")
        # It took the startup page's place.
        self.assertEqual(shown_page["history"], 1)

        server = self.listening_server(port)
        # Retries come after 2, 4, 8, 8 … s: the app loads without any input.
        app = server.wait_report(lambda f: f["kind"] == "history", timeout=60, what="the app by itself")
        self.assertEqual(app["length"], 1)
        self.assertEqual(len(client.windows()), 1)

    def test_the_retry_button_loads_at_once(self):
        port = free_port()
        client = self.start(url=f"http://127.0.0.1:{port}/",
                            env={**REPORTING, "QUOLVEX_DEV_NO_TIMED_RETRY": "1"})
        window = client.wait_window(timeout=45)
        shown_page = self.wait_failure_page(client)
        server = self.listening_server(port)
        # Nothing retries by itself here: the first timed retry would come 2 s after the
        # failure page showed; only the click brings the app.
        holds_for(lambda: not server.requests, 4.0, what="no request before the click")
        client.click(window, shown_page["buttonX"], shown_page["buttonY"],
                     (shown_page["width"], shown_page["height"]))
        app = server.wait_report(lambda f: f["kind"] == "history", timeout=20, what="the app after the click")
        # The failure page left no entry behind.
        self.assertEqual(app["length"], 1)

    def test_a_self_signed_certificate_is_refused_and_named(self):
        folder = tempfile.mkdtemp(prefix="quolvex-tls-")
        self.addCleanup(shutil.rmtree, folder, True)
        server = AppServer(tls=self_signed_certificate(folder))
        self.addCleanup(server.close)
        server.page("/", APP)
        client = self.start(url=server.origin + "/", env=REPORTING)
        client.wait_window(timeout=45)
        shown_page = self.wait_failure_page(client)
        self.assertEqual(shown_page["kind"], "certificate")
        self.assertEqual(shown_page["title"], "Небезопасное подключение")
        self.assertIn(f"Сертификат сервера «127.0.0.1:{server.port}» не принят", shown_page["status"])
        self.assertIn("не заверен доверенным центром сертификации", shown_page["status"])
        self.assertEqual(shown_page["host"], f"127.0.0.1:{server.port}")
        # A retry by itself meets the same refusal; no request ever gets through.
        self.wait_failure_page(client, count=2, timeout=30)
        self.assertEqual(server.requests, [])

    def test_the_third_crash_within_a_minute_shows_the_failure_page_which_outlives_its_own(self):
        self.server.page("/", APP)
        client = self.start(url=self.server.origin + "/", env=REPORTING)
        client.wait_window(timeout=45)
        wait_until(lambda: shown(self.server, "/"), timeout=45, what="the page")

        def crash():
            for pid in settled_web_processes(client.client_pid() or client.process.pid):
                os.kill(pid, signal.SIGKILL)

        crash()
        wait_until(lambda: len(shown(self.server, "/")) == 2, timeout=30, what="the first reload")
        crash()
        wait_until(lambda: len(shown(self.server, "/")) == 3, timeout=30, what="the second reload")
        crash()
        stopped = self.wait_failure_page(client, timeout=30)
        self.assertEqual(stopped["kind"], "stopped")
        self.assertEqual(stopped["title"], "Страница перестала работать")
        self.assertIn(f"«127.0.0.1:{self.server.port}»", stopped["status"])

        # The fourth crash takes the failure page's own process. It counts like the
        # others: past the limit the page is not reloaded at once, and the app not at
        # all; after a pause the page is back with its button, so the window is never
        # left empty for good.
        crash()
        holds_for(lambda: len(self.failure_pages(client)) == 1 and len(shown(self.server, "/")) == 3,
                  4.0, what="nothing reloaded at once after the fourth crash")
        back = self.wait_failure_page(client, count=2, timeout=20)
        self.assertEqual((back["kind"], back["button"]), ("stopped", "Повторить"))
        self.assertEqual(back["history"], stopped["history"])
        self.assertEqual(len(shown(self.server, "/")), 3)
        self.assertTrue(client.running())
        self.assertEqual(len(client.windows()), 1)

    def test_the_failure_page_answers_at_its_own_address_alone(self):
        """The page server gives the failure page's document at its exact address and at
        no other spelling of it. Reached by the app's own script, none of them leaves the
        user on a page that the client never fills: each leads back."""
        for address in SPELLINGS:
            with self.subTest(address=address):
                _, served = host_page(PAGE_HOST, uri=address, wait_ms=300,
                                      expression="document.getElementById('failureTitle') !== null")
                self.assertEqual(served, address == "quolvex://localhost/failure.html",
                                 "whether the failure page's document is served there")
        self.server.page("/", page("App", """<script>
addEventListener('load', function () {
  var targets = TARGETS;
  var step = Number(sessionStorage.getItem('step') || 0);
  if (step === targets.length) { report({kind: 'done'}); return; }
  sessionStorage.setItem('step', step + 1);
  setTimeout(function () { location.href = targets[step]; }, 300);
});
</script>""".replace("TARGETS", repr(SPELLINGS))))
        client = self.start(url=self.server.origin + "/", env=REPORTING)
        self.server.wait_report(lambda f: f.get("kind") == "done", timeout=90, what="the way back")
        # pageshow comes after load: the last showing may arrive just after "done".
        wait_until(lambda: len(shown(self.server, "/")) >= len(SPELLINGS) + 1, timeout=10,
                   what="every showing of the app")
        self.assertEqual(len(shown(self.server, "/")), len(SPELLINGS) + 1)
        # The client filled no failure page: there was no failure to show.
        self.assertEqual(self.failure_pages(client), [])
        self.assertEqual(len(client.windows()), 1)


COUNTDOWN = re.compile(r"^Следующая попытка через (\d+) с$")

# An nginx-like stub: a gateway's page has content but says nothing of the application.
GATEWAY_PAGE = "<html><head><title>502 Bad Gateway</title></head><body><h1>502 Bad Gateway</h1></body></html>"


class GatewayErrorTest(ClientTestCase):
    """A server that answers the app's document with a gateway's error or an empty 5xx."""

    def failure_pages(self, client):
        return client.stdout_lines("failure-page")

    def test_the_failure_page_names_the_status_and_the_app_comes_back_by_itself(self):
        html = {"Content-Type": "text/html"}
        cases = [
            # (label, answers before the app's page, title, status, first countdown, pause,
            #  history entries once the failure page shows)
            ("503 asking for 3 s", [(503, {"Retry-After": "3"}, "")] * 2,
             "Сервер временно недоступен", "ответил 503: приложение сейчас недоступно.", 3, 2.8,
             1),
            # A date 5 s ahead when the answer is sent: a pause of 4 to 5 s.
            ("503 with a date", [(503, {"Retry-After": lambda: email.utils.formatdate(
                time.time() + 5, usegmt=True)}, "")],
             "Сервер временно недоступен", "ответил 503", None, 3.5, 1),
            ("502 with a gateway's page", [(502, html, GATEWAY_PAGE)],
             "Сервер временно недоступен", "ответил 502", 2, 1.8, 1),
            ("504 without a length", [(504, {**html, "Connection": "close", "Content-Length": None},
                                       "")],
             "Сервер временно недоступен", "ответил 504", 2, 1.8, 1),
            ("empty 500", [(500, {}, "")], "Ошибка сервера",
             "ответил 500 и не прислал страницу.", 2, 1.8, 1),
            # Known to be empty only once loaded: the failure page takes the empty
            # document's place, so that no retry adds to the history.
            ("empty 500 without a length", [(500, {"Connection": "close", "Content-Length": None},
                                             "")],
             "Ошибка сервера", "ответил 500 и не прислал страницу.", 2, 1.8, 1),
        ]
        for label, answers, title, status, countdown, pause, history in cases:
            with self.subTest(label):
                server = AppServer()
                self.addCleanup(server.close)
                server.page("/", APP)
                server.answer("/", *answers)
                client = self.start(url=server.origin + "/", env=REPORTING)
                shown_page = wait_until(lambda: self.failure_pages(client), timeout=45,
                                        what="the failure page")[0]
                self.assertEqual(shown_page["kind"], "server-error")
                self.assertEqual(shown_page["title"], title)
                self.assertIn(f"Сервер «127.0.0.1:{server.port}» {status}", shown_page["status"])
                self.assertEqual(shown_page["history"], history)
                self.assertEqual(shown_page["bridge"], "undefined")
                if countdown is not None:
                    self.assertEqual(shown_page["retryStatus"],
                                     f"Следующая попытка через {countdown} с")

                app = server.wait_report(lambda f: f["kind"] == "history", timeout=30,
                                         what="the app by itself")
                self.assertEqual(app["length"], history)
                arrivals = server.arrivals("/")
                self.assertEqual(len(arrivals), len(answers) + 1, arrivals)
                gaps = [later - earlier for earlier, later in zip(arrivals, arrivals[1:])]
                self.assertTrue(all(pause <= gap < 12 for gap in gaps), gaps)
                self.assertEqual(len(client.windows()), 1)
                client.close()

    def test_a_server_error_with_a_page_of_its_own_is_the_apps_page_and_stays(self):
        self.server.page("/", APP)
        self.server.answer("/", (500, {"Content-Type": "text/html; charset=utf-8"},
                                 page("Ошибка", "<script>report({kind: 'error-page'});</script>")))
        client = self.start(url=self.server.origin + "/", env=REPORTING)
        self.server.wait_report(lambda f: f["kind"] == "error-page", timeout=45,
                                what="the server's own page")
        holds_for(lambda: not self.failure_pages(client) and len(self.server.arrivals("/")) == 1,
                  4.0, what="the server's page left as it is, nothing retried")


class FailurePageActivityTest(ClientTestCase):
    """What the failure page shows while it waits, and how soon the app is back."""

    def now_reports(self, client, page_name="failure"):
        return [r for r in client.stdout_lines("local-page-now") if r.get("page") == page_name]

    def test_the_countdown_runs_and_a_press_shows_the_attempt(self):
        port = free_port()
        client = self.start(url=f"http://127.0.0.1:{port}/", env=REPORTING)
        window = client.wait_window(timeout=45)
        first = wait_until(lambda: client.stdout_lines("failure-page"), timeout=45,
                           what="the failure page")[0]
        self.assertEqual(first["retryStatus"], "Следующая попытка через 2 с")

        # Two reads of the page a moment apart differ: the countdown moves.
        def counted():
            return [int(m.group(1)) for r in self.now_reports(client)
                    for m in [COUNTDOWN.match(r["retryStatus"])] if m]
        seconds = wait_until(lambda: len(set(counted())) >= 3 and counted(), timeout=30,
                             what="a running countdown")
        self.assertTrue(any(later == earlier - 1 for earlier, later in zip(seconds, seconds[1:])),
                        seconds)

        # A press against the refused port: the attempt is seen, then the page waits again.
        # Pressed while the next attempt by itself is seconds away, so the attempt is the press's.
        def far_from_next_attempt():
            latest = self.now_reports(client)[-1]
            found = COUNTDOWN.match(latest["retryStatus"])
            return found and int(found.group(1)) >= 4 and not latest["buttonDisabled"]
        wait_until(far_from_next_attempt, timeout=30, what="the page waiting for its next attempt")
        pressed_at = len(self.now_reports(client))
        # Counted at the press: a timed attempt may have refilled the page during the wait.
        fills = len(client.stdout_lines("failure-page"))
        latest = self.now_reports(client)[-1]
        client.click(window, latest["buttonX"], latest["buttonY"], (latest["width"], latest["height"]))
        refilled = wait_until(lambda: len(client.stdout_lines("failure-page")) > fills
                              and client.stdout_lines("failure-page")[fills], timeout=20,
                              what="the failed attempt")
        refilled_at = len(self.now_reports(client))
        # The attempt failed at once, and the page showed it under way for a while: in
        # the report of the fill, or, when that came late on a busy machine, in the
        # reads made twice a second since the press.
        attempt = [r for r in [refilled, *self.now_reports(client)[pressed_at:]]
                   if r["button"] == "Подключение…"]
        self.assertTrue(attempt, "the press showed no attempt under way")
        self.assertTrue(all(r["buttonDisabled"] for r in attempt), attempt)
        after = wait_until(lambda: [r for r in self.now_reports(client)[refilled_at:]
                                    if not r["buttonDisabled"]], timeout=10,
                           what="the button back")[0]
        self.assertEqual(after["button"], "Повторить")
        self.assertRegex(after["retryStatus"], COUNTDOWN)

    def test_the_app_is_back_within_ten_seconds_of_its_server(self):
        port = free_port()
        client = self.start(url=f"http://127.0.0.1:{port}/", env=REPORTING)
        client.wait_window(timeout=45)
        # Past the growing pauses (2, 4, 8 s): from here each wait is the longest.
        wait_until(lambda: len(client.stdout_lines("failure-page")) >= 4, timeout=60,
                   what="four failed attempts")
        # The worst moment: an attempt has just failed.
        fills = len(client.stdout_lines("failure-page"))
        wait_until(lambda: len(client.stdout_lines("failure-page")) > fills, timeout=20,
                   what="another failed attempt")
        started = time.monotonic()
        server = AppServer(port=port)
        self.addCleanup(server.close)
        server.page("/", APP)
        server.wait_report(lambda f: f["kind"] == "history", timeout=30, what="the app by itself")
        back = time.monotonic() - started
        print(f"\napp back {back:.1f} s after its server began to listen", file=sys.stderr)
        self.assertLess(back, 12.0)

    def test_a_slow_reload_after_a_crash_shows_the_clients_page_until_the_app_is_back(self):
        # Not kept by the engine: its reload asks the server.
        self.server.page("/", APP, headers={"Cache-Control": "no-store"})
        client = self.start(url=self.server.origin + "/", env=REPORTING)
        client.wait_window(timeout=45)
        wait_until(lambda: shown(self.server, "/"), timeout=45, what="the page")
        # The reload that follows the crash waits 6 s for its answer: the view, emptied
        # with the page's process, gets the client's page meanwhile.
        self.server.delays["/"] = 6
        for pid in settled_web_processes(client.client_pid() or client.process.pid):
            os.kill(pid, signal.SIGKILL)
        reloading = wait_until(lambda: [r for r in self.now_reports(client)
                                        if r.get("kind") == "reloading"], timeout=5,
                               what="the page on the slow reload")[0]
        self.assertEqual(reloading["title"], "Страница загружается заново")
        self.assertIn(f"«127.0.0.1:{self.server.port}» ещё не ответил", reloading["status"])
        # It took the reload over at once: the attempt is under way, not counted down.
        self.assertEqual(reloading["button"], "Подключение…")
        self.server.delays.pop("/")
        wait_until(lambda: len(shown(self.server, "/")) == 2, timeout=20,
                   what="the app back after the crash")
        self.assertEqual(len(client.windows()), 1)

    def test_a_crash_while_a_link_waits_for_its_answer_brings_the_linked_page(self):
        # The whole page is the link.
        self.server.page("/", page("Start", '<a href="/next" style="position:fixed;inset:0">'
                                            'Next</a>'))
        self.server.page("/next", page("Next"), headers={"Cache-Control": "no-store"})
        self.server.delays["/next"] = 4
        client = self.start(url=self.server.origin + "/", env=REPORTING)
        window = client.wait_window(timeout=45)
        start = wait_until(lambda: shown(self.server, "/"), timeout=45, what="the page")[0]
        processes = settled_web_processes(client.client_pid() or client.process.pid)
        client.click(window, start["width"] / 2, start["height"] / 2,
                     (start["width"], start["height"]))
        wait_until(lambda: self.server.arrivals("/next"), timeout=10, what="the link's request")
        for pid in processes:
            os.kill(pid, signal.SIGKILL)
        killed = time.monotonic()
        # The view, emptied with the page's process, gets the client's page within about
        # a second, and its attempt is the link's.
        reloading = wait_until(lambda: [r for r in client.stdout_lines("failure-page")
                                        if r.get("kind") == "reloading"], timeout=10,
                               what="the client's page while the link's answer is slow")[0]
        self.assertLess(time.monotonic() - killed, 3.0)
        self.assertIn(f"«127.0.0.1:{self.server.port}» ещё не ответил", reloading["status"])
        # The page the user asked for comes, not the one that showed when the process ended.
        wait_until(lambda: shown(self.server, "/next"), timeout=20, what="the linked page")
        self.assertEqual(len(shown(self.server, "/")), 1)

    def test_the_startup_card_says_when_the_server_keeps_silent(self):
        # The server takes each request and answers only after 10 s.
        self.server.page("/", APP)
        self.server.delays["/"] = 10
        client = self.start(url=self.server.origin + "/", env=REPORTING)
        window = client.wait_window(timeout=45)
        connecting = wait_until(lambda: self.now_reports(client, "startup"), timeout=20,
                                what="the startup card")[0]
        self.assertEqual(connecting["status"], f"Подключаемся к 127.0.0.1:{self.server.port}…")
        self.assertIsNone(connecting["button"])
        dark_before = dark_pixels(client.screenshot(window, "card-connecting.png"))
        silent = wait_until(lambda: [r for r in self.now_reports(client, "startup") if r["button"]],
                            timeout=20, what="the card on a silent server")[0]
        self.assertEqual(silent["status"],
                         f"Сервер 127.0.0.1:{self.server.port} не отвечает. Ждём ответа…")
        self.assertEqual(silent["button"], "Повторить")
        waited = time.monotonic() - self.server.arrivals("/")[0]
        self.assertTrue(6.0 <= waited <= 12.0, waited)
        # On screen too, not only in the page: the button is drawn in the brand mark's
        # colour, beside it.
        wait_until(lambda: dark_pixels(client.screenshot(window, "card-silent.png")) >
                   dark_before + 1000, timeout=5, interval=0.5, what="the button on screen")
        # Asked again at that moment, from a process that leaves the card painted: the
        # second answer brings the app.
        self.server.wait_report(lambda f: f["kind"] == "history", timeout=30, what="the app")
        self.assertEqual(len(self.server.arrivals("/")), 2)
        self.assertEqual(client.stdout_lines("failure-page"), [])


def dark_pixels(path):
    """The pixels of the brand mark's colour (#17191D) in a screenshot."""
    histogram = subprocess.run(["convert", path, "-format", "%c", "histogram:info:-"],
                               capture_output=True, text=True, timeout=30).stdout.upper()
    return sum(int(line.split(":")[0]) for line in histogram.splitlines() if "#17191D" in line)


SPELLINGS = ["quolvex://localhost/failure.html", "quolvex://localhost/failure.html/",
             "quolvex://localhost/failure", "quolvex://localhost//failure.html",
             "quolvex://localhost/%66ailure.html"]


if __name__ == "__main__":
    unittest.main()
