"""End-to-end rig: the real client under Xvfb against a loopback HTTP server.

Pages served by `AppServer` report facts back with fetch('/report', ...); tests
wait for those reports with bounded polls. Every `Client` gets a fresh HOME and
XDG folders, runs under its own session bus, and can never launch an installed
browser: XDG_DATA_DIRS points at an empty folder and the default handlers for
http, https and mailto are a recorder that appends its argument to a file.
"""

import contextlib
import http.server
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ARTIFACTS = os.environ.get("QUOLVEX_E2E_ARTIFACTS", os.path.join(HERE, "artifacts"))
DEV_BINARY = os.environ.get("QUOLVEX_DEV_BINARY", "")
RELEASE_BINARY = os.environ.get("QUOLVEX_RELEASE_BINARY", "")
# The page hosts: the built-in pages alone, and a small policy probe table.
PAGE_HOST = os.environ.get("QUOLVEX_PAGE_HOST", "")
PAGE_HOST_CSP = os.environ.get("QUOLVEX_PAGE_HOST_CSP", "")


def wait_until(predicate, timeout=15.0, interval=0.05, what="condition"):
    """Polls `predicate` until it returns a truthy value; fails after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout}s waiting for {what}")
        time.sleep(interval)


def holds_for(predicate, seconds, interval=0.1, what="condition"):
    """Polls `predicate` for `seconds` and fails the first time it is false: for what
    must not happen, watched for longer than the fault would take to show."""
    deadline = time.monotonic() + seconds
    while True:
        if not predicate():
            raise AssertionError(f"no longer true: {what}")
        if time.monotonic() > deadline:
            return
        time.sleep(interval)


class Xvfb:
    """A private X server of its own, ended by `close`: `display` is its name (":N")."""

    def __init__(self, size="1920x1200x24"):
        read_fd, write_fd = os.pipe()
        # -noreset: without it the server resets whenever its last client leaves and
        # refuses connections meanwhile, so a client (or the next scenario's window
        # manager) started then finds no display.
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size, "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_fd)
        ready = []

        def read_number():
            with os.fdopen(read_fd) as pipe:
                ready.append(pipe.readline().strip())
        # Read in a thread: a server that never writes its number must not hang the caller.
        reader = threading.Thread(target=read_number, daemon=True)
        reader.start()
        reader.join(timeout=15)
        if not ready or not ready[0]:
            self.close()
            raise RuntimeError("Xvfb did not start within 15 s")
        self.display = ":" + ready[0]

    def close(self):
        _stop(self.process, timeout=5)


class Display:
    """Uses $DISPLAY when set; otherwise starts a private Xvfb for the test process."""

    _server = None
    # Set by scenarios that change the display itself (a window manager): they
    # never run on the user's own.
    private_only = False

    @classmethod
    def ensure(cls):
        if os.environ.get("DISPLAY") and not cls.private_only:
            return os.environ["DISPLAY"]
        if cls._server is None:
            cls._server = Xvfb()
            import atexit
            atexit.register(cls.stop)
        return cls._server.display

    @classmethod
    def stop(cls):
        if cls._server is not None:
            cls._server.close()
            cls._server = None


def host_page(binary, target=None, expression=None, wait_ms=600, world=None, stderr=None,
              uri=None):
    """Runs the page host; returns (navigation or None, evaluated value).

    `stderr`, a list, receives the host's standard error text; `uri`, a local page's
    address to load in place of the startup page."""
    if not binary or not os.path.exists(binary):
        raise AssertionError(f"page host not found: {binary!r}")
    arguments = [binary, "--wait-ms", str(wait_ms)]
    if target is not None:
        arguments += ["--target", json.dumps(target)]
    if expression is not None:
        arguments += ["--eval", expression]
    if world is not None:
        arguments += ["--world", world]
    if uri is not None:
        arguments.append(uri)
    environment = dict(os.environ, DISPLAY=Display.ensure(), GTK_A11Y="none", NO_AT_BRIDGE="1")
    completed = subprocess.run(["dbus-run-session", "--", *arguments], env=environment,
                               capture_output=True, text=True, timeout=60)
    if stderr is not None:
        stderr.append(completed.stderr)
    navigation, value = None, "no result"
    for line in completed.stdout.splitlines():
        if line.startswith("navigation "):
            navigation = line[len("navigation "):]
        elif line.startswith("eval "):
            value = json.loads(line[len("eval "):])
        elif line.startswith(("eval-error", "timeout")):
            raise AssertionError(f"page host: {line}\n{completed.stderr}")
    return navigation, value


class MapWatch:
    """Every window mapped as a child of the X display's root from now until `close`,
    whoever maps it: seen by xev through the root's events, so it needs neither the
    client's processes nor a window manager, and a window mapped for an instant counts."""

    def __init__(self):
        self.environment = dict(os.environ, DISPLAY=Display.ensure())
        self._output = tempfile.NamedTemporaryFile(prefix="quolvex-xev-", suffix=".txt")
        self._process = subprocess.Popen(
            ["xev", "-root", "-event", "substructure", "-event", "property"],
            env=self.environment, stdout=self._output, stderr=subprocess.DEVNULL,
            start_new_session=True)
        # xev prints nothing until an event comes: set a root property until it sees one.
        def listening():
            subprocess.run(["xprop", "-root", "-f", "_QUOLVEX_MAP_WATCH", "8s", "-set",
                            "_QUOLVEX_MAP_WATCH", "ready"], env=self.environment, timeout=10)
            return "PropertyNotify" in self._text()
        wait_until(listening, timeout=10, interval=0.2, what="xev to listen on the root")

    def _text(self):
        with open(self._output.name, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def mapped(self):
        return [line for line in self._text().splitlines() if line.startswith("MapNotify")]

    def close(self):
        _stop(self._process)
        self._output.close()


def free_port():
    """A loopback port with nothing listening on it (until someone binds it)."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def _stop(process, timeout=10):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=5)


def x_property(window, name, environment=None):
    """xprop's text for one property of `window` ("-root" for the root), or None when unset."""
    where = ["-root"] if window == "-root" else ["-id", str(window)]
    completed = subprocess.run(["xprop", *where, name],
                               env=environment or dict(os.environ, DISPLAY=Display.ensure()),
                               capture_output=True, text=True, timeout=10)
    text = completed.stdout.strip()
    if completed.returncode != 0 or text.endswith(("not found.", "no such atom on any window.")):
        return None
    return text


class WindowManager:
    """Openbox on the private display, for one scenario: started here, ended by `close`.

    Openbox reads its configuration from the fresh HOME's XDG folders, so it runs
    with the package's own defaults (/etc/xdg/openbox/rc.xml)."""

    def __init__(self):
        Display.private_only = True
        self.display = Display.ensure()
        self.home = tempfile.mkdtemp(prefix="quolvex-wm-")
        self.environment = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "DISPLAY": self.display,
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
        }
        self._log = open(os.path.join(self.home, "openbox.log"), "wb")
        self.process = subprocess.Popen(["openbox", "--sm-disable"], env=self.environment,
                                        stdout=self._log, stderr=self._log,
                                        start_new_session=True)
        try:
            wait_until(self._managing, timeout=30, what="the window manager")
        except AssertionError:
            self.close()
            raise

    def _managing(self):
        if self.process.poll() is not None:
            self._log.flush()
            with open(self._log.name, "rb") as log:
                said = log.read().decode("utf-8", "replace")[-1000:]
            raise AssertionError(f"openbox ended with {self.process.returncode}: {said}")
        check = x_property("-root", "_NET_SUPPORTING_WM_CHECK", self.environment)
        if not check or "#" not in check:
            return False
        # A check window left by an earlier manager no longer exists.
        name = x_property(check.split("#", 1)[1].strip(), "_NET_WM_NAME", self.environment)
        return name is not None and "Openbox" in name

    def close(self):
        _stop(self.process)
        self._log.close()
        shutil.rmtree(self.home, ignore_errors=True)


