#include "EditHistory.h"

#include <utility>

void EditHistory::record(Edit edit, bool typing) {
    undone_.clear();
    if (typing && lastWasTyping_ && !done_.empty()) {
        Edit& last = done_.back();
        if (edit.removed.isEmpty() && last.position + last.inserted.size() == edit.position) {
            last.inserted += edit.inserted;
            return;
        }
    }
    done_.push_back(std::move(edit));
    lastWasTyping_ = typing;
}

std::optional<EditHistory::Edit> EditHistory::undo() {
    lastWasTyping_ = false;
    if (done_.empty()) return std::nullopt;
    undone_.push_back(std::move(done_.back()));
    done_.pop_back();
    return undone_.back();
}

std::optional<EditHistory::Edit> EditHistory::redo() {
    lastWasTyping_ = false;
    if (undone_.empty()) return std::nullopt;
    done_.push_back(std::move(undone_.back()));
    undone_.pop_back();
    return done_.back();
}

void EditHistory::clear() {
    done_.clear();
    undone_.clear();
    lastWasTyping_ = false;
}
