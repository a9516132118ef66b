#pragma once

#include "app/DefaultErrorBox.h"

#include <exception>
#include <utility>

// Runs one handler's body; an error ends the handler, keeps what it did before, and goes
// to the default error box. Nothing is thrown back into Qt's event loop.
template <typename Body> void RunGuarded(DefaultErrorBox& errorBox, Body&& body) noexcept {
    QString message;
    try {
        std::forward<Body>(body)();
        return;
    } catch (const std::exception& error) {
        message = QString::fromUtf8(error.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    errorBox.report(message);
}
