"""Prints the text of every label in the top-level windows whose accessible name
matches the first argument, one per line, as a screen reader reads them (AT-SPI).

Runs under the system's Python (python3-gi, gir1.2-atspi-2.0) with AT_SPI_BUS_ADDRESS
set to the accessibility bus of the client's session."""

import re
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def children(node):
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            yield child


def labels(node, depth=0):
    if depth > 40:
        return
    if node.get_role() == Atspi.Role.LABEL:
        yield node.get_name()
    for child in children(node):
        yield from labels(child, depth + 1)


def main():
    title = re.compile(sys.argv[1])
    for application in children(Atspi.get_desktop(0)):
        for window in children(application):
            if title.search(window.get_name() or ""):
                for text in labels(window):
                    print(text)


if __name__ == "__main__":
    main()
