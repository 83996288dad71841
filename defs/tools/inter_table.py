"""Interpretation files of the default set, as data.

BITS files: (length in bytes, [(byte, bit, text)]); byte 1 is the leftmost,
bit 8 the most significant. A text is shown when its bit is set, so two-bit
fields carry one text per bit that says which combination it belongs to.
VALUES files: [(value hex, text)]; the whole value of the element is the key.
CONSTRUCT files: [(part name, size)] with size a byte count or "X" (the rest).

No text may hold "=" (the readers cut a line at its first "=") and none holds
"*" (the log's Generate AC section turns every "*" into "#").

Sources: EMV Book 3 Annex C (AIP, AUC, CID, CVM List and Results, TVR, TSI,
common core IAD and CVR), EMV Book 4 Annex A (terminal type and capabilities),
EMV Book 1 (code table index, priority indicator), ISO 8583:1987 (processing
and POS entry codes), ISO 4217 and ISO 3166-1 (numeric codes), and the
contactless kernels' books for the bits that EMV reserves for them.
"""

RFU = "RFU bit set (reserved for future use, should be 0)"


def rfu(byte, bits):
    return [(byte, b, RFU) for b in bits]


BITS = {}
VALUES = {}
CONSTRUCT = {}

# Terminal Verification Results; the Issuer Action Codes share the layout.
BITS["TVR.txt"] = (5, [
    (1, 8, "Offline data authentication was not performed"),
    (1, 7, "SDA failed"),
    (1, 6, "ICC data missing"),
    (1, 5, "Card appears on terminal exception file"),
    (1, 4, "DDA failed"),
    (1, 3, "CDA failed"),
    (1, 2, "SDA selected"),
] + rfu(1, [1]) + [
    (2, 8, "ICC and terminal have different application versions"),
    (2, 7, "Expired application"),
    (2, 6, "Application not yet effective"),
    (2, 5, "Requested service not allowed for card product"),
    (2, 4, "New card"),
] + rfu(2, [3, 2, 1]) + [
    (3, 8, "Cardholder verification was not successful"),
    (3, 7, "Unrecognised CVM"),
    (3, 6, "PIN Try Limit exceeded"),
    (3, 5, "PIN entry required and PIN pad not present or not working"),
    (3, 4, "PIN entry required, PIN pad present, but PIN was not entered"),
    (3, 3, "Online PIN entered"),
] + rfu(3, [2, 1]) + [
    (4, 8, "Transaction exceeds floor limit"),
    (4, 7, "Lower consecutive offline limit exceeded"),
    (4, 6, "Upper consecutive offline limit exceeded"),
    (4, 5, "Transaction selected randomly for online processing"),
    (4, 4, "Merchant forced transaction online"),
] + rfu(4, [3, 2, 1]) + [
    (5, 8, "Default TDOL used"),
    (5, 7, "Issuer authentication failed"),
    (5, 6, "Script processing failed before final GENERATE AC"),
    (5, 5, "Script processing failed after final GENERATE AC"),
    (5, 4, "Relay resistance threshold exceeded (contactless kernels; RFU for contact)"),
    (5, 3, "Relay resistance time limits exceeded (contactless kernels; RFU for contact)"),
    (5, 2, "Relay resistance performed, high bit (10: RRP performed; contactless kernels)"),
    (5, 1, "Relay resistance performed, low bit (01: RRP not performed; contactless kernels)"),
])

BITS["TSI.txt"] = (2, [
    (1, 8, "Offline data authentication was performed"),
    (1, 7, "Cardholder verification was performed"),
    (1, 6, "Card risk management was performed"),
    (1, 5, "Issuer authentication was performed"),
    (1, 4, "Terminal risk management was performed"),
    (1, 3, "Script processing was performed"),
] + rfu(1, [2, 1]) + rfu(2, range(8, 0, -1)))

BITS["AIP.txt"] = (2, rfu(1, [8]) + [
    (1, 7, "SDA supported"),
    (1, 6, "DDA supported"),
    (1, 5, "Cardholder verification is supported"),
    (1, 4, "Terminal risk management is to be performed"),
    (1, 3, "Issuer authentication is supported"),
    (1, 2, "On device cardholder verification is supported (contactless kernels; RFU for contact)"),
    (1, 1, "CDA supported"),
    (2, 8, "EMV mode supported (contactless kernel 2) or MSD supported (kernel 3); reserved for contactless"),
] + rfu(2, [7, 6, 5, 4, 3, 2]) + [
    (2, 1, "Relay resistance protocol is supported (contactless kernel 2; RFU for contact)"),
])

