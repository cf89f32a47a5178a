"""The injected page script, the navigation guard and the hand-over to the system."""

import time
import unittest

from rig import AppServer, ClientTestCase, holds_for, wait_until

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
        # Rerouted links became navigations of the window; clicks that a script
        # dispatched are no user's, so nothing is handed over.
        time.sleep(1.0)
        self.assertEqual(client.handed_over(), [])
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

    def test_hostile_pages_without_a_click(self):
        """What loads, what is handed over and what the other server sees, when a
        page tries to leave or to launch something on its own."""
        other = AppServer()
        self.addCleanup(other.close)
        away = f"http://localhost:{other.port}"
        for path in [f"/frame-{i}" for i in range(15)] + ["/meta-frame", "/frame-redirected"]:
            other.page(path, "<!doctype html><p>embedded</p>")
        self.server.page("/meta", f'<!doctype html><meta http-equiv="refresh" content="0;url={away}/meta-frame">')
        self.server.redirects["/redirect-frame"] = away + "/frame-redirected"
        self.server.page("/", HOSTILE_WITHOUT_CLICK.replace("AWAY", away))
        client = self.start(url=self.server.origin + "/")
        done = self.server.wait_report(lambda f: f.get("kind") == "done", timeout=60, what="the page")

        # Every frame loaded inside its frame, whatever host or redirect.
        expected_frames = [f"/frame-{i}" for i in range(15)] + ["/meta-frame", "/frame-redirected"]

        def seen_paths():
            with other._lock:
                return sorted(path for method, path in other.requests)
        wait_until(lambda: set(expected_frames) <= set(seen_paths()), timeout=30,
                   what="every frame's request")
        time.sleep(1.0)
        self.assertEqual(seen_paths(), sorted(expected_frames), "the other server saw only the frames")
        # The top frame went nowhere, and nothing was handed over.
        self.assertEqual(done["href"], self.server.origin + "/")
        still = [f for f in self.server.reports if f.get("kind") == "still-here"]
        self.assertEqual([f["step"] for f in still], STEPS)
        for fact in still:
            self.assertEqual(fact["href"], self.server.origin + "/", fact)
        self.assertEqual(client.handed_over(), [])
        self.assertEqual(len(client.windows(".")), 1)
        self.assertIsNone(done["opened"])

    def test_clicks_hand_over_once_what_the_user_asked_for(self):
        other = AppServer()
        self.addCleanup(other.close)
        away = f"http://localhost:{other.port}"
        other.page("/late-frame", "<!doctype html><p>late</p>")
        self.server.page("/slow", "{}", content_type="application/json")
        self.server.delays["/slow"] = 1.5
        self.server.redirects["/go"] = away + "/went"
        self.server.page("/", CLICK_TABLE.replace("AWAY", away))
        client = self.start(url=self.server.origin + "/")
        window = client.wait_window(timeout=45)
        layout = self.server.wait_report(lambda f: f.get("kind") == "layout", timeout=45, what="the layout")

        # (button, what the system receives for it)
        table = [
            ("link", away + "/clicked"),
            ("pay", away + "/paid"),                 # waits for the server, then leaves
            ("go", away + "/went"),                  # an own-host link redirected away
            ("post", None),                          # a form post: its data would be lost
            ("mail", "mailto:a@b.test?subject=Hi&body=x"),
            ("late-frame", None),                    # a frame made after a click loads
            # One press, one hand-over. Last, because the page may still be taking
            # the press's second navigation when /first is handed over: a press
            # then would come before it, and the client could not tell them apart.
            ("twice", away + "/first"),
        ]
        expected = []
        for ident, handed in table:
            with self.subTest(button=ident):
                client.click(window, *layout[ident], layout["size"])
                if handed is not None:
                    expected.append(handed)
                    client.wait_handed_over(len(expected), timeout=20)
                else:
                    time.sleep(2.5)
                self.assertEqual(client.handed_over(), expected)
        wait_until(lambda: other.requested("GET", "/late-frame"), what="the late frame")
        # The top-frame guard refuses /second a moment after /first was handed over.
        holds_for(lambda: client.handed_over() == expected, 3.0, what="one hand-over per press")
        with other._lock:
            self.assertEqual(other.requests, [("GET", "/late-frame")])
        self.assertEqual(len(client.windows(".")), 1)


