#pragma once

#include "core/base/TDateTime.h"

#include <QString>

class TEleve;
class TFaitDiscipline;

// The fact proposed for a pupil's unjustified late arrivals: "<first name> a
// comptabilisé <n> retards injustifiés en date du <dddd d mmmm yyyy>." for a
// threshold (no first date), else "... pour la période du <d mmmm yyyy> au
// <d mmmm yyyy>.".
QString TexteFaitRetard(const QString &prenom, int nombre, TDateTime premier, TDateTime dernier);

// What the add-fact dialog gives for the fact.
struct TFaitRetard
{
    QString CodeUser;
    TDateTime DateFait;
    QString Detail;
    QString SanctionProposee;
    int NiveauRetard = 0;
};

// "NOM Prénom" of the office user (UTILISATEUR); empty when unknown.
QString NomUtilisateurFait(const QString &codeUser);

// Adds the fact to the pupil's register and saves it in one transaction:
// sent now, written by the user of `CodeUser`. On failure (a day outside the
// year, the rights, the database) nothing is written, the register is left
// without the fact and the error is raised.
TFaitDiscipline *EnregistreFaitRetard(TEleve &eleve, const TFaitRetard &fait);
