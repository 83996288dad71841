#!/usr/bin/env python3
"""Writes the sample terminal test scripts of samples/scripts/ from the test
keys in keys/ (make_test_keys.sh) and prints nothing on success.

    python3 samples/tools/make_samples.py

Each script is one contact transaction as the terminal under test is expected
to perform it, with the card's answers. The certificates, the Signed Static
and Dynamic Application Data and the enciphered PIN blocks are computed here
from the test keys, so a terminal loaded with the test CA key verifies them
and the log generation deciphers the PIN blocks with the default VERIFY key
pairs. The enciphered twin is made with OpenSSL's DES-CBC and the zero fill
that the DES text form uses."""

import subprocess
import sys
from pathlib import Path

from emvdata import (RsaKey, ascii_, b, enciphered_pin_block, h, icc_certificate, issuer_certificate,
                     luhn_complete, signed_dynamic_data, signed_static_data, static_data_of, tlv)

OUT = Path(__file__).resolve().parent.parent / "scripts"
SAMPLE_SCRIPT_KEY = "4B45535452495835"  # the sample script key (hex of "KESTRIX5")

START = "***** Kestrix Terminal Test Script *****"
END = "*** End of Terminal Test Script ***"
EXPECT = "* > EXPECT TERMINAL COMMAND DATA > "

# The card's input index holds at most 112 bytes (3 + the command's length
# per input command); the output index at most 14 commands. The areas, index
# block of 128 bytes included, hold 1024 and 2048 bytes; each response record
# is a length byte and the response.
INPUT_INDEX_LIMIT = 112
OUTPUT_INDEX_LIMIT = 14
INPUT_AREA_LIMIT = 1024
OUTPUT_AREA_LIMIT = 2048


class Script:
    def __init__(self, title):
        self.lines = [START]
        self.input_index = 0
        self.output_entries = 0
        self.input_area = 128
        self.output_area = 128
        self.comment(title)

    def comment(self, text=""):
        self.lines.append(("* " + text) if text else "*")

    def raw(self, line):
        self.lines.append(line)

    def input_command(self, command: bytes, data: bytes = None, sw: str = "9000", note=None):
        """A command that carries data to the card. Its answer with data comes
        as 61xx and a GET RESPONSE; the test file keeps both records."""
        if note:
            self.comment(note)
        self.input_index += 3 + len(command)
        self.lines.append(EXPECT + h(command))
        self.input_area += 3
        if data is None:
            self.lines.append(sw)
            return
        assert len(data) < 254
        self.input_area += 1 + 1 + len(data) + 2
        self.lines.append("61" + format(len(data), "02X"))
        self.lines.append(EXPECT + "00C00000" + format(len(data), "02X"))
        self.lines.append("C0" + h(data) + sw)

    def output_command(self, header4: bytes, data: bytes = None, sw: str = None, note=None):
        """A command that only asks for data, sent with Le 00: the card answers
        6Cxx with the right length, and the terminal asks again with it."""
        if note:
            self.comment(note)
        self.output_entries += 1
        self.lines.append(EXPECT + h(header4) + "00")
        self.output_area += 3
        if data is None:
            self.lines.append(sw)
            return
        assert len(data) < 254
        self.output_area += 1 + 1 + len(data) + 2
        self.lines.append("6C" + format(len(data), "02X"))
        self.lines.append(EXPECT + h(header4) + format(len(data), "02X"))
        self.lines.append("C0" + h(data) + (sw or "9000"))

    def text(self, line_end="\n"):
        assert self.input_index <= INPUT_INDEX_LIMIT, self.input_index
        assert self.output_entries <= OUTPUT_INDEX_LIMIT, self.output_entries
        assert self.input_area <= INPUT_AREA_LIMIT, self.input_area
        assert self.output_area <= OUTPUT_AREA_LIMIT, self.output_area
        for line in self.lines:
            assert "TEMPLATE" not in line or len(line) <= 118, line
        return line_end.join(self.lines + [END]) + line_end


def apdu(header: str, data: bytes = b"") -> bytes:
    return b(header) + bytes([len(data)]) + data if data else b(header)


