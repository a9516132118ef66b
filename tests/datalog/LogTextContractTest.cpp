#include "tests/support/LogTextContract.h"
#include "tests/support/FakeLogText.h"

namespace {

LogTextSubject MakeFake() {
    auto fake = std::make_shared<FakeLogText>();
    return {fake, fake.get()};
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Fake, LogTextContract, ::testing::Values(LogTextMaker{"Fake", MakeFake}),
                         LogTextMakerName);
