"""What a user does through a window manager: close, minimise and hide, zoom,
full screen, shrinking the window, and how the manager names the window.

Each scenario starts openbox on the suite's own Xvfb and ends it."""

import configparser
import os
import re
import subprocess
import unittest

from rig import ClientTestCase, SessionBus, WindowManager, pixels, wait_until, x_property
from window_icons import premultiplied, window_icons

DESKTOP_ENTRY = os.environ.get("QUOLVEX_DESKTOP_ENTRY", "")
ICON_SET = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "config", "icons")
# Menus by their title's place in the bar (the product name, File, Edit, View,
# Window), and their items by line: both menus named here have three.
APPLICATION_MENU, WINDOW_MENU = 0, 4
HIDE = 1  # About, Hide, Quit
MINIMIZE, ZOOM = 0, 1  # Minimize, Zoom, Close Window


def text_pixel(rgb, at):
    # Text is dark grey; pure black is a popover's transparent margin.
    return 30 < sum(rgb[at:at + 3]) < 300


def dark_columns(path, box):
    """The x of every column of `box` holding text."""
    width, height, rgb = pixels(path, box)
    return [x for x in range(width)
            if any(text_pixel(rgb, (y * width + x) * 3) for y in range(height))]


def dark_rows(path, box):
    """The y of every row of `box` holding text."""
    width, height, rgb = pixels(path, box)
    return [y for y in range(height)
            if any(text_pixel(rgb, (y * width + x) * 3) for x in range(width))]


def spans(positions, gap):
    """Runs of positions no more than `gap` apart, as (first, last)."""
    runs = []
    for p in positions:
        if runs and p - runs[-1][1] <= gap:
            runs[-1][1] = p
        else:
            runs.append([p, p])
    return [tuple(r) for r in runs]


# Reports its size whenever it changes, and on "s" its state: a reload would
# bring a new token.
STATE_PAGE = """<!doctype html><title>App</title>
<script>
var token = Math.random().toString(36).slice(2);
function report(fact) {
  fact.token = token; fact.width = innerWidth; fact.height = innerHeight;
  fetch('/report', {method: 'POST', body: JSON.stringify(fact)});
}
report({kind: 'loaded'});
var last = innerWidth + 'x' + innerHeight;
setInterval(function () {
  var now = innerWidth + 'x' + innerHeight;
  if (now !== last) { last = now; report({kind: 'size'}); }
}, 50);
addEventListener('keydown', function (e) { if (e.key === 's') report({kind: 'state'}); });
</script>
<input id=field autofocus>
<script>
// Control+H as a web application's find and replace: the page acts on it itself.
// Control+M is only seen and left to its default.
field.addEventListener('keydown', function (e) {
  if (!e.ctrlKey || (e.key !== 'h' && e.key !== 'm')) return;
  if (e.key === 'h') { e.preventDefault(); field.value += '[replace]'; }
  report({kind: 'control-key', key: e.key, value: field.value});
});
</script>"""