BITS["AUC.txt"] = (2, [
    (1, 8, "Valid for domestic cash transactions"),
    (1, 7, "Valid for international cash transactions"),
    (1, 6, "Valid for domestic goods"),
    (1, 5, "Valid for international goods"),
    (1, 4, "Valid for domestic services"),
    (1, 3, "Valid for international services"),
    (1, 2, "Valid at ATMs"),
    (1, 1, "Valid at terminals other than ATMs"),
    (2, 8, "Domestic cashback allowed"),
    (2, 7, "International cashback allowed"),
] + rfu(2, range(6, 0, -1)))

BITS["TermCap.txt"] = (3, [
    (1, 8, "Card data input: manual key entry"),
    (1, 7, "Card data input: magnetic stripe"),
    (1, 6, "Card data input: IC with contacts"),
] + rfu(1, range(5, 0, -1)) + [
    (2, 8, "CVM: plaintext PIN for ICC verification"),
    (2, 7, "CVM: enciphered PIN for online verification"),
    (2, 6, "CVM: signature (paper)"),
    (2, 5, "CVM: enciphered PIN for offline verification"),
    (2, 4, "CVM: no CVM required"),
] + rfu(2, [3, 2, 1]) + [
    (3, 8, "Security: SDA"),
    (3, 7, "Security: DDA"),
    (3, 6, "Security: card capture"),
] + rfu(3, [5]) + [
    (3, 4, "Security: CDA"),
] + rfu(3, [3, 2, 1]))

BITS["AddTermCap.txt"] = (5, [
    (1, 8, "Transaction type: cash"),
    (1, 7, "Transaction type: goods"),
    (1, 6, "Transaction type: services"),
    (1, 5, "Transaction type: cashback"),
    (1, 4, "Transaction type: inquiry"),
    (1, 3, "Transaction type: transfer"),
    (1, 2, "Transaction type: payment"),
    (1, 1, "Transaction type: administrative"),
    (2, 8, "Transaction type: cash deposit"),
] + rfu(2, range(7, 0, -1)) + [
    (3, 8, "Data input: numeric keys"),
    (3, 7, "Data input: alphabetic and special characters keys"),
    (3, 6, "Data input: command keys"),
    (3, 5, "Data input: function keys"),
] + rfu(3, [4, 3, 2, 1]) + [
    (4, 8, "Data output: print, attendant"),
    (4, 7, "Data output: print, cardholder"),
    (4, 6, "Data output: display, attendant"),
    (4, 5, "Data output: display, cardholder"),
] + rfu(4, [4, 3]) + [
    (4, 2, "Data output: code table 10"),
    (4, 1, "Data output: code table 9"),
] + [(5, b, "Data output: code table %d" % b) for b in range(8, 0, -1)])

# The log appends its own reading of the CID (cryptogram returned, advice,
# reason) right after the last bit line, so these texts end with "; " as that
# reading's own pieces do, and the line reads as one list.
BITS["CID.txt"] = (1, [
    (1, 8, "Cryptogram type bit 8 (10: ARQC; 11: AAR, RFU in EMV 4.x); "),
    (1, 7, "Cryptogram type bit 7 (01: TC; 11: AAR, RFU in EMV 4.x; 00: AAC); "),
    (1, 6, "Payment system-specific cryptogram bit 6; "),
    (1, 5, "Payment system-specific cryptogram bit 5; "),
    (1, 4, "Advice required; "),
    (1, 3, "Reason or advice code bit 3 (1xx: RFU); "),
    (1, 2, "Reason or advice code bit 2 (010: PIN Try Limit exceeded; 011: issuer authentication failed); "),
    (1, 1, "Reason or advice code bit 1 (001: service not allowed; 011: issuer authentication failed); "),
])

