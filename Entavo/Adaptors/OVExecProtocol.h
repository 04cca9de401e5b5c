#pragma once

class SRProtocol;

// The exec service of a database host: lists, creates, starts and stops the host's databases for
// clients on other hosts. Databases are named by qualified names "[<adaptor>]::<database>";
// statuses cross as numbers (0 stopped, 1 starting, 2 running, 3 stopping, -1 not known). Create,
// start and stop answer nothing: the caller reads the status afterwards.
const SRProtocol& execServiceProtocol();

// The TCP port of the exec service unless the setting ExecService_PORT names another.
inline constexpr int ExecServiceDefaultPort = 20021;
