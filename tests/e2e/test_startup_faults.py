"""Start-up faults, each at the process level: exit status 101, the message on
standard error, and no window.

The faults are injected from outside the client: a program that runs the client's
start-up with a context factory that fails (tests/e2e/faults/failing_context.cpp),
and the unchanged dev client with a preloaded library that makes the operating
system refuse the context creation thread.
"""

import os
import unittest

from rig import DEV_BINARY, ClientTestCase

FAILING_CONTEXT = os.environ.get("QUOLVEX_FAILING_CONTEXT", "")
REFUSE_THREAD = os.environ.get("QUOLVEX_REFUSE_THREAD", "")


class StartupFaults(ClientTestCase):
    def finished(self, client):
        status = client.wait_exit(timeout=30)
        lines = [line for line in client.stderr().splitlines() if line.strip()]
        return status, lines

    def test_a_failing_context_creation_ends_with_its_report_then_the_line(self):
        client = self.start(FAILING_CONTEXT, url=self.server.origin + "/")
        status, lines = self.finished(client)
        self.assertEqual(status, 101, lines)
        self.assertEqual(lines[-1], "the generated application context failed during its creation")
        report = [i for i, line in enumerate(lines) if "injected failure" in line]
        self.assertEqual(len(report), 1, lines)
        self.assertIn("gen-app-context", lines[report[0]])
        self.assertLess(report[0], len(lines) - 1)
        # No window: nothing ever asked the application's server for a page.
        self.assertEqual(self.server.requests, [])

    def test_a_thread_that_cannot_start_ends_with_the_system_error(self):
        # /usr/bin/env puts the library in front of the client alone, not of
        # the session bus that the rig starts around it.
        client = self.start("/usr/bin/env", url=self.server.origin + "/",
                            args=(f"LD_PRELOAD={REFUSE_THREAD}", DEV_BINARY))
        status, lines = self.finished(client)
        self.assertEqual(status, 101, lines)
        self.assertEqual(lines[-1], "unable to create thread with 8MiB stack: "
                                    "Resource temporarily unavailable (os error 11)")
        self.assertEqual(self.server.requests, [])


if __name__ == "__main__":
    unittest.main()
