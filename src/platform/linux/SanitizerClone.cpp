// Under AddressSanitizer (make test-sanitize) every process that the program starts is forked, not
// vforked.
//
// Qt 6.4's QProcess::start on Linux starts the child with clone(CLONE_VM | CLONE_VFORK): until
// the child execs, it runs in the parent's memory, where the sanitizer's runtime is too. Now and
// then the program then crashes in that start (a call through a null pointer just after the
// clone). Later Qt versions do not vfork under the sanitizer; this does the same for the Qt Zy is
// built with. Qt calls the C library's clone() through its import table, so a clone() defined in
// the program comes first; it drops the two flags and passes everything else on, and the child
// gets a copy of the memory instead. Only the sanitizer build's program has it
// (ZY_FORK_CHILDREN): a copy of a sanitized process's memory costs time, and the test programs,
// which start most of the processes, keep Qt's way.

#ifdef ZY_FORK_CHILDREN

#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
    // The three optional arguments, which the C library reads only when the flags ask for them.
    va_list more;
    va_start(more, arg);
    pid_t *parentTid = va_arg(more, pid_t *);
    void *tls = va_arg(more, void *);
    pid_t *childTid = va_arg(more, pid_t *);
    va_end(more);
    using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
    static const auto real = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    constexpr int sharedUntilExec = CLONE_VM | CLONE_VFORK;
    if ((flags & sharedUntilExec) == sharedUntilExec && !(flags & CLONE_THREAD))
        flags &= ~sharedUntilExec;
    return real(fn, stack, flags, arg, parentTid, tls, childTid);
}

#endif
