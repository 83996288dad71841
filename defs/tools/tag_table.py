"""The tag dictionary: every data element and part name the default set names.

Each entry is (tag, name, description, interpretation). The interpretation is
None (no TagInter.def entry: the log shows the value alone), "ASCII", "NONE",
"PRIMITIVES", or the name of an interpretation file (a FILE entry).

Tags are written as their hex digits in upper case. Part names (fields inside a
value that a CONSTRUCT file or a Prim.def block splits out) always hold a letter
outside 0-9A-F, so that they can never be mistaken for a tag, and none of them
begins with a tag that the EMV field store collects.

Sources: EMV Books 1-4 (v4.3 and v4.4) Annex A and B, EMV Book 3 Annex C (common
core definitions), ISO/IEC 7816-4 and 7816-6 interindustry tags, EMV Contactless
Books C-2 and C-3 and the schemes' public data dictionaries. Where two payment
systems give one tag different meanings, the name says both.
"""

E = []  # filled below, in the order of the output files


def T(tag, name, desc, inter=None):
    E.append((tag, name, desc, inter))


# --- Padding -----------------------------------------------------------------
T("00", "Padding (00 byte between data objects)",
  "Not a data object: ISO/IEC 7816-4 allows 00 bytes before, between and after BER-TLV objects; records padded to a fixed size show them as empty objects.")

# --- Interindustry application tags (ISO/IEC 7816-4 / 7816-6) -----------------
T("41", "Country Code and National Data",
  "Interindustry data object: a numeric country code followed by national data.")
T("42", "Issuer Identification Number (IIN)",
  "The number that identifies the major industry and the card issuer, the leading 6 digits of the PAN (n 6, 3 bytes).")
T("43", "Card Service Data",
  "Interindustry data object of ISO/IEC 7816-4 describing how the card may be selected and how it holds its data.")
T("44", "Initial Access Data",
  "Interindustry data object with the first command that a reader should send to reach the card's data.")
T("45", "Card Issuer's Data",
  "Interindustry data object whose coding is left to the card issuer.")
T("46", "Pre-issuing Data",
  "Interindustry data object with data written before the card was issued (manufacturer, chip, operating system).")
T("47", "Card Capabilities",
  "Interindustry data object listing the selection methods, data coding and command chaining that the card supports.")
T("48", "Status Information",
  "Interindustry data object carrying a life cycle status or a status word.")
T("4D", "Extended Header List",
  "Interindustry data object that lists tags and lengths for a compact reply of several data objects.")
T("4F", "Application Identifier (ADF Name)",
  "Identifies the application as in ISO/IEC 7816-5: a 5-byte registered provider identifier (RID) and a proprietary extension (PIX), 5 to 16 bytes.")
T("50", "Application Label",
  "Mnemonic of the application for the cardholder, 1 to 16 characters of the ISO/IEC 8859 common set (ans).", "ASCII")
T("51", "Path",
  "Interindustry data object: a file path as a concatenation of file identifiers.")
T("52", "Command to Perform",
  "Interindustry data object holding a command APDU that the reader is asked to send (ISO/IEC 7816-4).")
T("53", "Discretionary Data",
  "Interindustry data object of free coding, used where no other tag fits.")
T("56", "Track 1 Data",
  "Contactless magnetic-stripe mode: the track 1 image the card gives, as ISO/IEC 7813 characters (ans, up to 76 bytes).", "ASCII")
T("57", "Track 2 Equivalent Data",
  "Track 2 as on the magnetic stripe without start and end sentinels and LRC: PAN, separator D, expiry date YYMM, service code, discretionary data, padded with F (cn, up to 19 bytes).")
T("5A", "Application Primary Account Number (PAN)",
  "The cardholder's account number, up to 19 digits, padded with F (cn, up to 10 bytes).")
T("5F20", "Cardholder Name",
  "The cardholder's name as printed, 2 to 26 characters (ans), written as on the magnetic stripe (surname/first names).", "ASCII")
T("5F24", "Application Expiration Date",
  "The date after which the application expires, YYMMDD (n 6, 3 bytes).")
T("5F25", "Application Effective Date",
  "The date from which the application may be used, YYMMDD (n 6, 3 bytes).")
T("5F28", "Issuer Country Code",
  "The issuer's country as an ISO 3166-1 numeric code (n 3, 2 bytes).", "Country.txt")
T("5F29", "Interchange Profile",
  "Interindustry data object (ISO/IEC 7816-6) naming the interchange profile the card follows.")
T("5F2A", "Transaction Currency Code",
  "The currency of the transaction as an ISO 4217 numeric code (n 3, 2 bytes), set by the terminal.", "Currency.txt")
T("5F2B", "Date of Birth",
  "Interindustry data object: the cardholder's date of birth, YYYYMMDD.")
T("5F2D", "Language Preference",
  "One to four languages in order of the cardholder's preference, each as two lower-case ISO 639 letters (an 2 to 8).", "ASCII")
T("5F30", "Service Code",
  "The service code of the magnetic stripe as three digits (interchange and technology, authorisation processing, services and PIN), n 3 in 2 bytes.")
T("5F34", "Application PAN Sequence Number",
  "Tells apart several cards issued with the same PAN (n 2, 1 byte).")
T("5F36", "Transaction Currency Exponent",
  "Where the decimal point stands in amounts in the transaction currency, counted from the right (n 1, 1 byte).", "Exponent.txt")
T("5F50", "Issuer URL",
  "The issuer's web address, for the terminal to reach the issuer (ans).", "ASCII")
T("5F53", "International Bank Account Number (IBAN)",
  "The cardholder's account at the issuer as an ISO 13616 IBAN (up to 34 characters).", "ASCII")
T("5F54", "Bank Identifier Code (BIC)",
  "The issuer bank as an ISO 9362 Business Identifier Code, 8 or 11 characters.", "ASCII")