class Compositor:
    """Weston's headless backend, for one scenario: its own runtime folder and socket.

    The pixman renderer paints the output, so screenshots show the client; the
    debug extension lets weston-screenshooter take them, and the protocol log
    records what each client asked of the compositor."""

    def __init__(self, width=1920, height=1200):
        self.runtime = tempfile.mkdtemp(prefix="quolvex-weston-")
        os.chmod(self.runtime, 0o700)
        self.socket = "quolvex-wayland-0"
        self.width, self.height = width, height
        self.log_path = os.path.join(self.runtime, "weston.log")
        self.environment = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.runtime,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(self.runtime, "config"),
        }
        self._output = open(os.path.join(self.runtime, "weston.out"), "wb")
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman", f"--width={width}",
             f"--height={height}", f"--socket={self.socket}", "--no-config", "--idle-time=0",
             "--debug", "--logger-scopes=log,proto", f"--log={self.log_path}"],
            env=self.environment, stdout=self._output, stderr=self._output,
            start_new_session=True)
        try:
            wait_until(self._listening, timeout=30, what="the compositor")
        except AssertionError:
            self.close()
            raise

    def _listening(self):
        if self.process.poll() is not None:
            raise AssertionError(f"weston ended with {self.process.returncode}")
        return os.path.exists(os.path.join(self.runtime, self.socket))

    def client_environment(self):
        """What a client needs to reach this compositor alone: no X display. The
        socket is named relative to the runtime folder, which the engine's sandbox
        binds for its web processes."""
        return {"GDK_BACKEND": "wayland", "XDG_RUNTIME_DIR": self.runtime,
                "WAYLAND_DISPLAY": self.socket}

    def log(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def toplevels(self):
        """The live xdg_toplevel objects, in order: {"id", "title", "app_id", "configure"}.

        Read from the protocol log; every scenario has its own compositor, so each
        toplevel there belongs to the scenario's client."""
        toplevels = {}
        for line in self.log().splitlines():
            match = _PROTOCOL_LINE.search(line)
            if not match:
                continue
            connection, direction, obj, number, message, arguments = match.groups()
            key = (connection, number)
            if obj != "xdg_toplevel":
                continue
            if message == "destroy" and direction == "rq":
                toplevels.pop(key, None)
                continue
            toplevel = toplevels.setdefault(key, {"id": f"{connection}:{number}", "title": None,
                                                  "app_id": None, "configure": None})
            if direction == "rq" and message in ("set_title", "set_app_id"):
                toplevel[message[4:]] = _first_string(arguments)
            elif direction == "ev" and message == "configure":
                toplevel["configure"] = arguments
        return list(toplevels.values())

    def screenshot(self, name):
        """The whole output as a PNG under the artifacts folder."""
        os.makedirs(ARTIFACTS, exist_ok=True)
        folder = tempfile.mkdtemp(prefix="shot-", dir=self.runtime)
        environment = dict(self.environment, WAYLAND_DISPLAY=self.socket)
        completed = subprocess.run(["weston-screenshooter"], cwd=folder, env=environment,
                                   capture_output=True, text=True, timeout=30)
        shots = sorted(os.listdir(folder))
        if completed.returncode != 0 or not shots:
            raise AssertionError(f"weston-screenshooter failed: {completed.stderr}")
        path = os.path.join(ARTIFACTS, name)
        shutil.move(os.path.join(folder, shots[-1]), path)
        return path

    def close(self):
        _stop(self.process)
        self._output.close()
        shutil.rmtree(self.runtime, ignore_errors=True)


# '[2026-12-16 09:29:23.838][proto] client 0x55f2e96ac4b0 rq xdg_toplevel@15.set_title("Flower")'
# in weston 10's log: rq is a request from the client, ev an event to it.
_PROTOCOL_LINE = re.compile(r"\]\[proto\] client (0x[0-9a-f]+) (rq|ev) (\w+)@(\d+)\.(\w+)\((.*)\)$")


def _first_string(arguments):
    match = re.match(r'\s*"((?:[^"\\]|\\.)*)"', arguments)
    return match.group(1) if match else None



def self_signed_certificate(folder, host="127.0.0.1"):
    """(certificate, key) paths of a fresh self-signed certificate for `host`, made by openssl."""
    certificate, key = os.path.join(folder, "server.crt"), os.path.join(folder, "server.key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", f"/CN={host}", "-addext", f"subjectAltName=IP:{host}",
                    "-keyout", key, "-out", certificate],
                   check=True, capture_output=True, timeout=60)
    return certificate, key


