// The texts that name the program's maker, each kept once, here. No site exists yet, so the
// addresses use the reserved .example domain.
#pragma once

inline constexpr const char* MAKER_COMPANY = "Orvane Software";
inline constexpr const char* MAKER_WEB_ADDRESS = "https://orvane.example/";
inline constexpr const char* MAKER_CONTACT = "support@orvane.example";
inline constexpr const char* MAKER_NOTICE = "Copyright (C) 2026 Orvane Software";
