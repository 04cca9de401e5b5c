#pragma once

#include <map>
#include <string>
#include <vector>

// A request as the host's workers parse it, handed to the web thread, and the answer that comes
// back. Plain values only: nothing of the object runtime crosses threads.
struct WebHostFile {
    std::string filename;
    std::string contentType;
    std::string content;
};

struct WebHostRequest {
    std::string method;
    std::string path;
    std::string remoteAddress;
    // Query parameters, urlencoded and multipart text fields; the last of a name wins.
    std::map<std::string, std::string> fields;
    std::map<std::string, WebHostFile> files;
    std::map<std::string, std::string> cookies;
};

struct WebHostResponse {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    // Further headers (Set-Cookie, Content-Disposition, Location), in order.
    std::vector<std::pair<std::string, std::string>> headers;
};

// The cookies of a "Cookie" header.
std::map<std::string, std::string> parsedCookies(const std::string& header);
// A "Content-Disposition" value for a download: the file name's last part without control
// characters, quotes or backslashes, and the whole name as "filename*=UTF-8''…".
std::string attachmentDisposition(const std::string& filename);
// The last part of an uploaded file's name ("C:\x\a.pdf" and "/x/a.pdf" give "a.pdf").
std::string lastPathPart(const std::string& filename);