def key_lines(s: Script, icc: RsaKey):
    # The values start in column 19, after the marker and its spacing.
    s.raw("* ICC Public Key  " + h(icc.modulus))
    s.raw("* ICC Private Key " + h(icc.private_exponent))


def card_data_lines(s: Script, dea_key: str, aip: bytes, atc: bytes, cvr: str, icc: RsaKey, cvr2: str = ""):
    # The card's own data: its DEA key, AIP, ATC, CVR and ICC key pair, then a blank comment.
    s.raw("* Unique DEA Key - Authentication " + dea_key)
    s.raw("* AIP - " + h(aip))
    s.raw("* ATC - " + h(atc))
    s.raw("* CVR - " + cvr)
    if cvr2:
        s.raw("* CVR2 - " + cvr2)
    key_lines(s, icc)
    s.comment()


def select_pse(s: Script, aid: bytes, label: str):
    # SELECT of the PSE and its directory of one entry, read to its end.
    fci_pse, dir_entry = pse_records(aid, label)
    s.input_command(apdu("00A40400", ascii_("1PAY.SYS.DDF01")), fci_pse, note="SELECT 1PAY.SYS.DDF01")
    s.output_command(b("00B2010C"), dir_entry, note="READ RECORD 1 of the directory (SFI 1)")
    s.output_command(b("00B2020C"), sw="6A83", note="READ RECORD 2: no more directory entries")


def gpo_without_pdol(s: Script, aip: bytes, afl: bytes):
    s.input_command(apdu("80A80000", tlv("83", b"")), tlv("80", aip + afl),
                    note="GET PROCESSING OPTIONS without PDOL (format 1 answer)")


def track2(pan: str, expiry_yymm: str, service: str, discretionary: str) -> bytes:
    digits = pan + "D" + expiry_yymm + service + discretionary
    if len(digits) % 2:
        digits += "F"
    return b(digits)


def pan_bytes(pan: str) -> bytes:
    return b(pan + ("F" if len(pan) % 2 else ""))


def pse_records(aid: bytes, label: str):
    fci = tlv("6F", tlv("84", ascii_("1PAY.SYS.DDF01")) + tlv("A5", tlv("88", b"\x01") + tlv("5F2D", ascii_("en"))))
    entry = tlv("70", tlv("61", tlv("4F", aid) + tlv("50", ascii_(label)) + tlv("87", b"\x01")))
    return fci, entry


def application_fci(aid: bytes, label: str, pdol: bytes = b""):
    prop = tlv("50", ascii_(label)) + tlv("87", b"\x01")
    if pdol:
        prop += tlv("9F38", pdol)
    prop += tlv("5F2D", ascii_("en"))
    return tlv("6F", tlv("84", aid) + tlv("A5", prop))


def issuer_records(ca, issuer, ca_index, issuer_id):
    cert, remainder = issuer_certificate(ca, issuer, issuer_id, b"\x12\x30", b"\x00\x00\x01")
    body = tlv("8F", bytes([ca_index])) + tlv("90", cert) + tlv("9F32", issuer.exponent)
    if remainder:
        body += tlv("92", remainder)
    return tlv("70", body)


# ---------------------------------------------------------------------------
# Sample 1: PSE, DDA with INTERNAL AUTHENTICATE, online ARQC then TC.


