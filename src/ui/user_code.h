#pragma once

// Edit -> User Code.
void enter_user_code();
