"""Status words of SW1SW2.def: (four hex digits, description).

Lookups are exact, so every value of a run such as 61xx, 63Cx or 6Cxx has a
line of its own; the runs are generated here.

Sources: ISO/IEC 7816-4 (section 5.1.3, interindustry status words), EMV Book 1
and Book 3 (the status words EMV cards return and what the terminal makes of
them), GlobalPlatform for the card management answers.
"""

S = []


def sw(code, text):
    S.append((code, text))


sw("9000", "Normal processing: command successfully executed")
for n in range(256):
    avail = "256 or more" if n == 0 else str(n)
    sw("61%02X" % n, "Normal processing: %s response bytes still available (send GET RESPONSE with Le %02X)" % (avail, n))

sw("6200", "Warning, memory unchanged: no information given")
sw("6281", "Warning, memory unchanged: part of returned data may be corrupted")
sw("6282", "Warning, memory unchanged: end of file or record reached before reading Le bytes")
sw("6283", "Warning, memory unchanged: selected file deactivated (EMV: application blocked)")
sw("6284", "Warning, memory unchanged: file control information not formatted as ISO/IEC 7816-4 requires")
sw("6285", "Warning, memory unchanged: selected file in termination state")
sw("6286", "Warning, memory unchanged: no input data available from a sensor on the card")
sw("6287", "Warning, memory unchanged: at least one of the referenced records is deactivated")
sw("6300", "Warning, memory changed: no information given (EMV: authentication failed)")
sw("6310", "Warning, memory changed: more data available (GlobalPlatform GET STATUS)")
sw("6381", "Warning, memory changed: file filled up by the last write")
for n in range(16):
    sw("63C%X" % n, "Warning, memory changed: counter is %d (VERIFY: %d PIN tries left)" % (n, n))

sw("6400", "Execution error, memory unchanged: no information given")
sw("6401", "Execution error, memory unchanged: immediate response required by the card")
sw("6500", "Execution error, memory changed: no information given")
sw("6581", "Execution error, memory changed: memory failure")
sw("6600", "Security-related issue: no information given")
sw("6700", "Checking error: wrong length (Lc or Le)")
sw("6800", "Checking error: functions in CLA not supported, no information given")
sw("6881", "Checking error: logical channel not supported")
sw("6882", "Checking error: secure messaging not supported")
sw("6883", "Checking error: last command of the chain expected")
sw("6884", "Checking error: command chaining not supported")
sw("6900", "Command not allowed: no information given")
sw("6981", "Command not allowed: command incompatible with file structure")
sw("6982", "Command not allowed: security status not satisfied")
sw("6983", "Command not allowed: authentication method blocked (EMV: PIN blocked)")
sw("6984", "Command not allowed: reference data not usable (EMV: referenced data invalidated)")
sw("6985", "Command not allowed: conditions of use not satisfied")
sw("6986", "Command not allowed: no current EF (contactless kernel 2: see phone, try again)")
sw("6987", "Command not allowed: expected secure messaging data objects missing")
sw("6988", "Command not allowed: incorrect secure messaging data objects")
sw("6A00", "Wrong parameters P1-P2: no information given")
sw("6A80", "Wrong parameters: incorrect parameters in the command data field")
sw("6A81", "Wrong parameters: function not supported (EMV: card or application blocked)")
sw("6A82", "Wrong parameters: file or application not found")
sw("6A83", "Wrong parameters: record not found")
sw("6A84", "Wrong parameters: not enough memory space in the file")
sw("6A85", "Wrong parameters: Lc inconsistent with TLV structure")
sw("6A86", "Wrong parameters: incorrect parameters P1-P2")
sw("6A87", "Wrong parameters: Lc inconsistent with parameters P1-P2")
sw("6A88", "Wrong parameters: referenced data or reference data not found")
sw("6A89", "Wrong parameters: file already exists")
sw("6A8A", "Wrong parameters: DF name already exists")
sw("6B00", "Wrong parameters P1-P2 (offset outside the EF)")
for n in range(256):
    sw("6C%02X" % n, "Wrong Le field: %s data bytes available (repeat the command with Le %02X)" % ("256" if n == 0 else str(n), n))
sw("6D00", "Instruction code not supported or invalid")
sw("6E00", "Class not supported")
sw("6F00", "No precise diagnosis")
sw("9484", "GlobalPlatform: algorithm not supported")
sw("9485", "GlobalPlatform: invalid key check value")
