#include <cstdio>

int main()
{
    std::puts("Quorvane: the desktop window is not built yet. This build holds the import, analysis and\n"
              "output libraries and their tests; run them with the README's second command.");
    return 0;
}
