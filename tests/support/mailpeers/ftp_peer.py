#!/usr/bin/python3
"""An FTP peer for the tests on 127.0.0.1: plain or explicit TLS (AUTH TLS,
then protected control and data), one account whose home is a folder, CWD or
STOR refusable. Prints {"port": N} on its first line; each command received
is appended to the events file (passwords masked) so that a test can tell
whether a login was sent in clear."""

import argparse
import json
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--mode", choices=["plain", "explicit"], required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--home", required=True)
    p.add_argument("--refuse", action="append", default=[], choices=["CWD", "STOR"])
    p.add_argument("--events", required=True)
    p.add_argument("--lifetime", type=int, default=300)
    a = p.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(a.user, a.password, a.home, perm="elradfmw")
    base = TLS_FTPHandler if a.mode == "explicit" else FTPHandler
    refused = set(a.refuse)
    events_path = a.events

    class Handler(base):
        def pre_process_command(self, line, cmd, arg):
            secure = bool(getattr(self, "_ssl_established", False))
            shown = "PASS ***" if cmd == "PASS" else line
            with open(events_path, "a", encoding="utf-8") as f:
                f.write(json.dumps({"cmd": cmd, "line": shown, "tls": secure}) + "\n")
            return super().pre_process_command(line, cmd, arg)

        def ftp_CWD(self, path):
            if "CWD" in refused:
                self.respond("550 Dossier refusé par le serveur de test.")
                return
            return super().ftp_CWD(path)

        def ftp_STOR(self, file, mode="w"):
            if "STOR" in refused:
                self.respond("553 Dépôt refusé par le serveur de test.")
                return
            return super().ftp_STOR(file, mode)

    class DataHandler(TLS_DTPHandler):
        # libcurl secures the data connection as soon as it is open, before
        # STOR: the handshake must run although no transfer is pending yet
        # (pyftpdlib would take the readable idle channel for a closed one).
        def readable(self):
            if self._ssl_accepting or self._ssl_want_read:
                return True
            if not self.receive and not self._initialized:
                return False
            return super().readable()

    Handler.authorizer = authorizer
    Handler.passive_ports = None
    Handler.masquerade_address = None
    if a.mode == "explicit":
        Handler.certfile = a.cert
        Handler.keyfile = a.key
        Handler.tls_control_required = True
        Handler.tls_data_required = True
        Handler.dtp_handler = DataHandler

    server = FTPServer(("127.0.0.1", 0), Handler)
    port = server.socket.getsockname()[1]
    sys.stdout.write(json.dumps({"port": port}) + "\n")
    sys.stdout.flush()
    threading.Timer(a.lifetime, lambda: os._exit(0)).start()
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
