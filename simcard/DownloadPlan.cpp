#include "simcard/DownloadPlan.h"

#include <exception>

#include "simcard/CardCommandSet.h"

namespace TavroServer {

DownloadPlan PlanDownload(const TextHolder& script, const std::string& csTestFile, const CommandKindLookup& isInput,
                          const std::string& csVersion) {
    DownloadPlan plan;
    auto firstFailure = [&plan](const std::string& text) {
        if (plan.FailureText.empty()) plan.FailureText = text;
    };
    plan.TestFile = EncodeTestFile(script, csTestFile, isInput);
    firstFailure(plan.TestFile.FailureText);

    plan.Keys = ReadCardKeyLines(script);
    firstFailure(KeyLinesProblem(plan.Keys, csVersion, true));
    plan.csIntAuthOffsetCommand = IntAuthOffsetCommand(plan.TestFile.csIntAuthDataOffset, true);

    plan.DES = ReadCardDESValues(script);
    firstFailure(CheckCardDESValues(plan.DES));

    plan.TestMode = TestModeByte(script);
    try {
        plan.csNameCommand = TestFileNameCommand(csTestFile, plan.TestMode);
    } catch (const std::exception& e) {
        firstFailure(std::string(CardCommand::kWriteTestFileName) + " Sending csTestFile\n" + e.what());
    }

    plan.Templates = FindOutcomeTemplates(script);
    firstFailure(OutcomeTemplatesProblem(plan.Templates));
    return plan;
}

}  // namespace TavroServer
