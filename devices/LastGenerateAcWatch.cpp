#include "devices/LastGenerateAcWatch.h"

#include "devices/Tlv.h"

namespace TavroDevices {

namespace {

bool IsGenerateAc(const Bytes& c) { return c.size() >= 2 && c[0] == 0x80 && c[1] == 0xAE; }
bool IsGetResponse(const Bytes& c) { return c.size() >= 2 && c[0] == 0x00 && c[1] == 0xC0; }

// The Cryptogram Information Data of an answer to GENERATE AC: the first byte
// of template 80 (format 1), or data element 9F27 in template 77 (format 2).
std::optional<uint8_t> CryptogramInformation(const Bytes& data) {
    if (data.empty()) return std::nullopt;
    std::optional<Bytes> cid;
    if (data[0] == 0x80) cid = FindTlv(data, {0x80});
    else if (data[0] == 0x77) cid = FindTlv(data, {0x9F, 0x27});
    if (!cid || cid->empty()) return std::nullopt;
    return (*cid)[0];
}

}  // namespace

void LastGenerateAcWatch::PoweredOn() { *this = LastGenerateAcWatch(); }

void LastGenerateAcWatch::Exchanged(const Bytes& command, const std::optional<Bytes>& answer) {
    const bool dataCame = answerToCome_ && IsGetResponse(command);
    const bool repeated = repeatToCome_ && IsGenerateAc(command);
    answerToCome_ = repeatToCome_ = false;
    if (!answer || answer->size() < 2) return;
    if (IsGenerateAc(command) && !repeated) {
        if (++generateAcs_ >= 2) {
            reached_ = true;
            return;
        }
    } else if (!dataCame && !repeated) {
        return;
    }
    JudgeAnswer(*answer);
}

void LastGenerateAcWatch::JudgeAnswer(const Bytes& answer) {
    const uint8_t sw1 = answer[answer.size() - 2], sw2 = answer[answer.size() - 1];
    // Until its data comes, the answer counts as the last: a terminal that
    // lets the card go without asking for it has ended with it.
    reached_ = true;
    if (sw1 == 0x61 || sw1 == 0x6C) {
        (sw1 == 0x61 ? answerToCome_ : repeatToCome_) = true;
        return;
    }
    // A refusal ends the transaction there; so does an answer whose
    // cryptogram is not an ARQC (bits 8-7 of the CID 10), or that cannot be read.
    if (sw1 != 0x90 || sw2 != 0x00) return;
    const auto cid = CryptogramInformation(Bytes(answer.begin(), answer.end() - 2));
    reached_ = !cid || (*cid & 0xC0) != 0x80;
}

}  // namespace TavroDevices
