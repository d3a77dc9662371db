// What the program asks of its page (web/library.js): the few calls into JavaScript.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
// Hands the thread back to the browser for up to `milliseconds` (negative: until something
// arrives), after passing on the screen when it changed. Returns early when a key, Ctrl-Break
// or a file arrives.
void morveth_page_yield(int milliseconds);
// Milliseconds since the page started, with fractions.
double morveth_page_now();
void morveth_page_bell();
// A key-script run took snapshot `name`; `file` (NAME.state, …) holds these bytes.
void morveth_page_snapshot(const char* name, const char* file, const std::uint8_t* bytes, std::size_t size);
// A recording of the page's GIF button ended: the GIF, or no bytes when there is none.
void morveth_page_gif(const std::uint8_t* bytes, std::size_t size);
// The run is over with this exit code.
void morveth_page_finished(int exitCode);
}
