"""Commands of Command.def: (CLA or "" for any class, INS, name, APDU type).

"Input" marks a command that carries a data field to the card (ISO/IEC 7816-3
cases 3 and 4); the test file encoder keeps such commands apart and the log
looks their answers up by the whole command. "Output" is every other command
(cases 1 and 2). Lookups take the first match, so class-specific entries stand
before the catch-all entry of the same instruction.

Sources: ISO/IEC 7816-4 (interindustry commands), EMV Book 3 section 6.5 and
Book 2 (payment commands and secure messaging classes), the EMV Contactless
Books, GlobalPlatform Card Specification (card management commands).
"""

C = []


def cmd(cla, ins, name, kind):
    C.append((cla, ins, name, kind))


# EMV payment commands, with their proprietary class.
cmd("80", "A8", "GET PROCESSING OPTIONS", "Input")
cmd("80", "AE", "GENERATE AC", "Input")
cmd("80", "CA", "GET DATA", "Output")
cmd("80", "CB", "GET DATA (BER-TLV)", "Output")
cmd("80", "2A", "COMPUTE CRYPTOGRAPHIC CHECKSUM", "Input")
cmd("80", "EA", "EXCHANGE RELAY RESISTANCE DATA", "Input")
cmd("80", "D0", "RECOVER AC", "Input")
# Issuer script commands (EMV Book 3): secure messaging class 84 (or 8C).
cmd("84", "1E", "APPLICATION BLOCK", "Input")
cmd("8C", "1E", "APPLICATION BLOCK", "Input")
cmd("84", "18", "APPLICATION UNBLOCK", "Input")
cmd("8C", "18", "APPLICATION UNBLOCK", "Input")
cmd("84", "16", "CARD BLOCK", "Input")
cmd("8C", "16", "CARD BLOCK", "Input")
cmd("84", "24", "PIN CHANGE/UNBLOCK", "Input")
cmd("8C", "24", "PIN CHANGE/UNBLOCK", "Input")
cmd("04", "DA", "PUT DATA (secure messaging)", "Input")
cmd("84", "DA", "PUT DATA (secure messaging)", "Input")
cmd("04", "DC", "UPDATE RECORD (secure messaging)", "Input")
cmd("84", "DC", "UPDATE RECORD (secure messaging)", "Input")
# GlobalPlatform card management (class 80 or 84).
cmd("84", "82", "EXTERNAL AUTHENTICATE (GlobalPlatform)", "Input")
cmd("80", "50", "INITIALIZE UPDATE", "Input")
cmd("80", "E6", "INSTALL", "Input")
cmd("84", "E6", "INSTALL", "Input")
cmd("80", "E4", "DELETE", "Input")
cmd("84", "E4", "DELETE", "Input")
cmd("80", "E8", "LOAD", "Input")
cmd("84", "E8", "LOAD", "Input")
cmd("80", "F2", "GET STATUS", "Input")
cmd("84", "F2", "GET STATUS", "Input")
cmd("80", "F0", "SET STATUS", "Input")
cmd("84", "F0", "SET STATUS", "Input")
cmd("80", "D8", "PUT KEY", "Input")
cmd("84", "D8", "PUT KEY", "Input")
cmd("80", "E2", "STORE DATA", "Input")
cmd("84", "E2", "STORE DATA", "Input")
# ISO/IEC 7816-4 interindustry commands, class 00; the entries without a class
# further down name the same instructions under any other class.
cmd("00", "A4", "SELECT", "Input")
cmd("00", "B2", "READ RECORD", "Output")
cmd("00", "B3", "READ RECORD (BER-TLV)", "Input")
cmd("00", "B0", "READ BINARY", "Output")
cmd("00", "B1", "READ BINARY (BER-TLV)", "Input")
cmd("00", "D6", "UPDATE BINARY", "Input")
cmd("00", "D7", "UPDATE BINARY (BER-TLV)", "Input")
cmd("00", "DC", "UPDATE RECORD", "Input")
cmd("00", "DD", "UPDATE RECORD (BER-TLV)", "Input")
cmd("00", "D0", "WRITE BINARY", "Input")
cmd("00", "D1", "WRITE BINARY (BER-TLV)", "Input")
cmd("00", "D2", "WRITE RECORD", "Input")
cmd("00", "E2", "APPEND RECORD", "Input")
cmd("00", "0E", "ERASE BINARY", "Input")
cmd("00", "0C", "ERASE RECORD", "Output")
cmd("00", "A0", "SEARCH BINARY", "Input")
cmd("00", "A2", "SEARCH RECORD", "Input")
cmd("00", "CA", "GET DATA", "Output")
cmd("00", "CB", "GET DATA (BER-TLV)", "Input")
cmd("00", "DA", "PUT DATA", "Input")
cmd("00", "DB", "PUT DATA (BER-TLV)", "Input")
cmd("00", "20", "VERIFY", "Input")
cmd("00", "21", "VERIFY (BER-TLV)", "Input")
cmd("00", "24", "CHANGE REFERENCE DATA", "Input")
cmd("00", "26", "DISABLE VERIFICATION REQUIREMENT", "Input")
cmd("00", "28", "ENABLE VERIFICATION REQUIREMENT", "Input")
cmd("00", "2C", "RESET RETRY COUNTER", "Input")
cmd("00", "88", "INTERNAL AUTHENTICATE", "Input")
cmd("00", "82", "EXTERNAL AUTHENTICATE", "Input")
cmd("00", "86", "GENERAL AUTHENTICATE", "Input")
cmd("00", "87", "GENERAL AUTHENTICATE (chained)", "Input")
cmd("00", "84", "GET CHALLENGE", "Output")
cmd("00", "C0", "GET RESPONSE", "Output")
cmd("00", "C2", "ENVELOPE", "Input")
cmd("00", "C3", "ENVELOPE (BER-TLV)", "Input")
cmd("00", "70", "MANAGE CHANNEL", "Output")
cmd("00", "22", "MANAGE SECURITY ENVIRONMENT", "Input")
cmd("00", "2A", "PERFORM SECURITY OPERATION", "Input")
cmd("00", "46", "GENERATE ASYMMETRIC KEY PAIR", "Input")
cmd("00", "44", "ACTIVATE FILE", "Output")
cmd("00", "04", "DEACTIVATE FILE", "Output")
cmd("00", "E0", "CREATE FILE", "Input")
cmd("00", "E4", "DELETE FILE", "Output")
cmd("00", "E6", "TERMINATE DF", "Output")
cmd("00", "E8", "TERMINATE EF", "Output")
cmd("00", "FE", "TERMINATE CARD USAGE", "Output")
cmd("00", "10", "PERFORM SCQL OPERATION", "Input")
cmd("00", "12", "PERFORM TRANSACTION OPERATION", "Input")
cmd("00", "14", "PERFORM USER OPERATION", "Input")

