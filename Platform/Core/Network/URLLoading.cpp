/*
 * Reads a web address in one blocking libcurl transfer and answers the body or a reason for the
 * failure. The scheme is checked first, so that a refused address does not load the library; then
 * the shared function table is fetched, and a handle is made and set up for this one load. During
 * the transfer libcurl calls back to collect the body and to ask about cancelling. Its result
 * code, together with the too-long flag left by the collecting callback, decides which error is
 * reported.
 */
#include "Platform/Core/Network/URLLoading.h"

#include "Platform/Core/Runtime/SystemLibrary.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

bool hasWebScheme(const std::string& address)
{
    std::string lowered = address.substr(0, 8);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
    return lowered.starts_with("http://") || lowered.starts_with("https://");
}

// The address as errors show it: without a user name and password before the host.
std::string shownAddress(const std::string& address)
{
    const size_t hostStart = address.find("://");
    if (hostStart == std::string::npos)
        return address;
    const size_t hostEnd = address.find_first_of("/?#", hostStart + 3);
    const size_t at = address.rfind('@', hostEnd == std::string::npos ? std::string::npos : hostEnd);
    if (at == std::string::npos || at < hostStart)
        return address;
    return address.substr(0, hostStart + 3) + address.substr(at + 1);
}

// Reached by appendAnswer through libcurl's user pointer. tooLong tells a stop at the size limit
// from other failed writes, which libcurl reports with the same code.
struct AnswerBuffer {
    std::vector<uint8_t> bytes;
    size_t largest = 0;
    bool tooLong = false;
};

size_t appendAnswer(char* bytes, size_t size, size_t count, void* buffer)
{
    auto& answer = *static_cast<AnswerBuffer*>(buffer);
    const size_t length = size * count;
    // An answer of exactly the limit is kept: with largest 10 and 8 bytes held, a chunk of 2 is
    // added, while a chunk of 3 is refused. libcurl takes a count other than the chunk's length as
    // a failed write.
    if (answer.bytes.size() + length > answer.largest) {
        answer.tooLong = true;
        return 0; // ends the transfer
    }
    answer.bytes.insert(answer.bytes.end(), bytes, bytes + length);
    return length;
}

void setError(Ref<String>* error, const std::string& text)
{
    if (error)
        *error = String::withUTF8(text);
}

// Asked by the transfer about once a second and at every chunk: non-zero ends it.
int endsWhenCancelled(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // Non-zero makes perform return CURLE_ABORTED_BY_CALLBACK, which is reported as a cancelled
    // load.
    return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

// The transfer library, loaded at the first load of an address: with the libraries it needs in turn
// it would otherwise be loaded at every start of every program.
struct TransferFunctions {
    decltype(curl_global_init)* globalInit = nullptr;
    decltype(curl_easy_init)* init = nullptr;
    decltype(curl_easy_setopt)* setOption = nullptr;
    decltype(curl_easy_perform)* perform = nullptr;
    decltype(curl_easy_strerror)* describe = nullptr;
    decltype(curl_easy_cleanup)* cleanup = nullptr;
};

// The functions, or nullptr with the reason in *reason when the library is missing.
const TransferFunctions* transferFunctions(std::string* reason)
{
    static SystemLibrary library("libcurl.so.4");
    static std::string missing;
    // Runs once, even when several threads start loading together. A failure is remembered too, so
    // a missing library is not looked for again. The text in missing is written only during this
    // step, so later calls can read it without a lock.
    static const TransferFunctions* functions = [] () -> const TransferFunctions* {
        static TransferFunctions loaded;
        const bool found = library.resolve(loaded.globalInit, "curl_global_init", &missing)
            && library.resolve(loaded.init, "curl_easy_init", &missing)
            && library.resolve(loaded.setOption, "curl_easy_setopt", &missing)
            && library.resolve(loaded.perform, "curl_easy_perform", &missing)
            && library.resolve(loaded.describe, "curl_easy_strerror", &missing)
            && library.resolve(loaded.cleanup, "curl_easy_cleanup", &missing);
        // The chain stops at the first function not found; a partly filled table is not handed
        // out.
        if (!found)
            return nullptr;
        // Has to come before the first handle is made, and once is enough for the process.
        loaded.globalInit(CURL_GLOBAL_DEFAULT);
        return &loaded;
    }();
    if (!functions)
        *reason = missing;
    return functions;
}

// cleanup is known only through the loaded table, so the deleter carries a pointer to it. The
// table is static and outlives the handle.
struct EasyHandleDeleter {
    const TransferFunctions* functions;
    void operator()(CURL* handle) const { functions->cleanup(handle); }
};

} // namespace

