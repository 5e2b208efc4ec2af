/*
 * Runs bodies as SettlingTask objects on a WorkerPool and checks that each sink gets exactly one
 * outcome, a value or a text. The test thread spawns the tasks, the workers call the sinks, and
 * both sides meet in one Received under its mutex. Results are compared after the pool is gone.
 */
#include "runtime/settling_task.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace tagsmith::runtime {
namespace {

// What the sinks of several tasks received, by task.
struct Received {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::vector<std::string>> outcomes;

  // Counts the calls under the lock and accepts more than expected, so a surplus outcome ends the
  // wait and is caught by the later comparison. Gives false after 60 seconds.
  bool wait_for_all(size_t expected_calls) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(60), [&] {
      size_t calls = 0;
      for (const auto& task : outcomes) calls += task.size();
      return calls >= expected_calls;
    });
  }
};

struct RecordingSink {
  // Not owned: the Received must outlive the pool whose tasks call this sink.
  Received* received;
  size_t task;
  void operator()(GuardedOutcome<std::string> outcome) {
    std::lock_guard lock(received->mutex);
    received->outcomes[task].push_back(outcome.index() == 0
                                           ? "value: " + std::get<0>(outcome)
                                           : "abnormal: " + std::string(std::get<1>(outcome)));
    received->changed.notify_all();
  }
};

TEST(SettlingTask, HandsEachBodysOneOutcomeToItsSinkOnThePool) {
  const std::vector<std::pair<std::function<std::string()>, std::string>> bodies = {
      {[] { return std::string("tags"); }, "value: tags"},
      {[]() -> std::string { throw InternalFault("Invariant broken"); },
       "abnormal: Invariant broken"},
      {[]() -> std::string { throw std::out_of_range("index 12"); },
       "abnormal: Panic in async function"},
      {[]() -> std::string { throw "a C string"; }, "abnormal: Panic in async function"},
  };
  Received received;
  // Sized before the first spawn, so sinks can index their own slot without growing the outer
  // vector.
  received.outcomes.resize(bodies.size());
  {
    WorkerPool pool(2);
    for (size_t i = 0; i < bodies.size(); ++i) {
      using Task = SettlingTask<std::function<std::string()>, RecordingSink>;
      pool.spawn(std::make_unique<Task>(bodies[i].first, RecordingSink{&received, i}));
    }
    ASSERT_TRUE(received.wait_for_all(bodies.size()));
  }  // joins the workers: no late second outcome can arrive after this
  for (size_t i = 0; i < bodies.size(); ++i) {
    // Comparing with a one-element vector rejects a missing outcome and a duplicate alike.
    EXPECT_EQ(received.outcomes[i], std::vector<std::string>{bodies[i].second}) << "body " << i;
  }
}

}  // namespace
}  // namespace tagsmith::runtime
