// The browser runs no other program: the desktop's way of opening an address (xdg-open)
// fails there with an error, and the game logs the address as it does with openUrls off.
#include <cerrno>
#include <spawn.h>

extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                            char* const[], char* const[]) {
    return ENOSYS;
}
