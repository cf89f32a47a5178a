"""Ending the client, one instance per session bus, persistence, title and crash recovery."""

import contextlib
import glob
import os
import shutil
import signal
import sys
import time
import unittest

from page_helpers import page, settled_web_processes, shown
from rig import (ClientTestCase, SessionBus, accessible_nodes, accessible_tree, holds_for,
                 make_home, wait_until)

APP_ID = "com.quolvex.desktop"
QUESTION = "^Покинуть страницу\\?$"
UNANSWERED = "^Страница не отвечает$"

# A text field with a draft in it and a beforeunload handler that wants to stay;
# the page reports each change of the draft.
DRAFT = """<textarea id=draft autofocus></textarea><script>
var last = '';
setInterval(function () {
  var value = document.getElementById('draft').value;
  if (value !== last) report({kind: 'draft', value: last = value});
}, 100);
addEventListener('beforeunload', function (e) {
  report({kind: 'asked'});
  e.preventDefault();
  e.returnValue = '';
});
</script>"""
# The same page, but its beforeunload lets it go.
AGREEING = DRAFT.replace("e.preventDefault();\n  e.returnValue = '';", "")


@contextlib.contextmanager
def held_up(client):
    """Stops the client's web processes for the block and a second after it: the
    engine waits 50 ms for a page's beforeunload before it says close on its own,
    and a loaded machine can keep a page's process from answering that long."""
    processes = settled_web_processes(client.process.pid)
    for pid in processes:
        os.kill(pid, signal.SIGSTOP)
    try:
        yield
        time.sleep(1)
    finally:
        for pid in processes:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGCONT)


def focused(client, window, timeout=15):
    """`window` once it holds the keyboard. Without a window manager the client gives
    the focus itself, and under load a window it has just shown may be visible a
    moment before that; a key sent to a window without the focus is a synthetic
    event, which GTK ignores."""
    wait_until(lambda: client.xdotool("getwindowfocus", check=False).strip() == window,
               timeout=timeout, what="the keyboard focus")
    return window


