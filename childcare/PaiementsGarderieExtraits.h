#pragma once

// Makes the childcare payments of a bank line reachable from fees/.
void InstallChildcarePaiementsExtraits();