# One step after another on load; each reports that the page is still here.
# (The top document redirected away shows the failure page: test_redirect_away.)
STEPS = ["script", "meta-refresh", "form-post", "mail", "blank-link-click",
         "blank-form", "open"]

HOSTILE_WITHOUT_CLICK = """<!doctype html><body>
<script>
for (var i = 0; i < 15; i++) {
  var frame = document.createElement('iframe');
  frame.src = 'AWAY/frame-' + i;
  document.body.appendChild(frame);
}
// A top-frame navigation stops the frames' own pending navigations, as in any
// browser: the steps wait until the frame's meta refresh has taken it away.
var metaFrameMoved = new Promise(function (resolve) {
  var frame = document.createElement('iframe'), loads = 0;
  frame.addEventListener('load', function () { if (++loads == 2) resolve(); });
  setTimeout(resolve, 10000);
  frame.src = '/meta';
  document.body.appendChild(frame);
});
</script>
<iframe src="/redirect-frame"></iframe>
<form id="post" method="post" action="AWAY/post"><input name="card" value="4111"></form>
<form id="blank-form" target="_blank" action="AWAY/blank-form"></form>
<a id="blank-link" target="_blank" href="AWAY/blank-link">new tab</a>
<script>
function report(fact) { return fetch('/report', {method: 'POST', body: JSON.stringify(fact)}); }
var opened = null;
var steps = {
  'script': function () { location.href = 'AWAY/script-nav'; },
  'meta-refresh': function () {
    var meta = document.createElement('meta');
    meta.httpEquiv = 'refresh';
    meta.content = '0;url=AWAY/meta-top';
    document.head.appendChild(meta);
  },
  'form-post': function () { document.getElementById('post').submit(); },
  'mail': function () { location.href = 'mailto:x@y.test?attach=/etc/passwd'; },
  'blank-link-click': function () { document.getElementById('blank-link').click(); },
  'blank-form': function () { document.getElementById('blank-form').submit(); },
  'open': function () { opened = window.open('AWAY/opened'); },
};
addEventListener('load', async function () {
  await metaFrameMoved;
  for (var step of STEPS) {
    steps[step]();
    await new Promise(function (resolve) { setTimeout(resolve, 900); });
    await report({kind: 'still-here', step: step, href: location.href});
  }
  await report({kind: 'done', href: location.href, opened: opened});
});
</script></body>""".replace("STEPS", repr(STEPS))

CLICK_TABLE = """<!doctype html><body style="margin:0">
<style>.b { position: absolute; left: 40px; width: 220px; height: 50px; display: block; }</style>
<a class="b" id="link" style="top:20px" href="AWAY/clicked">link</a>
<button class="b" id="pay" style="top:90px">pay</button>
<a class="b" id="go" style="top:160px" href="/go">go</a>
<form method="post" action="AWAY/posted"><input type="hidden" name="card" value="4111">
<button class="b" id="post" style="top:230px">post</button></form>
<a class="b" id="mail" style="top:300px" href="mailto:a@b.test?subject=Hi&attach=/etc/passwd&body=x">mail</a>
<button class="b" id="twice" style="top:370px">twice</button>
<button class="b" id="late-frame" style="top:440px">late frame</button>
<script>
document.getElementById('pay').addEventListener('click', async function () {
  await fetch('/slow');
  location.href = 'AWAY/paid';
});
document.getElementById('twice').addEventListener('click', function () {
  window.open('AWAY/first');
  location.href = 'AWAY/second';
});
document.getElementById('late-frame').addEventListener('click', function () {
  setTimeout(function () {
    var frame = document.createElement('iframe');
    frame.src = 'AWAY/late-frame';
    document.body.appendChild(frame);
  }, 1000);
});
function centre(id) {
  var r = document.getElementById(id).getBoundingClientRect();
  return [r.left + r.width / 2, r.top + r.height / 2];
}
addEventListener('load', function () {
  var fact = {kind: 'layout', size: [innerWidth, innerHeight]};
  ['link', 'pay', 'go', 'post', 'mail', 'twice', 'late-frame'].forEach(function (id) { fact[id] = centre(id); });
  fetch('/report', {method: 'POST', body: JSON.stringify(fact)});
});
</script></body>"""


if __name__ == "__main__":
    unittest.main()