def sample_contact_pse_dda(ca, issuer, icc):
    aid = b("A0000000031010")
    label = "VISA CREDIT"
    pan = luhn_complete("476173000000001")
    pdol = b("9F3303" "9F1A02")
    cdol1 = b("9F0206" "9F1A02" "9505" "9F3704")
    cdol2 = b("8A02" "9505" "9F3704" "9B02")
    aip = b("3C00")  # DDA, cardholder verification, terminal risk management, issuer authentication
    afl = b("10010202" "18010200")
    atc = b("0012")

    rec_2_1 = tlv("70", tlv("57", track2(pan, "2812", "201", "1000000000")) +
                  tlv("5F20", ascii_("KESTRIX/SAMPLE ONE")))
    rec_2_2 = tlv("70", tlv("5A", pan_bytes(pan)) + tlv("5F24", b("281231")) + tlv("5F25", b("240101")) +
                  tlv("5F28", b("0826")) + tlv("5F34", b("01")) + tlv("9F07", b("FF00")) +
                  tlv("8E", b("00000000" "00000000" "1E03" "1F03")) +
                  tlv("9F0D", b("F040008800")) + tlv("9F0E", b("0010000000")) + tlv("9F0F", b("F040009800")) +
                  tlv("8C", cdol1) + tlv("8D", cdol2) + tlv("9F49", b("9F3704")) +
                  tlv("9F08", b("008C")) + tlv("9F42", b("0826")) + tlv("9F4A", b("82")))
    static = static_data_of([rec_2_1, rec_2_2]) + aip
    rec_3_1 = issuer_records(ca, issuer, 0xF1, b("476173FF"))
    icc_cert, icc_rem = icc_certificate(issuer, icc, pan_bytes(pan), b("1228"), b("000101"), static)
    rec_3_2 = tlv("70", tlv("9F46", icc_cert) + tlv("9F47", icc.exponent) + tlv("9F48", icc_rem))

    terminal_un_ia = b("1A2B3C4D")
    sdad = signed_dynamic_data(icc, b("0123456789ABCDEF"), terminal_un_ia)
    terminal_un = b("5D2E8F41")
    gac1 = b("80AE8000") + bytes([17]) + b("000000001500" "0826" "0000008000") + terminal_un
    gac2 = b("80AE4000") + bytes([13]) + b("3030" "0000008000") + terminal_un + b("E800")
    fmt1 = tlv("80", b("80") + atc + b("6B3C09A1F27D5E48") + b("06010A03A00000"))
    fmt2 = tlv("77", tlv("9F27", b("40")) + tlv("9F36", atc) + tlv("9F26", b("1C7A33E590B6D402")) +
               tlv("9F10", b("06010A03602000")))

    s = Script("Sample 1: contact transaction with the payment system environment, DDA and an online approval")
    s.comment("Card: Visa credit test card, PAN " + pan + ", expiry 12/28, ICC key pair B (exponent 03)")
    s.comment("Terminal: United Kingdom (0826), amount 15.00. The 61xx/GET RESPONSE and 6Cxx lines are the")
    s.comment("T=0 follow-ups; under T=1 the card gives the full answers at once.")
    s.comment()
    s.raw("* TVR TEMPLATE - BIT 1/8=0; BIT 1/4=0; BIT 3/8=0; BIT 4/8=1;")
    s.raw("* TSI TEMPLATE - BIT 1/8=1; BIT 1/6=1; BIT 1/4=1;")
    s.comment()
    card_data_lines(s, "9E15204313F7318ACB79B90BD986AD29", aip, atc, "03A00000", icc)
    select_pse(s, aid, label)
    s.input_command(apdu("00A40400", aid), application_fci(aid, label, pdol), note="SELECT " + label)
    s.input_command(apdu("80A80000", tlv("83", b("E0F8C8" "0826"))), tlv("77", tlv("82", aip) + tlv("94", afl)),
                    note="GET PROCESSING OPTIONS with the PDOL data (format 2 answer: AIP and AFL)")
    s.output_command(b("00B20114"), rec_2_1, note="READ RECORD SFI 2 record 1: track 2 and name")
    s.output_command(b("00B20214"), rec_2_2, note="READ RECORD SFI 2 record 2: CVM list, CDOL1, CDOL2, DDOL")
    s.output_command(b("00B2011C"), rec_3_1, note="READ RECORD SFI 3 record 1: issuer public key")
    s.output_command(b("00B2021C"), rec_3_2, note="READ RECORD SFI 3 record 2: ICC public key, 9F47 = 03")
    s.input_command(apdu("00880000", terminal_un_ia), tlv("80", sdad), note="INTERNAL AUTHENTICATE (DDOL 9F3704)")
    s.output_command(b("80CA9F36"), tlv("9F36", atc), note="GET DATA application transaction counter")
    s.output_command(b("80CA9F13"), tlv("9F13", b("0011")), note="GET DATA last online ATC register")
    s.input_command(gac1, fmt1, note="1st GENERATE AC, ARQC requested (format 1 answer)")
    s.input_command(gac2, fmt2, note="2nd GENERATE AC, TC requested after online approval (format 2 answer)")
    return s


