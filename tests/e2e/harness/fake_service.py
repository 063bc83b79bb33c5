"""A small HTTPS fake of the service: test pages by host and path, request log and page reports.

One server answers every test host on 127.0.0.1:443 (and plain HTTP on port 80) and routes by the
Host header. A test registers what a path serves; pages tell the test what they see by POSTing JSON
to /report on their own origin (see pages.py). Every request is recorded.
"""

import dataclasses
import http.server
import json
import socketserver
import ssl
import struct
import threading
import time
import urllib.parse
import zlib

from . import hostnames

REPORT_PATH = "/report"
LOGO_PATH = "/icon/logo.png"
ICONIFY_PATH = "/iconify-icon/3.0.0/iconify-icon.min.js"

# Stands in for the icon web component: defines the element, draws a plain glyph for the icon's
# name (so screenshots show the buttons) and counts how often it has run.
FAKE_ICONIFY_JS = """(function () {
  if (!customElements.get('iconify-icon')) {
    const glyph = (name) => /close|x-lg|xmark/.test(name) ? '\u00d7'
      : /min|minus|remove/.test(name) ? '\u2013'
      : /max|square|box|blank|full|restore|copy/.test(name) ? '\u25a1' : '\u2022';
    customElements.define('iconify-icon', class extends HTMLElement {
      connectedCallback() {
        if (!this.shadowRoot) {
          this.attachShadow({mode: 'open'}).textContent = glyph(this.getAttribute('icon') || '');
        }
        this.setAttribute('data-fake-iconify', 'rendered');
      }
    });
  }
  window.__fakeIconifyLoaded = (window.__fakeIconifyLoaded || 0) + 1;
})();
""".encode("utf-8")


def _png(width, height, rgb):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    row = b"\x00" + bytes(rgb) * width
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
        + chunk(b"IDAT", zlib.compress(row * height))
        + chunk(b"IEND", b"")
    )


LOGO_PNG = _png(16, 16, (0xD0, 0x30, 0x30))


@dataclasses.dataclass
class Response:
    body: bytes = b""
    content_type: str = "text/html; charset=utf-8"
    status: int = 200
    headers: dict = dataclasses.field(default_factory=dict)

    @classmethod
    def html(cls, text, **kw):
        return cls(text.encode("utf-8"), **kw)


@dataclasses.dataclass
class Request:
    method: str
    scheme: str
    host: str
    target: str
    path: str
    query: str
    headers: object  # email.message.Message: case-insensitive get()
    body: bytes
    at: float

    @property
    def url(self):
        return f"{self.scheme}://{self.host}{self.target}"

    def header(self, name, default=None):
        return self.headers.get(name, default)


@dataclasses.dataclass
class Report:
    kind: str
    data: object
    href: str
    host: str
    page_time_ms: float
    received_at: float


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FakeMorvo/1"
    sys_version = ""

    def log_message(self, *args):
        pass

    def _serve(self):
        service = self.server.service
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        host = (self.headers.get("Host") or "").split(":")[0].lower()
        split = urllib.parse.urlsplit(self.path)
        request = Request(
            self.command, self.server.scheme, host, self.path, split.path, split.query,
            self.headers, body, time.time(),
        )
        response = service._respond(request)
        self.send_response(response.status)
        headers = {"Content-Type": response.content_type, "Cache-Control": "no-store", **response.headers}
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(response.body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(response.body)

    do_GET = do_POST = do_HEAD = do_OPTIONS = do_PUT = _serve


class _Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, address, service, scheme, tls_context=None):
        self.service = service
        self.scheme = scheme
        self.tls_context = tls_context
        super().__init__(address, _Handler)

    def finish_request(self, request, client_address):
        # The TLS handshake happens here, on the connection's own thread, so one slow client
        # never holds up the accept loop.
        request.settimeout(60)
        try:
            if self.tls_context is not None:
                request = self.tls_context.wrap_socket(request, server_side=True)
            super().finish_request(request, client_address)
        except (OSError, ssl.SSLError):
            pass

    def handle_error(self, request, client_address):
        pass


