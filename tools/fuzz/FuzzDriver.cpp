// A stand-alone driver for libFuzzer-style targets (LLVMFuzzerTestOneInput), for toolchains
// without libFuzzer: it replays every input of the corpus, then runs inputs made by mutating them
// at random, with the words of a dictionary among the mutations. The program is built with the
// address and undefined-behaviour sanitizers, which stop it at the first fault; the input that
// caused it is printed first.
//
//   FuzzTarget [-runs=N] [-max_total_time=S] [-seed=S] [-max_len=L] [-dict=FILE]
//              [-artifact_prefix=P] CORPUS...
//
// CORPUS names folders (every file in them is an input) or single files. Without -seed the seed
// is 1, so a run is repeatable; the seed is printed. -runs=-1 runs until -max_total_time seconds
// have passed. The input of a fault is written to P "crash-<hash>". An input that takes more than
// 100 ms of processor time per kilobyte (at least 100 ms) is reported, and written to P
// "slow-<hash>" when P is given, without stopping the run: a test must not depend on the speed of
// the machine it runs on.

#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Input = std::string;

const Input* currentInput = nullptr;
std::string artifactPrefix;
long long mutatedRuns = 0;

std::string inputHash(const Input& input)
{
    uint64_t hash = 14695981039346656037ULL;
    for (unsigned char character : input)
        hash = (hash ^ character) * 1099511628211ULL;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Writes the input to the artifact prefix's file of that kind; answers its path.
std::string writeArtifact(const char* kind, const Input& input)
{
    std::string path = artifactPrefix + kind + "-" + inputHash(input);
    std::ofstream(path, std::ios::binary).write(input.data(), static_cast<std::streamsize>(input.size()));
    return path;
}

void printInput(const Input& input)
{
    std::fputs("input: \"", stderr);
    for (unsigned char character : input) {
        if (character == '"' || character == '\\')
            std::fprintf(stderr, "\\%c", character);
        else if (character >= 0x20 && character < 0x7F)
            std::fputc(character, stderr);
        else
            std::fprintf(stderr, "\\x%02X", character);
    }
    std::fputs("\"\n", stderr);
}

void reportCurrentInput()
{
    if (currentInput) {
        std::fputs("FuzzDriver: the fault above was caused by this ", stderr);
        printInput(*currentInput);
        std::fprintf(stderr, "FuzzDriver: written to %s; %lld runs after the corpus\n", writeArtifact("crash", *currentInput).c_str(), mutatedRuns);
    }
}

// Assertions of the standard library abort without the sanitizer's report.
void reportAbort(int signalNumber)
{
    reportCurrentInput();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

struct Timing {
    double slowestMilliseconds = 0;
    size_t slowestSize = 0;
    long long slowInputs = 0;
};

Timing timing;

void runOne(const Input& input)
{
    currentInput = &input;
    // Processor time, which other programs on a busy machine do not lengthen.
    std::clock_t start = std::clock();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    double milliseconds = 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    currentInput = nullptr;
    if (milliseconds > timing.slowestMilliseconds) {
        timing.slowestMilliseconds = milliseconds;
        timing.slowestSize = input.size();
    }
    if (milliseconds > 100.0 * std::max<double>(1.0, static_cast<double>(input.size()) / 1024.0)) {
        ++timing.slowInputs;
        std::fprintf(stderr, "FuzzDriver: slow input (%.0f ms for %zu bytes)%s%s\n", milliseconds, input.size(),
            artifactPrefix.empty() ? "" : ", written to ", artifactPrefix.empty() ? "" : writeArtifact("slow", input).c_str());
    }
}

Input fileContents(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return Input(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// A dictionary line holds one quoted word, optionally after "name=": "ALTER" or kw="\x00".
bool readDictionaryWord(const std::string& line, Input* word)
{
    size_t open = line.find('"');
    size_t close = line.rfind('"');
    if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open)
        return false;
    word->clear();
    for (size_t index = open + 1; index < close; ++index) {
        if (line[index] != '\\' || index + 1 >= close) {
            *word += line[index];
        } else if (line[index + 1] == 'x' && index + 3 < close) {
            *word += static_cast<char>(std::strtol(line.substr(index + 2, 2).c_str(), nullptr, 16));
            index += 3;
        } else {
            *word += line[++index];
        }
    }
    return true;
}

std::vector<Input> readDictionary(const std::string& path)
{
    std::vector<Input> words;
    std::ifstream stream(path);
    if (!stream) {
        std::fprintf(stderr, "FuzzDriver: the dictionary %s cannot be read\n", path.c_str());
        std::exit(2);
    }
    std::string line;
    Input word;
    while (std::getline(stream, line))
        if (readDictionaryWord(line, &word))
            words.push_back(word);
    return words;
}

class Mutator {
public:
    Mutator(uint64_t seed, std::vector<Input> dictionary, size_t maxLength)
        : random_(seed), dictionary_(std::move(dictionary)), maxLength_(maxLength)
    {
    }

    Input mutated(const std::vector<Input>& corpus)
    {
        Input input = corpus.empty() ? Input() : corpus[below(corpus.size())];
        for (size_t steps = 1 + below(4); steps > 0; --steps)
            mutate(input, corpus);
        if (input.size() > maxLength_)
            input.resize(maxLength_);
        return input;
    }

private:
    size_t below(size_t bound) { return bound == 0 ? 0 : std::uniform_int_distribution<size_t>(0, bound - 1)(random_); }
    size_t position(const Input& input) { return below(input.size() + 1); }

    Input word()
    {
        if (!dictionary_.empty() && below(4) != 0)
            return dictionary_[below(dictionary_.size())];
        return Input(1, static_cast<char>(below(256)));
    }

    void mutate(Input& input, const std::vector<Input>& corpus)
    {
        switch (below(7)) {
        case 0: // cut the end off
            input.resize(position(input));
            break;
        case 1: // remove a stretch
            if (!input.empty()) {
                size_t start = below(input.size());
                input.erase(start, 1 + below(std::min<size_t>(16, input.size() - start)));
            }
            break;
        case 2: // insert a word
            input.insert(position(input), word());
            break;
        case 3: // replace a stretch by a word
            if (!input.empty()) {
                size_t start = below(input.size());
                input.replace(start, 1 + below(std::min<size_t>(8, input.size() - start)), word());
            }
            break;
        case 4: // change one byte
            if (!input.empty())
                input[below(input.size())] = static_cast<char>(below(256));
            break;
        case 5: // repeat a stretch
            if (!input.empty()) {
                size_t start = below(input.size());
                Input stretch = input.substr(start, 1 + below(std::min<size_t>(16, input.size() - start)));
                input.insert(position(input), stretch);
            }
            break;
        default: // join with the start of another input
            if (!corpus.empty()) {
                const Input& other = corpus[below(corpus.size())];
                input = input.substr(0, position(input)) + other.substr(below(other.size() + 1));
            }
            break;
        }
    }

    std::mt19937_64 random_;
    std::vector<Input> dictionary_;
    size_t maxLength_;
};

bool hasPrefix(const char* argument, const char* prefix) { return std::strncmp(argument, prefix, std::strlen(prefix)) == 0; }

} // namespace

int main(int argc, char** argv)
{
    long long runs = 100000;
    double maxTotalSeconds = 0;
    uint64_t seed = 1;
    size_t maxLength = 4096;
    std::vector<Input> dictionary;
    std::vector<Input> corpus;
    for (int index = 1; index < argc; ++index) {
        const char* argument = argv[index];
        if (hasPrefix(argument, "-runs=")) {
            runs = std::atoll(argument + 6);
        } else if (hasPrefix(argument, "-max_total_time=")) {
            maxTotalSeconds = std::atof(argument + 16);
        } else if (hasPrefix(argument, "-artifact_prefix=")) {
            artifactPrefix = argument + 17;
        } else if (hasPrefix(argument, "-seed=")) {
            seed = std::strtoull(argument + 6, nullptr, 10);
        } else if (hasPrefix(argument, "-max_len=")) {
            maxLength = std::strtoull(argument + 9, nullptr, 10);
        } else if (hasPrefix(argument, "-dict=")) {
            dictionary = readDictionary(argument + 6);
        } else if (std::filesystem::is_directory(argument)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(argument))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto& file : files)
                corpus.push_back(fileContents(file));
        } else if (std::filesystem::is_regular_file(argument)) {
            corpus.push_back(fileContents(argument));
        } else {
            std::fprintf(stderr, "FuzzDriver: %s is no option, folder or file\n", argument);
            return 2;
        }
    }
    __sanitizer_set_death_callback(reportCurrentInput);
    std::signal(SIGABRT, reportAbort);
    std::fprintf(stderr, "FuzzDriver: %zu corpus inputs, %zu dictionary words, %lld runs, seed %llu\n", corpus.size(), dictionary.size(),
        runs, static_cast<unsigned long long>(seed));
    for (const Input& input : corpus)
        runOne(input);
    Mutator mutator(seed, std::move(dictionary), maxLength);
    auto start = std::chrono::steady_clock::now();
    auto timeIsUp = [&] {
        return maxTotalSeconds > 0 && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= maxTotalSeconds;
    };
    for (; (runs < 0 || mutatedRuns < runs) && !timeIsUp(); ++mutatedRuns)
        runOne(mutator.mutated(corpus));
    std::fprintf(stderr, "FuzzDriver: done, no fault: %lld runs after the corpus, %lld slow inputs, slowest %.1f ms (%zu bytes)\n", mutatedRuns,
        timing.slowInputs, timing.slowestMilliseconds, timing.slowestSize);
    return 0;
}
