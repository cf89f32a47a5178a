"""The injected page script, the navigation guard and the hand-over to the system."""

import time
import unittest

from rig import ClientTestCase, wait_until

PROBE_GLOBALS = r"""
function probeGlobals() {
  'use strict';
  var facts = {
    desktop: window.__QUOLVEX_DESKTOP__,
    target: window.__QUOLVEX_TARGET_URL__,
    enumerable: Object.keys(window).indexOf('__QUOLVEX_DESKTOP__') >= 0,
  };
  try { delete window.__QUOLVEX_DESKTOP__; facts.deleted = 'no error'; } catch (e) { facts.deleted = e.name; }
  try { window.__QUOLVEX_TARGET_URL__ = 'x'; facts.assigned = 'no error'; } catch (e) { facts.assigned = e.name; }
  try { Object.defineProperty(window, '__QUOLVEX_DESKTOP__', {value: false}); facts.redefined = 'no error'; }
  catch (e) { facts.redefined = e.name; }
  facts.after = [window.__QUOLVEX_DESKTOP__, window.__QUOLVEX_TARGET_URL__];
  return facts;
}
"""

APP_PAGE = """<!doctype html><html><head><title>App</title>
<script>""" + PROBE_GLOBALS + """
var early = probeGlobals();
early.datasetEarly = document.documentElement.dataset.quolvexDesktop || null;
// On window, after the injected listener there: document listeners run first.
window.addEventListener('DOMContentLoaded', function () {
  early.datasetLoaded = document.documentElement.dataset.quolvexDesktop || null;
  fetch('/report', {method: 'POST', body: JSON.stringify({kind: 'top', facts: early,
    size: [innerWidth, innerHeight]})});
});
</script></head><body>
<iframe src="/frame"></iframe>
<p><a id="same" href="http://other.example/same-window">other host, same window</a></p>
<p><a id="blank-own" target="_blank" href="/own-page">own host, new tab</a></p>
<p><button id="open">open</button></p>
<script>
document.getElementById('open').addEventListener('click', function () {
  var w = window.open('http://popup.example/after-click');
  fetch('/report', {method: 'POST', body: JSON.stringify({kind: 'opened', isNull: w === null})});
});
function rect(id) {
  var r = document.getElementById(id).getBoundingClientRect();
  return [r.left + r.width / 2, r.top + r.height / 2];
}
addEventListener('load', function () {
  fetch('/report', {method: 'POST', body: JSON.stringify({kind: 'layout',
    same: rect('same'), blankOwn: rect('blank-own'), open: rect('open'),
    size: [innerWidth, innerHeight], history: history.length})});
});
</script></body></html>"""

FRAME_PAGE = """<!doctype html><script>
fetch('/report', {method: 'POST', body: JSON.stringify({kind: 'frame',
  desktop: typeof window.__QUOLVEX_DESKTOP__, target: typeof window.__QUOLVEX_TARGET_URL__,
  dataset: document.documentElement.dataset.quolvexDesktop || null})});
</script>"""

# Each case: (id, target attribute or None, href, rerouted by the script)
CLICK_CASES = [
    ("other-host", "_blank", "http://other.example/a", True),
    ("mail", "_blank", "mailto:someone@example.org", True),
    ("nested", "_blank", "http://nested.example/b", True),
    ("own-host", "_blank", "/own", False),
    ("own-www-caps", "_blank", "http://WWW.LocalHost/x", False),
    ("own-other-port", "_blank", "http://localhost:1/x", False),
    ("own-https", "_blank", "https://localhost/x", False),
    ("caps-target", "_BLANK", "http://caps.example/", False),
    ("self-target", "_self", "http://self.example/", False),
    ("frame-name", "somewhere", "http://named.example/", False),
    ("tel", "_blank", "tel:+100", False),
    ("data", "_blank", "data:text/plain,x", False),
]


def click_page():
    anchors = []
    for ident, target, href, _ in CLICK_CASES:
        target_attr = f' target="{target}"' if target else ""
        inner = '<span id="inner-nested">icon</span>' if ident == "nested" else ident
        anchors.append(f'<a id="{ident}"{target_attr} href="{href}">{inner}</a>')
    anchors.append('<a id="no-href" target="_blank">no href</a>')
    return """<!doctype html><body>""" + "\n".join(anchors) + """
<script>
function fire(id) {
  var element = id === 'nested' ? document.getElementById('inner-nested') : document.getElementById(id);
  var rerouted = null;
  // Runs after the injected capture listener; keeps the default action of links
  // the script leaves alone from running here.
  function stop(e) { rerouted = e.defaultPrevented; if (!e.defaultPrevented) e.preventDefault(); }
  document.addEventListener('click', stop);
  element.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true}));
  document.removeEventListener('click', stop);
  return rerouted;
}
addEventListener('load', function () {
  var ids = """ + str([c[0] for c in CLICK_CASES] + ["no-href"]) + """;
  var results = {};
  // One at a time, so that one rerouted navigation does not supersede another.
  (function next(i) {
    if (i === ids.length) {
      fetch('/report', {method: 'POST', body: JSON.stringify({kind: 'clicks', results: results})});
      return;
    }
    results[ids[i]] = fire(ids[i]);
    setTimeout(function () { next(i + 1); }, 400);
  })(0);
});
</script></body>"""


