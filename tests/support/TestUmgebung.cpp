#include "TestUmgebung.h"
