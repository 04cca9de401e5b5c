#pragma once

// One rewrite rule, read once: the result text, then "##", then the pattern; pattern and result
// are formula MathML in which jokers in braces stand for captured pieces of text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SDMRewriteRule {
public:
    // A text that does not split at "##" into exactly two pieces makes a rule that changes nothing.
    explicit SDMRewriteRule(std::u16string_view text);

    // The text with the pattern's match at its start replaced by the result; the text after the
    // match is kept. None when the pattern does not match (the text stays as it is).
    std::optional<std::u16string> apply(std::u16string_view mathml) const;

    const std::u16string& text() const noexcept { return text_; }

    struct Joker {
        std::u16string key; // the joker as written, braces included
        bool single = false; // "_": exactly one element, and the following pattern text must follow
        char16_t variable = 0; // the letter in parentheses: upper case must, lower case must not contain it
        enum class Number { Any, Number, NotNumber } number = Number::Any;
    };
    struct Segment {
        std::u16string literal;
        bool hasJoker = false;
        Joker joker;
    };

private:
    std::u16string text_;
    std::u16string result_;
    std::u16string pattern_;
    std::vector<Segment> segments_;
    bool valid_ = false;
};
