// String's path operations, with Unix semantics: "/" separates components, a trailing "/" does
// not start an empty component, and "~" or "~user" at the front names a home folder.

#include "Platform/Core/Values/String.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/StringEncoding.h"
#include "Platform/Core/Processes/UserAccounts.h"

#include <algorithm>
#include <cstdlib>

namespace {

using Text = std::u16string_view;

// Without trailing slashes, except that the root stays "/".
Text withoutTrailingSlashes(Text path)
{
    // The size test keeps one slash: "///" becomes "/", "a//" becomes "a", and an empty path is
    // left empty.
    while (path.size() > 1 && path.back() == u'/')
        path.remove_suffix(1);
    return path;
}

Text withoutLeadingSlashes(Text path)
{
    // Unlike the trailing version this one can use up the whole text: "//" becomes empty, which
    // ends the loop in pathComponents.
    while (!path.empty() && path.front() == u'/')
        path.remove_prefix(1);
    return path;
}

Text lastComponentOf(Text path)
{
    // Trailing slashes go first, or "/usr/lib/" would give an empty component after its last slash
    // instead of "lib".
    path = withoutTrailingSlashes(path);
    if (path == u"/")
        return path;
    const size_t slash = path.rfind(u'/');
    return slash == Text::npos ? path : path.substr(slash + 1);
}

// The index of the dot that starts the extension of the last component, npos when it has none.
// A leading dot names a hidden file, not an extension.
size_t extensionDot(Text path)
{
    const size_t dot = path.rfind(u'.');
    if (dot == Text::npos)
        return dot;
    const size_t slash = path.rfind(u'/');
    const size_t componentStart = slash == Text::npos ? 0 : slash + 1;
    // The dot must lie after the first character of the component. In ".bashrc" dot and start are
    // both 0, and in "a.d/file" the dot at 1 lies before the start at 4, so neither has an
    // extension.
    return dot > componentStart ? dot : Text::npos;
}

Ref<String> stringOf(Text text) { return make<String>(std::u16string(text)); }

// The user's home folder, "" when the user is unknown. An empty user name means the current user.
std::string homeFolder(const std::string& user)
{
    // HOME wins over the account record, but only for the current user. An unset or empty HOME
    // falls through to the account lookup.
    if (user.empty()) {
        if (const char* home = std::getenv("HOME"); home && *home)
            return home;
    }
    UserAccount account;
    return lookUpUserAccount(user, account) ? account.homeFolder : std::string();
}

} // namespace

Ref<String> String::lastPathComponent() const
{
    return stringOf(lastComponentOf(characters_));
}

Ref<String> String::pathExtension() const
{
    const Text path = withoutTrailingSlashes(characters_);
    const size_t dot = extensionDot(path);
    return dot == Text::npos ? String::string() : stringOf(path.substr(dot + 1));
}

Ref<String> String::stringByAppendingPathComponent(const String& component) const
{
    const Text base = withoutTrailingSlashes(characters_);
    // With nothing to append to, the component keeps its leading slash, so "" and "/a/" give "/a"
    // and the result can be absolute.
    if (base.empty())
        return stringOf(withoutTrailingSlashes(component.characters()));
    const Text addition = withoutTrailingSlashes(withoutLeadingSlashes(component.characters()));
    std::u16string path(base);
    // A component that is empty or all slashes adds nothing, not even a separator: "a/" with "/"
    // gives "a".
    if (!addition.empty()) {
        // The root already ends in the separator, so "/" and "a" give "/a", not "//a".
        if (base != u"/")
            path += u'/';
        path += addition;
    }
    return make<String>(std::move(path));
}

Ref<String> String::stringByAppendingPathExtension(const String& extension) const
{
    // Trailing slashes are dropped so that the extension joins the last component: "a/b/" with
    // "txt" gives "a/b.txt".
    std::u16string path(withoutTrailingSlashes(characters_));
    path += u'.';
    path += extension.characters();
    return make<String>(std::move(path));
}

Ref<String> String::stringByDeletingLastPathComponent() const
{
    const Text path = withoutTrailingSlashes(characters_);
    const size_t slash = path.rfind(u'/');
    if (slash == Text::npos)
        return String::string();
    // Cutting at index 0 would leave nothing, so the parent of "/usr" is given as "/". The root
    // itself also ends here and stays "/".
    if (slash == 0)
        return stringOf(u"/");
    // The cut can leave more slashes behind: "a//b" is cut at 2 to "a/", which is then trimmed to
    // "a".
    return stringOf(withoutTrailingSlashes(path.substr(0, slash)));
}

Ref<String> String::stringByDeletingPathExtension() const
{
    const Text path = withoutTrailingSlashes(characters_);
    const size_t dot = extensionDot(path);
    // Only the last extension goes: "a.tar.gz" becomes "a.tar". A path without an extension still
    // loses its trailing slashes.
    return stringOf(dot == Text::npos ? path : path.substr(0, dot));
}

Ref<String> String::stringByExpandingTildeInPath() const
{
    const Text path = characters_;
    if (path.empty() || path.front() != u'~')
        return stringOf(path);
    // Without a slash, find gives npos and min turns it into the path's length. For "~bob/x" this
    // is 4 and the user name is the 3 characters after the tilde; for "~" it is 1 and the name is
    // empty.
    const size_t slash = std::min(path.find(u'/'), path.size());
    const std::string home = homeFolder(encodeUTF8Replacing(path.substr(1, slash - 1)));
    // An unknown user leaves the path as it was, tilde included.
    if (home.empty())
        return stringOf(path);
    const std::u16string homeText = decodeUTF8Replacing(home);
    std::u16string expanded(withoutTrailingSlashes(homeText));
    const Text rest = path.substr(slash);
    // A home folder of "/" followed by "/x" would give "//x", so the root is dropped when a rest
    // follows. A bare "~" keeps "/".
    if (expanded == u"/" && !rest.empty())
        expanded.clear();
    expanded += rest;
    return make<String>(std::move(expanded));
}

Ref<Array> String::pathComponents() const
{
    Array::Elements components;
    Text rest = characters_;
    // The leading slash counts as a component of its own: "/usr//lib/" gives "/", "usr" and "lib".
    if (!rest.empty() && rest.front() == u'/')
        components.push_back(stringOf(u"/"));
    // Each turn first skips a whole run of slashes, so doubled and trailing slashes make no empty
    // components.
    while (!(rest = withoutLeadingSlashes(rest)).empty()) {
        const size_t slash = std::min(rest.find(u'/'), rest.size());
        components.push_back(stringOf(rest.substr(0, slash)));
        rest.remove_prefix(slash);
    }
    return Array::withElements(std::move(components));
}

bool String::isAbsolutePath() const
{
    // A leading tilde counts as absolute without looking up whether the user exists.
    return !characters_.empty() && (characters_.front() == u'/' || characters_.front() == u'~');
}
