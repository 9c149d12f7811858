// Makes system calls fail for chosen files, from outside the program under test: preloaded
// (LD_PRELOAD) into a process, it answers open, openat, flock, rename and write on a matching
// file with a chosen errno instead of making the call, once, a number of times or always. Nothing
// of the product knows of it; a test sets it up through the environment alone:
//
//   LUMO_FAIL_CALLS="call:errno:times:path[;call:errno:times:path...]"
//
// call is open, flock, rename or write; errno its number; times how many matching calls fail
// before the call is made again (-1: every one); path the end of the file's path that matches
// ("shared-banks" matches ".../Dravel/shared-banks", not its lock file or temporaries; "*.lumo-tmp"
// matches every path that ends so). For open
// the path opened; for flock and write the path of the descriptor; for rename the path renamed
// to. The rules are read again whenever the variable changes, their counts starting over, so
// that a test may set them in its own process. Each failure made is told on standard error
// ("fail-shim: open .../shared-banks: errno 24"), so that a test can tell that the shim was in
// the call's way (a sanitizer's own interceptors may come first).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

enum { MaxRules = 8, MaxText = 4096 };

struct Rule {
    char call[16];
    int error;
    int times; // -1: always
    char path[PATH_MAX];
};

static pthread_mutex_t guard = PTHREAD_MUTEX_INITIALIZER;
static char seenText[MaxText];
static struct Rule rules[MaxRules];
static int ruleCount;

// Under the guard: the rules, parsed again when the variable is another than last time.
static void readRules(void)
{
    const char* text = getenv("LUMO_FAIL_CALLS");
    if (text == NULL)
        text = "";
    if (strncmp(text, seenText, sizeof seenText) == 0)
        return;
    strncpy(seenText, text, sizeof seenText - 1);
    ruleCount = 0;
    char copy[MaxText];
    strncpy(copy, text, sizeof copy - 1);
    copy[sizeof copy - 1] = 0;
    char* keep = NULL;
    for (char* rule = strtok_r(copy, ";", &keep); rule != NULL && ruleCount < MaxRules;
         rule = strtok_r(NULL, ";", &keep)) {
        struct Rule parsed;
        memset(&parsed, 0, sizeof parsed);
        char* fields[4] = {NULL, NULL, NULL, NULL};
        char* at = rule;
        // The path comes last and may hold ":" itself.
        for (int i = 0; i < 3 && at != NULL; ++i) {
            fields[i] = at;
            at = strchr(at, ':');
            if (at != NULL)
                *at++ = 0;
        }
        fields[3] = at;
        if (fields[3] == NULL)
            continue;
        strncpy(parsed.call, fields[0], sizeof parsed.call - 1);
        parsed.error = atoi(fields[1]);
        parsed.times = atoi(fields[2]);
        strncpy(parsed.path, fields[3], sizeof parsed.path - 1);
        rules[ruleCount++] = parsed;
    }
}

// A path ending in the rule's whole names; a rule starting with "*" matches any path that ends in
// what follows it (a writer's temporary files: "*.lumo-tmp").
static int endsWith(const char* text, const char* end)
{
    const int isLoose = end[0] == '*';
    if (isLoose)
        ++end;
    const size_t n = strlen(text);
    const size_t m = strlen(end);
    if (m == 0 || n < m || strcmp(text + n - m, end) != 0)
        return 0;
    return isLoose || n == m || text[n - m - 1] == '/';
}

static ssize_t writeToStandardError(const char* text, size_t count);

// The errno the call on path is to fail with, or 0 when it is to be made.
static int failureOf(const char* call, const char* path)
{
    if (path == NULL)
        return 0;
    int error = 0;
    pthread_mutex_lock(&guard);
    readRules();
    for (int i = 0; i < ruleCount && error == 0; ++i) {
        struct Rule* rule = &rules[i];
        if (strcmp(rule->call, call) != 0 || rule->times == 0 || !endsWith(path, rule->path))
            continue;
        error = rule->error;
        if (rule->times > 0)
            --rule->times;
    }
    pthread_mutex_unlock(&guard);
    if (error != 0) {
        char line[PATH_MAX + 64];
        const int n = snprintf(line, sizeof line, "fail-shim: %s %s: errno %d\n", call, path, error);
        if (n > 0)
            (void)!writeToStandardError(line, (size_t)n);
    }
    return error;
}

