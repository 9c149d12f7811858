/*
 * Checks an ordered map built as a red-black tree, both by what it returns and by the shape of its
 * nodes. A checker walks the raw nodes from the root and then the iterators, and returns the first
 * broken rule as text, or an empty string. Many tests run it after inserts, erases and copies, and
 * some also apply the same operations to a std::map and compare the entries in order. The logging
 * types write to a shared event list, which a test has to clear before the step it measures.
 */
#include "CMap.h"
#include "CPtrKeeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace lumo;

namespace {

using CNode = CMapFuncClass::CNode;

// A missing child counts as black, so callers may pass null.
bool isRed(const CNode* n) { return n != nullptr && n->color == CMapFuncClass::Red; }

// Black height of the subtree at n (null children count as one black level), recording the
// first broken rule in error.
int blackHeight(const CNode* n, const CNode* parent, int& nodes, int depth, int& maxDepth, std::string& error)
{
    if (n == nullptr)
        return 1;
    // Nodes and depth are counted even after an error was found, since the walk doesn't stop
    // early. A node's own links and colours are tested before its children, so the error kept is
    // the first one met from the top.
    ++nodes;
    if (depth > maxDepth)
        maxDepth = depth;
    if (n->parent != parent && error.empty())
        error = "a parent link is wrong";
    if (n->color != CMapFuncClass::Red && n->color != CMapFuncClass::Black && error.empty())
        error = "a colour is neither red nor black";
    if (isRed(n) && (isRed(n->left) || isRed(n->right)) && error.empty())
        error = "a red node has a red child";
    const int l = blackHeight(n->left, n, nodes, depth + 1, maxDepth, error);
    const int r = blackHeight(n->right, n, nodes, depth + 1, maxDepth, error);
    // Both sides must hold the same number of black levels. They can be compared only once both
    // recursions have returned.
    if (l != r && error.empty())
        error = "black heights differ";
    // A red node adds no level. A black node without children returns 1 + 1 = 2, a red one returns
    // 1.
    return l + (isRed(n) ? 0 : 1);
}

// Every rule of the tree: red-black colouring, parent links, strictly ascending keys, the
// count, and the height bound. Empty when all hold.
template <class Map>
std::string checkTree(const Map& m)
{
    // An empty map passes the whole check: no root, 0 nodes, depth 0 against a bound of 2 *
    // log2(1) = 0, and no iteration.
    if (m.root != nullptr && isRed(m.root))
        return "the root is red";
    if (m.root != nullptr && m.root->parent != nullptr)
        return "the root has a parent";
    int nodes = 0, maxDepth = 0;
    std::string error;
    blackHeight(m.root, nullptr, nodes, 1, maxDepth, error);
    if (!error.empty())
        return error;
    if (nodes != m.getCount())
        return "count " + std::to_string(m.getCount()) + " but " + std::to_string(nodes) + " nodes";
    // Depth counts the root as 1. For 40 nodes the bound is 2 * log2(41), about 10.7, so a depth
    // of 10 passes and 11 fails. The small addend absorbs rounding where the bound is a whole
    // number.
    if (maxDepth > 2 * std::log2(nodes + 1.0) + 1e-9)
        return "the tree is too high";
    int walked = 0;
    // The end iterator stands for "no previous entry" on the first round. The comparison is
    // strict, so two equal keys in a row fail as well as a wrong order.
    auto prev = m.end();
    for (auto it = m.begin(); it != m.end(); ++it, ++walked) {
        if (prev != m.end() && !(mapkey::compare(prev.key(), it.key()) < 0))
            return "keys are not strictly ascending";
        prev = it;
    }
    // The recursion follows child links while the iterator moves by its own steps, so a differing
    // number shows an iterator that skips or repeats entries.
    if (walked != nodes)
        return "iteration reached " + std::to_string(walked) + " of " + std::to_string(nodes) + " entries";
    return "";
}

// Keys come back in iteration order, so one comparison with an expected vector tests both content
// and order.
template <class Map>
std::vector<typename Map::KeyType> keysOf(const Map& m)
{
    std::vector<typename Map::KeyType> keys;
    for (auto it = m.begin(); it != m.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// Writes each key as its character codes with a dot after each, so "ab" becomes "97.98." and the
// empty key stays empty. Codes above 255, which a byte string can't hold, stay visible this way.
std::vector<std::string> stringKeysOf(const CMap<CString, int>& m)
{
    std::vector<std::string> keys;
    for (auto it = m.begin(); it != m.end(); ++it) {
        std::string k;
        for (int i = 0; i < it.key().getLength(); ++i)
            k += std::to_string(it.key()[i]) + ".";
        keys.push_back(k);
    }
    return keys;
}

// Gives a byte string the same form as stringKeysOf. The cast keeps "\xe9" at 233 where plain char
// is signed and would give a negative number.
std::string codes(const char* s)
{
    std::string k;
    for (; *s != 0; ++s)
        k += std::to_string(static_cast<unsigned char>(*s)) + ".";
    return k;
}

// The same shape, colours, keys and values, at different addresses.
template <class Map>
bool sameShape(const CNode* a, const CNode* b)
{
    // Two missing children match; a child on one side alone doesn't.
    if (a == nullptr || b == nullptr)
        return a == b;
    using Data = typename Map::CNodeData;
    // The base node doesn't carry its key type, so Map must be the type of the map both nodes come
    // from, or these casts read the wrong layout. Requiring x != y makes a node shared by both
    // trees count as a failure, not as a match.
    const auto* x = static_cast<const Data*>(a);
    const auto* y = static_cast<const Data*>(b);
    return x != y && x->color == y->color && x->key == y->key && x->value == y->value &&
           sameShape<Map>(a->left, b->left) && sameShape<Map>(a->right, b->right);
}

// Destructors append here in the order they run. The list outlives the maps, so what a map
// destroys at the end of its scope can still be read afterwards.
std::vector<std::string> Events;

// The two mixed comparisons let an int be compared with a stored key directly. A temporary key
// built for a lookup would add its own destructor entry to the log.
struct CLoggedKey {
    int k;
    CLoggedKey(int v) : k(v) {}
    CLoggedKey(const CLoggedKey& o) : k(o.k) {}
    ~CLoggedKey() { Events.push_back("key " + std::to_string(k)); }
    friend bool operator<(int a, const CLoggedKey& b) { return a < b.k; }
    friend bool operator<(const CLoggedKey& a, int b) { return a.k < b; }
};

struct CLoggedValue {
    int v = 0;
    ~CLoggedValue() { Events.push_back("value " + std::to_string(v)); }
};

// Counts default constructions minus destructions, so zero after a map is gone means that each
// object made with new was deleted.
struct CCounted : CCheckedObject {
    static inline int Alive = 0;
    CCounted() { ++Alive; }
    ~CCounted() { --Alive; }
};

} // namespace

// The checker itself must see a broken tree, or the tests built on it prove nothing.
TEST(MapTest, TheTreeCheckerSeesEveryFlippedColourAndBrokenLink)
{
    CMap<int, int> m;
    // 17 and 40 share no factor, so the keys 0 to 39 come up once each, in the mixed order 0, 17,
    // 34, 11 and so on.
    for (int i = 0; i < 40; ++i)
        m[(i * 17) % 40] = i;
    ASSERT_EQ(checkTree(m), "");
    for (auto it = m.begin(); it != m.end(); ++it) {
        CNode* n = it.getNode();
        // Recolouring a node below the root changes the black height on its side but not on its
        // sibling's, and a recoloured root is red. The flip is undone before the next one, so one
        // node is wrong at a time.
        n->color ^= 1;
        EXPECT_NE(checkTree(m), "") << "flipped " << it.key();
        n->color ^= 1;
    }
    // This is the entry with key 0. In a red-black tree of 40 nodes the smallest entry lies at
    // least two levels below the root, so the root is surely a wrong parent for it.
    CNode* leaf = m.begin().getNode();
    CNode* parent = leaf->parent;
    leaf->parent = m.root;
    EXPECT_EQ(checkTree(m), "a parent link is wrong");
    leaf->parent = parent;
    auto* first = static_cast<CMap<int, int>::CNodeData*>(leaf);
    // Writes the key behind the map's back. Links and colours stay valid, so only the walk over
    // the iterators can notice 1000 standing before 1. Key 0 must be put back for the last check.
    first->key = 1000;
    EXPECT_EQ(checkTree(m), "keys are not strictly ascending");
    first->key = 0;
    ASSERT_EQ(checkTree(m), "");
}

TEST(MapTest, StaysRedBlackThroughSeededRandomInsertsAndErases)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // 20000 operations on 3000 possible keys make many inserts meet a present key and many
        // erases an absent one.
        std::uniform_int_distribution<int> keyOf(0, 2999);
        std::uniform_int_distribution<int> action(0, 9);
        CMap<int, int> m;
        std::map<int, int> reference;
        for (int op = 0; op < 20000; ++op) {
            const int k = keyOf(random);
            if (action(random) < 6) {
                auto* node = m.insertNode(k);
                // The value is written only when the reference took the key as new. Both maps
                // therefore keep the number of the operation that added the key, and an insert
                // that reset a present value would show up at the end.
                if (reference.emplace(k, op).second)
                    node->value = op;
            } else {
                m.erase(k);
                reference.erase(k);
            }
            // The check visits the whole tree, so it runs at every 199th operation, about a
            // hundred times per seed.
            if (op % 199 == 0) {
                ASSERT_EQ(checkTree(m), "") << "after operation " << op;
            }
        }
        ASSERT_EQ(checkTree(m), "");
        ASSERT_EQ(m.getCount(), static_cast<int>(reference.size()));
        auto it = m.begin();
        for (const auto& [k, v] : reference) {
            // Stops before an iterator at the end would be read, should the map hold fewer entries
            // than the reference.
            ASSERT_NE(it, m.end());
            EXPECT_EQ(it.key(), k);
            EXPECT_EQ(it.value(), v);
            ++it;
        }
        // Emptying through erase keeps the rules at every step.
        while (m.getCount() > 0) {
            // Taking the root each time mostly removes a node with two children, the case that
            // needs the most relinking.
            m.erase(m.root == nullptr ? 0 : static_cast<CMap<int, int>::CNodeData*>(m.root)->key);
            if (m.getCount() % 50 == 0) {
                ASSERT_EQ(checkTree(m), "");
            }
        }
        EXPECT_EQ(m.root, nullptr);
    }
}

