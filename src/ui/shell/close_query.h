#pragma once
// A window the frame asks before the program closes: modeless dialogs owned by the frame that
// implement it may refuse (answer false) and so keep everything running.

namespace orva::shell {

class CloseQuery {
public:
    virtual ~CloseQuery() = default;
    virtual bool queryEndSession() = 0;
};

}  // namespace orva::shell
