"""The window icon as X11 carries it, and the pixel arithmetic to compare it with a PNG."""

import re
import subprocess


def window_icons(window, environment):
    """The window's _NET_WM_ICON as {size: RGBA bytes}, square icons only; {} while unset.
    The property holds ARGB cardinals, one per pixel, each icon after its width and height."""
    text = subprocess.run(["xprop", "-id", str(window), "-notype", "-f", "_NET_WM_ICON", "32c",
                           "_NET_WM_ICON"], env=environment, capture_output=True, text=True,
                          timeout=10).stdout
    if "=" not in text:
        return {}
    values = [int(v) for v in re.findall(r"\d+", text.split("=", 1)[1])]
    icons, at = {}, 0
    while at + 2 <= len(values):
        width, height = values[at], values[at + 1]
        argb = values[at + 2:at + 2 + width * height]
        at += 2 + width * height
        if width == height:
            icons[width] = bytes(channel for pixel in argb for channel in (
                (pixel >> 16) & 255, (pixel >> 8) & 255, pixel & 255, (pixel >> 24) & 255))
    return icons


def premultiplied(rgba):
    """RGBA bytes with each colour scaled by its pixel's alpha, as a list of channels.
    GTK 4.8 hands X11 its premultiplied pixels where the format wants straight alpha, and
    it resamples: compare like with like."""
    return [rgba[i + c] * rgba[i + 3] // 255 if c < 3 else rgba[i + 3]
            for i in range(0, len(rgba), 4) for c in range(4)]
