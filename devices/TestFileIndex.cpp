#include "devices/TestFileIndex.h"

#include <algorithm>

#include "core/Checked.h"
#include "devices/CardState.h"

namespace TavroDevices {

namespace {

// A record's stored length byte: 00 stands for 256 (or more: the byte cannot say).
std::size_t RecordLength(uint8_t stored) { return stored == 0 ? 256 : stored; }

bool IsFiller(const Bytes& area, std::size_t pos, uint8_t filler) {
    return ByteAt(area, pos) == filler && ByteAt(area, pos + 1) == filler && ByteAt(area, pos + 2) == filler;
}

}  // namespace

std::vector<TestFileEntry> DecodeArea(const Bytes& area, bool isOutput) {
    std::vector<TestFileEntry> entries;
    const uint8_t filler = isOutput ? 0xFF : 0x07;
    std::size_t pos = 0;
    try {
        while (pos + 3 <= kAreaIndexSize && !IsFiller(area, pos, filler)) {
            TestFileEntry e;
            std::size_t offset = 0;
            if (isOutput) {
                e.command = Slice(area, pos, 5);
                offset = Be16(area, pos + 5);
                pos += 7;
            } else {
                std::size_t n = ByteAt(area, pos);
                if (n == 0) break;
                e.command = Slice(area, pos + 1, n);
                offset = Be16(area, pos + 1 + n);
                pos += n + 3;
            }
            std::size_t firstLen = RecordLength(ByteAt(area, offset));
            e.firstResponse = Slice(area, offset + 1, std::min(firstLen, area.size() - offset - 1));
            if (e.firstResponse.size() >= 2 && (e.firstResponse[0] == 0x61 || e.firstResponse[0] == 0x6C)) {
                std::size_t at = offset + 1 + firstLen;
                uint8_t sw2 = e.firstResponse[1];
                // A second response of 254 data bytes or more cannot carry its length
                // in one byte: C0, the data and the status word follow the 61xx.
                std::size_t secondLen = sw2 >= 0xFC ? sw2 + 3u : RecordLength(ByteAt(area, at));
                e.secondOffset = at + 1;
                e.secondResponse = Slice(area, at + 1, std::min(secondLen, area.size() - at - 1));
            }
            entries.push_back(std::move(e));
        }
    } catch (const Tavro::CutError&) {
        // An index entry or record that runs past the area: what came before stands.
    }
    return entries;
}

}  // namespace TavroDevices