class ManagedWindow(ClientTestCase):
    def setUp(self):
        super().setUp()
        self.manager = WindowManager()
        self.addCleanup(self.manager.close)
        self.server.page("/", STATE_PAGE)

    def open(self, **kwargs):
        client = self.start(url=self.server.origin + "/", **kwargs)
        window = client.wait_window(timeout=45)
        loaded = self.server.wait_report(lambda f: f["kind"] == "loaded", timeout=45,
                                         what="the page")
        wait_until(lambda: x_property(window, "_NET_FRAME_EXTENTS", client.environment),
                   timeout=20, what="the manager to frame the window")
        self.token = loaded["token"]
        return client, window

    def press(self, client, window, keys):
        # Through XTEST to the focused window: openbox's focus makes xdotool's
        # --window (a synthetic event) miss the client.
        client.xdotool("windowactivate", "--sync", window, check=False)
        client.xdotool("key", "--clearmodifiers", keys)

    def reports_since(self, since, kind):
        with self.server._lock:
            return [f for f in self.server.reports[since:] if f["kind"] == kind]

    def mark(self):
        with self.server._lock:
            return len(self.server.reports)

    def assert_same_page(self, client, window):
        """The page answers a key with the token it was loaded with, and never reloaded."""
        since = self.mark()
        self.press(client, window, "s")
        state = wait_until(lambda: self.reports_since(since, "state"), timeout=15,
                           what="the page's state")[0]
        self.assertEqual(state["token"], self.token, "the page was reloaded")
        self.assertEqual(len(self.reports_since(0, "loaded")), 1, "the page was reloaded")
        return state

    def wait_page_size(self, since, size, what):
        return wait_until(lambda: [f for f in self.reports_since(since, "size")
                                   if (f["width"], f["height"]) == size],
                          timeout=20, what=what)[-1]

    def net_state(self, client, window):
        return x_property(window, "_NET_WM_STATE", client.environment) or ""

    def frame(self, client, window):
        """(x, y, width, height) of the client window on the screen, and the frame's
        (left, right, top, bottom) extents."""
        # xdotool's position is off by the frame under a reparenting manager.
        info = subprocess.run(["xwininfo", "-id", window], env=client.environment,
                              capture_output=True, text=True, check=True, timeout=10).stdout
        value = lambda label: int(re.search(label + r":\s+(-?\d+)", info).group(1))
        extents = x_property(window, "_NET_FRAME_EXTENTS", client.environment)
        left, right, top, bottom = (int(v) for v in re.findall(r"\d+", extents.split("=", 1)[1]))
        return ((value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                 value("Height")), (left, right, top, bottom))

    # --- closing -------------------------------------------------------------
    def test_the_title_bar_close_button_ends_the_client_with_status_0(self):
        client, window = self.open()
        (x, y, width, _), (_, right, top, _) = self.frame(client, window)
        # openbox's layout ends the title bar with the close button, a square as
        # high as the bar's buttons, just inside the right edge.
        client.xdotool("mousemove", "--sync", str(x + width + right - top // 2),
                       str(y - top // 2), "click", "1")
        self.assertEqual(client.wait_exit(timeout=30), 0)

    def test_the_managers_close_request_ends_the_client_with_status_0(self):
        client, window = self.open()
        # _NET_CLOSE_WINDOW: the manager asks the window to close (WM_DELETE_WINDOW).
        subprocess.run(["wmctrl", "-i", "-c", window], env=client.environment, check=True,
                       timeout=10)
        self.assertEqual(client.wait_exit(timeout=30), 0)

    # --- minimise and hide ---------------------------------------------------
    def iconic(self, client, window):
        return "Iconic" in (x_property(window, "WM_STATE", client.environment) or "")

    def test_control_h_and_m_reach_the_page_and_the_menus_minimize_and_hide(self):
        bus = SessionBus()
        self.addCleanup(bus.close)
        client, window = self.open(bus_address=bus.address)
        (_, _, _, height), _ = self.frame(client, window)
        bar = height - 900

        # Typed in the page's text field, both keys are the page's.
        since = self.mark()
        self.press(client, window, "ctrl+h")
        self.press(client, window, "ctrl+m")
        seen = wait_until(lambda: len(self.reports_since(since, "control-key")) >= 2 and
                          self.reports_since(since, "control-key"), timeout=15,
                          what="Control+H and Control+M in the page")
        self.assertEqual({f["key"]: f["value"] for f in seen}, {"h": "[replace]", "m": "[replace]"})
        # The page answers a later key, so both were handled by now.
        self.assert_same_page(client, window)
        self.assertFalse(self.iconic(client, window), "a key minimised the window")
        self.assertNotIn("_NET_WM_STATE_HIDDEN", self.net_state(client, window))
        self.assertEqual(client.windows(), [window])

        for title, row in ((WINDOW_MENU, MINIMIZE), (APPLICATION_MENU, HIDE)):
            with self.subTest(title=title, row=row):
                self.choose_from_menu(client, window, bar, title, row)
                wait_until(lambda: self.iconic(client, window), timeout=15,
                           what="the window iconified")
                self.assertIn("_NET_WM_STATE_HIDDEN", self.net_state(client, window))

                second = self.start(url=self.server.origin + "/", bus_address=bus.address)
                self.assertEqual(second.wait_exit(timeout=30), 0)
                wait_until(lambda: "Normal" in (x_property(window, "WM_STATE", client.environment)
                                                or ""), timeout=15, what="the window restored")
                self.assertNotIn("_NET_WM_STATE_HIDDEN", self.net_state(client, window))
                self.assertEqual(client.windows(), [window])
                self.assert_same_page(client, window)

    # --- zoom and full screen ------------------------------------------------
    def menu_titles(self, client, window, bar, count=5):
        """The spans of the bar's titles: the product name, File, Edit, View, Window
        (an empty menu is left out); `count` of them drawn dark. A window just
        restored from the icon may not have drawn its bar yet: look until it has."""
        def titles_drawn():
            try:
                path = client.screenshot(window, "menu-bar.png")
            except subprocess.CalledProcessError:
                return None  # not viewable yet either
            found = spans(dark_columns(path, (0, 0, 600, bar)), gap=8)
            return found if len(found) == count else None
        return wait_until(titles_drawn, timeout=10, interval=0.3, what="the menu titles drawn")

    def choose_from_menu(self, client, window, bar, title, row):
        """Clicks the bar's `title`-th menu, then its `row`-th line of text (from 0)."""
        titles = self.menu_titles(client, window, bar)
        start, end = titles[title]
        client.xdotool("mousemove", "--window", window, str((start + end) // 2), str(bar // 2),
                       "click", "1")
        popover = wait_until(lambda: [w for w in client.windows() if w != window], timeout=10,
                             what="the menu")[0]
        width, height = client.window_size(popover)

        def lines_drawn():
            # GTK's GL renderer shows a new popover a frame or two after mapping it.
            menu = client.screenshot(popover, "window-menu.png")
            # The middle of the popover: its margins are the transparent shadow's black.
            found = spans(dark_rows(menu, (width // 4, 0, width // 2, height)), gap=4)
            return found if len(found) == 3 else None
        lines = wait_until(lines_drawn, timeout=5, interval=0.2, what="the menu's three lines")
        top, bottom = lines[row]
        client.xdotool("mousemove", "--window", popover, str(width // 3), str((top + bottom) // 2),
                       "click", "1")
        wait_until(lambda: [w for w in client.windows() if w != window] == [], timeout=10,
                   what="the menu to close")

    def test_zoom_maximises_and_restores_and_f11_fills_the_screen_and_returns(self):
        client, window = self.open()
        (_, _, width, height), _ = self.frame(client, window)
        self.assertEqual(width, 1440)
        bar = height - 900

        since = self.mark()
        self.choose_from_menu(client, window, bar, WINDOW_MENU, ZOOM)
        wait_until(lambda: "_NET_WM_STATE_MAXIMIZED_HORZ" in self.net_state(client, window),
                   timeout=15, what="the window maximised")
        self.assertIn("_NET_WM_STATE_MAXIMIZED_VERT", self.net_state(client, window))
        maximised = wait_until(lambda: [f for f in self.reports_since(since, "size")
                                        if f["width"] > 1440], timeout=20,
                               what="the page to widen")[-1]
        self.assertGreater(maximised["height"], 900)
        (_, _, max_width, _), (left, right, _, _) = self.frame(client, window)
        self.assertEqual(max_width + left + right, 1920)
        # Also: after a menu command the keys reach the page again.
        self.assert_same_page(client, window)

        since = self.mark()
        self.choose_from_menu(client, window, bar, WINDOW_MENU, ZOOM)
        self.wait_page_size(since, (1440, 900), "the page back at 1440 x 900")
        self.assertNotIn("_NET_WM_STATE_MAXIMIZED", self.net_state(client, window))

        # Full screen hides the menu bar: the page has the whole screen.
        since = self.mark()
        self.press(client, window, "F11")
        self.wait_page_size(since, (1920, 1200), "the page to fill the screen")
        self.assertIn("_NET_WM_STATE_FULLSCREEN", self.net_state(client, window))
        (x, y, width, height), _ = self.frame(client, window)
        self.assertEqual((x, y, width, height), (0, 0, 1920, 1200))
        self.assert_same_page(client, window)

        # F10 shows the bar while its menu is open; Escape closes both.
        since = self.mark()
        self.press(client, window, "F10")
        wait_until(lambda: [w for w in client.windows() if w != window], timeout=10,
                   what="the menu opened by F10")
        self.wait_page_size(since, (1920, 1200 - bar), "the bar above the page")
        # The open menu's title is drawn in the accent colour, the other four dark.
        self.menu_titles(client, window, bar, count=4)
        since = self.mark()
        self.press(client, window, "Escape")
        wait_until(lambda: [w for w in client.windows() if w != window] == [], timeout=10,
                   what="the menu to close")
        self.wait_page_size(since, (1920, 1200), "the bar hidden again")
        self.assert_same_page(client, window)

        # Leaving full screen brings the bar back.
        since = self.mark()
        self.press(client, window, "F11")
        self.wait_page_size(since, (1440, 900), "the page back at 1440 x 900")
        self.assertNotIn("_NET_WM_STATE_FULLSCREEN", self.net_state(client, window))
        self.assertEqual(client.window_size(window), (1440, 900 + bar))
        self.menu_titles(client, window, bar)
        self.assert_same_page(client, window)

    # --- the minimum size ----------------------------------------------------
    def test_the_manager_holds_the_minimum_content_size_of_1080_by_680(self):
        client, window = self.open()
        (x, y, width, height), (_, right, _, bottom) = self.frame(client, window)
        bar = height - 900

        # The manager's own move-resize request, as a pager or a tiling key sends it.
        since = self.mark()
        subprocess.run(["wmctrl", "-i", "-r", window, "-e", "0,-1,-1,600,400"],
                       env=client.environment, check=True, timeout=10)
        self.wait_page_size(since, (1080, 680), "the page at its minimum")
        self.assertEqual(client.window_size(window), (1080, 680 + bar))

        # Back to the first size, then the user drags the frame's bottom right corner.
        subprocess.run(["wmctrl", "-i", "-r", window, "-e", f"0,-1,-1,{width},{height}"],
                       env=client.environment, check=True, timeout=10)
        self.wait_page_size(since, (1440, 900), "the page at 1440 x 900 again")
        since = self.mark()
        (x, y, width, height), (_, right, _, bottom) = self.frame(client, window)
        corner_x, corner_y = x + width + right - 2, y + height + bottom - 2
        client.xdotool("mousemove", "--sync", str(corner_x), str(corner_y), "mousedown", "1")
        for step in range(1, 11):
            client.xdotool("mousemove", "--sync", str(corner_x - 90 * step),
                           str(corner_y - 70 * step))
        client.xdotool("mouseup", "1")
        self.wait_page_size(since, (1080, 680), "the page at its minimum")
        self.assertEqual(client.window_size(window), (1080, 680 + bar))
        self.assert_same_page(client, window)

    # --- names ---------------------------------------------------------------
    @unittest.skipUnless(DESKTOP_ENTRY, "QUOLVEX_DESKTOP_ENTRY names no desktop entry")
    def test_the_manager_sees_the_class_and_icon_the_desktop_entry_names(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(DESKTOP_ENTRY, encoding="utf-8")
        desktop = entry["Desktop Entry"]
        client, window = self.open()

        wm_class = x_property(window, "WM_CLASS", client.environment)
        self.assertEqual(re.findall(r'"([^"]*)"', wm_class), [desktop["StartupWMClass"]] * 2)
        for name in ("WM_ICON_NAME", "_NET_WM_ICON_NAME"):
            self.assertEqual(re.findall(r'"([^"]*)"', x_property(window, name, client.environment)),
                             [desktop["Name"]], name)

        # The window carries the pixels of the icon set the entry's Icon names
        # (installed under the application id).
        self.assertEqual(desktop["Icon"], desktop["StartupWMClass"])
        icons = window_icons(window, client.environment)
        self.assertIn(32, icons, f"icon sizes {sorted(icons)}")
        _, _, expected = pixels(os.path.join(ICON_SET, "32x32.png"), depth="rgba")
        self.assertEqual(len(icons[32]), len(expected))
        # GTK resamples a larger icon of the set: compared on average, premultiplied.
        window_icon, set_icon = premultiplied(icons[32]), premultiplied(expected)
        difference = sum(abs(a - b) for a, b in zip(window_icon, set_icon)) / len(set_icon)
        self.assertLess(difference, 3, "the window's 32 x 32 icon is not the icon set's")

if __name__ == "__main__":
    unittest.main()
