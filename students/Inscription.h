#pragma once

#include "students/DonneesInscription.h"

class TEcole;
class TEleve;

// What the save of an enrolment is asked to do besides writing the record.
struct TOptionsInscription
{
    // A new enrolment (either year); false: the change of a stored one.
    bool Ajout = false;
    // An existing pupil confirmed as the same person (ELEVE_ID), 0 for none.
    int EleveReutiliseId = 0;
    // That pupil's matricule in the current year; empty when none.
    QString MatriculeReutilise;
    // The pupil being changed (not for an addition).
    int EleveId = 0;
    // The year whose study row is written.
    int Annee = 0;
    // The card's photo replaces a stored one (asked before the save).
    bool RemplacerPhoto = true;
};

// The pupil's stored records as the wizard's pages show them (LoadStudent).
void ChargeInscription(TEcole &ecole, TEleve &eleve, TDonneesInscription &donnees);

// Writes the enrolment in one transaction: identity, address, study row of
// the year, second responsable, e-mail, exit permissions, transport, health,
// image rights, notes, matricules, photo, previous school and SMS number.
// Returns the pupil's identifier. Raises Exception with a French message when
// anything is refused (the national number of another pupil, a write the
// database refuses...): nothing is written then.
int EnregistreInscription(TEcole &ecole, const TDonneesInscription &donnees, const TOptionsInscription &options);

// Deletes the pupil's study row of the year in one transaction; with his last
// study row go his own rows (address, information, photo, exit permissions,
// transport, health, image rights, parent links, document log) and his
// ELEVES row. Raises Exception with a French message naming the tables,
// deleting nothing, while rows of any other table of the schema that names a
// pupil (internships, attributions, absences, marks, fees, meals...) still
// name him.
void SupprimeInscription(int eleveId, int annee);
