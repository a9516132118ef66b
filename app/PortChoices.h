#pragma once

#include <QStringList>

#include <string>
#include <vector>

// What the port field offers as completions: the names that opened before, newest first,
// then the serial devices present, then the full /dev path of each device offered by a
// short name (so that typing "/dev/" finds them too). Each name once.
QStringList PortChoices(const QStringList& recentPorts, const std::vector<std::string>& devices);

// The last few port names that opened, gateways included, kept between runs.
QStringList RecentPorts();
void RememberPort(const QString& name);
