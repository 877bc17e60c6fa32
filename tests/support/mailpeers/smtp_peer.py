#!/usr/bin/env python3
"""SMTP peer of the mail tests, on 127.0.0.1.

Each --listen NAME:MODE[:CERT:KEY] opens one server on a free port; MODE is
plain, starttls (STARTTLS required before AUTH) or tls (TLS from the first
byte). Every server asks for AUTH with --user/--password. The ports are
printed as one JSON line {"NAME": port, ...}; every accepted message is
written to --out as NNN.json (envelope, decoded headers, MIME parts, and
the message as received, base64). With --events, each connection, MAIL and
RCPT command is appended there as one JSON line, whatever its outcome, so
that a test sees what reached the peer even when no message did; RCPT to
the domain refuse.test is answered 550. The
peer stops by itself after --lifetime seconds.
"""
import argparse
import asyncio
import base64
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--listen", action="append", default=[])
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--lifetime", type=float, default=120)
    p.add_argument("--events", default="")
    a = p.parse_args()
    user = a.user.encode()
    password = a.password.encode()
    counter = [0]

    def event(**fields):
        if a.events:
            with open(a.events, "a", encoding="utf-8") as f:
                f.write(json.dumps(fields, ensure_ascii=False) + "\n")

    class RecordingSMTP(SMTP):
        def connection_made(self, transport):
            # STARTTLS calls this again on the same connection.
            if self.transport is None:
                event(event="connect", server=self.event_server)
            super().connection_made(transport)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and auth_data.login == user and auth_data.password == password
        return AuthResult(success=ok, handled=False)

    class Handler:
        def __init__(self, name):
            self.name = name

        async def handle_MAIL(self, server, session, envelope, address, mail_options):
            event(event="mail", server=self.name, address=address)
            envelope.mail_from = address
            envelope.mail_options.extend(mail_options)
            return "250 OK"

        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            event(event="rcpt", server=self.name, address=address)
            # The domain refuse.test stands for a mailbox the server rejects.
            if address.lower().endswith("@refuse.test"):
                return "550 5.1.1 Destinataire inconnu"
            envelope.rcpt_tos.append(address)
            envelope.rcpt_options.extend(rcpt_options)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            import email
            from email import policy
            raw = envelope.original_content or envelope.content
            msg = email.message_from_bytes(raw, policy=policy.default)
            parts = []
            for part in msg.walk():
                if part.is_multipart():
                    parts.append({"type": part.get_content_type(), "multipart": True})
                    continue
                entry = {"type": part.get_content_type(), "filename": part.get_filename() or "",
                         "charset": part.get_content_charset() or ""}
                if part.get_content_maintype() == "text" and not part.get_filename():
                    entry["text"] = part.get_content()
                else:
                    entry["base64"] = base64.b64encode(part.get_payload(decode=True) or b"").decode()
                parts.append(entry)
            counter[0] += 1
            record = {
                "server": self.name,
                "starttls": session.ssl is not None,
                "authenticated": bool(session.authenticated),
                "mail_from": envelope.mail_from,
                "rcpt_tos": list(envelope.rcpt_tos),
                "from": str(msg.get("From", "")),
                "to": str(msg.get("To", "")),
                "bcc": str(msg.get("Bcc", "")),
                "subject": str(msg.get("Subject", "")),
                "raw_from": (msg.get("From").as_raw() if hasattr(msg.get("From"), "as_raw") else ""),
                "parts": parts,
                "raw": base64.b64encode(raw).decode(),
            }
            path = os.path.join(a.out, "%03d.json" % counter[0])
            with open(path + ".tmp", "w", encoding="utf-8") as f:
                json.dump(record, f, ensure_ascii=False)
            os.replace(path + ".tmp", path)
            return "250 OK"

    async def run():
        loop = asyncio.get_running_loop()
        ports = {}
        servers = []
        for listener in a.listen:
            fields = listener.split(":")
            name, mode = fields[0], fields[1]
            ctx = None
            if mode in ("starttls", "tls"):
                ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
                ctx.load_cert_chain(fields[2], fields[3])

            def factory(name=name, mode=mode, ctx=ctx):
                kwargs = dict(authenticator=authenticator, auth_required=True)
                if mode == "starttls":
                    kwargs.update(tls_context=ctx, require_starttls=True, auth_require_tls=True)
                else:
                    kwargs.update(auth_require_tls=False)
                smtp = RecordingSMTP(Handler(name), hostname="peer.test", **kwargs)
                smtp.event_server = name
                return smtp

            srv = await loop.create_server(factory, host="127.0.0.1", port=0, ssl=ctx if mode == "tls" else None)
            servers.append(srv)
            ports[name] = srv.sockets[0].getsockname()[1]
        print(json.dumps(ports), flush=True)
        await asyncio.sleep(a.lifetime)

    asyncio.run(run())


if __name__ == "__main__":
    import logging
    logging.disable(logging.CRITICAL)
    sys.exit(main())
