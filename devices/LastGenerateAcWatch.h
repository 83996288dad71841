#pragma once
// Tells, from the exchanges of terminal software with the card in the
// terminal's slot, when its transaction has had its last GENERATE AC, so that
// letting the card go after it ends the transaction and letting it go before
// breaks the transaction off. The last one is the second of a card session,
// or a first that the card answers with a TC or an AAC, or refuses, or whose
// data the terminal never asks for: after an ARQC the terminal goes online
// and asks again (EMV Book 3, 6.5.5.4 and 9.3).
#include <optional>

#include "devices/Bytes.h"

namespace TavroDevices {

class LastGenerateAcWatch {
public:
    // The card was powered on or reset: a card session of its own begins.
    void PoweredOn();
    // One command and the card's answer to it (nothing when the card gave none).
    void Exchanged(const Bytes& command, const std::optional<Bytes>& answer);
    // This session has had its last GENERATE AC.
    bool Reached() const { return reached_; }

private:
    void JudgeAnswer(const Bytes& answer);

    int generateAcs_ = 0;
    // The GENERATE AC's data is still to come: by GET RESPONSE (61xx) or
    // with the command sent again with the right Le (6Cxx).
    bool answerToCome_ = false;
    bool repeatToCome_ = false;
    bool reached_ = false;
};

}  // namespace TavroDevices
