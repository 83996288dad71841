#pragma once
// The Cryptoki (PKCS#11) version 1.0 interface as the server library calls
// the Zergo software token through it: the types, values and seven functions
// it uses, written from the standard's definitions.
//
// Version 1.0 is the 16-bit generation of the interface: return values,
// lengths and type codes are 16 bits wide, handles and flags 32 bits. The
// records below keep that layout, so a template built for the old token is
// built the same way here.
#include <cstdint>

typedef std::uint16_t CK_RV;
typedef std::uint16_t CK_USHORT;
typedef std::uint32_t CK_ULONG;
typedef std::uint32_t CK_SLOT_ID;
typedef std::uint32_t CK_SESSION_HANDLE;
typedef std::uint32_t CK_OBJECT_HANDLE;
typedef std::uint32_t CK_FLAGS;
typedef std::uint16_t CK_ATTRIBUTE_TYPE;
typedef std::uint16_t CK_MECHANISM_TYPE;
typedef std::uint16_t CK_OBJECT_CLASS;
typedef std::uint16_t CK_KEY_TYPE;
typedef std::uint8_t CK_BBOOL;
typedef std::uint16_t CK_NOTIFICATION;

// One attribute of a template: its type, where its value lies, how long it is.
struct CK_ATTRIBUTE {
    CK_ATTRIBUTE_TYPE type;
    void* pValue;
    CK_USHORT usValueLen;
};

// A mechanism and its parameter (none for raw RSA).
struct CK_MECHANISM {
    CK_MECHANISM_TYPE mechanism;
    void* pParameter;
    CK_USHORT usParameterLen;
};

// The callback a session may be opened with; the tool never passes one.
typedef CK_RV (*CK_NOTIFY)(CK_SESSION_HANDLE hSession, CK_NOTIFICATION event, void* pApplication);

// Return values.
inline constexpr CK_RV CKR_OK = 0x0000;
inline constexpr CK_RV CKR_SLOT_ID_INVALID = 0x0003;
inline constexpr CK_RV CKR_GENERAL_ERROR = 0x0005;
inline constexpr CK_RV CKR_ARGUMENTS_BAD = 0x0007;
inline constexpr CK_RV CKR_ATTRIBUTE_TYPE_INVALID = 0x0012;
inline constexpr CK_RV CKR_ATTRIBUTE_VALUE_INVALID = 0x0013;
inline constexpr CK_RV CKR_DATA_INVALID = 0x0020;
inline constexpr CK_RV CKR_DATA_LEN_RANGE = 0x0021;
inline constexpr CK_RV CKR_FUNCTION_NOT_PARALLEL = 0x0051;
inline constexpr CK_RV CKR_FUNCTION_PARALLEL = 0x0052;
inline constexpr CK_RV CKR_KEY_HANDLE_INVALID = 0x0060;
inline constexpr CK_RV CKR_KEY_SIZE_RANGE = 0x0062;
inline constexpr CK_RV CKR_KEY_TYPE_INCONSISTENT = 0x0063;
inline constexpr CK_RV CKR_KEY_FUNCTION_NOT_PERMITTED = 0x0068;
inline constexpr CK_RV CKR_MECHANISM_INVALID = 0x0070;
inline constexpr CK_RV CKR_OPERATION_ACTIVE = 0x0090;
inline constexpr CK_RV CKR_OPERATION_NOT_INITIALIZED = 0x0091;
inline constexpr CK_RV CKR_SESSION_HANDLE_INVALID = 0x00B3;
inline constexpr CK_RV CKR_TEMPLATE_INCOMPLETE = 0x00D0;
inline constexpr CK_RV CKR_CRYPTOKI_NOT_INITIALIZED = 0x0190;

// Session flags.
inline constexpr CK_FLAGS CKF_RW_SESSION = 0x0002;
inline constexpr CK_FLAGS CKF_SERIAL_SESSION = 0x0004;

// Object classes and key types.
inline constexpr CK_OBJECT_CLASS CKO_PUBLIC_KEY = 2;
inline constexpr CK_OBJECT_CLASS CKO_PRIVATE_KEY = 3;
inline constexpr CK_KEY_TYPE CKK_RSA = 0;

