#pragma once

struct TUpgradeRun;

// The letters' share of the database upgrade: adds the default letters that
// are missing, puts the school's account field into the fee reminders of
// older versions, gives the built-in user documents their text while they
// have none and, with the second documents project on, turns the empty
// discipline documents into RTF from their old letter templates. What the
// school has written is never overwritten; a second run changes nothing.
void RunDocumentsUpgrade(TUpgradeRun &run);

// Registers RunDocumentsUpgrade with the database upgrade.
void InstallDocumentsUpgrade();
