#include "engine/io/block_pool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TAGSMITH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAGSMITH_ASAN 1
#endif
#endif

#if defined(TAGSMITH_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace tagsmith::engine {
namespace {

using Clock = std::chrono::steady_clock;

size_t page_size() noexcept {
  static const size_t size = [] {
    const long reported = ::sysconf(_SC_PAGESIZE);
    return reported > 0 ? static_cast<size_t>(reported) : size_t{4096};
  }();
  return size;
}

// Under AddressSanitizer the bytes of a block that no buffer may touch (past
// the end of the buffer it serves, or all of it while the pool keeps it) are
// marked, so that a read beyond a tag or of released memory is reported.
void forbid(const uint8_t* data, size_t length) noexcept {
#if defined(TAGSMITH_ASAN)
  ASAN_POISON_MEMORY_REGION(data, length);
#else
  static_cast<void>(data);
  static_cast<void>(length);
#endif
}

void allow(const uint8_t* data, size_t length) noexcept {
#if defined(TAGSMITH_ASAN)
  ASAN_UNPOISON_MEMORY_REGION(data, length);
#else
  static_cast<void>(data);
  static_cast<void>(length);
#endif
}

// One block of memory from the system, given back with the object. Mapped
// pages go back to the system for certain when they are unmapped, whatever
// the C library's allocator does with freed memory. Under AddressSanitizer
// the block comes from its heap instead, whose guard zones catch a read
// before the block's start.
class Block {
 public:
  explicit Block(size_t capacity) : capacity_(capacity) {
#if defined(TAGSMITH_ASAN)
    data_ = static_cast<uint8_t*>(::operator new(capacity));
#else
    void* address =
        ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<uint8_t*>(address);
#endif
  }
  Block(Block&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), capacity_(std::exchange(other.capacity_, 0)) {}
  Block& operator=(Block&& other) noexcept {
    if (this != &other) {
      release();
      data_ = std::exchange(other.data_, nullptr);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() {
    release();
  }

  uint8_t* data() const noexcept {
    return data_;
  }
  size_t capacity() const noexcept {
    return capacity_;
  }

 private:
  void release() noexcept {
    if (data_ == nullptr) return;
#if defined(TAGSMITH_ASAN)
    allow(data_, capacity_);
    ::operator delete(data_);
#else
    ::munmap(data_, capacity_);
#endif
    data_ = nullptr;
  }

  uint8_t* data_ = nullptr;
  size_t capacity_ = 0;
};

class BlockPool {
 public:
  // Never destroyed: blocks come back from any thread, also while the
  // process exits.
  static BlockPool& instance() {
    static auto* const pool = new BlockPool;
    return *pool;
  }

  // A block of exactly `capacity` bytes: one the pool keeps, or a new one.
  Block take(size_t capacity) {
    {
      std::lock_guard lock(mutex_);
      ++lent_blocks_;
      lent_bytes_ += capacity;
      if (auto found = blocks_.find(capacity); found != blocks_.end() && !found->second.empty()) {
        Block block = std::move(found->second.back().block);
        found->second.pop_back();
        --cached_blocks_;
        cached_bytes_ -= capacity;
        allow(block.data(), capacity);
        return block;
      }
    }
    return Block(capacity);
  }

  // Keeps the block for reuse, or lets it go at once when the pool is full
  // or cannot keep it.
  void give_back(Block block) noexcept {
    std::unique_lock lock(mutex_);
    if (!ensure_releaser() || cached_bytes_ + block.capacity() > kMaxCachedBytes) {
      lock.unlock();
      return;  // `block` goes back to the system here
    }
    const size_t capacity = block.capacity();
    try {
      forbid(block.data(), capacity);
      blocks_[capacity].push_back({std::move(block), Clock::now()});
    } catch (...) {
      return;  // out of memory for the bookkeeping: the block goes instead
    }
    ++cached_blocks_;
    cached_bytes_ += capacity;
    if (releaser_idle_) {
      releaser_idle_ = false;
      became_non_empty_.notify_one();
    }
  }

  BlockPoolState state() {
    std::lock_guard lock(mutex_);
    return {cached_blocks_, cached_bytes_, lent_blocks_, lent_bytes_};
  }

 private:
  struct Cached {
    Block block;
    Clock::time_point released;
  };

  // Starts the thread that gives idle blocks back, once; false when it
  // cannot run, and then the pool keeps nothing. Called under the lock.
  bool ensure_releaser() noexcept {
    if (!releaser_tried_) {
      releaser_tried_ = true;
      try {
        std::thread([this] { release_idle_blocks(); }).detach();
        releaser_running_ = true;
      } catch (...) {
        releaser_running_ = false;
      }
    }
    return releaser_running_;
  }

  // The releasing thread: while the pool holds blocks, looks every half
  // idle period for blocks released longer than kIdleRelease ago and gives
  // them back to the system; sleeps while the pool is empty.
  [[noreturn]] void release_idle_blocks() noexcept {
    std::unique_lock lock(mutex_);
    for (;;) {
      while (cached_blocks_ == 0) {
        releaser_idle_ = true;
        became_non_empty_.wait(lock);
      }
      releaser_idle_ = false;
      // Blocks come and go meanwhile without waking this thread.
      lock.unlock();
      std::this_thread::sleep_for(kIdleRelease / 2);
      lock.lock();
      std::vector<Block> idle;
      try {
        idle.reserve(cached_blocks_);
      } catch (...) {
        continue;  // try again next round
      }
      const auto cutoff = Clock::now() - kIdleRelease;
      for (auto& [capacity, list] : blocks_) {
        // Each list is in the order of release: the idle ones come first.
        const auto first_recent = std::find_if(list.begin(), list.end(), [&](const Cached& cached) {
          return cached.released > cutoff;
        });
        for (auto it = list.begin(); it != first_recent; ++it) idle.push_back(std::move(it->block));
        const auto count = static_cast<size_t>(first_recent - list.begin());
        list.erase(list.begin(), first_recent);
        cached_blocks_ -= count;
        cached_bytes_ -= count * capacity;
      }
      // The system calls happen outside the lock.
      lock.unlock();
      idle.clear();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable became_non_empty_;  // for the releasing thread
  // By capacity; each list in the order the blocks came back (the most
  // recent last, and taken first: its pages are the likeliest to be warm).
  std::map<size_t, std::vector<Cached>> blocks_;
  size_t cached_blocks_ = 0;
  size_t cached_bytes_ = 0;
  uint64_t lent_blocks_ = 0;
  uint64_t lent_bytes_ = 0;
  bool releaser_tried_ = false;
  bool releaser_running_ = false;
  // The releasing thread waits for the pool to hold a block again.
  bool releaser_idle_ = false;
};

// A block lent out by the pool, which it rejoins when the last SharedBytes
// viewing it lets go.
class LentBlock {
 public:
  LentBlock(Block block, size_t used) : block_(std::move(block)) {
    forbid(block_.data() + used, block_.capacity() - used);
  }
  LentBlock(const LentBlock&) = delete;
  LentBlock& operator=(const LentBlock&) = delete;
  ~LentBlock() { BlockPool::instance().give_back(std::move(block_)); }

  uint8_t* data() const noexcept { return block_.data(); }

 private:
  Block block_;
};

}  // namespace

size_t pooled_capacity(size_t size) noexcept {
  const size_t page = page_size();
  if (size <= page) return page;
  // Eight classes to every power of two: at most an eighth is unused.
  const int width = std::bit_width(size - 1);
  const size_t granule = std::max(page, size_t{1} << std::max(width - 4, 0));
  return (size + granule - 1) / granule * granule;
}

FillableBytes::FillableBytes(size_t size) : size_(size), capacity_(size) {
  if (size < kMinPooledSize) {
    auto memory = std::make_shared_for_overwrite<uint8_t[]>(size);
    data_ = memory.get();
    owner_ = std::move(memory);
    return;
  }
  if (size > (std::numeric_limits<size_t>::max() >> 2)) throw std::bad_alloc();
  capacity_ = pooled_capacity(size);
  auto lent = std::make_shared<LentBlock>(BlockPool::instance().take(capacity_), size);
  data_ = lent->data();
  owner_ = std::move(lent);
}

SharedBytes FillableBytes::share(size_t length) && {
  length = std::min(length, size_);
  SharedBytes shared(std::move(owner_), {data_, length}, capacity_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
  return shared;
}

BlockPoolState block_pool_state() {
  return BlockPool::instance().state();
}

}  // namespace tagsmith::engine
