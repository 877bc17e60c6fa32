#!/usr/bin/env python3
"""Reads a message (the raw file given) back as mail readers do, with the
standard email package in both its policies, and prints one JSON object:
per policy ("default", "compat32") the subject, the From and To addresses as
[display name, address] and the attachments' file names; and "header_lines",
every header line of the message and of its parts as sent.
"""
import email
import json
import re
import sys
from email import policy
from email.header import decode_header, make_header
from email.utils import getaddresses


def unfold(value):
    # compat32 keeps the folds inside the values; RFC 5322 2.2.3 drops them.
    return re.sub(r"\r?\n(?=[ \t])", "", value)


def compat32_text(value):
    return str(make_header(decode_header(unfold(value))))


def read(raw, pol):
    msg = email.message_from_bytes(raw, policy=pol)
    if pol is policy.compat32:
        subject = compat32_text(msg["Subject"])

        def addresses(name):
            values = [unfold(v) for v in msg.get_all(name, [])]
            return [[compat32_text(n), a] for n, a in getaddresses(values)]
    else:
        subject = str(msg["Subject"])

        def addresses(name):
            return [[a.display_name, a.addr_spec] for h in msg.get_all(name, []) for a in h.addresses]

    files = [p.get_filename() for p in msg.walk() if not p.is_multipart() and p.get_filename()]
    return {"subject": subject, "from": addresses("From"), "to": addresses("To"), "filenames": files}


def header_lines(raw):
    msg = email.message_from_bytes(raw, policy=policy.default)
    delimiters = {b"--" + p.get_boundary().encode() for p in msg.walk() if p.is_multipart()}
    lines = []
    in_header = True
    for line in raw.split(b"\r\n"):
        if in_header:
            if line == b"":
                in_header = False
            else:
                lines.append(line.decode("latin-1"))
        elif line in delimiters:
            in_header = True
    return lines


def main():
    with open(sys.argv[1], "rb") as f:
        raw = f.read()
    out = {"default": read(raw, policy.default), "compat32": read(raw, policy.compat32),
           "header_lines": header_lines(raw)}
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    sys.exit(main())
