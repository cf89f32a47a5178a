"""Pages and process helpers shared by the lifecycle, menu and web view scenarios."""

import os


REPORT = """<script>
function report(fact) {
  fact.path = location.pathname;
  fetch('/report', {method: 'POST', body: JSON.stringify(fact)});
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


def descendants(pid):
    """(pid, command name) of every process below `pid`, read from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{entry}/comm") as comm:
                name = comm.read().strip()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append((int(entry), name))
    found, queue = [], [pid]
    while queue:
        for child in children.get(queue.pop(), []):
            found.append(child)
            queue.append(child[0])
    return found
