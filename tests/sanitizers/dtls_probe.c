/* Runs the leak check while a thread's dynamic TLS block starts 16 bytes
 * into a page: the place where the sanitizer runtime of GCC 12 mistakes it
 * for a block of glibc 2.19's and scans a range read from the two words
 * before it. Under the sanitizer suite's options the check must come
 * through; without intercept_tls_get_addr=0 its tracer dies of SIGSEGV, as
 * the game's display tests did on machines whose thread count put Mesa's
 * block there. */
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sanitizer/lsan_interface.h>

static char *(*address_of)(void);
static void *kept[10000];

static void *touch(void *unused)
{
    (void)unused;
    char *block = address_of();
    if ((uintptr_t)block % 4096 != 16)
        return NULL;
    printf("dynamic TLS block at %p\n", (void *)block);
    fflush(stdout);
    /* A tracer that dies ends the process here. */
    __lsan_do_recoverable_leak_check();
    printf("the leak check came through\n");
    return block;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: dtls_probe LIBRARY\n");
        return 2;
    }
    void *library = dlopen(argv[1], RTLD_NOW);
    if (!library) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    address_of = (char *(*)(void))dlsym(library, "block_address");
    if (!address_of) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    for (int i = 0; i < 10000; ++i) {
        pthread_t thread;
        void *hit = NULL;
        if (pthread_create(&thread, NULL, touch, NULL) != 0 || pthread_join(thread, &hit) != 0)
            return 2;
        if (hit)
            return 0;
        /* The next thread's block lands one slot further along. */
        kept[i] = malloc(40);
    }
    fprintf(stderr, "no dynamic TLS block started 16 bytes into a page\n");
    return 3;
}
