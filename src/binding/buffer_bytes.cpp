#include "binding/buffer_bytes.h"

#include "binding/environment.h"
#include "binding/js_error.h"
#include "runtime/guarded_run.h"

namespace tagsmith::binding {
namespace {

constexpr const char* kCreateBufferFailure = "Failed to create napi buffer";

// What an external Buffer keeps alive until the host finalizes it: the
// module's vector, or its share of memory that others may share too, and
// its share of what the host was told about it.
struct ExternalMemory {
  std::variant<std::vector<uint8_t>, std::shared_ptr<const void>> keeper;
  std::shared_ptr<void> report;
};

void release_external_memory(napi_env, void*, void* hint) {
  delete static_cast<ExternalMemory*>(hint);
}

// The host counts an external Buffer's bytes towards the garbage collection
// of its heap, but lets some 64 MB of them pile up before it collects: a
// process reading covers would hold that much garbage at its peak. Each
// Buffer is counted at one and a half times its size instead, so that the
// garbage is collected after some 40 MB; collecting more often costs the
// JavaScript thread more than it saves (each collection takes one to two
// milliseconds there, and more on the host's helper threads). Measured with
// 10,000 reads of MP3s with 100 KB covers, one at a time: the peak above the
// idle process is 51 MB so; counted at twice their size 40 MB, with 3 %
// fewer reads per second and 7 % more CPU per read on the JavaScript thread;
// at two and a half times 33 MB, with 7 % fewer reads and 21 % more CPU.
int64_t extra_external_memory(size_t size) noexcept {
  return static_cast<int64_t>(size / 2);
}

// The innermost batch of this thread.
thread_local ExternalMemoryBatch* current_batch = nullptr;

Result<napi_value> copy_into_buffer(napi_env env, std::span<const uint8_t> bytes) {
  napi_value result = nullptr;
  if (napi_status status =
          napi_create_buffer_copy(env, bytes.size(), bytes.data(), nullptr, &result);
      status != napi_ok) {
    return unexpected(host_error(status, kCreateBufferFailure));
  }
  return result;
}

}  // namespace

// What one batch told the host, taken back when the last Buffer of the
// batch (or the batch itself, when it made none) lets go of it: on the
// JavaScript thread, from a finalizer or the batch's end.
struct ExternalMemoryBatch::Report {
  napi_env env = nullptr;
  int64_t reported = 0;
  ~Report() {
    int64_t ignored = 0;
    if (reported != 0) napi_adjust_external_memory(env, -reported, &ignored);
  }
};

ExternalMemoryBatch::ExternalMemoryBatch(napi_env env) noexcept : env_(env), outer_(current_batch) {
  current_batch = this;
}

ExternalMemoryBatch::~ExternalMemoryBatch() {
  current_batch = outer_;
  if (pending_ == 0) return;
  int64_t ignored = 0;
  if (napi_adjust_external_memory(env_, pending_, &ignored) == napi_ok) {
    report_->reported = pending_;
  }
}

ExternalMemoryBatch& ExternalMemoryBatch::outermost() noexcept {
  ExternalMemoryBatch* batch = this;
  for (ExternalMemoryBatch* outer = outer_; outer != nullptr; outer = outer->outer_) {
    if (outer->env_ == env_) batch = outer;
  }
  return *batch;
}

std::shared_ptr<void> ExternalMemoryBatch::share() {
  ExternalMemoryBatch& batch = outermost();
  if (!batch.report_) {
    batch.report_ = std::make_shared<Report>();
    batch.report_->env = env_;
  }
  return batch.report_;
}

void ExternalMemoryBatch::count(size_t size) noexcept {
  outermost().pending_ += extra_external_memory(size);
}

BufferBytes::BufferBytes(BufferBytes&& other) noexcept : storage_(std::move(other.storage_)) {
  other.storage_.emplace<0>();
}

BufferBytes& BufferBytes::operator=(BufferBytes&& other) noexcept {
  if (this != &other) {
    reset();
    storage_ = std::move(other.storage_);
    other.storage_.emplace<0>();
  }
  return *this;
}

std::span<const uint8_t> BufferBytes::bytes() const noexcept {
  if (const auto* borrowed = std::get_if<Borrowed>(&storage_)) {
    return {borrowed->data, borrowed->length};
  }
  if (const auto* shared = std::get_if<Shared>(&storage_)) return shared->view;
  return *std::get_if<std::vector<uint8_t>>(&storage_);
}

std::vector<uint8_t> BufferBytes::into_vector() && {
  if (auto* owned = std::get_if<std::vector<uint8_t>>(&storage_)) {
    std::vector<uint8_t> bytes = std::move(*owned);
    owned->clear();
    return bytes;
  }
  if (const auto* shared = std::get_if<Shared>(&storage_)) {
    std::vector<uint8_t> bytes(shared->view.begin(), shared->view.end());
    reset();
    return bytes;
  }
  auto& borrowed = *std::get_if<Borrowed>(&storage_);
  const std::span<const uint8_t> view(borrowed.data, borrowed.length);
  std::optional<std::vector<uint8_t>> copy;
  if (borrowed.channel) {
    copy = borrowed.channel->copy_borrowed(view);
  } else {
    copy.emplace(view.begin(), view.end());
  }
  reset();
  // The environment is gone, and the caller's memory with it; so is the
  // promise that would have received the result.
  if (!copy) throw runtime::InternalFault("The Buffer's environment is gone");
  return std::move(*copy);
}

void BufferBytes::reset() noexcept {
  if (auto* borrowed = std::get_if<Borrowed>(&storage_)) {
    Borrowed released = std::move(*borrowed);
    storage_.emplace<0>();
    release_buffer_reference(released.channel.get(), released.env, released.reference);
    return;
  }
  storage_.emplace<0>();
}

Result<BufferBytes> buffer_from_js(napi_env env, napi_value value) {
  napi_ref reference = nullptr;
  if (napi_status status = napi_create_reference(env, value, 1, &reference); status != napi_ok) {
    return unexpected(host_error(status, "Failed to create reference from Buffer"));
  }
  // From here on the reference belongs to the view, which releases it on
  // every path.
  BufferBytes view(BufferBytes::Borrowed{env, reference, nullptr, 0, release_channel_of(env)});
  // Node.js 18 aborts the process when napi_get_buffer_info is given
  // anything but a Buffer (later versions answer napi_invalid_arg), so ask
  // first and answer as they do.
  bool is_buffer = false;
  if (napi_status status = napi_is_buffer(env, value, &is_buffer);
      status != napi_ok || !is_buffer) {
    return unexpected(host_error(status == napi_ok ? napi_invalid_arg : status,
                                 "Failed to get Buffer pointer and length"));
  }
  void* data = nullptr;
  size_t length = 0;
  if (napi_status status = napi_get_buffer_info(env, value, &data, &length); status != napi_ok) {
    return unexpected(host_error(status, "Failed to get Buffer pointer and length"));
  }
  auto& borrowed = std::get<BufferBytes::Borrowed>(view.storage_);
  if (data != nullptr && length > 0) {
    borrowed.data = static_cast<const uint8_t*>(data);
    borrowed.length = length;
  }
  return view;
}

Result<napi_value> buffer_to_js(napi_env env, BufferBytes bytes) {
  if (bytes.size() == 0) {
    napi_value result = nullptr;
    void* data = nullptr;
    if (napi_status status = napi_create_buffer(env, 0, &data, &result); status != napi_ok) {
      return unexpected(host_error(status, kCreateBufferFailure));
    }
    return result;
  }
  if (bytes.is_borrowed()) return copy_into_buffer(env, bytes.bytes());

  // The memory stays where it is; the Buffer views it.
  const std::span<const uint8_t> view = bytes.bytes();
  ExternalMemoryBatch batch(env);
  auto owned = std::make_unique<ExternalMemory>();
  owned->report = batch.share();
  if (auto* shared = std::get_if<BufferBytes::Shared>(&bytes.storage_)) {
    owned->keeper.emplace<1>(std::move(shared->owner));
  } else {
    owned->keeper.emplace<0>(std::move(bytes).into_vector());
  }
  bytes.reset();
  // The module's bytes are JavaScript's to change from now on.
  void* data = const_cast<uint8_t*>(view.data());
  napi_value result = nullptr;
  const napi_status status = napi_create_external_buffer(
      env, view.size(), data, release_external_memory, owned.get(), &result);
  if (status == napi_ok) {
    batch.count(view.size());
    static_cast<void>(owned.release());  // released by the Buffer's finalizer
    return result;
  }
  if (status == napi_no_external_buffers_allowed) return copy_into_buffer(env, view);
  // Refused before the host took anything over: an exception is pending, or
  // the environment can no longer run JavaScript (a worker thread that is
  // being terminated while its results arrive). The memory is still ours.
  if (status == napi_pending_exception || status == napi_cannot_run_js ||
      status == napi_invalid_arg) {
    return unexpected(host_error(status, kCreateBufferFailure));
  }
  // On other failures the host may already have run the finalizer; leaking
  // the memory is the only safe choice.
  static_cast<void>(owned.release());
  return unexpected(host_error(status, kCreateBufferFailure));
}

}  // namespace tagsmith::binding