T("5F55", "Issuer Country Code (alpha2 format)",
  "The issuer's country as two ISO 3166-1 letters (a 2).", "ASCII")
T("5F56", "Issuer Country Code (alpha3 format)",
  "The issuer's country as three ISO 3166-1 letters (a 3).", "ASCII")
T("5F57", "Account Type",
  "The type of account the cardholder chose at the terminal (savings, cheque or debit, credit), n 2 in 1 byte.", "AccountType.txt")

# ISO/IEC 7816-6 interindustry data elements of the 5F range.
T("5F21", "Track 1 (Application)",
  "Interindustry data object: track 1 data as the application holds it (ISO/IEC 7813 characters).", "ASCII")
T("5F22", "Track 2 (Application)",
  "Interindustry data object: track 2 data as the application holds it.")
T("5F23", "Track 3 (Application)",
  "Interindustry data object: track 3 data as the application holds it.")
T("5F26", "Date, Card Effective",
  "Interindustry data object: the date from which the card may be used.")
T("5F27", "Interchange Control",
  "Interindustry data object: restrictions on where the card may be used.")
T("5F2C", "Cardholder Nationality",
  "Interindustry data object: the cardholder's nationality as an ISO 3166-1 code.")
T("5F2E", "Cardholder Biometric Data",
  "Interindustry data object: biometric reference data of the cardholder.")
T("5F2F", "PIN Usage Policy",
  "Interindustry data object: which PIN the card expects and how it may be used (ISO/IEC 7816-4).")
T("5F32", "Transaction Counter",
  "Interindustry data object: a count of the card's transactions.")
T("5F33", "Date, Transaction",
  "Interindustry data object: the date of a transaction.")
T("5F35", "Sex",
  "Interindustry data object: the cardholder's sex as an ISO/IEC 5218 code.")
T("5F37", "Static Internal Authentication (One-Step)",
  "Interindustry data object: a static signature the card presents in one step.")
T("5F38", "Static Internal Authentication - First Associated Data",
  "Interindustry data object: the first data covered by a two-step static signature.")
T("5F39", "Static Internal Authentication - Second Associated Data",
  "Interindustry data object: the second data covered by a two-step static signature.")
T("5F3A", "Dynamic Internal Authentication",
  "Interindustry data object: the card's answer to a challenge of the reader.")
T("5F3B", "Dynamic External Authentication",
  "Interindustry data object: the reader's answer to a challenge of the card.")
T("5F3C", "Dynamic Mutual Authentication",
  "Interindustry data object: data of an authentication in both directions.")
T("5F40", "Cardholder Portrait Image",
  "Interindustry data object: a picture of the cardholder.")
T("5F41", "Element List",
  "Interindustry data object: a list of tags of data elements.")
T("5F42", "Address",
  "Interindustry data object: the cardholder's address.", "ASCII")
T("5F43", "Cardholder Handwritten Signature Image",
  "Interindustry data object: an image of the cardholder's signature.")
T("5F44", "Application Image",
  "Interindustry data object: an image that stands for the application.")
T("5F45", "Display Message",
  "Interindustry data object: a text the reader should show.", "ASCII")
T("5F46", "Timer",
  "Interindustry data object: a time value.")
T("5F47", "Message Reference",
  "Interindustry data object: a reference to a message.")
T("5F48", "Cardholder Private Key",
  "Interindustry data object: a private key of the cardholder (normally never leaves the card).")
T("5F49", "Cardholder Public Key",
  "Interindustry data object: a public key of the cardholder.")
T("5F4A", "Public Key of Certification Authority",
  "Interindustry data object: the public key of a certification authority.")
T("5F52", "Historical Bytes",
  "Interindustry data object: the historical bytes of the answer to reset (ISO/IEC 7816-4).")

# --- Templates -----------------------------------------------------------------
T("61", "Application Template",
  "Constructed: one entry of a payment system directory, holding the AID, label and priority of one application.")
T("62", "File Control Parameters (FCP) Template",
  "Constructed (ISO/IEC 7816-4): the logical, structural and security attributes of a selected file.")
T("64", "File Management Data (FMD) Template",
  "Constructed (ISO/IEC 7816-4): data for managing a selected file.")
T("65", "Cardholder Related Data",
  "Constructed interindustry template of data about the cardholder.")
T("66", "Card Data",
  "Constructed template; GlobalPlatform returns its card recognition data in it for GET DATA 66.")
T("67", "Authentication Data",
  "Constructed interindustry template of authentication data.")
T("6E", "Application Related Data",
  "Constructed interindustry template of data of the current application.")
T("6F", "File Control Information (FCI) Template",
  "Constructed: the answer to SELECT, holding the DF name (84) and the FCI proprietary template (A5).")
T("70", "READ RECORD Response Message Template",
  "Constructed: the data objects of one record as READ RECORD returns them (EMV Book 3).")
T("71", "Issuer Script Template 1",
  "Constructed: issuer script commands for the card, to be delivered before the final GENERATE AC.")
T("72", "Issuer Script Template 2",
  "Constructed: issuer script commands for the card, to be delivered after the final GENERATE AC.")
T("73", "Directory Discretionary Template",
  "Constructed: issuer or payment system data in a directory record, outside the EMV entries.")
T("77", "Response Message Template Format 2",
  "Constructed: a response whose data objects each carry their own tag (format 2 of GET PROCESSING OPTIONS, GENERATE AC and INTERNAL AUTHENTICATE).")
T("80", "Response Message Template Format 1",
  "Primitive: a response whose data elements follow one another without tags, in the order the command defines (format 1).", "PRIMITIVES")

T("78", "Compatible Tag Allocation Authority",
  "Constructed (ISO/IEC 7816-4): names the authority whose tag allocation the following objects follow.")
T("79", "Coexistent Tag Allocation Authority",
  "Constructed (ISO/IEC 7816-4): names an authority whose tags are used beside the interindustry ones.")
T("7A", "Security Support Template",
  "Constructed (ISO/IEC 7816-4): security data such as counters and key references.")