class FakeService:
    def __init__(self, cert, key, address="127.0.0.1", https_port=443, http_port=80):
        self._cert, self._key = str(cert), str(key)
        self._address, self._https_port, self._http_port = address, https_port, http_port
        self._lock = threading.Condition()
        self._servers = []
        self._routes = {}
        self._requests = []
        self._reports = []

    # -- lifecycle

    def start(self):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self._cert, self._key)
        context.set_alpn_protocols(["http/1.1"])
        self._servers = [
            _Server((self._address, self._https_port), self, "https", context),
            _Server((self._address, self._http_port), self, "http"),
        ]
        for server in self._servers:
            threading.Thread(target=server.serve_forever, name=f"fake-{server.scheme}", daemon=True).start()
        return self

    def stop(self):
        for server in self._servers:
            server.shutdown()
            server.server_close()
        self._servers = []

    def reset(self):
        """Forgets every registered page, request and report (between tests)."""
        with self._lock:
            self._routes.clear()
            self._requests.clear()
            self._reports.clear()

    # -- what the service serves

    def page(self, path, content, host=hostnames.SERVICE_HOST, **response_fields):
        """Serves content (text, bytes, Response or a callable taking the Request) at host+path.

        host=None serves the path on every host without a page of its own there.
        """
        if isinstance(content, str):
            content = Response.html(content, **response_fields)
        elif isinstance(content, bytes):
            content = Response(content, **response_fields)
        with self._lock:
            self._routes[(host, path)] = content

    def set_root(self, content, host=hostnames.SERVICE_HOST, **response_fields):
        """What the service's "/" serves: the client's start address."""
        self.page("/", content, host=host, **response_fields)

    def _builtin(self, request):
        if request.path == REPORT_PATH and request.method == "POST":
            self._add_report(request)
            return Response(b"{}", "application/json", headers={"Access-Control-Allow-Origin": "*"})
        if request.path == REPORT_PATH and request.method == "OPTIONS":
            return Response(
                b"", "text/plain", 204,
                {
                    "Access-Control-Allow-Origin": "*",
                    "Access-Control-Allow-Methods": "POST",
                    "Access-Control-Allow-Headers": "content-type",
                },
            )
        if request.host == hostnames.ICON_CDN_HOST and request.path == ICONIFY_PATH:
            return Response(FAKE_ICONIFY_JS, "application/javascript", headers={"Access-Control-Allow-Origin": "*"})
        if request.path == LOGO_PATH:
            return Response(LOGO_PNG, "image/png")
        if request.path == "/favicon.ico":
            return Response(LOGO_PNG, "image/png")
        return None

    def _respond(self, request):
        with self._lock:
            self._requests.append(request)
            self._lock.notify_all()
            route = self._routes.get((request.host, request.path)) or self._routes.get((None, request.path))
        if route is None:
            route = self._builtin(request) or Response(b"not found", "text/plain", 404)
        if callable(route):
            route = route(request)
            if isinstance(route, str):
                route = Response.html(route)
        return route

    def _add_report(self, request):
        try:
            message = json.loads(request.body or b"{}")
        except ValueError:
            message = {"kind": "unreadable", "data": request.body.decode("utf-8", "replace")}
        if not isinstance(message, dict):
            message = {"kind": "unreadable", "data": message}
        report = Report(
            str(message.get("kind", "")), message.get("data"), str(message.get("href", "")),
            request.host, float(message.get("at") or 0), request.at,
        )
        with self._lock:
            self._reports.append(report)
            self._lock.notify_all()

    # -- what the test reads

    def requests(self, path=None, host=None, method=None):
        with self._lock:
            return [
                r for r in self._requests
                if (path is None or r.path == path) and (host is None or r.host == host)
                and (method is None or r.method == method)
            ]

    def reports(self, kind=None):
        with self._lock:
            return [r for r in self._reports if kind is None or r.kind == kind]

    def _wait(self, select, timeout, what):
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                found = select()
                if found:
                    return found[0]
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise TimeoutError(f"fake service: no {what} within {timeout} s")
                self._lock.wait(remaining)

    def wait_for_request(self, path=None, host=hostnames.SERVICE_HOST, method=None, where=None, timeout=60):
        def select():
            return [
                r for r in self._requests
                if (path is None or r.path == path) and (host is None or r.host == host)
                and (method is None or r.method == method) and (where is None or where(r))
            ]

        return self._wait(select, timeout, f"request for {host or '*'}{path or ''}")

    def wait_for_report(self, kind, where=None, timeout=60):
        def select():
            return [r for r in self._reports if r.kind == kind and (where is None or where(r))]

        return self._wait(select, timeout, f"report {kind!r}")
