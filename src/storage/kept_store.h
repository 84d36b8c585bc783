// The page content a document keeps as bytes until a page is built, packed: consecutive
// pieces share chunks of about kChunkBytes, and each full chunk is compressed on a worker
// thread while reading goes on, so that a report of any length holds a fraction of its XML.
// A piece is read back by decompressing its chunk (the last one read stays at hand, so
// reading pages in order decompresses each chunk once).
//
// The worker runs only while chunks wait to be packed. Append and Read belong to one thread
// (the one that reads and uses the document); the worker only ever touches chunks handed
// to it, and Read waits for a chunk it is still compressing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class TvlmKeptStore {
  public:
    static constexpr size_t kChunkBytes = 256 * 1024;

    // Where a piece is: its chunk, its place in the chunk's bytes, its length.
    struct Ref {
        uint64_t offset = 0;
        uint64_t length = 0;
        uint32_t chunk = 0;
    };

    TvlmKeptStore() = default;
    ~TvlmKeptStore();
    TvlmKeptStore(const TvlmKeptStore&) = delete;
    TvlmKeptStore& operator=(const TvlmKeptStore&) = delete;

    Ref Append(std::string_view bytes);
    // Hands the chunk being filled to the worker too (at the end of a read).
    void Flush();
    // The bytes of a piece; valid until the next Append or Read.
    std::string_view Read(const Ref& ref);
    // Bytes held: packed chunks, the chunk being filled, the chunk at hand.
    size_t MemoryUsed();

  private:
    struct Chunk {
        std::string bytes;        // compressed once done, raw until then (or when it did not shrink)
        uint64_t rawSize = 0;     // bytes of content
        bool compressed = false;  // set with done
        bool done = false;        // the worker has finished with it (its bytes no longer change)
    };
    void Seal();
    void Work();
    const Chunk& Finished(uint32_t index);

    // Chunks never move once added (a deque keeps its elements in place as it grows).
    std::deque<Chunk> chunks_;
    std::string open_;  // the chunk being filled; its index is chunks_.size()
    uint32_t cachedChunk_ = UINT32_MAX;
    std::string cache_;  // that chunk decompressed

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Chunk*> queue_;
    bool stopping_ = false;
    bool working_ = false;  // a worker runs (it ends when the queue is empty)
    std::thread worker_;
};
