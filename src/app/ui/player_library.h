#pragma once

namespace tandrel {

// Prepares libmpv once: numbers in the C locale (libmpv refuses to create a
// player otherwise) and a library whose client API matches the one we were
// built with. On a mismatch prints an explanation to the standard output
// and throws std::runtime_error.
void initPlayerLibrary();

}  // namespace tandrel
