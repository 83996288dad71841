// Script error codes and their texts.
#include "script/ScriptError.h"

#include <gtest/gtest.h>

namespace TavroServer {
namespace {

TEST(clsScriptError, EveryCodeHasItsText) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "No errors"},
        {1, "Script missing Start Marker. Check script is plaintext, and has marker"},
        {2, "Script missing End of Script Marker. Check script is plaintext, and has marker"},
        {3, "Script missing Start and End Markers. Check script is plaintext, and has markers"},
        {4, "Script missing Start or End Markers. Check plaintext script and/or encryption keys"},
        {5, "Test Script file not found. Check path"},
        {6, "VetraCard expected. Not a Vetra Card"},
        {7, "Script failed decryption. Check script is correctly encrypted."},
        {8, ""},
        {-1, ""},
        {65530, ""},
        {65534, ""},
        {65535, ""},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(clsScriptError::GetErrorText(static_cast<ScriptError>(code)), text) << code;
}

TEST(clsScriptError, StartsClearAndKeepsTheLastError) {
    clsScriptError e;
    EXPECT_EQ(e.Status, 0);
    EXPECT_EQ(e.ErrorText, "No errors");
    e.SetError(ScriptError::FILE_MISSING);
    EXPECT_EQ(e.Status, 5);
    EXPECT_EQ(e.ErrorText, "Test Script file not found. Check path");
    e.SetError(ScriptError::OK);
    EXPECT_EQ(e.Status, 0);
    EXPECT_EQ(e.ErrorText, "No errors");
}

TEST(clsScriptError, CodeValuesAreTheOnesHostsSee) {
    EXPECT_EQ(static_cast<std::int32_t>(ScriptError::ERRORINDECRYPTION), 7);
    EXPECT_EQ(static_cast<std::int32_t>(ScriptError::FREE_FORMAT), 65530);
    EXPECT_EQ(static_cast<std::int32_t>(ScriptError::REPLAY_TEST), 65534);
    EXPECT_EQ(static_cast<std::int32_t>(ScriptError::USER_CANCEL), 65535);
}

}  // namespace
}  // namespace TavroServer