T("7B", "Security Environment Template",
  "Constructed (ISO/IEC 7816-4): the description of a security environment.")
T("7C", "Dynamic Authentication Template",
  "Constructed (ISO/IEC 7816-4): the data of GENERAL AUTHENTICATE (witness, challenge, response).")
T("7D", "Secure Messaging Template",
  "Constructed (ISO/IEC 7816-4): data objects protected by secure messaging.")
T("7E", "Interindustry Template for Nesting",
  "Constructed (ISO/IEC 7816-4): holds other interindustry templates.")
T("7F20", "Display Control Template",
  "Constructed interindustry template: what a reader should display.")
T("7F21", "Cardholder Certificate",
  "Constructed interindustry template: a certificate of the cardholder.")
T("7F2E", "Biometric Data Template",
  "Constructed interindustry template of biometric data.")
T("7F49", "Cardholder Public Key Template",
  "Constructed interindustry template: the parts of a public key.")
T("7F60", "Biometric Information Template",
  "Constructed interindustry template describing a biometric reference.")
T("7F61", "Biometric Information Group Template",
  "Constructed interindustry template holding several biometric information templates.")
T("85", "Proprietary Information (FCP)",
  "Inside an ISO/IEC 7816-4 FCP template: proprietary data about the file.")

# --- EMV context-specific tags ----------------------------------------------
T("81", "Amount, Authorised (Binary)",
  "The authorised amount of the transaction, excluding adjustments, as a binary number (4 bytes).")
T("82", "Application Interchange Profile (AIP)",
  "The functions the application supports: offline data authentication methods, cardholder verification, risk management, issuer authentication (2 bytes).", "AIP.txt")
T("83", "Command Template",
  "Holds the data field of a command; in GET PROCESSING OPTIONS it carries the PDOL-related data.")
T("84", "Dedicated File (DF) Name",
  "The name of the selected DF, an AID or the payment system environment name 1PAY.SYS.DDF01 (5 to 16 bytes).")
T("86", "Issuer Script Command",
  "One command APDU of an issuer script, sent by the terminal to the card as it stands.")
T("87", "Application Priority Indicator",
  "The application's priority among those on the card, and whether the cardholder must confirm its selection (1 byte).", "Priority.txt")
T("88", "Short File Identifier (SFI)",
  "The SFI of the directory elementary file of a payment system environment (1 byte, values 1 to 30).", "SFI.txt")
T("89", "Authorisation Code",
  "The code the issuer gives to an approved transaction (an 6 in EMV; its format is the payment system's).", "ASCII")
T("8A", "Authorisation Response Code",
  "The outcome of an authorisation, two characters: from the issuer online, or Y1, Z1, Y3, Z3 set by the terminal for offline decisions (an 2).", "ASCII")
T("8C", "Card Risk Management Data Object List 1 (CDOL1)",
  "The tags and lengths of the data the terminal must send with the first GENERATE AC.")
T("8D", "Card Risk Management Data Object List 2 (CDOL2)",
  "The tags and lengths of the data the terminal must send with the second GENERATE AC.")
T("8E", "Cardholder Verification Method (CVM) List",
  "Amount X (4 bytes), amount Y (4 bytes), then CVM rules of two bytes each: the method and the condition under which it applies.", "CVMList.txt")
T("8F", "Certification Authority Public Key Index",
  "Picks, with the RID, the payment system's public key that certifies the issuer public key (1 byte).")
T("90", "Issuer Public Key Certificate",
  "The issuer public key signed by the certification authority, as long as the CA key's modulus.")
T("91", "Issuer Authentication Data",
  "Data from the issuer sent to the card in EXTERNAL AUTHENTICATE or GENERATE AC: the ARPC and, depending on the method, the authorisation response code or card status update (8 to 16 bytes).")
T("92", "Issuer Public Key Remainder",
  "The digits of the issuer public key modulus that do not fit in its certificate.")
T("93", "Signed Static Application Data",
  "The issuer's signature over the card's static data for static data authentication (SDA).")
T("94", "Application File Locator (AFL)",
  "Entries of 4 bytes: the SFI, the first and last record to read, and how many of them take part in offline data authentication.")
T("95", "Terminal Verification Results (TVR)",
  "The terminal's record of the checks of the transaction and their outcome, 5 bytes of bits.", "TVR.txt")
T("97", "Transaction Certificate Data Object List (TDOL)",
  "The tags and lengths of the data the terminal hashes into the TC Hash Value.")
T("98", "Transaction Certificate (TC) Hash Value",
  "The SHA-1 hash of the data the TDOL lists (20 bytes).")
T("99", "Transaction Personal Identification Number (PIN) Data",
  "The PIN entered by the cardholder, enciphered for online verification.")
T("9A", "Transaction Date",
  "The local date of the transaction, YYMMDD (n 6, 3 bytes).")
T("9B", "Transaction Status Information (TSI)",
  "The functions the terminal performed in the transaction, 2 bytes of bits.", "TSI.txt")
T("9C", "Transaction Type",
  "The kind of financial transaction, as the first two digits of the ISO 8583:1987 processing code (n 2, 1 byte).", "TransType.txt")
T("9D", "Directory Definition File (DDF) Name",
  "The name of a directory definition file of a payment system environment (5 to 16 bytes).")

# --- 9Fxx ------------------------------------------------------------------------
T("9F01", "Acquirer Identifier",
  "Identifies the acquirer within each payment system (n 6 to 11, 6 bytes).")
T("9F02", "Amount, Authorised (Numeric)",
  "The authorised amount of the transaction, excluding adjustments, in the transaction currency (n 12, 6 bytes).")
T("9F03", "Amount, Other (Numeric)",
  "A second amount of the transaction, the cashback amount (n 12, 6 bytes).")
T("9F04", "Amount, Other (Binary)",
  "A second amount of the transaction, the cashback amount, as a binary number (4 bytes).")
