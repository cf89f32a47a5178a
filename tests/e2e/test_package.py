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

from rig import RELEASE_BINARY, Client, wait_until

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


def net_wm_icons(client, window):
    """The window's _NET_WM_ICON as {size: [ARGB pixel, ...]}."""
    output = subprocess.run(["xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON"],
                            env=client.environment, capture_output=True, text=True,
                            timeout=10).stdout
    if "=" not in output:
        return {}
    values = [int(v) for v in output.split("=", 1)[1].replace("\n", " ").split(",")]
    icons = {}
    while len(values) >= 2:
        width, height = values[0], values[1]
        icons[width] = values[2:2 + width * height]
        values = values[2 + width * height:]
    return icons


def png_argb(path):
    """A PNG's pixels as ARGB values, as X11 icons carry them."""
    raw = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True,
                         timeout=30, check=True).stdout
    return [(raw[i + 3] << 24) | (raw[i] << 16) | (raw[i + 1] << 8) | raw[i + 2]
            for i in range(0, len(raw), 4)]


def channels(argb):
    return [argb >> 24] + [(argb >> shift) & 0xFF for shift in (16, 8, 0)]


def premultiplied(argb):
    alpha = argb >> 24
    return [alpha] + [((argb >> shift) & 0xFF) * alpha // 255 for shift in (16, 8, 0)]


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
        icons = wait_until(lambda: net_wm_icons(client, window), timeout=10,
                           what="the window icon")
        for size in (16, 32):
            self.assertIn(size, icons)
            # GTK 4.8 hands X11 its premultiplied pixels, where the format wants
            # straight alpha: compare like with like.
            shown = [channels(p) for p in icons[size]]
            expected = [premultiplied(p) for p in
                        png_argb(f"{HICOLOR}/{size}x{size}/apps/{APP_ID}.png")]
            self.assertEqual(len(shown), len(expected))
            worst = max(abs(a - b) for s, e in zip(shown, expected) for a, b in zip(s, e))
            self.assertLessEqual(worst, 2, f"the {size}px window icon is not the installed one")
        self.assertTrue(client.running())
        client.close()

        run(["apt-get", "remove", "-y", PACKAGE], timeout=240, env=APT_ENV)
        self.assertFalse(installed())
        self.assertFalse(os.path.exists(INSTALLED_BINARY))
        self.assertFalse(os.path.exists(DESKTOP_ENTRY))


if __name__ == "__main__":
    unittest.main()
