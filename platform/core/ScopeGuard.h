#pragma once

// Undoing what a failure leaves half done, in one place: an OnFailure runs
// its action when its scope is left by an exception, and never otherwise.
// The exception goes on; one the action throws is dropped, so that the
// first failure is the one reported.

#include <exception>
#include <utility>

template <typename Action> class OnFailure {
public:
    explicit OnFailure(Action action)
        : action_(std::move(action)), exceptions_(std::uncaught_exceptions()) {}
    ~OnFailure() {
        if (std::uncaught_exceptions() > exceptions_)
            try {
                action_();
            } catch (...) {
            }
    }
    OnFailure(const OnFailure&) = delete;
    OnFailure& operator=(const OnFailure&) = delete;

private:
    Action action_;
    int exceptions_;
};
