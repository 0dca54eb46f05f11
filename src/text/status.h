// The outcome of an operation that can fail for a reason the user should read: success, or
// failure with the reason in words. Values an operation produces come back beside it, through
// out-parameters or a small result struct, as std::from_chars returns its end pointer and
// error code together.
#pragma once

#include <cstring>
#include <string>
#include <utility>

namespace polyknit {

struct [[nodiscard]] Status {
    // Empty for success; otherwise why the operation failed, in the words the system gives
    // (strerror's "No such file or directory") or the program's own ("Not a regular file").
    // The reason is the part after the colon of a message such as "Could not open NAME:
    // REASON."; the message itself is the caller's to form.
    std::string reason;

    bool ok() const { return reason.empty(); }

    static Status Success() { return {}; }
    // A failure for `why`; an empty `why` still fails, as "Unknown error".
    static Status Failure(std::string why) {
        return {why.empty() ? std::string("Unknown error") : std::move(why)};
    }
    // A failure for the errno value `err`, as strerror words it.
    static Status FromErrno(int err) { return Failure(std::strerror(err)); }
    // The user stopped the operation (Controls::CancelRequested); nothing it would have
    // changed has changed.
    static Status Cancelled() { return {kCancelledReason}; }
    bool cancelled() const { return reason == kCancelledReason; }

    static constexpr const char* kCancelledReason = "Cancelled";
};

}  // namespace polyknit
