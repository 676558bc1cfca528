#!/usr/bin/env python3
"""Compares the reader's dump of a PDF with qpdf's JSON of the same file.

usage: pdp_compare.py DUMP FILE [--password PW] [--repair MODE] [--callback] [--allow-extra]

Runs `DUMP [options] FILE` and `qpdf --json --json-key=qpdf --json-stream-data=inline
--decode-level=generalized [--password=PW] FILE`, then compares every object: values, stream
dictionaries (without /Length, /Filter and /DecodeParms, which qpdf drops when it decodes)
and decoded stream data. Prints the differences; exits 1 when there are any."""
import base64
import json
import subprocess
import sys


def pdfdoc_bytes(text):
    try:
        return text.encode("latin-1")
    except UnicodeEncodeError:
        return None


# Bytes where PDFDocEncoding and Latin-1 differ: qpdf shows them as other characters.
PDFDOC_OWN = set(range(0x18, 0x20)) | set(range(0x7F, 0xA1)) | {0xAD}


def pdfdoc_matches(raw, text):
    """Random bytes (an encryption entry) that qpdf could read as PDFDocEncoding text."""
    if len(raw) != len(text):
        return False
    return all(ord(c) == b or (b in PDFDOC_OWN and ord(c) > 0xFF) for b, c in zip(raw, text))


def string_matches(mine, theirs):
    raw = bytes.fromhex(mine[2:])
    if theirs.startswith("b:"):
        return raw == bytes.fromhex(theirs[2:])
    text = theirs[2:]
    if pdfdoc_matches(raw, text):
        return True
    for cand in (pdfdoc_bytes(text), b"\xfe\xff" + text.encode("utf-16-be"),
                 b"\xef\xbb\xbf" + text.encode("utf-8")):
        if cand is not None and cand == raw:
            return True
    # texts qpdf could only show as Unicode: compare as decoded text
    for enc in ("utf-16", "utf-8", "latin-1"):
        try:
            body = raw[2:] if enc == "utf-16" and raw[:2] == b"\xfe\xff" else raw
            if enc == "utf-16" and raw[:2] != b"\xfe\xff":
                continue
            if body.decode("utf-16-be" if enc == "utf-16" else enc) == text:
                return True
        except UnicodeDecodeError:
            pass
    return False


def same(mine, theirs, path, diffs, stream_dict=False):
    if isinstance(theirs, dict):
        if not isinstance(mine, dict):
            diffs.append("%s: %r vs %r" % (path, mine, theirs))
            return
        drop = {"/Length", "/Filter", "/DecodeParms"} if stream_dict else set()
        keys = (set(mine) | set(theirs)) - drop
        for k in sorted(keys):
            if k not in mine or k not in theirs:
                # qpdf leaves out keys whose value is null
                if mine.get(k, None) is None and theirs.get(k, None) is None:
                    continue
                diffs.append("%s: key %s only in %s" % (path, k, "dump" if k in mine else "qpdf"))
                continue
            same(mine[k], theirs[k], path + k, diffs)
        return
    if isinstance(theirs, list):
        if not isinstance(mine, list) or len(mine) != len(theirs):
            diffs.append("%s: %r vs %r" % (path, mine, theirs))
            return
        for i, (a, b) in enumerate(zip(mine, theirs)):
            same(a, b, "%s[%d]" % (path, i), diffs)
        return
    if isinstance(theirs, str) and (theirs.startswith("u:") or theirs.startswith("b:")):
        if not isinstance(mine, str) or not string_matches(mine, theirs):
            diffs.append("%s: %r vs %r" % (path, mine, theirs))
        return
    if isinstance(theirs, bool) or theirs is None:
        if mine != theirs:
            diffs.append("%s: %r vs %r" % (path, mine, theirs))
        return
    if isinstance(theirs, (int, float)):
        if isinstance(mine, bool) or not isinstance(mine, (int, float)) or \
                abs(mine - theirs) > 1e-5 * max(1.0, abs(theirs)):
            diffs.append("%s: %r vs %r" % (path, mine, theirs))
        return
    if isinstance(theirs, str) and (theirs.startswith("/") or theirs.startswith("n:")):
        if not isinstance(mine, str) or name_bytes(mine) != name_bytes(theirs):
            diffs.append("%s: %r vs %r" % (path, mine, theirs))
        return
    if mine != theirs:
        diffs.append("%s: %r vs %r" % (path, mine, theirs))


def name_bytes(v):
    """The bytes of a name: qpdf writes "n:" and #xx for names that are not UTF-8."""
    if v.startswith("n:"):
        body, out, i = v[3:], bytearray(), 0
        while i < len(body):
            if body[i] == "#" and i + 2 < len(body) + 0 and all(
                    ch in "0123456789abcdefABCDEF" for ch in body[i + 1:i + 3]):
                out.append(int(body[i + 1:i + 3], 16))
                i += 3
            else:
                out += body[i].encode("utf-8")
                i += 1
        return bytes(out)
    try:
        return v[1:].encode("latin-1")
    except UnicodeEncodeError:
        return v[1:].encode("utf-8")


def main():
    args = sys.argv[1:]
    dump, pdf = args[0], args[1]
    opts = [o for o in args[2:] if o != "--allow-extra"]
    allow_extra = "--allow-extra" in args[2:]
    qopts = []
    i = 0
    while i < len(opts):
        if opts[i] == "--password":
            qopts.append("--password=" + opts[i + 1])
            i += 2
        else:
            i += 1
    mine_run = subprocess.run([dump] + opts + [pdf], capture_output=True)
    if mine_run.returncode != 0:
        print("dump failed: " + mine_run.stderr.decode(errors="replace"))
        return 1
    mine = json.loads(mine_run.stdout)["objects"]
    q = subprocess.run(["qpdf", "--json", "--json-key=qpdf", "--json-stream-data=inline",
                        "--decode-level=generalized"] + qopts + [pdf], capture_output=True)
    if q.returncode not in (0, 3):
        print("qpdf failed: " + q.stderr.decode(errors="replace"))
        return 1
    theirs = json.loads(q.stdout)["qpdf"][1]
    diffs = []
    for key, obj in theirs.items():
        if not key.startswith("obj:"):
            continue
        m = mine.get(key)
        if m is None:
            # qpdf lists objects a damaged table names but that do not exist as null
            if obj.get("value", 0) is None:
                continue
            diffs.append("%s: missing in dump" % key)
            continue
        if "error" in m:
            diffs.append("%s: dump error %s" % (key, m["error"]))
            continue
        if "value" in obj:
            same(m.get("value"), obj["value"], key, diffs)
            continue
        ms, qs = m.get("stream"), obj["stream"]
        if ms is None:
            diffs.append("%s: not a stream in dump" % key)
            continue
        same(ms["dict"], qs["dict"], key, diffs, stream_dict=True)
        if ms["data"] is None:
            if "/Filter" not in qs["dict"]:
                diffs.append("%s: dump could not decode what qpdf decoded" % key)
            continue
        if "/Filter" in qs["dict"] and "/Filter" in ms["dict"]:
            continue  # qpdf kept the data encoded
        data = base64.b64decode(qs.get("data", ""))
        if bytes.fromhex(ms["data"]) != data:
            diffs.append("%s: stream data differ (%d vs %d bytes)" %
                         (key, len(ms["data"]) // 2, len(data)))
    for key in mine:
        if key not in theirs and "error" not in mine[key] and not allow_extra:
            diffs.append("%s: only in dump" % key)
    for d in diffs[:40]:
        print(d)
    return 1 if diffs else 0


if __name__ == "__main__":
    sys.exit(main())
