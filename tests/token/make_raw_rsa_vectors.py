#!/usr/bin/env python3
"""Regenerates raw_rsa_vectors.txt: raw RSA results computed with Python's own
big integers (pow), an implementation apart from the token's GMP. Each line:
modulus, exponent and data (all of the modulus length) and the result, hex."""

import random
from pathlib import Path

rng = random.Random(20261224)


def number(length, top):
    return bytes([top]) + bytes(rng.randrange(256) for _ in range(length - 1))


def row(modulus, exponent, data):
    n = int.from_bytes(modulus, "big")
    e = int.from_bytes(exponent, "big")
    d = int.from_bytes(data, "big")
    assert d < n
    r = pow(d, e, n).to_bytes(len(modulus), "big")
    return " ".join(x.hex().upper() for x in (modulus, exponent, data, r))


def padded(value, length):
    return value.to_bytes(length, "big")


lines = ["# modulus exponent data result (made by make_raw_rsa_vectors.py with Python's pow)"]
# 25 bytes with a first byte of 01: 193 bits, which rounds up to the smallest size the token takes.
for length, top in ((25, 0x01), (25, 0xC3), (64, 0xD1), (128, 0x9A), (256, 0xB7), (511, 0xE2), (512, 0xF4)):
    modulus = number(length, top)
    data = number(length, top // 2)
    short = bytes(length // 2) + number(length - length // 2, 0x11)  # leading zero bytes
    lines.append(row(modulus, padded(3, length), data))
    lines.append(row(modulus, padded(65537, length), short))
    lines.append(row(modulus, number(length, top // 3), data))
Path(__file__).with_name("raw_rsa_vectors.txt").write_text("\n".join(lines) + "\n")