# Card Verification Results of the common core definitions (IAD format A),
# the part ACVR of IADCCD.txt.
BITS["CVRCCD.txt"] = (5, [
    (1, 8, "AC returned in second GENERATE AC, high bit (10: second GENERATE AC not requested; 11: RFU)"),
    (1, 7, "AC returned in second GENERATE AC, low bit (01: TC; both clear: AAC)"),
    (1, 6, "AC returned in first GENERATE AC, high bit (10: ARQC; 11: RFU)"),
    (1, 5, "AC returned in first GENERATE AC, low bit (01: TC; both clear: AAC)"),
    (1, 4, "CDA performed"),
    (1, 3, "Offline DDA performed"),
    (1, 2, "Issuer authentication not performed"),
    (1, 1, "Issuer authentication failed"),
    (2, 8, "Low order nibble of PIN Try Counter, bit value 8"),
    (2, 7, "Low order nibble of PIN Try Counter, bit value 4"),
    (2, 6, "Low order nibble of PIN Try Counter, bit value 2"),
    (2, 5, "Low order nibble of PIN Try Counter, bit value 1"),
    (2, 4, "Offline PIN verification performed"),
    (2, 3, "Offline PIN verification performed and PIN not successfully verified"),
    (2, 2, "PIN Try Limit exceeded"),
    (2, 1, "Last online transaction not completed"),
    (3, 8, "Lower offline transaction count limit exceeded"),
    (3, 7, "Upper offline transaction count limit exceeded"),
    (3, 6, "Lower cumulative offline amount limit exceeded"),
    (3, 5, "Upper cumulative offline amount limit exceeded"),
    (3, 4, "Issuer-discretionary bit 1"),
    (3, 3, "Issuer-discretionary bit 2"),
    (3, 2, "Issuer-discretionary bit 3"),
    (3, 1, "Issuer-discretionary bit 4"),
    (4, 8, "Issuer script commands with secure messaging processed on last transaction, bit value 8"),
    (4, 7, "Issuer script commands with secure messaging processed on last transaction, bit value 4"),
    (4, 6, "Issuer script commands with secure messaging processed on last transaction, bit value 2"),
    (4, 5, "Issuer script commands with secure messaging processed on last transaction, bit value 1"),
    (4, 4, "Issuer script processing failed on last transaction"),
    (4, 3, "Offline data authentication failed on previous transaction"),
    (4, 2, "Go online on next transaction was set"),
    (4, 1, "Unable to go online"),
] + rfu(5, range(8, 0, -1)))

# The CVR of the Visa layout, the part CVR0 of IAD.txt: a length byte (03),
# then three bytes of bits.
BITS["CVR.txt"] = (4, [
    (2, 8, "AC returned in second GENERATE AC, high bit (10: second GENERATE AC not requested)"),
    (2, 7, "AC returned in second GENERATE AC, low bit (01: TC; both clear: AAC)"),
    (2, 6, "AC returned in first GENERATE AC, high bit (10: ARQC)"),
    (2, 5, "AC returned in first GENERATE AC, low bit (01: TC; both clear: AAC)"),
    (2, 4, "Issuer authentication performed and failed"),
    (2, 3, "Offline PIN verification performed"),
    (2, 2, "Offline PIN verification failed"),
    (2, 1, "Unable to go online"),
    (3, 8, "Last online transaction not completed"),
    (3, 7, "PIN Try Limit exceeded"),
    (3, 6, "Exceeded velocity checking counters"),
    (3, 5, "New card"),
    (3, 4, "Issuer authentication failure on last online transaction"),
    (3, 3, "Issuer authentication not performed after online authorisation"),
    (3, 2, "Application blocked by card because PIN Try Limit exceeded"),
    (3, 1, "Offline static data authentication failed on last transaction"),
    (4, 8, "Issuer script commands processed, bit value 8"),
    (4, 7, "Issuer script commands processed, bit value 4"),
    (4, 6, "Issuer script commands processed, bit value 2"),
    (4, 5, "Issuer script commands processed, bit value 1"),
    (4, 4, "Issuer script processing failed"),
    (4, 3, "Offline dynamic data authentication failed on last transaction"),
    (4, 2, "Offline dynamic data authentication performed"),
] + rfu(4, [1]))

# The AIP as the contactless kernels define the bits that EMV reserves for them
# (Schemes.def chooses them by the selected application). Byte 1 as in EMV.
def _aip_byte1(bit2):
    return rfu(1, [8]) + [
        (1, 7, "SDA supported"),
        (1, 6, "DDA supported"),
        (1, 5, "Cardholder verification is supported"),
        (1, 4, "Terminal risk management is to be performed"),
        (1, 3, "Issuer authentication is supported"),
        (1, 2, bit2),
        (1, 1, "CDA supported"),
    ]


