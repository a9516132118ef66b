#pragma once

// The port facility's texts, spelled exactly as operators of this tool know them ("allready"
// too), for every kind of port: a serial line on any system, or a gateway.
inline constexpr const char* kAlreadyOpenedText = "Device is allready opened.";
inline constexpr const char* kCannotOpenText = "Cannot open device ";
inline constexpr const char* kControlBlockText = "Unable to update device control block.";
inline constexpr const char* kIoBuffersText = "Unable to update IO buffers.";
inline constexpr const char* kTimeoutsText = "Unable to update Timeouts.";
inline constexpr const char* kNotOpenedText = "Device not opened.";
inline constexpr const char* kReadFailedText = "Unable to read from port.";
inline constexpr const char* kWriteFailedText = "Unable to write to port.";
