// Before C_Initialize there is no token module: every function says so and
// touches nothing. A binary of its own, so that no other test has made the
// module first.
#include <gtest/gtest.h>

#include "token/Cryptoki.h"

TEST(CryptokiBeforeInitialize, EveryFunctionReportsTheMissingModule) {
    CK_SESSION_HANDLE s = 0;
    EXPECT_EQ(C_OpenSession(0, CKF_RW_SESSION, nullptr, nullptr, &s), CKR_CRYPTOKI_NOT_INITIALIZED);
    EXPECT_EQ(s, 0u);
    CK_OBJECT_HANDLE h = 0xFFFF;
    EXPECT_EQ(C_CreateObject(1, nullptr, 0, &h), CKR_CRYPTOKI_NOT_INITIALIZED);
    EXPECT_EQ(h, 0xFFFFu);
    CK_MECHANISM m = {CKM_RSA_X_509, nullptr, 0};
    EXPECT_EQ(C_EncryptInit(1, &m, 1), CKR_CRYPTOKI_NOT_INITIALIZED);
    std::uint8_t data[32] = {}, out[32] = {};
    CK_USHORT len = 123;
    EXPECT_EQ(C_Encrypt(1, data, 32, out, &len), CKR_CRYPTOKI_NOT_INITIALIZED);
    EXPECT_EQ(len, 123);
    EXPECT_EQ(C_GetFunctionStatus(1), CKR_CRYPTOKI_NOT_INITIALIZED);
    EXPECT_EQ(C_CloseSession(1), CKR_CRYPTOKI_NOT_INITIALIZED);
    EXPECT_EQ(ZergoToken_ObjectCount(), 0u);

    EXPECT_EQ(C_Initialize(nullptr), CKR_OK);
    EXPECT_EQ(C_OpenSession(0, CKF_RW_SESSION, nullptr, nullptr, &s), CKR_OK);
    EXPECT_NE(s, 0u);
    EXPECT_EQ(C_CloseSession(s), CKR_OK);
}
