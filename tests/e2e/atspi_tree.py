"""Prints, as JSON, the accessible tree that one process shows through AT-SPI:
each node's role, name and children. Run with the system's Python, which has
pyatspi: `atspi_tree.py PID`. The a11y bus is found as AT-SPI clients find it
(AT_SPI_BUS_ADDRESS, else the session bus's org.a11y.Bus)."""

import json
import sys

import pyatspi

MAX_DEPTH = 40


def node(accessible, depth):
    children = []
    if depth < MAX_DEPTH:
        for index in range(accessible.childCount):
            child = accessible.getChildAtIndex(index)
            if child is not None:
                children.append(node(child, depth + 1))
    states = accessible.getState()
    return {"role": accessible.getRoleName(), "name": accessible.name or "",
            "showing": states.contains(pyatspi.STATE_SHOWING), "children": children}


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.get_process_id() == pid:
            json.dump(node(application, 0), sys.stdout)
            return 0
    print(f"no application of process {pid} on the a11y bus", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
