/* Puts a pipe in place of one file at the very moment the program opens it:
 * after every look the program could take at the name, the race that
 * another program writing into the face folder could win.
 *
 * Preloaded into the program under test (LD_PRELOAD). The file's bare name
 * comes from PENDALO_E2E_PIPE_AT_OPEN; the first open of a path with that
 * name for reading replaces the file by a pipe without a writer, and the
 * open then goes on as the program asked for it. Every other open passes
 * through unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int swapped;

static void swap_if_named(const char* path, int flags) {
    const char* wanted = getenv("PENDALO_E2E_PIPE_AT_OPEN");
    if (wanted == NULL || path == NULL || (flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT))
        return;
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    if (strcmp(name, wanted) != 0 || __atomic_exchange_n(&swapped, 1, __ATOMIC_SEQ_CST))
        return;
    unlink(path);
    mkfifo(path, 0644);
}

/* The next definition of `name` behind this library: the C library's. */
static void* next(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

/* The mode argument that follows the flags only when a file is created. */
#define MODE_OF(flags, mode)                                                         \
    do {                                                                             \
        va_list arguments;                                                           \
        va_start(arguments, flags);                                                  \
        mode = ((flags) & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(arguments, int) : 0; \
        va_end(arguments);                                                           \
    } while (0)

int open(const char* path, int flags, ...) {
    mode_t mode;
    MODE_OF(flags, mode);
    swap_if_named(path, flags);
    int (*real)(const char*, int, ...) = next("open");
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    mode_t mode;
    MODE_OF(flags, mode);
    swap_if_named(path, flags);
    int (*real)(const char*, int, ...) = next("open64");
    return real(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    mode_t mode;
    MODE_OF(flags, mode);
    swap_if_named(path, flags);
    int (*real)(int, const char*, int, ...) = next("openat");
    return real(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
    mode_t mode;
    MODE_OF(flags, mode);
    swap_if_named(path, flags);
    int (*real)(int, const char*, int, ...) = next("openat64");
    return real(folder, path, flags, mode);
}

/* The checked forms that programs built with _FORTIFY_SOURCE call. */
int __open_2(const char* path, int flags) {
    swap_if_named(path, flags);
    int (*real)(const char*, int) = next("__open_2");
    return real(path, flags);
}

int __open64_2(const char* path, int flags) {
    swap_if_named(path, flags);
    int (*real)(const char*, int) = next("__open64_2");
    return real(path, flags);
}
