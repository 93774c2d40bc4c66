// Process entry of the player. Until the engine start-up exists this only
// brings the foundation up and down again.
#include <cstdio>

int main(int, char**)
{
    std::printf("kavra-player: engine start-up is not built yet\n");
    return 0;
}