// Attribute types.
inline constexpr CK_ATTRIBUTE_TYPE CKA_CLASS = 0x0000;
inline constexpr CK_ATTRIBUTE_TYPE CKA_TOKEN = 0x0001;
inline constexpr CK_ATTRIBUTE_TYPE CKA_LABEL = 0x0003;
inline constexpr CK_ATTRIBUTE_TYPE CKA_KEY_TYPE = 0x0100;
inline constexpr CK_ATTRIBUTE_TYPE CKA_ENCRYPT = 0x0104;
inline constexpr CK_ATTRIBUTE_TYPE CKA_DECRYPT = 0x0105;
inline constexpr CK_ATTRIBUTE_TYPE CKA_WRAP = 0x0106;
inline constexpr CK_ATTRIBUTE_TYPE CKA_UNWRAP = 0x0107;
inline constexpr CK_ATTRIBUTE_TYPE CKA_SIGN = 0x0108;
inline constexpr CK_ATTRIBUTE_TYPE CKA_VERIFY = 0x010A;
inline constexpr CK_ATTRIBUTE_TYPE CKA_MODULUS = 0x0120;
inline constexpr CK_ATTRIBUTE_TYPE CKA_PUBLIC_EXPONENT = 0x0122;
inline constexpr CK_ATTRIBUTE_TYPE CKA_PRIVATE_EXPONENT = 0x0123;
inline constexpr CK_ATTRIBUTE_TYPE CKA_PRIME_1 = 0x0124;
inline constexpr CK_ATTRIBUTE_TYPE CKA_PRIME_2 = 0x0125;
inline constexpr CK_ATTRIBUTE_TYPE CKA_EXPONENT_1 = 0x0126;
inline constexpr CK_ATTRIBUTE_TYPE CKA_EXPONENT_2 = 0x0127;
inline constexpr CK_ATTRIBUTE_TYPE CKA_COEFFICIENT = 0x0128;

// Mechanisms.
inline constexpr CK_MECHANISM_TYPE CKM_RSA_X_509 = 0x0003;

// The token library exports its functions and nothing else.
#if defined(_WIN32)
#ifdef ZERGO_TOKEN_BUILDING
#define ZERGO_TOKEN_EXPORT __declspec(dllexport)
#else
#define ZERGO_TOKEN_EXPORT __declspec(dllimport)
#endif
#else
#define ZERGO_TOKEN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// Creates the token module on the first call; every later call returns CKR_OK
// and keeps the same module. pReserved must be null.
ZERGO_TOKEN_EXPORT CK_RV C_Initialize(void* pReserved);

// A session on the token in slot 0. Without CKF_SERIAL_SESSION in flags the
// session is parallel: its encryptions run on a worker thread of the token.
ZERGO_TOKEN_EXPORT CK_RV C_OpenSession(CK_SLOT_ID slotID, CK_FLAGS flags, void* pApplication, CK_NOTIFY Notify,
                                       CK_SESSION_HANDLE* phSession);

// An object from a template of usCount attributes; its handle goes to *phObject.
ZERGO_TOKEN_EXPORT CK_RV C_CreateObject(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE* pTemplate, CK_USHORT usCount,
                                        CK_OBJECT_HANDLE* phObject);

// Prepares one encryption with the public key hKey.
ZERGO_TOKEN_EXPORT CK_RV C_EncryptInit(CK_SESSION_HANDLE hSession, CK_MECHANISM* pMechanism, CK_OBJECT_HANDLE hKey);

// Enciphers usDataLen bytes. In a parallel session the token copies the data,
// returns CKR_FUNCTION_PARALLEL at once and its worker later writes the
// modulus length of bytes to pEncryptedData and that length to
// *pusEncryptedDataLen; both must stay valid until the worker has ended.
ZERGO_TOKEN_EXPORT CK_RV C_Encrypt(CK_SESSION_HANDLE hSession, std::uint8_t* pData, CK_USHORT usDataLen,
                                   std::uint8_t* pEncryptedData, CK_USHORT* pusEncryptedDataLen);

// In a parallel session: CKR_FUNCTION_PARALLEL while the worker runs, then the
// result of the function it ran, until another function of the session ends.
ZERGO_TOKEN_EXPORT CK_RV C_GetFunctionStatus(CK_SESSION_HANDLE hSession);

// Ends a session after its worker has finished. Token objects stay.
ZERGO_TOKEN_EXPORT CK_RV C_CloseSession(CK_SESSION_HANDLE hSession);

// Not part of Cryptoki: the number of objects the module holds (0 before
// C_Initialize), for tests and diagnostics.
ZERGO_TOKEN_EXPORT CK_ULONG ZergoToken_ObjectCount(void);

}  // extern "C"