def asked(client, title=QUESTION, timeout=15):
    """The client's question, once it is up and takes the keys."""
    return focused(client, client.wait_window(title, timeout=timeout))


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
        # The second process ends as soon as it has asked; the first may still be
        # handling the activation, so what it does is watched for a while.
        holds_for(lambda: first.running() and len(first.windows(".")) == 1
                  and len(shown(self.server, "/")) == 1, 3.0,
                  what="one window with one load after the second launch")
        self.assertEqual(len(first.windows(".")), 1)
        self.assertEqual(len(shown(self.server, "/")), 1, "the second launch loaded the page")

    def test_writes_made_just_before_the_end_survive_every_way_of_ending(self):
        """A page writes a fresh token to a cookie and to local storage; the client is
        ended at once, its whole process group is killed right after it has gone (as
        a session does at log-out), and the next run finds the token."""
        self.server.page("/", page("App", """<script>
var token = String(Date.now()) + '-' + Math.random().toString(16).slice(2);
var cookie = (document.cookie.match(/(?:^|; )token=([^;]*)/) || [])[1] || null;
report({kind: 'stored', cookie: cookie, local: localStorage.getItem('token')});
document.cookie = 'token=' + token + '; max-age=86400; path=/';
localStorage.setItem('token', token);
report({kind: 'written', token: token});
</script>"""))
        home = make_home()
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        rounds = 3
        kept = {}
        previous = None
        for how in ("ctrl+q", "ctrl+w", "SIGTERM"):
            kept[how] = 0
            for _ in range(rounds):
                self.server.reports.clear()
                client = self.start(url=self.server.origin + "/", home=home)
                window = client.wait_window(timeout=45)
                stored = self.server.wait_report(lambda f: f["kind"] == "stored", timeout=45,
                                                 what="the stored token")
                written = self.server.wait_report(lambda f: f["kind"] == "written", what="the write")
                if how == "SIGTERM":
                    os.kill(client.client_pid(), signal.SIGTERM)
                else:
                    client.key(window, how)
                self.assertEqual(client.wait_exit(timeout=20), 0, how)
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(client.process.pid, signal.SIGKILL)
                if previous is not None:
                    # What the previous round wrote just before its end.
                    kept_now = (stored["cookie"], stored["local"]) == (previous, previous)
                    kept[previous_how] += kept_now
                previous, previous_how = written["token"], how
        # The last round's write, read by one more run.
        self.server.reports.clear()
        client = self.start(url=self.server.origin + "/", home=home)
        stored = self.server.wait_report(lambda f: f["kind"] == "stored", timeout=45, what="the last token")
        kept[previous_how] += (stored["cookie"], stored["local"]) == (previous, previous)
        print(f"\nwrites kept per way of ending ({rounds} rounds each): {kept}", file=sys.stderr)
        self.assertEqual(kept, {"ctrl+q": rounds, "ctrl+w": rounds, "SIGTERM": rounds})

    def test_the_login_lives_in_the_data_folder_and_removing_it_signs_out(self):
        """The manual page's reset: the login is kept in $XDG_DATA_HOME/<application id>;
        removing the cache folder keeps it, removing the data folder ends it."""
        self.server.page("/", page("App", """<script>
var cookie = (document.cookie.match(/(?:^|; )login=([^;]*)/) || [])[1] || null;
report({kind: 'stored', cookie: cookie, local: localStorage.getItem('login')});
document.cookie = 'login=kept; max-age=86400; path=/';
localStorage.setItem('login', 'kept');
report({kind: 'written'});
</script>"""))
        home = make_home()
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        data = os.path.join(home, "data", APP_ID)
        cache = os.path.join(home, "cache", APP_ID)

        def run_once():
            self.server.reports.clear()
            client = self.start(url=self.server.origin + "/", home=home)
            window = client.wait_window(timeout=45)
            stored = self.server.wait_report(lambda f: f["kind"] == "stored", timeout=45,
                                             what="the stored login")
            self.server.wait_report(lambda f: f["kind"] == "written", what="the write")
            client.key(window, "ctrl+q")
            self.assertEqual(client.wait_exit(timeout=20), 0)
            return stored["cookie"], stored["local"]

        self.assertEqual(run_once(), (None, None))
        self.assertTrue(os.path.isfile(os.path.join(data, "cookies.sqlite")))
        self.assertTrue(os.path.isdir(cache))
        shutil.rmtree(cache)
        self.assertEqual(run_once(), ("kept", "kept"), "removing the cache folder signed out")
        shutil.rmtree(data)
        self.assertEqual(run_once(), (None, None), "removing the data folder kept the login")

    def started_with_draft(self, body=DRAFT):
        self.server.reports.clear()
        self.server.page("/", page("App", body))
        client = self.start(url=self.server.origin + "/")
        window = client.wait_window(timeout=45)
        self.server.wait_report(lambda f: f["kind"] == "shown", timeout=45, what="the page")
        client.key(focused(client, window), *"draft")
        self.server.wait_report(lambda f: f.get("value") == "draft", what="the typed draft")
        return client, window

    def test_a_page_with_a_draft_is_asked_and_the_user_decides(self):
        client, window = self.started_with_draft()
        client.key(window, "ctrl+w")
        question = asked(client)
        self.assertTrue(self.server.wait_report(lambda f: f["kind"] == "asked"))
        # Escape and Enter keep the window, the page and its draft.
        draft = "draft"
        for stay, typed in (("Escape", "2"), ("Return", "3")):
            with self.subTest(stay=stay):
                if stay != "Escape":
                    client.key(window, "ctrl+w")
                    question = asked(client)
                client.key(question, stay)
                wait_until(lambda: not client.windows(QUESTION), what="the question to go")
                self.assertTrue(client.running())
                client.key(focused(client, window), typed)
                draft += typed
                self.server.wait_report(lambda f: f.get("value") == draft, what="the same draft")

        # A key held down is one request, however long it repeats: the question
        # stays up for the user's answer.
        for keys in ("ctrl+q", "ctrl+w"):
            with self.subTest(held=keys):
                client.hold(focused(client, window), keys, 1.5)
                question = asked(client)
                holds_for(lambda: client.running() and len(client.windows(QUESTION)) == 1, 1.0,
                          what="the question, up alone")
                client.key(question, "Escape")
                wait_until(lambda: not client.windows(QUESTION), what="the question to go")

        # Quit asks too, once; a second Control+Q ends the client, cleanly.
        client.key(focused(client, window), "ctrl+q")
        question = asked(client)
        self.assertEqual(len(client.windows(QUESTION)), 1)
        client.key(question, "ctrl+q")
        self.assertEqual(client.wait_exit(timeout=15), 0)
        self.assertNotIn("CRITICAL", client.stderr())

        # Leave (the other button) ends it as well.
        client, window = self.started_with_draft()
        client.key(window, "ctrl+w")
        question = asked(client)
        client.key(question, "Tab", "space")
        self.assertEqual(client.wait_exit(timeout=15), 0)
        self.assertNotIn("CRITICAL", client.stderr())

    def test_signals_end_at_once_and_a_slow_or_stuck_page_leaves_the_choice_to_the_user(self):
        client, window = self.started_with_draft()
        os.kill(client.client_pid(), signal.SIGTERM)
        self.assertEqual(client.wait_exit(timeout=15), 0)

        # A page's process held up past the engine's wait: the page still decides
        # whether the user is asked.
        for body, asks in ((DRAFT, True), (AGREEING, False)):
            with self.subTest(asks=asks):
                client, window = self.started_with_draft(body)
                with held_up(client):
                    client.key(window, "ctrl+w")
                seen = wait_until(lambda: client.windows(QUESTION) or client.windows(UNANSWERED)
                                  or not client.running(), what="the question or the end")
                if asks:
                    self.assertIsNot(seen, True, "the client ended without the user's answer")
                    self.assertEqual(seen, client.windows(QUESTION), "not the page's question")
                    self.server.wait_report(lambda f: f["kind"] == "asked", what="the beforeunload")
                    client.key(asked(client), "Escape")
                    wait_until(lambda: not client.windows(QUESTION), what="the question to go")
                    holds_for(client.running, 1.0, what="the window, kept")
                    client.key(focused(client, window), "ctrl+q")
                    client.key(asked(client), "ctrl+q")
                else:
                    self.assertIs(seen, True, "the page agreed, yet the user was asked")
                self.assertEqual(client.wait_exit(timeout=15), 0)
                self.assertNotIn("CRITICAL", client.stderr())

        # A beforeunload that never returns: after the bound the user is asked.
        busy = DRAFT.replace("report({kind: 'asked'});", "for (;;) {}")
        client, window = self.started_with_draft(busy)
        client.key(window, "ctrl+w")
        question = asked(client, UNANSWERED, timeout=30)
        self.assertTrue(client.running())
        client.key(question, "Tab", "space")
        self.assertEqual(client.wait_exit(timeout=30), 0)

    def test_sigint_and_sighup_end_with_status_0(self):
        self.server.page("/", page("App"))
        for number in (signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=number):
                self.server.reports.clear()
                client = self.start(url=self.server.origin + "/")
                client.wait_window(timeout=45)
                self.server.wait_report(lambda f: f["kind"] == "shown", timeout=45, what="the page")
                os.kill(client.client_pid(), number)
                self.assertEqual(client.wait_exit(timeout=20), 0)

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


