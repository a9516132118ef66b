#pragma once

class QObject;

// A periodic timer for the acquisition's ticks that keeps its schedule: the n-th expiry falls
// at n periods after the start, not a little later each time, so that a period of 1 ms gives
// a thousand ticks a second rather than the nine hundred of a timer that restarts its count
// from each late wake. The owner receives a QTimerEvent with the returned id at each expiry;
// expiries that fall while the thread is busy come as one. 0 when no timer can be had. One
// implementation per platform; where the system offers nothing better, a precise Qt timer.
int StartPreciseTimer(QObject& owner, int intervalMs);
void StopPreciseTimer(QObject& owner, int timerId);
