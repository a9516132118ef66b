#pragma once

namespace publish {

// Whether this build can publish to an MQTT broker. The Windows program is built without an MQTT
// client library (none comes for Windows with the system it is built on): there the publishing
// options are refused, and the help says so.
bool PublishingBuiltIn();

// What a build without it says when publishing is asked for.
inline constexpr const char* kPublishingNotBuiltIn =
    "Publishing to an MQTT broker (--publish, --mqtt-...) is not part of the program for Windows";

} // namespace publish