class UnwritableStorage(ClientTestCase):
    """A file where a folder should be: running as root, permission bits would not
    stop a write, a regular file in the path does."""

    def home_with_blocker(self):
        home = make_home()
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        blocker = os.path.join(home, "blocker")
        with open(blocker, "w") as f:
            f.write("not a folder")
        return home, blocker

    def test_a_cache_folder_that_cannot_be_written_keeps_the_guard_and_the_start(self):
        home, blocker = self.home_with_blocker()
        temporary = os.path.join(home, "tmp")
        os.mkdir(temporary)
        away = self.server.origin.replace("127.0.0.1", "localhost") + "/away"
        self.server.page("/", page("App", f"""<script>
setTimeout(function () {{ location.href = '{away}'; report({{kind: 'left'}}); }}, 300);
</script>"""))
        client = self.start(url=self.server.origin + "/", home=home,
                            env={"XDG_CACHE_HOME": os.path.join(blocker, "cache"),
                                 "TMPDIR": temporary})
        window = client.wait_window(timeout=45)
        self.server.wait_report(lambda f: f["kind"] == "left", timeout=45, what="the page")
        private = os.path.join(temporary, "quolvex-*")
        self.assertTrue(glob.glob(private), "no private folder stood in for the cache")
        # The guard holds: the other host is never asked, nothing is handed over.
        holds_for(lambda: not self.server.requested("GET", "/away"), 2,
                  what="the top frame staying on the app's host")
        self.assertEqual(client.handed_over(), [])
        client.key(window, "ctrl+q")
        self.assertEqual(client.wait_exit(timeout=20), 0)
        self.assertEqual(glob.glob(private), [], "the private folder outlived the client")

    def test_with_nowhere_to_compile_the_guard_the_start_ends_saying_why(self):
        home, blocker = self.home_with_blocker()
        cache = os.path.join(home, "cache-home")
        os.mkdir(cache)
        with open(os.path.join(cache, APP_ID), "w") as f:
            f.write("not a folder")
        # Neither the temporary nor the runtime folder can hold a private one.
        client = self.start(url=self.server.origin + "/", home=home,
                            env={"XDG_CACHE_HOME": cache, "TMPDIR": os.path.join(blocker, "tmp"),
                                 "XDG_RUNTIME_DIR": os.path.join(blocker, "run")})
        self.assertEqual(client.wait_exit(timeout=30), 101)
        self.assertIn("Failed to setup app: error encountered during setup hook: "
                      "cannot set up the navigation guard: ", client.stderr())
        self.assertEqual(self.server.requests, [])

    def test_a_data_folder_that_cannot_be_written_is_named_in_the_window(self):
        home, blocker = self.home_with_blocker()
        bus = SessionBus()
        self.addCleanup(bus.close)
        self.server.page("/", page("App"))
        client = self.start(url=self.server.origin + "/", home=home, bus_address=bus.address,
                            env={"XDG_DATA_HOME": blocker, "GTK_A11Y": "atspi"})
        window = client.wait_window(timeout=45)
        shown_page = self.server.wait_report(lambda f: f["kind"] == "shown", timeout=45,
                                             what="the page")
        self.assertLess(shown_page["height"], 900, "nothing above the page")

        folder = os.path.join(blocker, APP_ID)

        def notices():
            tree = accessible_tree(bus, client.client_pid())
            return [node["name"] for node in accessible_nodes(tree, "label")
                    if folder in node["name"]] if tree else []
        found = wait_until(notices, timeout=30, interval=0.5, what="the notice naming the folder")
        self.assertEqual(len(found), 1, found)
        self.assertIn("Вход не сохранится", found[0])
        client.key(window, "ctrl+q")
        self.assertEqual(client.wait_exit(timeout=20), 0)


if __name__ == "__main__":
    unittest.main()
