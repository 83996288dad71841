#include "simcard/LogOffline.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "cardlib/NullReaderBackend.h"
#include "simcard/CardCommandText.h"

namespace TavroServer {

namespace SC = Norvane::SmartCard;

namespace {

// A reader stack with nothing attached, whose service does not answer.
class NoReaderBackend : public SC::NullReaderBackend {
public:
    int32_t EstablishContext() override { return SC::SCARD_E_NO_SERVICE_CODE; }
    std::string ErrorText(int32_t) const override { return "no card: the transaction is read offline"; }
    std::string Kind() const override { return "offline"; }
};

}  // namespace

std::unique_ptr<SC::CWinScard> MakeOfflineReader(const std::vector<std::uint8_t>& atr, std::uint32_t protocol) {
    auto reader = std::make_unique<SC::CWinScard>(std::make_unique<NoReaderBackend>());
    if (atr.size() > sizeof(reader->m_ActiveAtr))
        throw std::invalid_argument("an answer to reset has at most " + std::to_string(sizeof(reader->m_ActiveAtr)) +
                                    " bytes, not " + std::to_string(atr.size()));
    std::copy(atr.begin(), atr.end(), reader->m_ActiveAtr);
    reader->m_ActiveAtrLength = static_cast<uint16_t>(atr.size());
    reader->m_ActiveProtocol = protocol;
    return reader;
}

RecordedTransaction RecordFromScript(const TextHolder& script, const std::string& csTestFile,
                                     const CommandKindLookup& isInput, const std::string& cardLogText) {
    const TestFileEncoding encoding = EncodeTestFile(script, csTestFile, isInput);
    if (encoding.Failed()) throw std::runtime_error(encoding.FailureText);
    RecordedTransaction recorded;
    recorded.csTestFile = csTestFile;
    recorded.CardLogFile = cardLogText;
    recorded.csInputTestFileData = encoding.csInputResponseArea;
    recorded.csOutputTestFileData = encoding.csOutputResponseArea;
    const OutcomeTemplates templates = FindOutcomeTemplates(script);
    if (std::string problem = OutcomeTemplatesProblem(templates); !problem.empty()) throw std::runtime_error(problem);
    recorded.TVRTemplate = templates.TVR;
    recorded.TSITemplate = templates.TSI;
    return recorded;
}

std::string NormaliseRecordText(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 1);
    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        ++lineNumber;
        std::string line;
        for (std::size_t i = pos; i < end; ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == ' ' || c == '\t' || c == '\r') continue;
            line += static_cast<char>(std::toupper(c));
        }
        pos = end + 1;
        if (line.empty()) continue;
        if (!IsHexBytes(line))
            throw RecordTextError("line " + std::to_string(lineNumber) + " is not a command in hex: " +
                                      (line.size() > 40 ? line.substr(0, 40) + "..." : line),
                                  lineNumber);
        out += line;
        out += '\n';
    }
    return out;
}

}  // namespace TavroServer
