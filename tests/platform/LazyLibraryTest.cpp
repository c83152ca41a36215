/*
 * Checks platform::LazyLibrary with the system zlib. The library loads on demand, and Bind or
 * Symbol resolve functions by name. Threads looking up the same function at once must agree on one
 * address. A missing library or function must raise LazyLibraryError, whose text names what is
 * missing and carries the loader's reason, again on a repeated attempt.
 */
#include "LazyLibrary.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <thread>
#include <vector>

using platform::LazyLibrary;
using platform::LazyLibraryError;

namespace {

using VersionFunction = const char *(*)();

TEST(LazyLibrary, ARealLibraryLoadsAndItsFunctionWorks)
{
    LazyLibrary library(QByteArrayLiteral("libz.so.1"));
    EXPECT_TRUE(library.Load());
    EXPECT_TRUE(library.LoadError().isEmpty());
    VersionFunction version = nullptr;
    library.Bind(version, "zlibVersion");
    ASSERT_NE(version, nullptr);
    // Calling through the bound pointer must give the same text as calling the linked zlib
    // directly, so the pointer really is zlibVersion.
    EXPECT_STREQ(version(), zlibVersion());
}

TEST(LazyLibrary, ThreadsAskingAtOnceGetTheSameFunction)
{
    LazyLibrary library(QByteArrayLiteral("libz.so.1"));
    std::vector<void *> seen(8, nullptr);
    std::vector<std::thread> threads;
    // Eight threads ask on a library not yet loaded, so they race on the first load; every answer
    // must equal the first, non-null one.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = library.Symbol("zlibVersion"); });
    for (std::thread &thread : threads)
        thread.join();
    ASSERT_NE(seen.front(), nullptr);
    for (void *address : seen)
        EXPECT_EQ(address, seen.front());
}

struct MissingCase
{
    const char *what;
    const char *soname;
    const char *function;
    QStringList textHolds; // every one of these is in the error text
};

// Lets gtest print a case by its label instead of its raw bytes.
std::ostream &operator<<(std::ostream &os, const MissingCase &c) { return os << c.what; }

class LazyLibraryMissing : public ::testing::TestWithParam<MissingCase>
{
};

TEST_P(LazyLibraryMissing, TheErrorNamesWhatIsMissingAndWhy)
{
    const MissingCase &c = GetParam();
    LazyLibrary library{QByteArray(c.soname)};
    // Twice: a failure is kept, and told again the same way.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QString text;
        try {
            library.Symbol(c.function);
            ADD_FAILURE() << "no error for " << c.function;
        } catch (const LazyLibraryError &error) {
            text = error.Text();
            // what() and Text() must carry the same message.
            EXPECT_EQ(QString::fromStdString(error.what()), text);
        }
        for (const QString &part : c.textHolds)
            EXPECT_TRUE(text.contains(part)) << "'" << text.toStdString() << "' lacks '" << part.toStdString() << "'";
    }
}

// Each case expects the wrapper's own sentence plus a fragment of the dynamic loader's message.
const MissingCase kMissing[] = {
    {"no_such_library", "libnuvato-absent.so.7", "zlibVersion",
     {QStringLiteral("Cannot load libnuvato-absent.so.7"), QStringLiteral("cannot open shared object file")}},
    {"no_such_function", "libz.so.1", "zlibNoSuchFunction",
     {QStringLiteral("libz.so.1 has no function zlibNoSuchFunction"), QStringLiteral("undefined symbol")}},
};

// Test names come from the labels, which use underscores because gtest allows only letters, digits
// and underscores in parameter names.
INSTANTIATE_TEST_SUITE_P(Cases, LazyLibraryMissing, ::testing::ValuesIn(kMissing),
                         [](const auto &info) { return std::string(info.param.what); });

TEST(LazyLibrary, AMissingLibraryHasItsLoadError)
{
    LazyLibrary library(QByteArrayLiteral("libnuvato-absent.so.7"));
    EXPECT_FALSE(library.Load());
    // Load() answers false instead of throwing, and keeps a message that starts with the same
    // "Cannot load" sentence and a colon.
    EXPECT_TRUE(library.LoadError().startsWith(QStringLiteral("Cannot load libnuvato-absent.so.7: "))) << library.LoadError().toStdString();
}

} // namespace
