#pragma once
// One ISO 8583 request of an acquirer host log with the response that carries
// the same System Trace Audit Number. The host test application reads the
// fields directly, so they stay public strings, empty until the log fills them.
//
// HostPair and HostPairsList sit outside any namespace: that is how the host
// application has always named them. KestrixTavroTIP offers the same names.
#include <string>

class HostPair {
public:
    std::string AppCryptogram;     // tag 9F26 inside data element 55 of the request
    std::string Request0100;       // the request's cleaned rows, each ended by a line feed
    std::string Response0110;      // the response's rows, the same way
    std::string TraceAuditNumber;  // data element 11
    std::string PAN;               // data element 2
    std::string AmountTrans;       // data element 4
    std::string AuthCode;          // data element 38; the response's value once the pair is completed
    std::string DateTime;          // data element 7, MMddHHmmss
    std::string POSEntryMode;      // data element 22
};

namespace KestrixTavroTIP {
using ::HostPair;
}  // namespace KestrixTavroTIP
