#pragma once

// The unattended server modes: -MAJSERVEUR (the daily update check) and
// -HELLO (the usage report), registered as mode routines.
void InstallServerModes();

// At start-up, after the connection: when the database was brought up to
// date by a newer program, offers to download and start the desktop upgrade.
void OfferDesktopUpgrade();