static int failureOfDescriptor(const char* call, int fd)
{
    if (getenv("LUMO_FAIL_CALLS") == NULL)
        return 0;
    char link[64];
    char path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return 0;
    path[n] = 0;
    return failureOf(call, path);
}

#define NEXT(name) ((name##_t)dlsym(RTLD_NEXT, #name))

typedef int (*open_t)(const char*, int, ...);
typedef int (*openat_t)(int, const char*, int, ...);
typedef int (*flock_t)(int, int);
typedef int (*rename_t)(const char*, const char*);
typedef ssize_t (*write_t)(int, const void*, size_t);

static ssize_t writeToStandardError(const char* text, size_t count)
{
    static write_t next;
    if (next == NULL)
        next = NEXT(write);
    return next(2, text, count);
}

static mode_t modeOf(int flags, va_list args)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

#define OPEN_LIKE(name)                                                                                                \
    int name(const char* path, int flags, ...)                                                                         \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, flags);                                                                                         \
        const mode_t mode = modeOf(flags, args);                                                                       \
        va_end(args);                                                                                                  \
        const int error = failureOf("open", path);                                                                     \
        if (error != 0) {                                                                                              \
            errno = error;                                                                                             \
            return -1;                                                                                                 \
        }                                                                                                              \
        static open_t next;                                                                                            \
        if (next == NULL)                                                                                              \
            next = (open_t)dlsym(RTLD_NEXT, #name);                                                                    \
        return next(path, flags, mode);                                                                                \
    }

#define OPENAT_LIKE(name)                                                                                              \
    int name(int folder, const char* path, int flags, ...)                                                             \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, flags);                                                                                         \
        const mode_t mode = modeOf(flags, args);                                                                       \
        va_end(args);                                                                                                  \
        const int error = failureOf("open", path);                                                                     \
        if (error != 0) {                                                                                              \
            errno = error;                                                                                             \
            return -1;                                                                                                 \
        }                                                                                                              \
        static openat_t next;                                                                                          \
        if (next == NULL)                                                                                              \
            next = (openat_t)dlsym(RTLD_NEXT, #name);                                                                  \
        return next(folder, path, flags, mode);                                                                        \
    }

OPEN_LIKE(open)
OPEN_LIKE(open64)
OPENAT_LIKE(openat)
OPENAT_LIKE(openat64)

// The fortified forms a build with _FORTIFY_SOURCE calls.
int __open_2(const char* path, int flags)
{
    return open(path, flags);
}

int __open64_2(const char* path, int flags)
{
    return open64(path, flags);
}

int __openat_2(int folder, const char* path, int flags)
{
    return openat(folder, path, flags);
}

int flock(int fd, int operation)
{
    const int error = failureOfDescriptor("flock", fd);
    if (error != 0) {
        errno = error;
        return -1;
    }
    static flock_t next;
    if (next == NULL)
        next = NEXT(flock);
    return next(fd, operation);
}

int rename(const char* from, const char* to)
{
    const int error = failureOf("rename", to);
    if (error != 0) {
        errno = error;
        return -1;
    }
    static rename_t next;
    if (next == NULL)
        next = NEXT(rename);
    return next(from, to);
}

ssize_t write(int fd, const void* data, size_t count)
{
    // Standard error carries the shim's own lines.
    const int error = fd == 2 ? 0 : failureOfDescriptor("write", fd);
    if (error != 0) {
        errno = error;
        return -1;
    }
    static write_t next;
    if (next == NULL)
        next = NEXT(write);
    return next(fd, data, count);
}
