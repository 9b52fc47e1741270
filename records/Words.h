#pragma once

#include <cstddef>

// The Japanese words that the records and the settings file hold, as the CP932 bytes the files hold.
// Every comparison with file bytes uses these; no other file spells them.
namespace words {

inline constexpr char kEveryYear[] = "\x96\x88\x94N"; // 毎年
inline constexpr char kEveryMonth[] = "\x96\x88\x8C\x8E"; // 毎月
inline constexpr char kEveryWeek[] = "\x96\x88\x8FT"; // 毎週
inline constexpr char kNth1[] = "\x91\xE6\x82P"; // 第１
inline constexpr char kNth2[] = "\x91\xE6\x82Q"; // 第２
inline constexpr char kNth3[] = "\x91\xE6\x82R"; // 第３
inline constexpr char kNth4[] = "\x91\xE6\x82S"; // 第４
inline constexpr char kOneOffMarker[] = "\x93\xC1\x92\xE8\x93\xFA"; // 特定日
inline constexpr char kMemoDay[] = "\xD2\xD3"; // ﾒﾓ
inline constexpr char kPlainHeader[] = "\x94N,\x8C\x8E,\x93\xFA,\x83v\x83\x8C\x81[\x83\x93\x8BL\x8E\x96,"
                                       "\x89\xE6\x91\x9C\x83p\x83X"; // 年,月,日,プレーン記事,画像パス
inline constexpr char kRichHeader[] = "\x94N,\x8C\x8E,\x93\xFA,\x83v\x83\x8C\x81[\x83\x93\x8BL\x8E\x96,"
                                      "\x89\xE6\x91\x9C\x83p\x83X,\x83\x8A\x83"
                                      "b\x83`\x8BL\x8E\x96"; // 年,月,日,プレーン記事,画像パス,リッチ記事

// Lengths in bytes, for prefix tests.
inline constexpr std::size_t kOneOffMarkerLen = sizeof kOneOffMarker - 1; // 6

} // namespace words
