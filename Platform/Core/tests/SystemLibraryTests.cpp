#include "Platform/Core/Runtime/SystemLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

TEST(SystemLibrary, FunctionsOfALibraryLoadedOnFirstUse)
{
    SystemLibrary mathematics("libm.so.6");
    std::string error;
    auto* cosine = mathematics.function<double(double)>("cos", &error);
    ASSERT_NE(cosine, nullptr) << error;
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_DOUBLE_EQ(cosine(M_PI), -1.0);

    EXPECT_EQ(mathematics.function<double(double)>("noSuchFunction", &error), nullptr);
    EXPECT_EQ(error, "libm.so.6 has no function noSuchFunction");
    EXPECT_TRUE(mathematics.load(&error));
}

TEST(SystemLibrary, AMissingLibraryAnswersNilWithTheReasonEveryTime)
{
    SystemLibrary missing("libNoSuchLibraryAnywhere.so.7");
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string error;
        EXPECT_EQ(missing.function<void()>("anything", &error), nullptr);
        EXPECT_TRUE(error.starts_with("libNoSuchLibraryAnywhere.so.7 cannot be loaded: ")) << error;
        EXPECT_NE(error.find("libNoSuchLibraryAnywhere.so.7"), error.rfind("libNoSuchLibraryAnywhere.so.7")) << "the loader's reason follows: " << error;
        error.clear();
        EXPECT_FALSE(missing.load(&error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(SystemLibrary, ThreadsLoadingAtOnceGetTheSameFunction)
{
    SystemLibrary mathematics("libm.so.6");
    std::vector<void*> found(8);
    std::vector<std::thread> threads;
    for (size_t index = 0; index < found.size(); ++index)
        threads.emplace_back([&, index] { found[index] = reinterpret_cast<void*>(mathematics.function<double(double)>("sqrt", nullptr)); });
    for (auto& thread : threads)
        thread.join();
    for (void* address : found) {
        ASSERT_NE(address, nullptr);
        EXPECT_EQ(address, found.front());
    }
}
