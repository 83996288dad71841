// The card's key data: the DES data with the Generate AC offset record, the ICC
// RSA keys with the Internal Authenticate offset record.
#include <exception>

#include "core/Checked.h"
#include "simcard/CardCommandSet.h"
#include "simcard/CardCommandText.h"
#include "simcard/CardKeyData.h"
#include "simcard/clsJavaCard.h"

namespace TavroServer {

namespace {

// Some cards refuse the first writes after the areas while they commit them.
constexpr int kDESDataSends = 3;

}  // namespace

bool clsJavaCard::JavaWriteCardDESData() {
    CardDESValues values = ReadCardDESValues(m_Script);
    if (std::string bad = CheckCardDESValues(values); !bad.empty()) {
        ErrorMessage = bad;
        return true;
    }
    // Every value is checked hex of its length, so the commands parse; their
    // texts carry the key and so never go into a message.
    struct Write {
        std::string command;
        const char* failure;
    };
    const Write writes[] = {{DESDataCommand(values, csGenACDataOffset, bNewJavaCard), " Sending DESData"},
                            {CardCommand::kCloseDesData, " Sending DESData end"}};
    for (const Write& write : writes) {
        csCommandData = write.command;
        try {
            m_CardCommand = MakeCardCommand(csCommandData);
        } catch (const std::exception&) {
            ErrorMessage = FailureText(write.failure) + "\nthe command is malformed";
            return true;
        }
        bool bAccepted = false;
        for (int attempt = 0; attempt < kDESDataSends && !bAccepted; ++attempt)
            bAccepted = !SendICC(true) && nSWBytes == CardStatus::kOk;
        if (!bAccepted) {
            ErrorMessage = FailureText(write.failure);
            return true;
        }
    }
    return false;
}

bool clsJavaCard::JavaWriteCardRSAData() {
    const std::vector<CardKeyLine> keys = ReadCardKeyLines(m_Script);
    auto keyFailure = [](const CardKeyLine& key) {
        return key.bPublic ? " Sending csPublicKey" : " Sending csPrivateKey";
    };
    // Nothing is sent for a script whose key lines cannot all be written.
    if (std::string problem = KeyLinesProblem(keys, csVersion, bNewJavaCard); !problem.empty()) {
        ErrorMessage = problem;
        return true;
    }
    for (const CardKeyLine& key : keys) {
        // Its answer does not matter: the key write says whether it took.
        static_cast<void>(JavaSelectFile1());
        csCommandData = KeyCommand(key, csVersion, bNewJavaCard);
        m_CardCommand = MakeFixedLcCommand(csCommandData);
        if (SendICC(true) || nSWBytes != CardStatus::kOk) {
            ErrorMessage = FailureText(keyFailure(key));
            return true;
        }
    }
    csCommandData = IntAuthOffsetCommand(csIntAuthDataOffset, bNewJavaCard);
    try {
        if (Send(true) || nSWBytes != CardStatus::kOk) {
            ErrorMessage = FailureText(" Sending csIntAuthDataOffset");
            return true;
        }
    } catch (const std::exception& e) {
        ErrorMessage = FailureText(" Sending csIntAuthDataOffset") + "\n" + e.what();
        return true;
    }
    return false;
}

bool clsJavaCard::JavaReadCardDESData() {
    struct Read {
        const char* command;
        std::string& value;
    };
    const Read reads[] = {{CardCommand::kReadCardData32, csCrypto1}, {CardCommand::kReadCardData40, csCrypto2}};
    for (const Read& read : reads) {
        read.value.assign(16, '0');
        csCommandData = read.command;
        if (Send(true) || nSWBytes != CardStatus::kOk) {
            ErrorMessage = FailureText(" Reading DESData");
            return true;
        }
        // The last 8 data bytes of each reply.
        try {
            const std::size_t dataDigits = csResponseData.size() >= 4 ? csResponseData.size() - 4 : 0;
            read.value = Tavro::Right(Tavro::Left(csResponseData, dataDigits), 16);
        } catch (const Tavro::CutError& e) {
            ErrorMessage = FailureText(" Reading DESData") + "\n" + e.what();
            return true;
        }
    }
    return false;
}

}  // namespace TavroServer
