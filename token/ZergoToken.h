#pragma once
// The Zergo software token: a small Cryptoki 1.0 token with one slot, sessions
// (serial or parallel), RSA key objects and raw RSA encryption (CKM_RSA_X_509)
// done with GMP. The Cryptoki functions (Cryptoki.h) drive one process-wide
// token; tests make their own.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "token/Cryptoki.h"

namespace Zergo {

// The token accepts a modulus whose length in bits, rounded up to a multiple
// of 64, is from 256 to 4096: 25 to 512 bytes with a non-zero first byte. A
// modulus given in more than 512 bytes is refused whatever its value.
inline constexpr unsigned kMinModulusBits = 256;
inline constexpr unsigned kMaxModulusBits = 4096;

// Raw RSA: data ^ exponent mod modulus, big-endian, left-padded with zero
// bytes to outLength bytes. Throws std::invalid_argument for a zero modulus
// or a result that does not fit.
std::vector<std::uint8_t> ModularPower(const std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& exponent,
                                       const std::vector<std::uint8_t>& modulus, std::size_t outLength);

// A parallel session computes an encryption whose modulus has at most this
// many bytes at once and returns CKR_OK, so that its caller neither polls nor
// waits: every key an EMV card carries (at most 248 bytes) takes a few
// milliseconds at most. Only a longer one goes to the worker thread.
inline constexpr std::size_t kImmediateModulusBytes = 256;

struct TokenOptions {
    // Runs on the worker thread before each parallel encryption: tests hold
    // the worker here to watch the session while it is busy.
    std::function<void()> workerStartHook;
    // Tests of the worker give 0, so that every parallel encryption goes there.
    std::size_t immediateModulusBytes = kImmediateModulusBytes;
};

class ZergoToken {
public:
    explicit ZergoToken(TokenOptions options = {});
    ~ZergoToken();
    ZergoToken(const ZergoToken&) = delete;
    ZergoToken& operator=(const ZergoToken&) = delete;

    CK_RV OpenSession(CK_SLOT_ID slotID, CK_FLAGS flags, CK_SESSION_HANDLE* phSession);
    CK_RV CreateObject(CK_SESSION_HANDLE hSession, const CK_ATTRIBUTE* pTemplate, CK_USHORT usCount,
                       CK_OBJECT_HANDLE* phObject);
    CK_RV EncryptInit(CK_SESSION_HANDLE hSession, const CK_MECHANISM* pMechanism, CK_OBJECT_HANDLE hKey);
    CK_RV Encrypt(CK_SESSION_HANDLE hSession, const std::uint8_t* pData, CK_USHORT usDataLen,
                  std::uint8_t* pEncryptedData, CK_USHORT* pusEncryptedDataLen);
    CK_RV GetFunctionStatus(CK_SESSION_HANDLE hSession);
    CK_RV CloseSession(CK_SESSION_HANDLE hSession);

    std::size_t ObjectCount() const;
    std::size_t SessionCount() const;

private:
    struct Object {
        CK_OBJECT_CLASS objectClass = 0;
        bool tokenObject = false;
        CK_SESSION_HANDLE owner = 0;  // the session that made a session object
        std::map<CK_ATTRIBUTE_TYPE, std::vector<std::uint8_t>> attributes;
    };
    struct PreparedEncryption {
        std::vector<std::uint8_t> modulus;
        std::vector<std::uint8_t> exponent;
    };
    struct Session {
        bool parallel = false;
        std::optional<PreparedEncryption> encryption;
        // The status C_GetFunctionStatus reports; the worker sets it under the
        // token's lock after it has written the output, so a caller that sees
        // it finished also sees the output.
        CK_RV status = CKR_OK;
        bool busy = false;
        std::thread worker;
    };

    Session* FindSession(CK_SESSION_HANDLE hSession);
    CK_OBJECT_HANDLE NextObjectHandle();
    void JoinWorker(std::unique_lock<std::mutex>& lock, Session& session);

    TokenOptions options_;
    mutable std::mutex mutex_;
    std::map<CK_SESSION_HANDLE, std::unique_ptr<Session>> sessions_;
    std::map<CK_OBJECT_HANDLE, Object> objects_;
    CK_SESSION_HANDLE nextSession_ = 1;
    CK_OBJECT_HANDLE nextObject_ = 1;
};

}  // namespace Zergo
