"""The page bridge: every invocation refused with its answer text."""

import unittest

from rig import PAGE_HOST, ClientTestCase, host_page

INVOKE_ALL = """
async function outcome(command) {
  try {
    var value = await window.__QUOLVEX_BRIDGE__.invoke(command, {n: 1});
    return 'resolved: ' + JSON.stringify(value);
  } catch (error) {
    return typeof error === 'string' ? error : 'not a string: ' + String(error);
  }
}
"""

REMOTE_PAGE = """<!doctype html><script>""" + INVOKE_ALL + """
addEventListener('load', async function () {
  var results = {};
  for (var command of ['plugin:window|close', 'greet', 'plugin:app|version', 'plugin:event|listen']) {
    results[command] = await outcome(command);
  }
  results.handlerVisible = !!(window.webkit && window.webkit.messageHandlers &&
                              window.webkit.messageHandlers.quolvexBridge);
  fetch('/report', {method: 'POST', body: JSON.stringify({kind: 'bridge', results: results})});
});
</script>"""


class RemotePage(ClientTestCase):
    def test_remote_invocations_are_not_allowed_by_acl(self):
        self.server.page("/", REMOTE_PAGE)
        client = self.start(url=self.server.origin + "/")
        report = self.server.wait_report(lambda f: f.get("kind") == "bridge", what="the bridge")
        self.assertEqual(report["results"], {
            "plugin:window|close": "Command plugin:window|close not allowed by ACL",
            "greet": "Command greet not allowed by ACL",
            "plugin:app|version": "Command plugin:app|version not allowed by ACL",
            "plugin:event|listen": "Command plugin:event|listen not allowed by ACL",
            "handlerVisible": False,
        })
        self.assertTrue(client.running())
        self.assertEqual(len(client.windows()), 1)


class StartupPage(unittest.TestCase):
    def test_local_invocations(self):
        _, results = host_page(PAGE_HOST, "https://example.com/", expression="""(async () => {
            """ + INVOKE_ALL + """
            return [await outcome('greet'), await outcome('plugin:window|close')];
        })()""", wait_ms=50)
        self.assertEqual(results, ["Command greet not found",
                                   "Command plugin:window|close not allowed by ACL"])

    def test_a_wrong_key_gets_no_answer(self):
        stderr = []
        _, result = host_page(PAGE_HOST, "https://example.com/", world="quolvex-bridge", stderr=stderr,
                              expression="""Promise.race([
            window.webkit.messageHandlers.quolvexBridge.postMessage(
                {key: 'not-the-key', url: location.href, command: 'greet', args: 'null'})
              .then(() => 'answered', () => 'rejected'),
            new Promise(resolve => setTimeout(() => resolve('pending'), 700))])""", wait_ms=50)
        self.assertEqual(result, "pending")
        self.assertIn("wrong invocation key", stderr[0])
        self.assertNotIn("not-the-key", stderr[0])


if __name__ == "__main__":
    unittest.main()
