#pragma once

namespace tandrel {

// Prepares libmpv once: waits for the library loaded at run time, checks
// that its client API matches the one we were built with, and puts numbers
// in the C locale (libmpv refuses to create a player otherwise). When the
// library is missing or does not match, prints an explanation to the
// standard output and throws.
void initPlayerLibrary();

}  // namespace tandrel
