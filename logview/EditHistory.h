#pragma once

#include <QString>

#include <optional>
#include <vector>

// The operator's own edits of the log, for undo and redo. An edit replaced `removed` at
// `position` by `inserted`. Characters typed one after another make one step, as in any
// text box. Logged readings are not edits: each one clears the history (the text box the
// log once lived in did the same), so undo never takes back a reading nor lands anywhere
// but where the operator edited.
class EditHistory {
public:
    struct Edit {
        qsizetype position = 0;
        QString removed;
        QString inserted;
    };

    // `typing`: one typed character; it joins a step of typing that it continues.
    void record(Edit edit, bool typing);
    // The edit to take back (remove `inserted`, put `removed` back), if any.
    std::optional<Edit> undo();
    // The edit to make again, if any.
    std::optional<Edit> redo();
    bool canUndo() const { return !done_.empty(); }
    bool canRedo() const { return !undone_.empty(); }
    void clear();

private:
    // Takes the last edit of `from` over to `to` and returns it.
    std::optional<Edit> moveLast(std::vector<Edit>& from, std::vector<Edit>& to);

    std::vector<Edit> done_;
    std::vector<Edit> undone_;
    bool lastWasTyping_ = false;
};
