"""The Debian package of the release build: packed with cpack, installed with apt,
run from /usr/bin under Xvfb with the installed icon, then removed.

Installing needs root (CI runs as root): as any other user the test exits with ctest's
skip code 77. A copy left installed (by a run that failed before its clean-up) is
removed first.
"""

import glob
import os
import subprocess
import sys
import tempfile
import unittest

from rig import RELEASE_BINARY, Client, pixels, wait_until
from window_icons import premultiplied, window_icons

SKIP = 77
PACKAGE = "quolvex-desktop"
APP_ID = "com.quolvex.desktop"
INSTALLED_BINARY = "/usr/bin/quolvex-desktop"
DESKTOP_ENTRY = f"/usr/share/applications/{APP_ID}.desktop"
HICOLOR = "/usr/share/icons/hicolor"
APT_ENV = dict(os.environ, DEBIAN_FRONTEND="noninteractive")


def installed():
    status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", PACKAGE],
                            capture_output=True, text=True, timeout=30).stdout
    return "install ok installed" in status


if os.geteuid() != 0:
    print("e2e.test_package skipped: installing the package needs root", file=sys.stderr)
    sys.exit(SKIP)


def run(command, timeout, **kwargs):
    completed = subprocess.run(command, capture_output=True, text=True, timeout=timeout,
                               **kwargs)
    if completed.returncode != 0:
        raise AssertionError(f"{' '.join(command)} failed ({completed.returncode}):\n"
                             f"{completed.stdout}\n{completed.stderr}")
    return completed.stdout


class InstalledPackage(unittest.TestCase):
    def build_package(self):
        build_dir = os.path.dirname(RELEASE_BINARY)
        config = os.path.join(build_dir, "CPackConfig.cmake")
        self.assertTrue(os.path.exists(RELEASE_BINARY), f"no release build: {RELEASE_BINARY}")
        self.assertTrue(os.path.exists(config), f"no CPack configuration: {config}")
        output = tempfile.TemporaryDirectory(prefix="quolvex-deb-")
        self.addCleanup(output.cleanup)
        run(["cpack", "--config", config, "-B", output.name], timeout=240)
        packages = glob.glob(os.path.join(output.name, "*.deb"))
        self.assertEqual(len(packages), 1, packages)
        return packages[0]

    def remove_package(self):
        if installed():
            subprocess.run(["apt-get", "remove", "-y", PACKAGE], env=APT_ENV,
                           capture_output=True, timeout=240)

    def test_install_run_remove(self):
        self.remove_package()
        self.assertFalse(installed(), f"the {PACKAGE} left installed could not be removed")
        deb = self.build_package()
        fields = run(["dpkg-deb", "-f", deb, "Package", "Version", "Maintainer", "Depends",
                      "Recommends"], timeout=30)
        control = dict(line.split(": ", 1) for line in fields.splitlines())
        self.assertEqual(control["Package"], PACKAGE)
        self.assertEqual(control["Version"], "0.1.3")
        self.assertTrue(control["Maintainer"])
        # Computed from the executable's shared libraries by dpkg-shlibdeps.
        for library in ("libgtk-4-1", "libwebkitgtk-6.0-4", "libc6"):
            self.assertIn(library, control["Depends"])
        self.assertEqual(control["Recommends"], "hunspell-ru, hunspell-en-us, dbus-daemon")

        self.addCleanup(self.remove_package)
        run(["apt-get", "install", "-y", "--no-install-recommends", os.path.abspath(deb)],
            timeout=600, env=APT_ENV)
        self.assertTrue(installed())
        self.assertTrue(os.access(INSTALLED_BINARY, os.X_OK))
        with open(DESKTOP_ENTRY, encoding="utf-8") as f:
            entry = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
        self.assertEqual(entry["Icon"], APP_ID)
        # hicolor-icon-theme's trigger refreshed the icon cache with the new icons.
        with open(os.path.join(HICOLOR, "icon-theme.cache"), "rb") as f:
            self.assertIn(APP_ID.encode(), f.read())

        # A release build accepts only https; a closed port fails at once and leaves
        # the window on the error page. The installed data folders are visible, so
        # the icon comes from the installed theme.
        client = Client(INSTALLED_BINARY, url="https://127.0.0.1:9/",
                        env={"XDG_DATA_DIRS": "/usr/local/share:/usr/share"})
        self.addCleanup(client.close)
        window = client.wait_window(timeout=30)
        wm_class = run(["xprop", "-id", window, "WM_CLASS"], timeout=10, env=client.environment)
        self.assertIn(f'"{entry["StartupWMClass"]}"', wm_class)
        icons = wait_until(lambda: window_icons(window, client.environment), timeout=10,
                           what="the window icon")
        for size in (16, 32):
            self.assertIn(size, icons)
            # GTK 4.8 hands X11 its premultiplied pixels, where the format wants
            # straight alpha: compare like with like.
            shown = icons[size]
            _, _, icon_file = pixels(f"{HICOLOR}/{size}x{size}/apps/{APP_ID}.png", depth="rgba")
            expected = premultiplied(icon_file)
            self.assertEqual(len(shown), len(expected))
            worst = max(abs(a - b) for a, b in zip(shown, expected))
            self.assertLessEqual(worst, 2, f"the {size}px window icon is not the installed one")
        self.assertTrue(client.running())
        client.close()

        run(["apt-get", "remove", "-y", PACKAGE], timeout=240, env=APT_ENV)
        self.assertFalse(installed())
        self.assertFalse(os.path.exists(INSTALLED_BINARY))
        self.assertFalse(os.path.exists(DESKTOP_ENTRY))


if __name__ == "__main__":
    unittest.main()