# ---------------------------------------------------------------------------
# Sample 2: T=0, SDA, offline enciphered PIN under ICC key pair A.


def sample_t0_enciphered_pin(ca, issuer, icc):
    aid = b("A0000000043060")
    label = "MAESTRO"
    pan = luhn_complete("679999000000000001")
    cdol1 = b("9505")
    cdol2 = b("8A02" "9505")
    aip = b("5800")  # SDA, cardholder verification, terminal risk management
    afl = b("08010101" "10010400")
    atc = b("0007")

    rec_1_1 = tlv("70", tlv("57", track2(pan, "2912", "221", "0000000")) + tlv("5F20", ascii_("KESTRIX/SAMPLE TWO")) +
                  tlv("5A", pan_bytes(pan)) + tlv("5F24", b("291231")) + tlv("5F25", b("240601")) +
                  tlv("5F28", b("0826")) + tlv("5F34", b("00")) + tlv("9F07", b("FF00")) +
                  tlv("8E", b("00000000" "00000000" "4403" "4203" "1F03")) +
                  tlv("9F0D", b("FC50ACA000")) + tlv("9F0E", b("0000000000")) + tlv("9F0F", b("FC70BCF800")) +
                  tlv("8C", cdol1) + tlv("8D", cdol2) + tlv("9F08", b("0002")) + tlv("9F4A", b("82")))
    static = static_data_of([rec_1_1]) + aip
    rec_2_1 = issuer_records(ca, issuer, 0xF1, b("679999FF"))
    rec_2_2 = tlv("70", tlv("93", signed_static_data(issuer, b("DAC1"), static)))
    icc_cert, icc_rem = icc_certificate(issuer, icc, pan_bytes(pan), b("1229"), b("000201"), static)
    rec_2_3 = tlv("70", tlv("9F46", icc_cert) + tlv("9F47", icc.exponent) + tlv("9F48", icc_rem))
    pin_cert, pin_rem = icc_certificate(issuer, icc, pan_bytes(pan), b("1229"), b("000202"))
    rec_2_4 = tlv("70", tlv("9F2D", pin_cert) + tlv("9F2E", icc.exponent) + tlv("9F2F", pin_rem))

    challenge = b("3F9A0C5E71B2D846")
    pad = bytes((0x5A + 7 * i) & 0xFF for i in range(64))
    verify = apdu("00200088", enciphered_pin_block(icc, "1234", challenge, pad))
    gac1 = b("80AE4000") + bytes([5]) + b("0000000000")
    fmt2 = tlv("77", tlv("9F27", b("40")) + tlv("9F36", atc) + tlv("9F26", b("A4E1079C3B58F26D")) +
               tlv("9F10", b("0110600000000000DAC1000000000000FF00")))

    s = Script("Sample 2: T=0 contact transaction, SDA, offline enciphered PIN, offline approval")
    s.comment("Card: Maestro test card, PAN " + pan + ", expiry 12/29, ICC key pair A (exponent 010001)")
    s.comment("serving as ICC and as PIN encipherment key. PIN 1234.")
    s.comment("The terminal selects the application from its list (no PSE). Every answer with data comes")
    s.comment("through the T=0 follow-ups: 61xx then GET RESPONSE, 6Cxx then the command with that Le.")
    s.comment()
    s.raw("* NO CID CHECK")
    s.raw("***** TVR TEMPLATE - BIT 1/8=0; BIT 1/7=0; BIT 3/8=0; BIT 3/7=0;")
    s.raw("* NO TSI TEMPLATE - BIT 1/8=1;")
    s.comment()
    card_data_lines(s, "0123456789ABCDEFFEDCBA9876543210", aip, atc, "A0000000", icc)
    s.input_command(apdu("00A40400", aid), application_fci(aid, label), note="SELECT " + label)
    gpo_without_pdol(s, aip, afl)
    s.output_command(b("00B2010C"), rec_1_1, note="READ RECORD SFI 1 record 1: card data, CVM list, CDOLs")
    s.output_command(b("00B20114"), rec_2_1, note="READ RECORD SFI 2 record 1: issuer public key")
    s.output_command(b("00B20214"), rec_2_2, note="READ RECORD SFI 2 record 2: signed static data")
    s.output_command(b("00B20314"), rec_2_3, note="READ RECORD SFI 2 record 3: ICC public key, 9F47 = 010001")
    s.output_command(b("00B20414"), rec_2_4, note="READ RECORD SFI 2 record 4: PIN encipherment key, 9F2E = 010001")
    s.output_command(b("80CA9F17"), tlv("9F17", b("03")), note="GET DATA PIN try counter")
    s.output_command(b("00840000"), challenge, note="GET CHALLENGE: the ICC number in the PIN block")
    s.input_command(verify, note="VERIFY with the PIN enciphered under the ICC PIN encipherment key (pair A)")
    s.output_command(b("80CA9F36"), tlv("9F36", atc), note="GET DATA application transaction counter")
    s.input_command(gac1, fmt2, note="1st GENERATE AC, TC requested (format 2 answer)")
    return s


