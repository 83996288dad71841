#include "simcard/LogVerifyKeys.h"

#include "core/Settings.h"
#include "simcard/CardCommandText.h"

namespace TavroServer {

namespace {

// The 512-bit ICC key pairs of the sample scripts (samples/scripts/README.md):
// pair A of exponent 010001, pair B of exponent 03. Test keys; they protect
// nothing, and a user's settings replace them.
constexpr const char* kDefaultPairA =
    "C9F0067AF9CCDB958E0980CB522A155C15243EB621AC6988983BB84A5EAA263DD9BCC0546CF45D12FDCBD00DB0BCB2CCE98CC40FDF0D"
    "031E42DC1A3C6A3CA7BDC047E7B3C315F8644059F62423B9649B489A39886D29E1572A357B367D4B209B0279346016FCFB3780FB73"
    "FCF7721115714CC3E6AE65C08727886F957680D9F5";
constexpr const char* kDefaultPairB =
    "D60BA06B7AA6DC112F47604BD306F2CC1524C2BD11E128FB77F8A30F352435BE83218C96F605B66312C7B094E8AD736F18A01D7897"
    "318248AFD72CB3532555498EB26AF251C492B61F84EADD3759F732B8C32C7E0BEB70A7A5506CB4CE1823D31F111F41AF8F9FD07B8D"
    "64BA5432D64C6B09BF6ED996467260FD9F24C0EE5883";

}  // namespace

VerifyKeyPair LoadVerifyKeyPair(const Tavro::Settings* settings, bool bPairA) {
    const char* name = bPairA ? kVerifyKeyPairASetting : kVerifyKeyPairBSetting;
    const char* fallback = bPairA ? kDefaultPairA : kDefaultPairB;
    const std::string value = settings ? settings->GetOr(name, fallback) : std::string(fallback);
    VerifyKeyPair pair;
    if (value.size() % 4 != 0 || !IsHexText(value)) {
        pair.problem =
            std::string("Setting ") + name + " is not a modulus and a private exponent of equal length in hex";
        return pair;
    }
    pair.modulus = value.substr(0, value.size() / 2);
    pair.exponent = value.substr(value.size() / 2);
    return pair;
}

}  // namespace TavroServer
