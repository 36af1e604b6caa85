#include <cstdio>

int main()
{
    std::puts("Lumora: the program frame is not built yet; run the tests with scripts/test.sh");
    return 0;
}