# ---------------------------------------------------------------------------
# Sample 3: test options, offline enciphered PIN under pair B, offline decline.


def sample_options_offline_decline(ca, issuer, icc):
    aid = b("A0000000032010")
    label = "VISA ELECTRON"
    pan = luhn_complete("417666000000000")
    cdol1 = b("9F3704")
    cdol2 = b("8A02" "9F3704")
    aip = b("5C00")  # SDA, cardholder verification, terminal risk management, issuer authentication
    afl = b("08010101" "10010300")
    atc = b("0100")

    rec_1_1 = tlv("70", tlv("57", track2(pan, "2706", "226", "0000000000")) +
                  tlv("5F20", ascii_("KESTRIX/SAMPLE THREE")) + tlv("5A", pan_bytes(pan)) +
                  tlv("5F24", b("270630")) + tlv("5F28", b("0826")) + tlv("5F34", b("02")) +
                  tlv("9F07", b("FF80")) + tlv("8E", b("00000000" "00000000" "0403" "1E03")) +
                  tlv("9F0D", b("D040000000")) + tlv("9F0E", b("0010000000")) + tlv("9F0F", b("D040000000")) +
                  tlv("8C", cdol1) + tlv("8D", cdol2) + tlv("9F4A", b("82")))
    static = static_data_of([rec_1_1]) + aip
    rec_2_1 = issuer_records(ca, issuer, 0xF1, b("417666FF"))
    rec_2_2 = tlv("70", tlv("93", signed_static_data(issuer, b("DAC3"), static)))
    icc_cert, icc_rem = icc_certificate(issuer, icc, pan_bytes(pan), b("0627"), b("000301"), static)
    rec_2_3 = tlv("70", tlv("9F46", icc_cert) + tlv("9F47", icc.exponent) + tlv("9F48", icc_rem))

    challenge = b("C41D92E07A5B3368")
    pad = bytes((0xA5 + 11 * i) & 0xFF for i in range(64))
    verify = apdu("00200088", enciphered_pin_block(icc, "0000", challenge, pad))
    gac1 = b("80AE0000") + bytes([4]) + b("77E1C203")
    fmt1 = tlv("80", b("00") + atc + b("3E5A91C07B24D8F6") + b("06010A03A48000"))

    s = Script("Sample 3: card test options, offline enciphered PIN, offline decline")
    s.comment("Card: Visa Electron test card, PAN " + pan + ", expiry 06/27, ICC key pair B (exponent 03),")
    s.comment("which also enciphers the PIN (no PIN encipherment key). PIN 0000.")
    s.comment("The card is told to skip its DDA hash (variant 2) and its PDOL check; no TVR or TSI template.")
    s.comment()
    s.raw("* NO DDA HASH2")
    s.raw("* NO PDOL")
    s.comment()
    card_data_lines(s, "2315208C9110AD402315208C9110AD40", aip, atc, "0303A48000", icc, cvr2="03A4A000")
    s.input_command(apdu("00A40400", aid), application_fci(aid, label), note="SELECT " + label)
    gpo_without_pdol(s, aip, afl)
    s.output_command(b("00B2010C"), rec_1_1, note="READ RECORD SFI 1 record 1")
    s.output_command(b("00B20114"), rec_2_1, note="READ RECORD SFI 2 record 1: issuer public key")
    s.output_command(b("00B20214"), rec_2_2, note="READ RECORD SFI 2 record 2: signed static data")
    s.output_command(b("00B20314"), rec_2_3, note="READ RECORD SFI 2 record 3: ICC public key, 9F47 = 03")
    s.output_command(b("00840000"), challenge, note="GET CHALLENGE")
    s.input_command(verify, note="VERIFY with the PIN enciphered under the ICC public key (pair B)")
    s.output_command(b("80CA9F17"), tlv("9F17", b("03")), note="GET DATA PIN try counter")
    s.input_command(gac1, fmt1, note="1st GENERATE AC, AAC requested: offline decline (format 1 answer)")
    return s


