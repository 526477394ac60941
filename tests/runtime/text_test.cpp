// Dynamic text on the platform's system-string allocator: the allocator's
// blocks, results, a target that is also a source, empty pieces, clipping of
// substrings, and allocation failure.
#include <string.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "runtime/system_memory.h"
#include "runtime/text.h"

using namespace vornelle;

namespace {

// Builds the string from the pointer and length, so embedded NUL bytes survive. The tests also
// call it on the empty text, whose bytes are null, so text_chars must hand out a readable,
// terminated pointer even then.
std::string str(Text text) {
    return std::string(text_chars(text), text_length(text));
}

// Refuses every request; installed as systemAllocator, it makes the next allocation of any text
// operation fail.
char* failing_allocator(uint32_t) { return nullptr; }

class TextTest : public ::testing::Test {
protected:
    // The platform allocator is put back first, so a test that stops early with failing_allocator
    // installed does not leave later tests without memory. The fixture texts are then freed, which
    // text_free accepts even when they are already empty.
    void TearDown() override {
        systemAllocator = platform_system_allocate;
        for (Text* t : {&a, &b, &target}) text_free(t);
    }
    // Each call makes a fresh text with its own block. Any error lands in the fixture's
    // activation, which the tests check at their end.
    Text make(const std::string& s) {
        Text t = {};
        text_assign(&activation, &t, s.data(), (uint32_t)s.size());
        return t;
    }
    void expect_text(const std::string& expected, Text t) {
        EXPECT_EQ(expected, str(t));
        // The byte after the last one must be NUL, so the text can also be handed out as a C
        // string.
        EXPECT_EQ('\0', text_chars(t)[text_length(t)]) << "handed out NUL-terminated";
    }
    ActivationRecord activation = {};
    Text a = {}, b = {}, target = {};
};

TEST_F(TextTest, Operations) {
    a = make("pass");
    b = make("phrase");
    text_concat(&activation, &target, a, b);
    expect_text("passphrase", target);
    // The length counts bytes, so the NUL and the 'x' after it are appended too: 10 + 3 = 13.
    text_append(&activation, &target, "!\0x", 3);  // bytes, not a C string
    expect_text(std::string("passphrase!\0x", 13), target);
    // Substring of "phrase" from index 1, three bytes: "hra".
    text_substring(&activation, &target, b, 1, 3);
    expect_text("hra", target);
    text_assign(&activation, &target, "", 0);
    // An empty assignment leaves the text with no block at all, rather than a block of length
    // zero.
    EXPECT_EQ(nullptr, target.bytes);
    expect_text("", target);
    text_concat(&activation, &target, Text{}, Text{});
    EXPECT_EQ(nullptr, target.bytes);
    // With one side empty, the other is copied into a new block, not shared.
    text_concat(&activation, &target, Text{}, b);
    expect_text("phrase", target);
    EXPECT_NE(b.bytes, target.bytes) << "each text owns its block";
    EXPECT_EQ(0, activation.errorWord);
}

TEST(SystemBlock, CarriesItsLengthAndATerminator) {
    for (uint32_t size : {0u, 1u, 7u, 4096u}) {
        // Even a size of 0 must give a real block, with its terminator at block[0].
        char* block = system_allocate(size);
        ASSERT_NE(nullptr, block) << size;
        EXPECT_EQ(size, system_block_length(block)) << size;
        EXPECT_EQ('\0', block[size]) << size;
        system_free(block);
    }
    // The null block: no length, and freeing it does nothing.
    EXPECT_EQ(0u, system_block_length(nullptr));
    system_free(nullptr);
}

// The target is passed as a source too, so each operation must read its sources before it frees or
// replaces the target's old block.
TEST_F(TextTest, TargetIsAlsoASource) {
    target = make("abc");
    text_concat(&activation, &target, target, target);
    expect_text("abcabc", target);
    a = make("-");
    text_concat(&activation, &target, a, target);
    expect_text("-abcabc", target);
    text_concat(&activation, &target, target, a);
    expect_text("-abcabc-", target);
    // The source points into the target's own block, "-abcabc-" from offset 1, so three bytes copy
    // "abc".
    text_append(&activation, &target, target.bytes + 1, 3);
    expect_text("-abcabc-abc", target);
    // Of "-abcabc-abc", four bytes from index 2 are "bcab".
    text_substring(&activation, &target, target, 2, 4);
    expect_text("bcab", target);
    text_assign(&activation, &target, target.bytes + 1, 2);
    expect_text("ca", target);
    EXPECT_EQ(0, activation.errorWord);
}

struct ConcatCase {
    const char* left;
    const char* right;
    const char* result;
};

const ConcatCase CONCAT_CASES[] = {
    {"pass", "", "pass"},
    {"", "phrase", "phrase"},
    {"pass", "phrase", "passphrase"},
};

TEST_F(TextTest, ConcatWithAnEmptySideCopiesTheOther) {
    for (const ConcatCase& c : CONCAT_CASES) {
        a = make(c.left);
        b = make(c.right);
        // The target starts with a block of its own, so concat must replace it rather than write
        // into it.
        target = make("old");
        text_concat(&activation, &target, a, b);
        expect_text(c.result, target);
        EXPECT_NE(a.bytes, target.bytes) << "each text owns its block";
        EXPECT_NE(b.bytes, target.bytes) << "each text owns its block";
        EXPECT_EQ(c.left, str(a)) << "a source changed";
        EXPECT_EQ(c.right, str(b)) << "a source changed";
        // Freed before the next case, because make returns a new text and assigning it would
        // otherwise drop the old blocks.
        for (Text* t : {&a, &b, &target}) text_free(t);
    }
    EXPECT_EQ(0, activation.errorWord);
}

struct AppendCase {
    const char* what;
    const char* before;  // null: the empty text
    const char* source;
    uint32_t length;
    const char* after;
};

// Appending nothing keeps the target's block and needs no memory, so it
// cannot fail; appending something to the empty text makes its first block.
const AppendCase NOTHING_APPENDED[] = {
    {"null source", "abc", nullptr, 3, "abc"},
    {"zero bytes", "abc", "xyz", 0, "abc"},
    {"nothing onto the empty text", nullptr, nullptr, 0, ""},
    {"zero bytes onto the empty text", nullptr, "xyz", 0, ""},
};

TEST_F(TextTest, AppendingNothingKeepsTheTargetAndNeedsNoMemory) {
    for (const AppendCase& c : NOTHING_APPENDED) {
        target = c.before ? make(c.before) : Text{};
        // The block pointer is kept to show that no new block was made for the target.
        char* before = target.bytes;
        // Cleared for each case, so an error word belongs to this case alone.
        activation = {};
        // Refused only around the append, so make and str still have memory.
        systemAllocator = failing_allocator;
        text_append(&activation, &target, c.source, c.length);
        systemAllocator = platform_system_allocate;
        EXPECT_EQ(0, activation.errorWord) << c.what;
        EXPECT_EQ(before, target.bytes) << c.what;
        EXPECT_EQ(c.after, str(target)) << c.what;
        text_free(&target);
    }
}

TEST_F(TextTest, AppendingToTheEmptyTextMakesItsBlock) {
    text_append(&activation, &target, "xyz", 3);
    expect_text("xyz", target);
    // A second append onto the block the first one made, including a NUL byte: 3 + 2 = 5 bytes.
    text_append(&activation, &target, "\0w", 2);
    expect_text(std::string("xyz\0w", 5), target);
    EXPECT_EQ(0, activation.errorWord);
}

struct SubstringCase {
    uint32_t start;
    uint32_t count;
    const char* result;
};

// Cases on "abcdef" (six bytes). The count is cut to what is left after the start: 4 + 10 gives
// "ef". A start at or past the end gives nothing. Start 2 with count 0xFFFFFFFF still gives
// "cdef", so start + count must not wrap around 32 bits.
const SubstringCase SUBSTRING_CASES[] = {
    {0, 3, "abc"}, {4, 10, "ef"},   {2, 0xFFFFFFFF, "cdef"}, {5, 1, "f"},
    {6, 1, ""},    {100, 2, ""},    {0xFFFFFFFF, 0xFFFFFFFF, ""}, {0, 0, ""},
};

TEST_F(TextTest, SubstringIsClippedToTheSource) {
    a = make("abcdef");
    for (const SubstringCase& c : SUBSTRING_CASES) {
        target = make("old");
        text_substring(&activation, &target, a, c.start, c.count);
        EXPECT_EQ(c.result, str(target)) << "start " << c.start << " count " << c.count;
    }
    EXPECT_EQ(0, activation.errorWord);
}

TEST_F(TextTest, AllocationFailureRecordsSevenAndLeavesTargetUnchanged) {
    // Each operation reaches the allocator at least once. The third passes the target as both
    // sources, so a failure must not have freed the block it reads.
    const std::function<void(Text*)> operations[] = {
        [&](Text* t) { text_assign(&activation, t, "xyz", 3); },
        [&](Text* t) { text_concat(&activation, t, a, b); },
        [&](Text* t) { text_concat(&activation, t, *t, *t); },
        [&](Text* t) { text_substring(&activation, t, a, 1, 2); },
        [&](Text* t) { text_append(&activation, t, "xyz", 3); },
    };
    a = make("left");
    b = make("right");
    target = make("unchanged");
    for (size_t i = 0; i < sizeof operations / sizeof operations[0]; ++i) {
        char* before = target.bytes;
        // Cleared before each operation, so the expected 0xB007 comes from that operation alone.
        activation = {};
        systemAllocator = failing_allocator;
        operations[i](&target);
        systemAllocator = platform_system_allocate;
        EXPECT_EQ(0xB007, activation.errorWord) << "operation " << i;
        EXPECT_EQ(before, target.bytes) << "operation " << i;
        EXPECT_EQ("unchanged", str(target)) << "operation " << i;
    }
}

TEST_F(TextTest, LengthPastFourGigabytesFailsInsteadOfWrapping) {
    target = make("abc");
    // 3 + 0xFFFFFFFE wraps to 1 in 32 bits; the append must fail, not copy.
    text_append(&activation, &target, "x", 0xFFFFFFFE);
    // The same error word that a refused allocation gives, and the text keeps "abc".
    EXPECT_EQ(0xB007, activation.errorWord);
    EXPECT_EQ("abc", str(target));
}

TEST_F(TextTest, FreeEmptiesTheText) {
    target = make("secret");
    text_free(&target);
    // Freeing also resets the text to the empty one, so the same Text can be freed again or
    // assigned afresh.
    EXPECT_EQ(nullptr, target.bytes);
    EXPECT_EQ(0u, text_length(target));
    text_free(&target);  // freeing the empty text does nothing
    EXPECT_EQ(nullptr, target.bytes);
}

}  // namespace
