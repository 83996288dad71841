#pragma once
// Test support: a test file built from a few expected commands in the layout
// the tool writes (index, filler, response records), and the download-shaped
// sequence of card commands that puts it on a card. A reading of the layout of
// its own, apart from the card's, so that the two check each other.
#include <string>
#include <vector>

#include "cardlib/CardDevice.h"

namespace DevicesTest {

// Sends one command given as hex and returns the reply as hex ("" for none).
std::string Send(Norvane::SmartCard::CardDevice& card, const std::string& hex);

struct Expected {
    std::string command;                 // hex
    bool input = true;                   // an input (data-carrying) command
    std::vector<std::string> responses;  // first, then second (with its C0)
};

struct TestFile {
    std::string input;   // hex of the whole input area
    std::string output;  // hex of the whole output area
    // Area offsets of the first response record of each expected command, in order.
    std::vector<std::size_t> offsets;
};

TestFile BuildTestFile(const std::vector<Expected>& script);

struct Download {
    TestFile file;
    std::string name = "TEST1.TXT";
    int mode = 0;
    bool vetra = false;  // the Vetra edition's block commands
    std::string tvr = "* TVR TEMPLATE 1", tsi = "* TSI TEMPLATE 2";
    std::string desKey = "0123456789ABCDEFFEDCBA9876543210";
    std::string aip = "1980", atc = "0010", cvr = "03A00000";
    std::string gacOffsets = std::string(32, '0');
    std::string iaOffsets = std::string(14, '0');
    std::string publicKey, privateKey;  // hex, empty for none
};

// The download of a script's test file, with the other values as above.
inline Download DownloadOf(const std::vector<Expected>& script) {
    Download d;
    d.file = BuildTestFile(script);
    return d;
}

// The card commands of a download, in the tool's order; every reply must be
// 90 00 (returns the first command that got another, or "").
std::string RunDownload(Norvane::SmartCard::CardDevice& card, const Download& d);

// Reads an area back in 128-byte blocks (D0 20 or D0 30).
std::string ReadArea(Norvane::SmartCard::CardDevice& card, bool output, int blocks);

}  // namespace DevicesTest
