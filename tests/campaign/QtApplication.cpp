// Qt SQL finds its drivers through the application object: one for the whole
// test program, made before the first test and gone before the program's
// statics are, which Qt's own statics need.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

namespace {

class QtApplication : public testing::Environment {
public:
    void SetUp() override { m_App = std::make_unique<QCoreApplication>(m_Argc, m_Argv); }
    void TearDown() override { m_App.reset(); }

private:
    int m_Argc = 1;
    char m_Name[16] = "campaign_tests";
    char* m_Argv[2] = {m_Name, nullptr};
    std::unique_ptr<QCoreApplication> m_App;
};

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(new QtApplication);

}  // namespace
