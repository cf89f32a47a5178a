"""What a screen reader is told about the client's own widgets, read through
AT-SPI: the menu bar, the About dialog, the camera and microphone prompt and the
question before a page with a draft is left.
(The page itself reaches AT-SPI only from GTK 4.14 on.)"""

import os
import re
import subprocess
import unittest

from page_helpers import page
from rig import (SYSTEM_PYTHON, ClientTestCase, SessionBus, accessibility_bus, accessible_nodes,
                 accessible_tree, wait_until)

APP_ID = "com.quolvex.desktop"
PROMPT = "Запрос доступа"
LEAVE_QUESTION = "Покинуть страницу?"
# What GTK 4.8 calls a widget nobody named: its type.
TYPE_NAME = re.compile(r"^(Gtk|WebKit)[A-Z]")
nodes = accessible_nodes


def the(tree, role, name):
    matches = nodes(tree, role, name)
    if len(matches) != 1:
        raise AssertionError(f"{len(matches)} nodes {role!r} named {name!r}")
    return matches[0]


class AssistiveTechnology(ClientTestCase):
    def gdbus(self, bus, *arguments):
        environment = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus.address)
        return subprocess.run(["gdbus", "call", "--session", *arguments], env=environment,
                              capture_output=True, text=True, check=True, timeout=20).stdout

    def started_on_the_accessibility_bus(self, body, env=None):
        probe = subprocess.run([SYSTEM_PYTHON, "-c", "import pyatspi"], capture_output=True,
                               timeout=30)
        self.assertEqual(probe.returncode, 0, "pyatspi is missing: scripts/install-deps.sh --test")
        bus = SessionBus()
        self.addCleanup(bus.close)
        a11y_address = accessibility_bus(bus)
        self.server.page("/", page("App", body))
        client = self.start(url=self.server.origin + "/", bus_address=bus.address,
                            env={"GTK_A11Y": "atspi", "NO_AT_BRIDGE": "0",
                                 "AT_SPI_BUS_ADDRESS": a11y_address, **(env or {})})
        return bus, client

    def test_menu_bar_about_dialog_and_capture_prompt_carry_names_and_roles(self):
        bus, client = self.started_on_the_accessibility_bus(
            "<script>navigator.mediaDevices.getUserMedia({video: true, audio: true});</script>",
            env={"QUOLVEX_DEV_MOCK_CAPTURE_DEVICES": "1"})
        client.wait_window(timeout=45)
        client.wait_window(f"^{PROMPT}$", timeout=45)
        # About, as the menu item does it: the application's action, over the bus.
        self.gdbus(bus, "--dest", APP_ID, "--object-path", "/" + APP_ID.replace(".", "/"),
                   "--method", "org.gtk.Actions.Activate", "about", "[]", "{}")
        client.wait_window("^About Quolvex$", timeout=20)

        def complete():
            tree = accessible_tree(bus, client.client_pid())
            names = [child["name"] for child in tree["children"]] if tree else []
            return tree if {"Quolvex", "About Quolvex", PROMPT} <= set(names) else None
        tree = wait_until(complete, timeout=60, interval=0.5, what="the three windows on AT-SPI")

        main = the(tree, "frame", "Quolvex")
        bar = the(main, "menu bar", "Application menu")
        self.assertEqual([item["name"] for item in bar["children"] if item["role"] == "menu item"],
                         ["Quolvex", "File", "Edit", "View", "Window"])

        about = the(tree, "dialog", "About Quolvex")
        for role, name in (("label", "Quolvex"), ("label", "0.1.3"), ("push button", "Close")):
            with self.subTest(about=(role, name)):
                self.assertEqual(len(nodes(about, role, name)), 1)

        prompt = the(tree, "dialog", PROMPT)
        self.assertEqual([b["name"] for b in nodes(prompt, "push button")],
                         ["Запретить", "Разрешить"])
        questions = [label["name"] for label in nodes(prompt, "label")]
        self.assertTrue(any("127.0.0.1" in text for text in questions), questions)

        # Nothing a user meets in the three windows is named by its widget type.
        for window in (main, about, prompt):
            for node in nodes(window):
                if node["role"] in ("menu bar", "menu item", "push button", "label", "image",
                                    "dialog", "frame"):
                    with self.subTest(window=window["name"], node=node["role"]):
                        self.assertTrue(node["name"] and not TYPE_NAME.match(node["name"]),
                                        f"{node['role']} named {node['name']!r}")

    def test_the_leave_question_names_its_buttons_as_the_capture_prompt_does(self):
        # A draft typed into a page that wants to stay: closing asks.
        bus, client = self.started_on_the_accessibility_bus(
            "<textarea autofocus></textarea><script>addEventListener('beforeunload', "
            "function (e) { e.preventDefault(); e.returnValue = ''; });</script>")
        window = client.wait_window(timeout=45)
        self.server.wait_report(lambda f: f["kind"] == "shown", timeout=45, what="the page")
        # A key sent before the window holds the keyboard is lost.
        wait_until(lambda: client.xdotool("getwindowfocus", check=False).strip() == window,
                   timeout=15, what="the keyboard focus")
        client.key(window, *"draft")
        client.key(window, "ctrl+w")
        client.wait_window(f"^{re.escape(LEAVE_QUESTION)}$", timeout=20)

        def asked():
            tree = accessible_tree(bus, client.client_pid())
            names = [child["name"] for child in tree["children"]] if tree else []
            return tree if LEAVE_QUESTION in names else None
        tree = wait_until(asked, timeout=60, interval=0.5, what="the question on AT-SPI")
        question = the(tree, "dialog", LEAVE_QUESTION)
        # Unnamed, GTK 4.8 would say "_Покинуть Покинуть".
        self.assertEqual([b["name"] for b in nodes(question, "push button")],
                         ["Покинуть", "Остаться"])


if __name__ == "__main__":
    unittest.main()
