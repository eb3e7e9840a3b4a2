#pragma once

#include <iterator>

namespace tarvolin::tools {

// The effect template databases' fixed password: 18 double-byte characters and one single-byte one
// in the Chinese code page, the same for every template made for the program. It would keep the
// template movies from being opened, copied or changed with ordinary database tools. SQLite as
// Debian ships it has no encryption, so it is not applied: the files are plain SQLite databases.
inline constexpr char16_t EffectTemplatePassword[] = u"影楼效果模板专用密码请勿外传谢谢合作8";
static_assert(std::size(EffectTemplatePassword) - 1 == 19);

} // namespace tarvolin::tools
