// The batch's sleep and wake protocol under every interleaving of its steps:
// no interleaving leaves a thread asleep with its wake lost.
#include "wake_protocol.h"

#include <gtest/gtest.h>

#include <memory>

#include "interleavings.h"

namespace quickfp {
namespace {

using testing_support::Exploration;
using testing_support::ExploreInterleavings;
using testing_support::ModelSync;
using testing_support::ThreadBodies;

// A worker's loop until there is work or the batch stops, as Claim has it:
// a look at the count, and a sleep while it stays what was seen.
void AwaitWork(Publication<ModelSync>& publication) {
  for (;;) {
    const std::uint64_t seen = publication.Load();
    if (seen != 0) return;
    publication.SleepUnlessChanged(seen);
  }
}

void ExpectNoLostWake(const Exploration& exploration) {
  EXPECT_TRUE(exploration.complete) << exploration.interleavings;
  EXPECT_GT(exploration.interleavings, 10u);
  EXPECT_EQ(exploration.stuck, "")
      << "a thread sleeps for ever after the threads ran in the order "
      << exploration.stuck;
}

TEST(WakeProtocol, AWorkerSleepingAsWorkComesIsWoken) {
  ExpectNoLostWake(ExploreInterleavings([] {
    auto publication = std::make_shared<Publication<ModelSync>>();
    return ThreadBodies{[publication] { publication->Publish(1, 1); },
                        [publication] { AwaitWork(*publication); }};
  }));
}

TEST(WakeProtocol, AWorkerSleepingAsTheBatchStopsIsWoken) {
  ExpectNoLostWake(ExploreInterleavings([] {
    auto publication = std::make_shared<Publication<ModelSync>>();
    return ThreadBodies{[publication] { publication->Stop(); },
                        [publication] { AwaitWork(*publication); }};
  }));
}

TEST(WakeProtocol, TheCallerAwaitingASlotIsWokenByItsWorker) {
  ExpectNoLostWake(ExploreInterleavings([] {
    struct Shared {
      CompletionWake<ModelSync> completion;
      ModelSync::Atomic<bool> done{false};
    };
    auto shared = std::make_shared<Shared>();
    return ThreadBodies{[shared] {
                          shared->completion.Await(
                              0, [&] { return shared->done.load(); });
                        },
                        [shared] {
                          shared->done.store(true);
                          shared->completion.Completed(0);
                        }};
  }));
}

// The explorer itself: a wait that nothing wakes is found.
TEST(WakeProtocol, TheExplorerFindsAWakeThatNeverComes) {
  const Exploration exploration = ExploreInterleavings([] {
    auto word = std::make_shared<ModelSync::Atomic<std::uint32_t>>(0);
    return ThreadBodies{[word] { ModelSync::Wait(*word, 0); },
                        [word] { word->store(1); }};
  });
  EXPECT_NE(exploration.stuck, "");
}

}  // namespace
}  // namespace quickfp