T("9F05", "Application Discretionary Data",
  "Issuer or payment system data of the application, 1 to 32 bytes.")
T("9F06", "Application Identifier (AID) - terminal",
  "An AID the terminal supports, as the terminal holds it (5 to 16 bytes).")
T("9F07", "Application Usage Control (AUC)",
  "The issuer's limits on where and for what the application may be used: domestic or international, cash, goods, services, ATM, cashback (2 bytes).", "AUC.txt")
T("9F08", "Application Version Number - card",
  "The version number of the payment application on the card, given by the payment system (2 bytes).")
T("9F09", "Application Version Number - terminal",
  "The version number of the payment application in the terminal, given by the payment system (2 bytes).")
T("9F0A", "Application Selection Registered Proprietary Data (ASRPD)",
  "Proprietary data that EMVCo has registered for use during application selection: entries of an ID, a length and data.")
T("9F0B", "Cardholder Name Extended",
  "The cardholder's name when it is longer than 26 characters, 27 to 45 characters (ans).", "ASCII")
T("9F0C", "Issuer Identification Number Extended (IINE)",
  "The number that identifies the issuer, 6 to 11 digits padded with F (n 8 or n 11; 4 or 6 bytes).")
T("9F0D", "Issuer Action Code - Default",
  "TVR bits for which the issuer wants the transaction declined when it cannot go online (5 bytes, coded as the TVR).", "TVR.txt")
T("9F0E", "Issuer Action Code - Denial",
  "TVR bits for which the issuer wants the transaction declined offline without trying to go online (5 bytes, coded as the TVR).", "TVR.txt")
T("9F0F", "Issuer Action Code - Online",
  "TVR bits for which the issuer wants the transaction sent online (5 bytes, coded as the TVR).", "TVR.txt")
T("9F10", "Issuer Application Data (IAD)",
  "Proprietary data the card sends to the issuer with the cryptogram, up to 32 bytes; read here as length, derivation key index, cryptogram version, CVR and issuer discretionary data.", "IAD.txt")
T("9F11", "Issuer Code Table Index",
  "Which part of ISO/IEC 8859 to use to show the Application Preferred Name (n 2, 1 byte).", "CodeTable.txt")
T("9F12", "Application Preferred Name",
  "The name of the application for the cardholder, in the code table that 9F11 gives (1 to 16 characters).", "ASCII")
T("9F13", "Last Online Application Transaction Counter (ATC) Register",
  "The ATC of the last transaction that went online (2 bytes).")
T("9F14", "Lower Consecutive Offline Limit",
  "The number of consecutive offline transactions above which the terminal should try to go online (1 byte).")
T("9F15", "Merchant Category Code",
  "The kind of business, product or service of the merchant, an ISO 18245 code (n 4, 2 bytes).")
T("9F16", "Merchant Identifier",
  "Identifies the merchant to the acquirer, 15 characters (ans 15).", "ASCII")
T("9F17", "Personal Identification Number (PIN) Try Counter",
  "The number of PIN tries left (1 byte).", "PinTries.txt")
T("9F18", "Issuer Script Identifier",
  "Identifies an issuer script to the issuer (4 bytes).")
T("9F19", "Token Requestor ID",
  "Identifies the token requestor of a payment token, the party that asked for the token (n 11, 6 bytes).")
T("9F1A", "Terminal Country Code",
  "The terminal's country as an ISO 3166-1 numeric code (n 3, 2 bytes).", "Country.txt")
T("9F1B", "Terminal Floor Limit",
  "The amount above which the terminal must get an online authorisation, in the application currency (4 bytes binary).")
T("9F1C", "Terminal Identification",
  "Identifies the terminal to its acquirer, unique at a merchant location (an 8).", "ASCII")
T("9F1D", "Terminal Risk Management Data",
  "Application data for the card's risk management, set by the terminal; contactless kernel 2 codes its CVM and other capabilities in it (1 to 8 bytes).")
T("9F1E", "Interface Device (IFD) Serial Number",
  "The serial number the manufacturer gave the terminal (an 8).", "ASCII")
T("9F1F", "Track 1 Discretionary Data",
  "The discretionary data of track 1 of the magnetic stripe (ans).", "ASCII")
T("9F20", "Track 2 Discretionary Data",
  "The discretionary data of track 2 of the magnetic stripe (cn).")
T("9F21", "Transaction Time",
  "The local time of the transaction, HHMMSS (n 6, 3 bytes).")
T("9F22", "Certification Authority Public Key Index - terminal",
  "Picks, with the RID, the certification authority public key the terminal holds (1 byte).")
T("9F23", "Upper Consecutive Offline Limit",
  "The number of consecutive offline transactions above which the terminal must go online, or decline when it cannot (1 byte).")
T("9F24", "Payment Account Reference (PAR)",
  "A reference that links a PAN and all its payment tokens without revealing the PAN (an 29).", "ASCII")
T("9F25", "Last 4 Digits of PAN",
  "The last four digits of the PAN behind a payment token, for receipts and enquiries (n 4, 2 bytes).")
T("9F26", "Application Cryptogram (AC)",
  "The cryptogram the card returns in the GENERATE AC response: an AAC, TC or ARQC as the CID says (8 bytes).")
T("9F27", "Cryptogram Information Data (CID)",
  "The type of cryptogram the card returned and the action the terminal must take (1 byte).", "CID.txt")
T("9F29", "Extended Selection",
  "Data that the terminal adds to the AID in the SELECT command when the card asks for it (contactless entry point).")
T("9F2A", "Kernel Identifier",
  "The contactless kernel that the card wants the reader to use for this application (1 or 3 to 8 bytes).", "KernelId.txt")
T("9F2D", "ICC PIN Encipherment Public Key Certificate",
  "The ICC PIN encipherment public key signed by the issuer.")
T("9F2E", "ICC PIN Encipherment Public Key Exponent",
  "The exponent of the ICC PIN encipherment public key: 3 or 2^16 + 1 (1 or 3 bytes).", "PKExponent.txt")
