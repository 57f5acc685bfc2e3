#pragma once

#include <QString>
#include <array>

// The seven record kinds. Every name of a kind's table, forms and columns carries its two-letter code.
enum class Kind { YD, FL, NY, SF, SY, QT, SR };

inline constexpr int KindCount = 7;
inline constexpr std::array<Kind, KindCount> AllKinds{Kind::YD, Kind::FL, Kind::NY, Kind::SF,
                                                      Kind::SY, Kind::QT, Kind::SR};

inline constexpr int indexOf(Kind kind) { return static_cast<int>(kind); }

// "YD", "FL", …
QString kindCode(Kind kind);
// "ydb", "flb", …
QString kindTable(Kind kind);