class InjectedScript(ClientTestCase):
    def test_globals_exist_first_resist_changes_and_skip_frames(self):
        self.server.page("/", APP_PAGE)
        self.server.page("/frame", FRAME_PAGE)
        client = self.start(url=self.server.origin + "/")
        top = self.server.wait_report(lambda f: f.get("kind") == "top", what="the top page")
        facts = top["facts"]
        self.assertIs(facts["desktop"], True)
        self.assertEqual(facts["target"], self.server.origin + "/")
        self.assertFalse(facts["enumerable"])
        self.assertEqual(facts["deleted"], "TypeError")
        self.assertEqual(facts["assigned"], "TypeError")
        self.assertEqual(facts["redefined"], "TypeError")
        self.assertEqual(facts["after"], [True, self.server.origin + "/"])
        self.assertIsNone(facts["datasetEarly"])
        self.assertEqual(facts["datasetLoaded"], "1")
        frame = self.server.wait_report(lambda f: f.get("kind") == "frame", what="the frame")
        self.assertEqual((frame["desktop"], frame["target"], frame["dataset"]),
                         ("undefined", "undefined", None))
        self.assertTrue(client.running())

    def test_click_rule(self):
        self.server.page("/", click_page())
        # The application at "localhost", so that "www." and capitals can be spelt.
        client = self.start(url=f"http://localhost:{self.server.port}/")
        report = self.server.wait_report(lambda f: f.get("kind") == "clicks", what="the clicks")
        expected = {ident: rerouted for ident, _, _, rerouted in CLICK_CASES}
        expected["no-href"] = False
        self.assertEqual(report["results"], expected)
        # Rerouted links became navigations of the window: cancelled and handed over.
        client.wait_handed_over(3)
        time.sleep(0.5)
        self.assertEqual(sorted(client.handed_over()),
                         ["http://nested.example/b", "http://other.example/a",
                          "mailto:someone@example.org"])
        self.assertEqual(len(client.windows(".")), 1)


class NavigationGuard(ClientTestCase):
    def test_external_navigation_frames_and_popups_are_handed_over(self):
        self.server.page("/", APP_PAGE)
        self.server.page("/frame", FRAME_PAGE)
        self.server.page("/own-page", "<!doctype html><p>own</p>")
        client = self.start(url=self.server.origin + "/")
        window = client.wait_window()
        layout = self.server.wait_report(lambda f: f.get("kind") == "layout", what="the layout")
        size = layout["size"]
        self.assertEqual(layout["history"], 1, "the startup page left a history entry")

        # A same-window link to another host: cancelled, handed over.
        client.click(window, *layout["same"], size)
        client.wait_handed_over(1)
        self.assertEqual(client.handed_over(), ["http://other.example/same-window"])

        # A new-tab link to the application's own host: refused, handed over once.
        client.click(window, *layout["blankOwn"], size)
        client.wait_handed_over(2)
        self.assertEqual(client.handed_over()[1], self.server.origin + "/own-page")

        # window.open after a click: no window, the address handed over.
        client.click(window, *layout["open"], size)
        opened = self.server.wait_report(lambda f: f.get("kind") == "opened", what="window.open")
        self.assertTrue(opened["isNull"])
        client.wait_handed_over(3)
        time.sleep(0.5)
        self.assertEqual(client.handed_over()[2:], ["http://popup.example/after-click"])
        self.assertEqual(len(client.windows(".")), 1)
        self.assertFalse(self.server.requested("GET", "/own-page"))

    def test_frames_to_other_hosts_and_hostless_targets(self):
        page = """<!doctype html><body>
<iframe src="http://frame-host.example/embedded"></iframe>
<script>
addEventListener('load', function () {
  var w = window.open('http://no-gesture.example/');
  setTimeout(function () { location.href = 'tel:+100'; }, 300);
  setTimeout(function () { location.href = 'data:text/html,<p>x'; }, 600);
  setTimeout(function () {
    fetch('/report', {method: 'POST', body: JSON.stringify({kind: 'still-here',
      openNull: w === null, href: location.href})});
  }, 1200);
});
</script></body>"""
        self.server.page("/", page)
        client = self.start(url=self.server.origin + "/")
        client.wait_handed_over(1)
        still = self.server.wait_report(lambda f: f.get("kind") == "still-here", what="the page")
        self.assertTrue(still["openNull"])
        self.assertEqual(still["href"], self.server.origin + "/")
        time.sleep(0.5)
        self.assertEqual(client.handed_over(), ["http://frame-host.example/embedded"])
        self.assertEqual(len(client.windows(".")), 1)


if __name__ == "__main__":
    unittest.main()