# Kernel 2, Mastercard (EMV Contactless Book C-2).
BITS["AIPKernel2.txt"] = (2, _aip_byte1("On device cardholder verification is supported") + [
    (2, 8, "EMV mode is supported"),
] + rfu(2, [7, 6, 5, 4, 3, 2]) + [
    (2, 1, "Relay resistance protocol is supported"),
])
# Kernel 3, Visa (EMV Contactless Book C-3).
BITS["AIPKernel3.txt"] = (2, _aip_byte1(RFU) + [
    (2, 8, "MSD is supported"),
] + rfu(2, [7, 6, 5, 4, 3, 2, 1]))
# Kernel 4, American Express (EMV Contactless Book C-4).
BITS["AIPKernel4.txt"] = (2, _aip_byte1(RFU) + [
    (2, 8, "EMV and magnetic stripe modes are supported (clear: magnetic stripe mode only)"),
    (2, 7, "Expresspay Mobile is supported"),
] + rfu(2, [6, 5, 4, 3, 2, 1]))

# The CVR of the Mastercard M/Chip layout, the part MCVR of IADMChip.txt
# (M/Chip 4 Card Application Specifications for Credit and Debit).
BITS["CVRMChip.txt"] = (6, [
    (1, 8, "AC returned in second GENERATE AC, high bit (10: second GENERATE AC not requested)"),
    (1, 7, "AC returned in second GENERATE AC, low bit (01: TC; both clear: AAC)"),
    (1, 6, "AC returned in first GENERATE AC, high bit (10: ARQC)"),
    (1, 5, "AC returned in first GENERATE AC, low bit (01: TC; both clear: AAC)"),
    # Named "date check failed" by later M/Chip versions only; not confirmed for every version.
    (1, 4, "Byte 1 bit 4, coded by the M/Chip application version (date check failed, where defined)"),
    (1, 3, "Offline PIN verification performed"),
    (1, 2, "Offline encrypted PIN verification performed"),
    (1, 1, "Offline PIN verification successful"),
    (2, 8, "DDA returned"),
    (2, 7, "Combined DDA/AC generation returned in first GENERATE AC"),
    (2, 6, "Combined DDA/AC generation returned in second GENERATE AC"),
    (2, 5, "Issuer authentication performed"),
    (2, 4, "CIAC-Default skipped on CAT3"),
    (2, 3, "Byte 2 bit 3, coded by the M/Chip application version"),
    (2, 2, "Byte 2 bit 2, coded by the M/Chip application version"),
    (2, 1, "Byte 2 bit 1, coded by the M/Chip application version"),
    (3, 8, "Right nibble of the script counter, bit value 8"),
    (3, 7, "Right nibble of the script counter, bit value 4"),
    (3, 6, "Right nibble of the script counter, bit value 2"),
    (3, 5, "Right nibble of the script counter, bit value 1"),
    (3, 4, "Right nibble of the PIN Try Counter, bit value 8"),
    (3, 3, "Right nibble of the PIN Try Counter, bit value 4"),
    (3, 2, "Right nibble of the PIN Try Counter, bit value 2"),
    (3, 1, "Right nibble of the PIN Try Counter, bit value 1"),
    (4, 8, "Last online transaction not completed"),
    (4, 7, "Unable to go online indicated"),
    (4, 6, "Offline PIN verification not performed"),
    (4, 5, "Offline PIN verification failed"),
    (4, 4, "PIN Try Limit exceeded"),
    (4, 3, "International transaction"),
    (4, 2, "Domestic transaction"),
    (4, 1, "Terminal erroneously considers offline PIN OK"),
    (5, 8, "Lower consecutive offline limit exceeded"),
    (5, 7, "Upper consecutive offline limit exceeded"),
    (5, 6, "Lower cumulative offline limit exceeded"),
    (5, 5, "Upper cumulative offline limit exceeded"),
    (5, 4, "Go online on next transaction was set"),
    (5, 3, "Issuer authentication failed"),
    (5, 2, "Script received"),
    (5, 1, "Script failed"),
] + [(6, b, "Byte 6 bit %d, coded by the M/Chip application version" % b) for b in range(8, 2, -1)] + [
    (6, 2, "Match found in additional check table"),
    (6, 1, "No match found in additional check table"),
])

