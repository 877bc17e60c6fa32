#include "model/school/MaintenanceSchema.h"

#include <algorithm>
#include <utility>

namespace {

QString NomTableMaint(const char *text)
{
    return QString::fromLatin1(text);
}

// A table of another subsystem that the merges only point at another pupil:
// its key and its pupil column.
TableDef TableEleveMaint(const char *table, const char *cle, const char *colonneEleve = "ELEVE_ID")
{
    return {NomTableMaint(table),
            {Int(NomTableMaint(cle), true), Int(NomTableMaint(colonneEleve))},
            {NomTableMaint(cle)},
            {{NomTableMaint(colonneEleve)}}};
}

} // namespace

void AddYearMaintenanceTables(std::vector<TableDef> &tables)
{
    // Archived duplicate files: the columns of ELEVES under the same names
    // (the archive's insert names them; a test keeps the two in step).
    tables.push_back({NomTableMaint("TECH_ELEVES"),
                      {Int(NomTableMaint("ELEVE_ID"), true), Text(NomTableMaint("NOM"), 30),
                       Text(NomTableMaint("PRENOM"), 30), DateTime(NomTableMaint("NAISSANCE_DATE")),
                       Text(NomTableMaint("CTI_ID"), 7), Text(NomTableMaint("SEXE_TYPE"), 1),
                       Text(NomTableMaint("LIEU_NAISSANCE"), 35), Text(NomTableMaint("CODE_PAYS_NAIS"), 5),
                       Text(NomTableMaint("CODE_NATIONALITE"), 5), Text(NomTableMaint("NISS"), 30),
                       Text(NomTableMaint("TELEPHONE"), 20), Text(NomTableMaint("MATRICULE"), 20),
                       Text(NomTableMaint("CODE_CARTE"), 30), Text(NomTableMaint("MATRICULE_QUIO"), 30),
                       Text(NomTableMaint("NOTES"), 255), Text(NomTableMaint("ANCIEN_MATRICULE"), 20),
                       Int(NomTableMaint("COMPTEUR_ABS"))},
                      {NomTableMaint("ELEVE_ID")},
                      {}});
    // One row per pupil, day and period (HEURE is the period's number), as
    // the absence register reads it: the merges and the register share one
    // declaration.
    tables.push_back({NomTableMaint("ABSENCES"),
                      {Int(NomTableMaint("ELEVE_ID"), true), DateTime(NomTableMaint("DATE_ABS"), true),
                       Int(NomTableMaint("HEURE"), true), Int(NomTableMaint("JUSTIF_ID")),
                       Int(NomTableMaint("TYPE_ABSENCE")), DateTime(NomTableMaint("HEURE_RETARD")),
                       Int(NomTableMaint("PROF_ID")), DateTime(NomTableMaint("DATE_MODIF")),
                       Text(NomTableMaint("CODE_USER"), 10), Int(NomTableMaint("FLG_LMV"))},
                      {NomTableMaint("ELEVE_ID"), NomTableMaint("DATE_ABS"), NomTableMaint("HEURE")},
                      {{NomTableMaint("DATE_ABS")}, {NomTableMaint("JUSTIF_ID")}, {NomTableMaint("DATE_MODIF")}}});
    // The initial absence counts of the closed years, one per pupil and year.
    tables.push_back({NomTableMaint("ABSENCES_INITIALE"),
                      {Int(NomTableMaint("ELEVE_ID"), true), Int(NomTableMaint("ANNEESCOLAIRE"), true),
                       Int(NomTableMaint("ABSENCE_INIT"))},
                      {NomTableMaint("ELEVE_ID"), NomTableMaint("ANNEESCOLAIRE")},
                      {}});
    // OUVERT is a text flag ("1" open), FLG_PARENT an integer one.
    tables.push_back({NomTableMaint("BULLETIN_MODELE_PERIODE"),
                      {Int(NomTableMaint("MODELEID"), true), Int(NomTableMaint("PERIODENUM"), true),
                       Text(NomTableMaint("OUVERT"), 1), Int(NomTableMaint("FLG_PARENT"))},
                      {NomTableMaint("MODELEID"), NomTableMaint("PERIODENUM")},
                      {}});
    tables.push_back(TableEleveMaint("EI_ELEVE", "EI_ELEVE_ID"));
    tables.push_back(TableEleveMaint("EMPRUNT_LIVRE", "EMPRUNT_LIVRE_ID"));
    tables.push_back(TableEleveMaint("ENGAGEMENTS_ELEVE", "ENGAGEMENTS_ELEVE_ID"));
    tables.push_back(TableEleveMaint("EVALUATION_COMPETENCE_PIA", "EVALUATION_COMPETENCE_PIA_ID"));
    // The facts of the discipline register, as far as the merges and the
    // printed register read them (HEURE is a time of day here). The added
    // columns are nullable: databases made before them hold rows already.
    tables.push_back({NomTableMaint("FAIT_DISCIPLINE"),
                      {Int(NomTableMaint("FAIT_ID"), true), Int(NomTableMaint("ELEVE_ID")),
                       DateTime(NomTableMaint("DATE_FAIT")), DateTime(NomTableMaint("HEURE")),
                       Text(NomTableMaint("LOCAL"), 10), Text(NomTableMaint("NOM_PROFESSEUR"), 80),
                       Int(NomTableMaint("PROF_ID")), Text(NomTableMaint("RESUME_FAIT"), 250),
                       Text(NomTableMaint("DETAIL_FAIT"), 250), Text(NomTableMaint("DOCUMENT"), 50),
                       Text(NomTableMaint("NUM_DOCUMENT"), 10), Memo(NomTableMaint("RESUMES")),
                       Memo(NomTableMaint("DETAILS")), Int(NomTableMaint("ID_LMV")), Int(NomTableMaint("TYPE_FAIT")),
                       Int(NomTableMaint("TYPE_RAPPORT")), Text(NomTableMaint("SANCTION_PROPOSEE"), 50),
                       Text(NomTableMaint("COURS"), 100), Text(NomTableMaint("TRAVAIL_PROPOSE"), 250),
                       DateTime(NomTableMaint("VALIDATION_PROVISEUR")), Text(NomTableMaint("CODE_USER"), 10)},
                      {NomTableMaint("FAIT_ID")},
                      {{NomTableMaint("ELEVE_ID")}}});
    // The closed years' absences and facts: the live tables' declarations
    // under the archive's name, so that the closing always finds them.
    for (const auto &paire :
         {std::pair{"ABSENCES", "ARCHIVES_ABSENCES"}, std::pair{"FAIT_DISCIPLINE", "ARCHIVES_FAIT_DISCIPLINE"}}) {
        const QString vive = NomTableMaint(paire.first);
        const auto it = std::find_if(tables.cbegin(), tables.cend(),
                                     [&](const TableDef &t) { return t.name == vive; });
        TableDef copie = *it;
        copie.name = NomTableMaint(paire.second);
        tables.push_back(std::move(copie));
    }
    tables.push_back(TableEleveMaint("FRAIS_ELEVE", "FRAIS_ELEVE_ID"));
    tables.push_back(TableEleveMaint("FRAIS_PAIEMENT", "FRAIS_PAIEMENT_ID"));
    tables.push_back(TableEleveMaint("REPAS_ELEVE", "REPAS_ELEVE_ID"));
    tables.push_back(TableEleveMaint("REPAS_PAIEMENT", "REPAS_PAIEMENT_ID"));
    tables.push_back(TableEleveMaint("SUIVI_ELEVE", "SUIVI_ELEVE_ID"));
}
