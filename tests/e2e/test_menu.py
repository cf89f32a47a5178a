"""The menu bar above a 1440 x 900 page, About, keyboard zoom, and the keyboard focus
moving between the page and the window."""

import unittest

from page_helpers import page
from rig import ClientTestCase, SessionBus, accessible_nodes, accessible_tree, wait_until


class MenuBar(ClientTestCase):
    def test_bar_above_a_1440_by_900_page_and_about_shows_name_and_version(self):
        self.server.page("/", page("App"))
        # Accessibility on (the rig turns it off elsewhere): the About dialog's labels are
        # read as a screen reader reads them.
        bus = SessionBus()
        self.addCleanup(bus.close)
        client = self.start(url=self.server.origin + "/", bus_address=bus.address,
                            env={"GTK_A11Y": "atspi"})
        window = client.wait_window(timeout=45)
        first = self.server.wait_report(lambda f: f["kind"] == "shown", timeout=45, what="the page")
        self.assertEqual((first["width"], first["height"]), (1440, 900))
        width, height = client.window_size(window)
        self.assertEqual(width, 1440)
        self.assertGreater(height, 900, "no menu bar above the page")

        # The application submenu is the bar's first title; About is its first item.
        # Its popover is a window of its own (named after the application) under the bar.
        bar_height = height - 900
        client.xdotool("mousemove", "--window", window, "25", str(bar_height // 2), "click", "1")
        popover = wait_until(lambda: [w for w in client.windows() if w != window],
                             timeout=10, what="the application submenu")[0]
        popover_width, popover_height = client.window_size(popover)
        self.assertLess(popover_height, 300)
        client.xdotool("mousemove", "--window", popover, "40", "22", "click", "1")
        client.wait_window("^About Quolvex$", timeout=10)
        self.assertEqual(len(client.windows("^About Quolvex$")), 1)

        def about_labels():
            tree = accessible_tree(bus, client.client_pid())
            dialogs = accessible_nodes(tree, name="About Quolvex") if tree else []
            return [label["name"] for dialog in dialogs
                    for label in accessible_nodes(dialog, "label")]
        labels = wait_until(about_labels, timeout=20, what="the About dialog's labels")
        self.assertIn("Quolvex", labels)
        self.assertIn("0.1.3", labels)


class Zoom(ClientTestCase):
    def press(self, client, window, *keys):
        """Sends `keys` and returns how many reports came before them."""
        with self.server._lock:
            before = len(self.server.reports)
        client.xdotool("key", "--clearmodifiers", "--window", window, *keys)
        return before

    def wait_width(self, width, since, what, timeout=10):
        def find():
            with self.server._lock:
                return any(f.get("width") == width for f in self.server.reports[since:])
        wait_until(find, timeout=timeout, what=what)

    def width_now(self, client, window):
        """innerWidth as the page sees it once every key sent before has been handled.
        Reports are separate requests and may arrive out of order, so the last one to
        arrive is not the current state: the page answers a key instead."""
        since = self.press(client, window, "w")

        def answer():
            with self.server._lock:
                return [f for f in self.server.reports[since:] if f["kind"] == "width-now"]
        return wait_until(answer, what="the page's width")[0]["width"]

    def test_control_keys_step_by_0_2_within_0_2_and_10_and_hold_across_navigation(self):
        keys = """<script>
addEventListener('keydown', function (e) {
  if (e.key === 'n') location.href = '/next';
  if (e.key === 'w') report({kind: 'width-now', width: innerWidth});
});
</script>"""
        self.server.page("/", page("App", keys))
        self.server.page("/next", page("Next", keys))
        client = self.start(url=self.server.origin + "/")
        window = client.wait_window(timeout=45)
        self.wait_width(1440, 0, "the page", timeout=45)

        # innerWidth is 1440 / zoom level.
        for keys, width in (("ctrl+equal", 1200), ("ctrl+0", 1440), ("ctrl+minus", 1800),
                            ("ctrl+0", 1440), ("ctrl+plus", 1200)):
            since = self.press(client, window, keys)
            self.wait_width(width, since, f"{keys} to give {width}")

        # The level belongs to the window: the next document starts with it.
        self.press(client, window, "n")
        following = self.server.wait_report(
            lambda f: f["kind"] == "shown" and f["path"] == "/next", what="the next page")
        self.assertEqual(following["width"], 1200)

        since = self.press(client, window, *(["ctrl+equal"] * 50))
        self.wait_width(144, since, "the upper limit 10")
        self.press(client, window, "ctrl+equal", "ctrl+equal")
        self.assertEqual(self.width_now(client, window), 144)

        since = self.press(client, window, *(["ctrl+minus"] * 50))
        self.wait_width(7200, since, "the lower limit 0.2")
        self.press(client, window, "ctrl+minus")
        self.assertEqual(self.width_now(client, window), 7200)

    def test_control_wheel_reaches_the_page_and_zooms_without_scrolling(self):
        wheel = """<div style="height: 6000px"></div><script>
addEventListener('wheel', function (e) {
  // Read once the event is over: whether it was prevented, and where the page is.
  setTimeout(function () {
    report({kind: 'wheel', ctrl: e.ctrlKey, prevented: e.defaultPrevented, y: scrollY,
            width: innerWidth});
  }, 300);
});
</script>"""
        self.server.page("/", page("App", wheel))
        client = self.start(url=self.server.origin + "/")
        window = client.wait_window(timeout=45)
        self.wait_width(1440, 0, "the page", timeout=45)
        width, height = client.window_size(window)
        client.xdotool("mousemove", "--window", window, str(width // 2), str(height // 2))

        def turn(button, control):
            with self.server._lock:
                since = len(self.server.reports)
            held = ["keydown", "ctrl"] if control else []
            released = ["keyup", "ctrl"] if control else []
            client.xdotool(*held, "click", button, *released)

            def seen():
                with self.server._lock:
                    return [f for f in self.server.reports[since:] if f["kind"] == "wheel"]
            return wait_until(seen, what=f"the page's wheel event (button {button}, "
                                         f"control {control})")[0]

        # Up zooms in, down zooms out; the page sees each turn with ctrlKey and
        # does not scroll.
        up = turn("4", True)
        self.assertTrue(up["ctrl"])
        self.wait_width(1200, 0, "Control+wheel up to zoom in")
        for width in (1440, 1800):
            with self.server._lock:
                since = len(self.server.reports)
            down = turn("5", True)
            self.assertTrue(down["ctrl"])
            self.assertTrue(down["prevented"])
            self.assertEqual(down["y"], 0, "the page scrolled under Control+wheel")
            self.wait_width(width, since, f"Control+wheel down to {width}")
        # Without Control the same turn scrolls, and the zoom stays.
        plain = turn("5", False)
        self.assertFalse(plain["ctrl"])
        self.assertGreater(plain["y"], 0)
        self.assertEqual(plain["width"], 1800)


class KeyboardFocus(ClientTestCase):
    # Three fields; F2 asks the page which element has the focus now.
    FIELDS = """<input id=a autofocus><input id=b><input id=c>
<script>
addEventListener('keydown', function (e) {
  if (e.key === 'F2') report({kind: 'active', id: document.activeElement.id ||
                                                document.activeElement.tagName});
});
</script>"""

    def active(self, client, window):
        with self.server._lock:
            since = len(self.server.reports)
        client.key(window, "F2")

        def answer():
            with self.server._lock:
                return [f for f in self.server.reports[since:] if f["kind"] == "active"]
        return wait_until(answer, what="the page to say where the focus is")[0]["id"]

    def test_tab_cycles_through_the_page_both_ways_and_f10_reaches_the_menu_bar(self):
        self.server.page("/", page("App", self.FIELDS))
        client = self.start(url=self.server.origin + "/")
        window = client.wait_window(timeout=45)
        self.server.wait_report(lambda f: f["kind"] == "shown", timeout=45, what="the page")
        self.assertEqual(self.active(client, window), "a")

        # Past the last field the page itself holds the focus for one Tab, where a
        # browser's own controls would be; then the first field has it again.
        for keys, expected in (("Tab", "b"), ("Tab", "c"), ("Tab", "BODY"), ("Tab", "a"),
                               ("shift+Tab", "BODY"), ("shift+Tab", "c"), ("shift+Tab", "b")):
            client.key(window, keys)
            self.assertEqual(self.active(client, window), expected, f"after {keys}")

        # F10 opens the bar's first menu, a window of its own; Escape closes it and
        # the page's field has the keys again.
        client.key(window, "F10")
        wait_until(lambda: [w for w in client.windows() if w != window], timeout=10,
                   what="the menu opened by F10")
        client.key(window, "Escape")
        wait_until(lambda: [w for w in client.windows() if w != window] == [], timeout=10,
                   what="the menu to close")
        self.assertEqual(self.active(client, window), "b")


if __name__ == "__main__":
    unittest.main()