# ---------------------------------------------------------------------------
# Sample 4: PSE, DDA with a format 2 INTERNAL AUTHENTICATE, plaintext PIN,
# an ARQC answered in format 2 and a TC in format 1.


def sample_pse_formats(ca, issuer, icc):
    aid = b("A0000000041010")
    label = "MASTERCARD"
    pan = luhn_complete("541333000000001")
    cdol1 = b("9F3704" "9505")
    cdol2 = b("8A02" "9505" "9B02")
    aip = b("3900")  # DDA, cardholder verification, terminal risk management, CDA
    afl = b("10010101" "18010200")
    atc = b("0031")
    iad = b("0110A00003220000000000000000000000FF")

    rec_2_1 = tlv("70", tlv("57", track2(pan, "3011", "201", "1234500000")) +
                  tlv("5F20", ascii_("KESTRIX/SAMPLE FOUR")) + tlv("5A", pan_bytes(pan)) +
                  tlv("5F24", b("301130")) + tlv("5F25", b("250101")) + tlv("5F28", b("0826")) +
                  tlv("5F34", b("01")) + tlv("9F07", b("FF00")) +
                  tlv("8E", b("00000000" "00000000" "4103" "1E03" "1F03")) +
                  tlv("9F0D", b("B050AC8000")) + tlv("9F0E", b("0000000000")) + tlv("9F0F", b("B070BC9800")) +
                  tlv("8C", cdol1) + tlv("8D", cdol2) + tlv("9F49", b("9F3704")) + tlv("9F4A", b("82")))
    static = static_data_of([rec_2_1]) + aip
    rec_3_1 = issuer_records(ca, issuer, 0xF1, b("541333FF"))
    icc_cert, icc_rem = icc_certificate(issuer, icc, pan_bytes(pan), b("1130"), b("000401"), static)
    rec_3_2 = tlv("70", tlv("9F46", icc_cert) + tlv("9F47", icc.exponent) + tlv("9F48", icc_rem))

    terminal_un_ia = b("8C21F04E")
    sdad = signed_dynamic_data(icc, b("FEDCBA9876543210"), terminal_un_ia)
    terminal_un = b("19E3A7C5")
    gac1 = b("80AE8000") + bytes([9]) + terminal_un + b("0000000000")
    gac2 = b("80AE4000") + bytes([9]) + b("3030" "0000000000" "E800")
    fmt2 = tlv("77", tlv("9F27", b("80")) + tlv("9F36", atc) + tlv("9F26", b("5B0E93D27A4C1F86")) +
               tlv("9F10", iad))
    fmt1 = tlv("80", b("40") + atc + b("D7302A6C91E85B04") + iad)

    s = Script("Sample 4: PSE, DDA, plaintext offline PIN, online ARQC and TC with both answer formats")
    s.comment("Card: Mastercard test card, PAN " + pan + ", expiry 11/30, ICC key pair A (exponent 010001).")
    s.comment("PIN 1234, verified in plain text by the card. The INTERNAL AUTHENTICATE answers in format 2")
    s.comment("(77 template with 9F4B), the 1st GENERATE AC in format 2 and the 2nd in format 1.")
    s.comment()
    s.raw("* CVN10")
    s.raw("* 43TCC")
    s.raw("* TVR TEMPLATE - BIT 1/8=0; BIT 1/4=0; BIT 3/8=0;")
    s.raw("***** TSI TEMPLATE - BIT 1/7=1; BIT 1/6=1;")
    s.comment()
    card_data_lines(s, "4F3B1C8A02D6E7915A6D2E8F01B4C73D", aip, atc, "A0000322", icc)
    select_pse(s, aid, label)
    s.input_command(apdu("00A40400", aid), application_fci(aid, label), note="SELECT " + label)
    gpo_without_pdol(s, aip, afl)
    s.output_command(b("00B20114"), rec_2_1, note="READ RECORD SFI 2 record 1: card data, CVM list, CDOLs, DDOL")
    s.output_command(b("00B2011C"), rec_3_1, note="READ RECORD SFI 3 record 1: issuer public key")
    s.output_command(b("00B2021C"), rec_3_2, note="READ RECORD SFI 3 record 2: ICC public key, 9F47 = 010001")
    s.input_command(apdu("00880000", terminal_un_ia), tlv("77", tlv("9F4B", sdad)),
                    note="INTERNAL AUTHENTICATE (format 2 answer)")
    s.output_command(b("80CA9F17"), tlv("9F17", b("03")), note="GET DATA PIN try counter")
    s.input_command(apdu("00200080", b("241234FFFFFFFFFF")), note="VERIFY with the plaintext PIN")
    s.input_command(gac1, fmt2, note="1st GENERATE AC, ARQC requested (format 2 answer)")
    s.input_command(gac2, fmt1, note="2nd GENERATE AC, TC requested after online approval (format 1 answer)")
    return s


