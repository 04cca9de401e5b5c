#pragma once

class SRProtocol;

// The operations of the fax server that the system calls: a document with the receiver's number
// and the sender's e-mail address, either spelt out or in a dictionary of the same names
// ("extension", "number", "email", "subject", "comment", "company", "attention", "createCover",
// "versatile"). The answer is the server's text for the job; callers rely only on the call being
// accepted, and a refused document raises.
const SRProtocol& faxServiceProtocol();

// The TCP port of the fax server's stand-in unless it is told another.
inline constexpr int FaxServiceDefaultPort = 47008;
