#pragma once
// The EMV data elements collected while the responses of card logs are
// interpreted. The record lives as long as the interpretation object (and so as
// the server); nothing clears it between logs, so "first" fields keep the first
// value ever seen and "replace" fields the latest one.
#include <string>
#include <string_view>

namespace TavroServer {

class clsEMVFields {
public:
    std::string CDOL1;        // 8C, replace
    std::string CDOL2;        // 8D, replace
    std::string AID;          // 4F, append (line feed between values)
    std::string PDOL;         // 9F38, replace
    std::string DDOL;         // 9F49, replace
    std::string PAN;          // 5A, replace
    std::string PANSeq;       // 5F34, replace
    std::string AFL;          // 94, first
    std::string CID;          // 9F27, replace
    std::string AIP;          // 82, replace
    std::string ATC;          // 9F36, replace
    std::string ReadCrypto1;  // 9F26, replace
    std::string CVR;          // part "CVR0", first
    std::string ACVR;         // part "ACVR", first
    std::string DKI;          // part "DKI0", first
    std::string CVN;          // part "CVN0", first
    std::string Tag9F37;      // replace
    std::string SFI;          // 88, replace
    std::string Tag8F;
    std::string Tag90;
    std::string Tag92;
    std::string Tag9F32;
    std::string Tag93;
    std::string Tag9F46;
    std::string Tag9F47;  // ICC public key exponent, read by log generation
    std::string Tag9F48;
    std::string Tag9F2D;
    std::string Tag9F2E;  // ICC PIN encipherment public key exponent, read by log generation
    std::string Tag9F2F;
    std::string Tag9F4B;  // first
    std::string Tag9F4A;
    std::string IAD;          // 9F10 or BF10, first
    std::string TVR;          // 95 in the data of a GENERATE AC command
    std::string TSI;          // 9B in the data of a GENERATE AC command
    std::string TVRTemplate;  // the script's template lines, set by the card layer before each log
    std::string TSITemplate;

    // Applies the rule of every field whose tag or part name csTag begins with.
    // TVR, TSI and the templates are not filled this way.
    void Collect(std::string_view csTag, std::string_view csValue);
};

}  // namespace TavroServer
