"""Validates the desktop integration files with the desktop's own tools.

    validate.py desktop-entry FILE   desktop-file-validate on one desktop entry
    validate.py install-tree BUILD   installs BUILD into a temporary root, then runs
                                     appstreamcli on it and checks that the desktop
                                     entry, the icons and the executable agree

Exits 0 when valid, 1 with the tools' output otherwise.
"""

import configparser
import os
import struct
import subprocess
import sys
import tempfile

# desktop-file-utils 0.26 (Debian 12) knows the Desktop Entry Specification 1.4;
# SingleMainWindow arrived with 1.5 (desktop-file-utils 0.27) and is reported as an
# unknown key. Drop this allowance once the validator knows the key.
KNOWN_VALIDATOR_GAPS = [
    'error: file contains key "SingleMainWindow" in group "Desktop Entry", '
    'but keys extending the format should start with "X-"',
]


def fail(message):
    print(message)
    sys.exit(1)


def run(command, **kwargs):
    completed = subprocess.run(command, capture_output=True, text=True, timeout=60, **kwargs)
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
    if "%" in entry.get("Exec", "%"):
        fail(f"Exec has field codes or is missing: {entry.get('Exec')!r}")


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
        # Small sizes for menus and title bars, 512 px for software centres.
        missing = {16, 32, 512} - set(found)
        if missing:
            fail(f"icon {icon!r} is missing sizes {sorted(missing)}")


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("desktop-entry", "install-tree"):
        fail(__doc__)
    if sys.argv[1] == "desktop-entry":
        validate_desktop_entry(sys.argv[2])
    else:
        validate_install_tree(sys.argv[2])
    print("valid")


if __name__ == "__main__":
    main()