def tls_context(certificate):
    """A TLS server context presenting `certificate`, (certificate, key) paths."""
    import ssl
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(*certificate)
    return context


SYSTEM_CA_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"


def trusting_only(certificate):
    """A command prefix that runs the rest with `certificate` (a path) as the only authority
    the system trusts: the system's bundle is replaced for that command alone, inside a mount
    namespace of its own, so nothing changes outside. It needs root."""
    return ("unshare", "--mount", "--propagation", "private", "sh", "-c",
            'mount --bind "$0" "$1" && shift && exec "$@"', certificate, SYSTEM_CA_BUNDLE)


class AppServer:
    """A loopback HTTP server standing in for the remote application.

    `port`: a fixed port (by default any free one); `tls`: (certificate, key) to serve
    https instead. A request counts only once its request line has been read, so a
    refused TLS handshake leaves no trace in `requests`. `host`: the loopback
    address to listen on ("::1" for IPv6). `keep_alive`: HTTP/1.1 connections that
    stay open between requests, as real servers keep them.

    `switch` puts the server into one of `MODES`, a fault of the real server's. They act
    on the requests for its pages (`page`) and, those that act on the connection
    ("refused", "hang", "untrusted"), on every request. `untrusted_tls`: (certificate,
    key) presented instead of `tls` while "untrusted"; each connection is made with the
    certificate of the moment it was accepted, and a switch of certificate closes every
    open connection, so that no request rides on a handshake made before it."""

    MODES = {
        "up": "answers as configured",
        "refused": "nothing listens on the port",
        "hang": "takes the request and says nothing until it is switched again",
        "slow": "answers after `slow_seconds`",
        "unavailable": "503 with Retry-After: `retry_after`",
        "empty-500": "500 with an empty body",
        "elsewhere": "302 to `elsewhere`/login?next=<path>",
        "untrusted": "presents the untrusted certificate and drops what comes over it",
    }

    def __init__(self, port=0, tls=None, host="127.0.0.1", keep_alive=False, untrusted_tls=None):
        self.pages = {}          # path -> (content type, body bytes, extra headers)
        self.reports = []        # JSON objects posted to /report
        self.requests = []       # (method, path) of every request
        self.redirects = {}      # path -> Location of a 302
        self.statuses = {}       # path -> status of an answer with no body (204, say)
        self.delays = {}         # path -> seconds to wait before answering
        self.answers = {}        # path -> [(status, headers, body)], one per request, then the page
        self.accepted = []       # time.monotonic() of every connection accepted
        self.arrived = []        # time.monotonic() of every request line read
        self.untrusted_requests = []  # paths read over a connection presenting `untrusted_tls`
        self.mode = "up"
        self.slow_seconds = 10.0
        self.retry_after = 3
        self.elsewhere = None    # the origin "elsewhere" sends the window to
        # A condition, so that a request held by "hang" wakes on the next switch.
        self._lock = threading.Condition()
        self._connections = set()
        self._contexts = None
        if tls is not None:
            self._contexts = (tls_context(tls),
                              tls_context(untrusted_tls) if untrusted_tls is not None else None)
        self._host = host
        self._keep_alive = keep_alive
        self.httpd = None
        self._listen(port)
        self.port = self.httpd.server_address[1]
        authority = f"[{host}]" if ":" in host else host
        self.origin = f"{'https' if tls else 'http'}://{authority}:{self.port}"

    def _listen(self, port):
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1" if server._keep_alive else "HTTP/1.0"

            def log_message(self, *args):
                pass

            def setup(self):
                super().setup()
                with server._lock:
                    server._connections.add(self.connection)

            def finish(self):
                with server._lock:
                    server._connections.discard(self.connection)
                super().finish()

            def _serve(self, method):
                path = self.path.split("?", 1)[0].split("#", 1)[0]
                with server._lock:
                    server.requests.append((method, self.path))
                    server.arrived.append(time.monotonic())
                    if getattr(self.connection, "untrusted", False):
                        # The client went on through a certificate it refuses to trust.
                        server.untrusted_requests.append(path)
                    if server.mode == "hang":
                        # Held until the server is switched, then answered as it is then;
                        # bounded so that a forgotten thread ends.
                        server._lock.wait_for(lambda: server.mode != "hang", timeout=300)
                    mode = server.mode
                if mode in ("refused", "untrusted"):
                    # The server went away under the request, or now presents another
                    # certificate: the request came over a connection made before.
                    self.close_connection = True
                    return
                if method == "POST" and self.path.startswith("/report"):
                    length = int(self.headers.get("Content-Length", "0"))
                    body = self.rfile.read(length)
                    try:
                        fact = json.loads(body or b"null")
                    except ValueError:
                        fact = {"unparsed": body.decode("utf-8", "replace")}
                    with server._lock:
                        server.reports.append(fact)
                    self.send_response(204)
                    self.end_headers()
                    return
                if path in server.pages and mode != "up" and self._fault(mode, path):
                    return
                if path in server.delays:
                    time.sleep(server.delays[path])
                with server._lock:
                    queued = server.answers.get(path)
                    answer = queued.pop(0) if queued else None
                if answer is not None:
                    return self._answer(method, *answer)
                if path in server.redirects:
                    return self._answer(method, 302, {"Location": server.redirects[path]}, b"")
                if path in server.statuses:
                    # No body and, for a 204, no length either.
                    return self._answer(method, server.statuses[path], {"Content-Length": None},
                                        b"")
                page = server.pages.get(path)
                if page is None:
                    return self._answer(method, 404, {"Content-Type": "text/plain"}, b"not found")
                content_type, body, headers = page
                self._answer(method, 200, {"Content-Type": content_type, **headers}, body)

            def _fault(self, mode, path):
                """Answers as the fault `mode` has it; False when it leaves the page to
                be served (a slow server, once it has waited)."""
                if mode == "slow":
                    time.sleep(server.slow_seconds)
                    return False
                if mode == "unavailable":
                    self._answer("GET", 503, {"Retry-After": str(server.retry_after)}, b"")
                elif mode == "empty-500":
                    self._answer("GET", 500, {}, b"")
                elif mode == "elsewhere":
                    self._answer("GET", 302,
                                 {"Location": f"{server.elsewhere}/login?next={path}"}, b"")
                else:
                    raise AssertionError(f"no such mode: {mode}")
                return True

            def _answer(self, method, status, headers, body):
                self.send_response(status)
                # A header given as None is left out (a body without a length); one
                # given as a function is its value at the time of the answer.
                sent_length = False
                for name, value in {"Content-Length": str(len(body)), **headers}.items():
                    if callable(value):
                        value = value()
                    if value is not None:
                        self.send_header(name, value)
                        sent_length = sent_length or name == "Content-Length"
                self.end_headers()
                if not sent_length:
                    # Only the end of the connection ends a body without a length.
                    self.close_connection = True
                if method != "HEAD":
                    self.wfile.write(body)

            def do_GET(self):
                self._serve("GET")

            def do_POST(self):
                self._serve("POST")

            def do_HEAD(self):
                self._serve("HEAD")

        class Server(http.server.ThreadingHTTPServer):
            allow_reuse_address = True
            daemon_threads = True
            address_family = socket.AF_INET6 if ":" in server._host else socket.AF_INET

            def handle_error(self, request, client_address):
                pass  # a handshake the client refused, a connection it dropped

            def get_request(self):
                connection, address = super().get_request()
                with server._lock:
                    server.accepted.append(time.monotonic())
                    untrusted = server.mode == "untrusted"
                if server._contexts is None:
                    return connection, address
                # The handshake runs in the request's thread, not in the accepting loop.
                wrapped = server._contexts[untrusted].wrap_socket(
                    connection, server_side=True, do_handshake_on_connect=False)
                wrapped.untrusted = untrusted
                return wrapped, address

        self.httpd = Server((self._host, port), Handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def switch(self, mode):
        """Puts the server into `mode`, one of `MODES`."""
        if mode not in self.MODES:
            raise AssertionError(f"no such mode: {mode}")
        if mode == "untrusted" and (self._contexts is None or self._contexts[1] is None):
            raise AssertionError("'untrusted' needs https and an untrusted certificate")
        with self._lock:
            certificate_changed = (self.mode == "untrusted") != (mode == "untrusted")
            self.mode = mode
            self._lock.notify_all()
            open_connections = list(self._connections) if certificate_changed else []
        for connection in open_connections:
            with contextlib.suppress(OSError):  # already gone
                # The plain socket's shutdown: the TLS layer stays with its thread.
                socket.socket.shutdown(connection, socket.SHUT_RDWR)
        if mode == "refused" and self.httpd is not None:
            self._close_listener()
        elif mode != "refused" and self.httpd is None:
            self._listen(self.port)

    def _close_listener(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.httpd = None

    def page(self, path, html, content_type="text/html; charset=utf-8", headers=None):
        body = html.encode("utf-8") if isinstance(html, str) else html
        self.pages[path] = (content_type, body, headers or {})

    def report_script(self, expression):
        """A <script> that posts the JSON value of `expression` to /report."""
        return ("<script>fetch('/report', {method: 'POST', body: JSON.stringify(" + expression +
                ")});</script>")

    def wait_report(self, predicate=lambda fact: True, timeout=20.0, what="a report"):
        def find():
            with self._lock:
                for fact in self.reports:
                    if predicate(fact):
                        return fact
            return None
        return wait_until(find, timeout=timeout, what=what)

    def answer(self, path, *answers):
        """Answers the next requests for `path` with `answers`, (status, headers, body)
        each, in turn; the page at `path` answers those after them."""
        with self._lock:
            self.answers[path] = [(status, headers, body.encode("utf-8") if isinstance(body, str)
                                   else body) for status, headers, body in answers]

    def arrivals(self, path, method="GET"):
        """time.monotonic() of every request for `path` with `method`, in order."""
        with self._lock:
            return [at for (requested_method, requested), at in zip(self.requests, self.arrived)
                    if requested_method == method and requested.split("?", 1)[0] == path]

    def requested(self, method, path):
        with self._lock:
            return (method, path) in self.requests

    def close(self):
        # Held requests are let go first, so that no thread waits on a server gone.
        with self._lock:
            self.mode = "up"
            self._lock.notify_all()
        if self.httpd is not None:
            self._close_listener()


def make_home():
    """A fresh folder to serve as a client's HOME; the caller removes it."""
    return tempfile.mkdtemp(prefix="quolvex-e2e-")


class SessionBus:
    """One private session bus that several clients can share."""

    def __init__(self):
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", f"--print-address={write_fd}"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            self.address = pipe.readline().strip()
        if not self.address:
            self.close()
            raise RuntimeError("dbus-daemon did not start")

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=5)


# The AT-SPI bindings (pyatspi) are Debian's, for Debian's own Python.
SYSTEM_PYTHON = "/usr/bin/python3"


def accessibility_bus(bus):
    """The address of the accessibility bus of `bus` (a SessionBus), which
    at-spi2-core's launcher starts on request."""
    environment = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus.address)
    found = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus",
                            "--object-path", "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
                           env=environment, capture_output=True, text=True, timeout=20)
    address = re.match(r"\('(.*)',\)", found.stdout.strip())
    if address is None:
        raise AssertionError(f"no accessibility bus: {found.stderr}")
    return address.group(1)


