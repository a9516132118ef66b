#pragma once

#include "acquisition/Reading.h"

#include <QTime>

// Now, as the local clock shows it.
Moment LocalMoment();

// The moment's time of day on the clock it was read from, to the millisecond.
QTime TimeOfDay(const Moment& moment);
