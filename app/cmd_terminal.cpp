// tavro terminal: the simulated terminal as a PC/SC program. It performs the
// transaction of a test script with whatever card is in a PC/SC reader: the
// simulator card in the terminal's slot of tavro vcard, or a real card in a
// real reader. It talks only through the reader stack.
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "app/Args.h"
#include "app/Commands.h"
#include "app/InputFile.h"
#include "app/TerminalOptions.h"
#include "cardlib/CWinScard.h"
#include "core/Settings.h"
#include "devices/VirtualCardFactory.h"
#include "server/ReaderWiring.h"

namespace TavroApp {

namespace {

using Norvane::SmartCard::CWinScard;

// How long one look for a card blocks in the reader service.
constexpr std::chrono::milliseconds kCardWaitSlice{250};

const char* kUsage =
    "Usage: tavro terminal [--reader NAME] [--script FILE] [TERMINAL VALUES]\n"
    "Performs the simulated terminal's transaction through a PC/SC reader: it powers the card,\n"
    "sends the script's expected terminal commands in order (with GET RESPONSE after a 61xx and\n"
    "the command again after a 6Cxx, as a terminal does), and lets the card go. For the\n"
    "simulator card that tavro vcard serves, the reader is its terminal's slot, Virtual PCD 00 01.\n\n"
    "  --reader NAME  the reader: its name, its number from 0 or a start of its name that only\n"
    "                 it has, as tavro readers --backend pcsc lists them (default: the first\n"
    "                 reader that holds a card); with no card there it waits for one\n"
    "  --script FILE  the script to follow (default: the setting VirtualCardScript)\n"
    "Prints every command and response. Exits 0 when the whole transaction was performed,\n"
    "1 when the card stopped answering or the PC/SC service or reader was not found.\n\n";

// A card in a PC/SC reader, as the simulated terminal drives one: powering
// it is connecting with a reset, a terminal's cold start of a transaction.
class PcscCard : public Norvane::SmartCard::CardDevice {
public:
    PcscCard(CWinScard& reader, std::string name) : reader_(reader), name_(std::move(name)) {}
    bool IsPresent() override { return true; }
    std::optional<Norvane::SmartCard::PowerOnResult> PowerOn() override {
        if (reader_.Connect(name_, 2) != 0 || reader_.ReConnect() != 0) return std::nullopt;
        return Norvane::SmartCard::PowerOnResult{
            std::vector<uint8_t>(reader_.m_ActiveAtr, reader_.m_ActiveAtr + reader_.m_ActiveAtrLength),
            reader_.m_ActiveProtocol & 3};
    }
    void PowerOff() override { reader_.DisConnect(); }
    // The command's bytes as they stand: a terminal sends what the script
    // says, well formed or not.
    std::optional<std::vector<uint8_t>> Exchange(const std::vector<uint8_t>& command) override {
        std::vector<uint8_t> reply;
        if (reader_.Backend().Transmit(command, reply) != 0 || reply.size() < 2) return std::nullopt;
        return reply;
    }

private:
    CWinScard& reader_;
    std::string name_;
};

std::string ReaderError(CWinScard& reader) { return reader.GetActiveCardErrorString(reader.GetLastWinScardError()); }

std::string Joined(const std::vector<std::string>& names) {
    std::string list;
    for (const auto& name : names) list += (list.empty() ? "" : ", ") + name;
    return list;
}

// The reader --reader names (its name, number or a start of its name that only
// it has, as for the other commands), or every reader; throws std::runtime_error.
std::vector<std::string> CandidateReaders(CWinScard& reader, const std::optional<std::string>& wanted) {
    std::vector<std::string> readers = reader.ListReaders();
    if (readers.empty()) throw std::runtime_error("no PC/SC reader found: " + ReaderError(reader));
    if (!wanted) return readers;
    std::vector<std::string> named = TavroServer::MatchReaders(*wanted, readers);
    if (named.size() > 1)
        throw std::runtime_error("'" + *wanted + "' names more than one PC/SC reader (" + Joined(named) + ")");
    if (named.empty())
        throw std::runtime_error("no PC/SC reader is named '" + *wanted + "' (there are: " + Joined(readers) + ")");
    return named;
}

// As a terminal waits for a card to be presented: the first of readers that
// holds one, once it does. Ctrl-C ends the wait.
std::string WaitForCard(CWinScard& reader, const std::vector<std::string>& readers) {
    bool said = false;
    for (;;) {
        for (const auto& name : readers) {
            if (reader.Connect(name, 2) == 0) {
                reader.DisConnect();
                return name;
            }
        }
        if (!said) {
            std::fprintf(stderr, "tavro terminal: waiting for a card in %s (Ctrl-C ends)\n", Joined(readers).c_str());
            said = true;
        }
        reader.Backend().WaitForReaderChange(readers, kCardWaitSlice);
    }
}

std::string ScriptText(const Args& parsed) {
    if (auto file = parsed.Value("script"))
        return IsStandardInput(*file) ? ReadInput(*file, Tavro::kScriptFile) : TavroDevices::ReadScriptFile(*file);
    auto settings = Tavro::MakeUserSettings();
    if (auto file = settings->Get("VirtualCardScript"); file && !file->empty())
        return TavroDevices::ReadScriptFile(*file);
    throw UsageError("give the script to follow with --script FILE (or the setting VirtualCardScript)");
}

}  // namespace

int RunTerminal(const std::vector<std::string>& args) {
    std::set<std::string> valued = {"reader", "script"};
    valued.insert(TerminalValueOptions().begin(), TerminalValueOptions().end());
    Args parsed(args, valued, {"help"});
    if (parsed.Has("help")) {
        std::fputs(kUsage, stdout);
        std::fputs(kTerminalValuesHelp, stdout);
        return 0;
    }
    parsed.ExpectPositional(0, "arguments");
    TavroDevices::TerminalProfile profile;
    ApplyTerminalValues(parsed, profile);
    const std::vector<TavroDevices::Bytes> commands = TavroDevices::ExpectedCommands(ScriptText(parsed));
    if (commands.empty())
        throw std::runtime_error(
            "the script has no expected terminal commands (an enciphered script cannot be followed)");

    CWinScard reader(Norvane::SmartCard::MakePcscBackend());
    if (reader.EstablishContext(Norvane::SmartCard::CardScopeType::System) != 0)
        throw std::runtime_error("the PC/SC service cannot be reached: " + ReaderError(reader));
    const std::string name = WaitForCard(reader, CandidateReaders(reader, parsed.Value("reader")));
    PcscCard card(reader, name);
    const TavroDevices::TransactionResult result = TavroDevices::SimulatedTerminal(card, profile).Run(commands);
    PrintExchanges(result);
    reader.ReleaseContext();
    if (!result.completed) {
        std::fprintf(stderr, "tavro terminal: %s in %s (%s)\n", result.error.c_str(), name.c_str(),
                     ReaderError(reader).c_str());
        return 1;
    }
    std::printf("Transaction done: %zu exchanges in %s.\n", result.exchanges.size(), name.c_str());
    return 0;
}

}  // namespace TavroApp
