"""Validates the desktop integration files with the desktop's own tools.

    validate.py desktop-entry FILE   desktop-file-validate on one desktop entry
    validate.py install-tree BUILD   installs BUILD into a temporary root, then runs
                                     appstreamcli on it and checks that the desktop
                                     entry, the icons and the executable agree
    validate.py package BUILD        packs BUILD (a release build) with cpack and runs
                                     lintian on the package: no error, no warning and
                                     no informational tag but those accepted below

Exits 0 when valid, 1 with the tools' output otherwise.
"""

import configparser
import glob
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

# desktop-file-utils 0.26 (Debian 12) knows the Desktop Entry Specification 1.4;
# SingleMainWindow arrived with 1.5 (desktop-file-utils 0.27) and is reported as an
# unknown key. Drop this allowance once the validator knows the key.
KNOWN_VALIDATOR_GAPS = [
    'error: file contains key "SingleMainWindow" in group "Desktop Entry", '
    'but keys extending the format should start with "X-"',
    'error: value "1.5" for key "Version" in group "Desktop Entry" is not a known version',
]

# Lintian's informational tags that the package keeps; the README says why.
ACCEPTED_LINTIAN_INFO = {
    "binary-has-unneeded-section",
    "hardening-no-bindnow",
    "hardening-no-fortify-functions",
}


def fail(message):
    print(message)
    sys.exit(1)


def run(command, timeout=60, **kwargs):
    completed = subprocess.run(command, capture_output=True, text=True, timeout=timeout,
                               **kwargs)
    output = (completed.stdout + completed.stderr).strip()
    print(f"$ {' '.join(command)}\n{output}" if output else f"$ {' '.join(command)}")
    return completed.returncode, output


def read_desktop_entry(path):
    parser = configparser.RawConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keys are case-sensitive
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return parser["Desktop Entry"]


def validate_desktop_entry(path):
    status, output = run(["desktop-file-validate", path])
    lines = [line for line in output.splitlines() if line.strip()]
    errors = [line for line in lines if ": error: " in line]
    unexpected = [line for line in errors
                  if not any(line.endswith(gap) for gap in KNOWN_VALIDATOR_GAPS)]
    if unexpected:
        fail("desktop-file-validate reported errors:\n" + "\n".join(unexpected))
    if status != 0 and len(errors) == 0:
        fail(f"desktop-file-validate failed with status {status}")
    entry = read_desktop_entry(path)
    if entry.get("SingleMainWindow") != "true":
        fail("SingleMainWindow=true is missing")
    version = tuple(int(part) for part in entry.get("Version", "0").split("."))
    if version < (1, 5):
        fail(f"SingleMainWindow is a key of version 1.5, but the entry says {entry.get('Version')}")
    if "%" in entry.get("Exec", "%"):
        fail(f"Exec has field codes or is missing: {entry.get('Exec')!r}")


