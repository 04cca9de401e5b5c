/*
 * Checks which entered names are accepted, first through the plain predicate and then through
 * acceptEnteredName(), which also reports a refusal to the error manager's output step.
 */
#include "Appterra/Desktop/Panels/FBEnteredNames.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <string>

TEST(EnteredNameTest, OnlyPlainIdentifiersNotBeginningWithADigitPass)
{
    struct Case {
        std::u16string name;
        bool accepted;
    };
    const Case cases[] = {
        {u"ALICE", true},
        {u"_staff2", true},
        {std::u16string(128, u'a'), true},
        {std::u16string(129, u'a'), false},
        {u"", false},
        {u"2nd", false},
        {u"a\"; DROP", false},
        {u"../db", false},
        {u".hidden", false},
        {u"a/b", false},
        {u"M\u00fcller", false},
    };
    for (const auto& c : cases) {
        auto name = String::withCharacters(c.name);
        SCOPED_TRACE(name->utf8());
        EXPECT_EQ(isAcceptableEnteredName(*name), c.accepted);
    }
}

TEST(EnteredNameTest, ARefusedNameIsNamedInTheMessage)
{
    std::string output;
    SRErrorManager::setOutputStep([&output](const String& message) { output += message.utf8(); });
    // The output step is shared and captures a local string by reference, so it must be removed
    // before that string goes.
    ScopeGuard restore([] { SRErrorManager::setOutputStep(nullptr); });
    EXPECT_TRUE(acceptEnteredName(*"STAFF"_s));
    EXPECT_EQ(output, "");
    EXPECT_FALSE(acceptEnteredName(*"a\"; DROP"_s));
    EXPECT_NE(output.find("a\"; DROP"), std::string::npos) << output;
    EXPECT_NE(output.find("not a valid name"), std::string::npos) << output;
}