TEST(MapTest, StringKeysStayRedBlackAndMatchAStandardMap)
{
    std::mt19937 random(7);
    // Up to six letters out of five, with length 0 allowed, so the empty string is a key too and
    // short keys repeat often.
    std::uniform_int_distribution<int> length(0, 6);
    std::uniform_int_distribution<int> letter('a', 'e');
    std::uniform_int_distribution<int> action(0, 2);
    CMap<CString, int> m;
    std::map<std::string, int> reference;
    for (int op = 0; op < 6000; ++op) {
        std::string k;
        for (int n = length(random); n > 0; --n)
            k += static_cast<char>(letter(random));
        if (action(random) < 2) {
            // Unlike the integer test, a present key is overwritten, so both maps hold the latest
            // operation. The keys are plain ASCII, for which std::string sorts by character code
            // as well.
            m[k.c_str()] = op;
            reference[k] = op;
        } else {
            m.erase(k.c_str());
            reference.erase(k);
        }
    }
    ASSERT_EQ(checkTree(m), "");
    ASSERT_EQ(m.getCount(), static_cast<int>(reference.size()));
    auto it = m.begin();
    for (const auto& [k, v] : reference) {
        EXPECT_TRUE(it.key() == k.c_str()) << k;
        EXPECT_EQ(it.value(), v);
        ++it;
    }
}

