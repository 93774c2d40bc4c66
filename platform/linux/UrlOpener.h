#pragma once
// Opening a URL the way the phone's application object does: the URL's own
// handler (here the desktop's, through xdg-open) gets it. Text that is no
// URL opens nothing. Without a desktop session the URL is only printed.
#include <string>
#include <string_view>

// A scheme ("letter, then letters, digits, '+', '-' or '.'"), a colon and at
// least one more character, with no spaces or control characters.
bool IsValidURL(std::string_view text);
// False when nothing was opened or printed (the text is no URL).
bool OpenURLWithPlatform(std::string_view url);
// The last URL handed on, for tests; empty before any.
std::string GetLastOpenedURL();