# ---------------------------------------------------------------------------
# Sample 5: the PIN enciphered under a PIN encipherment key (exponent 010001)
# that is not the ICC key (exponent 03).


def sample_pin_key_apart(ca, issuer, icc, pin_key):
    aid = b("A0000000031010")
    label = "VISA DEBIT"
    pan = luhn_complete("476173000000002")
    cdol1 = b("9F3704")
    cdol2 = b("8A02" "9F3704")
    aip = b("5800")  # SDA, cardholder verification, terminal risk management
    afl = b("08010101" "10010300")
    atc = b("0042")

    rec_1_1 = tlv("70", tlv("57", track2(pan, "2803", "201", "0000000000")) +
                  tlv("5F20", ascii_("KESTRIX/SAMPLE FIVE")) + tlv("5A", pan_bytes(pan)) +
                  tlv("5F24", b("280331")) + tlv("5F28", b("0826")) + tlv("5F34", b("00")) +
                  tlv("9F07", b("FF00")) + tlv("8E", b("00000000" "00000000" "4403" "1E03")) +
                  tlv("9F0D", b("F040008800")) + tlv("9F0E", b("0010000000")) + tlv("9F0F", b("F040009800")) +
                  tlv("8C", cdol1) + tlv("8D", cdol2) + tlv("9F4A", b("82")))
    static = static_data_of([rec_1_1]) + aip
    rec_2_1 = issuer_records(ca, issuer, 0xF1, b("476173FF"))
    rec_2_2 = tlv("70", tlv("93", signed_static_data(issuer, b("DAC5"), static)) +
                  tlv("9F46", icc_certificate(issuer, icc, pan_bytes(pan), b("0328"), b("000501"), static)[0]))
    icc_rem = icc_certificate(issuer, icc, pan_bytes(pan), b("0328"), b("000501"), static)[1]
    pin_cert, pin_rem = icc_certificate(issuer, pin_key, pan_bytes(pan), b("0328"), b("000502"))
    rec_2_3 = tlv("70", tlv("9F47", icc.exponent) + tlv("9F48", icc_rem) + tlv("9F2D", pin_cert) +
                  tlv("9F2E", pin_key.exponent) + tlv("9F2F", pin_rem))

    challenge = b("6E03B1F98D2A4C57")
    pad = bytes((0x3C + 13 * i) & 0xFF for i in range(64))
    verify = apdu("00200088", enciphered_pin_block(pin_key, "9876", challenge, pad))
    gac1 = b("80AE4000") + bytes([4]) + b("2B9D6E10")
    fmt1 = tlv("80", b("40") + atc + b("0A9C53E17B2F46D8") + b("06010A03A00000"))

    s = Script("Sample 5: offline enciphered PIN under a PIN encipherment key apart from the ICC key")
    s.comment("Card: Visa debit test card, PAN " + pan + ", expiry 03/28. ICC key pair B (9F47 = 03) for")
    s.comment("the card; ICC PIN encipherment key pair A (9F2E = 010001) for the PIN. PIN 9876.")
    s.comment()
    s.raw("***** NO TVR TEMPLATE")
    s.raw("***** NO TSI TEMPLATE")
    s.comment()
    card_data_lines(s, "7A1F0C3E5B9D24868E2F4A6C1B3D5E70", aip, atc, "03A00000", icc)
    s.input_command(apdu("00A40400", aid), application_fci(aid, label), note="SELECT " + label)
    gpo_without_pdol(s, aip, afl)
    s.output_command(b("00B2010C"), rec_1_1, note="READ RECORD SFI 1 record 1")
    s.output_command(b("00B20114"), rec_2_1, note="READ RECORD SFI 2 record 1: issuer public key")
    s.output_command(b("00B20214"), rec_2_2, note="READ RECORD SFI 2 record 2: signed static data, ICC certificate")
    s.output_command(b("00B20314"), rec_2_3,
                     note="READ RECORD SFI 2 record 3: 9F47 = 03, PIN encipherment key with 9F2E = 010001")
    s.output_command(b("00840000"), challenge, note="GET CHALLENGE")
    s.input_command(verify, note="VERIFY with the PIN enciphered under the PIN encipherment key (pair A)")
    s.input_command(gac1, fmt1, note="1st GENERATE AC, TC requested: offline approval (format 1 answer)")
    return s


