// The Cryptoki functions over one token module per process.
//
// Cryptoki is a C interface whose module is process-wide by definition: the
// first C_Initialize creates it and nothing in the tool ends it, so it lives
// until the process ends and keeps its token objects between sessions.
#include <memory>
#include <mutex>

#include "token/Cryptoki.h"
#include "token/ZergoToken.h"

namespace {

std::mutex g_moduleMutex;
std::unique_ptr<Zergo::ZergoToken> g_module;

Zergo::ZergoToken* Module() {
    std::lock_guard lock(g_moduleMutex);
    return g_module.get();
}

}  // namespace

extern "C" {

CK_RV C_Initialize(void* pReserved) {
    if (pReserved) return CKR_ARGUMENTS_BAD;
    std::lock_guard lock(g_moduleMutex);
    if (!g_module) g_module = std::make_unique<Zergo::ZergoToken>();
    return CKR_OK;
}

CK_RV C_OpenSession(CK_SLOT_ID slotID, CK_FLAGS flags, void* /*pApplication*/, CK_NOTIFY /*Notify*/,
                    CK_SESSION_HANDLE* phSession) {
    auto* m = Module();
    return m ? m->OpenSession(slotID, flags, phSession) : CKR_CRYPTOKI_NOT_INITIALIZED;
}

CK_RV C_CreateObject(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE* pTemplate, CK_USHORT usCount,
                     CK_OBJECT_HANDLE* phObject) {
    auto* m = Module();
    return m ? m->CreateObject(hSession, pTemplate, usCount, phObject) : CKR_CRYPTOKI_NOT_INITIALIZED;
}

CK_RV C_EncryptInit(CK_SESSION_HANDLE hSession, CK_MECHANISM* pMechanism, CK_OBJECT_HANDLE hKey) {
    auto* m = Module();
    return m ? m->EncryptInit(hSession, pMechanism, hKey) : CKR_CRYPTOKI_NOT_INITIALIZED;
}

CK_RV C_Encrypt(CK_SESSION_HANDLE hSession, std::uint8_t* pData, CK_USHORT usDataLen, std::uint8_t* pEncryptedData,
                CK_USHORT* pusEncryptedDataLen) {
    auto* m = Module();
    return m ? m->Encrypt(hSession, pData, usDataLen, pEncryptedData, pusEncryptedDataLen)
             : CKR_CRYPTOKI_NOT_INITIALIZED;
}

CK_RV C_GetFunctionStatus(CK_SESSION_HANDLE hSession) {
    auto* m = Module();
    return m ? m->GetFunctionStatus(hSession) : CKR_CRYPTOKI_NOT_INITIALIZED;
}

CK_RV C_CloseSession(CK_SESSION_HANDLE hSession) {
    auto* m = Module();
    return m ? m->CloseSession(hSession) : CKR_CRYPTOKI_NOT_INITIALIZED;
}

CK_ULONG ZergoToken_ObjectCount(void) {
    auto* m = Module();
    return m ? static_cast<CK_ULONG>(m->ObjectCount()) : 0;
}

}  // extern "C"
