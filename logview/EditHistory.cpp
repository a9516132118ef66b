#include "logview/EditHistory.h"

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
    return moveLast(done_, undone_);
}

std::optional<EditHistory::Edit> EditHistory::redo() {
    return moveLast(undone_, done_);
}

std::optional<EditHistory::Edit> EditHistory::moveLast(std::vector<Edit>& from,
                                                       std::vector<Edit>& to) {
    lastWasTyping_ = false; // typing after an undo or redo starts a step of its own
    if (from.empty()) return std::nullopt;
    to.push_back(std::move(from.back()));
    from.pop_back();
    return to.back();
}

void EditHistory::clear() {
    done_.clear();
    undone_.clear();
    lastWasTyping_ = false;
}
