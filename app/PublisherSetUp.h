#pragma once

#include "app/CommandLine.h"
#include "protocol/SensorType.h"
#include "publish/Publisher.h"

#include <memory>

// The publisher the command line asks for, or none. The credentials come from the file named
// or the environment; throws std::invalid_argument, naming the fault, when they or the CA file
// cannot be used, so that nothing starts.
std::unique_ptr<publish::Publisher> MakePublisher(const CommandLine& options,
                                                  protocol::SensorType sensor,
                                                  publish::Publisher::TroubleReport onTrouble);