TEST(MapTest, IteratesStringKeysByCharacterCode)
{
    CMap<CString, int> m;
    // The codes must compare as unsigned: "\xe9" is 233 and belongs after "z", which is 122. As a
    // signed char it would come first.
    for (const char* k : {"z", "ab", "a", "B", "\xe9", "abc", ""})
        m[k] = 1;
    // Characters beyond 8 bits sort in the same sequence: 256 goes last, and 97.98.257 falls
    // between "abc" (97.98.99) and "z".
    m[CString(L"\x100")] = 1;
    m[CString(L"ab\x101")] = 1;
    EXPECT_EQ(stringKeysOf(m), (std::vector<std::string>{codes(""), codes("B"), codes("a"), codes("ab"), codes("abc"),
                                                         "97.98.257.", codes("z"), codes("\xe9"), "256."}));
    EXPECT_EQ(checkTree(m), "");
}

TEST(MapTest, IteratesIntegersBySignedValueAndPointersByUnsignedAddress)
{
    CMap<int, int> ints;
    // INT_MIN and INT_MAX together would expose a comparison by subtraction, whose result
    // overflows.
    for (int k : {5, -1, 0, INT_MAX, INT_MIN, 3})
        ints[k] = k;
    EXPECT_EQ(keysOf(ints), (std::vector<int>{INT_MIN, -1, 0, 3, 5, INT_MAX}));

    CMap<long, int> longs;
    // The low 32 bits of these keys are all zero, so a comparison narrowed to int would take the
    // three for one key. The shift needs a 64-bit long.
    for (long k : {1L << 40, -(1L << 40), 0L})
        longs[k] = 0;
    EXPECT_EQ(keysOf(longs), (std::vector<long>{-(1L << 40), 0, 1L << 40}));

    auto address = [](uintptr_t a) { return reinterpret_cast<void*>(a); };
    CMap<void*, int> pointers;
    // Read as signed numbers, the two addresses with the top bit set would be negative and come
    // first. The pointers are compared but not followed.
    for (uintptr_t a : {uintptr_t(0x8000000000000000u), uintptr_t(0x10), uintptr_t(0xffff000000000000u), uintptr_t(0x1)})
        pointers[address(a)] = 0;
    EXPECT_EQ(keysOf(pointers), (std::vector<void*>{address(0x1), address(0x10), address(0x8000000000000000u),
                                                    address(0xffff000000000000u)}));

    CMap<double, int> doubles;
    for (double k : {2.5, -1.0, 0.0, 1e300})
        doubles[k] = 0;
    EXPECT_EQ(keysOf(doubles), (std::vector<double>{-1.0, 0.0, 2.5, 1e300}));
}

