#pragma once

class Date;
class OVEditingContext;
class OVObject;
class String;

// A resubmission (TXSubmission) of the target for the user, due at the date, with the remark when
// one is given, inserted in the context; NO when the model has none.
bool contactsResubmit(OVEditingContext& context, OVObject& target, OVObject& user, const Date& due, const String* remark);
