"""Ending the client, one instance per session bus, persistence, title and crash recovery."""

import os
import shutil
import signal
import time
import unittest

from page_helpers import page, settled_web_processes, shown
from rig import ClientTestCase, SessionBus, make_home, wait_until


class Ending(ClientTestCase):
    def test_control_q_and_control_w_end_with_status_0(self):
        self.server.page("/", page("App"))
        for keys in ("ctrl+q", "ctrl+w"):
            with self.subTest(keys=keys):
                self.server.reports.clear()
                client = self.start(url=self.server.origin + "/")
                window = client.wait_window(timeout=45)
                self.server.wait_report(lambda f: f["kind"] == "shown", timeout=45, what="the page")
                client.key(window, keys)
                self.assertEqual(client.wait_exit(timeout=15), 0)

    def test_second_launch_on_the_same_bus_leaves_one_window_and_exits_0(self):
        bus = SessionBus()
        self.addCleanup(bus.close)
        self.server.page("/", page("App"))
        first = self.start(url=self.server.origin + "/", bus_address=bus.address)
        first.wait_window(timeout=45)
        self.server.wait_report(lambda f: f["kind"] == "shown", timeout=45, what="the page")

        second = self.start(url=self.server.origin + "/", bus_address=bus.address)
        self.assertEqual(second.wait_exit(timeout=15), 0)
        self.assertTrue(first.running())
        self.assertEqual(len(first.windows(".")), 1)
        self.assertEqual(len(shown(self.server, "/")), 1, "the second launch loaded the page")

    def test_cookies_and_local_storage_survive_quit_and_restart(self):
        self.server.page("/", page("App", """<script>
report({kind: 'stored', cookie: document.cookie, local: localStorage.getItem('kept')});
document.cookie = 'kept=yes; max-age=86400; path=/';
localStorage.setItem('kept', 'yes');
report({kind: 'written'});
</script>"""))
        home = make_home()
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)

        first = self.start(url=self.server.origin + "/", home=home)
        window = first.wait_window(timeout=45)
        before = self.server.wait_report(lambda f: f["kind"] == "stored", timeout=45, what="the first run")
        self.assertEqual((before["cookie"], before["local"]), ("", None))
        self.server.wait_report(lambda f: f["kind"] == "written", what="the writes")
        # The engine commits local storage in short transactions (about half a
        # second); a write younger than that can go with the ending process.
        time.sleep(1.5)
        first.key(window, "ctrl+q")
        self.assertEqual(first.wait_exit(), 0)

        self.server.reports.clear()
        second = self.start(url=self.server.origin + "/", home=home)
        second.wait_window(timeout=45)
        after = self.server.wait_report(lambda f: f["kind"] == "stored", timeout=45, what="the second run")
        self.assertEqual((after["cookie"], after["local"]), ("kept=yes", "yes"))

    def test_title_stays_when_the_page_changes_its_own(self):
        self.server.page("/", page("App", "<script>document.title = 'Changed by the page';"
                                          "report({kind: 'retitled'});</script>"))
        client = self.start(url=self.server.origin + "/")
        client.wait_window(timeout=45)
        self.server.wait_report(lambda f: f["kind"] == "retitled", timeout=45, what="the title change")
        time.sleep(0.5)
        self.assertEqual(client.windows("Changed"), [])
        self.assertEqual(len(client.windows()), 1)

    def test_a_crashed_web_process_reloads_the_page(self):
        self.server.page("/", page("App"))
        client = self.start(url=self.server.origin + "/")
        client.wait_window(timeout=45)
        wait_until(lambda: shown(self.server, "/"), timeout=45, what="the page")
        for pid in settled_web_processes(client.process.pid):
            os.kill(pid, signal.SIGKILL)
        wait_until(lambda: len(shown(self.server, "/")) == 2, what="the reload")
        self.assertTrue(client.running())
        self.assertEqual(len(client.windows()), 1)


if __name__ == "__main__":
    unittest.main()