# Visa contactless (EMV Contactless Book C-3).
BITS["TTQ.txt"] = (4, [
    (1, 8, "Contactless magnetic stripe (MSD) supported"),
] + rfu(1, [7]) + [
    (1, 6, "Contactless EMV mode (qVSDC) supported"),
    (1, 5, "EMV contact chip supported"),
    (1, 4, "Offline-only reader"),
    (1, 3, "Online PIN supported"),
    (1, 2, "Signature supported"),
    (1, 1, "Offline data authentication for online authorisations supported"),
    (2, 8, "Online cryptogram required"),
    (2, 7, "CVM required"),
    (2, 6, "Contact chip offline PIN supported"),
] + rfu(2, [5, 4, 3, 2, 1]) + [
    (3, 8, "Issuer update processing supported"),
    (3, 7, "Consumer device CVM supported"),
] + rfu(3, [6, 5, 4, 3, 2, 1]) + rfu(4, range(8, 0, -1)))

BITS["CTQ.txt"] = (2, [
    (1, 8, "Online PIN required"),
    (1, 7, "Signature required"),
    (1, 6, "Go online if offline data authentication fails and reader is online capable"),
    (1, 5, "Switch interface if offline data authentication fails and reader supports contact chip"),
    (1, 4, "Go online if application expired"),
    (1, 3, "Switch interface for cash transactions"),
    (1, 2, "Switch interface for cashback transactions"),
] + rfu(1, [1]) + [
    (2, 8, "Consumer device CVM performed"),
    (2, 7, "Card supports issuer update processing at the POS"),
] + rfu(2, [6, 5, 4, 3, 2, 1]))

# --- VALUES -------------------------------------------------------------------
VALUES["TermType.txt"] = [
    ("11", "Attended, operated by financial institution, online only"),
    ("12", "Attended, operated by financial institution, offline with online capability"),
    ("13", "Attended, operated by financial institution, offline only"),
    ("14", "Unattended, operated by financial institution, online only"),
    ("15", "Unattended, operated by financial institution, offline with online capability"),
    ("16", "Unattended, operated by financial institution, offline only"),
    ("21", "Attended, operated by merchant, online only"),
    ("22", "Attended, operated by merchant, offline with online capability"),
    ("23", "Attended, operated by merchant, offline only"),
    ("24", "Unattended, operated by merchant, online only"),
    ("25", "Unattended, operated by merchant, offline with online capability"),
    ("26", "Unattended, operated by merchant, offline only"),
    ("34", "Unattended, operated by cardholder, online only"),
    ("35", "Unattended, operated by cardholder, offline with online capability"),
    ("36", "Unattended, operated by cardholder, offline only"),
]

VALUES["TransType.txt"] = [
    ("00", "Purchase of goods or services"),
    ("01", "Cash withdrawal or cash advance"),
    ("02", "Debit adjustment"),
    ("03", "Cheque guarantee"),
    ("04", "Cheque verification"),
    ("09", "Purchase with cashback"),
    ("10", "Account funding (non-cash financial instrument)"),
    ("11", "Quasi-cash"),
    ("20", "Refund or return"),
    ("21", "Deposit"),
    ("22", "Credit adjustment"),
    ("30", "Available funds inquiry"),
    ("31", "Balance inquiry"),
    ("40", "Cardholder accounts transfer"),
    ("50", "Payment"),
]

VALUES["PosEntry.txt"] = [
    ("00", "Entry mode unknown"),
    ("01", "Manual key entry"),
    ("02", "Magnetic stripe read, track data may be incomplete"),
    ("03", "Bar code read"),
    ("04", "Optical character reader"),
    ("05", "Integrated circuit card read (contact chip)"),
    ("07", "Contactless chip read (EMV mode)"),
    ("10", "Credential on file"),
    ("80", "Magnetic stripe read after the chip could not be read (fallback)"),
    ("90", "Magnetic stripe read, full track data"),
    ("91", "Contactless magnetic stripe mode"),
    ("95", "Integrated circuit card read, card verification value may be unreliable"),
]

VALUES["CodeTable.txt"] = [
    ("%02d" % n, "ISO/IEC 8859-%d" % n) for n in range(1, 11)
]

VALUES["AccountType.txt"] = [
    ("00", "Default, not specified"),
    ("10", "Savings"),
    ("20", "Cheque or debit"),
    ("30", "Credit"),
]

