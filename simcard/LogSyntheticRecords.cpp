#include "simcard/LogSyntheticRecords.h"

#include <cstddef>
#include <string_view>

#include "cardlib/CMiscFx.h"

namespace TavroServer {

namespace {

using Norvane::MiscFxClasses::CMiscFx;

constexpr std::size_t kLongRecordBytes = 254;

// "CARDHOLDER NAME FULLLENGTH": a name of the full 26 characters 5F20 allows.
constexpr const char* kFullLengthName = "43415244484F4C444552204E414D452046554C4C4C454E475448";

// Remainders of the test card's public keys (issuer 35 bytes, ICC and ICC PIN
// encipherment 42 bytes each): the last bytes of the sample issuer modulus and
// of ICC key pair A's modulus, so that the records fit the keys the sample
// cards present.
constexpr const char* kIssuerKeyRemainder = "07A438D2586C2F1CC1756E1520F439C0AA4AF26EC7E7D851553F612DA9377E113C5A3D";
constexpr const char* kIccKeyRemainder =
    "6988983BB84A5EAA263DD9BCC0546CF45D12FDCBD00DB0BCB2CCE98CC40FDF0D031E42DC1A3C6A3CA7BD";

// The longest data object list a record can carry: the amounts, country,
// TVR, currency and unpredictable number, 76 one-byte proprietary elements
// DF01 to DF4C, and the TSI: 247 bytes. tvrTag replaces 9505.
std::string LongDol(std::string_view tvrTag) {
    std::string dol = "9F02069F03069F1A02";
    dol += tvrTag;
    dol += "5F2A029F3704";
    for (unsigned tag = 0x01; tag <= 0x4C; ++tag) dol += "DF" + CMiscFx::BinToHexStr(static_cast<uint8_t>(tag)) + "01";
    dol += "9B02";
    return dol;
}

std::string Repeat(std::string_view hexByte, std::size_t n) {
    std::string s;
    s.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) s += hexByte;
    return s;
}

std::string Sfi8Element(std::uint8_t record) {
    switch (record) {
        case 0x05: return std::string("5F201A") + kFullLengthName;
        // The name, a blank and 18 letters A: the 45 bytes of 9F0B.
        case 0x06: return std::string("9F0B2D") + kFullLengthName + "20" + Repeat("41", 18);
        case 0x07: return "9F1F1630313032303330343035303630373038303930413042";
        case 0x08: return "5A0A4761739001010010111F";
        case 0x09: return "5F340101";
        case 0x0A: return "9F0E050000000000";
        case 0x0B: return "9F0D050000000000";
        case 0x0C: return "9F0F050000000000";
        case 0x0D: return "5F2403151231";
        case 0x0E: return "5F2503010101";
        case 0x0F: return "5F28020840";
        case 0x10: return "9F0702FFC0";
        case 0x11: return "9F0802008C";
        case 0x12: return "5F30020201";
        case 0x13: return "9F42020840";
        case 0x14: return "8F0153";
        case 0x15: return "9F3203010001";
        case 0x16: return std::string("9223") + kIssuerKeyRemainder;
        case 0x17: return "9F4703010001";
        case 0x18: return std::string("9F482A") + kIccKeyRemainder;
        case 0x19: return "9F2E03010001";
        case 0x1A: return std::string("9F2F2A") + kIccKeyRemainder;
        case 0x1B: return "9F4981F7" + LongDol("9505");
        case 0x1C: return "57134761739001010010111D10122010123456789F";
        default: return {};
    }
}

std::string Sfi9Element(std::uint8_t record) {
    switch (record) {
        case 0x05: return "9F440102";
        case 0x06: return "9F05203031323334353637383941424344454647484961626364656667686930303030";
        case 0x07: return "9F3B080840082609780380";
        case 0x08: return "9F430402020202";
        case 0x09: return "9F140103";
        case 0x0A: return "9F23010A";
        case 0x0B: return "9F4A0182";
        case 0x0C: return "9F200A30313233343536373839";
        case 0x0D: return "9781F8" + LongDol("DF4D01");
        default: return {};
    }
}

}  // namespace

std::string ShortSyntheticRecord(const std::string& recordNumber) { return "7005DF" + recordNumber + "021122"; }

std::string LongSyntheticRecord(std::uint8_t recordNumber, std::uint8_t p2) {
    const std::string element = p2 == 0x44 ? Sfi8Element(recordNumber) : Sfi9Element(recordNumber);
    if (element.empty()) return Repeat("00", kLongRecordBytes);
    std::string record = "7081FB" + element;
    record.append(2 * kLongRecordBytes - record.size(), '0');
    return record;
}

}  // namespace TavroServer
