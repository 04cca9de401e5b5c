// The CTest fixture around the tests that need a PostgreSQL cluster:
//   PostgresTestClusterTool start RECORD   starts one and writes its port and folder into RECORD
//   PostgresTestClusterTool stop RECORD    stops and removes it
// A started cluster also ends when the process that ran "start" (CTest) is gone.

#include "Platform/FBAccess/tests/PostgresClusterTestSupport.h"

#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3 || (strcmp(argv[1], "start") != 0 && strcmp(argv[1], "stop") != 0)) {
        fprintf(stderr, "usage: %s start|stop RECORD\n", argv[0]);
        return 2;
    }
    if (strcmp(argv[1], "stop") == 0) {
        PostgresTestCluster::stopFixture(argv[2]);
        return 0;
    }
    return PostgresTestCluster::startFixture(argv[2], getppid()) ? 0 : 1;
}
