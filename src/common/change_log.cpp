#include "common/change_log.h"

#include <algorithm>
#include <iterator>

namespace orva::common {

void ChangeLog::Record(RecordedChange change, long long current) {
    std::erase_if(changes_, [current](const RecordedChange& c) {
        return c.undone && c.action != current;
    });
    change.undone = false;
    changes_.push_back(std::move(change));
}

void ChangeLog::ToggleUndo(long long action) {
    if (action < 0) return;
    for (auto it = changes_.rbegin(); it != changes_.rend(); ++it)
        if (it->action == action) {
            it->undone = !it->undone;
            return;
        }
}

std::vector<const RecordedChange*> ChangeLog::Standing() const {
    std::vector<const RecordedChange*> out;
    for (const RecordedChange& c : changes_)
        if (!c.undone) out.push_back(&c);
    return out;
}

RecordedChange* ChangeLog::Latest(long long action) {
    if (action < 0) return nullptr;
    for (auto it = changes_.rbegin(); it != changes_.rend(); ++it)
        if (it->action == action) return it->undone ? nullptr : &*it;
    return nullptr;
}

void ChangeLog::Withdraw(long long action) {
    if (action < 0) return;
    for (auto it = changes_.rbegin(); it != changes_.rend(); ++it)
        if (it->action == action) {
            if (!it->undone) changes_.erase(std::next(it).base());
            return;
        }
}

}  // namespace orva::common
