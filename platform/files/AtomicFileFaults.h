#pragma once

#include "platform/files/AtomicFile.h"

/// Makes a save fail on purpose, so that tests can see what a caller does with a failed save
/// without filling a disk. Armed faults fire once, in the next AtomicFile that reaches the step.
namespace AtomicFileFaults {

/// The next AtomicFile to reach step fails there with the system error code error (ENOSPC,
/// EIO, ...). For Step::Write, afterBytes bytes are written first, as a disk that fills up
/// in the middle of a file does.
void failNext(AtomicFile::Step step, int error, qint64 afterBytes = 0);
/// Disarms a fault that has not fired.
void clear();

} // namespace AtomicFileFaults
