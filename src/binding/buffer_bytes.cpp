#include "binding/buffer_bytes.h"

#include "binding/environment.h"
#include "binding/js_error.h"
#include "runtime/guarded_run.h"

namespace tagsmith::binding {
namespace {

constexpr const char* kCreateBufferFailure = "Failed to create napi buffer";

void free_vector(napi_env, void*, void* hint) {
  delete static_cast<std::vector<uint8_t>*>(hint);
}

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
  return *std::get_if<std::vector<uint8_t>>(&storage_);
}

std::vector<uint8_t> BufferBytes::into_vector() && {
  if (auto* owned = std::get_if<std::vector<uint8_t>>(&storage_)) {
    std::vector<uint8_t> bytes = std::move(*owned);
    owned->clear();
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
  std::vector<uint8_t>().swap(*std::get_if<std::vector<uint8_t>>(&storage_));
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

  auto owned = std::make_unique<std::vector<uint8_t>>(std::move(bytes).into_vector());
  napi_value result = nullptr;
  const napi_status status = napi_create_external_buffer(env, owned->size(), owned->data(),
                                                         free_vector, owned.get(), &result);
  if (status == napi_ok) {
    static_cast<void>(owned.release());  // freed by the Buffer's finalizer
    return result;
  }
  if (status == napi_no_external_buffers_allowed) return copy_into_buffer(env, *owned);
  // On other failures the host may already have run the finalizer; leaking
  // the vector is the only safe choice.
  static_cast<void>(owned.release());
  return unexpected(host_error(status, kCreateBufferFailure));
}

}  // namespace tagsmith::binding