TEST(MapTest, LookupsTakeArgumentsComparableWithTheKeys)
{
    CMap<CString, int> m;
    m[CString(L"caf\xe9")] = 1;
    m[CString(L"abc")] = 2;
    m["plain"] = 3;
    // A byte string finds a wide key with the same codes, and a wide string an 8-bit key.
    ASSERT_NE(m.findNode("caf\xe9"), nullptr);
    EXPECT_EQ(m.findNode("caf\xe9")->value, 1);
    EXPECT_EQ(m.findNode("abc")->value, 2);
    EXPECT_EQ(m.findNode(CString(L"plain"))->value, 3);
    EXPECT_EQ(m.findNode("cafe"), nullptr);
    // The byte string meets the key stored from a wide string, so the present node is returned and
    // the count stays at 3.
    EXPECT_EQ(m.insertNode("abc"), m.findNode(CString(L"abc")));
    EXPECT_EQ(m.getCount(), 3);
    const CString key("plain");
    EXPECT_EQ(m.find(key).value(), 3);
    // A missing key gives the end iterator from find, where findNode gives null.
    EXPECT_EQ(m.find("none"), m.end());

    enum ESlot { SlotA = 4, SlotB = 9 };
    CMap<int, int> ints;
    ints[SlotB] = 1;
    EXPECT_EQ(ints.findNode(9), ints.findNode(SlotB));

    // The array supplies addresses to use as keys; its elements are not read. A raw pointer finds
    // a cptr key, and a cptr finds a raw one.
    int objects[3];
    CMap<cptr<int*>, int> byCptr;
    byCptr[&objects[1]] = 11;
    EXPECT_EQ(byCptr.findNode(&objects[1])->value, 11);
    EXPECT_EQ(byCptr.findNode(&objects[2]), nullptr);
    CMap<int*, int> byRaw;
    byRaw[&objects[0]] = 10;
    EXPECT_EQ(byRaw.findNode(cptr<int*>(&objects[0]))->value, 10);
}

TEST(MapTest, InsertingAPresentKeyReturnsTheEntryUntouched)
{
    CMap<int, CString> m;
    auto* node = m.insertNode(4);
    node->value = "four";
    EXPECT_EQ(m.insertNode(4), node);
    EXPECT_TRUE(node->value == "four");
    EXPECT_EQ(m.getCount(), 1);
    // Indexing a present key returns a reference to the stored value, so the append changes the
    // entry in place and adds none.
    m[4] += "!";
    EXPECT_TRUE(m.findNode(4)->value == "four!");
    EXPECT_EQ(m.getCount(), 1);
}

