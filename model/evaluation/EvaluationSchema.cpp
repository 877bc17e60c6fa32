#include "model/evaluation/EvaluationSchema.h"

#include "core/CoreSchema.h"
#include "platform/Schema.h"

namespace {
QString S(const char *text)
{
    return QString::fromLatin1(text);
}
} // namespace

void RegisterEvaluationSchema()
{
    RegisterCoreSchema();
    SchemaModule m;
    m.name = S("evaluation");
    m.version = 7;

    // The label lives in LIBELLE2; LIBELLE always holds ".".
    m.tables.push_back({S("COMPETENCES"),
                        {Int(S("COMPETENCE_ID"), true), Text(S("FAMILLE"), 100), Text(S("NUMERO"), 20),
                         Text(S("LIBELLE2"), 500), Int(S("PARENT_COMPETENCE_ID")), Int(S("FLG_TITRE")),
                         Text(S("LIBELLE"), 500)},
                        {S("COMPETENCE_ID")},
                        {}});
    m.tables.push_back({S("COMPETENCES_PIA"),
                        {Int(S("COMPETENCE_PIA_ID"), true), Text(S("FAMILLE"), 100), Text(S("NUMERO"), 20),
                         Text(S("LIBELLE"), 500), Int(S("PARENT_COMPETENCE_ID")), Int(S("FLG_TITRE"))},
                        {S("COMPETENCE_PIA_ID")},
                        {}});
    // The company-pathway grid: an orientation, option and indicator once,
    // whatever the year of study.
    m.tables.push_back({S("EVALUATION_PVE_OBG"),
                        {Int(S("EVALUATION_PVE_OBG_ID"), true), Text(S("TYPE_ETUDE"), 10), Text(S("NUM_OPTION"), 10),
                         Int(S("ANNEE_ETUDE")), Int(S("INDICATEUR_ID"))},
                        {S("EVALUATION_PVE_OBG_ID")},
                        {},
                        {{S("TYPE_ETUDE"), S("NUM_OPTION"), S("INDICATEUR_ID")}}});
    m.tables.push_back({S("UAA_CRITERE"),
                        {Int(S("UAA_CRITERE_ID"), true), Int(S("LISTE_UAA_ID")), Int(S("NUMERO")),
                         Text(S("LIBELLE"), 500)},
                        {S("UAA_CRITERE_ID")},
                        {}});
    m.tables.push_back({S("INDICATEUR"),
                        {Int(S("INDICATEUR_ID"), true), Int(S("UAA_CRITERE_ID")), Text(S("NUMERO"), 20),
                         Text(S("LIBELLE"), 500), Int(S("FLG_CUSTOM"))},
                        {S("INDICATEUR_ID")},
                        {{S("UAA_CRITERE_ID")}}});
    m.tables.push_back({S("COMPETENCE_GENERALE"),
                        {Int(S("COMPETENCE_GENERALE_ID"), true), Int(S("MATIERE_ID")), Text(S("LIBELLE"), 255),
                         Int(S("PROFESSEUR_ID"))},
                        {S("COMPETENCE_GENERALE_ID")},
                        {{S("PROFESSEUR_ID"), S("MATIERE_ID")}}});
    // The common-core grid: reference rows that come with the database.
    m.tables.push_back({S("TC_GRILLE_EVALUATION"),
                        {Int(S("TC_GRILLE_EVALUATION_ID"), true), Text(S("CODE_MATIERE"), 10), Int(S("NIVEAU")),
                         Int(S("NUMERO_UNITE")), Text(S("CODE_UNITE"), 20), Text(S("LIBELLE_UNITE"), 255),
                         Memo(S("ATTENDU_GENERIQUE"))},
                        {S("TC_GRILLE_EVALUATION_ID")},
                        {{S("CODE_MATIERE")}}});
    // A retired competence (OBSOLETE 1) stays for the results recorded
    // against it; DATE_MODIF is the server's time of every write.
    m.tables.push_back({S("COMPETENCE_MATIERE"),
                        {Int(S("COMPETENCE_MATIERE_ID"), true), Int(S("MATIERE_ID")), Text(S("CODE_ETUDE"), 30),
                         Text(S("NUMERO"), 30), Memo(S("LIBELLE")), Int(S("OBSOLETE")), DateTime(S("DATE_MODIF"))},
                        {S("COMPETENCE_MATIERE_ID")},
                        {{S("MATIERE_ID")}, {S("CODE_ETUDE")}}});
    // One communication a class, site and period; the key columns hold the
    // empty text rather than NULL.
    m.tables.push_back({S("BULLETIN_SOUSCLASSE"),
                        {Int(S("ANNEE_SCOLAIRE"), true), Text(S("IMPLANTATION"), 10, true),
                         Text(S("CLASSE_CODE"), 10, true), Text(S("SOUS_CLASSE"), 10, true), Int(S("PERIODE"), true),
                         Memo(S("COMMUNICATION"))},
                        {S("ANNEE_SCOLAIRE"), S("IMPLANTATION"), S("CLASSE_CODE"), S("SOUS_CLASSE"), S("PERIODE")},
                        {}});
    // TYPE_COMMENTAIRE 0 a heading, 1 a comment of the heading PARENT_ID.
    m.tables.push_back({S("COMMENTAIRES"),
                        {Int(S("COMMENTAIRE_ID"), true), Text(S("NUMERO"), 20), Text(S("LIBELLE"), 500),
                         Text(S("CONSEIL"), 500), Int(S("TYPE_COMMENTAIRE")), Int(S("PARENT_ID"))},
                        {S("COMMENTAIRE_ID")},
                        {}});
    m.tables.push_back({S("GRILLE_PRECEDENTE"),
                        {Int(S("GRILLE_PRECEDENTE_ID"), true), Int(S("ANNEE")), Text(S("CODE_CLASSE"), 10),
                         Text(S("CODE_GRILLE"), 18), Text(S("CODE_CLASSE_PREC"), 10), Text(S("CODE_GRILLE_PREC"), 18)},
                        {S("GRILLE_PRECEDENTE_ID")},
                        {{S("ANNEE")}}});
    // One synthesis a class, sub-class and council: two workstations adding
    // the same one cannot both save.
    m.tables.push_back({S("SYNTHESE_CLASSE"),
                        {Int(S("SYNTHESE_CLASSE_ID"), true), Int(S("ANNEE_SCOLAIRE")), Text(S("CODE_CLASSE"), 10),
                         Text(S("SOUS_CLASSE"), 10), DateTime(S("DATE_CONSEIL")), Memo(S("SYNTHESE"))},
                        {S("SYNTHESE_CLASSE_ID")},
                        {},
                        {{S("ANNEE_SCOLAIRE"), S("CODE_CLASSE"), S("SOUS_CLASSE"), S("DATE_CONSEIL")}}});
    // The refused grades received from the platform: a log, no key.
    m.tables.push_back({S("BULLETIN_ELEVE_MATIERE_REJET"),
                        {Int(S("ELEVE_ID")), DateTime(S("DATE_LOG")), Int(S("PERIODE_NUM")), Int(S("MATIEREID")),
                         Text(S("COTE"), 20), Text(S("COTE_COMPORTEMENT"), 20), DateTime(S("DATE_ENCODAGE")),
                         Text(S("REMARQUES"), 255), Memo(S("OBSERVATIONS_CONSEIL_CLASSE"))},
                        {},
                        {{S("ELEVE_ID")}}});
    m.tables.push_back({S("TYPE_REMEDIATION"),
                        {Int(S("TYPE_REMEDIATION_ID"), true), Text(S("LIBELLE"), 255), Int(S("TYPE_CHAMPS")),
                         Int(S("DEGRE")), Text(S("OBSOLETE"), 1)},
                        {S("TYPE_REMEDIATION_ID")},
                        {}});
    // One council per student and date is kept by the collection's Add, not
    // by a constraint: the merges re-point rows before deleting the source.
    m.tables.push_back({S("CONSEIL_CLASSE"),
                        {Int(S("CONSEIL_CLASSE_ID"), true), Int(S("ELEVE_ID")), Int(S("ANNEE_SCOLAIRE")),
                         DateTime(S("DATE_CONSEIL")), Memo(S("SYNTHESE")), Memo(S("COMMUNICATION_PARENT")),
                         Memo(S("SUIVI_EDUCATEUR")), Int(S("PERIODE_BULLETIN"))},
                        {S("CONSEIL_CLASSE_ID")},
                        {{S("ELEVE_ID"), S("ANNEE_SCOLAIRE")}, {S("ANNEE_SCOLAIRE"), S("DATE_CONSEIL")}}});
    m.tables.push_back({S("SUIVI_SCOLAIRE"),
                        {Int(S("SUIVI_SCOLAIRE_ID"), true), Int(S("CONSEIL_CLASSE_ID")), Int(S("MATIERE_ID")),
                         Memo(S("OBSERVATION"))},
                        {S("SUIVI_SCOLAIRE_ID")},
                        {{S("CONSEIL_CLASSE_ID")}}});
    m.tables.push_back({S("REMEDIATION"),
                        {Int(S("REMEDIATION_ID"), true), Int(S("CONSEIL_CLASSE_ID")), Int(S("TYPE_REMEDIATION_ID")),
                         Int(S("PROFESSEUR_ID")), Int(S("MATIERE_ID")), Memo(S("TEXTE")), Text(S("OBSOLETE"), 1)},
                        {S("REMEDIATION_ID")},
                        {{S("CONSEIL_CLASSE_ID")}, {S("TYPE_REMEDIATION_ID")}}});
    // The report cards: models and their periods, the class definitions of
    // a year with their own copy of the periods, and each pupil's card with
    // its periods and subject lines. The optional columns of the cards are
    // always there, so nothing reads the catalogue to know them.
    m.tables.push_back({S("BULLETIN_MODELE"),
                        {Int(S("MODELEID"), true), Text(S("LIBELLE"), 100), Int(S("TYPE_TOTAL")), Blob(S("LAYOUT")),
                         Text(S("OBSOLETE"), 1), Memo(S("APPRECIATIONS")), Int(S("FLG_FONDAMENTAL")),
                         Int(S("TYPE_ENSEIGNEMENT")), Text(S("VERSION"), 20)},
                        {S("MODELEID")},
                        {}});
    // OUVERT is a text flag ("1" open), FLG_PARENT an integer one.
    m.tables.push_back({S("BULLETIN_MODELE_PERIODE"),
                        {Int(S("MODELEID"), true), Int(S("PERIODENUM"), true), Text(S("LIBELLE"), 50),
                         Float(S("COTE_TOTAL")), Float(S("COTE_COMPOR")), Int(S("TYPE_COTE_COMPORT")),
                         DateTime(S("DATE_DEBUT")), DateTime(S("DATE_FIN")), Text(S("OUVERT"), 1),
                         Int(S("TYPE_PERIODE")), Int(S("FLG_PARENT"))},
                        {S("MODELEID"), S("PERIODENUM")},
                        {}});
    m.tables.push_back({S("BULLETIN_CLASSE"),
                        {Int(S("BULLETINCLASSEID"), true), Text(S("CODEETUDE"), 10), Text(S("CODEGRILLE"), 18),
                         Int(S("MODELEID")), Int(S("ANNEESCOLAIRE"))},
                        {S("BULLETINCLASSEID")},
                        {{S("ANNEESCOLAIRE"), S("CODEETUDE"), S("CODEGRILLE")}}});
    m.tables.push_back({S("BULLETIN_CLASSE_PERIODE"),
                        {Int(S("BULLETINCLASSEID"), true), Int(S("PERIODENUM"), true), DateTime(S("DATE_DEBUT")),
                         DateTime(S("DATE_FIN")), Text(S("LIBELLE"), 50), Float(S("COTE_TOTAL")),
                         Float(S("COTE_COMPOR")), Int(S("TYPE_COTE_COMPORT"))},
                        {S("BULLETINCLASSEID"), S("PERIODENUM")},
                        {}});
    m.tables.push_back({S("BULLETIN_ELEVE"),
                        {Int(S("BULLETINID"), true), Int(S("ELEVEID")), Int(S("ANNEESCOLAIRE")),
                         Int(S("BULLETINCLASSEID"))},
                        {S("BULLETINID")},
                        {{S("ELEVEID")}, {S("ANNEESCOLAIRE")}}});
    // One row per card and period number: the key is the unique key.
    m.tables.push_back({S("BULLETIN_ELEVE_PERIODE"),
                        {Int(S("BULLETINID"), true), Int(S("PERIODE_NUM"), true), Float(S("COTETOTALE")),
                         Text(S("COTE_EDUCATEUR"), 20), Text(S("COTE_EDUCATEUR2"), 20),
                         Text(S("REMARQUES_EDUCATEUR"), 255), Text(S("REMCOMPETDISCIPLINE"), 255),
                         Text(S("REMCOMPETTRANSVERS"), 255), Text(S("COMMENTAIRE_TITULAIRE1"), 255),
                         Text(S("COMMENTAIRE_TITULAIRE2"), 255), Text(S("COMMENTAIRE_TITULAIRE3"), 255),
                         Text(S("ENGAGEMENT"), 255), DateTime(S("DATE_MODIF")),
                         Text(S("COMPORTEMENT_RELATIONNEL"), 255), Text(S("COMPORTEMENT_APPRENTISSAGE"), 255),
                         Text(S("COMMENTAIRE_PVE"), 255)},
                        {S("BULLETINID"), S("PERIODE_NUM")},
                        {}});
    // MATIEREID holds the class subject's MATIERESCLASSEID; one line per
    // card, period and class subject.
    m.tables.push_back({S("BULLETIN_ELEVE_MATIERE"),
                        {Int(S("BULLETINID"), true), Int(S("PERIODE_NUM"), true), Int(S("MATIEREID"), true),
                         Text(S("REMARQUE1"), 250), DateTime(S("DATE_MODIF")), Text(S("COTE"), 20),
                         Text(S("COTE_COMPORTEMENT"), 20), Text(S("COTE_AT"), 20), Text(S("REMARQUES"), 255),
                         Text(S("REMARQUE2"), 250), Text(S("REMARQUE3"), 250), Text(S("REMARQUE4"), 250),
                         Text(S("AJOURNE"), 1), Text(S("DIFFERE"), 1), Text(S("COTE_2"), 20), Text(S("COTE_3"), 20),
                         Text(S("REUSSITES"), 255), Text(S("RECOMMANDATIONS"), 255), Text(S("TENDANCE"), 2)},
                        {S("BULLETINID"), S("PERIODE_NUM"), S("MATIEREID")},
                        {}});
    // The details of a line keep each table's own spelling of the card and
    // class-subject columns (BULLETINID/MATIEREID, BULLETIN_ID/MATIERE_ID).
    m.tables.push_back({S("BULLETIN_ELEVE_MATIERE_COMMENT"),
                        {Int(S("BULLETINID"), true), Int(S("PERIODE_NUM"), true), Int(S("MATIEREID"), true),
                         Int(S("COMMENTAIREID"), true)},
                        {S("BULLETINID"), S("PERIODE_NUM"), S("MATIEREID"), S("COMMENTAIREID")},
                        {}});
    m.tables.push_back({S("BULLETIN_ELEVE_MATIERE_COMPET"),
                        {Int(S("BULLETIN_ID"), true), Int(S("PERIODE_NUM"), true), Int(S("MATIERE_ID"), true),
                         Int(S("COMPETENCE_ID"), true), Text(S("EVALUATION"), 10)},
                        {S("BULLETIN_ID"), S("PERIODE_NUM"), S("MATIERE_ID"), S("COMPETENCE_ID")},
                        {{S("COMPETENCE_ID")}}});
    // A subject's module results for the year, whatever the period.
    m.tables.push_back({S("BULLETIN_ELEVE_MATIERE_MODUL"),
                        {Int(S("BULLETIN_ELEV_MAT_MODUL_ID"), true), Int(S("BULLETIN_ID")), Int(S("MATIERE_ID")),
                         Int(S("MODULE_NUM")), DateTime(S("DATE_OBT")), Text(S("POURCENTAGE"), 20),
                         Text(S("TRAVAIL_JOURNALIER"), 20), DateTime(S("DATE_ENCODAGE")), Text(S("REMARQUES"), 255),
                         Int(S("EVALUATION_EFFECTUEE")), Int(S("EVALUATION_TOTALE")), Text(S("COTE_CHIFFRE"), 20)},
                        {S("BULLETIN_ELEV_MAT_MODUL_ID")},
                        {{S("BULLETIN_ID"), S("MATIERE_ID")}}});
    m.seed = [](TDatabase &db) {
        EnsureCounterRow(db, S("COMPETENCES"));
        EnsureCounterRow(db, S("COMPETENCES_PIA"), 1000);
        for (const char *counter : {"COMPETENCE_MATIERE", "COMMENTAIRES", "GRILLE_PRECEDENTE", "SYNTHESE_CLASSE"})
            EnsureCounterRow(db, S(counter));
        for (const char *counter : {"EVALUATION_PVE_OBG", "UAA_CRITERE", "INDICATEUR", "COMPETENCE_GENERALE",
                                    "TYPE_REMEDIATION", "CONSEIL_CLASSE", "SUIVI_SCOLAIRE", "REMEDIATION", "BULLETIN_MODELE",
                                    "BULLETIN_CLASSE", "BULLETIN_ELEVE", "BULLETIN_ELEVE_MATIERE_MODUL"})
            EnsureCounterRow(db, S(counter));
        // A pupil's card is looked up by its class definition (the cascade
        // delete, the printing of a class).
        db.Execute(S("CREATE INDEX IF NOT EXISTS IX_BULLETIN_ELEVE_CLASSE ON BULLETIN_ELEVE (BULLETINCLASSEID)"));
    };
    Schema::Register(std::move(m));
}