def accessible_tree(bus, pid):
    """The accessible tree of process `pid` (each node's role, name, showing state and
    children) as a screen reader on `bus` gets it, or None while it is not there. The
    client runs with GTK_A11Y=atspi."""
    environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    environment.update(DBUS_SESSION_BUS_ADDRESS=bus.address,
                       AT_SPI_BUS_ADDRESS=accessibility_bus(bus))
    completed = subprocess.run([SYSTEM_PYTHON, os.path.join(HERE, "atspi_tree.py"), str(pid)],
                               env=environment, capture_output=True, text=True, timeout=60)
    if completed.returncode != 0:
        return None
    return json.loads(completed.stdout)


def accessible_nodes(tree, role=None, name=None):
    """Every node of `tree` (depth first) with the given role and name."""
    found = []
    stack = [tree]
    while stack:
        node = stack.pop()
        if (role is None or node["role"] == role) and (name is None or node["name"] == name):
            found.append(node)
        stack.extend(reversed(node["children"]))
    return found


RECORDER_DESKTOP = """[Desktop Entry]
Type=Application
Name=Recorder
Exec={script} %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;
NoDisplay=true
"""


def process_name(pid):
    """The command name of `pid` as the kernel keeps it (15 characters), "?" once it has gone."""
    try:
        with open(f"/proc/{pid}/comm") as comm:
            return comm.read().strip()
    except OSError:
        return "?"