VALUES["CVMResult.txt"] = [
    ("00", "Unknown (no CVM, or signature that the terminal cannot check)"),
    ("01", "Failed"),
    ("02", "Successful"),
]

_CVM_METHODS = [
    (0x00, "Fail CVM processing"),
    (0x01, "Plaintext PIN verification performed by ICC"),
    (0x02, "Enciphered PIN verified online"),
    (0x03, "Plaintext PIN verification performed by ICC and signature (paper)"),
    (0x04, "Enciphered PIN verification performed by ICC"),
    (0x05, "Enciphered PIN verification performed by ICC and signature (paper)"),
    (0x1E, "Signature (paper)"),
    (0x1F, "No CVM required"),
    (0x3F, "No CVM performed"),
]
VALUES["CVMCode.txt"] = (
    [("%02X" % code, text + "; fail cardholder verification if unsuccessful") for code, text in _CVM_METHODS] +
    [("%02X" % (code | 0x40), text + "; apply succeeding CV rule if unsuccessful") for code, text in _CVM_METHODS])

VALUES["CVMCond.txt"] = [
    ("00", "Always"),
    ("01", "If unattended cash"),
    ("02", "If not unattended cash and not manual cash and not purchase with cashback"),
    ("03", "If terminal supports the CVM"),
    ("04", "If manual cash"),
    ("05", "If purchase with cashback"),
    ("06", "If transaction is in the application currency and is under X value"),
    ("07", "If transaction is in the application currency and is over X value"),
    ("08", "If transaction is in the application currency and is under Y value"),
    ("09", "If transaction is in the application currency and is over Y value"),
]

VALUES["CVN.txt"] = [
    ("0A", "Visa cryptogram version number 10"),
    ("11", "Visa cryptogram version number 17"),
    ("12", "Visa cryptogram version number 18"),
    ("16", "Visa cryptogram version number 22"),
    ("A5", "Common core IAD format A, cryptogram version 5 (Triple DES)"),
    ("A6", "Common core IAD format A, cryptogram version 6 (AES)"),
]

# The M/Chip cryptogram version (M/Chip 4 Card Application Specifications):
# high nibble 1, bits 3-2 the session key (00: Mastercard proprietary
# derivation, 10: EMV common session key), bit 1 whether the counters are
# part of the AC data.
VALUES["CVNMChip.txt"] = [
    ("10", "M/Chip cryptogram version 10: Mastercard proprietary session key, counters not in the AC data"),
    ("11", "M/Chip cryptogram version 11: Mastercard proprietary session key, counters in the AC data"),
    ("14", "M/Chip cryptogram version 14: EMV common session key, counters not in the AC data"),
    ("15", "M/Chip cryptogram version 15: EMV common session key, counters in the AC data"),
]

VALUES["Priority.txt"] = (
    [("%02X" % n, "No priority given; may be selected without cardholder confirmation" if n == 0 else
      "Priority %d; may be selected without cardholder confirmation" % n) for n in range(16)] +
    [("%02X" % (0x80 | n), "No priority given; cardholder must confirm the selection" if n == 0 else
      "Priority %d; cardholder must confirm the selection" % n) for n in range(16)])

VALUES["SFI.txt"] = [
    ("%02X" % n, "SFI %d, read with P2 %02X" % (n, n * 8 + 4)) for n in range(1, 31)
]

VALUES["KernelId.txt"] = [
    ("01", "Kernel 1 (Visa and JCB legacy)"),
    ("02", "Kernel 2 (Mastercard)"),
    ("03", "Kernel 3 (Visa)"),
    ("04", "Kernel 4 (American Express)"),
    ("05", "Kernel 5 (JCB)"),
    ("06", "Kernel 6 (Discover)"),
    ("07", "Kernel 7 (UnionPay)"),
    ("08", "Kernel 8 (EMVCo)"),
]

VALUES["Exponent.txt"] = [("%02d" % n, "%d digits after the decimal point" % n if n != 1 else "1 digit after the decimal point")
                          for n in range(0, 7)]

VALUES["PKExponent.txt"] = [
    ("03", "3"),
    ("010001", "65537 (2 to the power 16, plus 1)"),
]

# The PIN Try Counter is binary, one byte (EMV Book 3 Annex A): any count up to
# 255, not only the nibble that some CVRs copy of it.
VALUES["PinTries.txt"] = [("%02X" % n, "%d PIN tries left" % n if n != 1 else "1 PIN try left") for n in range(0, 256)]

