// Stands in for a program (KIV_PEAK_PROGRAM) with its arguments and
// descriptors, and writes the peak resident memory of its run in kilobytes
// to KIV_PEAK_OUTPUT when it ends; it ends as the program did. Tests give it
// as the decoder program to measure what a decode took.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int, char** argv)
{
    const char* program = std::getenv("KIV_PEAK_PROGRAM");
    const char* output = std::getenv("KIV_PEAK_OUTPUT");
    if (!program || !output)
        return 2;
    const pid_t child = ::fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        // Ends with this process, as the decoder ends with its parent.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        argv[0] = const_cast<char*>(program);
        ::execv(program, argv);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (FILE* f = std::fopen(output, "w")) {
        std::fprintf(f, "%ld\n", usage.ru_maxrss);
        std::fclose(f);
    }
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
