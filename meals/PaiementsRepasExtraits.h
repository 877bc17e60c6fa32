#pragma once

// Makes the meal payments of a bank line reachable from fees/.
void InstallePaiementsRepasExtraits();