def des_text(text: str, key: str) -> str:
    """The DES text form: the text's bytes with 16 - (hex length mod 16) zero
    digits, DES-CBC under a zero IV, upper-case hex."""
    data = text.encode("latin-1")
    data += b"\x00" * (8 - len(data) % 8)
    cipher = subprocess.run(
        ["openssl", "enc", "-des-cbc", "-provider", "legacy", "-provider", "default",
         "-K", key, "-iv", "0000000000000000", "-nopad"],
        input=data, check=True, capture_output=True).stdout
    return h(cipher)


def main():
    ca = RsaKey("test_ca")
    issuer = RsaKey("issuer")
    pair_a = RsaKey("icc_pair_a")
    pair_b = RsaKey("icc_pair_b")
    assert pair_a.e == 0x10001 and pair_b.e == 3 and pair_a.size == pair_b.size == 64

    samples = {
        "sample1-pse-dda-online.txt": (sample_contact_pse_dda(ca, issuer, pair_b), "\n"),
        "sample2-t0-enciphered-pin.txt": (sample_t0_enciphered_pin(ca, issuer, pair_a), "\r\n"),
        "sample3-options-offline-decline.txt": (sample_options_offline_decline(ca, issuer, pair_b), "\n"),
        "sample4-pse-dda-formats.txt": (sample_pse_formats(ca, issuer, pair_a), "\n"),
        "sample5-pin-key-apart.txt": (sample_pin_key_apart(ca, issuer, pair_b, pair_a), "\n"),
    }
    OUT.mkdir(exist_ok=True)
    for name, (script, line_end) in samples.items():
        (OUT / name).write_bytes(script.text(line_end).encode("latin-1"))
    plain = samples["sample1-pse-dda-online.txt"][0].text("\n")
    (OUT / "sample1-pse-dda-online.enc.txt").write_text(des_text(plain, SAMPLE_SCRIPT_KEY) + "\n")
    (OUT / "sample-script-key.txt").write_text(SAMPLE_SCRIPT_KEY + "\n")

    # The default VERIFY key pairs: modulus then private exponent, 128 digits each.
    (OUT / "verify-key-pairs.txt").write_text(
        "VerifyKeyPairA=" + h(pair_a.modulus) + h(pair_a.private_exponent) + "\n" +
        "VerifyKeyPairB=" + h(pair_b.modulus) + h(pair_b.private_exponent) + "\n")
    (OUT / "test-ca-key.txt").write_text(
        "RID A000000003 and A000000004, index F1, exponent " + h(ca.exponent) + "\n" +
        "Modulus " + h(ca.modulus) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
