"""Pages and process helpers shared by the lifecycle, menu and web view scenarios."""

import os
import time

from rig import descendants


REPORT = """<script>
function report(fact) {
  fact.path = location.pathname;
  // keepalive: a report sent just before the page goes (a history step) still arrives.
  fetch('/report', {method: 'POST', body: JSON.stringify(fact), keepalive: true});
}
</script>"""

# Reports every showing of the page (a fresh load or a return from the page cache).
SHOWN = REPORT + """<script>
addEventListener('pageshow', function () {
  report({kind: 'shown', width: innerWidth, height: innerHeight});
});
// innerWidth is 1440 / zoom level; resize events do not come for every change.
var lastWidth = innerWidth;
setInterval(function () {
  if (innerWidth !== lastWidth) report({kind: 'resize', width: lastWidth = innerWidth});
}, 50);
</script>"""


def page(title, body=""):
    return f"<!doctype html><title>{title}</title>{SHOWN}{body}"


def shown(server, path):
    with server._lock:
        return [f for f in server.reports if f.get("kind") == "shown" and f.get("path") == path]




def settled_web_processes(pid, quiet=1.5, timeout=30.0):
    """The web content processes below `pid` once their set has not changed for `quiet`
    seconds. The engine starts a spare process after a load; one killed before it has
    reported back to the client takes the client down with it, which is not the crash
    of a page that these tests are about."""
    deadline = time.monotonic() + timeout
    current, since = None, time.monotonic()
    while time.monotonic() < deadline:
        found = sorted(child for child, name in descendants(pid) if name == "WebKitWebProces")
        if found != current:
            current, since = found, time.monotonic()
        elif found and time.monotonic() - since >= quiet:
            return found
        time.sleep(0.1)
    raise AssertionError(f"web processes did not settle within {timeout}s: {current}")


def downloaded_files(home, marker, names=()):
    """Files under `home` that hold `marker` (a served file's bytes), are named one of
    `names`, or are a download in progress: what a refused download must not leave."""
    found = []
    for folder, _, files in os.walk(home):
        for name in files:
            path = os.path.join(folder, name)
            if name in names or name.endswith((".part", ".download")):
                found.append(path)
                continue
            try:
                with open(path, "rb") as f:
                    if marker in f.read():
                        found.append(path)
            except OSError:
                pass
    return found
