// Program entry. The launcher, window and frame loop arrive with the platform layer.
#include <cstdio>

int main() {
    std::puts("Velko");
    return 0;
}
