"""EMV data building blocks for the sample scripts: BER-TLV, RSA test keys read
with OpenSSL, the certificates and signatures of EMV Book 2 (issuer and ICC
public key certificates, Signed Static Application Data, Signed Dynamic
Application Data) and the offline enciphered PIN block of Book 2, 7.2.

Everything here is deterministic: the same keys give the same files."""

import hashlib
import re
import subprocess
from pathlib import Path

HERE = Path(__file__).resolve().parent
KEYS = HERE / "keys"


def h(data: bytes) -> str:
    return data.hex().upper()


def b(hexstr: str) -> bytes:
    return bytes.fromhex(hexstr.replace(" ", ""))


def tlv(tag: str, value: bytes) -> bytes:
    """One BER-TLV element; lengths of 128 and more take the 81 or 82 form."""
    n = len(value)
    if n < 0x80:
        length = bytes([n])
    elif n < 0x100:
        length = bytes([0x81, n])
    else:
        length = bytes([0x82, n >> 8, n & 0xFF])
    return b(tag) + length + value


def ascii_(text: str) -> bytes:
    return text.encode("ascii")


def luhn_complete(digits: str) -> str:
    """digits followed by their Luhn check digit."""
    total = 0
    for i, ch in enumerate(reversed(digits)):
        d = int(ch)
        if i % 2 == 0:
            d *= 2
            if d > 9:
                d -= 9
        total += d
    return digits + str((10 - total % 10) % 10)


class RsaKey:
    """An RSA key read from one of the PEM files in keys/."""

    def __init__(self, name: str):
        self.name = name
        text = subprocess.run(
            ["openssl", "rsa", "-in", str(KEYS / f"{name}.pem"), "-text", "-noout"],
            check=True, capture_output=True, text=True).stdout
        self.n = self._field(text, "modulus")
        self.d = self._field(text, "privateExponent")
        self.e = int(re.search(r"publicExponent: (\d+)", text).group(1))
        self.size = (self.n.bit_length() + 7) // 8

    @staticmethod
    def _field(text: str, name: str) -> int:
        m = re.search(name + r":\n((?:\s+[0-9a-f:]+\n)+)", text)
        return int(re.sub(r"[^0-9a-f]", "", m.group(1)), 16)

    @property
    def modulus(self) -> bytes:
        return self.n.to_bytes(self.size, "big")

    @property
    def private_exponent(self) -> bytes:
        # Always the modulus length: a shorter exponent keeps its leading zeros.
        return self.d.to_bytes(self.size, "big")

    @property
    def exponent(self) -> bytes:
        """The public exponent as EMV carries it: 03 or 010001."""
        return self.e.to_bytes((self.e.bit_length() + 7) // 8, "big")

    def sign(self, recovered: bytes) -> bytes:
        """The private-key transform of a block of the modulus length (EMV signing)."""
        assert len(recovered) == self.size and int.from_bytes(recovered, "big") < self.n
        return pow(int.from_bytes(recovered, "big"), self.d, self.n).to_bytes(self.size, "big")

    def recover(self, signed: bytes) -> bytes:
        return pow(int.from_bytes(signed, "big"), self.e, self.n).to_bytes(self.size, "big")

    def encipher(self, block: bytes) -> bytes:
        """The public-key transform: how a terminal enciphers a PIN block."""
        assert len(block) == self.size and int.from_bytes(block, "big") < self.n
        return pow(int.from_bytes(block, "big"), self.e, self.n).to_bytes(self.size, "big")

    def decipher(self, block: bytes) -> bytes:
        return pow(int.from_bytes(block, "big"), self.d, self.n).to_bytes(self.size, "big")


def sha1(data: bytes) -> bytes:
    return hashlib.sha1(data).digest()


def _split_key(key: RsaKey, room: int):
    """The leftmost bytes of a modulus that fit a certificate, padded with BB,
    and the remainder that goes in its own data element."""
    m = key.modulus
    if len(m) <= room:
        return m + b"\xBB" * (room - len(m)), b""
    return m[:room], m[room:]


def issuer_certificate(ca: RsaKey, issuer: RsaKey, issuer_id: bytes, expiry_mmyy: bytes,
                       serial: bytes):
    """Issuer Public Key Certificate (tag 90) and Issuer Public Key Remainder (92)."""
    leftmost, remainder = _split_key(issuer, ca.size - 36)
    body = (b"\x02" + issuer_id + expiry_mmyy + serial + b"\x01\x01" +
            bytes([issuer.size, len(issuer.exponent)]) + leftmost)
    digest = sha1(body + remainder + issuer.exponent)
    return ca.sign(b"\x6A" + body + digest + b"\xBC"), remainder


def icc_certificate(issuer: RsaKey, icc: RsaKey, pan: bytes, expiry_mmyy: bytes, serial: bytes,
                    static_data: bytes = b""):
    """ICC Public Key Certificate (9F46) and remainder (9F48). With no static
    data, the same form serves as the ICC PIN Encipherment Public Key
    Certificate (9F2D) and its remainder (9F2F)."""
    leftmost, remainder = _split_key(icc, issuer.size - 42)
    pan_field = pan + b"\xFF" * (10 - len(pan))
    body = (b"\x04" + pan_field + expiry_mmyy + serial + b"\x01\x01" +
            bytes([icc.size, len(icc.exponent)]) + leftmost)
    digest = sha1(body + remainder + icc.exponent + static_data)
    return issuer.sign(b"\x6A" + body + digest + b"\xBC"), remainder


def signed_static_data(issuer: RsaKey, data_authentication_code: bytes, static_data: bytes) -> bytes:
    """Signed Static Application Data (tag 93) for SDA."""
    body = b"\x03\x01" + data_authentication_code + b"\xBB" * (issuer.size - 26)
    return issuer.sign(b"\x6A" + body + sha1(body + static_data) + b"\xBC")


def signed_dynamic_data(icc: RsaKey, icc_dynamic_number: bytes, ddol_data: bytes) -> bytes:
    """Signed Dynamic Application Data of an INTERNAL AUTHENTICATE (DDA)."""
    dynamic = bytes([len(icc_dynamic_number)]) + icc_dynamic_number
    body = b"\x05\x01" + bytes([len(dynamic)]) + dynamic
    body += b"\xBB" * (icc.size - 22 - len(body))
    return icc.sign(b"\x6A" + body + sha1(body + ddol_data) + b"\xBC")


def enciphered_pin_block(key: RsaKey, pin: str, icc_unpredictable_number: bytes,
                         random_pad: bytes) -> bytes:
    """The offline enciphered PIN of a VERIFY (P2 88): 7F, the ISO 9564 format 2
    PIN block, the ICC's GET CHALLENGE answer and random padding, enciphered
    with the ICC (PIN encipherment) public key."""
    digits = pin + "F" * (14 - len(pin))
    pin_block = b("2" + format(len(pin), "X") + digits)
    plain = b"\x7F" + pin_block + icc_unpredictable_number
    plain += random_pad[: key.size - len(plain)]
    assert len(plain) == key.size
    return key.encipher(plain)


def static_data_of(records) -> bytes:
    """Static data to be authenticated for records of SFI 1 to 10: each
    record's contents without its 70 tag and length."""
    out = b""
    for rec in records:
        assert rec[0] == 0x70
        if rec[1] == 0x81:
            out += rec[3:]
        elif rec[1] == 0x82:
            out += rec[4:]
        else:
            out += rec[2:]
    return out
