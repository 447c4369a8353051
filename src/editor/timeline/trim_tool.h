#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tandrel {

// The timeline's tools, in toolbar order.
enum class TrimTool { select, blade, ripple, roll, slip, slide };

inline constexpr std::array<TrimTool, 6> kTrimTools{TrimTool::select, TrimTool::blade,
                                                    TrimTool::ripple, TrimTool::roll,
                                                    TrimTool::slip,   TrimTool::slide};

// The value's own name ("ripple").
std::string_view nameOf(TrimTool tool);
// "TrimTool." and the value's name.
std::string textOf(TrimTool tool);
// The label shown when the interface language has none.
std::string_view fallbackLabel(TrimTool tool);
// The label in the interface language, else the fallback label.
std::string trimToolLabel(TrimTool tool);
// The default key of the tool's command ("tool.ripple"), as the shortcut
// lists write it ("Shift+R").
std::string shortcutText(TrimTool tool);

}  // namespace tandrel
