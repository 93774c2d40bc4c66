#pragma once
// Opening a URL the way the phone's application object does: the desktop's
// handler (xdg-open, given the URL as one argument, never through a shell)
// gets it. Only web addresses (http and https) are handed on: other schemes
// would start arbitrary local handlers. Text that is no such URL opens
// nothing. Without a desktop session the URL is only printed.
#include <string>
#include <string_view>

// A scheme ("letter, then letters, digits, '+', '-' or '.'"), a colon and at
// least one more character, with no spaces or control characters.
bool IsValidURL(std::string_view text);
// An http or https URL (scheme in any case).
bool IsOpenableURL(std::string_view text);
// False when nothing was opened or printed (the text is no openable URL).
bool OpenURLWithPlatform(std::string_view url);
// The last URL handed on, for tests; empty before any.
std::string GetLastOpenedURL();
