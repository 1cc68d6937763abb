/*
 * Passes filled chunks from a caller to one writing thread and gets them back empty. Write and
 * Reserve fill the current chunk, HandOn swaps it for a free one, and WriteChunks writes the full
 * queue in order. The mutex guards both queues, the finishing flag and the first errno; the chunk
 * being filled is the caller's alone. Finish queues the last partial chunk and joins the thread,
 * so Write must not follow it.
 */
#include "image_io/background_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

namespace pict_cli {

BackgroundWriter::~BackgroundWriter() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool BackgroundWriter::Start(int fd, size_t chunkBytes, int chunks) {
  // With a single chunk the caller would wait out each write in HandOn, and nothing would overlap.
  if (fd < 0 || chunkBytes == 0 || chunks < 2) return false;
  chunks_.resize(static_cast<size_t>(chunks));
  for (Chunk& chunk : chunks_) {
    chunk.bytes.reset(new (std::nothrow) uint8_t[chunkBytes]);
    if (!chunk.bytes) return false;
  }
  fd_ = fd;
  chunkBytes_ = chunkBytes;
  filling_ = &chunks_[0];
  for (size_t i = 1; i < chunks_.size(); ++i) free_.push_back(&chunks_[i]);
  try {
    thread_ = std::thread(&BackgroundWriter::WriteChunks, this);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void BackgroundWriter::WriteChunks() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !full_.empty() || finishing_; });
    if (full_.empty()) return;  // finishing, and everything is written
    Chunk* chunk = full_.front();
    full_.pop_front();
    // After a failure, later chunks are recycled unwritten, so that a caller waiting in HandOn
    // still gets a free one and sees the error.
    const bool failed = errno_ != 0;
    lock.unlock();
    int reason = 0;
    for (size_t done = 0; !failed && done < chunk->used;) {
      const ssize_t put = write(fd_, chunk->bytes.get() + done, chunk->used - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        reason = put < 0 ? errno : EIO;
        break;
      }
      done += static_cast<size_t>(put);
    }
    // Emptied before it is queued as free, because the caller appends at this offset.
    chunk->used = 0;
    lock.lock();
    if (reason != 0 && errno_ == 0) errno_ = reason;
    free_.push_back(chunk);
    changed_.notify_all();
  }
}

bool BackgroundWriter::HandOn() {
  std::unique_lock<std::mutex> lock(mutex_);
  full_.push_back(filling_);
  changed_.notify_all();
  changed_.wait(lock, [this] { return !free_.empty(); });
  filling_ = free_.front();
  free_.pop_front();
  return errno_ == 0;
}

bool BackgroundWriter::Write(const uint8_t* data, size_t size) {
  while (size > 0) {
    const size_t room = chunkBytes_ - filling_->used;
    const size_t part = size < room ? size : room;
    std::memcpy(filling_->bytes.get() + filling_->used, data, part);
    filling_->used += part;
    data += part;
    size -= part;
    if (filling_->used == chunkBytes_ && !HandOn()) return false;
  }
  return true;
}

uint8_t* BackgroundWriter::Reserve(size_t size) {
  if (size > chunkBytes_ || !filling_) return nullptr;
  // A chunk without enough room goes out short; only its used bytes are written, so the file gets
  // no gap.
  if (chunkBytes_ - filling_->used < size && !HandOn()) return nullptr;
  return filling_->bytes.get() + filling_->used;
}

bool BackgroundWriter::Finish(int* error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (filling_ && filling_->used > 0) full_.push_back(filling_);
    filling_ = nullptr;
    finishing_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  *error = errno_;
  // No lock is needed here: the thread has been joined.
  return errno_ == 0;
}

}  // namespace pict_cli
