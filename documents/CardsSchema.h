#pragma once

// The student card's table CARTE: its default layout (rows 1 to 20) and,
// while the school keeps a second layout for its fundamental section
// (PRJ_CAR_FO "1"), the copy of those rows as rows 50 to 69 with
// FLG_FONDAMENTAL 1 (rows already there are kept).
void RegisterCardsSchema();
