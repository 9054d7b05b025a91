// The drill on the Linux machine, included as the system's headers are.
#include <pc/host/host_machine.h>
