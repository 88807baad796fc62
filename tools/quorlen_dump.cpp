// Placeholder until the command-line reader lands.
#include <cstdio>

int main() {
    std::fputs("quorlen-dump: not built yet\n", stderr);
    return 2;
}
