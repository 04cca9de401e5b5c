#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

// One guest of one meeting (a row of the meeting's `meeting_guests`): the invited contact and when
// the invitation was mailed, confirmed or declined, with the reason.
class Contacts_Invitation : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_Invitation)
public:
    // The meeting whose guest this is.
    Ref<Object> meeting(OVObject& invitation);
    // "24.12.2024, Review": the meeting's day and subject.
    Ref<Object> shortDescription(OVObject& invitation);
};
