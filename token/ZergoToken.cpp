#include "token/ZergoToken.h"

#include <gmp.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>

namespace Zergo {
namespace {

class BigNumber {
public:
    BigNumber() { mpz_init(value_); }
    explicit BigNumber(const std::vector<std::uint8_t>& bigEndian) {
        mpz_init(value_);
        if (!bigEndian.empty()) mpz_import(value_, bigEndian.size(), 1, 1, 1, 0, bigEndian.data());
    }
    ~BigNumber() { mpz_clear(value_); }
    BigNumber(const BigNumber&) = delete;
    BigNumber& operator=(const BigNumber&) = delete;
    mpz_ptr get() { return value_; }
    mpz_srcptr get() const { return value_; }
    std::size_t Bits() const { return mpz_sgn(value_) == 0 ? 0 : mpz_sizeinbase(value_, 2); }

private:
    mpz_t value_;
};

bool IsNotBelow(const std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& modulus) {
    BigNumber d(data), n(modulus);
    return mpz_cmp(d.get(), n.get()) >= 0;
}

// The attribute types a key template may hold, and those that are flags.
const std::set<CK_ATTRIBUTE_TYPE>& KnownAttributes() {
    static const std::set<CK_ATTRIBUTE_TYPE> known = {
        CKA_CLASS,
        CKA_TOKEN,
        CKA_LABEL,
        CKA_KEY_TYPE,
        CKA_ENCRYPT,
        CKA_DECRYPT,
        CKA_WRAP,
        CKA_UNWRAP,
        CKA_SIGN,
        CKA_VERIFY,
        CKA_MODULUS,
        CKA_PUBLIC_EXPONENT,
        CKA_PRIVATE_EXPONENT,
        CKA_PRIME_1,
        CKA_PRIME_2,
        CKA_EXPONENT_1,
        CKA_EXPONENT_2,
        CKA_COEFFICIENT,
    };
    return known;
}

bool IsFlagAttribute(CK_ATTRIBUTE_TYPE type) {
    switch (type) {
        case CKA_TOKEN:
        case CKA_ENCRYPT:
        case CKA_DECRYPT:
        case CKA_WRAP:
        case CKA_UNWRAP:
        case CKA_SIGN:
        case CKA_VERIFY: return true;
        default: return false;
    }
}

// Class and key type arrive as the caller's 16-bit values, in its byte order.
std::optional<std::uint16_t> ShortValue(const std::vector<std::uint8_t>& value) {
    if (value.size() != sizeof(std::uint16_t)) return std::nullopt;
    std::uint16_t v;
    std::memcpy(&v, value.data(), sizeof v);
    return v;
}

}  // namespace

std::vector<std::uint8_t> ModularPower(const std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& exponent,
                                       const std::vector<std::uint8_t>& modulus, std::size_t outLength) {
    BigNumber d(data), e(exponent), n(modulus), r;
    if (mpz_sgn(n.get()) == 0) throw std::invalid_argument("modulus is zero");
    mpz_powm(r.get(), d.get(), e.get(), n.get());
    const std::size_t bytes = (r.Bits() + 7) / 8;
    if (bytes > outLength) throw std::invalid_argument("result longer than the output");
    std::vector<std::uint8_t> out(outLength, 0);
    if (bytes) mpz_export(out.data() + (outLength - bytes), nullptr, 1, 1, 1, 0, r.get());
    return out;
}

ZergoToken::ZergoToken(TokenOptions options) : options_(std::move(options)) {}

ZergoToken::~ZergoToken() {
    std::unique_lock lock(mutex_);
    for (auto& [handle, session] : sessions_) JoinWorker(lock, *session);
}

ZergoToken::Session* ZergoToken::FindSession(CK_SESSION_HANDLE hSession) {
    auto it = sessions_.find(hSession);
    return it == sessions_.end() ? nullptr : it->second.get();
}

// Handles count up from 1. 0 means "no object", and 0xFFFF is skipped as well:
// callers start their handle variables at 0xFFFF, so a failed creation must
// never find a real object under it.
CK_OBJECT_HANDLE ZergoToken::NextObjectHandle() {
    CK_OBJECT_HANDLE h = nextObject_++;
    if (h == 0xFFFF) h = nextObject_++;
    return h;
}

void ZergoToken::JoinWorker(std::unique_lock<std::mutex>& lock, Session& session) {
    if (!session.worker.joinable()) return;
    std::thread worker = std::move(session.worker);
    lock.unlock();  // the worker takes the lock to post its result
    worker.join();
    lock.lock();
}

CK_RV ZergoToken::OpenSession(CK_SLOT_ID slotID, CK_FLAGS flags, CK_SESSION_HANDLE* phSession) {
    if (slotID != 0) return CKR_SLOT_ID_INVALID;
    if (!phSession) return CKR_ARGUMENTS_BAD;
    std::lock_guard lock(mutex_);
    auto session = std::make_unique<Session>();
    session->parallel = (flags & CKF_SERIAL_SESSION) == 0;
    const CK_SESSION_HANDLE handle = nextSession_++;
    sessions_.emplace(handle, std::move(session));
    *phSession = handle;
    return CKR_OK;
}

CK_RV ZergoToken::CreateObject(CK_SESSION_HANDLE hSession, const CK_ATTRIBUTE* pTemplate, CK_USHORT usCount,
                               CK_OBJECT_HANDLE* phObject) {
    std::lock_guard lock(mutex_);
    Session* session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    if ((!pTemplate && usCount) || !phObject) return CKR_ARGUMENTS_BAD;

    Object object;
    for (CK_USHORT i = 0; i < usCount; ++i) {
        const CK_ATTRIBUTE& a = pTemplate[i];
        if (!KnownAttributes().count(a.type)) return CKR_ATTRIBUTE_TYPE_INVALID;
        if (!a.pValue && a.usValueLen) return CKR_ARGUMENTS_BAD;
        const auto* bytes = static_cast<const std::uint8_t*>(a.pValue);
        std::vector<std::uint8_t> value(bytes, bytes + (bytes ? a.usValueLen : 0));
        if (IsFlagAttribute(a.type) && value.size() != 1) return CKR_ATTRIBUTE_VALUE_INVALID;
        object.attributes[a.type] = std::move(value);
    }
    const auto has = [&](CK_ATTRIBUTE_TYPE t) { return object.attributes.count(t) != 0; };
    if (!has(CKA_CLASS) || !has(CKA_KEY_TYPE) || !has(CKA_MODULUS)) return CKR_TEMPLATE_INCOMPLETE;
    const auto objectClass = ShortValue(object.attributes[CKA_CLASS]);
    const auto keyType = ShortValue(object.attributes[CKA_KEY_TYPE]);
    if (!objectClass || (*objectClass != CKO_PUBLIC_KEY && *objectClass != CKO_PRIVATE_KEY))
        return CKR_ATTRIBUTE_VALUE_INVALID;
    if (!keyType || *keyType != CKK_RSA) return CKR_ATTRIBUTE_VALUE_INVALID;
    if (*objectClass == CKO_PUBLIC_KEY && !has(CKA_PUBLIC_EXPONENT)) return CKR_TEMPLATE_INCOMPLETE;
    if (*objectClass == CKO_PRIVATE_KEY && !has(CKA_PRIVATE_EXPONENT)) return CKR_TEMPLATE_INCOMPLETE;
    object.objectClass = *objectClass;
    object.tokenObject = has(CKA_TOKEN) && object.attributes[CKA_TOKEN][0] != 0;
    object.owner = hSession;

    const CK_OBJECT_HANDLE handle = NextObjectHandle();
    objects_.emplace(handle, std::move(object));
    *phObject = handle;
    if (!session->busy) session->status = CKR_OK;
    return CKR_OK;
}

CK_RV ZergoToken::EncryptInit(CK_SESSION_HANDLE hSession, const CK_MECHANISM* pMechanism, CK_OBJECT_HANDLE hKey) {
    std::lock_guard lock(mutex_);
    Session* session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    if (session->busy) return CKR_OPERATION_ACTIVE;
    session->encryption.reset();
    session->status = CKR_OK;
    if (!pMechanism) return CKR_ARGUMENTS_BAD;
    if (pMechanism->mechanism != CKM_RSA_X_509) return CKR_MECHANISM_INVALID;
    auto it = objects_.find(hKey);
    if (it == objects_.end()) return CKR_KEY_HANDLE_INVALID;
    Object& key = it->second;
    if (key.objectClass != CKO_PUBLIC_KEY) return CKR_KEY_TYPE_INCONSISTENT;
    if (auto enc = key.attributes.find(CKA_ENCRYPT); enc != key.attributes.end() && enc->second[0] == 0)
        return CKR_KEY_FUNCTION_NOT_PERMITTED;

    // The size is the modulus value's bit length; the modulus as given may not
    // be longer than the largest size either, because the encryption writes
    // that many bytes.
    const std::vector<std::uint8_t>& modulus = key.attributes[CKA_MODULUS];
    const std::size_t bits = BigNumber(modulus).Bits();
    const std::size_t rounded = (bits + 63) / 64 * 64;
    if (rounded < kMinModulusBits || rounded > kMaxModulusBits || modulus.size() * 8 > kMaxModulusBits)
        return CKR_KEY_SIZE_RANGE;
    session->encryption = PreparedEncryption{modulus, key.attributes[CKA_PUBLIC_EXPONENT]};
    return CKR_OK;
}

CK_RV ZergoToken::Encrypt(CK_SESSION_HANDLE hSession, const std::uint8_t* pData, CK_USHORT usDataLen,
                          std::uint8_t* pEncryptedData, CK_USHORT* pusEncryptedDataLen) {
    std::unique_lock lock(mutex_);
    Session* session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    if (session->busy) return CKR_OPERATION_ACTIVE;
    session->status = CKR_OK;
    if (!session->encryption) return CKR_OPERATION_NOT_INITIALIZED;
    // One encryption per init, whatever its outcome.
    PreparedEncryption key = std::move(*session->encryption);
    session->encryption.reset();
    if ((!pData && usDataLen) || !pEncryptedData || !pusEncryptedDataLen) return CKR_ARGUMENTS_BAD;

    // The output is as long as the modulus as it was given, leading zero bytes
    // included; shorter data stands right-aligned in a block of that length.
    const std::size_t length = key.modulus.size();
    if (usDataLen > length) return CKR_DATA_LEN_RANGE;
    std::vector<std::uint8_t> data(length - usDataLen, 0);
    data.insert(data.end(), pData, pData + usDataLen);

    if (!session->parallel || length <= options_.immediateModulusBytes) {
        if (IsNotBelow(data, key.modulus)) return CKR_DATA_INVALID;
        const auto out = ModularPower(data, key.exponent, key.modulus, length);
        std::copy(out.begin(), out.end(), pEncryptedData);
        *pusEncryptedDataLen = static_cast<CK_USHORT>(length);
        return CKR_OK;
    }

    JoinWorker(lock, *session);  // the previous worker has posted its result already
    session->busy = true;
    session->status = CKR_FUNCTION_PARALLEL;
    session->worker = std::thread(
        [this, session, key = std::move(key), data = std::move(data), length, pEncryptedData, pusEncryptedDataLen] {
            if (options_.workerStartHook) options_.workerStartHook();
            CK_RV result = CKR_OK;
            std::vector<std::uint8_t> out;
            if (IsNotBelow(data, key.modulus)) {
                result = CKR_DATA_INVALID;
            } else {
                try {
                    out = ModularPower(data, key.exponent, key.modulus, length);
                } catch (const std::exception&) {
                    result = CKR_GENERAL_ERROR;
                }
            }
            std::lock_guard workerLock(mutex_);
            if (result == CKR_OK) {
                std::copy(out.begin(), out.end(), pEncryptedData);
                *pusEncryptedDataLen = static_cast<CK_USHORT>(length);
            }
            session->status = result;
            session->busy = false;
        });
    return CKR_FUNCTION_PARALLEL;
}

CK_RV ZergoToken::GetFunctionStatus(CK_SESSION_HANDLE hSession) {
    std::lock_guard lock(mutex_);
    Session* session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    if (!session->parallel) return CKR_FUNCTION_NOT_PARALLEL;
    return session->status;
}

CK_RV ZergoToken::CloseSession(CK_SESSION_HANDLE hSession) {
    std::unique_lock lock(mutex_);
    Session* session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    JoinWorker(lock, *session);
    // Another thread may have closed it while the lock was released.
    auto it = sessions_.find(hSession);
    if (it == sessions_.end()) return CKR_SESSION_HANDLE_INVALID;
    std::erase_if(objects_,
                  [&](const auto& entry) { return !entry.second.tokenObject && entry.second.owner == hSession; });
    sessions_.erase(it);
    return CKR_OK;
}

std::size_t ZergoToken::ObjectCount() const {
    std::lock_guard lock(mutex_);
    return objects_.size();
}

std::size_t ZergoToken::SessionCount() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

}  // namespace Zergo
