// bridge-table: prints the bridge's channel table as JSON on standard output (one line), as the
// web channel publishes AppBridge to the page. See web/bridgetable.h for the format.
#include "web/bridgetable.h"

#include <cstdio>

int main()
{
    std::puts(bridgeChannelTable().c_str());
    return 0;
}
