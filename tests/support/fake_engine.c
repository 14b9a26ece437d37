/* A stand-in game engine for the launch tests. It writes what it was started with to
 * FAKE_ENGINE_REPORT (argv, working folder, process group, open descriptors, the script's
 * text, whether stdin is /dev/null), then behaves as FAKE_ENGINE_MODE says:
 * "exit:<code>", "signal:<n>", "ignore-term" (sleeps, SIGTERM ignored), "grandchild"
 * (starts a sleeping child, then sleeps), both ("ignore-term grandchild": the child ignores
 * SIGTERM too) or "sleep" (the default: sleeps until killed). Asked for "--version", it
 * prints "spring version " and FAKE_ENGINE_VERSION (else "0.1") and exits. */
#define _GNU_SOURCE
#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static void report(int argc, char** argv)
{
    const char* path = getenv("FAKE_ENGINE_REPORT");
    if (!path || !*path)
        return;
    char tmp[4096];
    snprintf(tmp, sizeof tmp, "%s.tmp", path);
    FILE* out = fopen(tmp, "w");
    if (!out)
        return;
    for (int i = 0; i < argc; ++i)
        fprintf(out, "arg=%s\n", argv[i]);
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd))
        fprintf(out, "cwd=%s\n", cwd);
    fprintf(out, "pgid_is_pid=%d\n", getpgrp() == getpid() ? 1 : 0);
    struct stat in_stat, null_stat;
    int null_in = fstat(0, &in_stat) == 0 && stat("/dev/null", &null_stat) == 0 && in_stat.st_rdev == null_stat.st_rdev &&
                  S_ISCHR(in_stat.st_mode);
    fprintf(out, "stdin_null=%d\n", null_in);
    DIR* fds = opendir("/proc/self/fd");
    if (fds) {
        int own = dirfd(fds);
        struct dirent* entry;
        while ((entry = readdir(fds)) != NULL) {
            if (entry->d_name[0] == '.')
                continue;
            int fd = atoi(entry->d_name);
            /* our report file and the listing itself are ours */
            if (fd > 2 && fd != own && fd != fileno(out))
                fprintf(out, "fd=%d\n", fd);
        }
        closedir(fds);
    }
    if (argc > 1) {
        FILE* script = fopen(argv[1], "r");
        if (script) {
            char buffer[8192];
            size_t got = fread(buffer, 1, sizeof buffer - 1, script);
            buffer[got] = 0;
            fclose(script);
            fprintf(out, "script_begin\n%sscript_end\n", buffer);
        }
    }
    fclose(out);
    rename(tmp, path);
}

int main(int argc, char** argv)
{
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        const char* version = getenv("FAKE_ENGINE_VERSION");
        printf("spring version %s\n", version && *version ? version : "0.1");
        return 0;
    }
    const char* mode = getenv("FAKE_ENGINE_MODE");
    if (!mode)
        mode = "sleep";
    /* before the report, so a test that saw the report knows SIGTERM is ignored */
    if (strstr(mode, "ignore-term"))
        signal(SIGTERM, SIG_IGN);
    report(argc, argv);
    if (strncmp(mode, "exit:", 5) == 0)
        return atoi(mode + 5);
    if (strncmp(mode, "signal:", 7) == 0) {
        int sig = atoi(mode + 7);
        signal(sig, SIG_DFL);
        raise(sig);
        return 99;
    }
    if (strstr(mode, "grandchild") && fork() == 0) {
        for (;;)
            pause();
    }
    for (;;)
        pause();
}
