#pragma once

// Runs the web host program (command line in main.cpp): the HTTP server's workers parse requests
// and hand them to the main thread, the web thread, through a bounded queue (full: 503) and wait
// at most 30 seconds for the answer (then 503). The main thread runs the run loop, answers the
// requests and checks idle sessions every 10 seconds; a die request ends server, workers and
// process with status 0. Answers the exit status: 2 for a wrong command line, 1 when the host
// cannot start.
int runWebHost(int argc, char** argv);