T("9F2F", "ICC PIN Encipherment Public Key Remainder",
  "The digits of the ICC PIN encipherment public key modulus that do not fit in its certificate.")
T("9F32", "Issuer Public Key Exponent",
  "The exponent of the issuer public key: 3 or 2^16 + 1 (1 or 3 bytes).", "PKExponent.txt")
T("9F33", "Terminal Capabilities",
  "The terminal's card data input, cardholder verification and security capabilities (3 bytes of bits).", "TermCap.txt")
T("9F34", "Cardholder Verification Method (CVM) Results",
  "The result of the last CVM performed: the method code, the condition code and the result (3 bytes).", "CVMResults.txt")
T("9F35", "Terminal Type",
  "The environment of the terminal: attended or not, who operates it and its communication capability (n 2, 1 byte).", "TermType.txt")
T("9F36", "Application Transaction Counter (ATC)",
  "The count of transactions the application has begun since it was personalised (2 bytes).")
T("9F37", "Unpredictable Number",
  "A number the terminal chooses for each transaction so that cryptograms and signatures cannot be replayed (4 bytes).")
T("9F38", "Processing Options Data Object List (PDOL)",
  "The tags and lengths of the terminal data the card wants in GET PROCESSING OPTIONS.")
T("9F39", "Point-of-Service (POS) Entry Mode",
  "How the PAN was read, as the first two digits of the ISO 8583:1987 POS entry mode (n 2, 1 byte).", "PosEntry.txt")
T("9F3A", "Amount, Reference Currency",
  "The authorised amount converted into the reference currency (4 bytes binary).")
T("9F3B", "Application Reference Currency",
  "One to four ISO 4217 numeric currency codes in which the application can check amounts (n 3 each).")
T("9F3C", "Transaction Reference Currency Code",
  "The ISO 4217 numeric code of the currency in which the terminal converted the amount (n 3, 2 bytes).", "Currency.txt")
T("9F3D", "Transaction Reference Currency Exponent",
  "Where the decimal point stands in amounts in the reference currency (n 1, 1 byte).", "Exponent.txt")
T("9F40", "Additional Terminal Capabilities",
  "The transaction types the terminal offers and its data input and output capabilities (5 bytes of bits).", "AddTermCap.txt")
T("9F41", "Transaction Sequence Counter",
  "A counter the terminal keeps, incremented by one for each transaction (n 4 to 8, 2 to 4 bytes).")
T("9F42", "Application Currency Code",
  "The currency in which the account is kept, an ISO 4217 numeric code (n 3, 2 bytes).", "Currency.txt")
T("9F43", "Application Reference Currency Exponent",
  "For each reference currency of 9F3B, where its decimal point stands (n 1 each).")
T("9F44", "Application Currency Exponent",
  "Where the decimal point stands in amounts in the application currency (n 1, 1 byte).", "Exponent.txt")
T("9F45", "Data Authentication Code",
  "A code the issuer wrote into the signed static data; the terminal copies it out after SDA (2 bytes).")
T("9F46", "ICC Public Key Certificate",
  "The ICC public key signed by the issuer, used for DDA and CDA.")
T("9F47", "ICC Public Key Exponent",
  "The exponent of the ICC public key: 3 or 2^16 + 1 (1 or 3 bytes).", "PKExponent.txt")
T("9F48", "ICC Public Key Remainder",
  "The digits of the ICC public key modulus that do not fit in its certificate.")
T("9F49", "Dynamic Data Authentication Data Object List (DDOL)",
  "The tags and lengths of the terminal data the card wants in INTERNAL AUTHENTICATE.")
T("9F4A", "Static Data Authentication Tag List",
  "The tags of the AIP and other data objects whose values enter offline data authentication.", "SDATagList.txt")
T("9F4B", "Signed Dynamic Application Data",
  "The card's signature over its dynamic data and the terminal's data, produced for DDA or CDA.")
T("9F4C", "ICC Dynamic Number",
  "A number the card generates for each transaction and signs in DDA and CDA (2 to 8 bytes).")
T("9F4D", "Log Entry",
  "Where the transaction log lies: its SFI and the number of records it holds (2 bytes).", "LogEntry.txt")
T("9F4E", "Merchant Name and Location",
  "The name and location of the merchant (ans).", "ASCII")
T("9F4F", "Log Format",
  "The tags and lengths of the data objects in each record of the transaction log.")

# Scheme-defined 9F5x-9F7x tags: Visa (VIS, C-3) and Mastercard (M/Chip, C-2).
T("9F50", "Offline Accumulator Balance (Mastercard) / Cardholder Verification Status (JCB)",
  "Mastercard: the amount left of the card's offline accumulator, shown to the cardholder (n 12, 6 bytes). JCB contactless: the CVM the card chose for the transaction (1 byte).")
T("9F51", "Application Currency Code (Visa) / DRDOL (Mastercard)",
  "Visa: the currency of the card's offline risk counters (n 3, 2 bytes). Mastercard contactless: the data storage DOL for a second reply.")
T("9F52", "Application Default Action (ADA) (Visa)",
  "Visa: the issuer's choices for what the card does in special cases, such as declining when issuer authentication fails (2 bytes).")
T("9F53", "Consecutive Transaction Limit International (Visa) / Transaction Category Code (Mastercard)",
  "Visa: the number of consecutive international offline transactions the card allows. Mastercard: a code for the kind of transaction, sent by the terminal (1 byte).")
T("9F54", "Cumulative Total Transaction Amount Limit (Visa) / DS ODS Card (Mastercard)",
  "Visa: the offline amount the card allows in total before it asks to go online (n 12). Mastercard: data storage on the card.")
T("9F55", "Geographic Indicator (Visa)",
  "Visa: where the card may be used offline, domestic or international (1 byte).")
T("9F56", "Issuer Authentication Indicator (Visa)",
  "Visa: whether issuer authentication is mandatory for the card (1 byte).")
