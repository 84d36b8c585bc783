// A stream read ahead on a worker thread: while one thread takes in what the source gave,
// the source (an inflating reader, most of all) produces the next blocks. Loading a large
// compressed report then costs about the longer of inflating and reading, not their sum.
//
// Only Read, and Seek to where reading stands, are supported; the source belongs to the
// worker for the stream's whole life. An error of the source is thrown by the Read that
// reaches the place where it happened.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/stream.h"

class TvlmReadAheadStream : public plat::Stream {
  public:
    static constexpr size_t kBlockBytes = 1 << 20;
    static constexpr size_t kBlocksAhead = 4;

    explicit TvlmReadAheadStream(std::unique_ptr<plat::Stream> source);
    ~TvlmReadAheadStream() override;
    TvlmReadAheadStream(const TvlmReadAheadStream&) = delete;
    TvlmReadAheadStream& operator=(const TvlmReadAheadStream&) = delete;

    size_t Read(void* buffer, size_t n) override;
    void Write(const void*, size_t) override;
    using Stream::Write;
    uint64_t Position() const override { return delivered_; }
    void Seek(uint64_t position) override;
    // The source's size when reading began (the largest value when it did not know).
    uint64_t Size() const override { return size_; }

  private:
    void Work();

    std::unique_ptr<plat::Stream> source_;
    const uint64_t size_;
    uint64_t delivered_ = 0;
    std::string current_;  // the block being read, and how much of it was
    size_t used_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> ready_;
    std::deque<std::string> spare_;  // blocks read, for the worker to fill again
    bool ended_ = false;             // the worker is finished: at the end of the source, or failed
    std::exception_ptr error_;
    bool stopping_ = false;
    std::thread worker_;
};
