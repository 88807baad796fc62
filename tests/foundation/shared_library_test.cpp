/*
 * Opens the C library by name and binds strlen from it, then checks that a missing library or a
 * missing symbol makes Bind fail.
 */
#include "foundation/shared_library.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quorlen::test {
namespace {

TEST(SharedLibraryTest, BindsAFunctionOfAnOpenedLibrary) {
    const SharedLibrary library("libc.so.6");
    ASSERT_TRUE(library.IsOpen());
    decltype(&std::strlen) length = nullptr;
    ASSERT_TRUE(library.Bind("strlen", length));
    EXPECT_EQ(length("four"), 4u);
}

TEST(SharedLibraryTest, AnAbsentLibraryOrSymbolBindsNothing) {
    const SharedLibrary missing("libquorlen-no-such-library.so.0");
    EXPECT_FALSE(missing.IsOpen());
    // Starts non-null so that the null found afterwards proves Bind cleared it; a failed call must
    // not leave the old pointer.
    decltype(&std::strlen) length = &std::strlen;
    EXPECT_FALSE(missing.Bind("strlen", length));
    EXPECT_EQ(length, nullptr);

    const SharedLibrary libc("libc.so.6");
    length = &std::strlen;
    EXPECT_FALSE(libc.Bind("quorlen_no_such_function", length));
    EXPECT_EQ(length, nullptr);
}

}  // namespace
}  // namespace quorlen::test
