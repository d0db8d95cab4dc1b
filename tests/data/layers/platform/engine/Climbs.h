#pragma once

// Climbs: the ground floor reaches into the Word layer.
#include "shared/word/WordLayer.h"
#include "platform/files/AtomicFile.h"
