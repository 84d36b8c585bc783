// The packed store of kept page content: every piece reads back as it was appended, in any
// order, whether its chunk is being filled, being compressed or done, and the store holds
// far less than the content of a repetitive report.
#include "storage/kept_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Page-like content: short difference elements whose values follow the piece number.
std::string Piece(int i) {
    std::string s;
    const int rows = 1 + i % 40;  // from a few bytes to a few kilobytes
    for (int r = 0; r < rows; ++r)
        s +=
            "<b1 t=\"" + std::to_string(r * 30) + "\"><m3 x=\"" + std::to_string(i * 31 + r) + ".50\"/></b1>";
    return s;
}

}  // namespace

TEST(KeptStore, PiecesReadBackAsAppendedInAnyOrder) {
    TvlmKeptStore store;
    std::vector<TvlmKeptStore::Ref> refs;
    size_t total = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string piece = Piece(i);
        total += piece.size();
        refs.push_back(store.Append(piece));
        // The piece just kept, in the chunk being filled, and one in a chunk handed on.
        ASSERT_EQ(store.Read(refs.back()), piece) << i;
        if (i % 97 == 0) {
            ASSERT_EQ(store.Read(refs[static_cast<size_t>(i / 2)]), Piece(i / 2)) << i;
        }
    }
    // One piece larger than a chunk has a chunk of its own.
    const std::string big(TvlmKeptStore::kChunkBytes * 3, 'x');
    refs.push_back(store.Append(big));
    refs.push_back(store.Append(""));
    store.Flush();
    ASSERT_GT(refs[2999].chunk, 2u);
    for (int i = 2999; i >= 0; i -= 7) EXPECT_EQ(store.Read(refs[static_cast<size_t>(i)]), Piece(i)) << i;
    for (int i = 0; i < 3000; i += 5) EXPECT_EQ(store.Read(refs[static_cast<size_t>(i)]), Piece(i)) << i;
    EXPECT_EQ(store.Read(refs[3000]), big);
    EXPECT_EQ(store.Read(refs[3001]), "");
    // Repetitive XML packs several times over (the big run of one letter most of all).
    EXPECT_LT(store.MemoryUsed(), total / 3 + TvlmKeptStore::kChunkBytes * 2);
}

TEST(KeptStore, AStoreDestroyedWhileCompressingLeavesNothingBehind) {
    for (int round = 0; round < 20; ++round) {
        TvlmKeptStore store;
        for (int i = 0; i < 400; ++i) store.Append(Piece(i));
        store.Flush();
    }
}

TEST(KeptStore, AReferenceOutsideTheStoreIsAnError) {
    TvlmKeptStore store;
    TvlmKeptStore::Ref ref = store.Append("abc");
    ref.length = 10;
    EXPECT_ANY_THROW(store.Read(ref));
    ref.chunk = 5;
    EXPECT_ANY_THROW(store.Read(ref));
}

// The worker ends when nothing waits to be packed, and a later chunk starts another.
TEST(KeptStore, TheWorkerStartsAgainAfterItRanOutOfWork) {
    TvlmKeptStore store;
    const std::string piece(TvlmKeptStore::kChunkBytes / 2 + 1, 'a');
    std::vector<TvlmKeptStore::Ref> refs;
    for (int round = 0; round < 6; ++round) {
        refs.push_back(store.Append(piece + std::to_string(round)));
        store.Flush();
        // Waits for the chunk to be packed, after which the worker has nothing left.
        EXPECT_EQ(store.Read(refs.back()), piece + std::to_string(round));
    }
    for (int round = 0; round < 6; ++round)
        EXPECT_EQ(store.Read(refs[static_cast<size_t>(round)]), piece + std::to_string(round));
    EXPECT_LT(store.MemoryUsed(), 6 * piece.size() / 2);
}
