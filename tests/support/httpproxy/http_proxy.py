#!/usr/bin/env python3
"""HTTP proxy of the tests, on 127.0.0.1, standard library only.

Absolute-form requests (GET, HEAD, POST) are forwarded to their origin;
CONNECT opens a tunnel. Every request line and its headers are appended to
--log as one JSON line {"line": ..., "headers": [[name, value], ...]}
before it is served. The port is printed as one JSON line {"port": n}. The
proxy stops by itself after --lifetime seconds.
"""
import argparse
import http.client
import json
import selectors
import socket
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

HOP_BY_HOP = {"connection", "proxy-connection", "keep-alive", "proxy-authorization", "te", "trailer",
              "transfer-encoding", "upgrade"}


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--log", required=True)
    p.add_argument("--lifetime", type=float, default=120)
    a = p.parse_args()
    lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        timeout = 20

        def log_message(self, *args):
            pass

        def record(self):
            entry = {"line": self.requestline, "headers": [[k, v] for k, v in self.headers.items()]}
            with lock, open(a.log, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry) + "\n")

        def do_CONNECT(self):
            self.record()
            host, _, port = self.path.rpartition(":")
            try:
                upstream = socket.create_connection((host, int(port)), timeout=10)
            except (OSError, ValueError):
                self.send_error(502)
                return
            self.send_response(200, "Connection established")
            self.end_headers()
            self.close_connection = True
            with upstream, selectors.DefaultSelector() as sel:
                sel.register(self.connection, selectors.EVENT_READ, upstream)
                sel.register(upstream, selectors.EVENT_READ, self.connection)
                while True:
                    events = sel.select(timeout=20)
                    if not events:
                        return
                    for key, _ in events:
                        try:
                            data = key.fileobj.recv(65536)
                        except OSError:
                            return
                        if not data:
                            return
                        key.data.sendall(data)

        def forward(self):
            self.record()
            self.close_connection = True
            target = urlsplit(self.path)
            if target.scheme != "http" or not target.hostname:
                self.send_error(400)
                return
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else None
            headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP_BY_HOP}
            path = (target.path or "/") + ("?" + target.query if target.query else "")
            try:
                origin = http.client.HTTPConnection(target.hostname, target.port or 80, timeout=10)
                origin.request(self.command, path, body=body, headers=headers)
                answer = origin.getresponse()
                data = answer.read()
            except OSError:
                self.send_error(502)
                return
            self.send_response(answer.status, answer.reason)
            for k, v in answer.getheaders():
                if k.lower() not in HOP_BY_HOP and k.lower() != "content-length":
                    self.send_header(k, v)
            # A HEAD answer tells the origin's length, with no body.
            self.send_header("Content-Length", answer.getheader("Content-Length", "0")
                             if self.command == "HEAD" else str(len(data)))
            self.send_header("Connection", "close")
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(data)
            origin.close()

        do_GET = forward
        do_HEAD = forward
        do_POST = forward

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(json.dumps({"port": server.server_address[1]}), flush=True)
    threading.Timer(a.lifetime, server.shutdown).start()
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
