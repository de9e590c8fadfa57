// What the About popover asks of the operating system. Each platform layer supplies the bodies.
#pragma once

#include <string>
#include <vector>

namespace vlt3 {

// This machine's IPv4 addresses as dotted texts, each once; "127.0.0.1" alone when there is none
// to offer.
std::vector<std::string> CollectLocalIpv4Addresses();

// Hands the address to the desktop's opener as one argument, never through a shell. True when
// the opener was started.
bool OpenUrlWithSystemShell(const std::string& url);

}  // namespace vlt3
