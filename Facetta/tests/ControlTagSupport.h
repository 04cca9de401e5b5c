#pragma once

// Loads of control markup for the control tag tests: the real loader over an objects section, the
// platform objects found by id, and the fixtures' resources (an image) registered for the search.

#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/tests/MarkupSpyTestSupport.h"

#include <gtest/gtest.h>

#include <string>

class ControlTagTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Loads the objects section; the test fails when the load makes nothing.
    GSMarkupCarrier& load(const std::string& objects);
    // The platform object of the tag of that id in the last load, of the class asked for.
    template <class T = Object>
    T* named(const char* name) const
    {
        return as<T>(carrier_ ? carrier_->platformObjectForKey(String::withUTF8(name).get()) : nullptr);
    }

private:
    Ref<GSMarkupCarrier> carrier_;
};
