"""Spell checking in the page's text fields with the system's dictionaries."""

import os
import subprocess
import unittest

from rig import ClientTestCase, Display, descendants, holds_for, pixels, wait_until

# The scenarios change the display's keyboard map: never the user's own display.
Display.private_only = True

# Three lines of 48 px in a textarea that has the focus from the start.
TYPING_PAGE = """<!doctype html><title>App</title>
<style>
body { margin: 0; background: #fff; }
textarea { position: absolute; left: 40px; top: 40px; width: 1100px; height: 200px;
           padding: 0; border: 0; outline: none; resize: none; margin: 0;
           font: 28px/48px monospace; color: #000; background: #fff; caret-color: transparent; }
</style>
<textarea id="text" autofocus></textarea>
<script>
function report(fact) { fetch('/report', {method: 'POST', body: JSON.stringify(fact)}); }
var text = document.getElementById('text');
text.addEventListener('input', function () { report({kind: 'typed', value: text.value}); });
addEventListener('load', function () {
  text.focus();
  var r = text.getBoundingClientRect();
  report({kind: 'layout', box: [r.left, r.top, r.width, r.height], line: 48,
          size: [innerWidth, innerHeight], focused: document.activeElement === text});
});
</script>"""

CORRECT = "Привет мир hello world"
MISSPELLED_RUSSIAN = "Превед малако"
MISSPELLED_ENGLISH = "helo wrold"
TYPED = f"{CORRECT}\n{MISSPELLED_RUSSIAN}\n{MISSPELLED_ENGLISH} "

# Every language the C library might pick up, cleared; then the scenario's own.
NEUTRAL_LOCALE = {"LANGUAGE": "", "LC_ALL": "", "LC_MESSAGES": "", "LANG": "C.UTF-8"}


def spelling_library_loaded(client):
    """Whether the client's own process has loaded a spelling provider: the engine
    loads one when it is told the languages and reads their dictionaries."""
    pids = [client.process.pid, *(pid for pid, _ in descendants(client.process.pid))]
    for pid in pids:
        try:
            if not os.readlink(f"/proc/{pid}/exe").endswith("quolvex-desktop"):
                continue
            with open(f"/proc/{pid}/maps") as maps:
                return "/enchant-2/" in maps.read()
        except OSError:
            continue
    raise AssertionError("the client's process was not found")


def marked(red, green, blue):
    # The engine underlines misspellings in red; text, caret and page are grey levels.
    return red > 150 and red - green > 80 and red - blue > 80


class Typing(ClientTestCase):
    def open_page(self, env, **kwargs):
        self.server.page("/", TYPING_PAGE)
        client = self.start(url=self.server.origin + "/", env=env, **kwargs)
        window = client.wait_window(timeout=45)
        layout = self.server.wait_report(lambda f: f["kind"] == "layout", timeout=45,
                                         what="the page")
        self.assertTrue(layout["focused"])
        return client, window, layout

    def type_lines(self, client, window, text):
        # With Russian in the keyboard map, xdotool types Cyrillic through the
        # second group; remapping a spare key for each letter loses letters.
        subprocess.run(["setxkbmap", "-layout", "us,ru"], env=client.environment, check=True,
                       timeout=10)
        client.xdotool("windowactivate", "--sync", window, check=False)
        for number, line in enumerate(text.split("\n")):
            if number:
                client.xdotool("key", "--window", window, "Return")
            client.xdotool("type", "--delay", "40", "--window", window, line)
        return self.server.wait_report(
            lambda f: f["kind"] == "typed" and f["value"] == text, timeout=30,
            what=f"the page to hold {text!r}")

    def marks_per_line(self, client, window, layout, lines):
        """The count of marked pixels in each line of the textarea, from a screenshot."""
        width, height = client.window_size(window)
        page_width, page_height = layout["size"]
        left, top, box_width, _ = layout["box"]
        origin_x, origin_y = width - page_width + left, height - page_height + top
        path = client.screenshot(window, "spelling.png")
        counts = []
        for line in range(lines):
            w, h, rgb = pixels(path, (origin_x, origin_y + line * layout["line"], box_width,
                                      layout["line"]))
            counts.append(sum(1 for i in range(0, w * h * 3, 3) if marked(*rgb[i:i + 3])))
        return counts

    def test_misspelled_russian_and_english_words_are_marked_and_correct_ones_are_not(self):
        client, window, layout = self.open_page(NEUTRAL_LOCALE)
        # Watched long enough to catch a load put off by a timer rather than by the key.
        holds_for(lambda: not spelling_library_loaded(client), 5.0,
                  what="no dictionaries read before any key")
        self.type_lines(client, window, TYPED)

        def marks_on_both_misspelled_lines():
            counts = self.marks_per_line(client, window, layout, 3)
            return counts if counts[1] > 20 and counts[2] > 20 else None
        counts = wait_until(marks_on_both_misspelled_lines, timeout=20, interval=0.5,
                            what="marks under the misspelled words")
        self.assertEqual(counts[0], 0, f"a correct word is marked: {counts}")
        self.assertTrue(spelling_library_loaded(client))

    def test_a_locale_without_a_dictionary_starts_and_types_and_checks_russian_and_english(self):
        # No German dictionary is installed; the C library may not even know the locale.
        env = dict(NEUTRAL_LOCALE, LANGUAGE="de_DE:de", LANG="de_DE.UTF-8")
        client, window, layout = self.open_page(env)
        self.type_lines(client, window, "Hallo Welt\n" + MISSPELLED_ENGLISH + " ")
        wait_until(lambda: self.marks_per_line(client, window, layout, 2)[1] > 20, timeout=20,
                   interval=0.5, what="marks under the misspelled English words")
        self.assertTrue(client.running())
        self.assertNotIn("enchant", client.stderr().lower())

    @unittest.skipUnless(os.geteuid() == 0, "hiding the dictionaries needs a mount namespace")
    def test_without_any_dictionary_nothing_is_marked_and_typing_works(self):
        # The system's dictionary folder, emptied for the client alone.
        hide = ["unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
                'mount -t tmpfs none /usr/share/hunspell && exec "$@"', "sh"]
        client, window, layout = self.open_page(NEUTRAL_LOCALE, wrapper=hide)
        self.type_lines(client, window, TYPED)
        # Marks come within a second of typing where a dictionary is installed.
        for _ in range(4):
            self.assertEqual(self.marks_per_line(client, window, layout, 3), [0, 0, 0])
        self.assertTrue(client.running())
        self.assertNotIn("enchant", client.stderr().lower())


if __name__ == "__main__":
    unittest.main()
