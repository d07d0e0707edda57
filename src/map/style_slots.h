#pragma once
// The line style and fill pattern slots of the places that draw (the paint tools, grid lines,
// geography), kept by their owner while it runs.

#include <map>

namespace orva::map {

class StyleSlots {
public:
    // A slot's line style; a slot never set is given 9250 on this first reading, a stored value
    // outside the table reads as 0.
    int Line(int slot) const;
    void SetLine(int slot, int style) { lines_[slot] = style; }
    // A slot's fill pattern; a slot never set is given 9266 on this first reading, a stored
    // value outside the table reads as 0.
    int Fill(int slot) const;
    void SetFill(int slot, int pattern) { fills_[slot] = pattern; }

private:
    mutable std::map<int, int> lines_, fills_;
};

}  // namespace orva::map
