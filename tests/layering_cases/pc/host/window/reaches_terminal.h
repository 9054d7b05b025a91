#pragma once

// A front end borrowing from its sibling instead of the folder they share.
#include "pc/host/terminal/terminal_session.h"
