// Reading ahead on a worker: the bytes come in order whatever the sizes asked for, and a
// source that fails part-way delivers what it gave before the failure reaches the reader.
#include "storage/read_ahead_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/errors.h"

namespace {

// Gives `good` bytes of a pattern in small pieces, then fails (or ends, without a failure).
class PatternSource : public plat::Stream {
  public:
    PatternSource(size_t good, bool fail) : good_(good), fail_(fail) {}
    size_t Read(void* buffer, size_t n) override {
        if (pos_ == good_) {
            if (fail_) throw plat::DecompressError("damaged at the end");
            return 0;
        }
        n = std::min({n, good_ - pos_, size_t{7777}});
        for (size_t i = 0; i < n; ++i) static_cast<char*>(buffer)[i] = static_cast<char>((pos_ + i) % 251);
        pos_ += n;
        return n;
    }
    void Write(const void*, size_t) override {}
    uint64_t Position() const override { return pos_; }
    void Seek(uint64_t) override {}
    uint64_t Size() const override { return UINT64_MAX; }

  private:
    size_t pos_ = 0;
    const size_t good_;
    const bool fail_;
};

}  // namespace

TEST(ReadAheadStream, DeliversEveryByteInOrderThenTheSourcesFailure) {
    const size_t sizes[] = {0, 1, TvlmReadAheadStream::kBlockBytes,
                            5 * TvlmReadAheadStream::kBlockBytes + 13};
    for (size_t size : sizes) {
        for (bool fail : {false, true}) {
            TvlmReadAheadStream in(std::make_unique<PatternSource>(size, fail));
            std::string got;
            char buffer[70000];
            size_t ask = 1;
            bool failed = false;
            try {
                while (size_t n = in.Read(buffer, ask)) {
                    got.append(buffer, n);
                    ask = ask * 3 % sizeof buffer + 1;
                }
            } catch (const plat::DecompressError&) {
                failed = true;
            }
            ASSERT_EQ(got.size(), size) << size << " " << fail;
            EXPECT_EQ(failed, fail) << size;
            EXPECT_EQ(in.Position(), size);
            for (size_t i = 0; i < got.size(); i += 4099) ASSERT_EQ(got[i], static_cast<char>(i % 251)) << i;
        }
    }
}

TEST(ReadAheadStream, StoppedBeforeTheEndWithoutWaitingForIt) {
    TvlmReadAheadStream in(std::make_unique<PatternSource>(100 * TvlmReadAheadStream::kBlockBytes, false));
    char buffer[10];
    EXPECT_EQ(in.Read(buffer, sizeof buffer), sizeof buffer);
    EXPECT_NO_THROW(in.Seek(10));
    EXPECT_THROW(in.Seek(0), plat::FileError);
}
