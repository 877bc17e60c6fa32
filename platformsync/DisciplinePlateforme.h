#pragma once

// The discipline loop's way back to the platform: the school's sanction
// types, so teachers can propose one, and the head's validation of a report.

class TEcole;
class TFaitDiscipline;
class TFichierPlateforme;
class TFrmSynchronisationAutomatique;
class TTypeSanctions;

// "sanction.xml": every sanction type of the school.
bool EnvoieSanctions(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);

// "valid_discipline.xml": the validation of the report `fait` (its ID_LMV);
// the sanction and the validation moment come from `parent` when given.
// Without a sanction decided (or `avecSanction` false) id_sanction is 0 and
// date_sanction "0000-00-00".
bool EnvoieValidationsDiscipline(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, const TFaitDiscipline &fait,
                                 const TFaitDiscipline *parent, bool avecSanction);

// The records alone, for the tests and the engine's writer.
void EcritTypesSanctions(TFichierPlateforme &fichier, const TTypeSanctions &types);
void EcritValidationDiscipline(TFichierPlateforme &fichier, const TTypeSanctions &types, const TFaitDiscipline &fait,
                               const TFaitDiscipline *parent, bool avecSanction);