# Any other class (logical channels 01-03, chaining 10, secure messaging 0C and
# the proprietary classes): the instruction alone names the command.
for ins, name, kind in [
    ("A8", "GET PROCESSING OPTIONS", "Input"),
    ("AE", "GENERATE AC", "Input"),
    ("1E", "APPLICATION BLOCK", "Input"),
    ("18", "APPLICATION UNBLOCK", "Input"),
    ("16", "CARD BLOCK", "Input"),
    ("A4", "SELECT", "Input"),
    ("B2", "READ RECORD", "Output"),
    ("B0", "READ BINARY", "Output"),
    ("D6", "UPDATE BINARY", "Input"),
    ("DC", "UPDATE RECORD", "Input"),
    ("D0", "WRITE BINARY", "Input"),
    ("D2", "WRITE RECORD", "Input"),
    ("E2", "APPEND RECORD", "Input"),
    ("CA", "GET DATA", "Output"),
    ("CB", "GET DATA (BER-TLV)", "Input"),
    ("DA", "PUT DATA", "Input"),
    ("DB", "PUT DATA (BER-TLV)", "Input"),
    ("20", "VERIFY", "Input"),
    ("24", "CHANGE REFERENCE DATA", "Input"),
    ("2C", "RESET RETRY COUNTER", "Input"),
    ("88", "INTERNAL AUTHENTICATE", "Input"),
    ("82", "EXTERNAL AUTHENTICATE", "Input"),
    ("84", "GET CHALLENGE", "Output"),
    ("C0", "GET RESPONSE", "Output"),
    ("C2", "ENVELOPE", "Input"),
    ("70", "MANAGE CHANNEL", "Output"),
    ("22", "MANAGE SECURITY ENVIRONMENT", "Input"),
    ("2A", "PERFORM SECURITY OPERATION", "Input"),
]:
    cmd("", ins, name, kind)