Ref<Data> dataWithContentsOfURL(const String& address, const URLLoadLimits& limits, Ref<String>* error)
{
    const std::string url = address.utf8();
    const std::string shown = shownAddress(url);
    if (!hasWebScheme(url)) {
        setError(error, "Only http and https addresses are read, not \"" + shown + "\"");
        return nullptr;
    }
    std::string missing;
    const TransferFunctions* transfer = transferFunctions(&missing);
    if (!transfer) {
        setError(error, "The address \"" + shown + "\" cannot be read: " + missing);
        return nullptr;
    }
    std::unique_ptr<CURL, EasyHandleDeleter> handle(transfer->init(), EasyHandleDeleter {transfer});
    if (!handle) {
        setError(error, "The address \"" + shown + "\" cannot be read: no transfer could be set up");
        return nullptr;
    }
    AnswerBuffer answer;
    answer.largest = limits.largestAnswer;
    char reason[CURL_ERROR_SIZE] = {};
    CURL* easy = handle.get();
    transfer->setOption(easy, CURLOPT_URL, url.c_str());
    transfer->setOption(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // hasWebScheme has seen only the address given; libcurl follows redirects by itself, so their
    // schemes are limited through this option.
    transfer->setOption(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    transfer->setOption(easy, CURLOPT_FOLLOWLOCATION, 1L);
    transfer->setOption(easy, CURLOPT_MAXREDIRS, 5L);
    transfer->setOption(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.timeout.count()));
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    transfer->setOption(easy, CURLOPT_NOSIGNAL, 1L);
    transfer->setOption(easy, CURLOPT_FAILONERROR, 1L);
    // Refuses an answer whose announced length is over the limit before its body is read.
    // appendAnswer covers answers that announce no length.
    transfer->setOption(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.largestAnswer));
    transfer->setOption(easy, CURLOPT_WRITEFUNCTION, appendAnswer);
    transfer->setOption(easy, CURLOPT_WRITEDATA, &answer);
    transfer->setOption(easy, CURLOPT_ERRORBUFFER, reason);
    if (limits.cancelled) {
        transfer->setOption(easy, CURLOPT_XFERINFOFUNCTION, endsWhenCancelled);
        transfer->setOption(easy, CURLOPT_XFERINFODATA, limits.cancelled.get());
        // The progress callback is off by default; without this line the cancel flag would not be
        // looked at.
        transfer->setOption(easy, CURLOPT_NOPROGRESS, 0L);
    }

    const CURLcode result = transfer->perform(easy);
    if (result == CURLE_OK)
        return Data::withBytes(std::move(answer.bytes));
    if (result == CURLE_ABORTED_BY_CALLBACK) {
        setError(error, "The load of \"" + shown + "\" was cancelled");
    } else if (answer.tooLong || result == CURLE_FILESIZE_EXCEEDED) {
        setError(error, "The answer from \"" + shown + "\" is longer than " + std::to_string(limits.largestAnswer) + " bytes");
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
        setError(error, "\"" + shown + "\" did not answer within " + std::to_string(limits.timeout.count()) + " ms");
    } else {
        // The error buffer was cleared at the start, so an empty first character means libcurl
        // wrote no details and the general text for the code is used.
        setError(error, "The address \"" + shown + "\" cannot be read: " + (reason[0] ? reason : transfer->describe(result)));
    }
    return nullptr;
}
