#include "devices/BuiltInRecords.h"

#include <string>

namespace TavroDevices {

namespace {

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The key remainders of the test card's own key set: ICC key pair A (modulus
// ending in these 42 bytes, exponent 010001, for both the ICC and the ICC PIN
// encipherment key) under the sample issuer key, whose modulus ends in the 35
// bytes of the issuer remainder. The log shows the same fixed records.
const char* kIccRemainder = "6988983BB84A5EAA263DD9BCC0546CF45D12FDCBD00DB0BCB2CCE98CC40FDF0D031E42DC1A3C6A3CA7BD";
const char* kIssuerRemainder = "07A438D2586C2F1CC1756E1520F439C0AA4AF26EC7E7D851553F612DA9377E113C5A3D";

std::optional<Bytes> Sfi8Element(uint8_t record) {
    const std::string name = "CARDHOLDER NAME FULLLENGTH";
    switch (record) {
        case 0x05: return Concat({FromHex("5F201A"), Text(name)});
        case 0x06: return Concat({FromHex("9F0B2D"), Text(name + " " + std::string(18, 'A'))});
        case 0x07: return FromHex("9F1F1630313032303330343035303630373038303930413042");
        case 0x08: return FromHex("5A0A4761739001010010111F");
        case 0x09: return FromHex("5F340101");
        case 0x0A: return FromHex("9F0E050000000000");
        case 0x0B: return FromHex("9F0D050000000000");
        case 0x0C: return FromHex("9F0F050000000000");
        case 0x0D: return FromHex("5F2403151231");
        case 0x0E: return FromHex("5F2503010101");
        case 0x0F: return FromHex("5F28020840");
        case 0x10: return FromHex("9F0702FFC0");
        case 0x11: return FromHex("9F0802008C");
        case 0x12: return FromHex("5F30020201");
        case 0x13: return FromHex("9F42020840");
        case 0x14: return FromHex("8F0153");
        case 0x15: return FromHex("9F3203010001");
        case 0x16: return Concat({FromHex("9223"), FromHex(kIssuerRemainder)});
        case 0x17: return FromHex("9F4703010001");
        case 0x18: return Concat({FromHex("9F482A"), FromHex(kIccRemainder)});
        case 0x19: return FromHex("9F2E03010001");
        case 0x1A: return Concat({FromHex("9F2F2A"), FromHex(kIccRemainder)});
        case 0x1B: return Concat({FromHex("9F4981F7"), LongDol(false)});
        case 0x1C: return FromHex("57134761739001010010111D10122010123456789F");
        default: return std::nullopt;
    }
}

std::optional<Bytes> Sfi9Element(uint8_t record) {
    switch (record) {
        case 0x05: return FromHex("9F440102");
        case 0x06: return FromHex("9F05203031323334353637383941424344454647484961626364656667686930303030");
        case 0x07: return FromHex("9F3B080840082609780380");
        case 0x08: return FromHex("9F430402020202");
        case 0x09: return FromHex("9F140103");
        case 0x0A: return FromHex("9F23010A");
        case 0x0B: return FromHex("9F4A0182");
        case 0x0C: return FromHex("9F200A30313233343536373839");
        case 0x0D: return Concat({FromHex("9781F8"), LongDol(true)});
        default: return std::nullopt;
    }
}

}  // namespace

Bytes LongDol(bool withDf4d) {
    Bytes dol = FromHex("9F02069F03069F1A02");
    Bytes tvrOrDf4d = withDf4d ? FromHex("DF4D01") : FromHex("9505");
    dol.insert(dol.end(), tvrOrDf4d.begin(), tvrOrDf4d.end());
    Bytes rest = FromHex("5F2A029F3704");
    dol.insert(dol.end(), rest.begin(), rest.end());
    for (uint8_t tag = 0x01; tag <= 0x4C; ++tag) dol.insert(dol.end(), {0xDF, tag, 0x01});
    dol.insert(dol.end(), {0x9B, 0x02});
    return dol;
}

std::optional<Bytes> BuiltInRecordFor(uint8_t p1, uint8_t p2) {
    if (p2 == 0x8C) return Bytes{0x70, 0x05, 0xDF, p1, 0x02, 0x11, 0x22};
    if ((p2 & 0xF7) != 0x44 || p1 < 5) return std::nullopt;
    auto element = p2 == 0x44 ? Sfi8Element(p1) : Sfi9Element(p1);
    Bytes record(254, 0);
    if (element) {
        Bytes head = Concat({FromHex("7081FB"), *element});
        std::copy(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(head.size(), 254)),
                  record.begin());
    }
    return record;
}

}  // namespace TavroDevices
