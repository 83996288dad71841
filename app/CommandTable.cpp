// The table of tavro's subcommands. Each lives in its own file cmd_<name>.cpp
// and is declared in Commands.h; add one line here, in the order --help lists them.
#include "app/Args.h"
#include "app/Commands.h"

namespace TavroApp {

const std::vector<CommandEntry>& Commands() {
    static const std::vector<CommandEntry> table = {
        // {"name", "one-line summary", &RunName},
        {"readers", "list the card readers the server finds", &RunReaders},
        {"atr", "the card's answer to reset", &RunAtr},
        {"version", "the simulator card's software version", &RunVersion},
        {"script-name", "the name of the test script loaded on the card", &RunScriptName},
        {"download", "download a test script onto the simulator card", &RunDownload},
        {"upload", "wait for the card's log after the transaction and upload it", &RunUpload},
        {"cycle", "a whole test cycle: download, transaction, upload of the log", &RunCycle},
        {"encrypt", "encipher a file into the DES text form of scripts and logs", &RunEncrypt},
        {"decrypt", "decipher a DES text file (an enciphered script or log)", &RunDecrypt},
        {"encode", "show what a download of a script would write onto the card, without a card", &RunEncode},
        {"interpret", "the log of a recorded transaction, without a card", &RunInterpret},
        {"hostlog", "split an acquirer host log into request/response pairs and look them up", &RunHostlog},
        {"lookup", "name a command, status word or tag from the definition files", &RunLookup},
        {"tlv", "TLV analysis of a response's data, as the log shows it", &RunTlv},
        {"card", "the virtual reader's simulator card: show, reset, or run a transaction on it", &RunCard},
        {"vcard", "serve the simulator card to two pcscd vpcd readers: the tool's and the terminal's", &RunVcard},
        {"terminal", "perform the simulated terminal's transaction through a PC/SC reader", &RunTerminal},
        {"campaign", "run a plan of test cases, keep their results, list, show and report them", &RunCampaign},
    };
    return table;
}

}  // namespace TavroApp