T("9F57", "Issuer Country Code (Visa)",
  "Visa: the issuer's country for the card's offline velocity checks (n 3, 2 bytes).", "Country.txt")
T("9F58", "Lower Consecutive Offline Limit (Visa card)",
  "Visa: the card's own count of consecutive offline transactions above which it asks to go online (1 byte).")
T("9F59", "Upper Consecutive Offline Limit (Visa card)",
  "Visa: the card's own count of consecutive offline transactions above which it declines when it cannot go online (1 byte).")
T("9F5A", "Application Program Identifier (Visa)",
  "Visa contactless: identifies the issuer's program so that the reader applies its own limits (1 to 16 bytes).")
T("9F5B", "Issuer Script Results (Visa) / DSDOL (Mastercard)",
  "Visa: for each issuer script command processed, the result and its sequence number (5 bytes each). Mastercard contactless: the data storage DOL.")
T("9F5C", "Cumulative Total Transaction Amount Upper Limit (Visa) / DS Requested Operator ID (Mastercard)",
  "Visa: the offline amount in total above which the card declines offline. Mastercard contactless: the operator ID for data storage.")
T("9F5D", "Available Offline Spending Amount (Visa) / Application Capabilities Information (Mastercard)",
  "Visa: the amount the card may still spend offline (n 12, 6 bytes). Mastercard contactless: the card's data storage and other capabilities (3 bytes).")
T("9F5E", "Consecutive Transaction International Upper Limit (Visa) / DS ID (Mastercard)",
  "Visa: the number of consecutive international offline transactions above which the card declines. Mastercard contactless: the data storage identifier.")
T("9F5F", "DS Slot Availability (Mastercard)",
  "Mastercard contactless: which data storage slots are available on the card (1 byte).")
T("9F60", "CVC3 (Track 1) (Mastercard)",
  "Mastercard contactless magnetic-stripe mode: the dynamic CVC3 for track 1 (2 bytes).")
T("9F61", "CVC3 (Track 2) (Mastercard)",
  "Mastercard contactless magnetic-stripe mode: the dynamic CVC3 for track 2 (2 bytes).")
T("9F62", "PCVC3 (Track 1) (Mastercard)",
  "Mastercard contactless magnetic-stripe mode: a bit map of the positions of the CVC3 in the track 1 discretionary data (6 bytes).")
T("9F63", "PUNATC (Track 1) (Mastercard)",
  "Mastercard contactless magnetic-stripe mode: a bit map of the positions of the unpredictable number and ATC in the track 1 discretionary data (6 bytes).")
T("9F64", "NATC (Track 1) (Mastercard)",
  "Mastercard contactless magnetic-stripe mode: how many ATC digits go into the track 1 discretionary data (1 byte).")
T("9F65", "PCVC3 (Track 2) (Mastercard)",
  "Mastercard contactless magnetic-stripe mode: a bit map of the positions of the CVC3 in the track 2 discretionary data (2 bytes).")
T("9F66", "Terminal Transaction Qualifiers (Visa) / PUNATC (Track 2) (Mastercard)",
  "Visa and other contactless kernels: the reader's contactless capabilities and the transaction's requirements, sent in the PDOL data (4 bytes). Mastercard magnetic-stripe mode: positions of the UN and ATC in track 2 (2 bytes).", "TTQ.txt")
T("9F67", "NATC (Track 2) (Mastercard) / MSD Offset (Visa)",
  "Mastercard contactless magnetic-stripe mode: how many ATC digits go into the track 2 discretionary data (1 byte). Visa MSD: the offset of the dynamic data in track 2.")
T("9F68", "Card Additional Processes (Visa)",
  "Visa contactless: the card's additional processing options, such as low value and currency checks (4 bytes).")
T("9F69", "Card Authentication Related Data (Visa) / UDOL (Mastercard)",
  "Visa fDDA: the data the card signed, with the fDDA version and its unpredictable number. Mastercard magnetic-stripe mode: the DOL for COMPUTE CRYPTOGRAPHIC CHECKSUM.")
T("9F6A", "Unpredictable Number (Numeric) (Mastercard)",
  "Mastercard contactless magnetic-stripe mode: the reader's unpredictable number as BCD digits (4 bytes).")
T("9F6B", "Track 2 Data (Mastercard) / Card CVM Limit (Visa)",
  "Mastercard contactless magnetic-stripe mode: the track 2 image the card gives (up to 19 bytes). Visa: the amount above which the card asks for a CVM.")
T("9F6C", "Card Transaction Qualifiers (Visa) / Mag-stripe Application Version Number (Card) (Mastercard)",
  "Visa contactless: what the card wants the reader to do (CVM, going online, switching interface), 2 bytes. Mastercard: the version of the card's magnetic-stripe mode (2 bytes).", "CTQ.txt")
T("9F6D", "Mag-stripe Application Version Number (Reader) (Mastercard) / VLP Reset Threshold (Visa) / Contactless Reader Capabilities (American Express)",
  "Mastercard: the version of the reader's magnetic-stripe mode (2 bytes). Visa: the low value payment amount at which the funds may be reset. American Express: the reader's contactless capabilities (1 byte).")
T("9F6E", "Form Factor Indicator (Visa) / Third Party Data (Mastercard) / Enhanced Contactless Reader Capabilities (American Express)",
  "Visa: the form factor of the payment device (card, phone, fob) and its features (4 bytes). Mastercard: data of a third party, such as a country-specific scheme (5 to 32 bytes). American Express: the reader's capabilities and the transaction's CVM requirements (4 bytes).")
T("9F6F", "DS Slot Management Control (Mastercard)",
  "Mastercard contactless: how a data storage slot may be changed (1 byte).")
T("9F70", "Protected Data Envelope 1 (Mastercard)",
  "Mastercard contactless: data storage envelope 1, changed only with the issuer's authority.")