TEST(MapTest, InsertingLastTakesKeysInAnyOrder)
{
    // Ascending keys join after the last entry; any other key is searched for as usual.
    std::vector<int> ascending(200);
    for (int i = 0; i < 200; ++i)
        ascending[static_cast<size_t>(i)] = 3 * i;
    std::vector<int> descending(ascending.rbegin(), ascending.rend());
    std::vector<int> shuffled = ascending;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    // Covers keys that don't belong after the last entry: the second 2 and the second 5 equal the
    // last key, 3 belongs before the last key 5, and the final 1 is already at the front.
    std::vector<int> repeated = { 1, 2, 2, 5, 3, 5, 9, 1 };
    for (const std::vector<int>* keys : { &ascending, &descending, &shuffled, &repeated }) {
        CMap<int, int> m;
        std::map<int, int> reference;
        for (int key : *keys) {
            // A new entry starts at zero, so the value counts how often the key was given: 2 for
            // the keys 1, 2 and 5, and 1 for 3 and 9.
            ++m.insertNodeLast(key)->value;
            ++reference[key];
            ASSERT_EQ(checkTree(m), "");
        }
        std::vector<std::pair<int, int>> entries;
        for (auto it = m.begin(); it != m.end(); ++it)
            entries.emplace_back(it.key(), it.value());
        const std::vector<std::pair<int, int>> expected(reference.begin(), reference.end());
        EXPECT_EQ(entries, expected);
    }
}

TEST(MapTest, IndexingAnAbsentKeyAddsADefaultValue)
{
    CMap<CString, CString> strings;
    // Reading through the index operator is enough to add the entry, as the count of 1 shows. Use
    // find or findNode to look without inserting.
    EXPECT_TRUE(strings["x"].isEmpty());
    EXPECT_EQ(strings.getCount(), 1);
    CMap<int, CMap<int, int>> nested;
    EXPECT_EQ(nested[3].getCount(), 0);
    nested[3][1] = 5;
    EXPECT_EQ(nested.getCount(), 1);
    EXPECT_EQ(nested[3][1], 5);
    CMap<int, int> plain;
    EXPECT_EQ(plain[8], 0);
    EXPECT_EQ(plain.getCount(), 1);
}

TEST(MapTest, FindNodeEqualOrSmaller)
{
    CMap<double, int> m;
    EXPECT_EQ(m.findNodeEqualOrSmaller(1.0), nullptr);
    for (double k : {1.0, 2.0, 3.0})
        m[k] = static_cast<int>(k);
    struct Case {
        double v, expected;
    };
    // Between two keys the lower one is found, so 2.5 gives 2.0. Below the smallest key the result
    // is the first entry, not null: 0.5 and minus infinity both give 1.0. Null was seen above for
    // the empty map.
    for (const Case c : {Case{2.0, 2.0}, Case{2.5, 2.0}, Case{0.5, 1.0}, Case{10.0, 3.0}, Case{1.0, 1.0}, Case{3.0, 3.0},
                         Case{-INFINITY, 1.0}, Case{INFINITY, 3.0}}) {
        SCOPED_TRACE(c.v);
        ASSERT_NE(m.findNodeEqualOrSmaller(c.v), nullptr);
        EXPECT_EQ(m.findNodeEqualOrSmaller(c.v)->key, c.expected);
    }
    CMap<double, int> big;
    for (int i = 0; i < 500; ++i)
        big[i * 2.0] = i;
    // The keys are the even numbers 0 to 998. The integer division rounds down to the even key
    // below: for i = 7 the search for 7.5 must give 3 * 2.0 = 6.
    for (int i = 0; i < 999; ++i)
        ASSERT_EQ(big.findNodeEqualOrSmaller(i + 0.5)->key, (i / 2) * 2.0) << i;
}

TEST(MapTest, EmptyMapsAndErasingAbsentOrOnlyKeys)
{
    CMap<int, int> m;
    EXPECT_EQ(m.begin(), m.end());
    EXPECT_EQ(m.back(), m.end());
    // Erasing from an empty map, and below an absent key from a map with one entry, must change
    // nothing. Erasing the only entry must leave a null root.
    m.erase(3);
    EXPECT_EQ(m.getCount(), 0);
    m[3] = 1;
    m.erase(4);
    EXPECT_EQ(m.getCount(), 1);
    EXPECT_EQ(m.back().key(), 3);
    m.erase(3);
    EXPECT_EQ(m.root, nullptr);
    EXPECT_EQ(m.getCount(), 0);
    EXPECT_EQ(m.begin(), m.end());
    m.clear();
    EXPECT_EQ(m.getCount(), 0);
}

