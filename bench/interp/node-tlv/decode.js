// The open TLV decoder node-tlv over the same real responses that
// BM_AnalyseTLV analyses (the R: lines of tests/fixtures/emv-traces, without
// SW1 SW2), in its own process: responses a second, as one JSON line.
// Usage: node decode.js FIXTURES_DIR [SECONDS]
'use strict';
const fs = require('fs');
const path = require('path');
const TLV = require('node-tlv');

const dir = process.argv[2];
const seconds = Number(process.argv[3] || 1);
const responses = [];
for (const name of ['devnied-emv-nfc-paycard.txt', 'emv-utils-tests.txt']) {
  for (const line of fs.readFileSync(path.join(dir, 'emv-traces', name), 'latin1').split('\n')) {
    if (!line.startsWith('R: ')) continue;
    const hex = line.slice(3).split('#')[0].trim();
    responses.push(hex.length >= 4 ? hex.slice(0, -4) : '');
  }
}
let decoded = 0;
let failed = 0;
const start = process.hrtime.bigint();
let elapsed = 0;
do {
  for (const hex of responses) {
    try {
      TLV.parse(hex);
    } catch (e) {
      failed += 1;  // malformed on purpose in the reference vectors: still a decode attempt
    }
    decoded += 1;
  }
  elapsed = Number(process.hrtime.bigint() - start) / 1e9;
} while (elapsed < seconds);
console.log(JSON.stringify({responses: responses.length, decoded, failed, seconds: elapsed,
                            responses_per_second: decoded / elapsed}));
