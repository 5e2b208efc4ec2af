// A pool task that runs its body guarded (guarded_run.h) and hands the one
// outcome, normal or abnormal, to its sink: exactly once, whatever the body
// does. The sink is reachable before the task is spawned, so its caller can
// finish wiring it up once the task exists.
#pragma once

#include <utility>

#include "runtime/guarded_run.h"
#include "runtime/worker_pool.h"

namespace tagsmith::runtime {

template <class Body, class Sink>
class SettlingTask final : public Task {
 public:
  SettlingTask(Body body, Sink sink) : body_(std::move(body)), sink_(std::move(sink)) {}

  Sink& sink() noexcept { return sink_; }

  void run() override { sink_(run_guarded(std::move(body_))); }

 private:
  Body body_;
  Sink sink_;
};

}  // namespace tagsmith::runtime
