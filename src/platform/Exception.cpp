/*
 * Widens the stored narrow message anew on each call.
 */
#include "Exception.h"

#include "Text.h"

std::wstring Exception::wide_message() const {
    return widen(message_);
}
