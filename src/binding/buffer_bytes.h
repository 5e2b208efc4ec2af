// The bytes of a Buffer: borrowed from a caller's JavaScript Buffer (a view
// kept alive by a host reference, read in place also from worker threads),
// or the module's own: a byte vector, or a view of memory that a shared
// owner keeps alive (a picture inside the buffer its tag was read into).
#pragma once

#include <node_api.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "binding/error.h"
#include "binding/release_channel.h"
#include "runtime/guarded_run.h"

namespace tagsmith::binding {

class BufferBytes {
 public:
  // Owned and empty.
  BufferBytes() noexcept = default;
  explicit BufferBytes(std::vector<uint8_t> owned) noexcept : storage_(std::move(owned)) {}
  // The module's bytes `view`, inside memory that `owner` keeps alive. They
  // become the memory of the Buffer made of them: nobody else may read or
  // change them after buffer_to_js, since JavaScript may write to them.
  BufferBytes(std::shared_ptr<const void> owner, std::span<const uint8_t> view) noexcept
      : storage_(Shared{std::move(owner), view}) {}

  BufferBytes(BufferBytes&& other) noexcept;
  BufferBytes& operator=(BufferBytes&& other) noexcept;
  BufferBytes(const BufferBytes&) = delete;
  BufferBytes& operator=(const BufferBytes&) = delete;
  // A borrowed view releases its reference, whatever the thread.
  ~BufferBytes() { reset(); }

  bool is_borrowed() const noexcept { return storage_.index() == 1; }
  // The bytes in place. Borrowed bytes may be read so only on the JavaScript
  // thread of their environment; other threads copy them with into_vector().
  std::span<const uint8_t> bytes() const noexcept;
  size_t size() const noexcept { return bytes().size(); }

  // The bytes as the module's own vector: moved out of an owned vector,
  // copied out of shared memory or of a borrowed view, whose reference is
  // then released. Copying from an environment that is being torn down
  // raises an InternalFault (the memory is gone); the copy never reads freed
  // memory.
  std::vector<uint8_t> into_vector() &&;

  // Runs `read` over the bytes in place, from any thread, without a copy:
  // owned bytes directly, borrowed ones under their environment's lease
  // (an InternalFault when the environment is gone). `read` must not keep a
  // view of the bytes past its return; the caller must not change a
  // borrowed Buffer meanwhile, as for every call that reads one.
  template <class Read>
  auto read_in_place(Read&& read) const -> decltype(read(std::span<const uint8_t>()));

  // Drops the bytes now (releases a borrowed reference); leaves owned, empty
  // bytes behind.
  void reset() noexcept;

 private:
  struct Borrowed {
    napi_env env = nullptr;
    napi_ref reference = nullptr;
    const uint8_t* data = nullptr;
    size_t length = 0;
    std::shared_ptr<ReleaseChannel> channel;
  };

  struct Shared {
    std::shared_ptr<const void> owner;
    std::span<const uint8_t> view;
  };

  explicit BufferBytes(Borrowed borrowed) noexcept : storage_(std::move(borrowed)) {}
  friend Result<BufferBytes> buffer_from_js(napi_env env, napi_value value);
  friend Result<napi_value> buffer_to_js(napi_env env, BufferBytes bytes);

  std::variant<std::vector<uint8_t>, Borrowed, Shared> storage_;
};

template <class Read>
auto BufferBytes::read_in_place(Read&& read) const -> decltype(read(std::span<const uint8_t>())) {
  const Borrowed* borrowed = std::get_if<Borrowed>(&storage_);
  if (borrowed == nullptr || !borrowed->channel) return read(bytes());
  auto outcome = borrowed->channel->read_borrowed(bytes(), std::forward<Read>(read));
  if (!outcome) throw runtime::InternalFault("The Buffer's environment is gone");
  return std::move(*outcome);
}

// The Buffer argument conversion: a borrowed view of the value's memory,
// with no copy. Fails for values that are not referenceable objects and for
// objects that are not buffers (then the reference is released at once).
Result<BufferBytes> buffer_from_js(napi_env env, napi_value value);

// The Buffer result conversion. The module's bytes become an external
// Buffer over their memory (freed, or given back to whatever shares it,
// when the Buffer is collected); where the host forbids external buffers
// they are copied. Zero bytes give a new empty Buffer.
Result<napi_value> buffer_to_js(napi_env env, BufferBytes bytes);

// The external Buffers made on this thread while a batch lives (the
// pictures of one record) are reported to the host's garbage collector
// together, by one adjustment of its external memory when the batch ends,
// and taken back by one more when the last of them is collected: each
// adjustment may start or advance the host's marking. Batches nest; an
// inner one joins the outermost batch of the same environment. Only for
// the JavaScript thread of `env`, on the stack.
class ExternalMemoryBatch {
 public:
  explicit ExternalMemoryBatch(napi_env env) noexcept;
  ~ExternalMemoryBatch();
  ExternalMemoryBatch(const ExternalMemoryBatch&) = delete;
  ExternalMemoryBatch& operator=(const ExternalMemoryBatch&) = delete;

  // What a Buffer of the batch keeps until it is collected: its share of
  // the batch's report. Never null.
  std::shared_ptr<void> share();
  // Counts a Buffer of `size` bytes, made, into the report.
  void count(size_t size) noexcept;

 private:
  struct Report;

  ExternalMemoryBatch& outermost() noexcept;

  napi_env env_;
  ExternalMemoryBatch* outer_;
  std::shared_ptr<Report> report_;
  int64_t pending_ = 0;
};

}  // namespace tagsmith::binding
