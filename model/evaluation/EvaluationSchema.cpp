/*
 * Declares the database tables of the evaluation module and the rows and indexes they need at the
 * start. RegisterEvaluationSchema first registers the core and engagement schemas, then fills one
 * local SchemaModule with table after table, attaches a seed function and hands the whole to
 * Schema::Register. The seed does not run here: it is stored with the module and receives its
 * database when it is called. Tables refer to each other by id columns alone, so the links between
 * them are kept by the code that writes the rows.
 */
#include "model/evaluation/EvaluationSchema.h"

#include "core/CoreSchema.h"
#include "model/evaluation/Class_CompetencesEngagements.h"
#include "platform/Schema.h"

namespace {
// Latin-1 makes one character of each byte, which suits the plain ASCII names used here. An
// accented letter in a UTF-8 source would come out as two wrong characters, so such a name must
// not go through this helper.
QString S(const char *text)
{
    return QString::fromLatin1(text);
}
} // namespace

// Each table entry gives its name, its columns, its primary key columns and its index column
// groups, in that order; a few add a fifth list, the column groups that must be unique. A trailing
// true on a column marks it as required, and the key columns carry it. A column without it can be
// NULL, so readers have to cope with that.
void RegisterEvaluationSchema()
{
    // Both calls come before this module registers itself at the end of the function, so the
    // modules it builds on are registered ahead of it.
    RegisterCoreSchema();
    RegisterEngagementsSchema();
    SchemaModule m;
    m.name = S("evaluation");
    // One number covers the whole module; the tables below have none of their own.
    m.version = 11;

    // The label lives in LIBELLE2; LIBELLE always holds ".".
    m.tables.push_back({S("COMPETENCES"),
                        {Int(S("COMPETENCE_ID"), true), Text(S("FAMILLE"), 100), Text(S("NUMERO"), 20),
                         Text(S("LIBELLE2"), 500), Int(S("PARENT_COMPETENCE_ID")), Int(S("FLG_TITRE")),
                         Text(S("LIBELLE"), 500)},
                        {S("COMPETENCE_ID")},
                        {}});
    // Nearly the shape of COMPETENCES, but the label is in LIBELLE here and there is no LIBELLE2,
    // so a query shared by the two tables has to choose the column. The parent column is spelt
    // PARENT_COMPETENCE_ID in both, although the key here is COMPETENCE_PIA_ID.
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
    // LISTE_UAA_ID points to a table declared further down; the order does not matter, since no
    // foreign key is declared. NUMERO is an integer here and sorts as a number, unlike the NUMERO
    // of INDICATEUR.
    m.tables.push_back({S("UAA_CRITERE"),
                        {Int(S("UAA_CRITERE_ID"), true), Int(S("LISTE_UAA_ID")), Int(S("NUMERO")),
                         Text(S("LIBELLE"), 500)},
                        {S("UAA_CRITERE_ID")},
                        {}});
    // NUMERO is text, so sorting on it in SQL puts "10" before "2". The index serves the reading
    // of all indicators of one criterion. EVALUATION_PVE_OBG and EVALUATION_PVE_ELEVE both hold
    // INDICATEUR_ID, so removing an indicator leaves their rows pointing at nothing unless they
    // are dealt with too.
    m.tables.push_back({S("INDICATEUR"),
                        {Int(S("INDICATEUR_ID"), true), Int(S("UAA_CRITERE_ID")), Text(S("NUMERO"), 20),
                         Text(S("LIBELLE"), 500), Int(S("FLG_CUSTOM"))},
                        {S("INDICATEUR_ID")},
                        {{S("UAA_CRITERE_ID")}}});
    // The index starts with the teacher: it helps a search by teacher, or by teacher and subject,
    // but not one by subject alone. COMPETENCE_ELEVE records the pupils' results against this key.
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
    // Pairs a class and grid code with the preceding pair for one year. The code widths, 10 and
    // 18, are those of EI_CLASSE, which carries the same four columns; a change of width has to be
    // made in both. Nothing here is unique but the key, so the database accepts two rows for the
    // same year, class and grid.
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
    // OBSOLETE is a one-character text here, as in REMEDIATION and BULLETIN_MODELE, whereas
    // COMPETENCE_MATIERE has an integer under the same name. A condition copied from one table to
    // another has to change the type it compares with.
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
    // The row has neither pupil nor year of its own: both are reached through CONSEIL_CLASSE_ID,
    // hence the index on it. The database does not stop two observations for the same council and
    // subject.
    m.tables.push_back({S("SUIVI_SCOLAIRE"),
                        {Int(S("SUIVI_SCOLAIRE_ID"), true), Int(S("CONSEIL_CLASSE_ID")), Int(S("MATIERE_ID")),
                         Memo(S("OBSERVATION"))},
                        {S("SUIVI_SCOLAIRE_ID")},
                        {{S("CONSEIL_CLASSE_ID")}}});
    // Two separate indexes, because the table is searched from two sides: the remediations of a
    // council, and those of a given type. A single index on both columns, council first, would not
    // help the second search.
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
    // The column names of this table run together: CODEETUDE, CODEGRILLE and ANNEESCOLAIRE, where
    // others have CODE_ETUDE, CODE_GRILLE and ANNEE_SCOLAIRE. SQL has to follow each table's
    // spelling. The index begins with the year, so it also serves a search for all definitions of
    // one year; it does not make the three columns unique.
    m.tables.push_back({S("BULLETIN_CLASSE"),
                        {Int(S("BULLETINCLASSEID"), true), Text(S("CODEETUDE"), 10), Text(S("CODEGRILLE"), 18),
                         Int(S("MODELEID")), Int(S("ANNEESCOLAIRE"))},
                        {S("BULLETINCLASSEID")},
                        {{S("ANNEESCOLAIRE"), S("CODEETUDE"), S("CODEGRILLE")}}});
    // The class's own copy of the period columns of BULLETIN_MODELE_PERIODE, without OUVERT,
    // TYPE_PERIODE and FLG_PARENT. Those three exist in the model alone and are reached through
    // the MODELEID of BULLETIN_CLASSE. The key is the definition's id plus the period number, so
    // no counter is needed for this table.
    m.tables.push_back({S("BULLETIN_CLASSE_PERIODE"),
                        {Int(S("BULLETINCLASSEID"), true), Int(S("PERIODENUM"), true), DateTime(S("DATE_DEBUT")),
                         DateTime(S("DATE_FIN")), Text(S("LIBELLE"), 50), Float(S("COTE_TOTAL")),
                         Float(S("COTE_COMPOR")), Int(S("TYPE_COTE_COMPORT"))},
                        {S("BULLETINCLASSEID"), S("PERIODENUM")},
                        {}});
    // The index on BULLETINCLASSEID is not in this list; the seed function creates it. Pupil and
    // year together are not unique here, so the rule of one card a year, if wanted, rests with the
    // code that adds cards.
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
    // COMPETENCE_ID needs its own index because it comes last in the key: the key helps a search
    // that starts from the card, not one that asks which cards use a competence.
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
    // The teachers' evaluations and the students' results: present whatever
    // the evaluation setting, so that turning it on needs no upgrade. Class
    // codes are written as texts, never NULL (the student's list selects on
    // them).
    m.tables.push_back({S("EVALUATION_MATIERE"),
                        {Int(S("EVALUATION_MATIERE_ID"), true), Int(S("ANNEE_SCOLAIRE")), Int(S("MATIERE_ID")),
                         Int(S("PERIODE_NUM")), Text(S("LIBELLE"), 255), DateTime(S("DATE_EVALUATION")),
                         Int(S("POINT_MAX")), Text(S("CLASSE_CODE"), 10), Text(S("SOUS_CLASSE"), 10),
                         Int(S("EVALUATION_NUM")), Int(S("TYPE_EVALUATION")), Int(S("PROFESSEUR_ID")),
                         DateTime(S("DATE_MODIF"))},
                        {S("EVALUATION_MATIERE_ID")},
                        {{S("ANNEE_SCOLAIRE"), S("CLASSE_CODE"), S("SOUS_CLASSE")},
                         {S("ANNEE_SCOLAIRE"), S("PROFESSEUR_ID")}}});
    // The key is spelt without the underscore between its first two words.
    m.tables.push_back({S("EVALUATION_MATIERE_COMPETENCE"),
                        {Int(S("EVALUATIONMATIERE_COMPETENCEID"), true), Int(S("EVALUATION_MATIERE_ID")),
                         Int(S("COMPETENCE_MATIERE_ID"))},
                        {S("EVALUATIONMATIERE_COMPETENCEID")},
                        {{S("EVALUATION_MATIERE_ID")}, {S("COMPETENCE_MATIERE_ID")}}});
    // POINTS is text, so it can hold a mark that is not a figure, and it has to be read as a
    // number before it is added up. The row repeats ANNEE_SCOLAIRE, which lets the results of a
    // pupil for one year be selected without joining EVALUATION_MATIERE. The database does not
    // prevent two results for the same pupil and evaluation.
    m.tables.push_back({S("EVALUATION_ELEVE"),
                        {Int(S("EVALUATION_ELEVE_ID"), true), Int(S("ELEVE_ID")), Int(S("ANNEE_SCOLAIRE")),
                         Text(S("POINTS"), 20), Int(S("EVALUATION_MATIERE_ID")), DateTime(S("DATE_MODIF"))},
                        {S("EVALUATION_ELEVE_ID")},
                        {{S("ELEVE_ID"), S("ANNEE_SCOLAIRE")}, {S("EVALUATION_MATIERE_ID")}}});
    // RESULTAT: 0 no level, 1 to 4 the four levels.
    m.tables.push_back({S("EVALUATION_ELEVE_COMPETENCE"),
                        {Int(S("EVALUATION_ELEVE_COMPETENCE_ID"), true), Int(S("EVALUATION_ELEVE_ID")),
                         Int(S("COMPETENCE_MATIERE_ID")), Int(S("RESULTAT")), DateTime(S("DATE_MODIF"))},
                        {S("EVALUATION_ELEVE_COMPETENCE_ID")},
                        {{S("EVALUATION_ELEVE_ID")}, {S("COMPETENCE_MATIERE_ID")}}});
    // Specialised education: the council's decision at the end of a phase
    // (TYPE_MOMENT 1 to 4), at most one expected per moment.
    m.tables.push_back({S("DECISION_SPECIALISE"),
                        {Int(S("DECISION_ID"), true), Int(S("ELEVE_ID")), Int(S("ANNEE_SCOLAIRE")),
                         Int(S("TYPE_MOMENT")), Text(S("COMMENTAIRE"), 750), Int(S("TYPE_PROLONGATION")),
                         Text(S("DECISION_QUALIFICATION"), 255)},
                        {S("DECISION_ID")},
                        {{S("ELEVE_ID"), S("ANNEE_SCOLAIRE")}}});
    // A newcomer's DASPA card, one a pupil across the years of the
    // programme; Pk_ANNEE 0: DASPA period k is not placed.
    {
        // The columns are gathered in a vector first, because the period columns that follow come
        // from a loop and cannot be written in a braced list. Only the key is required; every
        // other column, the dates and levels included, may be NULL.
        std::vector<ColumnDef> colonnes = {
            Int(S("BULLETIN_DASPA_ID"), true), Int(S("ELEVE_ID")), DateTime(S("DATE_DIAGNOSTIC")),
            Int(S("FLG_SCOLARITE_ANTERIEURE")), Text(S("DERNIERE_CLASSE_PAYS"), 255), Text(S("LANGUE1"), 255),
            Text(S("LANGUE1_COMMENTAIRE"), 255), Text(S("LANGUE_SCOLAR"), 255),
            Text(S("LANGUE_SCOLAR_COMMENTAIRE"), 255), Text(S("LANGUE_AUTRE"), 255),
            Text(S("LANGUE_AUTRE_COMMENTAIRE"), 255), Int(S("NIVEAU_LECT_CARAC_NON_LATIN")),
            Int(S("NIVEAU_LECT_CARAC_LATIN")), Int(S("NIVEAU_MAITRISE_GEST_GRAPH")), Int(S("NIVEAU_ECRIT_SCRIPT")),
            Int(S("NIVEAU_ECRIT_CURSIVE")), Int(S("NIVEAU_FRANCAIS_RECEPT_ORALE")),
            Int(S("NIVEAU_FRANCAIS_PRODUCT_ORALE")), Int(S("NIVEAU_FRANCAIS_RECEPT_ECRIT")),
            Int(S("NIVEAU_FRANCAIS_PRODUCT_ECRITE")), Int(S("NIVEAU_MATH_DENOMBRER")), Int(S("NIVEAU_MATH_CALCULER")),
            Text(S("HABILETE_MATH_NOMBRE"), 255), Text(S("HABILETE_MATH_SOLIDE"), 255),
            Text(S("HABILETE_MATH_TRAIT_DONNEES"), 255), Text(S("HABILETE_MATH_GRANDEUR"), 255),
            Int(S("DECISION_SORTIE")), Text(S("NIVEAU_ETUDE_ATTRIBUE"), 255), Text(S("AVIS_CONSEIL_CLASSE"), 750),
            Text(S("REUSSITE_EPREUVE"), 255), DateTime(S("DATE_ENTREE_DASPA")), DateTime(S("DATE_SORTIE_DASPA")),
            Int(S("NUM_PERIODE_DEPART"))};
        // Adds twelve columns in pairs, from P1_ANNEE and P1_NUM_PERIODE to P6_ANNEE and
        // P6_NUM_PERIODE. Code that reads or writes them has to build the same names and stay
        // within 1 to 6.
        for (int k = 1; k <= 6; ++k) {
            // For k = 3 this gives P3_ANNEE. The year and the period number next to it are read as
            // a pair: with a year of 0 the number places nothing.
            colonnes.push_back(Int(QStringLiteral("P%1_ANNEE").arg(k)));
            colonnes.push_back(Int(QStringLiteral("P%1_NUM_PERIODE").arg(k)));
        }
        // The vector is moved into the entry and must not be used afterwards. The index on
        // ELEVE_ID is an ordinary one, so the database itself would accept a second card for the
        // same pupil.
        m.tables.push_back({S("BULLETIN_DASPA"), std::move(colonnes), {S("BULLETIN_DASPA_ID")}, {{S("ELEVE_ID")}}});
    }
    // A pupil's results in teachers' general competences; ANNEE_SCOLAIRE is
    // each row's own year, PERIODE_NUM a DASPA period for DASPA pupils.
    m.tables.push_back({S("COMPETENCE_ELEVE"),
                        {Int(S("COMPETENCE_ELEVE_ID"), true), Int(S("ELEVE_ID")), Int(S("ANNEE_SCOLAIRE")),
                         Int(S("MATIERE_ID")), Int(S("COMPETENCE_GENERALE_ID")), Int(S("PERIODE_NUM")),
                         Text(S("RESULTAT"), 10)},
                        {S("COMPETENCE_ELEVE_ID")},
                        {{S("ELEVE_ID")}, {S("COMPETENCE_GENERALE_ID")}}});
    // Both marks are text, the first one and the one after remediation, so they share the reading
    // rules of the other text grades. The index finds the rows of a pupil for a year, but does not
    // make EVALUATION_NUM unique among them.
    m.tables.push_back({S("EVALUATION_QUALIFICATION"),
                        {Int(S("EVALUATION_QUALIFICATION_ID"), true), Int(S("ELEVE_ID")), Int(S("ANNEE_SCOLAIRE")),
                         Int(S("EVALUATION_NUM")), Text(S("COTE"), 20), Text(S("COTE_REMEDIATION"), 20),
                         DateTime(S("DATE_OBTENTION"))},
                        {S("EVALUATION_QUALIFICATION_ID")},
                        {{S("ELEVE_ID"), S("ANNEE_SCOLAIRE")}}});
    // The options' learning units; FLG_INTERNE "1": entered by the school.
    m.tables.push_back({S("LISTE_UAA"),
                        {Int(S("LISTE_UAA_ID"), true), Text(S("TYPE_ETUDE"), 10), Text(S("NUM_OPTION"), 10),
                         Text(S("LIBELLE"), 255), Int(S("NUM_UUA")), Text(S("PROFIL_FORMATION"), 255),
                         Int(S("ANNEE_VALIDATION")), Text(S("LIBELLE_UQ"), 255), Text(S("ABREVIATION_UQ"), 20),
                         Text(S("FLG_INTERNE"), 1), Int(S("ANNEE_DEPART")), Text(S("LIBELLE_UAA"), 255),
                         Text(S("LIBELLE_UAA_2"), 255), Text(S("CODE_CEPU"), 20), Text(S("NOM_CQ"), 255)},
                        {S("LISTE_UAA_ID")},
                        {{S("NUM_OPTION")}}});
    // Holds two years that can differ: ANNEE_VALIDATION and ANNEE_SCOLAIRE. LISTE_UAA also has an
    // ANNEE_VALIDATION, so a query joining the two tables has to name the table before the column.
    // The second index finds the pupils' rows for a given learning unit, for instance before that
    // unit is deleted.
    m.tables.push_back({S("ELEVE_UAA"),
                        {Int(S("ELEVE_UAA_ID"), true), Int(S("ELEVE_ID")), Int(S("LISTE_UAA_ID")),
                         Int(S("ANNEE_VALIDATION")), Int(S("PERIODE")), Text(S("RESULTAT"), 10),
                         Int(S("ANNEE_SCOLAIRE")), Int(S("FLG_ANNEE_COMPLEMENTAIRE"))},
                        {S("ELEVE_UAA_ID")},
                        {{S("ELEVE_ID")}, {S("LISTE_UAA_ID")}}});
    // A rating never changed keeps the zero date, never NULL.
    m.tables.push_back({S("EVALUATION_PVE_ELEVE"),
                        {Int(S("EVALUATION_PVE_ELEVE_ID"), true), Int(S("ELEVE_ID")), Text(S("TYPE_ETUDE"), 10),
                         Text(S("NUM_OPTION"), 10), Int(S("ANNEE_SCOLAIRE")), Int(S("PERIODE")),
                         Int(S("INDICATEUR_ID")), Text(S("RESULTAT_ELEVE"), 10), Text(S("RESULTAT_ECOLE"), 10),
                         Text(S("RESULTAT_ENTREPRISE"), 10), DateTime(S("DATE_MODIF_ELEVE")),
                         DateTime(S("DATE_MODIF_ECOLE")), DateTime(S("DATE_MODIF_ENTREPRISE"))},
                        {S("EVALUATION_PVE_ELEVE_ID")},
                        {{S("ELEVE_ID")}}});
    // The only index is on the year, so a search by pupil alone reads the whole table; giving the
    // year as well narrows it. The two result types are integers, unlike the text results of
    // EVALUATION_PVE_ELEVE.
    m.tables.push_back({S("EVALUATION_PVE_RESULTAT"),
                        {Int(S("EVALUATION_PVE_RESULTAT_ID"), true), Int(S("ELEVE_ID")), Int(S("ANNEE_SCOLAIRE")),
                         Text(S("NUMERO_OBG"), 20), Int(S("TYPE_RESULTAT_PROD_ECRIT")),
                         Int(S("TYPE_RESULTAT_PROD_ORALE")), Text(S("SUJET_EVALUATION"), 255),
                         Memo(S("COMMENTAIRE_JURY"))},
                        {S("EVALUATION_PVE_RESULTAT_ID")},
                        {{S("ANNEE_SCOLAIRE")}}});
    // A pupil's tests: his copy of the grid's integrated tests, a result per
    // subject and the competences assessed under it.
    m.tables.push_back({S("EPREUVE_ELEVE"),
                        {Int(S("EPREUVE_ELEVE_ID"), true), Int(S("ELEVE_ID")), Text(S("EPREUVE_NUM"), 10),
                         DateTime(S("DATE_EPREUVE")), Int(S("TYPE_EPREUVE")), Text(S("CODE_ETUDE"), 10),
                         Text(S("CODE_GRILLE"), 18), Int(S("RESULTAT"))},
                        {S("EPREUVE_ELEVE_ID")},
                        {{S("ELEVE_ID")}}});
    // The pupil is not repeated here and is found through EPREUVE_ELEVE_ID. RESULTAT is text at
    // this level but an integer in EPREUVE_ELEVE above it and in EPREUVE_ELEVE_MATIERE_COMP below
    // it, so one reading routine does not fit all three.
    m.tables.push_back({S("EPREUVE_ELEVE_MATIERE"),
                        {Int(S("EPREUVE_ELEVE_MATIERE_ID"), true), Int(S("EPREUVE_ELEVE_ID")),
                         Int(S("MATIERE_ID")), Text(S("RESULTAT"), 10), Memo(S("REMARQUES"))},
                        {S("EPREUVE_ELEVE_MATIERE_ID")},
                        {{S("EPREUVE_ELEVE_ID")}}});
    // The lowest of three levels: competence, subject, test. Since each level knows only the id of
    // the one above, a test has to be deleted from the bottom up; once the subject rows are gone,
    // nothing leads from the test to these rows. The second index finds the results recorded
    // against a competence.
    m.tables.push_back({S("EPREUVE_ELEVE_MATIERE_COMP"),
                        {Int(S("EPREUVE_ELEVE_MATIERE_COMP_ID"), true), Int(S("EPREUVE_ELEVE_MATIERE_ID")),
                         Int(S("COMPETENCE_MATIERE_ID")), Int(S("RESULTAT"))},
                        {S("EPREUVE_ELEVE_MATIERE_COMP_ID")},
                        {{S("EPREUVE_ELEVE_MATIERE_ID")}, {S("COMPETENCE_MATIERE_ID")}}});
    // The integrated tests a grid defines for a year, their subjects, and the
    // pupils' results. The merges know EI_ELEVE by its pupil only (school
    // module); its whole row is declared here.
    m.tables.push_back({S("EI_CLASSE"),
                        {Int(S("EI_CLASSE_ID"), true), Int(S("ANNEE")), Text(S("CODE_CLASSE"), 10),
                         Text(S("CODE_GRILLE"), 18), Int(S("NUM_EPREUVE")), DateTime(S("DATE_EPREUVE")),
                         Int(S("TYPE_EVALUATION")), Int(S("OUVERT")), Text(S("CODE_CLASSE_PREC"), 10),
                         Text(S("CODE_GRILLE_PREC"), 18)},
                        {S("EI_CLASSE_ID")},
                        {{S("ANNEE"), S("CODE_CLASSE"), S("CODE_GRILLE")}}});
    // The table name has MATIERES in the plural while its key, EI_MATIERE_CLASSE_ID, has the
    // singular. The counter seeded below follows the table name, not the key.
    m.tables.push_back({S("EI_MATIERES_CLASSE"),
                        {Int(S("EI_MATIERE_CLASSE_ID"), true), Int(S("EI_CLASSE_ID")), Int(S("MATIERE_ID"))},
                        {S("EI_MATIERE_CLASSE_ID")},
                        {{S("EI_CLASSE_ID")}}});
    {
        // The inner braces keep this vector apart from the one of the same name used for
        // BULLETIN_DASPA. With the loops below, the table gets 23 columns: 3 ids, 6 marks, the
        // overall result, 12 moments and the comment.
        std::vector<ColumnDef> colonnes = {Int(S("EI_ELEVE_ID"), true), Int(S("ELEVE_ID")),
                                           Int(S("EI_CLASSE_ID"))};
        // A name added to this list becomes a further text column of 20 characters, like the other
        // marks.
        for (const char *cote : {"COTE_PRODUCTION", "COTE_DOSSIER", "COTE_ORALE", "COTE_STAGE", "COTE_DIVERS",
                                 "COTE_PRESTATION"})
            colonnes.push_back(Text(S(cote), 20));
        // The overall result is an integer, while the results by moment that follow are texts.
        colonnes.push_back(Int(S("RESULTAT")));
        // The numbers have no leading zero: RESULTAT_MOMENT1 to RESULTAT_MOMENT12. Names built
        // elsewhere must do the same, and a list sorted by name puts 10, 11 and 12 before 2.
        for (int moment = 1; moment <= 12; ++moment)
            colonnes.push_back(Text(QStringLiteral("RESULTAT_MOMENT%1").arg(moment), 20));
        colonnes.push_back(Memo(S("COMMENTAIRE")));
        // Only the pupil is indexed here. The index on EI_CLASSE_ID is made in the seed, which
        // also covers a table that another module created first.
        m.tables.push_back({S("EI_ELEVE"), std::move(colonnes), {S("EI_ELEVE_ID")}, {{S("ELEVE_ID")}}});
    }
    // Gives a counter row to each table whose key is a single generated number; the counter is
    // named after the table, as in the CounterName of TSynthesesClasses. The tables with a
    // composite key, the log without a key and the reference table TC_GRILLE_EVALUATION have none.
    // A new table with a numbered key needs its name added here. The tables must exist before this
    // runs, because the two index statements name EI_ELEVE and BULLETIN_ELEVE.
    m.seed = [](TDatabase &db) {
        EnsureCounterRow(db, S("COMPETENCES"));
        // The only counter given an explicit third argument; the others take the function's
        // default.
        EnsureCounterRow(db, S("COMPETENCES_PIA"), 1000);
        for (const char *counter : {"COMPETENCE_MATIERE", "COMMENTAIRES", "GRILLE_PRECEDENTE", "SYNTHESE_CLASSE"})
            EnsureCounterRow(db, S(counter));
        // The counter name can differ from the key's: BULLETIN_ELEVE numbers BULLETINID and
        // BULLETIN_MODELE numbers MODELEID. The names have to match what the collections use as
        // their counter.
        for (const char *counter : {"EVALUATION_PVE_OBG", "UAA_CRITERE", "INDICATEUR", "COMPETENCE_GENERALE",
                                    "TYPE_REMEDIATION", "CONSEIL_CLASSE", "SUIVI_SCOLAIRE", "REMEDIATION", "BULLETIN_MODELE",
                                    "BULLETIN_CLASSE", "BULLETIN_ELEVE", "BULLETIN_ELEVE_MATIERE_MODUL"})
            EnsureCounterRow(db, S(counter));
        // Seeded whatever the evaluation setting, like the tables themselves, so that turning the
        // setting on finds the counters in place.
        for (const char *counter : {"EVALUATION_MATIERE", "EVALUATION_MATIERE_COMPETENCE", "EVALUATION_ELEVE",
                                    "EVALUATION_ELEVE_COMPETENCE"})
            EnsureCounterRow(db, S(counter));
        // DECISION_SPECIALISE numbers a key called simply DECISION_ID.
        for (const char *counter :
             {"DECISION_SPECIALISE", "BULLETIN_DASPA", "COMPETENCE_ELEVE", "EVALUATION_QUALIFICATION"})
            EnsureCounterRow(db, S(counter));
        for (const char *counter : {"LISTE_UAA", "ELEVE_UAA", "EVALUATION_PVE_ELEVE", "EVALUATION_PVE_RESULTAT"})
            EnsureCounterRow(db, S(counter));
        // EI_ELEVE gets its counter here even when its table comes from the school module.
        for (const char *counter : {"EPREUVE_ELEVE", "EPREUVE_ELEVE_MATIERE", "EPREUVE_ELEVE_MATIERE_COMP",
                                    "EI_CLASSE", "EI_MATIERES_CLASSE", "EI_ELEVE"})
            EnsureCounterRow(db, S(counter));
        // Whether a definition is in use; the table may be the school
        // module's, made before this declaration.
        db.Execute(S("CREATE INDEX IF NOT EXISTS IX_EI_ELEVE_CLASSE ON EI_ELEVE (EI_CLASSE_ID)"));
        // A pupil's card is looked up by its class definition (the cascade
        // delete, the printing of a class).
        db.Execute(S("CREATE INDEX IF NOT EXISTS IX_BULLETIN_ELEVE_CLASSE ON BULLETIN_ELEVE (BULLETINCLASSEID)"));
    };
    // Has to stay last: the module is moved away here, so a table or seed set on it afterwards
    // would not be registered.
    Schema::Register(std::move(m));
}