TEST(MapTest, ErasingANodeWithTwoChildrenMovesNoOtherEntry)
{
    CMap<int, int> m;
    for (int i = 1; i <= 31; ++i)
        m[i] = i * 100;
    // Callers may hold pointers to entries, so an erase has to relink nodes. Copying the
    // successor's key and value into the erased node would leave the right content at the wrong
    // address.
    std::map<int, const void*> addresses;
    for (int i = 1; i <= 31; ++i)
        addresses[i] = m.findNode(i);
    for (int round = 0; round < 3; ++round) {
        // The root first, then the smallest key whose node has two children.
        int victim = static_cast<CMap<int, int>::CNodeData*>(m.root)->key;
        if (round > 0)
            for (auto it = m.begin(); it != m.end(); ++it)
                if (it->left != nullptr && it->right != nullptr) {
                    victim = it.key();
                    break;
                }
        SCOPED_TRACE(victim);
        auto* node = m.findNode(victim);
        // Confirms that the case under test is really met; with fewer children the erase would be
        // the easier one.
        ASSERT_TRUE(node->left != nullptr && node->right != nullptr);
        m.erase(victim);
        addresses.erase(victim);
        ASSERT_EQ(checkTree(m), "");
        for (const auto& [k, a] : addresses) {
            EXPECT_EQ(m.findNode(k), a) << k;
            EXPECT_EQ(m.findNode(k)->value, k * 100);
        }
    }
    EXPECT_EQ(addresses.size(), 28u);
    std::vector<int> expected;
    for (const auto& [k, a] : addresses)
        expected.push_back(k);
    EXPECT_EQ(keysOf(m), expected);
}

