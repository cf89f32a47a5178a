"""The client under Wayland alone: weston's headless backend, no X display.

Each scenario starts its own compositor and ends it. A few scenarios of the X11
suite run here a second time as they are; their input comes from the page, as
the compositor offers no way to inject keys or clicks."""

import os
import unittest

import test_bridge
import test_lifecycle
import test_navigation
import test_startup
import test_startup_page
from page_helpers import page, settled_web_processes
from rig import ClientTestCase, Compositor, wait_until

APPLICATION_ID = "com.quolvex.desktop"


class UnderWayland(ClientTestCase):
    def setUp(self):
        super().setUp()
        self.compositor = Compositor()
        self.addCleanup(self.compositor.close)


class Window(UnderWayland):
    def test_one_toplevel_with_the_application_id_and_a_1440_by_900_page(self):
        self.server.page("/", page("App"))
        client = self.start(url=self.server.origin + "/")
        shown = self.server.wait_report(lambda f: f["kind"] == "shown", timeout=45,
                                        what="the app page")
        self.assertEqual((shown["width"], shown["height"]), (1440, 900))
        toplevels = wait_until(self.compositor.toplevels, timeout=20, what="the toplevel")
        # Docks and task switchers find the desktop entry, and its icon, by this id.
        self.assertEqual([(t["app_id"], t["title"]) for t in toplevels],
                         [(APPLICATION_ID, "Quolvex")])
        self.assertTrue(client.running())
        self.assertNotIn("DISPLAY", client.environment)


def toolkit_renderer(pid):
    """GSK_RENDERER as a process started with it, or "" when unset."""
    with open(f"/proc/{pid}/environ", "rb") as environ:
        for entry in environ.read().split(b"\0"):
            if entry.startswith(b"GSK_RENDERER="):
                return entry.split(b"=", 1)[1].decode()
    return ""


@unittest.skipIf(os.path.isdir("/dev/dri") and any(
    name.startswith("renderD") for name in os.listdir("/dev/dri")), "this machine has a GPU")
class SoftwareRendering(UnderWayland):
    """Without a GPU the client has GTK render with cairo, under Wayland as under X11:
    GTK's GL renderer on the software rasteriser let keys wait behind its frames. A
    user's GSK_RENDERER is kept. GTK here says nothing of its renderer; the choice
    shows in the environment the client hands its web processes."""

    def renderers(self, env=None):
        self.server.page("/", page("App"))
        client = self.start(url=self.server.origin + "/", env=env)
        self.server.wait_report(lambda f: f["kind"] == "shown", timeout=45, what="the app page")
        return {toolkit_renderer(pid) for pid in settled_web_processes(client.process.pid)}

    def test_cairo_without_a_gpu_and_the_users_choice_kept(self):
        for chosen, expected in ((None, "cairo"), ("ngl", "ngl")):
            with self.subTest(GSK_RENDERER=chosen):
                self.server.reports.clear()
                env = {"GSK_RENDERER": chosen} if chosen else {}
                self.assertEqual(self.renderers(env), {expected})


# The X11 suite's own scenarios, run as they are under the compositor.
class StartupPage(UnderWayland):
    test_the_window_paints_the_startup_card = \
        test_startup_page.StartupCard.test_the_window_paints_the_startup_card


class AppPage(UnderWayland):
    test_dev_build_takes_loopback_http_and_reduces_it_to_the_origin = \
        test_startup.MainWindow.test_dev_build_takes_loopback_http_and_reduces_it_to_the_origin


class Navigation(UnderWayland):
    test_globals_exist_first_resist_changes_and_skip_frames = \
        test_navigation.InjectedScript.test_globals_exist_first_resist_changes_and_skip_frames
    test_click_rule = test_navigation.InjectedScript.test_click_rule
    # A hand-over needs the user's press, which nothing can inject under weston
    # here; what a page does on its own is driven from the page.
    test_hostile_pages_without_a_click = \
        test_navigation.NavigationGuard.test_hostile_pages_without_a_click


class Bridge(UnderWayland):
    test_remote_invocations_are_not_allowed_by_acl = \
        test_bridge.RemotePage.test_remote_invocations_are_not_allowed_by_acl


class Lifecycle(UnderWayland):
    test_second_launch_on_the_same_bus_leaves_one_window_and_exits_0 = \
        test_lifecycle.Ending.test_second_launch_on_the_same_bus_leaves_one_window_and_exits_0
    test_a_crashed_web_process_reloads_the_page = \
        test_lifecycle.Ending.test_a_crashed_web_process_reloads_the_page


if __name__ == "__main__":
    unittest.main()
