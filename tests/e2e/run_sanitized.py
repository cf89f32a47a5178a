"""Runs end-to-end scenarios against a client built with AddressSanitizer and
UndefinedBehaviorSanitizer (the `sanitize` preset), and fails on any report the
client wrote, whether or not the scenario itself noticed: a fault at exit, or in a
client the scenario no longer watches, fails the run as well.

Usage: run_sanitized.py <unittest id>... with QUOLVEX_DEV_BINARY naming the
instrumented client. Only the client's own (UI) process is instrumented; the web
and network processes are the engine's.
"""

import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))


def sanitizer_environment(logs):
    """The options that send every report of the client to files under `logs`."""
    # One log_path for both: the two runtimes share it, and the last one set wins.
    common = f"log_path={os.path.join(logs, 'report')}:halt_on_error=1:print_stacktrace=1"
    return {
        "ASAN_OPTIONS": f"{common}:detect_leaks=1:abort_on_error=0",
        "UBSAN_OPTIONS": common,
        "LSAN_OPTIONS": f"suppressions={os.path.join(HERE, 'lsan.supp')}:print_suppressions=0",
    }


def main(ids):
    if not ids:
        print(__doc__, file=sys.stderr)
        return 2
    logs = tempfile.mkdtemp(prefix="quolvex-sanitizer-")
    try:
        os.environ.update(sanitizer_environment(logs))
        suite = unittest.defaultTestLoader.loadTestsFromNames(ids)
        result = unittest.TextTestRunner(verbosity=2).run(suite)
        reports = sorted(os.listdir(logs))
        for name in reports:
            with open(os.path.join(logs, name), encoding="utf-8", errors="replace") as report:
                print(f"\n--- sanitizer report {name}:\n{report.read()}", file=sys.stderr)
        if reports:
            print(f"FAILED: {len(reports)} sanitizer report(s) from the client", file=sys.stderr)
        return 0 if result.wasSuccessful() and not reports else 1
    finally:
        shutil.rmtree(logs, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
