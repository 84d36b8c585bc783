#include <cstdio>

int main() {
    std::puts("vl3: not yet");
    return 0;
}
