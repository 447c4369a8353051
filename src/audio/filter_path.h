#pragma once

#include <string>
#include <string_view>

namespace tandrel {

// A file name as the value of a filter option inside a filter graph, escaped
// for both levels FFmpeg unescapes: first the option value (\ ' : and
// blanks), then the graph (\ ' [ ] , ; and blanks). Every byte of the name
// reaches the filter unchanged; nothing of it can end the option or the
// chain.
std::string quoteFilterPath(std::string_view path);

}  // namespace tandrel