T("9F71", "Protected Data Envelope 2 (Mastercard)",
  "Mastercard contactless: data storage envelope 2, changed only with the issuer's authority.")
T("9F72", "Consecutive Transaction Limit International Country (Visa) / Protected Data Envelope 3 (Mastercard)",
  "Visa: the number of consecutive offline transactions in another country that the card allows. Mastercard: data storage envelope 3.")
T("9F73", "Currency Conversion Factor (Visa) / Protected Data Envelope 4 (Mastercard)",
  "Visa: the rate at which the card converts a second currency for its risk counters. Mastercard: data storage envelope 4.")
T("9F74", "VLP Issuer Authorisation Code (Visa) / Protected Data Envelope 5 (Mastercard)",
  "Visa low value payment: the authorisation code the card gives offline approved transactions (6 characters). Mastercard: data storage envelope 5.")
T("9F75", "Cumulative Total Transaction Amount Limit Dual Currency (Visa) / Unprotected Data Envelope 1 (Mastercard)",
  "Visa: the total offline amount the card allows in its second currency. Mastercard: freely writable data storage envelope 1.")
T("9F76", "Secondary Application Currency Code (Visa) / Unprotected Data Envelope 2 (Mastercard)",
  "Visa: the second currency the card converts for its risk counters (n 3). Mastercard: freely writable data storage envelope 2.", "Currency.txt")
T("9F77", "VLP Funds Limit (Visa) / Unprotected Data Envelope 3 (Mastercard)",
  "Visa low value payment: the funds the card may hold for offline spending. Mastercard: freely writable data storage envelope 3.")
T("9F78", "VLP Single Transaction Limit (Visa) / Unprotected Data Envelope 4 (Mastercard)",
  "Visa low value payment: the highest amount of one offline transaction. Mastercard: freely writable data storage envelope 4.")
T("9F79", "VLP Available Funds (Visa) / Unprotected Data Envelope 5 (Mastercard)",
  "Visa low value payment: the funds left for offline spending. Mastercard: freely writable data storage envelope 5.")
T("9F7A", "VLP Terminal Support Indicator (Visa)",
  "Visa low value payment: set by the terminal when it supports VLP transactions (1 byte).")
T("9F7B", "VLP Terminal Transaction Limit (Visa)",
  "Visa low value payment: the terminal's highest amount for a VLP transaction.")
T("9F7C", "Customer Exclusive Data (Visa) / Merchant Custom Data (Mastercard)",
  "Visa and EMV: issuer data the card sends to the issuer in the online message (up to 32 bytes). Mastercard: merchant data sent with the transaction (20 bytes).")
T("9F7D", "DS Summary 1 (Mastercard) / Application Specific Transparent Template (Visa)",
  "Mastercard contactless: the data storage summary the card gives before the cryptogram. Visa: proprietary transparent data.")
T("9F7E", "Mobile Support Indicator (Mastercard) / Application Life Cycle Data",
  "Mastercard contactless: set by the reader to say it supports mobile devices and on-device CVM (1 byte). Elsewhere the application's life cycle data.")
T("9F7F", "Card Production Life Cycle (CPLC) Data / DS Unpredictable Number (Mastercard)",
  "GlobalPlatform GET DATA: the chip's fabricator, type, operating system and the dates and identifiers of manufacture and personalisation (42 bytes). Mastercard contactless: the reader's unpredictable number for data storage (4 bytes).")

# --- A5, BF templates -------------------------------------------------------------
T("A5", "File Control Information (FCI) Proprietary Template",
  "Constructed: the EMV part of the FCI: label, priority, PDOL, language and issuer discretionary data.")
T("BF0C", "File Control Information (FCI) Issuer Discretionary Data",
  "Constructed: issuer and payment system data objects in the FCI, such as the log entry.")
T("BF10", "Issuer Application Data (constructed, extended)",
  "Constructed form used by some applications to carry issuer application data longer than 32 bytes.")

# --- Private-class tags that schemes publish ---------------------------------------
T("C3", "Card Issuer Action Code - Decline (Mastercard)",
  "M/Chip: the CVR bits for which the card declines offline (3 bytes).")
T("C4", "Card Issuer Action Code - Default (Mastercard)",
  "M/Chip: the CVR bits for which the card declines when the terminal cannot go online (3 bytes).")
T("C5", "Card Issuer Action Code - Online (Mastercard)",
  "M/Chip: the CVR bits for which the card asks to go online (3 bytes).")
T("C6", "PIN Try Limit (Mastercard)",
  "M/Chip: the number of PIN tries the card allows before it blocks the PIN (1 byte).")
T("C7", "CDOL1 Related Data Length (Mastercard)",
  "M/Chip: the length of the data the terminal must send with the first GENERATE AC (1 byte).")
T("C8", "Card Risk Management Country Code (Mastercard)",
  "M/Chip: the issuer's country for the card's own risk management (n 3, 2 bytes).", "Country.txt")
T("C9", "Card Risk Management Currency Code (Mastercard)",
  "M/Chip: the currency of the card's offline counters (n 3, 2 bytes).", "Currency.txt")
T("CA", "Lower Cumulative Offline Transaction Amount (Mastercard)",
  "M/Chip: the offline total above which the card asks to go online (n 12, 6 bytes).")
T("CB", "Upper Cumulative Offline Transaction Amount (Mastercard)",
  "M/Chip: the offline total above which the card declines when it cannot go online (n 12, 6 bytes).")
T("CD", "Card Issuer Action Code (PayPass) - Default (Mastercard)",
  "Mastercard contactless: the CVR bits for which the card declines when it cannot go online (3 bytes).")
T("CE", "Card Issuer Action Code (PayPass) - Online (Mastercard)",
  "Mastercard contactless: the CVR bits for which the card asks to go online (3 bytes).")
T("CF", "Card Issuer Action Code (PayPass) - Decline (Mastercard)",
  "Mastercard contactless: the CVR bits for which the card declines offline (3 bytes).")