TEST(MapTest, EntriesMayBeErasedWhileWalking)
{
    CMap<int, int> m;
    // 7919 and 1000 share no factor, so each key from 0 to 999 is inserted once, out of order.
    for (int i = 0; i < 1000; ++i)
        m[(i * 7919) % 1000] = i;
    std::vector<int> visited;
    for (auto it = m.begin(); it != m.end();) {
        auto current = it;
        ++it; // step first, then erase the entry left behind
        // The key is read before the erase, because current refers to a destroyed entry
        // afterwards.
        const int k = current.key();
        visited.push_back(k);
        if (k % 3 == 0)
            m.erase(current);
    }
    ASSERT_EQ(visited.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(visited[i], i);
    EXPECT_EQ(checkTree(m), "");
    // The multiples of 3 from 0 to 999 are 334, which leaves 666.
    EXPECT_EQ(m.getCount(), 666);
    for (auto it = m.begin(); it != m.end(); ++it)
        EXPECT_NE(it.key() % 3, 0);

    // Taking the first entry again and again empties the map in key order.
    std::vector<int> order;
    // The first entry is fetched anew in each round, so no iterator is used past the erase that
    // ends it.
    while (m.begin() != m.end()) {
        order.push_back(m.begin().key());
        m.erase(m.begin());
    }
    EXPECT_EQ(order.size(), 666u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(m.root, nullptr);
}

TEST(MapTest, ACopyHasTheSameShapeAndLivesApart)
{
    CMap<int, CString> source;
    // 211 is prime and i stays below it, so the 200 keys are distinct. Among them are 5 (from i =
    // 137), 37 and 74, which the steps below rely on.
    for (int i = 0; i < 200; ++i)
        source[(i * 37) % 211] = CString("v") + CString(std::to_string(i).c_str());
    CMap<int, CString> copy(source);
    EXPECT_EQ(copy.getCount(), source.getCount());
    EXPECT_TRUE((sameShape<CMap<int, CString>>(source.root, copy.root)));
    EXPECT_EQ(checkTree(copy), "");

    // Held by value, so it still has the old text if a write to the copy were to reach the source.
    const CString before = source.findNode(5)->value;
    copy[5] = "changed";
    copy.erase(37);
    EXPECT_TRUE(source.findNode(5)->value == before);
    EXPECT_TRUE(copy.findNode(5)->value == "changed");
    EXPECT_NE(source.findNode(37), nullptr);
    source.erase(74);
    EXPECT_NE(copy.findNode(74), nullptr);

    CMap<int, CString> assigned;
    // An entry the source lacks must be gone after the assignment: the target is replaced, not
    // merged.
    assigned[999] = "gone";
    assigned = source;
    EXPECT_EQ(assigned.findNode(999), nullptr);
    EXPECT_TRUE((sameShape<CMap<int, CString>>(source.root, assigned.root)));

    CMap<int, CString>& same = assigned;
    // An unchanged root pointer shows that assigning a map to itself left its nodes alone instead
    // of rebuilding them.
    const CNode* rootBefore = assigned.root;
    assigned = same;
    EXPECT_EQ(assigned.root, rootBefore);
    EXPECT_EQ(assigned.getCount(), source.getCount());
    EXPECT_EQ(checkTree(assigned), "");

    // Moving hands over the nodes themselves: the new map has the old root pointer, and the one
    // moved from reports no entries.
    CMap<int, CString> moved(std::move(assigned));
    EXPECT_EQ(assigned.getCount(), 0);
    EXPECT_EQ(moved.root, rootBefore);

    // Values that are maps have to be copied in depth too, or writing 4 through the copy would
    // change the outer map's 3.
    CMap<int, CMap<int, int>> outer;
    outer[1][2] = 3;
    CMap<int, CMap<int, int>> outerCopy(outer);
    outerCopy[1][2] = 4;
    EXPECT_EQ(outer[1][2], 3);
}

// Assigned to itself, by copy or by move, a map keeps every entry: a clear before the copy
// would leave it empty, or copy freed nodes.
TEST(MapTest, AMapAssignedToItselfKeepsEveryEntry)
{
    CMap<CString, CMap<int, CString>> map;
    for (int i = 0; i < 50; ++i)
        map[CString(std::to_string(i).c_str())][i] = CString("v") + CString(std::to_string(i).c_str());
    // A failed ASSERT leaves this lambda, not the test, so the move is still tried after a failed
    // copy check. The inner maps are checked too, since a shallow or cleared value would keep the
    // outer count right.
    auto expectIntact = [&map](const char* how) {
        ASSERT_EQ(map.getCount(), 50) << how;
        EXPECT_EQ(checkTree(map), "") << how;
        for (int i = 0; i < 50; ++i) {
            auto* node = map.findNode(CString(std::to_string(i).c_str()));
            ASSERT_NE(node, nullptr) << how << " " << i;
            ASSERT_NE(node->value.findNode(i), nullptr) << how << " " << i;
            EXPECT_TRUE(node->value.findNode(i)->value == CString("v") + CString(std::to_string(i).c_str()))
                << how << " " << i;
        }
    };
    CMap<CString, CMap<int, CString>>& alias = map;
    map = alias;
    expectIntact("copy");
    map = std::move(alias);
    expectIntact("move");
}

TEST(MapTest, TheValueGoesBeforeTheKeyAndOwningValuesDeleteTheirObject)
{
    Events.clear();
    {
        CMapBase<CLoggedKey, CLoggedValue> m;
        m[1].v = 10;
        m[2].v = 20;
        // Inserting may destroy temporary keys, which are logged as well. Clearing here leaves
        // just the events of the erase.
        Events.clear();
        m.erase(1);
        EXPECT_EQ(Events, (std::vector<std::string>{"value 10", "key 1"}));
        // Cleared again so that the check after the scope sees what the map's destructor does to
        // its remaining entry.
        Events.clear();
    }
    EXPECT_EQ(Events, (std::vector<std::string>{"value 20", "key 2"}));

    {
        CMap<int, CPtrKeeper<CCounted*>> owned;
        for (int i = 0; i < 10; ++i)
            owned[i] = new CCounted;
        EXPECT_EQ(CCounted::Alive, 10);
        // Erasing one entry must delete its object at once, which brings the count from 10 to 9;
        // clear then deletes the other nine.
        owned.erase(4);
        EXPECT_EQ(CCounted::Alive, 9);
        owned.clear();
        EXPECT_EQ(CCounted::Alive, 0);
        // One object is left in the map on purpose, so the last check covers deletion by the
        // destructor.
        owned[1] = new CCounted;
    }
    EXPECT_EQ(CCounted::Alive, 0);
}

TEST(MapTest, EachEntryIsOnePoolBlockOfTheNodeSize)
{
    CMap<int, double> m;
    auto* node = m.insertNode(1);
    // The tag of the node's memory must match the size class of the full node with key and value,
    // not that of the bare links.
    EXPECT_EQ(CMemoryBlockPoolAllocator::tagOf(node),
              CMemoryBlockPoolAllocator::sizeClass(sizeof(CMap<int, double>::CNodeData)));
    EXPECT_EQ(sizeof(CMap<int, double>), 2 * sizeof(void*)); // root and count: an empty map owns nothing
}