def read_png(path):
    """An 8-bit RGBA PNG as (width, height, bytes of R G B A rows)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"not a PNG file: {path}")
    position, compressed = 8, b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, colour_type, interlace) != (8, 6, 0):
                fail(f"{path} is not 8-bit RGBA without interlace")
        elif kind == b"IDAT":
            compressed += body
    raw, stride = zlib.decompress(compressed), width * 4
    pixels, previous, offset = bytearray(), bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[offset], bytearray(raw[offset + 1:offset + 1 + stride])
        offset += 1 + stride
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up = previous[x]
            up_left = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - up_left
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                           (abs(guess - up_left), 2, up_left))
                line[x] = (line[x] + near[2]) & 0xFF
        pixels += line
        previous = line
    return width, height, bytes(pixels)


def compare_scalable_icon(svg, png):
    """Renders the SVG at the PNG's size, as librsvg draws it for the desktop, and
    compares premultiplied pixels: edges may differ by anti-aliasing, shapes not."""
    width, height, drawn = read_png(png)
    with tempfile.TemporaryDirectory(prefix="quolvex-svg-") as folder:
        rendered_path = os.path.join(folder, "rendered.png")
        status, _ = run(["rsvg-convert", "-w", str(width), "-h", str(height), svg,
                         "-o", rendered_path])
        if status != 0:
            fail(f"rsvg-convert cannot render {svg}")
        _, _, rendered = read_png(rendered_path)
    if len(rendered) != len(drawn):
        fail(f"{svg} renders at another size than {png}")
    far = 0
    for i in range(0, len(drawn), 4):
        alpha_a, alpha_b = drawn[i + 3], rendered[i + 3]
        difference = max(abs(alpha_a - alpha_b),
                         *(abs(drawn[i + k] * alpha_a - rendered[i + k] * alpha_b) // 255
                           for k in range(3)))
        far += difference > 32
    share = far / (width * height)
    print(f"{svg}: {share:.3%} of the pixels differ from {os.path.basename(png)} by more than 32")
    # Anti-aliased edges make about 0.2 %; the dot, the smallest shape, covers 0.8 %.
    if share > 0.005:
        fail(f"the scalable icon does not match the {width}px icon")


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    if len(header) < 24 or header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        fail(f"not a PNG file: {path}")
    return struct.unpack(">II", header[16:24])


def validate_install_tree(build_dir):
    app_id = os.environ["QUOLVEX_APP_ID"]
    with tempfile.TemporaryDirectory(prefix="quolvex-install-") as root:
        status, _ = run(["cmake", "--install", build_dir, "--prefix", "/usr"],
                        env=dict(os.environ, DESTDIR=root))
        if status != 0:
            fail("cmake --install failed")
        usr = os.path.join(root, "usr")
        metainfo = os.path.join(usr, "share", "metainfo", f"{app_id}.metainfo.xml")
        # --strict: warnings fail too; pedantic hints are shown but pass.
        for command in (["appstreamcli", "validate", "--no-net", "--strict", "--pedantic",
                         "--explain", metainfo],
                        ["appstreamcli", "validate-tree", "--no-net", "--strict", root]):
            status, _ = run(command)
            if status != 0:
                fail(f"{command[1]} failed with status {status}")

        entry = read_desktop_entry(os.path.join(usr, "share", "applications",
                                                f"{app_id}.desktop"))
        executable = os.path.join(usr, "bin", entry["Exec"])
        if not os.access(executable, os.X_OK):
            fail(f"Exec names {entry['Exec']!r}, which is not installed in /usr/bin")
        icon = entry["Icon"]
        hicolor = os.path.join(usr, "share", "icons", "hicolor")
        found = {}
        for folder in sorted(os.listdir(hicolor)):
            path = os.path.join(hicolor, folder, "apps", f"{icon}.png")
            if os.path.exists(path):
                width, height = png_size(path)
                if folder != f"{width}x{height}":
                    fail(f"{path} is {width}x{height}")
                found[width] = path
        print(f"icon {icon!r} installed at sizes {sorted(found)}")
        # Small sizes for menus and title bars, 48 px and the scalable icon that
        # desktops look for first, 512 px for software centres.
        missing = {16, 32, 48, 512} - set(found)
        if missing:
            fail(f"icon {icon!r} is missing sizes {sorted(missing)}")
        scalable = os.path.join(hicolor, "scalable", "apps", f"{icon}.svg")
        if not os.path.exists(scalable):
            fail(f"icon {icon!r} has no scalable SVG")
        compare_scalable_icon(scalable, found[512])


def validate_package(release_build):
    config = os.path.join(release_build, "CPackConfig.cmake")
    if not os.path.exists(os.path.join(release_build, "quolvex-desktop")) or \
            not os.path.exists(config):
        fail(f"no release build in {release_build}: build the target quolvex-desktop of the "
             "release preset first")
    with tempfile.TemporaryDirectory(prefix="quolvex-lintian-") as output:
        status, _ = run(["cpack", "--config", config, "-B", output], timeout=240)
        packages = glob.glob(os.path.join(output, "*.deb"))
        if status != 0 or len(packages) != 1:
            fail(f"cpack made {packages} with status {status}")
        # With --fail-on none lintian fails only when it cannot check; the tags decide.
        status, output_text = run(["lintian", "--display-info", "--fail-on", "none",
                                   packages[0]], timeout=240)
        if status != 0:
            fail(f"lintian failed with status {status}")
    tags = re.findall(r"^([A-Z]): \S+: (\S+)", output_text, re.MULTILINE)
    refused = [f"{level}: {tag}" for level, tag in tags
               if level in "EW" or (level == "I" and tag not in ACCEPTED_LINTIAN_INFO)]
    if refused:
        fail("lintian reported:\n" + "\n".join(refused))


def main():
    modes = {"desktop-entry": validate_desktop_entry, "install-tree": validate_install_tree,
             "package": validate_package}
    if len(sys.argv) != 3 or sys.argv[1] not in modes:
        fail(__doc__)
    modes[sys.argv[1]](sys.argv[2])
    print("valid")


if __name__ == "__main__":
    main()