T("D1", "Currency Conversion Table (Mastercard)",
  "M/Chip: up to five currencies and their rates, for converting amounts into the card's counter currency.")
T("D3", "Additional Check Table (Mastercard)",
  "M/Chip: a table of values the card compares against CDOL1 data in its risk management.")
T("D5", "Application Control (Mastercard)",
  "M/Chip: the issuer's options for the card's behaviour (2 or 3 bytes).")
T("D6", "Default ARPC Response Code (Mastercard)",
  "M/Chip: the ARPC response code the card assumes when the issuer sends none (2 bytes).")
T("D7", "Application Control (PayPass) (Mastercard)",
  "Mastercard contactless: the issuer's options for the card's contactless behaviour.")
T("D8", "Application Interchange Profile (PayPass) (Mastercard)",
  "Mastercard contactless: the AIP the card returns on the contactless interface (2 bytes).")
T("D9", "Application File Locator (PayPass) (Mastercard)",
  "Mastercard contactless: the AFL the card returns on the contactless interface.")
T("DA", "Static CVC3 (Track 1) (Mastercard)",
  "Mastercard contactless: the CVC3 for track 1 that the card uses when it computes no dynamic one (2 bytes).")
T("DB", "Static CVC3 (Track 2) (Mastercard)",
  "Mastercard contactless: the CVC3 for track 2 that the card uses when it computes no dynamic one (2 bytes).")
T("DC", "IVCVC3 (Track 1) (Mastercard)",
  "Mastercard contactless: the initial value for the CVC3 of track 1 (2 bytes).")
T("DD", "IVCVC3 (Track 2) (Mastercard)",
  "Mastercard contactless: the initial value for the CVC3 of track 2 (2 bytes).")
T("DF4B", "POS Cardholder Interaction Information (Mastercard)",
  "Mastercard contactless: tells the reader whether the cardholder was verified on the mobile device or must act on it (3 bytes).")

# The rest of the two-byte private-class tags DF01 to DF7F: their meaning is
# the issuer's or the payment system's, so they get a name that says so rather
# than reading as undefined. Simulator test records use DF01 onwards.
_named = {e[0] for e in E}
for _n in range(0x01, 0x80):
    _tag = "DF%02X" % _n
    if _tag not in _named:
        T(_tag, "Proprietary Data Object (private class)",
          "A private-class tag: the issuer or payment system that uses it defines its meaning; no public EMV or ISO definition exists.")

# --- Part names: fields of values that CONSTRUCT files and Prim.def split out ------
T("IADL", "IAD Length",
  "Part of the Issuer Application Data: the length of the scheme-defined data that follows (1 byte; 06 or 07 in the Visa layout, 0F in the common core format A).")
T("DKI0", "Derivation Key Index (DKI)",
  "Part of the Issuer Application Data: tells the issuer which of its master keys the card's AC key comes from (1 byte).")
T("CVN0", "Cryptogram Version Number (CVN)",
  "Part of the Issuer Application Data: the cryptogram algorithm of the card; in the common core layout the common core identifier, IAD format code (high nibble) and cryptogram version (low nibble) (1 byte).", "CVN.txt")
T("CVR0", "Card Verification Results (CVR)",
  "Part of the Issuer Application Data: the card's record of its own checks in this and the last transactions, as a length byte (03) and three bytes of bits (4 bytes).", "CVR.txt")
T("ACVR", "Card Verification Results (common core CVR)",
  "Part of the Issuer Application Data in the common core layout (IADCCD.txt): the card's checks of this and the last transactions, five bytes of bits.", "CVRCCD.txt")
T("MCVR", "Card Verification Results (M/Chip layout)",
  "Part of the Issuer Application Data in the Mastercard M/Chip layout (IADMChip.txt): the card's checks and decisions, six bytes coded by Mastercard.", "CVRMChip.txt")
T("IDAC", "Data Authentication Code or ICC Dynamic Number",
  "Part of the Issuer Application Data in the Mastercard M/Chip layout: the DAC after SDA, or the leading bytes of the ICC dynamic number after DDA or CDA (2 bytes).")
T("IADC", "IAD Counters",
  "Part of the Issuer Application Data in the common core and M/Chip layouts: the card's counters, coded as the issuer chooses (8 bytes).")
T("IsDD", "Issuer Discretionary Data",
  "Part of the Issuer Application Data: a length byte and data coded as the issuer chooses.", "IDD.txt")
T("IDDL", "Issuer Discretionary Data Length",
  "Part of the issuer discretionary data: the length of the data that follows (1 byte).")
T("IDDV", "Issuer Discretionary Data Value",
  "Part of the issuer discretionary data: the data itself, coded as the issuer chooses.")
T("CVMX", "CVM List Amount X",
  "Part of the CVM List: the first amount that CVM conditions compare against, in the application currency (4 bytes binary).")
T("CVMY", "CVM List Amount Y",
  "Part of the CVM List: the second amount that CVM conditions compare against, in the application currency (4 bytes binary).")
T("CVMP", "CVM Code",
  "Part of a CVM rule or of the CVM Results: the method (bits 6-1) and whether the next rule applies when this one fails (bit 7).", "CVMCode.txt")
T("CVMC", "CVM Condition Code",
  "Part of a CVM rule or of the CVM Results: when the method applies (1 byte).", "CVMCond.txt")
T("CVMR", "CVM Result",
  "Part of the CVM Results: whether the CVM performed succeeded, failed or is unknown (1 byte).", "CVMResult.txt")
T("Data80", "Data of Tag 80",
  "The value of tag 80 in an answer that is not an EMV format 1 response; in an ISO/IEC 7816-4 FCP template (62) the number of data bytes in the file.")
T("LGSF", "Log SFI",
  "Part of the Log Entry: the SFI of the file that holds the transaction log (1 byte).", "SFI.txt")
T("LGNR", "Log Number of Records",
  "Part of the Log Entry: the number of records the transaction log holds (1 byte).")
