#include "account/SignInService.h"

#include "platform/SecretStore.h"