def child_pids(pid):
    """Direct children of `pid`, read from /proc without scanning every process: cheap
    enough to poll a tree every few milliseconds."""
    children = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as listing:
                children.extend(int(child) for child in listing.read().split())
    except OSError:
        pass
    return children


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


class Client:
    """One run of the client binary in a sandboxed home."""

    def __init__(self, binary, url=None, unset_url=False, env=None, args=(), home=None,
                 bus_address=None, compositor=None, wrapper=(), user=None, no_bus=False):
        """`home`: a folder kept by the caller (e.g. from `make_home`) for runs that must
        share website data; by default each client gets a fresh one and removes it.
        `bus_address`: a session bus shared with other clients; by default each client
        runs under its own `dbus-run-session`; `no_bus`: under none at all.
        `compositor`: a `Compositor` to run under with Wayland alone, without X.
        `wrapper`: a command that runs the rest of the command line (e.g. in a namespace),
        before the switch to `user`.
        `user`: the name of an unprivileged user to run the client as, in a HOME it owns."""
        if not binary or not os.path.exists(binary):
            raise AssertionError(f"client binary not found: {binary!r}")
        self.compositor = compositor
        self._owns_home = home is None
        self._bus_address = bus_address
        self._own_process = bus_address is not None or no_bus
        self._command_name = os.path.basename(binary)[:15]  # as the kernel keeps it
        self.home = home if home is not None else make_home()
        self.handed_over_file = os.path.join(self.home, "handed-over.txt")
        environment = self._sandbox_environment()
        if url is not None:
            environment["QUOLVEX_URL"] = url
        elif unset_url:
            environment.pop("QUOLVEX_URL", None)
        environment.update(env or {})
        self.environment = environment
        self.stdout_path = os.path.join(self.home, "stdout.txt")
        self.stderr_path = os.path.join(self.home, "stderr.txt")
        self._stdout = open(self.stdout_path, "wb")
        self._stderr = open(self.stderr_path, "wb")
        if user is not None:
            import pwd
            entry = pwd.getpwnam(user)
            for folder, _, files in os.walk(self.home):
                for name in [folder, *(os.path.join(folder, f) for f in files)]:
                    os.chown(name, entry.pw_uid, entry.pw_gid)
            environment["USER"] = environment["LOGNAME"] = user
            wrapper = [*wrapper, "setpriv", f"--reuid={entry.pw_uid}", f"--regid={entry.pw_gid}",
                       "--clear-groups", "--"]
        command = [*wrapper, "dbus-run-session", "--", binary, *args]
        if bus_address is not None:
            environment["DBUS_SESSION_BUS_ADDRESS"] = bus_address
        if self._own_process:
            command = [*wrapper, binary, *args]
        # Windows that are already on the display belong to someone else.
        self._windows_before = set(self._all_windows()) if self.compositor is None else set()
        self.process = subprocess.Popen(
            command, env=environment,
            stdout=self._stdout, stderr=self._stderr, start_new_session=True)

    def _sandbox_environment(self):
        environment = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        environment.pop("DBUS_SESSION_BUS_ADDRESS", None)
        environment.pop("QUOLVEX_URL", None)
        directories = {}
        for name in ("config", "data", "cache", "runtime", "empty-data-dirs"):
            path = os.path.join(self.home, name)
            os.makedirs(path, mode=0o700, exist_ok=True)
            directories[name] = path
        applications = os.path.join(directories["data"], "applications")
        os.makedirs(applications, exist_ok=True)
        recorder = os.path.join(self.home, "recorder.sh")
        with open(recorder, "w") as script:
            script.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{self.handed_over_file}'\n")
        os.chmod(recorder, 0o755)
        with open(os.path.join(applications, "recorder.desktop"), "w") as entry:
            entry.write(RECORDER_DESKTOP.format(script=recorder))
        with open(os.path.join(directories["config"], "mimeapps.list"), "w") as mimeapps:
            mimeapps.write("[Default Applications]\n")
            for scheme in ("http", "https", "mailto"):
                mimeapps.write(f"x-scheme-handler/{scheme}=recorder.desktop\n")
        environment.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": directories["config"],
            "XDG_DATA_HOME": directories["data"],
            "XDG_CACHE_HOME": directories["cache"],
            "XDG_RUNTIME_DIR": directories["runtime"],
            "XDG_DATA_DIRS": directories["empty-data-dirs"],
            # XDG_DATA_DIRS hides the installed schemas; WebKit's network process
            # aborts without them.
            "GSETTINGS_SCHEMA_DIR": "/usr/share/glib-2.0/schemas",
            "GTK_A11Y": "none",
            "NO_AT_BRIDGE": "1",
        })
        if self.compositor is None:
            environment["DISPLAY"] = Display.ensure()
        else:
            environment.pop("DISPLAY", None)
            environment.update(self.compositor.client_environment())
        return environment

    # --- the process -------------------------------------------------------
    def wait_exit(self, timeout=20.0):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"client still running after {timeout}s")

    def running(self):
        return self.process.poll() is None

    def stderr(self):
        if self._stderr.closed:
            return self._said
        self._stderr.flush()
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stdout_lines(self, prefix):
        """The JSON values of the lines on standard output that start with `prefix` and a space."""
        self._stdout.flush()
        with open(self.stdout_path, "rb") as f:
            lines = f.read().decode("utf-8", "replace").splitlines()
        found = []
        for line in lines:
            if line.startswith(prefix + " "):
                with contextlib.suppress(ValueError):
                    found.append(json.loads(line[len(prefix) + 1:]))
        return found

    def handed_over(self):
        try:
            with open(self.handed_over_file) as f:
                return [line.rstrip("\n") for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def close(self):
        """Ends the client; what it said on standard error stays readable."""
        if self._stderr.closed:
            return
        if self.running():
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(timeout=5)
        else:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.process.pid, signal.SIGKILL)
        # The bus runner may end before the client has finished its own orderly end.
        # Until the whole group has gone its windows stay, and the display may give
        # their ids to the next client's windows once they go: the next client would
        # then take its own window for one that was there before it.
        started = time.monotonic()
        with contextlib.suppress(ProcessLookupError):
            while time.monotonic() - started < 15:
                os.killpg(self.process.pid, signal.SIGKILL if time.monotonic() - started > 10 else 0)
                time.sleep(0.05)
        self._said = self.stderr()
        self._stdout.close()
        self._stderr.close()
        if self._owns_home:
            shutil.rmtree(self.home, ignore_errors=True)

    # --- X11 ---------------------------------------------------------------
    def xdotool(self, *args, check=True, tolerated=None):
        """`tolerated`: text of an error that is the command's expected outcome."""
        if self.compositor is not None:
            raise AssertionError("xdotool drives X11 only: this client runs under Wayland")
        completed = subprocess.run(["xdotool", *args], env=self.environment, capture_output=True,
                                   text=True, timeout=10)
        if check and completed.returncode != 0 and not (tolerated and tolerated in completed.stderr):
            raise AssertionError(f"xdotool {' '.join(args)} failed: {completed.stderr}")
        return completed.stdout

    def client_pid(self):
        """The client's own process: the child of `dbus-run-session`, or the process itself."""
        if self._own_process:
            return self.process.pid
        own = [pid for pid, name in descendants(self.process.pid) if name == self._command_name]
        return own[0] if own else None

    def windows(self, title="^Quolvex$"):
        if self.compositor is not None:
            # The scenario's compositor serves this client alone.
            return [t["id"] for t in self.compositor.toplevels()
                    if t["title"] is not None and re.search(title, t["title"])]
        # Found by name: under a leftover /.flatpak-info GTK sets no _NET_WM_PID. Only
        # windows made since this client started count, so that one that a previous
        # scenario's client has not yet taken down does not stand in for it.
        # A search has been seen to find nothing once while the client was up and showing
        # its page: it is asked again, briefly, before the answer is none.
        for attempt in range(3):
            if attempt:
                time.sleep(0.2)
            output = self.xdotool("search", "--all", "--onlyvisible", "--name", title,
                                  check=False)
            found = [line for line in output.split() if line and line not in self._windows_before]
            if found:
                return found
        return found

    def _all_windows(self):
        completed = subprocess.run(["xdotool", "search", "--all", "--name", ""],
                                   env=self.environment, capture_output=True, text=True, timeout=10)
        return [line for line in completed.stdout.split() if line]

    def wait_window(self, title="^Quolvex$", timeout=20.0):
        return wait_until(lambda: self.windows(title), timeout=timeout, what="the window")[0]

    def window_size(self, window):
        output = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in output.split() if "=" in line)
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def key(self, window, *keys):
        self.xdotool("windowactivate", "--sync", window, check=False)
        # A key that closes its window (Escape, Control+W) leaves the key releases
        # without a window: that BadWindow is the key's effect, not a failure.
        self.xdotool("key", "--clearmodifiers", "--window", window, *keys, tolerated="BadWindow")
        # When the window went mid-command, xdotool stops before its releases and the
        # server keeps the keys down, so their auto-repeat (Control+Q!) would reach
        # the next window to take the focus: release them on the server itself.
        held = [part for combination in keys for part in combination.split("+")]
        self.xdotool("keyup", *held, check=False)

    def hold(self, window, keys, seconds):
        """Holds the combination `keys` (e.g. "ctrl+q") down for `seconds`, long
        enough for the display's auto-repeat to send it again and again."""
        self.xdotool("windowactivate", "--sync", window, check=False)
        parts = keys.split("+")
        self.xdotool("keydown", *parts, check=False)
        time.sleep(seconds)
        self.xdotool("keyup", *reversed(parts), check=False)

    def click(self, window, page_x, page_y, page_size, button="1"):
        """Clicks at page coordinates, given the page's (innerWidth, innerHeight).

        Anything above the web view (a menu bar) takes the difference between the
        window's height and the page's.
        """
        width, height = self.window_size(window)
        top = height - page_size[1]
        left = width - page_size[0]
        self.xdotool("windowactivate", "--sync", window, check=False)
        self.xdotool("mousemove", "--window", window, str(int(left + page_x)),
                     str(int(top + page_y)), "click", button)

    def screen_point(self, window, page_x, page_y, page_size):
        """The screen position of page coordinates, as `click` reckons them."""
        output = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in output.split() if "=" in line)
        width, height = int(values["WIDTH"]), int(values["HEIGHT"])
        return (int(values["X"]) + width - page_size[0] + int(page_x),
                int(values["Y"]) + height - page_size[1] + int(page_y))

    def drag(self, start, end, steps=15):
        """Presses the first button at screen point `start`, moves in steps to `end`
        and releases it there, as a hand would."""
        (x0, y0), (x1, y1) = start, end
        self.xdotool("mousemove", "--sync", str(x0), str(y0))
        self.xdotool("mousedown", "1")
        for step in range(1, steps + 1):
            self.xdotool("mousemove", str(x0 + (x1 - x0) * step // steps),
                         str(y0 + (y1 - y0) * step // steps))
            time.sleep(0.05)
        # A few more motions over the target: toolkits answer the first with status.
        for wiggle in (1, -1, 1, 0):
            self.xdotool("mousemove", str(x1 + wiggle), str(y1))
            time.sleep(0.1)
        self.xdotool("mouseup", "1")

    def wait_handed_over(self, count, timeout=10.0):
        """The hand-over returns before the recorder has run: poll for its records."""
        return wait_until(lambda: len(self.handed_over()) >= count and self.handed_over(),
                          timeout=timeout, what=f"{count} handed-over URL(s)")

    def screenshot(self, window, name):
        if self.compositor is not None:
            return self.compositor.screenshot(name)
        os.makedirs(ARTIFACTS, exist_ok=True)
        path = os.path.join(ARTIFACTS, name)
        subprocess.run(["import", "-window", window, path], env=self.environment, check=True,
                       capture_output=True, timeout=20)
        return path


def pixels(path, box=None, depth="rgb"):
    """(width, height, bytes row by row) of an image, or of its `box` (x, y, w, h);
    `depth` "rgb" or "rgba"."""
    command = ["convert", path]
    if box is not None:
        x, y, w, h = (int(v) for v in box)
        command += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
    if depth == "rgba":
        width, height = (int(v) for v in subprocess.run(
            [*command, "-format", "%w %h", "info:"], capture_output=True, text=True, check=True,
            timeout=30).stdout.split())
        data = subprocess.run([*command, "-depth", "8", "rgba:-"], capture_output=True,
                              check=True, timeout=30).stdout
        return width, height, data
    data = subprocess.run([*command, "-depth", "8", "ppm:-"], capture_output=True, check=True,
                          timeout=30).stdout
    # P6 header: magic, width, height, maximum value, each followed by white space.
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + width * height * 3]


class ClientTestCase(unittest.TestCase):
    """Gives each test a fresh AppServer and closes the clients it starts."""

    def setUp(self):
        self.server = AppServer()
        self.addCleanup(self.server.close)

    # A `Compositor` set by a scenario (e.g. in setUp) runs its clients under Wayland.
    compositor = None

    def start(self, binary=None, **kwargs):
        kwargs.setdefault("compositor", self.compositor)
        client = Client(binary or DEV_BINARY, **kwargs)
        self.addCleanup(client.close)
        self.addCleanup(self._report_stderr_on_failure, client)
        return client

    def _report_stderr_on_failure(self, client):
        # A failed scenario shows what the client said: CI keeps only the test output.
        result = getattr(getattr(self, "_outcome", None), "result", None)
        failed = result is not None and any(
            test is self or getattr(test, "test_case", None) is self
            for test, _ in [*getattr(result, "failures", []), *getattr(result, "errors", [])])
        if not failed:
            return
        lines = [line for line in client.stderr().splitlines() if not line.startswith("dbus-daemon")]
        print(f"\n--- client stderr (last 40 lines, exit {client.process.poll()}):", file=sys.stderr)
        print("\n".join(lines[-40:]), file=sys.stderr)
