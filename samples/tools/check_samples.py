#!/usr/bin/env python3
"""Checks the sample scripts from the outside: every certificate and signature
recovers with the signer's public key and carries the right hash, and every
enciphered PIN block deciphers with the default VERIFY key pair that the log
generation would choose. Exits non-zero naming the first fault."""

import hashlib
import sys
from pathlib import Path

SCRIPTS = Path(__file__).resolve().parent.parent / "scripts"
EXPECT = "* > EXPECT TERMINAL COMMAND DATA > "


def tlv_walk(data, out):
    i = 0
    while i < len(data):
        tag = data[i:i + 1]
        i += 1
        if tag[0] & 0x1F == 0x1F:
            tag += data[i:i + 1]
            i += 1
        n = data[i]
        i += 1
        if n == 0x81:
            n = data[i]; i += 1
        elif n == 0x82:
            n = data[i] << 8 | data[i + 1]; i += 2
        value = data[i:i + n]
        i += n
        out.setdefault(tag.hex().upper(), value)
        if tag[0] & 0x20:
            tlv_walk(value, out)
    return out


def load(path):
    lines = path.read_bytes().decode("latin-1").replace("\r\n", "\n").split("\n")
    fields, records, commands = {}, [], []
    for line in lines:
        if line.startswith(EXPECT):
            commands.append(bytes.fromhex(line[len(EXPECT):]))
        elif line.startswith("C0"):
            body = bytes.fromhex(line)[1:-2]
            if commands[-1][1] == 0x84:
                continue  # GET CHALLENGE: a bare number, not TLV
            if commands[-1][1] == 0xB2 or body[:1] in (b"\x70",):
                records.append((commands[-1], body))
            tlv_walk(body, fields)
    pairs = dict(l.split("=") for l in (SCRIPTS / "verify-key-pairs.txt").read_text().split())
    return lines, fields, records, commands, pairs


def recover(sig, n, e):
    return pow(int.from_bytes(sig, "big"), e, n).to_bytes(len(sig), "big")


def main():
    ca_lines = (SCRIPTS / "test-ca-key.txt").read_text().split("\n")
    ca_n = int(ca_lines[1].split()[1], 16)
    ca_e = int(ca_lines[0].split()[-1], 16)
    pairs = None
    for path in sorted(SCRIPTS.glob("sample[0-9]*.txt")):
        if path.name.endswith(".enc.txt"):
            continue
        lines, f, records, commands, pairs = load(path)
        aip = f["82"] if "82" in f else None
        issuer = recover(f["90"], ca_n, ca_e)
        assert issuer[0] == 0x6A and issuer[1] == 0x02 and issuer[-1] == 0xBC, path
        ilen, ielen = issuer[13], issuer[14]
        i_mod = (issuer[15:15 + len(f["90"]) - 36] + f.get("92", b""))[:ilen]
        i_exp = f["9F32"]
        assert hashlib.sha1(issuer[1:-21] + f.get("92", b"") + i_exp).digest() == issuer[-21:-1], path
        i_n, i_e = int.from_bytes(i_mod, "big"), int.from_bytes(i_exp, "big")
        # Static data: the records the AFL names for offline authentication (SFI 1-10: contents only).
        afl = f["94"] if "94" in f else f["80"][2:]
        static = b""
        for k in range(0, len(afl), 4):
            sfi, first, last, count = afl[k] >> 3, afl[k + 1], afl[k + 2], afl[k + 3]
            for rec in range(first, first + count):
                for cmd, body in records:
                    if cmd[1] == 0xB2 and cmd[2] == rec and cmd[3] == (sfi << 3 | 4):
                        inner = tlv_walk(body, {})["70"]
                        static += inner
        static += f["82"] if "82" in f else f["80"][:2]
        icc = recover(f["9F46"], i_n, i_e)
        assert icc[:2] == b"\x6A\x04" and icc[-1] == 0xBC, path
        assert hashlib.sha1(icc[1:-21] + f.get("9F48", b"") + f["9F47"] + static).digest() == icc[-21:-1], path
        c_mod = icc[21:21 + icc[19]] if icc[19] <= len(icc) - 42 else icc[21:-21] + f["9F48"]
        c_n, c_e = int.from_bytes(c_mod, "big"), int.from_bytes(f["9F47"], "big")
        if "93" in f:
            ssad = recover(f["93"], i_n, i_e)
            assert ssad[:2] == b"\x6A\x03" and hashlib.sha1(ssad[1:-21] + static).digest() == ssad[-21:-1], path
        pin_n = c_n
        if "9F2D" in f:
            pin = recover(f["9F2D"], i_n, i_e)
            assert hashlib.sha1(pin[1:-21] + f.get("9F2F", b"") + f["9F2E"]).digest() == pin[-21:-1], path
            pin_n = int.from_bytes(pin[21:-21] + f["9F2F"], "big")
        for cmd in commands:
            if cmd[:2] == b"\x00\x88":
                # Format 1 (80 40 and the signature) or format 2 (77 43 9F4B 40 and the signature).
                resp = [l for l in lines if l.startswith("C08040") or l.startswith("C077439F4B40")][0]
                signature = bytes.fromhex(resp)[3:-2] if resp.startswith("C080") else bytes.fromhex(resp)[6:-2]
                sdad = recover(signature, c_n, c_e)
                assert sdad[:2] == b"\x6A\x05" and hashlib.sha1(sdad[1:-21] + cmd[5:]).digest() == sdad[-21:-1], path
            if cmd[:5].hex().upper() == "0020008840":
                use_a = f.get("9F2E") == b"\x01\x00\x01" or f.get("9F47") == b"\x01\x00\x01"
                pair = pairs["VerifyKeyPairA" if use_a else "VerifyKeyPairB"]
                n, d = int(pair[:128], 16), int(pair[128:], 16)
                assert n == pin_n, path.name + ": the chosen VERIFY key pair is not the PIN key"
                plain = recover(cmd[5:], n, d)
                challenge = [l for l in lines if l.startswith("C0") and len(l) == 2 + 16 + 4][0][2:18]
                assert plain[0] == 0x7F and plain[1] >> 4 == 2 and plain[9:17].hex().upper() == challenge, path
        print("ok", path.name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