VALUES["SDATagList.txt"] = [("82", "The AIP (tag 82) is signed with the static data")]

# ISO 4217 numeric currency codes (n 3, written 0nnn in two bytes).
_CURRENCIES = [
    ("012", "DZD", "Algerian dinar"), ("032", "ARS", "Argentine peso"), ("036", "AUD", "Australian dollar"),
    ("048", "BHD", "Bahraini dinar"), ("050", "BDT", "Bangladeshi taka"), ("124", "CAD", "Canadian dollar"),
    ("144", "LKR", "Sri Lanka rupee"), ("152", "CLP", "Chilean peso"), ("156", "CNY", "Chinese yuan renminbi"),
    ("170", "COP", "Colombian peso"), ("203", "CZK", "Czech koruna"), ("208", "DKK", "Danish krone"),
    ("344", "HKD", "Hong Kong dollar"), ("348", "HUF", "Hungarian forint"), ("352", "ISK", "Iceland krona"),
    ("356", "INR", "Indian rupee"), ("360", "IDR", "Indonesian rupiah"), ("376", "ILS", "Israeli new shekel"),
    ("392", "JPY", "Japanese yen"), ("398", "KZT", "Kazakhstani tenge"), ("400", "JOD", "Jordanian dinar"),
    ("404", "KES", "Kenyan shilling"), ("410", "KRW", "South Korean won"), ("414", "KWD", "Kuwaiti dinar"),
    ("458", "MYR", "Malaysian ringgit"), ("484", "MXN", "Mexican peso"), ("504", "MAD", "Moroccan dirham"),
    ("512", "OMR", "Omani rial"), ("554", "NZD", "New Zealand dollar"), ("566", "NGN", "Nigerian naira"),
    ("578", "NOK", "Norwegian krone"), ("586", "PKR", "Pakistan rupee"), ("604", "PEN", "Peruvian sol"),
    ("608", "PHP", "Philippine peso"), ("634", "QAR", "Qatari rial"), ("643", "RUB", "Russian rouble"),
    ("682", "SAR", "Saudi riyal"), ("702", "SGD", "Singapore dollar"), ("704", "VND", "Vietnamese dong"),
    ("710", "ZAR", "South African rand"), ("752", "SEK", "Swedish krona"), ("756", "CHF", "Swiss franc"),
    ("764", "THB", "Thai baht"), ("784", "AED", "UAE dirham"), ("788", "TND", "Tunisian dinar"),
    ("818", "EGP", "Egyptian pound"), ("826", "GBP", "Pound sterling"), ("840", "USD", "US dollar"),
    ("901", "TWD", "New Taiwan dollar"), ("933", "BYN", "Belarusian rouble"), ("944", "AZN", "Azerbaijan manat"),
    ("946", "RON", "Romanian leu"), ("949", "TRY", "Turkish lira"), ("975", "BGN", "Bulgarian lev"),
    ("978", "EUR", "Euro"), ("980", "UAH", "Ukrainian hryvnia"), ("985", "PLN", "Polish zloty"),
    ("986", "BRL", "Brazilian real"),
]
VALUES["Currency.txt"] = [("0" + num, "%s, %s" % (alpha, name)) for num, alpha, name in _CURRENCIES]

