// Placeholder until this command is built: it does nothing yet.
#include "ui/user_code.h"

void enter_user_code() {}
