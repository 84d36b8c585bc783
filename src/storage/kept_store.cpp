/*
 * Gathers pieces into one open string, moves it into a list of chunks when the next piece would
 * overfill it, and compresses those chunks on a worker thread that is started on demand. A piece's
 * reference is fixed on appending and survives sealing, because the open string takes exactly the
 * index its pieces were given. Reading picks the open string, a raw chunk or the decompressed
 * cache. The mutex guards the queue, the flags and the handover of packed bytes; the open string
 * and the cache belong to the calling thread.
 */
#include "storage/kept_store.h"

#include <zstd.h>

#include <new>
#include <system_error>

#include "platform/errors.h"
#include "storage/resources.h"

namespace {

// The fastest level: it packs report XML several times over at the speed it is inflated.
constexpr int kLevel = 1;

}  // namespace

TvlmKeptStore::~TvlmKeptStore() {
    {
        // The worker sees this before taking its next chunk, so at most the compression in
        // progress is waited for; queued chunks stay unpacked.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

TvlmKeptStore::Ref TvlmKeptStore::Append(std::string_view bytes) {
    // A piece is never split: with 200 KiB open, one of 100 KiB seals the chunk and starts the
    // next at offset 0. A piece above kChunkBytes gets an oversized chunk.
    if (!open_.empty() && open_.size() + bytes.size() > kChunkBytes) Seal();
    Ref ref;
    ref.chunk = static_cast<uint32_t>(chunks_.size());
    ref.offset = open_.size();
    ref.length = bytes.size();
    open_.append(bytes);
    return ref;
}

void TvlmKeptStore::Flush() {
    if (!open_.empty()) Seal();
}

void TvlmKeptStore::Seal() {
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Chunk* chunk = &chunks_.emplace_back();
        // Taken before the move, which empties open_; Read checks the decompressed size against
        // it.
        chunk->rawSize = open_.size();
        chunk->bytes = std::move(open_);
        queue_.push_back(chunk);
        start = !working_;
        working_ = true;
    }
    open_ = std::string();
    if (start) {
        // The worker of an earlier read has finished: it is collected before a new one runs.
        if (worker_.joinable()) worker_.join();
        try {
            worker_ = std::thread([this] { Work(); });
        } catch (const std::system_error&) {
            // No thread to be had: the chunks stay raw, which costs memory, not content.
            std::lock_guard<std::mutex> lock(mutex_);
            for (Chunk* c : queue_) c->done = true;
            queue_.clear();
            working_ = false;
        }
    }
    changed_.notify_all();
}

void TvlmKeptStore::Work() {
    for (;;) {
        Chunk* chunk;
        {
            // The thread ends once nothing is left to pack: a document that stays open does
            // not keep an idle thread.
            std::lock_guard<std::mutex> lock(mutex_);
            // Testing the queue and clearing working_ under one lock means Seal either queues in
            // time for this worker or knows to start another.
            if (stopping_ || queue_.empty()) {
                working_ = false;
                return;
            }
            chunk = queue_.front();
            queue_.pop_front();
        }
        // Only this thread uses the chunk until it is done.
        std::string packed;
        bool shrank = false;
        try {
            packed.resize(ZSTD_compressBound(chunk->bytes.size()));
            size_t n =
                ZSTD_compress(packed.data(), packed.size(), chunk->bytes.data(), chunk->bytes.size(), kLevel);
            if (!ZSTD_isError(n) && n < chunk->bytes.size()) {
                packed.resize(n);
                packed.shrink_to_fit();
                shrank = true;
            }
        } catch (const std::bad_alloc&) {
            // Left raw.
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (shrank) {
                chunk->bytes = std::move(packed);
                chunk->compressed = true;
            }
            chunk->done = true;
        }
        changed_.notify_all();
    }
}

const TvlmKeptStore::Chunk& TvlmKeptStore::Finished(uint32_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    Chunk& chunk = chunks_[index];
    changed_.wait(lock, [&chunk] { return chunk.done; });
    return chunk;
}

std::string_view TvlmKeptStore::Read(const Ref& ref) {
    std::string_view bytes;
    if (ref.chunk == chunks_.size()) {
        bytes = open_;
    } else if (ref.chunk > chunks_.size()) {
        throw plat::Error(vlmGet("stKeptOutOfRange"));
    } else {
        const Chunk& chunk = Finished(ref.chunk);
        if (!chunk.compressed) {
            bytes = chunk.bytes;
        } else {
            if (cachedChunk_ != ref.chunk) {
                // Forgotten first, so that a failed decompression cannot leave half-written bytes
                // passing for a cached chunk.
                cachedChunk_ = UINT32_MAX;
                cache_.resize(static_cast<size_t>(chunk.rawSize));
                size_t n =
                    ZSTD_decompress(cache_.data(), cache_.size(), chunk.bytes.data(), chunk.bytes.size());
                if (ZSTD_isError(n) || n != chunk.rawSize) throw plat::Error(vlmGet("stKeptDamaged"));
                cachedChunk_ = ref.chunk;
            }
            bytes = cache_;
        }
    }
    // Subtracting avoids a sum that wraps: offset 10 with length 2^64 - 5 would add up to 5 and
    // pass.
    if (ref.offset > bytes.size() || ref.length > bytes.size() - ref.offset)
        throw plat::Error(vlmGet("stKeptOutOfRange"));
    return bytes.substr(static_cast<size_t>(ref.offset), static_cast<size_t>(ref.length));
}

size_t TvlmKeptStore::MemoryUsed() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Capacities, not sizes, since unused reserve takes memory too.
    size_t used = open_.capacity() + cache_.capacity();
    for (const Chunk& c : chunks_) used += c.bytes.capacity() + sizeof(Chunk);
    return used;
}
