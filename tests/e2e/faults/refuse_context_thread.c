// Preloaded into the unchanged client: the operating system refuses every
// thread asked for with an 8 MiB stack, as it does when the process has run out
// of threads or address space. Every other thread starts as usual.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stddef.h>

typedef int (*create_function)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) {
    size_t stack_size = 0;
    if (attributes != NULL && pthread_attr_getstacksize(attributes, &stack_size) == 0 &&
        stack_size == (size_t)8 * 1024 * 1024) {
        return EAGAIN;
    }
    static create_function real_create;
    if (real_create == NULL) real_create = (create_function)dlsym(RTLD_NEXT, "pthread_create");
    return real_create(thread, attributes, start, argument);
}
