// What other threads share with one JavaScript environment about the
// caller Buffers they borrowed from it: the buffer release channel, a
// thread-safe function through which they hand back the host references
// that keep those Buffers alive, and the lease under which they may read the
// Buffers' memory.
//
// Each environment has its own channel, created at its registration, so a
// reference always returns to the thread and environment it came from. The
// channel closes when the environment is torn down (its cleanup hook, or the
// host finalizing the thread-safe function, whichever comes first). Closing
// waits for reads in progress, because the host frees the memory of the
// environment's Buffers right after; from then on reads are refused and
// releases do nothing (the references go away with the environment).
#pragma once

#include <node_api.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <vector>

namespace tagsmith::binding {

class ReleaseChannel {
 public:
  // Creates the channel of `env`. A failing step is thrown into the
  // environment and the following steps still run; the channel then stays
  // without a thread-safe function and off-thread releases do nothing.
  static std::shared_ptr<ReleaseChannel> create(napi_env env);

  // Copies borrowed bytes of this environment, from any thread. Nothing when
  // the environment is gone (its memory with it).
  std::optional<std::vector<uint8_t>> copy_borrowed(std::span<const uint8_t> bytes);

  // Runs `read` over borrowed bytes of this environment, from any thread,
  // under the lease that keeps the environment from freeing them meanwhile
  // (its teardown waits). Nothing when the environment is gone.
  template <class Read>
  auto read_borrowed(std::span<const uint8_t> bytes, Read&& read)
      -> std::optional<decltype(read(bytes))> {
    std::shared_lock lock(lock_);
    if (closed_) return std::nullopt;
    return read(bytes);
  }

  // Hands a reference to the environment's JavaScript thread; does nothing
  // once the channel is closed. Never throws.
  void post(napi_ref reference) noexcept;
  bool closed() noexcept;

 private:
  static void finalize(napi_env env, void* finalize_data, void* hint);
  static void close_at_cleanup(void* data);
  static void release_on_javascript_thread(napi_env env, napi_value js_callback, void* context,
                                           void* data);
  void close() noexcept;

  // Shared by reads and posts, exclusive for closing.
  std::shared_mutex lock_;
  bool closed_ = false;
  napi_threadsafe_function function_ = nullptr;
};

// Releases one host reference that keeps a caller's Buffer of `env` alive,
// from any thread: at once on a JavaScript thread, through the channel of
// its environment elsewhere. A closed channel means the environment is gone
// and the reference with it. Never throws.
void release_buffer_reference(ReleaseChannel* channel, napi_env env, napi_ref reference) noexcept;

}  // namespace tagsmith::binding
