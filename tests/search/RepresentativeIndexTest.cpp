/*
 * Checks CRepresentativeIndex with the name compare method, so a path matches any stored path with
 * the same last component. The tests drive it through Reserve, IndexInsert, IndexFind, FindPath,
 * ReplaceAt and EraseAt, and read it back by rank through GetAt. After every kind of change they
 * check that the entries read as one sorted, duplicate-free array.
 */
#include "search/RepresentativeIndex.h"

#include "engine/CompareMethod.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Reads every entry in rank order, 0 to GetCount()-1, so a test can compare the whole index
// against one expected list.
std::vector<std::string> Slots(const CRepresentativeIndex& index) {
    std::vector<std::string> slots;
    for (size_t i = 0; i < index.GetCount(); ++i)
        slots.push_back(index.GetAt(i));
    return slots;
}

TEST(RepresentativeIndex, KeepsPathsSortedAndUnique) {
    CompareMethod = METHOD_NAME;
    CRepresentativeIndex index;
    ASSERT_TRUE(index.Reserve(3));
    // An empty index answers -1 rather than a rank.
    EXPECT_EQ(index.IndexFind("/x/m"), -1);
    // Into an empty index, at the end, at the front.
    index.IndexInsert("/x/m");
    index.IndexInsert("/x/z");
    index.IndexInsert("/x/a");
    EXPECT_EQ(Slots(index), (std::vector<std::string>{"/x/a", "/x/m", "/x/z"}));
    // An equal file is found and never stored; the first of its kind stays.
    EXPECT_EQ(index.IndexFind("/other/m"), 1);
    index.IndexInsert("/other/m");
    EXPECT_EQ(Slots(index), (std::vector<std::string>{"/x/a", "/x/m", "/x/z"}));
    EXPECT_EQ(index.IndexFind("/x/b"), -1);
}

TEST(RepresentativeIndex, GrowsPastItsReservedRoomWithoutLosingPaths) {
    CompareMethod = METHOD_NAME;
    CRepresentativeIndex index;
    // Room for two entries, then six inserts: the index must grow beyond its reservation.
    ASSERT_TRUE(index.Reserve(2));
    const std::vector<std::string> names = {"e", "b", "d", "a", "c", "f"};
    for (const std::string& strName : names)
        index.IndexInsert("/d/" + strName);
    EXPECT_EQ(Slots(index),
              (std::vector<std::string>{"/d/a", "/d/b", "/d/c", "/d/d", "/d/e", "/d/f"}));
    for (const std::string& strName : names)
        EXPECT_GE(index.IndexFind("/elsewhere/" + strName), 0) << strName;
}

TEST(RepresentativeIndex, RemovalsKeepTheOrderAcrossBlocks) {
    CompareMethod = METHOD_NAME;
    CRepresentativeIndex index;
    ASSERT_TRUE(index.Reserve(100));
    std::set<std::string> reference;
    for (int i = 0; i < 1000; ++i) {
        // 7919 is prime and shares no factor with 1000, so i*7919%1000 takes each of 0..999 once.
        // The 100000 prefix makes every name six digits, so the set's byte order is also numeric
        // order; i=1 gives "100919".
        const std::string strName = std::to_string(100000 + i * 7919 % 1000);
        index.IndexInsert("/a/" + strName);
        reference.insert(strName);
    }
    std::mt19937 random(11);
    for (int i = 0; i < 1000; ++i) {
        auto it = reference.begin();
        // The seeded generator picks the same sequence of entries on every run.
        std::advance(it, static_cast<long>(random() % reference.size()));
        // FindPath matches the exact stored path, unlike IndexFind, which matches by name.
        const int nRank = index.FindPath("/a/" + *it);
        ASSERT_GE(nRank, 0) << *it;
        if (i % 3 == 0) {
            // Replaced by an equal file elsewhere: found under either path, stored once.
            index.ReplaceAt(static_cast<std::size_t>(nRank), "/b/" + *it, {});
            EXPECT_EQ(index.FindPath("/a/" + *it), -1);
            EXPECT_EQ(index.FindPath("/b/" + *it), nRank);
            // Restoring the "/a/" path keeps the final expected list, built with "/a/" paths,
            // correct.
            index.ReplaceAt(static_cast<std::size_t>(nRank), "/a/" + *it, {});
        } else {
            index.EraseAt(static_cast<std::size_t>(nRank));
            // Once erased, no name-equal path in another folder is found.
            EXPECT_EQ(index.IndexFind("/c/" + *it), -1);
            reference.erase(it);
        }
        ASSERT_EQ(index.GetCount(), reference.size());
    }
    std::vector<std::string> expected;
    for (const std::string& strName : reference)
        expected.push_back("/a/" + strName);
    EXPECT_EQ(Slots(index), expected);
    // Every block emptied and gone: the index takes paths again from nothing.
    while (index.GetCount() > 0)
        index.EraseAt(index.GetCount() - 1);
    index.IndexInsert("/a/x");
    EXPECT_EQ(Slots(index), (std::vector<std::string>{"/a/x"}));
}

TEST(RepresentativeIndex, ReadsAsOneSortedArrayAcrossManyBlocks) {
    CompareMethod = METHOD_NAME;
    CRepresentativeIndex index;
    // Little reserved room: the index grows past it and splits its blocks many times.
    ASSERT_TRUE(index.Reserve(100));
    std::mt19937 random(7);
    std::set<std::string> reference;
    for (int i = 0; i < 6000; ++i) {
        // With 6000 draws from 4000 names, many names repeat. Before each insert, IndexFind must
        // agree with whether the reference already holds the name.
        const std::string strName = std::to_string(random() % 4000);
        const int nFound = index.IndexFind("/a/" + strName);
        EXPECT_EQ(nFound >= 0, reference.count(strName) == 1) << strName;
        index.IndexInsert("/a/" + strName);
        reference.insert(strName);
    }
    ASSERT_EQ(index.GetCount(), reference.size());
    size_t nRank = 0;
    for (const std::string& strName : reference) {
        EXPECT_EQ(index.GetAt(nRank), "/a/" + strName);
        EXPECT_EQ(index.IndexFind("/b/" + strName), static_cast<int>(nRank));
        ++nRank;
    }
}

TEST(RepresentativeIndex, ReportsRoomThatCannotBeHad) {
    CRepresentativeIndex index;
    // Room for SIZE_MAX/4 entries cannot be had: Reserve reports false and leaves the index empty
    // but usable.
    EXPECT_FALSE(index.Reserve(SIZE_MAX / 4));
    EXPECT_EQ(index.GetCount(), 0u);
    EXPECT_EQ(index.IndexFind("/d/a"), -1);
}

} // namespace
