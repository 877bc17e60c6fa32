// Holds a lock on a file for the tests of IsFileInUse: takes it, says
// "locked" on its output, and keeps it until its input is closed.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const int fd = ::open(argv[2], O_RDWR);
    if (fd < 0)
        return 3;
    const char *mode = argv[1];
    bool locked = false;
    if (std::strcmp(mode, "flock") == 0) {
        locked = ::flock(fd, LOCK_EX) == 0;
    } else if (std::strcmp(mode, "flock-shared") == 0) {
        locked = ::flock(fd, LOCK_SH) == 0;
    } else {
        struct flock lock;
        std::memset(&lock, 0, sizeof lock);
        lock.l_type = std::strcmp(mode, "fcntl-read") == 0 ? F_RDLCK : F_WRLCK;
        lock.l_whence = SEEK_SET;
        locked = ::fcntl(fd, F_SETLKW, &lock) == 0;
    }
    if (!locked)
        return 4;
    std::puts("locked");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}
