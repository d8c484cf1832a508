/* A library whose thread-local block is dynamic TLS once loaded with
 * dlopen: the C library then allocates the block with malloc in each
 * thread that first touches it, as it does for Mesa's driver. */
__thread char block[40];

char *block_address(void)
{
    return block;
}
