// Climbs: a library reaches into the program.
#include "app/help/HelpLinks.h"
#include "shared/help/HelpLinks.h"
