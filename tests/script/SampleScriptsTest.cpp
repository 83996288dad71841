// The sample scripts shipped in samples/scripts read as scripts, and the
// enciphered twin gives back its plain script under the sample script key.
#include <gtest/gtest.h>

#include "script/DesKey.h"
#include "script/NorvaneCrypto.h"
#include "script/ScriptText.h"
#include "support/ShortSample.h"

namespace TavroServer {
namespace {

const std::string kSamples = TAVRO_SOURCE_DIR "/samples/scripts/";

TEST(SampleScripts, PlainSamplesCarryBothMarkers) {
    for (const char* name :
         {"sample1-pse-dda-online.txt", "sample2-t0-enciphered-pin.txt", "sample3-options-offline-decline.txt",
          "sample4-pse-dda-formats.txt", "sample5-pin-key-apart.txt"}) {
        const std::string text = ReadScriptFile(kSamples + name);
        EXPECT_TRUE(StartMarkerPresent(text)) << name;
        EXPECT_TRUE(EndMarkerPresent(text)) << name;
        EXPECT_EQ(text.find('\r'), std::string::npos) << name;
    }
}

TEST(SampleScripts, EncipheredTwinDecryptsToThePlainScript) {
    const std::string key = LoadDesKey(TavroTest::OwnerOnlySampleKey(), "UNUSED");
    const std::string plain = ReadScriptFile(kSamples + "sample1-pse-dda-online.txt");
    const std::string cipher = ReadScriptFile(kSamples + "sample1-pse-dda-online.enc.txt");
    EXPECT_FALSE(StartMarkerPresent(cipher));
    const std::string back = NorvaneCrypto::DecryptText(cipher, key);
    const std::size_t fill = 8 - plain.size() % 8;
    EXPECT_EQ(back, plain + std::string(fill - 1, '\0'));
    // Enciphering the plain script here gives the same text as the generator's OpenSSL run.
    EXPECT_EQ(NorvaneCrypto::EncryptText(plain, key) + "\n", cipher);
}

}  // namespace
}  // namespace TavroServer
