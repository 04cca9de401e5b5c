/*
 * Builds the two-entity model in a constructor and adds small helpers that box numbers and collect
 * the numbers of accepted rows. The value class given to an attribute matters to the parser tests,
 * which expect text to be converted to it.
 */
#pragma once

// A fixture entity "Invoice" (with a to-one "customer" relationship to "Customer") and rows of
// invoices as dictionaries, for the qualifier tests.

#include "ModelTestSupport.h"

#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Values/Number.h"

#include <set>
#include <vector>

struct QualifierFixtureModel {
    Ref<OVEntity> invoice = entityNamed("Invoice");
    Ref<OVEntity> customer = entityNamed("Customer");

    QualifierFixtureModel()
    {
        invoice->addAttribute(storedAttribute("number").get());
        invoice->addAttribute(storedAttribute("paid", "DOUBLE").get());
        invoice->addAttribute(storedAttribute("amount", "DOUBLE").get());
        invoice->addAttribute(storedAttribute("price", "DECIMAL", "NSDecimalNumber").get());
        invoice->addAttribute(storedAttribute("discount").get());
        invoice->addAttribute(storedAttribute("city", "VARCHAR", "NSString").get());
        invoice->addAttribute(storedAttribute("due", "DATE", "NSCalendarDate").get());
        // Kept in a variable because the join below needs the same attribute object that the
        // entity holds.
        auto customerID = storedAttribute("customerID");
        invoice->addAttribute(customerID.get());
        auto id = storedAttribute("id");
        customer->addAttribute(id.get());
        customer->addAttribute(storedAttribute("name", "VARCHAR", "NSString").get());
        customer->addAttribute(storedAttribute("rating").get());
        auto toCustomer = make<TestRelationship>("customer", customer.get());
        toCustomer->join(customerID.get(), id.get());
        invoice->addRelationship(toCustomer.get());
        // Gets no join, unlike customer. The parser tests use it as a key that is valid only when
        // in-memory keys are allowed.
        auto items = make<TestRelationship>("items", customer.get());
        items->toMany = true;
        invoice->addRelationship(items.get());
    }
};

inline Ref<OVQualifier> keyValue(const char* key, const char* selector, Ref<Object> value, bool caseSensitive = true)
{
    return make<OVKeyValueQualifier>(text(key), Selector(selector), value, caseSensitive);
}

// Takes a long long so that 3000000000, which is beyond 32-bit int, arrives unchanged.
inline Ref<Number> integer(long long value) { return Number::numberWithLongLong(value); }
inline Ref<Number> real(double value) { return Number::numberWithDouble(value); }

// The numbers of the rows that the qualifier accepts.
inline std::set<int> matchingNumbers(const OVQualifier& qualifier, const std::vector<Ref<Object>>& rows)
{
    // An accepted row needs a numeric "number". The set drops order and duplicates, so the numbers
    // should differ between rows.
    std::set<int> numbers;
    for (const auto& row : rows)
        if (qualifier.evaluateWithObject(row.get()))
            numbers.insert(as<Number>(row->valueForKey(*text("number")))->intValue());
    return numbers;
}
