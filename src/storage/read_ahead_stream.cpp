/*
 * Reads a source stream on a worker thread and hands its bytes out in order. Work fills blocks and
 * queues them in ready_; Read copies from current_ and takes the next queued block when that one
 * is used up. The mutex guards the two queues and the ended, error and stopping state, and one
 * condition variable serves both directions. After construction only the worker touches source_,
 * while current_, used_ and delivered_ belong to the reading side and are used without the lock,
 * so Read must not be called from two threads at once.
 */
#include "storage/read_ahead_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/errors.h"
#include "storage/resources.h"

// Size and position are taken before the worker starts, because the source may not be touched from
// this side afterwards. The initializers read source_, not the moved-from parameter, which works
// because source_ is declared first.
TvlmReadAheadStream::TvlmReadAheadStream(std::unique_ptr<plat::Stream> source)
    : source_(std::move(source)), size_(source_->Size()), delivered_(source_->Position()) {
    // Started in the body, when the mutex, the condition variable and the queues already exist;
    // Work uses them at once.
    worker_ = std::thread([this] { Work(); });
}

TvlmReadAheadStream::~TvlmReadAheadStream() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so the worker cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
    }
    changed_.notify_all();
    // A source read in progress is not interrupted: the worker finishes the block it is filling
    // and sees stopping_ on its next round, so destruction can take that long.
    worker_.join();
}

void TvlmReadAheadStream::Work() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Holds the worker back while four blocks wait, which bounds the memory used however
            // slow the reader is. Only the worker adds to ready_, so the count cannot grow between
            // this test and the push below.
            changed_.wait(lock, [this] { return stopping_ || ready_.size() < kBlocksAhead; });
            if (stopping_) break;
        }
        std::string block;
        {
            // A block already read is filled again: sizing a new one would clear it first.
            std::lock_guard<std::mutex> lock(mutex_);
            if (!spare_.empty()) {
                // Such a block comes back with its full length, so the resize below has nothing to
                // fill.
                block = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        size_t got = 0;
        std::exception_ptr error;
        // The mutex is not held while the source is read, so Read can go on emptying the queue. A
        // failed allocation in resize ends up in the same handler as an error of the source.
        try {
            block.resize(kBlockBytes);
            // A source may return fewer bytes than asked; only 0 means its end. Blocks are
            // therefore full except for the last: a source of 2.5 MiB gives 1, 1 and 0.5 MiB.
            while (got < block.size()) {
                size_t n = source_->Read(block.data() + got, block.size() - got);
                if (n == 0) break;
                got += n;
            }
        } catch (...) {
            // What came before the failure is delivered first.
            error = std::current_exception();
        }
        block.resize(got);
        std::lock_guard<std::mutex> lock(mutex_);
        // Empty blocks are not queued. A source of exactly 2 MiB gives two full blocks, then a
        // round with got = 0 that only ends the loop.
        if (got > 0) ready_.push_back(std::move(block));
        if (error || got < kBlockBytes) {
            // Stored under the same lock as the last block and before ended_ is set, so a reader
            // that sees ended_ also sees the error.
            error_ = error;
            break;
        }
        changed_.notify_all();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Reached from every way out of the loop, stopping included; without it a reader waiting on an
    // empty queue would never wake.
    ended_ = true;
    changed_.notify_all();
}

// Blocks until n bytes are copied or the worker has ended, so a short count means the end of the
// source or a failure. Asking for 1.5 MiB at the start of a full block copies 1 MiB from it and
// 0.5 MiB from the next.
size_t TvlmReadAheadStream::Read(void* buffer, size_t n) {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < n) {
        if (used_ == current_.size()) {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return ended_ || !ready_.empty(); });
            if (ready_.empty()) {
                // Everything before the failure was delivered; now the failure itself.
                if (error_ && done == 0) std::rethrow_exception(error_);
                break;
            }
            // The initial empty string is too small to be worth keeping and fails the capacity
            // test. At most two used blocks are kept; a further one is freed when current_ is
            // replaced.
            if (current_.capacity() >= kBlockBytes && spare_.size() < 2)
                spare_.push_back(std::move(current_));
            current_ = std::move(ready_.front());
            ready_.pop_front();
            used_ = 0;
            // A place in ready_ has become free, which is what the worker may be waiting for.
            changed_.notify_all();
        }
        size_t take = std::min(n - done, current_.size() - used_);
        // Copied without the lock, since the worker no longer has access to a block once it is in
        // current_.
        std::memcpy(out + done, current_.data() + used_, take);
        used_ += take;
        done += take;
    }
    // The throw above happens only with done = 0, so no copied bytes go uncounted.
    delivered_ += done;
    return done;
}

void TvlmReadAheadStream::Write(const void*, size_t) {
    throw plat::FileError(vlmGet("plStreamWrite"));
}

// Moves nothing: a seek to the present position is accepted and every other position is refused.
void TvlmReadAheadStream::Seek(uint64_t position) {
    if (position != delivered_) throw plat::FileError(vlmGet("stReadAheadInOrder"));
}
