"""The maker's web site for the release check, played by a loopback server.

The program asks the site address built into it (the CMake cache variable
PENDALO_SITE_ADDRESS, which CTest hands to the tests) for its download page.
It fetches through the proxy that the system's configuration names, and on a
desktop without proxy settings of its own that configuration is the
`http_proxy` variable. So the tests leave the build alone and point
`http_proxy` at `MakerSite`, a small HTTP server on 127.0.0.1 that answers
proxy requests (absolute addresses) for the site's pages: the program under
test is the normal build, its request goes out exactly as it would to the
real site, and the server sees which address was asked for.

`refusing_proxy()` stands for a site that cannot be reached: a port that
refuses every connection.
"""

import contextlib
import http.server
import os
import socket
import threading

SITE_VARIABLE = "PENDALO_SITE_ADDRESS"
DEFAULT_SITE = "http://www.pendalo.example/"
DOWNLOAD_PAGE = "downl1de.htm"

# Variables of the proxy configuration that the program must not bring along
# from the caller's environment.
_PROXY_VARIABLES = ("http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                    "ALL_PROXY", "no_proxy", "NO_PROXY", "ftp_proxy", "FTP_PROXY")


def site_address():
    """The site address the program under test was built with."""
    return os.environ.get(SITE_VARIABLE) or DEFAULT_SITE


def download_page_address():
    return site_address() + DOWNLOAD_PAGE


def proxy_environment(port):
    """Variables that send the program's plain-HTTP requests through 127.0.0.1:port."""
    env = {name: None for name in _PROXY_VARIABLES}
    env["http_proxy"] = f"http://127.0.0.1:{port}/"
    return env


class MakerSite:
    """Loopback HTTP proxy that serves the site's pages from memory.

    `pages` maps absolute addresses to bodies (bytes); any other address is
    answered with 404. `requests` lists (method, address, headers) of every
    request in arrival order.
    """

    def __init__(self):
        self.pages = {}
        self.requests = []
        self._lock = threading.Lock()
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):  # noqa: N802 - the server's naming
                with site._lock:
                    site.requests.append(("GET", self.path, dict(self.headers)))
                    body = site.pages.get(self.path)
                status = 200 if body is not None else 404
                body = body if body is not None else b"not found"
                self.send_response(status)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._server.daemon_threads = True
        self.port = self._server.server_address[1]
        self._thread = threading.Thread(target=self._server.serve_forever, name="MakerSite",
                                        daemon=True)
        self._thread.start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        self._server.shutdown()
        self._server.server_close()
        self._thread.join(timeout=10)

    def serve(self, address, body):
        with self._lock:
            self.pages[address] = body

    def requested(self):
        """Addresses asked for so far."""
        with self._lock:
            return [address for _, address, _ in self.requests]

    def environment(self):
        """extra_env for a program that shall reach this site."""
        return proxy_environment(self.port)


@contextlib.contextmanager
def refusing_proxy():
    """extra_env for a program whose every HTTP connection is refused: the
    proxy port is bound, so nobody else takes it, but never listened on."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        sock.bind(("127.0.0.1", 0))
        yield proxy_environment(sock.getsockname()[1])
    finally:
        sock.close()


def download_page(link, date, file_name="pendalo.exe"):
    """A download page (Windows-1252 bytes) that lists the program as a table
    row: a cell with the link whose text names the program, then the date
    cell and one further cell."""
    row = (f'<tr><td><a href="{link}">{file_name}</a></td>\r\n'
           f"<td>{date}<td>1.2 MB</td></tr>\r\n")
    return ("<html><head><title>Downloads</title></head><body>\r\n"
            '<table>\r\n<tr><td><a href="other.zip">other.exe</a></td><td>1. Januar 2001<td>-</td></tr>\r\n'
            f"{row}</table>\r\n</body></html>\r\n").encode("cp1252")
