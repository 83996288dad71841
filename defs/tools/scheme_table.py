"""Readings chosen by the selected application's scheme: the file Schemes.def.

The same tag means different things under different payment systems, and one
tag's layout can also follow the value's own format bytes (the Issuer
Application Data). Each section is (AID prefix, name, rules); "*" is the
section for every application, also when none was selected, and is looked at
after the selected application's own sections. A rule is (tag or part name,
value prefix in hex digits, source as in TagInter.def): the first rule of a
section whose tag matches and whose prefix the value begins with gives the
reading; with none, TagInter.def's entry applies.

Sources: EMV Book 3 v4.3 Annex C7 (common core definitions: Issuer Application
Data format A, whose first byte is the length 0F and whose second byte, the
common core identifier, holds format code A in its high nibble); Mastercard
M/Chip 4 Card Application Specifications for Credit and Debit (Issuer
Application Data: key derivation index, cryptogram version number, six-byte
CVR, DAC or ICC dynamic number, counters); EMV Contactless Book C-2 (kernel 2,
Mastercard: AIP byte 2, and 9F66 PUNATC(Track2) and 9F6C Mag-stripe Application
Version Number (Card) of its magnetic-stripe mode), Book C-3 (kernel 3, Visa:
AIP, TTQ 9F66, CTQ 9F6C) and Book C-4 (kernel 4, American Express: AIP byte 2).
Visa IADs whose first byte is 1F are of the formats VIS 1.6 added (format 2,
and 4 for cloud-based payments), not the 06 layout of IAD.txt: Thredd's public
EMV guide, appendix "Visa Cryptogram Version Number Values" (first byte 06:
formats 0, 1 and 3; 1F: format 2 or 4). Their byte layout is only in Visa's
licensed specification, so they are shown unread rather than misread.
"""

# The common core layout is EMV's own: whichever scheme issued the card, an IAD
# that begins 0F A is read as format A.
_COMMON_CORE = ("9F10", "0FA", "FILE=IADCCD.txt")

SCHEMES = [
    ("A000000004", "Mastercard: M/Chip, Maestro, contactless kernel 2", [
        _COMMON_CORE,
        ("9F10", "", "FILE=IADMChip.txt"),
        # In a common core IAD the byte is the common core identifier.
        ("CVN0", "A", "FILE=CVN.txt"),
        ("CVN0", "", "FILE=CVNMChip.txt"),
        ("82", "", "FILE=AIPKernel2.txt"),
        # Magnetic-stripe mode data of kernel 2, not Visa's qualifiers.
        ("9F66", "", "NONE"),
        ("9F6C", "", "NONE"),
    ]),
    ("A000000003", "Visa: VIS, contactless kernel 3", [
        # Formats 2 and 4 (VIS 1.6): read in the 06 layout their CVN would
        # pass for the key index.
        ("9F10", "1F", "NONE"),
        ("82", "", "FILE=AIPKernel3.txt"),
    ]),
    ("A000000025", "American Express: contactless kernel 4", [
        ("82", "", "FILE=AIPKernel4.txt"),
        # The IADs of the American Express test cards of the public traces
        # have the 06 layout (length, key index, CVN, CVR), but the bits of
        # their CVR are American Express's own and not public: shown unread
        # rather than in Visa's meanings.
        ("CVR0", "", "NONE"),
    ]),
    ("*", "every application, and none selected", [
        _COMMON_CORE,
    ]),
]
