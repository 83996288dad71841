#pragma once
// Test support: small terminal test scripts written as steps (command, full
// response), turned into script text in the T=0 shape the tool's scripts use
// (61xx then C0 + data for input commands, 6Cxx then the repeat for output
// ones), and into the test file that a download would write from them.
#include <string>
#include <vector>

#include "SupportDownload.h"

namespace DevicesTest {

struct Step {
    std::string command;   // hex; a GPO or GAC may be a header only
    std::string response;  // data + SW, hex
};

std::string Tlv(const std::string& tagHex, const std::string& valueHex);

struct Script {
    std::string text;
    std::vector<Expected> expected;  // for BuildTestFile
};

Script MakeScript(const std::vector<Step>& steps);

// The smallest transaction: SELECT, GET PROCESSING OPTIONS and one READ RECORD.
Script SmallScript();

// A 512-bit test key pair (public exponent 3).
extern const char* kModulus;
extern const char* kPrivateExponent;

}  // namespace DevicesTest
