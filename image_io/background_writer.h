// Writes a file's bytes on a thread of their own, so that the page cache's
// copying of a large raw image (PPM, PAM) overlaps the decoding of the rows
// that follow instead of coming after each of them. Bytes are gathered into
// a few chunks that go round between the caller, who fills them, and the
// thread, which writes them in order.
#ifndef PICT_IMAGE_IO_BACKGROUND_WRITER_H
#define PICT_IMAGE_IO_BACKGROUND_WRITER_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pict_cli {

class BackgroundWriter {
 public:
  BackgroundWriter() = default;
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;
  // Waits for the thread; what was not handed on by Finish is dropped.
  ~BackgroundWriter();

  // Starts writing to `fd` (which stays the caller's to close) with `chunks`
  // chunks of `chunkBytes`; false when there is no memory or no thread for
  // it, and the caller writes by itself.
  bool Start(int fd, size_t chunkBytes, int chunks);
  // Copies the bytes into the chunk being filled; false once a write failed.
  bool Write(const uint8_t* data, size_t size);
  // Room for `size` bytes (at most a chunk) in the chunk being filled, for
  // the caller to make them in place and then Commit; null once a write
  // failed.
  uint8_t* Reserve(size_t size);
  void Commit(size_t size) { filling_->used += size; }
  size_t chunkBytes() const { return chunkBytes_; }
  // Writes what is left and waits for it; false once any write failed, with
  // its errno in *error.
  bool Finish(int* error);

 private:
  struct Chunk {
    std::unique_ptr<uint8_t[]> bytes;
    size_t used = 0;
  };
  void WriteChunks();
  // Hands the chunk being filled to the thread and takes a free one; false
  // once a write failed.
  bool HandOn();

  int fd_ = -1;
  size_t chunkBytes_ = 0;
  std::vector<Chunk> chunks_;
  Chunk* filling_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Chunk*> full_;  // in the file's order
  std::deque<Chunk*> free_;
  bool finishing_ = false;
  int errno_ = 0;  // the first write's failure
  std::thread thread_;
};

}  // namespace pict_cli

#endif