# ISO 3166-1 numeric country codes.
_COUNTRIES = [
    ("012", "Algeria"), ("032", "Argentina"), ("036", "Australia"), ("040", "Austria"), ("048", "Bahrain"),
    ("050", "Bangladesh"), ("056", "Belgium"), ("076", "Brazil"), ("100", "Bulgaria"), ("124", "Canada"),
    ("144", "Sri Lanka"), ("152", "Chile"), ("156", "China"), ("158", "Taiwan"), ("170", "Colombia"),
    ("191", "Croatia"), ("196", "Cyprus"), ("203", "Czechia"), ("208", "Denmark"), ("233", "Estonia"),
    ("246", "Finland"), ("250", "France"), ("276", "Germany"), ("300", "Greece"), ("344", "Hong Kong"),
    ("348", "Hungary"), ("352", "Iceland"), ("356", "India"), ("360", "Indonesia"), ("372", "Ireland"),
    ("376", "Israel"), ("380", "Italy"), ("392", "Japan"), ("400", "Jordan"), ("404", "Kenya"),
    ("410", "Korea, Republic of"), ("414", "Kuwait"), ("428", "Latvia"), ("440", "Lithuania"),
    ("442", "Luxembourg"), ("458", "Malaysia"), ("470", "Malta"), ("484", "Mexico"), ("504", "Morocco"),
    ("512", "Oman"), ("528", "Netherlands"), ("554", "New Zealand"), ("566", "Nigeria"), ("578", "Norway"),
    ("586", "Pakistan"), ("604", "Peru"), ("608", "Philippines"), ("616", "Poland"), ("620", "Portugal"),
    ("634", "Qatar"), ("642", "Romania"), ("643", "Russian Federation"), ("682", "Saudi Arabia"),
    ("702", "Singapore"), ("703", "Slovakia"), ("704", "Viet Nam"), ("705", "Slovenia"),
    ("710", "South Africa"), ("724", "Spain"), ("752", "Sweden"), ("756", "Switzerland"), ("764", "Thailand"),
    ("784", "United Arab Emirates"), ("788", "Tunisia"), ("792", "Turkey"), ("804", "Ukraine"),
    ("818", "Egypt"), ("826", "United Kingdom"), ("840", "United States of America"),
]
VALUES["Country.txt"] = [("0" + num, name) for num, name in _COUNTRIES]

# --- CONSTRUCT ----------------------------------------------------------------
# Issuer Application Data as Visa cards (most cards in the field, and the
# Visa sample scripts) carry it: length, derivation key index, cryptogram version, CVR with its own
# length byte, then issuer discretionary data (Visa VIS and its derivatives).
CONSTRUCT["IAD.txt"] = [("IADL", 1), ("DKI0", 1), ("CVN0", 1), ("CVR0", 4), ("IsDD", "X")]
# The layout of the common core definitions, format A (EMV Book 3 Annex C):
# length 0F, common core identifier (format and cryptogram version), key index,
# a five-byte CVR, counters, then issuer discretionary data with its length.
# Point 9F10 at it in the data root's TagInter.def for cards that follow it.
CONSTRUCT["IADCCD.txt"] = [("IADL", 1), ("CVN0", 1), ("DKI0", 1), ("ACVR", 5), ("IADC", 8), ("IsDD", "X")]
# The Mastercard M/Chip layout: key index, cryptogram version, a six-byte CVR,
# the data authentication code or ICC dynamic number, then counters.
CONSTRUCT["IADMChip.txt"] = [("DKI0", 1), ("CVN0", 1), ("MCVR", 6), ("IDAC", 2), ("IADC", "X")]
CONSTRUCT["IDD.txt"] = [("IDDL", 1), ("IDDV", "X")]
CONSTRUCT["CVMResults.txt"] = [("CVMP", 1), ("CVMC", 1), ("CVMR", 1)]
# Amounts X and Y, then up to 30 rules of method and condition; the walk
# stops where the list ends.
CONSTRUCT["CVMList.txt"] = [("CVMX", 4), ("CVMY", 4)] + [("CVMP", 1), ("CVMC", 1)] * 30
CONSTRUCT["LogEntry.txt"] = [("LGSF", 1), ("LGNR", 1)]

# --- Prim.def -----------------------------------------------------------------
# Format 1 responses (tag 80), by the instruction of the command answered; a
# GET RESPONSE finds its block through the command before it. The order counts:
# the first block that matches either the current or the previous command
# wins, so GENERATE AC comes first (it may follow INTERNAL AUTHENTICATE or GET
# PROCESSING OPTIONS), then INTERNAL AUTHENTICATE (which may follow GET
# PROCESSING OPTIONS).
PRIM = [
    ("AE", "GENERATE AC: CID, ATC, Application Cryptogram, Issuer Application Data",
     [("9F27", 1), ("9F36", 2), ("9F26", 8), ("9F10", "X")]),
    ("88", "INTERNAL AUTHENTICATE: Signed Dynamic Application Data",
     [("9F4B", "X")]),
    ("A8", "GET PROCESSING OPTIONS: AIP, AFL",
     [("82", 2), ("94", "X")]),
    # Last, so that it never takes the answer of one of the commands above: in
    # the answer to SELECT, tag 80 is the file size of an ISO/IEC 7816-4 FCP;
    # without a block its value would not be shown at all.
    ("A4", "SELECT: tag 80 of a file control parameter template",
     [("Data80", "X")]),
]
