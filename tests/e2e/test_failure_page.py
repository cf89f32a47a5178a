"""The client's own failure page: an unreachable server, a refused certificate and a page
that keeps crashing; retrying by the button and by itself; what the history keeps."""

import os
import signal
import tempfile
import time
import shutil
import unittest

from page_helpers import page, shown, settled_web_processes
from rig import (AppServer, ClientTestCase, free_port, holds_for, self_signed_certificate,
                 wait_until)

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
        # Retries come after 2, 4, 8 … s: the app loads without any input.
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

    def test_the_third_crash_within_a_minute_shows_the_failure_page_and_nothing_reloads_after(self):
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
        # others: past the limit nothing is reloaded, neither the page nor the app.
        crash()
        holds_for(lambda: len(self.failure_pages(client)) == 1 and len(shown(self.server, "/")) == 3,
                  4.0, what="nothing reloaded after the fourth crash")
        self.assertTrue(client.running())
        self.assertEqual(len(client.windows()), 1)

    def test_the_failure_page_answers_at_its_own_address_alone(self):
        """Reached by the app's own script, no spelling of the failure page's address
        leaves the user on a page that the client never fills: each leads back."""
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
        self.assertEqual(len(shown(self.server, "/")), len(SPELLINGS) + 1)
        # The client filled no failure page: there was no failure to show.
        self.assertEqual(self.failure_pages(client), [])
        self.assertEqual(len(client.windows()), 1)


SPELLINGS = ["quolvex://localhost/failure.html", "quolvex://localhost/failure.html/",
             "quolvex://localhost/failure", "quolvex://localhost//failure.html",
             "quolvex://localhost/%66ailure.html"]


if __name__ == "__main__":
    unittest.main()
